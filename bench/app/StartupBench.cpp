// Start-up to the first-screen decision on the store of bench/model/store_bench (1,000
// patients). Run it inside scripts/with-test-services.sh (the decision reads the key store):
//   STORE_BENCH_DIR=/tmp/cutivo-store-bench build/bench/app/startup_bench
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "../support/BenchStore.h"

#include "app/AppDelegateMac.h"
#include "app/HeadlessWindow.h"
#include "core/KeychainCredentials.h"

using namespace cutivo;

namespace {

void BM_StartupToFirstScreen(benchmark::State& state) {
    const QString source = bench::practiceStorePath();
    if (!QFile::exists(source)) {
        state.SkipWithError("run bench/model/store_bench first to generate the store");
        return;
    }
    KeychainCredentials::storeLogin(QStringLiteral("bench@example.org"), QStringLiteral("pw"));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        QFile::copy(source, dir.filePath(QStringLiteral("nevalo.sqlite")));
        HeadlessWindow window;
        AppDelegateMac app(window,
                           {dir.path(), [] { return std::optional<QString>("bench-key"); }});
        bool shown = false;
        FirstScreen screen = FirstScreen::Login;
        QObject::connect(&app, &AppDelegateMac::firstScreenShown, [&](FirstScreen s) {
            shown = true;
            screen = s;
        });
        state.ResumeTiming();
        app.start();
        while (!shown) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        state.PauseTiming();
        if (screen != FirstScreen::Main) {
            state.SkipWithError("the first screen was not the main screen");
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

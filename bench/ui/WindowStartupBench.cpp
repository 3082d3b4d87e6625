// Start-up of the desktop window to its first screen drawn, on the store of
// bench/model/store_bench (1,000 patients, a stored login: the main screen opens). Run it inside
// scripts/with-test-services.sh (a display and the key store):
//   STORE_BENCH_DIR=/tmp/cutivo-store-bench build/bench/ui/window_startup_bench
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "../support/BenchStore.h"

#include "core/KeychainCredentials.h"
#include "ui/DesktopApp.h"

using namespace cutivo;

namespace {

void BM_WindowStartupToFirstScreen(benchmark::State& state) {
    const QString source = bench::practiceStorePath();
    if (!QFile::exists(source)) {
        state.SkipWithError("run bench/model/store_bench first to generate the store");
        return;
    }
    KeychainCredentials::storeLogin(QStringLiteral("bench@example.org"), QStringLiteral("pw"));
    // Nothing answers here: the platform calls of the main screen fail at once.
    qputenv("CUTIVO_BASE_URL", "http://127.0.0.1:9/");
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        QFile::copy(source, dir.filePath(QStringLiteral("nevalo.sqlite")));
        auto desktop = std::make_unique<DesktopApp>(AppDelegateMac::Options{
            dir.path(), [] { return std::optional<QString>("bench-key"); }});
        bool shown = false;
        FirstScreen screen = FirstScreen::Login;
        QObject::connect(&desktop->app(), &AppDelegateMac::firstScreenShown, [&](FirstScreen s) {
            shown = true;
            screen = s;
        });
        state.ResumeTiming();
        desktop->start();
        while (!shown) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        // Until the first screen has been laid out and painted.
        desktop->window().repaint();
        state.PauseTiming();
        if (screen != FirstScreen::Main) {
            state.SkipWithError("the first screen was not the main screen");
        }
        desktop.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WindowStartupToFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

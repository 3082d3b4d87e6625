// Start-up to the first-screen decision on the store of bench/model/store_bench (1,000
// patients), beside a bare Qt window that shows and quits. Run it inside
// scripts/with-test-services.sh (the decision reads the key store; the window needs a display):
//   STORE_BENCH_DIR=/tmp/cutivo-store-bench build/bench/app/startup_bench
//
// BM_ProcessStartToFirstScreen starts this program again as a child that starts the application
// on a copy of the store and quits once the first screen is chosen, and as a child that only
// shows a bare window and quits once it is painted; both are timed from starting the process to
// the moment the child reports (the first screen chosen, the window painted), in the same rounds
// (bare_window_ms is the limit's base, limit_ms twice it). What a child does after that moment,
// such as closing the store on its way out, is not the start-up's and is not counted.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "../support/BenchStore.h"

#include "app/AppDelegateMac.h"
#include "app/HeadlessWindow.h"
#include "core/KeychainCredentials.h"

using namespace cutivo;

namespace {

const char* const kChildStartup = "--child-startup";
const char* const kChildBareWindow = "--child-bare-window";

AtRestPassword benchKey() {
    return [] { return std::optional<QString>(QStringLiteral("bench-key")); };
}

bool copyPracticeStore(const QTemporaryDir& dir, benchmark::State& state) {
    const QString source = bench::practiceStorePath();
    if (!QFile::exists(source)) {
        state.SkipWithError("run bench/model/store_bench first to generate the store");
        return false;
    }
    return QFile::copy(source, dir.filePath(QStringLiteral("nevalo.sqlite")));
}

// In this process: the application object from start to its first-screen decision.
void BM_StartupToFirstScreen(benchmark::State& state) {
    KeychainCredentials::storeLogin(QStringLiteral("bench@example.org"), QStringLiteral("pw"));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        if (!copyPracticeStore(dir, state)) {
            return;
        }
        HeadlessWindow window;
        AppDelegateMac app(window, {dir.path(), benchKey()});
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

const char* const kReadyMark = "ready_at_ns=";

// The system's monotonic clock, the same in every process.
qint64 monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A child tells the moment it reached what is timed on its standard output.
void reportReady() {
    std::printf("%s%lld\n", kReadyMark, static_cast<long long>(monotonicNanoseconds()));
    std::fflush(stdout);
}

// Milliseconds from starting a child of this program to the moment it reports; negative when it
// failed or did not report.
double timeChild(const QStringList& arguments) {
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setReadChannel(QProcess::StandardOutput);
    const qint64 started = monotonicNanoseconds();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        return -1;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith(kReadyMark)) {
            bool ok = false;
            const qint64 ready = line.mid(int(std::strlen(kReadyMark))).trimmed().toLongLong(&ok);
            return ok ? static_cast<double>(ready - started) / 1e6 : -1;
        }
    }
    return -1;
}

void BM_ProcessStartToFirstScreen(benchmark::State& state) {
    KeychainCredentials::storeLogin(QStringLiteral("bench@example.org"), QStringLiteral("pw"));
    double bareTotal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        if (!copyPracticeStore(dir, state)) {
            return;
        }
        const double bare = timeChild({QString::fromLatin1(kChildBareWindow)});
        state.ResumeTiming();
        const double startup = timeChild({QString::fromLatin1(kChildStartup), dir.path()});
        if (bare < 0 || startup < 0) {
            state.SkipWithError("a child did not finish");
            return;
        }
        bareTotal += bare;
        state.SetIterationTime(startup / 1000.0);
    }
    const double bareMs = bareTotal / static_cast<double>(state.iterations());
    state.counters["bare_window_ms"] = bareMs;
    state.counters["limit_ms"] = 2 * bareMs;
}
BENCHMARK(BM_ProcessStartToFirstScreen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

// Child: the application on the given store folder, until the first screen is chosen.
int runStartupChild(const QString& folder) {
    HeadlessWindow window;
    AppDelegateMac app(window, {folder, benchKey()});
    int code = 1;
    bool decided = false;
    QObject::connect(&app, &AppDelegateMac::firstScreenShown, [&](FirstScreen screen) {
        reportReady();
        decided = true;
        code = screen == FirstScreen::Main ? 0 : 2;
        QCoreApplication::exit(code);
    });
    app.start();
    if (!decided) {
        QCoreApplication::exec();
    }
    return code;
}

// Child: a bare window, until it has been painted once.
class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        reportReady();
        QCoreApplication::exit(0);
    }
};

int runBareWindowChild() {
    BareWindow window;
    window.resize(1420, 900);
    window.show();
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() >= 3 && arguments[1] == QLatin1String(kChildStartup)) {
        return runStartupChild(arguments[2]);
    }
    if (arguments.size() >= 2 && arguments[1] == QLatin1String(kChildBareWindow)) {
        return runBareWindowChild();
    }
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

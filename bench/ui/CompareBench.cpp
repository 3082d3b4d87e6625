// The body-part compare screen's "Mole Match": the time from the button to the circles shown on
// both photographs, beside the engine alone on the same pair (the scaling for matching and the
// engine entry, as molematch runs them) in the same program, and the longest time the main
// thread did not turn its event loop during the run. Two pairs: the demo practice's back
// (800 x 1200, 30 moles, seed 17, as the reference platform generates it) and an 800 x 1200
// back with 150 moles. Run under a display (for instance inside scripts/with-test-services.sh).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

#include "bodymap/BodySite.h"
#include "bridge/ImageBridge.h"
#include "engine/testing/SyntheticPhotoGenerator.h"
#include "model/LocalStore.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"
#include "picture/MatchPictureUtil.h"
#include "ui/BodyPartImageCompareVC.h"
#include "ui/BodyPartImageViewerVC.h"

using namespace cutivo;

namespace {

struct PhotoPair {
    QImage earlier;
    QImage later;
};

QImage fromBgr(const cv::Mat& bgr) {
    return QImage(bgr.data, bgr.cols, bgr.rows, int(bgr.step), QImage::Format_BGR888)
        .convertToFormat(QImage::Format_RGB32);
}

// 0: the demo back (30 moles, seed 17); 1: 150 moles.
const PhotoPair& photoPair(int which) {
    static std::map<int, PhotoPair> pairs;
    auto found = pairs.find(which);
    if (found == pairs.end()) {
        SyntheticPhotoOptions options;
        options.width = 800;
        options.height = 1200;
        options.deformation = Deformation::Moderate;
        options.moleCount = which == 0 ? 30 : 150;
        options.seed = which == 0 ? 17 : 3;
        const SyntheticPhotoPair generated = SyntheticPhotoGenerator(options).generate();
        found =
            pairs.emplace(which, PhotoPair{fromBgr(generated.reference), fromBgr(generated.moving)})
                .first;
    }
    return found->second;
}

const char* pairName(int which) {
    return which == 0 ? "demo back, 30 moles" : "800x1200, 150 moles";
}

void BM_EngineAlone(benchmark::State& state) {
    const PhotoPair& pair = photoPair(int(state.range(0)));
    size_t pairs = 0;
    for (auto _ : state) {
        const QImage reference = MatchPictureUtil::imageConvertForFBI(pair.earlier);
        const QImage moving = MatchPictureUtil::imageConvertForFBI(pair.later);
        MoleDetectionMacWrapper wrapper;
        pairs = ImageBridge::findMolesForImage(wrapper, reference, moving)[0].size();
    }
    state.counters["pairs"] = double(pairs);
    state.SetLabel(pairName(int(state.range(0))));
}
BENCHMARK(BM_EngineAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A store with a patient and both photographs of the back, the pictures held by the records.
struct Screen {
    QTemporaryDir dir;
    std::unique_ptr<LocalStore> store;
    BodyPartImage* earlier = nullptr;
    BodyPartImage* later = nullptr;
    std::unique_ptr<BodyPartImageCompareVC> screen;

    explicit Screen(const PhotoPair& pair) {
        store = std::make_unique<LocalStore>(
            dir.path(), [] { return std::optional<QString>(QStringLiteral("bench")); });
        store->open();
        ManagedObjectContext& context = *store->context();
        auto* patient = Patient::patientWithEmail(QStringLiteral("p@example.org"), "", context);
        const BodyPartSite site{BodySite::kBack, BodySite::kSideNone, BodySite::kFacingBack,
                                QStringLiteral("Back")};
        earlier = BodyPartImage::bodyPartImageForPatient(patient, site);
        earlier->setDate(QDateTime::currentDateTime().addDays(-300));
        earlier->image()->setData(pair.earlier);
        later = BodyPartImage::bodyPartImageForPatient(patient, site);
        later->setDate(QDateTime::currentDateTime());
        later->image()->setData(pair.later);
        context.save();
        screen = std::make_unique<BodyPartImageCompareVC>(
            patient,
            BodySite::initWithBodySite(BodySite::kBack, BodySite::kSideNone, BodySite::kFacingBack),
            nullptr, nullptr, [](ManagedObject*, FullSizeImageDownload::Done) {});
        screen->resize(1420, 900);
        screen->show();
        screen->leftImageViewer()->setBodyPartImageForViewer(earlier);
        screen->rightImageViewer()->setBodyPartImageForViewer(later);
        while (screen->leftImageViewer()->nsImageOfBodyPartImage().isNull() ||
               screen->rightImageViewer()->nsImageOfBodyPartImage().isNull()) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QApplication::processEvents();
    }
};

void BM_ScreenMoleMatchToCirclesShown(benchmark::State& state) {
    Screen fixture(photoPair(int(state.range(0))));
    BodyPartImageCompareVC& screen = *fixture.screen;
    double longest = 0;
    double engine = 0;
    double apply = 0;
    double circlesStall = 0;
    for (auto _ : state) {
        bool finished = false;
        QMetaObject::Connection done = QObject::connect(
            &screen, &BodyPartImageCompareVC::moleMatchFinished, [&] { finished = true; });
        QElapsedTimer sinceTick;
        qint64 stall = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { stall = std::max(stall, sinceTick.restart()); });
        sinceTick.start();
        ticker.start();
        // The main thread waits in its event loop, as in the application, not in a busy loop.
        QEventLoop loop;
        QObject::connect(&screen, &BodyPartImageCompareVC::moleMatchFinished, &loop,
                         &QEventLoop::quit);
        screen.moleMatchButton()->click();
        if (!finished) {
            loop.exec();
        }
        // The circles are on screen once the next paint has gone through.
        QApplication::processEvents();
        state.PauseTiming();
        circlesStall = std::max(circlesStall, double(stall));
        // The crops still go to the cache after the circles show; their turns count as stalls.
        QEventLoop cached;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &cached, [&] {
            if (screen.cropsCached()) {
                cached.quit();
            }
        });
        poll.start(5);
        if (!screen.cropsCached()) {
            cached.exec();
        }
        ticker.stop();
        QObject::disconnect(done);
        longest = std::max(longest, double(stall));
        engine += screen.lastEngineSeconds();
        apply += screen.lastApplySeconds();
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["stall_until_circles_ms"] = circlesStall;
    state.counters["apply_ms"] = 1000.0 * apply / double(state.iterations());
    state.counters["engine_in_run_ms"] = 1000.0 * engine / double(state.iterations());
    state.counters["pairs"] = double(screen.controller().pairs().size());
    state.SetLabel(pairName(int(state.range(0))));
}
BENCHMARK(BM_ScreenMoleMatchToCirclesShown)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Nothing to do for three seconds: the stalls the machine itself causes.
void BM_EventLoopLongestStallIdle(benchmark::State& state) {
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer sinceTick;
        qint64 stall = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { stall = std::max(stall, sinceTick.restart()); });
        QElapsedTimer total;
        total.start();
        sinceTick.start();
        ticker.start();
        QEventLoop idle;
        QTimer::singleShot(3000, &idle, &QEventLoop::quit);
        idle.exec();
        longest = std::max(longest, double(stall));
    }
    state.counters["longest_stall_ms"] = longest;
}
BENCHMARK(BM_EventLoopLongestStallIdle)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

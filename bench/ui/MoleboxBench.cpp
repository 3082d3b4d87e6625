// The molebox of a large record: a patient with 100 moles and 1,000 images (five checkups of a
// clinical and a dermoscopic image per mole; the four newest images of each mole hold their
// picture, the rest only a thumbnail, as after the first download). Measured: opening the
// screen until the first frame is painted with both viewers filled, selecting another mole
// until both viewers show its pictures again, and the resident memory after opening and
// closing the moleboxes of 20 patients in turn. Run under a display (the body map needs
// OpenGL), for instance inside scripts/with-test-services.sh.
// "Filled" means both viewers show their full-size pictures (a thumbnail standing in while the
// picture is read in the background does not count). The store's cache of decrypted pictures
// is emptied before every measured step, so every picture is read from the store as on a first
// visit. CPU time is the whole process's (worker threads included). The longest stall is the
// longest time the main thread spent without returning to its event loop within a step.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <unistd.h>

#include "model/LocalStore.h"
#include "model/entities/Checkup.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"
#include "ui/ImageViewerVC.h"
#include "ui/MoleboxVC.h"

using namespace cutivo;

namespace {

constexpr int kMoles = 100;
constexpr int kCheckupsPerMole = 5;
constexpr int kPatients = 20;

QImage picture(int seed, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 37 % 360, 60, 220));
    QPainter painter(&image);
    painter.setBrush(QColor(90, 55, 40));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(width / 2 + seed % 40, height / 2), width / 6, height / 6);
    return image;
}

// Moles with images; only the newest `withData` checkups' images keep their picture.
void addMoles(Patient* patient, int moles, int checkups, ManagedObjectContext& context) {
    const QDateTime start(QDate(2020, 1, 1), QTime(9, 0));
    for (int m = 0; m < moles; ++m) {
        Mole* mole =
            Mole::moleWithBodySite(m % 2 ? QStringLiteral("Back") : QStringLiteral("Left Arm"),
                                   QString::number(m), patient, context);
        mole->setLocationX(m * 0.01);
        for (int c = 0; c < checkups; ++c) {
            const QDateTime date = start.addDays(90 * c + m);
            Checkup* checkup = Checkup::checkupWithDate(date, mole, context);
            const bool withData = c >= checkups - 2;
            for (int type : {Image::Clinical, Image::Dermoscopic}) {
                const QImage full = picture(m * 10 + c + type, 1024, 768);
                Image* image = Image::imageWithNSImage(withData ? full : QImage(), date, {}, {},
                                                       checkup, type, context);
                image->setThumbnail(full.scaled(150, 150, Qt::KeepAspectRatio));
            }
        }
    }
}

struct Practice {
    QTemporaryDir dir;
    std::unique_ptr<LocalStore> store;
    Patient* large = nullptr;
    QList<Patient*> patients;

    Practice() {
        store = std::make_unique<LocalStore>(
            dir.path(), [] { return std::optional<QString>(QStringLiteral("bench")); });
        store->open();
        ManagedObjectContext& context = *store->context();
        large = Patient::patientWithEmail(QStringLiteral("large@example.org"), {}, context);
        addMoles(large, kMoles, kCheckupsPerMole, context);
        for (int p = 0; p < kPatients; ++p) {
            Patient* patient =
                Patient::patientWithEmail(QStringLiteral("p%1@example.org").arg(p), {}, context);
            addMoles(patient, 5, 2, context);
            patients.append(patient);
        }
        context.save();
    }

    MoleboxVC::Environment environment(Patient* patient) {
        MoleboxVC::Environment env;
        env.context = store->context();
        env.patient = patient;
        env.controller.pullMoles = [](Patient*, MoleboxController::Done done) { done(); };
        env.downloader = [](ManagedObject*, FullSizeImageDownload::Done) {};
        env.uploadLink.status = [] { return 0; };
        env.uploadLink.showMole = [](Mole*) {};
        return env;
    }
};

Practice& practice() {
    static Practice instance;
    return instance;
}

bool filled(const MoleboxVC& box) {
    return box.leftViewer()->isImageViewerSet() && box.rightViewer()->isImageViewerSet();
}

// The longest stretch the main thread spent away from its event loop.
struct StallClock {
    QElapsedTimer timer;
    qint64 longest = 0;
    void start() { timer.start(); }
    void lap() { longest = std::max(longest, timer.restart()); }
};

void forgetDecryptedPictures() {
    practice().store->context()->transformedCache().clear();
}

// Events until the viewers show their pictures and a frame has been painted.
void untilPainted(MoleboxVC& box, StallClock& stalls) {
    QElapsedTimer timer;
    timer.start();
    while (!filled(box) && timer.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        stalls.lap();
    }
    box.repaint();
    QApplication::processEvents();
    stalls.lap();
}

std::unique_ptr<MoleboxVC> open(Patient* patient, StallClock& stalls) {
    stalls.start();
    auto box = std::make_unique<MoleboxVC>(practice().environment(patient));
    box->resize(1420, 836);
    box->show();
    stalls.lap();
    untilPainted(*box, stalls);
    return box;
}

std::unique_ptr<MoleboxVC> open(Patient* patient) {
    StallClock stalls;
    return open(patient, stalls);
}

void BM_OpenMoleboxToFilledViewers(benchmark::State& state) {
    Practice& p = practice();
    int notFilled = 0;
    qint64 longestStall = 0;
    for (auto _ : state) {
        StallClock stalls;
        auto box = open(p.large, stalls);
        notFilled += filled(*box) ? 0 : 1;
        longestStall = std::max(longestStall, stalls.longest);
        state.PauseTiming();
        box.reset();
        QApplication::processEvents();
        forgetDecryptedPictures();
        state.ResumeTiming();
    }
    state.counters["not_filled"] = notFilled;
    state.counters["longest_stall_ms"] = double(longestStall);
}
BENCHMARK(BM_OpenMoleboxToFilledViewers)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(10);

void BM_SelectAnotherMole(benchmark::State& state) {
    Practice& p = practice();
    auto box = open(p.large);
    const QList<Mole*> moles = box->controller().moleList();
    int index = 1;
    int notFilled = 0;
    qint64 longestStall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        forgetDecryptedPictures();
        state.ResumeTiming();
        StallClock stalls;
        stalls.start();
        box->selectMole(moles.at(index));
        stalls.lap();
        index = (index + 17) % int(moles.size());
        untilPainted(*box, stalls);
        notFilled += filled(*box) ? 0 : 1;
        longestStall = std::max(longestStall, stalls.longest);
    }
    state.counters["not_filled"] = notFilled;
    state.counters["longest_stall_ms"] = double(longestStall);
}
BENCHMARK(BM_SelectAnotherMole)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(30);

double residentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0
                             : 0;
}

// Opens and closes the moleboxes of 20 patients in turn, twice over; the growth is what the
// second round adds over the first (nothing should be kept per opened screen).
void BM_MemoryOpeningAndClosingTwentyMoleboxes(benchmark::State& state) {
    Practice& p = practice();
    double afterFirst = 0;
    double afterTwenty = 0;
    double afterForty = 0;
    for (auto _ : state) {
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < kPatients; ++i) {
                auto box = open(p.patients.at(i));
                box.reset();
                QApplication::processEvents();
                if (round == 0 && i == 0) {
                    afterFirst = residentMegabytes();
                }
            }
            (round == 0 ? afterTwenty : afterForty) = residentMegabytes();
        }
    }
    state.counters["rss_after_first_mb"] = afterFirst;
    state.counters["rss_after_20_mb"] = afterTwenty;
    state.counters["rss_after_40_mb"] = afterForty;
    state.counters["growth_20_to_40_mb"] = afterForty - afterTwenty;
}
BENCHMARK(BM_MemoryOpeningAndClosingTwentyMoleboxes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    practice();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

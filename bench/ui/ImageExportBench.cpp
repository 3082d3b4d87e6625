// The image export of one patient: 5 moles with 4 photographs of 1600 x 1200 each, stored
// encrypted. Measures the main thread's share (decrypting one picture per event-loop turn) and
// the worker's share (encoding and writing one best-quality JPEG), and the whole export.
#include <QCoreApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

#include "app/PatientImageExport.h"
#include "model/LocalStore.h"
#include "model/entities/Checkup.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"

using namespace cutivo;

namespace {

constexpr int kMoles = 5;
constexpr int kImagesPerMole = 4;
// Each reopening in open() passes this same callback, and it always yields the same password, so
// every fresh store is opened exactly like the one that wrote the pictures.
const AtRestPassword kPassword = [] { return std::optional<QString>(QStringLiteral("bench")); };

// A skin-like photograph with a lesion and sensor noise, so that both codecs do real work.
QImage photograph(QRandomGenerator& random) {
    QImage picture(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // Each pixel gets one noise value from 0 to 11 added to all three channels, and green
            // also rises by one every 100 rows; at y = 600 with noise 5, the pixel is (210, 171,
            // 145).
            const int noise = random.bounded(12);
            line[x] = qRgb(205 + noise, 160 + noise + y / 100, 140 + noise);
        }
    }
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(90, 55, 40));
    // The lesion is centred in the 1600 x 1200 frame with radii of 140 to 199 by 110 to 169, drawn
    // as a filled ellipse with no outline, so each picture's lesion differs.
    painter.drawEllipse(QPoint(800, 600), 140 + random.bounded(60), 110 + random.bounded(60));
    return picture;
}

// The store is made once per run in a temporary folder.
struct ExportStore {
    QTemporaryDir dir;
    std::unique_ptr<LocalStore> store;
    qint64 patientId = 0;

    ExportStore() {
        open();
        ManagedObjectContext& context = *store->context();
        // The fixed seed makes the twenty pictures the same on every run.
        QRandomGenerator random(3);
        auto* patient = Patient::patientWithEmail(QStringLiteral("p@example.org"), "", context);
        patient->setFirstName(QStringLiteral("Bench"));
        for (int m = 0; m < kMoles; ++m) {
            auto* mole = Mole::moleWithBodySite(QStringLiteral("Back"), QString::number(m), patient,
                                                context);
            mole->setSsid(100 + m);
            for (int i = 0; i < kImagesPerMole; ++i) {
                auto* checkup =
                    Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, context);
                // The ssid is 1000 + m * 4 + i, so mole 2's fourth image gets 1011 and no two of
                // the twenty collide; i % 2 alternates 0 and 1 over a mole's checkups.
                Image::imageWithNSImage(photograph(random), QDateTime::currentDateTimeUtc(), {}, {},
                                        checkup, i % 2, context)
                    ->setSsid(1000 + m * kImagesPerMole + i);
            }
        }
        context.save();
        // Only the id is kept, since open() replaces the store and its context; patient() looks
        // the record up again in whichever context is current.
        patientId = patient->objectId();
    }
    // A fresh context, so that pictures are decrypted again.
    void open() {
        // The old store is destroyed before the new one opens the same folder, so only one store
        // holds it at a time.
        store.reset();
        store = std::make_unique<LocalStore>(dir.path(), kPassword);
        store->open();
    }
    ManagedObjectContext& context() { return *store->context(); }
    Patient& patient() { return *static_cast<Patient*>(context().existingObject(patientId)); }
};

ExportStore& exportStore() {
    // Built on first use and shared by all three benchmarks, so the twenty pictures are encrypted
    // and saved once per process.
    static ExportStore store;
    return store;
}

void BM_DecryptOnePicture(benchmark::State& state) {
    ExportStore& s = exportStore();
    for (auto _ : state) {
        // Reopening and collecting the plan stay untimed, so each timed step loads the first
        // entry's picture from a context that has not yet decrypted it.
        state.PauseTiming();
        s.open();
        const PatientImageExport::Plan plan = PatientImageExport::collect(s.patient());
        state.ResumeTiming();
        benchmark::DoNotOptimize(PatientImageExport::loadPicture(s.context(), plan.entries[0]));
    }
}
BENCHMARK(BM_DecryptOnePicture)->Unit(benchmark::kMillisecond);

void BM_WriteOneJpeg(benchmark::State& state) {
    ExportStore& s = exportStore();
    // Setup happens once: the picture is loaded before the loop, so each iteration times only
    // encoding and writing that same entry into the same folder.
    s.open();
    PatientImageExport::Plan plan = PatientImageExport::collect(s.patient());
    PatientImageExport::Entry entry = plan.entries[0];
    entry.picture = PatientImageExport::loadPicture(s.context(), entry);
    QTemporaryDir out;
    const QString folder = PatientImageExport::makeFolders(plan, out.path());
    for (auto _ : state) {
        benchmark::DoNotOptimize(PatientImageExport::writeEntry(folder, entry));
    }
}
BENCHMARK(BM_WriteOneJpeg)->Unit(benchmark::kMillisecond);

void BM_ExportPatient(benchmark::State& state) {
    ExportStore& s = exportStore();
    for (auto _ : state) {
        state.PauseTiming();
        s.open();
        QTemporaryDir out;
        state.ResumeTiming();
        const auto result = PatientImageExport::exportAll(
            s.context(), PatientImageExport::collect(s.patient()), out.path());
        // The export must write all 5 x 4 = 20 pictures; any shortfall marks the run as failed.
        if (result.written != kMoles * kImagesPerMole) {
            state.SkipWithError("not every image was written");
        }
    }
    // Twenty items per iteration, so the reported rate is pictures exported per second.
    state.SetItemsProcessed(state.iterations() * kMoles * kImagesPerMole);
}
BENCHMARK(BM_ExportPatient)->Unit(benchmark::kMillisecond);

} // namespace

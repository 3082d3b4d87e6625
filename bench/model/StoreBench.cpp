// Store speed on a generated practice: 1,000 patients, 10,000 moles, 50,000 images with
// 100-pixel thumbnails. The store is generated once into STORE_BENCH_DIR (default: a folder
// under the temporary folder) and reused by later runs.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>

#include "model/CoreDataFetches.h"
#include "model/LocalStore.h"
#include "model/entities/Checkup.h"
#include "model/entities/Doctor.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"
#include "model/transform/ImageToDataTransformer.h"
#include "security/EncryptedData.h"

using namespace cutivo;

namespace {

// Each mole gets exactly one checkup, and all of the mole's images hang from that checkup.
constexpr int kPatients = 1000;
constexpr int kMolesPerPatient = 10;
constexpr int kImagesPerMole = 5;

// The same password must open the store that generate() wrote. BM_ReadPhotograph also encrypts
// with it directly, so the transformer there can read back what it encrypted.
const AtRestPassword kPassword = [] { return std::optional<QString>(QStringLiteral("bench-key")); };

// A non-empty STORE_BENCH_DIR wins. Otherwise the folder is fixed under the temporary folder, so
// later runs find the store an earlier run generated.
QString benchFolder() {
    const QByteArray env = qgetenv("STORE_BENCH_DIR");
    return env.isEmpty() ? QDir::temp().filePath(QStringLiteral("cutivo-store-bench"))
                         : QString::fromLocal8Bit(env);
}

// Skin-coloured 100x75 picture with one dark ellipse. bounded(30) gives 0..29, so the fill's red
// channel is 200..229. Colours and radii come from the caller's generator, so a fixed seed repeats
// the same thumbnails.
QImage thumbnail(QRandomGenerator& random) {
    QImage picture(100, 75, QImage::Format_RGB32);
    picture.fill(
        QColor(200 + random.bounded(30), 160 + random.bounded(30), 140 + random.bounded(30)));
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60 + random.bounded(40), 35, 25));
    // The centre (50, 37) is the middle of the 100x75 picture. The horizontal radius is 8..17 and
    // the vertical one 6..15.
    painter.drawEllipse(QPoint(50, 37), 8 + random.bounded(10), 6 + random.bounded(10));
    return picture;
}

// Builds the practice through the model's own factory methods in a single LocalStore session, so
// the stored rows, permissions and encrypted thumbnails take the form the application writes.
void generate(const QString& folder) {
    QDir().mkpath(folder);
    LocalStore store(folder, kPassword);
    store.open();
    ManagedObjectContext& context = *store.context();
    // Fixed seed 7, so every generation draws the same thumbnails.
    QRandomGenerator random(7);
    // The only doctor inserted, so the listing benchmark's first() and the raw select's "ORDER BY
    // id LIMIT 1" both find it.
    auto* doctor = context.insert<Doctor>();
    doctor->setEmail(QStringLiteral("bench@example.org"));
    doctor->setSsid(1);
    for (int p = 0; p < kPatients; ++p) {
        auto* patient =
            Patient::patientWithEmail(QStringLiteral("p%1@example.org").arg(p), "", context);
        patient->setFirstName(QStringLiteral("First%1").arg(p));
        patient->setLastName(QStringLiteral("Last%1").arg(p));
        // Patients 0, 10, …, 990 get Shared and the other 900 get Own, which is why the Own
        // listing expects 900 rows.
        patient->addOrUpdatePermissionWithUserOwner(
            doctor, p % 10 == 0 ? Permission::Shared : Permission::Own, doctor);
        for (int m = 0; m < kMolesPerPatient; ++m) {
            auto* mole =
                Mole::moleWithBodySite(QStringLiteral("Chest"), QString(), patient, context);
            auto* checkup =
                Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, context);
            for (int i = 0; i < kImagesPerMole; ++i) {
                // The full picture is an empty QImage, so only the thumbnail carries pixels. The
                // flag argument alternates 0, 1, 0, 1, 0 across a mole's five images.
                auto* image = Image::imageWithNSImage(QImage(), QDateTime::currentDateTimeUtc(), "",
                                                      "", checkup, i % 2, context);
                image->setThumbnail(thumbnail(random));
            }
        }
        // Saves after p = 49, 99, …, 999, so at most 50 patients' objects (500 moles, 2,500
        // images) wait unsaved at a time.
        if (p % 50 == 49) {
            context.save();
        }
    }
    // Catches patients after the last multiple of 50. With 1,000 patients the batch at p = 999 has
    // already been saved.
    context.save();
}

// The practice's folder, generated on first use. Each round opens it anew (one program holds a
// store folder at a time, so nothing keeps it open between rounds).
QString practiceFolder() {
    // A function-local static, so the check and any generation run once per process, on first use.
    // Generation is skipped whenever the store file exists, so changing a count above needs the
    // folder removed.
    static const QString folder = [] {
        const QString path = benchFolder();
        if (!QFileInfo::exists(QDir(path).filePath(LocalStore::kFileName))) {
            generate(path);
        }
        return path;
    }();
    return folder;
}

// The limit beside the listing: the same rows by a bare SQLite connection opened for the
// purpose, every column of the listing read, nothing built from them.
int rawSelectOfDoctorPatients(const QString& folder) {
    // A failed open returns -1, which can never equal a listing's size, so the caller reports a
    // disagreement. The handle is closed even on failure, because sqlite3_open_v2 may still have
    // allocated it.
    sqlite3* db = nullptr;
    const QByteArray path = QDir(folder).filePath(LocalStore::kFileName).toUtf8();
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    sqlite3_stmt* doctor = nullptr;
    // With no doctor row, doctorId stays 0.
    sqlite3_prepare_v2(db, "SELECT id FROM \"Z_Doctor\" ORDER BY id LIMIT 1", -1, &doctor, nullptr);
    const qint64 doctorId =
        sqlite3_step(doctor) == SQLITE_ROW ? sqlite3_column_int64(doctor, 0) : 0;
    sqlite3_finalize(doctor);
    sqlite3_stmt* rows = nullptr;
    // Mirrors the listing: patients not marked deleted, with a permission of the given type for
    // this doctor, newest first, with id as the tie-break.
    sqlite3_prepare_v2(db,
                       "SELECT * FROM \"Z_Patient\" WHERE objectDeleted = 0 AND id IN (SELECT "
                       "permSyncEntity FROM \"Z_Permission\" WHERE permUser = ? AND "
                       "permissionType = ?) ORDER BY lastModified DESC, id",
                       -1, &rows, nullptr);
    sqlite3_bind_int64(rows, 1, doctorId);
    sqlite3_bind_int64(rows, 2, Permission::Own);
    int count = 0;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        // Each column is read with the accessor for its storage type. DoNotOptimize keeps the
        // reads from being dropped. Anything not text, including null, goes through the int64
        // read.
        for (int column = 0; column < sqlite3_column_count(rows); ++column) {
            if (sqlite3_column_type(rows, column) == SQLITE_TEXT) {
                benchmark::DoNotOptimize(sqlite3_column_text(rows, column));
            } else {
                benchmark::DoNotOptimize(sqlite3_column_int64(rows, column));
            }
        }
        ++count;
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return count;
}

// Cold listing of one doctor's 900 own patients (a store opened anew each round), with the raw
// select of the same rows timed in the same rounds: raw_ms is the limit, goal_ms the target.
void BM_ListDoctorPatients(benchmark::State& state) {
    const QString folder = practiceFolder();
    double rawSeconds = 0;
    qint64 rawRows = 0;
    // The raw select runs with timing paused, so the reported time is the listing alone, while raw
    // time accumulates in its own timer.
    for (auto _ : state) {
        state.PauseTiming();
        QElapsedTimer raw;
        raw.start();
        rawRows = rawSelectOfDoctorPatients(folder);
        rawSeconds += static_cast<double>(raw.nsecsElapsed()) / 1e9;
        state.ResumeTiming();
        // A new context each time: nothing is cached from the previous round.
        LocalStore store(folder, kPassword);
        store.open();
        auto& context = *store.context();
        // Takes the first Doctor, which on this practice is the one generate() inserted.
        Doctor* doctor = context.fetchAs<Doctor>(FetchRequest::all("Doctor")).first();
        const auto patients =
            CoreDataFetches::fetchPatientsFromCoreData(context, doctor, Permission::Own);
        for (Patient* patient : patients) {
            // Reading each patient's title uses the fetched objects, not just their count.
            benchmark::DoNotOptimize(patient->title());
        }
        state.counters["patients"] = static_cast<double>(patients.size());
        // Checked every round: the model listing and the raw select must return the same number of
        // rows (900 here).
        if (patients.size() != rawRows) {
            state.SkipWithError("the listing and the raw select disagree");
        }
    }
    // Average raw time per round. For example, 0.1 s of raw time over 20 rounds gives raw_ms = 5.
    const double rawMs = 1000.0 * rawSeconds / static_cast<double>(state.iterations());
    state.counters["raw_ms"] = rawMs;
    // Three times the raw time, capped at 10 ms. Raw 2 ms gives 6 ms; raw 5 ms gives 10 ms.
    state.counters["limit_ms"] = std::min(10.0, 3.0 * rawMs);
    state.counters["store_MB"] =
        static_cast<double>(QFileInfo(QDir(folder).filePath(LocalStore::kFileName)).size()) /
        (1024.0 * 1024.0);
}
// The library repeats rounds until at least 2 s of measured time have passed.
BENCHMARK(BM_ListDoctorPatients)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Each round opens the store anew and reads 100 images above a moving id, so no round decodes
// thumbnails an earlier round already touched.
void BM_Read100Thumbnails(benchmark::State& state) {
    const QString folder = practiceFolder();
    int offset = 0;
    for (auto _ : state) {
        LocalStore store(folder, kPassword);
        store.open();
        // offset advances 0, 1000, 2000, … by one step per round.
        FetchRequest request{QStringLiteral("Image"), QStringLiteral("id > ?"), {offset}};
        request.limit = 100;
        const auto images = store.context()->fetchAs<Image>(request);
        int read = 0;
        for (Image* image : images) {
            // Counts non-null thumbnails. generate() gave every image one, so fewer than 100 means
            // a short fetch or a thumbnail that did not decode.
            read += image->thumbnail().isNull() ? 0 : 1;
        }
        if (read != 100) {
            state.SkipWithError("thumbnails missing");
        }
        offset += 1000;
    }
}
BENCHMARK(BM_Read100Thumbnails)->Unit(benchmark::kMillisecond);

// A 12-megapixel photograph-like picture: skin tones, lighting gradient, pores and moles.
QImage photograph() {
    // 4000 × 3000 = 12,000,000 pixels.
    QImage picture(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(3);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // light is 0..28 (x term 0..19, y term 0..9) and noise 0..8. So red stays within
            // 190..226 and blue within 130..166, never past 255.
            const int light = 20 * x / picture.width() + 10 * y / picture.height();
            const int noise = random.bounded(9);
            line[x] = qRgb(190 + light + noise, 150 + light + noise, 130 + light + noise);
        }
    }
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    // 80 dark spots at random places with radii of 10..39.
    for (int i = 0; i < 80; ++i) {
        painter.setBrush(QColor(70 + random.bounded(60), 40, 30));
        painter.drawEllipse(QPoint(random.bounded(4000), random.bounded(3000)),
                            10 + random.bounded(30), 10 + random.bounded(30));
    }
    return picture;
}

void BM_StorePhotograph(benchmark::State& state) {
    // Drawn once per process; both arguments and every round encode the same pixels.
    static const QImage picture = photograph();
    // Arg 0 encodes uncompressed, Arg 1 compressed, through tiffRepresentation's flag.
    const bool compressed = state.range(0) != 0;
    qint64 size = 0;
    for (auto _ : state) {
        const QByteArray tiff = ImageToDataTransformer::tiffRepresentation(picture, compressed);
        // Each round encodes the same picture, so the last round's size stands for all.
        size = tiff.size();
        benchmark::DoNotOptimize(tiff.data());
    }
    state.counters["stored_MB"] = static_cast<double>(size) / (1024.0 * 1024.0);
}
// Three fixed rounds, since each one encodes 12 megapixels.
BENCHMARK(BM_StorePhotograph)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The close-ups the platform sends, as the download decodes them: 480x360 through JPEG.
QImage downloadedCloseUp() {
    // Drawn, then saved as JPEG at quality 90 and decoded again, so the pixels carry JPEG
    // artefacts.
    QImage picture(480, 360, QImage::Format_RGB32);
    picture.fill(QColor(220, 188, 165));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(75, 42, 28));
    painter.drawEllipse(QPoint(240, 180), 70, 55);
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 90);
    return QImage::fromData(jpeg);
}

// The stored form of a downloaded close-up; MB/s of picture pixels (3 bytes each).
void BM_StoreDownloadedCloseUp(benchmark::State& state) {
    static const QImage picture = downloadedCloseUp();
    for (auto _ : state) {
        const QByteArray tiff = ImageToDataTransformer::tiffRepresentation(picture);
        benchmark::DoNotOptimize(tiff.data());
    }
    // Three bytes per pixel: 480 × 360 × 3 = 518,400 bytes per round.
    state.SetBytesProcessed(state.iterations() * 3 * picture.width() * picture.height());
}
BENCHMARK(BM_StoreDownloadedCloseUp)->Unit(benchmark::kMicrosecond);

void BM_ReadPhotograph(benchmark::State& state) {
    static const QImage picture = photograph();
    // Encoding and encryption happen once, outside the loop, so only the transformer's read path
    // from stored bytes is timed. A failed encryption leaves stored empty.
    ImageToDataTransformer transformer(kPassword);
    const QByteArray tiff =
        ImageToDataTransformer::tiffRepresentation(picture, state.range(0) != 0);
    const QByteArray stored = EncryptedData::encrypt(tiff, *kPassword()).value_or(QByteArray());
    for (auto _ : state) {
        benchmark::DoNotOptimize(transformer.reverseTransformedValue(stored));
    }
    state.counters["stored_MB"] = static_cast<double>(stored.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ReadPhotograph)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

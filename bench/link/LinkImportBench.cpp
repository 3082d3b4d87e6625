// Import of records with pictures over a loopback link, the way the phone sends them: a peer
// socket streams 1,000 image records, each with a 480x360 dermoscopic close-up (the size of
// the close-ups the practice's platform keeps) and its 100x75 thumbnail, both as the phone's
// uncompressed TIFF bytes, and reads the 1,000 answers. Every picture differs (skin, mole,
// pigment network, sensor noise), so nothing is shared between records; every answer must be
// a success and every record must be in the store afterwards.
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QImage>
#include <QImageWriter>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

#include "../../tests/support/ProcessInfo.h"
#include "archive/KeyedArchiver.h"
#include "archive/KeyedUnarchiver.h"
#include "core/DataStorage.h"
#include "link/ServerSocketUtil.h"
#include "link/SocketFrameReader.h"
#include "log/Log.h"
#include "model/CoreDataUtil.h"
#include "model/LocalStore.h"
#include "model/entities/Checkup.h"
#include "model/entities/Doctor.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"

namespace cutivo {
namespace {

constexpr int kRecords = 1000;

class SilentAnnouncer : public ServiceAnnouncer {
public:
    void publish(const Service&) override {}
    void stop() override {}
};

// A close-up of a mole on skin as a phone camera takes it: smooth shading, a dark irregular
// spot with a pigment network and the round field of a dermatoscope.
QImage closeUp(int width, int height, int seed) {
    QImage picture(width, height, QImage::Format_RGB32);
    const double cx = width * (0.45 + 0.1 * ((seed * 37) % 11) / 10.0);
    const double cy = height * (0.45 + 0.1 * ((seed * 53) % 13) / 12.0);
    const double radius = height * (0.2 + 0.1 * ((seed * 17) % 7) / 6.0);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double dx = (x - cx) / radius;
            const double dy = (y - cy) / (radius * 0.8);
            const double edge = 1.0 + 0.12 * std::sin(5 * std::atan2(dy, dx) + seed);
            double mole = std::clamp((1.0 - std::hypot(dx, dy) / edge) * 6.0, 0.0, 1.0);
            mole *= 0.8 + 0.2 * std::sin(x * 0.35) * std::sin(y * 0.35);
            const double shade = 0.9 + 0.1 * double(y) / height - mole * 0.6;
            int r = int(224 * shade);
            int g = int(180 * shade);
            int b = int(150 * shade);
            if (std::hypot(x - width / 2.0, y - height / 2.0) > height / 2.0 - 4) {
                r = g = b = 0;
            }
            line[x] = qRgb(r, g, b);
        }
    }
    return picture;
}

// The close-up with the sensor noise of one shot: no two shots are the same.
QImage shot(const QImage& closeUp, int seed) {
    QImage picture = closeUp.copy();
    quint32 state = quint32(seed) * 2654435761u + 1;
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int n = int(state >> 29) - 4; // -4..3
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return picture;
}

// The bytes the phone sends for a picture (its TIFF representation, not compressed).
QByteArray tiff(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "tiff").write(picture);
    return bytes;
}

QByteArray imageFrames(int batch, const QList<QImage>& closeUps) {
    QByteArray frames;
    for (int i = 0; i < kRecords; ++i) {
        const QString uuid = QStringLiteral("B%1-%2").arg(batch).arg(i);
        const int seed = batch * kRecords + i;
        const QImage photo = shot(closeUps[seed % closeUps.size()], seed);
        const QByteArray photoBytes = tiff(photo);
        const QByteArray thumbnail =
            tiff(photo.scaled(100, 75, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        const QVariantMap message{
            {"socketDataType", "object"},
            {"class", "Image"},
            {"app_version", 3100},
            {"doctor_ssid", 7},
            {"owner_ssid", -1},
            {"owner_uuid", "BENCH-C"},
            {"data",
             QVariantMap{{"ssid", -1}, {"uuid", uuid}, {"imageType", 0}, {"thumbnail", thumbnail}}},
            {"imageData", QVariantMap{{"ssid", -1}, {"uuid", uuid + "-D"}, {"data", photoBytes}}}};
        frames += SocketFrameReader::encode(SocketFrameReader::Dictionary,
                                            KeyedArchiver::archive(message));
    }
    return frames;
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct PhoneRun {
    int answers = 0;
    int failures = 0;
};

// Connects, sends the frames and reads answers until every record is answered (or ten
// minutes pass), with the socket's blocking calls: for a thread without an event loop.
PhoneRun sendAndReadAnswers(const QByteArray& frames, quint16 port) {
    PhoneRun run;
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, port);
    if (!peer.waitForConnected(10000)) {
        return run;
    }
    peer.write(frames);
    SocketFrameReader reader;
    QElapsedTimer waited;
    waited.start();
    while (run.answers < kRecords && waited.elapsed() < 600000) {
        peer.waitForReadyRead(100); // also writes what is still buffered
        for (const auto& event : reader.append(peer.readAll())) {
            const QVariantMap answer = KeyedUnarchiver::unarchive(event.bytes).value.toMap();
            if (answer.value("socketDataType") != QLatin1String("response")) {
                continue; // a name query, say
            }
            ++run.answers;
            run.failures += answer.value("success").toBool() ? 0 : 1;
        }
    }
    peer.disconnectFromHost();
    return run;
}

void BM_ImportImagesOverLink(benchmark::State& state) {
    Log::setLevel(Log::Level::Error);
    QTemporaryDir dir;
    DataStorage preferences(dir.filePath("prefs.ini"));
    LocalStore store(dir.path(), [] { return std::optional<QString>(QStringLiteral("bench")); });
    store.open();
    ManagedObjectContext& context = *store.context();
    auto* doctor = context.insert<Doctor>();
    doctor->setSsid(7);
    auto* patient = Patient::patientWithEmail("", "", context);
    patient->addOrUpdatePermissionWithUserOwner(doctor, Permission::Own, doctor);
    auto* mole = Mole::moleWithBodySite("Back", "A", patient, context);
    Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, context)->setUuid("BENCH-C");
    CoreDataUtil::saveContext(context);
    ServerSocketUtil::setPreferences(&preferences);
    ServerSocketUtil::setAnnouncerFactory([] { return std::make_unique<SilentAnnouncer>(); });
    ServerSocketUtil::setSession({&context, true, 7, QStringLiteral("doctor@example.com")});
    ServerSocketUtil::setAllowAllPhones(true);
    ServerSocketUtil* server = ServerSocketUtil::reset();

    QList<QImage> closeUps;
    for (int seed = 0; seed < 8; ++seed) {
        closeUps.append(closeUp(480, 360, seed));
    }
    int batch = 0;
    int failures = 0;
    double wallSeconds = 0;
    double processCpu = 0;
    double mainCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray frames = imageFrames(batch++, closeUps);
        state.ResumeTiming();
        QElapsedTimer wall;
        wall.start();
        const double processStart = processCpuSeconds();
        const double mainStart = threadCpuSeconds();
        // The phone is another device: its sending and reading run on a thread of their own.
        PhoneRun run;
        std::unique_ptr<QThread> phone(QThread::create(
            [&run, &frames, port = server->port()] { run = sendAndReadAnswers(frames, port); }));
        QEventLoop loop;
        QObject::connect(phone.get(), &QThread::finished, &loop, &QEventLoop::quit);
        phone->start();
        loop.exec();
        phone->wait();
        wallSeconds += static_cast<double>(wall.nsecsElapsed()) / 1e9;
        // To find the import in a profile taken with `perf record -k CLOCK_MONOTONIC`.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double end = double(now.tv_sec) + double(now.tv_nsec) / 1e9;
        std::fprintf(stderr, "import window (monotonic s): %.3f,%.3f\n",
                     end - double(wall.nsecsElapsed()) / 1e9, end);
        processCpu += processCpuSeconds() - processStart;
        mainCpu += threadCpuSeconds() - mainStart;
        failures += run.failures;
        if (run.answers < kRecords) {
            state.SkipWithError("not every record was answered");
            break;
        }
    }
    const qint64 stored = context.count({"Image", "uuid LIKE ?", {"B%"}});
    if (failures > 0 || stored != state.iterations() * kRecords) {
        state.SkipWithError("not every record was stored");
    }
    // Wall clock, from the first byte sent to the last answer read: the main thread, the
    // picture threads and the phone's thread together.
    state.counters["records_per_s"] =
        static_cast<double>(state.iterations() * kRecords) / std::max(wallSeconds, 1e-9);
    state.counters["goal_records_per_s"] = 500;
    // CPU time per record, of all threads (the phone's included) and of the main thread alone:
    // on a shared machine the wall clock also counts the time other programs held the cores.
    const double records = static_cast<double>(state.iterations() * kRecords);
    state.counters["cpu_ms_per_record"] = processCpu * 1e3 / records;
    state.counters["main_cpu_ms_per_record"] = mainCpu * 1e3 / records;
    // The store's log: how long it grew, and how often a commit waited for its copy.
    const WalCheckpointer::Stats log = context.store().checkpointer().stats();
    state.counters["log_longest_frames"] = log.longestLog;
    state.counters["log_waits_at_bound"] = log.waits;
    state.counters["log_waited_ms"] = static_cast<double>(log.waitedMs);
    state.counters["log_writer_checkpoints"] = log.writerPasses;
    // What the import leaves in memory once the phone's frames are gone.
    state.counters["resident_MB_after"] =
        double(cutivo::test::statusBytes("VmRSS")) / (1024.0 * 1024.0);
    server->stopServerSocketUtil();
}
BENCHMARK(BM_ImportImagesOverLink)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
} // namespace cutivo

// Import of records with pictures over a loopback link: a peer socket sends 1,000 image
// records (each with a 320x240 picture and a thumbnail) and waits for the 1,000 answers.
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QImageWriter>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>

#include "archive/KeyedArchiver.h"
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

QByteArray tiff(int width, int height, int seed) {
    QImage picture(width, height, QImage::Format_RGB32);
    quint32 state = quint32(seed) + 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            picture.setPixel(x, y, 0xff000000u | (state >> 8));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "tiff").write(picture);
    return bytes;
}

QByteArray imageFrames(int batch, const QByteArray& photo, const QByteArray& thumbnail) {
    QByteArray frames;
    for (int i = 0; i < kRecords; ++i) {
        const QString uuid = QStringLiteral("B%1-%2").arg(batch).arg(i);
        const QVariantMap message{
            {"socketDataType", "object"},
            {"class", "Image"},
            {"app_version", 3100},
            {"doctor_ssid", 7},
            {"owner_ssid", -1},
            {"owner_uuid", "BENCH-C"},
            {"data",
             QVariantMap{{"ssid", -1}, {"uuid", uuid}, {"imageType", 0}, {"thumbnail", thumbnail}}},
            {"imageData", QVariantMap{{"ssid", -1}, {"uuid", uuid + "-D"}, {"data", photo}}}};
        frames += SocketFrameReader::encode(SocketFrameReader::Dictionary,
                                            KeyedArchiver::archive(message));
    }
    return frames;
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

    const QByteArray photo = tiff(320, 240, 1);
    const QByteArray thumbnail = tiff(100, 75, 2);
    int batch = 0;
    double wallSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray frames = imageFrames(batch++, photo, thumbnail);
        state.ResumeTiming();
        QElapsedTimer wall;
        wall.start();
        QTcpSocket peer;
        SocketFrameReader reader;
        int answers = 0;
        QEventLoop loop;
        QObject::connect(&peer, &QTcpSocket::readyRead, [&] {
            answers += int(reader.append(peer.readAll()).size());
            if (answers >= kRecords) {
                loop.quit();
            }
        });
        QObject::connect(&peer, &QTcpSocket::connected, [&] { peer.write(frames); });
        peer.connectToHost("127.0.0.1", server->port());
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        loop.exec();
        wallSeconds += static_cast<double>(wall.nsecsElapsed()) / 1e9;
        if (answers < kRecords) {
            state.SkipWithError("not every record was answered");
            break;
        }
        peer.disconnectFromHost();
    }
    // Wall clock, from the first byte sent to the last answer read: the main thread and the
    // picture decoding threads together.
    state.counters["records_per_s"] =
        static_cast<double>(state.iterations() * kRecords) / std::max(wallSeconds, 1e-9);
    state.counters["goal_records_per_s"] = 500;
    server->stopServerSocketUtil();
}
BENCHMARK(BM_ImportImagesOverLink)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
} // namespace cutivo

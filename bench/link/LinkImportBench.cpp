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
#include <QImage>
#include <QImageWriter>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <benchmark/benchmark.h>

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
// spot with a pigment network, the round field of a dermatoscope, and a little sensor noise.
QImage closeUp(int width, int height, int seed) {
    QImage picture(width, height, QImage::Format_RGB32);
    quint32 state = quint32(seed) * 2654435761u + 1;
    const auto noise = [&state] {
        state = state * 1664525u + 1013904223u;
        return int(state >> 29) - 4; // -4..3
    };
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
            int r = int(224 * shade) + noise();
            int g = int(180 * shade) + noise();
            int b = int(150 * shade) + noise();
            if (std::hypot(x - width / 2.0, y - height / 2.0) > height / 2.0 - 4) {
                r = g = b = 0;
            }
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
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

QByteArray imageFrames(int batch) {
    QByteArray frames;
    for (int i = 0; i < kRecords; ++i) {
        const QString uuid = QStringLiteral("B%1-%2").arg(batch).arg(i);
        const QImage photo = closeUp(480, 360, batch * kRecords + i);
        const QByteArray photoBytes = tiff(photo);
        const QByteArray thumbnail = tiff(photo.scaled(100, 75, Qt::KeepAspectRatio,
                                                       Qt::SmoothTransformation));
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

    int batch = 0;
    int failures = 0;
    double wallSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray frames = imageFrames(batch++);
        state.ResumeTiming();
        QElapsedTimer wall;
        wall.start();
        QTcpSocket peer;
        SocketFrameReader reader;
        int answers = 0;
        QEventLoop loop;
        QObject::connect(&peer, &QTcpSocket::readyRead, [&] {
            for (const auto& event : reader.append(peer.readAll())) {
                const auto answer = KeyedUnarchiver::unarchive(event.bytes);
                if (answer.value.toMap().value("socketDataType") != QLatin1String("response")) {
                    continue; // a name query, say
                }
                ++answers;
                failures += answer.value.toMap().value("success").toBool() ? 0 : 1;
            }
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
    const qint64 stored = context.count({"Image", "uuid LIKE ?", {"B%"}});
    if (failures > 0 || stored != state.iterations() * kRecords) {
        state.SkipWithError("not every record was stored");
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

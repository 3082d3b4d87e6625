// libFuzzer target: bytes from an allowed phone, over a fresh store for every input, go through the
// frame reader, the keyed-archive decoder with the link's limits and the message dispatcher (gates,
// record import into a scratch store, queries, picture decoding on the worker pool) without a
// crash. Seeds: tests/data/link/fuzz-seeds (framed messages) and tests/data/archive.
#include <QCoreApplication>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "archive/KeyedUnarchiver.h"
#include "core/DataStorage.h"
#include "link/LinkMessageDispatcher.h"
#include "link/ServerSocketUtil.h"
#include "link/SocketFrameReader.h"
#include "log/Log.h"
#include "model/CoreDataUtil.h"
#include "model/LocalStore.h"
#include "model/entities/Doctor.h"

namespace {

class SilentAnnouncer : public cutivo::ServiceAnnouncer {
public:
    void publish(const Service&) override {}
    void stop() override {}
};

struct Harness {
    int argc = 1;
    char name[16] = "fuzz";
    char* argv[1] = {name};
    QCoreApplication app{argc, argv};
    QTemporaryDir dir;
    cutivo::DataStorage preferences{dir.filePath(QStringLiteral("prefs.ini"))};
    cutivo::ServerSocketUtil* server = nullptr;
    QTcpSocket phone;
    cutivo::SocketUtil::ConnectionId connection = 0;

    Harness() {
        cutivo::Log::setLevel(cutivo::Log::Level::Error);
        cutivo::ServerSocketUtil::setPreferences(&preferences);
        cutivo::ServerSocketUtil::setAnnouncerFactory(
            [] { return std::make_unique<SilentAnnouncer>(); });
        cutivo::ServerSocketUtil::setAllowAllPhones(true);
        server = cutivo::ServerSocketUtil::sharedInstance();
        phone.connectToHost(QStringLiteral("127.0.0.1"), server->port());
        for (int i = 0; i < 1000 && server->connections().isEmpty(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        if (server->connections().isEmpty()) {
            std::abort();
        }
        connection = server->connections().first();
    }

    // Lets queued handlers and picture decoding finish; drops what the desktop answered.
    void settle() {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        phone.readAll();
    }
};

// A fresh store for one input, with the logged-in doctor.
struct Practice {
    QTemporaryDir dir;
    cutivo::LocalStore store{
        dir.path(), [] { return std::optional<QString>(QStringLiteral("fuzz-password")); }};

    Practice() {
        store.open();
        auto* doctor = store.context()->insert<cutivo::Doctor>();
        doctor->setSsid(7);
        cutivo::CoreDataUtil::saveContext(*store.context());
        cutivo::ServerSocketUtil::setSession({store.context(), true, 7, QStringLiteral("d@x")});
    }
    ~Practice() { cutivo::ServerSocketUtil::setSession({}); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness harness;
    const Practice practice;
    cutivo::SocketFrameReader reader;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    cutivo::KeyedUnarchiver::Limits limits;
    limits.maxInputBytes = qsizetype(cutivo::SocketFrameReader::kMaxPayloadSize);
    for (const auto& event : reader.append(bytes)) {
        if (event.kind != cutivo::SocketFrameReader::Event::Kind::Frame ||
            event.type != cutivo::SocketFrameReader::Dictionary) {
            continue;
        }
        const auto decoded = cutivo::KeyedUnarchiver::unarchive(event.bytes, limits);
        harness.server->dispatcher().handle(harness.connection,
                                            decoded.ok && decoded.value.isValid(), decoded.value);
        harness.settle();
    }
    return 0;
}

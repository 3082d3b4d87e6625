// libFuzzer target: bytes from a peer go through the frame reader, the keyed-archive decoder
// and the message dispatcher (gates, record import into a scratch store, queries) without a
// crash. Seeds: tests/data/link/fuzz-seeds (framed messages) and tests/data/archive.
#include <QCoreApplication>
#include <QTemporaryDir>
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
    std::unique_ptr<cutivo::LocalStore> store;
    cutivo::ServerSocketUtil* server = nullptr;

    Harness() {
        cutivo::Log::setLevel(cutivo::Log::Level::Error);
        store = std::make_unique<cutivo::LocalStore>(
            dir.path(), [] { return std::optional<QString>(QStringLiteral("fuzz-password")); });
        store->open();
        auto* doctor = store->context()->insert<cutivo::Doctor>();
        doctor->setSsid(7);
        cutivo::CoreDataUtil::saveContext(*store->context());
        cutivo::ServerSocketUtil::setPreferences(&preferences);
        cutivo::ServerSocketUtil::setAnnouncerFactory(
            [] { return std::make_unique<SilentAnnouncer>(); });
        cutivo::ServerSocketUtil::setSession({store->context(), true, 7, QStringLiteral("d@x")});
        server = cutivo::ServerSocketUtil::sharedInstance();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness harness;
    cutivo::SocketFrameReader reader;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const auto& event : reader.append(bytes)) {
        if (event.kind != cutivo::SocketFrameReader::Event::Kind::Frame ||
            event.type != cutivo::SocketFrameReader::Dictionary) {
            continue;
        }
        const auto decoded = cutivo::KeyedUnarchiver::unarchive(event.bytes);
        harness.server->dispatcher().handle(decoded.ok && decoded.value.isValid(), decoded.value);
    }
    return 0;
}

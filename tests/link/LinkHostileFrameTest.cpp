// Hostile frames, built here byte by byte, sent over loopback to a running link server: each
// is refused or decoded within bounds, the desktop stays up, answers the next good message,
// and its peak memory grows by a small bound only.
#include <QElapsedTimer>
#include <QFile>

#include "../support/ProcessInfo.h"
#include "HostileArchive.h"
#include "LinkLoopback.h"
#include "TestPhone.h"

namespace cutivo::test {
namespace {

constexpr qint64 kMemoryBoundBytes = 120 * 1024 * 1024;

qint64 peakResidentBytes() {
    return statusBytes("VmHWM"); // since the last reset
}

qint64 residentBytes() {
    return statusBytes("VmRSS");
}

// Resets the peak to the current resident size (Linux: "5" to clear_refs).
bool resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// A record message with one extra key whose value the test chooses.
quint32 recordWith(HostileArchive& a, const QByteArray& uuid, quint32 extra) {
    const quint32 data = a.map({{"ssid", a.integer(-1)}, {"uuid", a.text(uuid)}});
    return a.map({{"socketDataType", a.text("object")},
                  {"class", a.text("Patient")},
                  {"app_version", a.integer(3100)},
                  {"doctor_ssid", a.integer(kDoctorSsid)},
                  {"owner_ssid", a.integer(kDoctorSsid)},
                  {"data", data},
                  {"extra", extra}});
}

struct Hostile {
    const char* name;
    QByteArray bytes; // the archive, or the whole frame when `framed`
    bool framed = false;
};

// One 1 MB data object referred to 100,000 times: 100 GB when every reference is copied.
Hostile sharedData() {
    HostileArchive a;
    const quint32 big = a.data(QByteArray(1024 * 1024, 'x'));
    const quint32 junk = a.list(QList<quint32>(100'000, big));
    return {"one data object shared 100,000 times", a.finish(recordWith(a, "H-SHARED", junk))};
}

// 100,000 archive entries that are one 2 KB text object of the property list, all used.
Hostile sharedPlistObjects() {
    HostileArchive a;
    const int text = a.plist.text(QByteArray(2048, 't'));
    QList<quint32> uses;
    for (int i = 0; i < 100'000; ++i) {
        uses.append(a.entry(text));
    }
    const quint32 junk = a.list(uses);
    return {"one text object behind 100,000 entries", a.finish(recordWith(a, "H-PLIST", junk))};
}

// 3 MB of XML nested 200,000 deep, the closing tags hidden from a naive count in a comment.
Hostile deepXml() {
    const QByteArray xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><!--" +
                           QByteArray("</array>").repeated(200'000) + "-->" +
                           QByteArray("<array>").repeated(200'000) +
                           QByteArray("</array>").repeated(200'000) + "</plist>";
    return {"XML nested 200,000 deep", xml};
}

// 100 KB of small distinct references: quadratic for a reader whose lists are linked lists.
Hostile manySmallReferences() {
    HostileArchive a;
    QList<quint32> items;
    for (int i = 0; i < 10'000; ++i) {
        items.append(a.integer(i));
    }
    const quint32 junk = a.list(items);
    return {"10,000 small references", a.finish(recordWith(a, "H-SMALL", junk))};
}

// Two lists, each a chain of 40 lists ending in the same chain of 40: 80 deep, twice.
Hostile sharedDeepChain() {
    HostileArchive a;
    quint32 shared = a.list({});
    for (int i = 0; i < 40; ++i) {
        shared = a.list({shared});
    }
    quint32 first = shared;
    quint32 second = shared;
    for (int i = 0; i < 40; ++i) {
        first = a.list({first});
        second = a.list({second});
    }
    return {"shared chains 80 deep", a.finish(recordWith(a, "H-DEEP", a.list({first, second})))};
}

// 100,000 lists, each holding the next.
Hostile deepLists() {
    HostileArchive a;
    quint32 inner = a.list({});
    for (int i = 0; i < 100'000; ++i) {
        inner = a.list({inner});
    }
    return {"lists nested 100,000 deep", a.finish(recordWith(a, "H-NEST", inner))};
}

Hostile cycle() {
    HostileArchive a;
    const quint32 loop = a.reserve();
    a.fillList(loop, {loop});
    return {"a list holding itself", a.finish(recordWith(a, "H-CYCLE", loop))};
}

// A header announcing the largest payload, then 9 MB of nothing that ever ends.
Hostile unfinishedFrame() {
    QByteArray frame = SocketFrameReader::encode(SocketFrameReader::Dictionary, QByteArray());
    frame =
        frame.left(8) + QByteArray::fromHex("7F96980000000000") + SocketFrameReader::terminator();
    return {"an unfinished 10 MB frame", frame + QByteArray(9 * 1024 * 1024, '\0'), true};
}

QVariantMap goodPatient(const QString& uuid) {
    return {{"socketDataType", "object"},
            {"class", "Patient"},
            {"owner_ssid", kDoctorSsid},
            {"data", QVariantMap{{"ssid", -1}, {"uuid", uuid}, {"firstName", "Good"}}}};
}

TEST_F(LinkLoopbackTest, HostileFramesLeaveTheDesktopUpAndWithinBounds) {
    const std::vector<Hostile> cases{
        sharedData(),      sharedPlistObjects(), deepXml(), manySmallReferences(),
        sharedDeepChain(), deepLists(),          cycle()};
    int answered = 0;
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), qsizetype(SocketFrameReader::kMaxPayloadSize)) << c.name;
        TestPhone phone;
        ASSERT_TRUE(phone.connectTo(server->port()));
        const QByteArray frame =
            c.framed ? c.bytes : SocketFrameReader::encode(SocketFrameReader::Dictionary, c.bytes);
        const bool peakKnown = resetPeak();
        const qint64 before = residentBytes();
        phone.sendRaw(frame);
        const QString uuid = QStringLiteral("GOOD-%1").arg(answered);
        phone.send(goodPatient(uuid));
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(phone.waitForType("response", 1, 20000)) << c.name;
        RecordProperty(std::string(c.name) + " answer ms", int(clock.elapsed()));
        ++answered;
        EXPECT_TRUE(server->isListening());
        const auto responses = phone.ofType("response");
        EXPECT_EQ(responses.last().value("object_uuid").toString(), uuid);
        EXPECT_TRUE(responses.last().value("success").toBool());
        if (peakKnown) {
            const qint64 growth = peakResidentBytes() - before;
            RecordProperty(std::string(c.name) + " peak growth KiB", int(growth / 1024));
            EXPECT_LT(growth, kMemoryBoundBytes) << c.name;
        }
        phone.socket.disconnectFromHost();
        ASSERT_TRUE(TestPhone::waitFor([&] { return server->connectionCount() == 0; }));
    }
}

TEST_F(LinkLoopbackTest, AnUnfinishedFrameIsDroppedWhenThePeerFallsSilent) {
    SocketUtil::setPeerLimits({.maxConnections = 4, .idleTimeoutMs = 500});
    server = ServerSocketUtil::reset();
    TestPhone phone;
    ASSERT_TRUE(phone.connectTo(server->port()));
    const bool peakKnown = resetPeak();
    const qint64 before = residentBytes();
    phone.sendRaw(unfinishedFrame().bytes);
    ASSERT_TRUE(TestPhone::waitFor([&] { return server->connectionCount() == 0; }, 20000));
    if (peakKnown) {
        EXPECT_LT(peakResidentBytes() - before, kMemoryBoundBytes);
    }
    TestPhone next;
    ASSERT_TRUE(next.connectTo(server->port()));
    next.send(goodPatient("AFTER-SILENCE"));
    ASSERT_TRUE(next.waitForType("response", 1));
}

TEST_F(LinkLoopbackTest, DecodingRefusesWhatTheBudgetsForbidWithAReason) {
    LogCapture log;
    TestPhone phone;
    ASSERT_TRUE(phone.connectTo(server->port()));
    for (const Hostile& c : {sharedPlistObjects(), deepXml(), sharedDeepChain(), cycle()}) {
        phone.sendArchive(c.bytes);
    }
    phone.send(goodPatient("AFTER"));
    ASSERT_TRUE(phone.waitForType("response", 1));
    EXPECT_EQ(phone.ofType("response").size(), 1);
    for (const char* reason : {"not decoded: archive decodes to too many bytes",
                               "not decoded: XML property lists are not accepted",
                               "not decoded: objects are nested too deeply", "contains itself"}) {
        EXPECT_EQ(log.count(reason), 1) << reason;
    }
    // The shared data message is taken: its 100,000 references share one byte array.
    phone.sendArchive(sharedData().bytes);
    ASSERT_TRUE(phone.waitForType("response", 2));
    EXPECT_NE(recordWithUuid<Patient>("H-SHARED"), nullptr);
}

TEST_F(LinkLoopbackTest, PeersAreBoundedInNumberIdleTimeAndUnreadAnswers) {
    SocketUtil::setPeerLimits(
        {.maxConnections = 2, .idleTimeoutMs = 60000, .maxUnsentBytes = 1 << 20});
    server = ServerSocketUtil::reset();
    TestPhone first;
    TestPhone second;
    TestPhone third;
    ASSERT_TRUE(first.connectTo(server->port()));
    ASSERT_TRUE(second.connectTo(server->port()));
    ASSERT_TRUE(TestPhone::waitFor([&] { return server->connectionCount() == 2; }));
    third.socket.connectToHost(QStringLiteral("127.0.0.1"), server->port());
    // Every phone is allowed here, so the third finds no room.
    ASSERT_TRUE(TestPhone::waitFor(
        [&] { return third.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(server->connectionCount(), 2);

    // A phone that reads nothing is dropped once a megabyte waits for it.
    LogCapture log;
    const QVariantMap bulky{{"socketDataType", "showObject"},
                            {"data", QVariantMap{{"blob", QByteArray(600 * 1024, 'b')}}}};
    const auto connection = server->connections().first();
    EXPECT_TRUE(server->reply(connection, bulky));
    EXPECT_FALSE(server->reply(connection, bulky));
    EXPECT_EQ(server->connectionCount(), 1);
    EXPECT_EQ(log.count("bytes unread; dropped"), 1);

    // A frame beyond the bound the phone enforces is never sent.
    const QVariantMap tooLarge{{"socketDataType", "showObject"},
                               {"data", QVariantMap{{"blob", QByteArray(10'000'000, 'b')}}}};
    EXPECT_FALSE(server->writeDictionary(tooLarge));
    EXPECT_EQ(log.count("exceeds the frame bound"), 1);
    EXPECT_EQ(server->connectionCount(), 1);
}

} // namespace
} // namespace cutivo::test

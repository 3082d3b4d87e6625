/*
 * Drives scripted phone sessions against the loopback server to check its gates. The tests cover
 * which messages are dropped for an old app version or a wrong or missing doctor, and which kinds
 * still pass while no doctor is logged in. They also cover how the frame reader recovers after
 * corrupt headers, how failed announcements are retried and in what order status notifications
 * arrive. Each test sends steps through runPhone, then checks the answers, stored records, posted
 * notifications and captured log lines.
 */
#include "LinkLoopback.h"
#include "core/NotificationNames.h"
#include "link/StreamImageDelegate.h"

namespace cutivo::test {
namespace {

// A Patient record owned by the test doctor; the tests add keys to it so that each copy trips a
// single gate.
QJsonObject patient(const QString& uuid) {
    return record("Patient", {{"ssid", -1}, {"uuid", uuid}}, {{"owner_ssid", kDoctorSsid}});
}

// Only records each picture it receives, so the test can count what got past the gates.
struct RecordingStream : StreamImageDelegate {
    QList<QByteArray> pictures;
    void streamImageReceived(const QByteArray& picture) override { pictures.append(picture); }
    void streamStopped() override {}
};

TEST_F(LinkLoopbackTest, GatesDropOldBuildsAndOtherOrMissingDoctors) {
    QStringList posted;
    QObject owner;
    for (const char* name : {notification::kDeviceStatusOverride, notification::kHandleTVLogin,
                             notification::kDeviceName}) {
        NotificationCenter::defaultCenter().addObserver(
            name, &owner, [&posted](const Notification& n) { posted << n.name; });
    }
    RecordingStream stream;
    server->setStreamImageDelegate(&stream);
    LogCapture log;
    // The two versions are one apart: the run shows 3055 refused and 3056 stored.
    QJsonObject old = patient("G-3055");
    old.insert("app_version", 3055);
    QJsonObject fresh = patient("G-3056");
    fresh.insert("app_version", 3056);
    QJsonObject otherDoctor = patient("G-OTHER");
    otherDoctor.insert("doctor_ssid", 8);
    QJsonObject tvLogin{{"socketDataType", "tvlogin"}, {"doctor_ssid", 8}};
    QJsonObject oldQuery{
        {"socketDataType", "query"}, {"data", "deviceName"}, {"app_version", 3055}};
    QJsonObject live{{"socketDataType", "stream"}, {"image", QJsonObject{{"$base64", "AQID"}}}};

    // The list after a step names keys it is sent without. The patient lacking doctor_ssid is
    // dropped, while the stream lacking app_version still delivers its picture.
    const PhoneRun run = runPhone(
        {sendStep(old), sendStep(otherDoctor), sendStep(patient("G-NODOCTOR"), {"doctor_ssid"}),
         sendStep(tvLogin), sendStep(oldQuery), sendStep(live, {"app_version"}), sendStep(fresh),
         waitForStep("response", 1)});
    // The run ends once one response arrives, and only the fresh patient produces one.
    const auto responses = run.ofType("response");
    ASSERT_EQ(responses.size(), 1);
    EXPECT_EQ(responses[0].value("object_uuid").toString(), "G-3056");
    EXPECT_NE(recordWithUuid<Patient>("G-3056"), nullptr);
    for (const char* dropped : {"G-3055", "G-OTHER", "G-NODOCTOR"}) {
        EXPECT_EQ(recordWithUuid<Patient>(dropped), nullptr) << dropped;
    }
    // The name query is answered before the version gate, with the doctor's e-mail.
    const auto names = run.ofType("deviceName");
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names[0].value("user").toString(), "doctor@example.com");
    EXPECT_EQ(posted.count(notification::kDeviceStatusOverride), 2);
    EXPECT_EQ(posted.count(notification::kHandleTVLogin), 1);
    // Two version messages match the two sends carrying 3055: the old patient and the old name
    // query, which was answered anyway.
    EXPECT_EQ(log.count("Version not compatible"), 2);
    EXPECT_EQ(log.count("The doctors on the phone and Mac do not match. Phone: 8 - Mac: 7"), 1);
    ASSERT_EQ(stream.pictures.size(), 1);
    EXPECT_EQ(stream.pictures[0], QByteArray("\x01\x02\x03"));
    server->setStreamImageDelegate(nullptr);
}

TEST_F(LinkLoopbackTest, DropsEverythingButTheExemptKindsWhileNoDoctorIsLoggedIn) {
    // Replaces the session so that no doctor is logged in; the patient is then dropped while the
    // platform query is still answered.
    ServerSocketUtil::setSession({&store.context(), false, -1, {}});
    const PhoneRun run =
        runPhone({sendStep(patient("N-1")),
                  sendStep({{"socketDataType", "query"}, {"data", "devicePlatform"}}),
                  waitForStep("devicePlatform", 1)});
    EXPECT_EQ(run.ofType("response").size(), 0);
    ASSERT_EQ(run.ofType("devicePlatform").size(), 1);
    EXPECT_EQ(run.ofType("devicePlatform")[0].value("data").toInt(), 3);
    EXPECT_EQ(run.ofType("devicePlatform")[0].contains("doctor_ssid"), false);
    EXPECT_EQ(recordWithUuid<Patient>("N-1"), nullptr);
}

// Two corrupt headers come before a good patient. The reader must skip both, logging each header's
// type and size, and still decode and store the patient.
TEST_F(LinkLoopbackTest, ResynchronisesAfterCorruptHeaders) {
    LogCapture log;
    const QString badType = "0300000000000000"
                            "0800000000000000"
                            "0d0a0d0a";
    const QString tooBig = "0200000000000000"
                           "8096980000000000"
                           "0d0a0d0a";
    const PhoneRun run =
        runPhone({QJsonObject{{"rawHex", badType}}, QJsonObject{{"rawHex", tooBig}},
                  sendStep(patient("R-1")), waitForStep("response", 1)});
    ASSERT_EQ(run.ofType("response").size(), 1);
    EXPECT_TRUE(run.ofType("response")[0].value("success").toBool());
    EXPECT_NE(recordWithUuid<Patient>("R-1"), nullptr);
    EXPECT_EQ(log.count("Corrupted data for header"), 2);
    EXPECT_EQ(log.count("{type=3, size=8}"), 1);
    EXPECT_EQ(log.count("{type=2, size=10000000}"), 1);
}

// Announces nothing: every attempt fails.
class FailingAnnouncer : public ServiceAnnouncer {
public:
    // Counts every publish through a pointer to the test's counter.
    explicit FailingAnnouncer(int* attempts)
        : attempts_(attempts) {}
    void publish(const Service& service) override {
        ++*attempts_;
        // The failure is reported on a later event-loop turn rather than from inside publish, so
        // the server receives it only after publish has returned.
        QTimer::singleShot(0, [this, service] { reportFailed(service, "Daemon not running"); });
    }
    void stop() override {}

private:
    int* attempts_;
};

// With attempts at 0, 1 and 3 s, the gaps double each time. A 3.5 s spin therefore sees exactly
// three attempts, and the status stays NotPublished throughout.
TEST_F(LinkLoopbackTest, RepublishesAfterFailureWithAGrowingDelay) {
    int attempts = 0;
    ServerSocketUtil::setAnnouncerFactory(
        [&attempts] { return std::make_unique<FailingAnnouncer>(&attempts); });
    server = ServerSocketUtil::reset();
    spin(3500); // attempts at 0 s, 1 s and 3 s; the next one is due at 7 s
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(server->serverSocketStatus(), ServerSocketUtil::NotPublished);
    // The service type embeds the pairing number from preferences, or -1 when none is stored.
    EXPECT_EQ(server->serviceType(),
              QString("_Nevalo%1._tcp").arg(preferences.fourDigitNumber().value_or(-1)));
}

TEST_F(LinkLoopbackTest, StatusFollowsPublishAcceptAndDisconnect) {
    QList<int> statuses;
    QObject owner;
    NotificationCenter::defaultCenter().addObserver(
        notification::kServerSocketChanged, &owner,
        [&](const Notification&) { statuses << server->serverSocketStatus(); });
    // The spin lets the first announcement land before the phone connects, so the sequence starts
    // with Published.
    spin(50);
    runPhone({});
    EXPECT_EQ(statuses, (QList<int>{ServerSocketUtil::Published, ServerSocketUtil::Connected,
                                    ServerSocketUtil::Published}));
}

// Status observers (the screens) ask for the running server while a reset stops the old one
// and starts the new one.
TEST_F(LinkLoopbackTest, StatusObserversMayAskForTheServerDuringAReset) {
    QList<int> seen;
    QObject owner;
    NotificationCenter::defaultCenter().addObserver(
        notification::kServerSocketChanged, &owner, [&](const Notification&) {
            // Asks existingInstance rather than the stored pointer, because the notification can
            // fire while reset is switching servers; -1 records a moment with no running instance.
            ServerSocketUtil* running = ServerSocketUtil::existingInstance();
            seen << (running != nullptr ? running->serverSocketStatus() : -1);
        });
    server = ServerSocketUtil::reset();
    spin(50);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), ServerSocketUtil::Published);
    // After the reset settles, the running instance is the one reset returned.
    EXPECT_EQ(ServerSocketUtil::existingInstance(), server);
}

} // namespace
} // namespace cutivo::test

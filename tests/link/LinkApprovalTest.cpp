// The doctor allows a phone before it is served, and the status follows the facts.
#include "LinkLoopback.h"
#include "TestPhone.h"
#include "core/NotificationNames.h"
#include "link/MacAppSync.h"
#include "link/PhoneApprovals.h"

namespace cutivo::test {
namespace {

// Runs the loopback server with approval switched on and collects every approval request posted,
// so tests can wait for a request and read the connection it names.
class LinkApprovalTest : public LinkLoopbackTest {
protected:
    void SetUp() override {
        // Cleared before the base SetUp runs, so anything that set-up reads from it already sees
        // approval as required.
        allowAllPhones = false;
        LinkLoopbackTest::SetUp();
        // Appends each request's userInfo; the tests read its name, address and connection keys.
        NotificationCenter::defaultCenter().addObserver(
            notification::kPhoneApprovalRequested, &owner,
            [this](const Notification& n) { requests << n.userInfo; });
    }

    // A phone connected and named; its connection on the server.
    SocketUtil::ConnectionId connectNamed(TestPhone& phone, const QString& name) {
        // Counted before connecting, so the wait below notices this phone's connection even when
        // another phone is already connected.
        const int before = server->connectionCount();
        EXPECT_TRUE(phone.connectTo(server->port()));
        EXPECT_TRUE(TestPhone::waitFor([&] { return server->connectionCount() == before + 1; }));
        // The name sent here becomes the request's name, and an approval is stored under it
        // together with the address.
        phone.send({{"socketDataType", "deviceName"}, {"data", name}, {"user", ""}});
        // Takes the last connection, which the count wait above has shown to exist.
        return server->connections().last();
    }

    // A Patient object owned by the test doctor. The uuid lets a test look the record up
    // afterwards to see whether it was stored.
    static QVariantMap patientMessage(const QString& uuid) {
        return {{"socketDataType", "object"},
                {"class", "Patient"},
                {"owner_ssid", kDoctorSsid},
                {"data", QVariantMap{{"ssid", -1}, {"uuid", uuid}}}};
    }

    QObject owner;
    QList<QVariantMap> requests;
};

TEST_F(LinkApprovalTest, APhoneNotAllowedGetsOnlyPreGateAnswersWithoutTheDoctor) {
    auto* recent = grantedPatient("P-RECENT", -1);
    // Marked unsynced so that the syncEntities call below would push it to any served phone; its
    // flag staying 0 shows nothing was pushed.
    recent->setOfflineSynced(0);
    CoreDataUtil::saveContext(store.context());
    TestPhone phone;
    const auto connection = connectNamed(phone, "Front desk phone");
    ASSERT_TRUE(TestPhone::waitFor([&] { return !requests.isEmpty(); }));
    EXPECT_EQ(requests.first().value("name").toString(), "Front desk phone");
    EXPECT_EQ(requests.first().value("address").toString(), "127.0.0.1");
    EXPECT_EQ(requests.first().value("connection").toULongLong(), connection);

    phone.send({{"socketDataType", "query"}, {"data", "deviceName"}});
    phone.send(patientMessage("P-SNEAKY"));
    phone.send({{"socketDataType", "query"}, {"data", "searchPatient"}, {"keyword", "Ada"}});
    ASSERT_TRUE(phone.waitForType("deviceName", 1));
    MacAppSync::syncEntities();
    // A predicate that never holds turns waitFor into a plain 300 ms pause, giving any late answer
    // or push time to arrive before the absence checks.
    TestPhone::waitFor([] { return false; }, 300);

    // It was asked for its name, and told the desktop's name without the doctor's.
    EXPECT_EQ(phone.ofType("query").size(), 1);
    const auto names = phone.ofType("deviceName");
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names[0].value("user").toString(), "");
    for (const auto& message : phone.received) {
        EXPECT_FALSE(message.contains("doctor_ssid"));
    }
    EXPECT_TRUE(phone.ofType("response").isEmpty());
    EXPECT_TRUE(phone.ofType("object").isEmpty());
    EXPECT_TRUE(phone.ofType("searchResultsPatient").isEmpty());
    EXPECT_EQ(recordWithUuid<Patient>("P-SNEAKY"), nullptr);
    // Published rather than Connected: a phone awaiting approval does not count towards the
    // connected status.
    EXPECT_EQ(server->serverSocketStatus(), ServerSocketUtil::Published);
    EXPECT_EQ(recent->offlineSynced(), 0);
}

TEST_F(LinkApprovalTest, AnAllowedPhoneIsServedRememberedAndCanBeForgotten) {
    TestPhone phone;
    const auto connection = connectNamed(phone, "Exam room phone");
    ASSERT_TRUE(TestPhone::waitFor([&] { return !requests.isEmpty(); }));
    // Approval changes the status at once, without a turn of the event loop.
    server->allowPhone(connection);
    EXPECT_EQ(server->serverSocketStatus(), ServerSocketUtil::Connected);
    // The phone now learns who is logged in, and its records are taken.
    ASSERT_TRUE(phone.waitForType("deviceName", 1));
    EXPECT_EQ(phone.ofType("deviceName").last().value("user").toString(), "doctor@example.com");
    EXPECT_EQ(phone.ofType("deviceName").last().value("doctor_ssid").toLongLong(), kDoctorSsid);
    phone.send(patientMessage("P-ALLOWED"));
    ASSERT_TRUE(phone.waitForType("response", 1));
    EXPECT_TRUE(phone.ofType("response")[0].value("success").toBool());
    // Read back from the same preferences to check that the approval was persisted as the name and
    // address pair.
    const PhoneApprovals approvals(preferences);
    EXPECT_EQ(approvals.allowedPhones(),
              (QList<PhoneApprovals::Phone>{{"Exam room phone", "127.0.0.1"}}));

    // The same phone coming back is served without asking.
    phone.socket.disconnectFromHost();
    // Waiting for the server to see the drop keeps the next phone's connection apart from this
    // one.
    ASSERT_TRUE(TestPhone::waitFor([&] { return server->connectionCount() == 0; }));
    requests.clear();
    TestPhone again;
    const auto second = connectNamed(again, "Exam room phone");
    // Polled because the name message that leads to the lookup arrives asynchronously. No new
    // request shows the approval came from storage.
    ASSERT_TRUE(TestPhone::waitFor([&] { return server->isAllowed(second); }));
    EXPECT_TRUE(requests.isEmpty());

    // Forgotten in Settings, it is asked about again next time; refused, it is dropped.
    again.socket.disconnectFromHost();
    ASSERT_TRUE(TestPhone::waitFor([&] { return server->connectionCount() == 0; }));
    // Removing the stored pair is what makes the next connection ask again.
    PhoneApprovals(preferences).remove({"Exam room phone", "127.0.0.1"});
    TestPhone third;
    const auto refused = connectNamed(third, "Exam room phone");
    ASSERT_TRUE(TestPhone::waitFor([&] { return !requests.isEmpty(); }));
    EXPECT_FALSE(server->isAllowed(refused));
    server->refusePhone(refused);
    ASSERT_TRUE(TestPhone::waitFor(
        [&] { return third.socket.state() == QAbstractSocket::UnconnectedState; }));
}

// Two phones are connected and only the second is approved; a synced patient must reach that phone
// and not the stranger.
TEST_F(LinkApprovalTest, PushesGoToTheAllowedPhoneOnly) {
    TestPhone stranger;
    connectNamed(stranger, "Unknown phone");
    TestPhone trusted;
    const auto allowed = connectNamed(trusted, "Practice phone");
    ASSERT_TRUE(TestPhone::waitFor([&] { return requests.size() == 2; }));
    server->allowPhone(allowed);
    auto* patient = grantedPatient("P-PUSH", -1);
    patient->setOfflineSynced(0);
    CoreDataUtil::saveContext(store.context());
    MacAppSync::syncEntities();
    ASSERT_TRUE(trusted.waitForType("object", 1));
    EXPECT_EQ(trusted.ofType("object")[0].value("data").toMap().value("uuid").toString(), "P-PUSH");
    // Gives the stranger another 200 ms after the trusted phone's push, so a misdirected push
    // would have time to arrive.
    TestPhone::waitFor([] { return false; }, 200);
    EXPECT_TRUE(stranger.ofType("object").isEmpty());
}

// Announces when told to.
class ControlledAnnouncer : public ServiceAnnouncer {
public:
    // Holds the most recently constructed announcer, so the test can reach the one the server's
    // factory made. The destructor resets it to null.
    static ControlledAnnouncer*& current() {
        static ControlledAnnouncer* instance = nullptr;
        return instance;
    }
    ControlledAnnouncer() { current() = this; }
    ~ControlledAnnouncer() override { current() = nullptr; }
    // Only stores the service; nothing is reported until the test calls succeed or fail, which
    // lets it step the status by hand.
    void publish(const Service& service) override { service_ = service; }
    void stop() override {}
    void succeed() { reportPublished(service_); }
    void fail() { reportFailed(service_, "Daemon not running"); }

private:
    Service service_;
};

// Runs on the base fixture, where both phones count as connected without approval.
TEST_F(LinkLoopbackTest, StatusFollowsAllowedPhonesAndTheAnnouncement) {
    ServerSocketUtil::setAnnouncerFactory([] { return std::make_unique<ControlledAnnouncer>(); });
    // Reset after installing the factory, so the new server is built with a ControlledAnnouncer.
    server = ServerSocketUtil::reset();
    ControlledAnnouncer* announcer = ControlledAnnouncer::current();
    ASSERT_NE(announcer, nullptr);
    EXPECT_EQ(server->serverSocketStatus(), ServerSocketUtil::NotPublished);
    announcer->succeed();
    EXPECT_EQ(server->serverSocketStatus(), ServerSocketUtil::Published);

    TestPhone first;
    TestPhone second;
    ASSERT_TRUE(first.connectTo(server->port()));
    ASSERT_TRUE(second.connectTo(server->port()));
    ASSERT_TRUE(TestPhone::waitFor([&] { return server->connectionCount() == 2; }));
    EXPECT_EQ(server->serverSocketStatus(), ServerSocketUtil::Connected);

    // A failed re-publish does not hide the phones: the phone sync goes on.
    announcer->fail();
    EXPECT_EQ(server->serverSocketStatus(), ServerSocketUtil::Connected);
    auto* patient = grantedPatient("P-STATUS", -1);
    patient->setOfflineSynced(0);
    CoreDataUtil::saveContext(store.context());
    MacAppSync::syncEntities();
    ASSERT_TRUE(first.waitForType("object", 1));

    // One of two phones leaving leaves the other connected.
    first.socket.disconnectFromHost();
    ASSERT_TRUE(TestPhone::waitFor([&] { return server->connectionCount() == 1; }));
    EXPECT_EQ(server->serverSocketStatus(), ServerSocketUtil::Connected);
    second.socket.disconnectFromHost();
    ASSERT_TRUE(TestPhone::waitFor([&] { return server->connectionCount() == 0; }));
    // With no phone left, the status falls to NotPublished rather than Published, and stays there
    // until the announcer reports success again.
    EXPECT_EQ(server->serverSocketStatus(), ServerSocketUtil::NotPublished);
    announcer->succeed();
    EXPECT_EQ(server->serverSocketStatus(), ServerSocketUtil::Published);
}

} // namespace
} // namespace cutivo::test

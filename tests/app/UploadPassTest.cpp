/*
 * Tests how records become due for upload and how the upload pass sends them. ChangeDetection
 * wires the context's change signal to the change tracker and checks, on a local store, that
 * inserts get an id and a time and which edits mark a record due. UploadPassTest logs in to a
 * reference platform, picks a patient it owns, and runs passes, each waiting until nothing is in
 * flight. Some tests point the client at loopback servers that never answer or answer with
 * non-JSON text. The synced field reads 0 when due, 1 when sent and 2 while in flight.
 */
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <optional>
#include <gtest/gtest.h>

#include "../model/LogCapture.h"
#include "../sync/PlatformFixture.h"
#include "model/LocalStore.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"
#include "model/entities/Permission.h"
#include "sync/ChangeTracker.h"
#include "sync/PullSync.h"
#include "sync/UploadPass.h"

namespace cutivo {
namespace {

using test::Outcome;
using test::TestStore;

// Change detection on a store without a platform.
class ChangeDetection : public ::testing::Test {
protected:
    TestStore t;
    void SetUp() override {
        // Every processPendingChanges in these tests hands its changes to the tracker through this
        // connection.
        QObject::connect(&t.context(), &ManagedObjectContext::objectsDidChange,
                         [](const ObjectsChange& change) { ChangeTracker::handleDataModelChange(change); });
    }
    Mole* syncedMole() {
        auto* patient = Patient::patientWithEmail("p@x.org", "", t.context());
        auto* mole = Mole::moleWithBodySite("Back", "m", patient, t.context());
        // The insert is processed before ssid and flags are set, so those later settings act on an
        // existing record.
        t.context().processPendingChanges();
        mole->setSsid(7);
        mole->setPrimitiveValue("synced", 1);
        mole->setPrimitiveValue("offlineSynced", 1);
        mole->setBodySiteThumbnail(QImage(4, 4, QImage::Format_RGB32));
        EXPECT_TRUE(t.context().save());
        // The flag is set again after the save so the mole starts each test as synced, whatever
        // the save's change handling did to it.
        mole->setPrimitiveValue("synced", 1);
        return mole;
    }
};

TEST_F(ChangeDetection, InsertedRecordsGetIdentityAndTime) {
    auto* mole = t.context().insert<Mole>();
    t.context().processPendingChanges();
    // 36 characters is the text form of a UUID: 32 hex digits and four hyphens.
    EXPECT_EQ(mole->uuid().size(), 36);
    EXPECT_TRUE(mole->lastModified().isValid());
    auto* pulled = t.context().insert<Mole>();
    // A record that arrives with a platform id counts as already synced and gets no local uuid.
    pulled->setSsid(99);
    t.context().processPendingChanges();
    EXPECT_EQ(pulled->synced(), 1);
    EXPECT_TRUE(pulled->uuid().isEmpty());
}

TEST_F(ChangeDetection, WireEditsMakeARecordDueAndClearMoleCrops) {
    Mole* mole = syncedMole();
    const QDateTime before = mole->lastModified();
    mole->setTag("renamed");
    t.context().processPendingChanges();
    // A new tag is a real edit: both sync flags drop to 0 and the cached body-site thumbnail is
    // cleared.
    EXPECT_EQ(mole->synced(), 0);
    EXPECT_EQ(mole->offlineSynced(), 0);
    EXPECT_TRUE(mole->bodySiteThumbnail().isNull());
    EXPECT_GE(mole->lastModified(), before);
}

TEST_F(ChangeDetection, BookkeepingLinksAndUnmappedAttributesAreNotEdits) {
    Mole* mole = syncedMole();
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"synced alone", [&] { mole->setSynced(1); }},
        {"relationship only", [&] { mole->setPatient(Patient::patientWithEmail("o@x.org", "", t.context())); }},
        {"unmapped attribute", [&] { mole->setBodySiteImage(QImage(2, 2, QImage::Format_RGB32)); }},
        {"platform id", [&] { mole->setSsid(8); }},
    };
    for (const auto& [name, edit] : cases) {
        // The flag is reset before each case so that one case's result cannot carry into the next.
        mole->setPrimitiveValue("synced", 1);
        edit();
        t.context().processPendingChanges();
        EXPECT_EQ(mole->synced(), 1) << name;
    }
}

TEST_F(ChangeDetection, OnlyARequestedDiagnosisCountsAsAnEdit) {
    auto* checkup = t.context().insert<Checkup>();
    checkup->setSsid(3);
    t.context().processPendingChanges();
    checkup->setPrimitiveValue("synced", 1);
    // Status 2 leaves the checkup synced; only status 1 makes it due.
    checkup->setDiagnosisRequestStatus(2);
    t.context().processPendingChanges();
    EXPECT_EQ(checkup->synced(), 1);
    checkup->setDiagnosisRequestStatus(1);
    t.context().processPendingChanges();
    EXPECT_EQ(checkup->synced(), 0);
}

// The upload pass against the reference platform.
// A record whose pictures cannot be encrypted is not sent: read back without the key they
// would reach the platform empty. It stays due for when the key store is unlocked.
TEST(UploadWithoutKey, IsHeldBackAndTheRecordStaysDue) {
    QTemporaryDir dir;
    // The key sits in a shared optional so that the store's closure can be switched to give no key
    // after the record is saved.
    auto key = std::make_shared<std::optional<QString>>(QStringLiteral("switchable-key"));
    LocalStore store(dir.path(), [key] { return *key; });
    ASSERT_TRUE(store.open());
    ManagedObjectContext& context = *store.context();
    auto* patient = Patient::patientWithEmail("p@x.org", "", context);
    auto* mole = Mole::moleWithBodySite("Back", "m", patient, context);
    mole->setBodySiteThumbnail(QImage(4, 4, QImage::Format_RGB32));
    ASSERT_TRUE(context.save());
    const qint64 dueState = mole->integerValue(QStringLiteral("synced"), -1);

    key->reset();
    bool answered = false;
    QString message;
    // The callback runs before syncEntity returns, since `answered` is checked right after the
    // call.
    UploadPass::shared().syncEntity(mole, [&](bool success, const QVariant& content) {
        answered = true;
        EXPECT_FALSE(success);
        message = content.toString();
    });
    EXPECT_TRUE(answered);
    EXPECT_TRUE(message.contains(QLatin1String("key store")));
    // The due state read before the call is unchanged, and nothing is left in flight.
    EXPECT_EQ(mole->integerValue(QStringLiteral("synced"), -1), dueState);
    EXPECT_EQ(UploadPass::shared().inFlight(), 0);
}

class UploadPassTest : public test::PlatformTest {
protected:
    Patient* patient = nullptr;

    void SetUp() override {
        test::PlatformTest::SetUp();
        // The base setup may have skipped or failed; nothing below can run then.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        QObject::connect(&context(), &ManagedObjectContext::objectsDidChange,
                         [](const ObjectsChange& change) { ChangeTracker::handleDataModelChange(change); });
        login();
        Outcome patients;
        ServerRequest::getUsersWithRole(1, std::nullopt, {}, patients.completion());
        ASSERT_TRUE(patients.wait());
        for (ManagedObject* record : patients.content.value<QList<ManagedObject*>>()) {
            auto* p = static_cast<Patient*>(record);
            // Fetched patients are marked synced so the passes under test do not send them.
            p->setPrimitiveValue("synced", 1);
            // The first patient with Own permission is the one the tests add records to.
            if (p->permission == Permission::Own && patient == nullptr) {
                patient = p;
            }
            p->addOrUpdatePermissionWithUserOwner(session->currentDoctor(),
                                                  static_cast<int>(p->permission),
                                                  session->currentDoctor());
        }
        ASSERT_NE(patient, nullptr);
        ASSERT_TRUE(context().save());
    }

    void runPass() {
        UploadPass::shared().syncEntities();
        // Waits until every request of the pass is answered, then processes changes so the tracker
        // sees what the answers set.
        ASSERT_TRUE(test::waitUntil([] { return UploadPass::shared().inFlight() == 0; }));
        context().processPendingChanges();
    }

    QSet<qint64> platformMoleIds() {
        Outcome moles;
        ServerRequest::getMolesForPatient(patient, {}, moles.completion());
        EXPECT_TRUE(moles.wait());
        QSet<qint64> ids;
        for (ManagedObject* mole : moles.content.value<QList<ManagedObject*>>()) {
            // Moles the platform marks objectDeleted are left out, so a deleted mole counts as
            // gone.
            if (!mole->boolValue("objectDeleted")) {
                ids.insert(mole->integerValue("ssid", -1));
            }
        }
        return ids;
    }
};

TEST_F(UploadPassTest, ParentsGoFirstAndChildrenFollowInTheNextPass) {
    auto* mole = Mole::moleWithBodySite("Left Arm", "new", patient, context());
    auto* checkup = Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, context());
    context().processPendingChanges();
    runPass();
    EXPECT_EQ(mole->synced(), 1);
    EXPECT_GT(mole->ssid(), 0);
    EXPECT_EQ(checkup->synced(), 0); // refused until its mole had an id
    EXPECT_TRUE(platformMoleIds().contains(mole->ssid()));
    // The second pass sends the checkup now that its mole has an ssid.
    runPass();
    EXPECT_EQ(checkup->synced(), 1);
    EXPECT_GT(checkup->ssid(), 0);
}

TEST_F(UploadPassTest, AnEditDuringTheFlightIsSentAgain) {
    auto* mole = Mole::moleWithBodySite("Left Arm", "first", patient, context());
    context().processPendingChanges();
    UploadPass::shared().syncEntities();
    // 2 means in flight: the mole is edited between sending and the answer.
    ASSERT_EQ(mole->synced(), 2);
    mole->setTag("second");
    context().processPendingChanges();
    ASSERT_TRUE(test::waitUntil([] { return UploadPass::shared().inFlight() == 0; }));
    // The answer does not mark the mole sent, since its later edit has not reached the platform.
    EXPECT_EQ(mole->synced(), 0);
    runPass();
    EXPECT_EQ(mole->synced(), 1);
}

TEST_F(UploadPassTest, DeletionsRoundTripAndPropagate) {
    auto* mole = Mole::moleWithBodySite("Back", "to delete", patient, context());
    auto* checkup = Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, context());
    context().processPendingChanges();
    runPass();
    // Two passes: the first gives the mole its ssid, the second sends the checkup.
    runPass();
    const qint64 ssid = mole->ssid();
    ASSERT_GT(ssid, 0);
    ASSERT_GT(checkup->ssid(), 0);
    auto* never = Mole::moleWithBodySite("Back", "never sent", patient, context());
    // This mole never reached the platform, yet the pass must still remove it locally.
    never->setObjectDeleted(true);
    mole->setObjectDeleted(true);
    context().processPendingChanges();
    // Marking a sent mole deleted makes it due, so the pass sends the deletion.
    EXPECT_EQ(mole->synced(), 0);
    runPass();
    EXPECT_TRUE(mole->isDeleted());
    EXPECT_TRUE(never->isDeleted());
    EXPECT_FALSE(platformMoleIds().contains(ssid));
    // The checkup was marked deleted with its mole and sends its own deletion next.
    EXPECT_TRUE(checkup->objectDeleted());
    runPass();
    EXPECT_TRUE(checkup->isDeleted());
}

TEST_F(UploadPassTest, EditsMadeWhileAnUploadIsInFlightSurviveItsAnswer) {
    auto* parent = Mole::moleWithBodySite("Back", "parent", patient, context());
    context().processPendingChanges();
    runPass();
    ASSERT_GT(parent->ssid(), 0);

    struct Case {
        const char* name;
        std::function<ManagedObject*()> create;
        std::function<void(ManagedObject*)> edit;
        std::function<bool(ManagedObject*)> kept;
    };
    // Each case creates a record, starts its upload and edits it while in flight, then checks
    // after the answer that the edit is still there, the answer's ssid was kept and the record is
    // still due.
    const Case cases[] = {
        {"moved mole", [&] { return Mole::moleWithBodySite("Back", "moved", patient, context()); },
         [](ManagedObject* r) { static_cast<Mole*>(r)->setLocationX(0.75); },
         [](ManagedObject* r) { return static_cast<Mole*>(r)->locationX() == 0.75; }},
        {"deleted mole",
         [&] { return Mole::moleWithBodySite("Back", "deleted", patient, context()); },
         [](ManagedObject* r) { static_cast<Mole*>(r)->setObjectDeleted(true); },
         [](ManagedObject* r) { return r->isDeleted() || static_cast<Mole*>(r)->objectDeleted(); }},
        {"diagnosis requested",
         [&] {
             return Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), parent, context());
         },
         [](ManagedObject* r) { static_cast<Checkup*>(r)->setDiagnosisRequestStatus(1); },
         [](ManagedObject* r) { return static_cast<Checkup*>(r)->diagnosisRequestStatus() == 1; }},
    };
    for (const Case& c : cases) {
        ManagedObject* record = c.create();
        context().processPendingChanges();
        UploadPass::shared().syncEntities();
        ASSERT_EQ(record->integerValue("synced"), 2) << c.name;
        c.edit(record);
        ASSERT_TRUE(test::waitUntil([] { return UploadPass::shared().inFlight() == 0; })) << c.name;
        EXPECT_TRUE(c.kept(record)) << c.name << ": the answer reverted the edit";
        EXPECT_GT(record->integerValue("ssid", -1), 0) << c.name;
        EXPECT_EQ(record->integerValue("synced"), 0) << c.name << ": the edit must stay due";
        // The next pass sends the edit (or the deletion), and nothing reverts it.
        runPass();
        EXPECT_TRUE(c.kept(record)) << c.name;
    }
}

TEST_F(UploadPassTest, APullAfterALostUploadAnswerFindsTheRecordByItsLocalId) {
    auto* mole = Mole::moleWithBodySite("Back", "answer lost", patient, context());
    context().processPendingChanges();
    runPass();
    const qint64 ssid = mole->ssid();
    ASSERT_GT(ssid, 0);
    const qsizetype onPlatform = platformMoleIds().size();
    // As after a crash between the platform's answer and the save: the id never arrived.
    mole->setPrimitiveValue("ssid", -1);
    mole->setPrimitiveValue("synced", 0);
    ASSERT_TRUE(context().save());

    Outcome pulled;
    ServerRequest::getMolesForPatient(patient, {}, pulled.completion());
    ASSERT_TRUE(pulled.wait());
    ASSERT_TRUE(context().save());
    // The pull must match the platform's mole to the local one by uuid and give it back its ssid
    // instead of inserting a copy.
    EXPECT_EQ(context().count({"Mole", "uuid = ?", {mole->uuid()}}), 1) << "a second copy was made";
    EXPECT_EQ(mole->ssid(), ssid);

    // The next upload and a pull overlapping it make no copy either.
    UploadPass::shared().syncEntities();
    Outcome overlapping;
    ServerRequest::getMolesForPatient(patient, {}, overlapping.completion());
    ASSERT_TRUE(overlapping.wait());
    ASSERT_TRUE(test::waitUntil([] { return UploadPass::shared().inFlight() == 0; }));
    ASSERT_TRUE(context().save());
    EXPECT_EQ(context().count({"Mole", "uuid = ?", {mole->uuid()}}), 1);
    EXPECT_EQ(context().count({"Mole", "ssid = ?", {ssid}}), 1);
    // The upload must update the existing platform record instead of creating another.
    EXPECT_EQ(platformMoleIds().size(), onPlatform) << "the platform made a second copy";
}

// A loopback server that accepts connections and never answers.
class StalledServer {
public:
    StalledServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // Incoming bytes are read and thrown away and no reply is ever written, so every
                // request ends only by timeout.
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [socket] { socket->readAll(); });
            }
        });
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()));
    }

private:
    QTcpServer server_;
};

TEST_F(UploadPassTest, AStalledPlatformReleasesTheRecordsAfterTheTimeout) {
    auto* mole = Mole::moleWithBodySite("Back", "stalled", patient, context());
    context().processPendingChanges();
    const QUrl platformUrl = PlatformClient::shared().baseUrl();
    StalledServer stalled;
    // The shared client now points at the stalled server with an 800 ms timeout, well inside the
    // 8000 ms wait below.
    PlatformClient::shared().setBaseUrl(stalled.url());
    PlatformClient::shared().setTimeout(800);

    UploadPass::shared().syncEntities();
    EXPECT_EQ(mole->synced(), 2);
    Outcome chain;
    // A pull started now also goes to the stalled server and must end with a failure.
    PullSync::getFromServerMolesForPatient(patient, chain.completion());
    const bool released =
        test::waitUntil([&] { return UploadPass::shared().inFlight() == 0 && chain.called; }, 8000);
    // Timeout and URL are restored before the ASSERT, which would return early and leave the
    // shared client pointed at the stalled server for later tests.
    PlatformClient::shared().setTimeout(PlatformClient::kDefaultTimeoutMs);
    PlatformClient::shared().setBaseUrl(platformUrl);
    ASSERT_TRUE(released) << "a request to a platform that never answers did not end";
    EXPECT_EQ(mole->synced(), 0);
    EXPECT_FALSE(chain.success);
    EXPECT_NE(chain.content.toString().indexOf("in time"), -1)
        << chain.content.toString().toStdString();

    runPass();
    EXPECT_EQ(mole->synced(), 1);
}

// A loopback server that answers every request with text that is not JSON.
class GarbageServer {
public:
    GarbageServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // Content-Length 9 is the length of "not json!", so the reply is a complete
                    // HTTP answer whose body is not JSON.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot json!");
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort())); }

private:
    QTcpServer server_;
};

TEST_F(UploadPassTest, FailuresOfThePlatformLeaveRecordsDueAndLoseNothing) {
    auto* mole = Mole::moleWithBodySite("Back", "kept", patient, context());
    context().processPendingChanges();
    const QUrl platformUrl = PlatformClient::shared().baseUrl();

    GarbageServer garbage;
    PlatformClient::shared().setBaseUrl(garbage.url());
    // A status-200 answer that cannot be parsed leaves the mole due.
    runPass();
    EXPECT_EQ(mole->synced(), 0);

    PlatformClient::shared().setBaseUrl(QUrl("http://127.0.0.1:1/")); // nothing listens there
    runPass();
    EXPECT_EQ(mole->synced(), 0);
    // With the connection refused, the mole stays due and still has no platform id.
    EXPECT_EQ(mole->ssid(), -1);

    PlatformClient::shared().setBaseUrl(platformUrl);
    runPass();
    EXPECT_EQ(mole->synced(), 1);
    EXPECT_GT(mole->ssid(), 0);
}

TEST_F(UploadPassTest, PleaseLoginFirstStartsOneBackgroundLoginAndTheNextPassUploads) {
    QNetworkAccessManager hook;
    // The hook makes the platform drop its sessions, so the next requests are answered as not
    // logged in.
    QNetworkReply* reply =
        hook.post(QNetworkRequest(QUrl(baseUrl + "test-hooks/invalidate?what=sessions")), QByteArray());
    ASSERT_TRUE(test::waitUntil([&] { return reply->isFinished(); }));
    auto* first = Mole::moleWithBodySite("Back", "one", patient, context());
    auto* second = Mole::moleWithBodySite("Back", "two", patient, context());
    context().processPendingChanges();
    test::LogCapture capture;
    runPass();
    EXPECT_EQ(first->synced(), 0);
    EXPECT_EQ(second->synced(), 0);
    // Both moles fail in the same pass, yet exactly one background login is started and succeeds.
    ASSERT_TRUE(test::waitUntil([&] { return capture.count("Reauthenticate Success") == 1; }));
    EXPECT_EQ(capture.count("Trying to reauthenticate in the background"), 1);
    // Once the background login has succeeded, the next pass uploads both moles.
    runPass();
    EXPECT_EQ(first->synced(), 1);
    EXPECT_EQ(second->synced(), 1);
}

} // namespace
} // namespace cutivo

/*
 * Tests MacAppSync, which sends the doctor's recently changed records to a connected phone and
 * tracks their offlineSynced state. Each test builds record trees in the store and runs the phone
 * with a scripted reply mode. It then checks the messages sent, the server's pending list and the
 * offlineSynced values, which the tests show as 0 for due, 1 for confirmed and 2 for sent without
 * an answer. Other tests cover the timeout of unanswered sends, clearing every pending mark, and a
 * phone's request for a whole patient, where no pass is started.
 */
#include "link/MacAppSync.h"
#include "LinkLoopback.h"
#include "core/NotificationNames.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"

namespace cutivo::test {
namespace {

class MacAppSyncTest : public LinkLoopbackTest {
protected:
    // A recent record tree of one of the doctor's patients.
    void makeTree(const QString& prefix, qint64 ageSeconds) {
        // Every record in the tree gets this time as lastModified, so ageSeconds decides whether a
        // pass counts it as recent: 60 seconds is sent, two hours is not, as the first test shows.
        const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-ageSeconds);
        // Each record gets a uuid of the prefix plus -P, -M, -C, -I or -G, which the tests use to
        // find it.
        auto* patient = grantedPatient(prefix + "-P", -1);
        auto* mole = Mole::moleWithBodySite("Back", "A", patient, store.context());
        mole->setUuid(prefix + "-M");
        auto* checkup = Checkup::checkupWithDate(when, mole, store.context());
        checkup->setUuid(prefix + "-C");
        QImage photo(32, 24, QImage::Format_RGB32);
        photo.fill(Qt::darkRed);
        auto* image = Image::imageWithNSImage(photo, when, "", "", checkup, 0, store.context());
        image->setUuid(prefix + "-I");
        auto* diagnosis = Diagnosis::onlineDiagnosisWithCheckup(checkup);
        diagnosis->setUuid(prefix + "-G");
        for (SyncEntity* record :
             std::initializer_list<SyncEntity*>{patient, mole, checkup, image, diagnosis}) {
            record->setOfflineSynced(0);
            record->setLastModified(when);
        }
        CoreDataUtil::saveContext(store.context());
    }

    // Runs a pass as soon as the phone is connected.
    void syncWhenConnected() {
        // The observer fires on every server socket change; only the Connected state starts a
        // pass, 50 ms later on the event loop.
        NotificationCenter::defaultCenter().addObserver(
            notification::kServerSocketChanged, &observerOwner, [this](const Notification&) {
                if (server->serverSocketStatus() == ServerSocketUtil::Connected) {
                    QTimer::singleShot(50, [] { MacAppSync::syncEntities(); });
                }
            });
    }

    // Uuids of the "object" messages, in the order the phone received them.
    static QStringList sentUuids(const PhoneRun& run) {
        QStringList uuids;
        for (const auto& message : run.ofType("object")) {
            uuids << message.value("data").toObject().value("uuid").toString();
        }
        return uuids;
    }

    // Owns the notification observer, tying it to the fixture's lifetime.
    QObject observerOwner;
};

TEST_F(MacAppSyncTest, SendsRecentRecordsInOrderAndMarksThemOnSuccess) {
    makeTree("NEW", 60);
    makeTree("OLD", 2 * 3600);
    // A patient with no permission for the doctor; its mole must stay unsent.
    auto* strangerPatient = store.context().insert<Patient>();
    auto* strangerMole = Mole::moleWithBodySite("Leg", "Z", strangerPatient, store.context());
    strangerMole->setUuid("STRANGER-M");
    CoreDataUtil::saveContext(store.context());
    syncWhenConnected();

    // The phone waits for five object messages and lingers 800 ms, so its confirmations reach the
    // server.
    const PhoneRun run = runPhone({waitForStep("object", 5)}, {"--linger", "800"});
    // The order is patient, mole, image, checkup, diagnosis, so the image goes before its checkup.
    EXPECT_EQ(sentUuids(run), (QStringList{"NEW-P", "NEW-M", "NEW-I", "NEW-C", "NEW-G"}));
    const auto objects = run.ofType("object");
    ASSERT_EQ(objects.size(), 5);
    EXPECT_EQ(objects[0].value("owner_ssid").toInt(), kDoctorSsid);
    EXPECT_EQ(objects[1].value("owner_uuid").toString(), "NEW-P");
    EXPECT_TRUE(objects[2].value("imageData").toObject().contains("data"));
    // The image message carries full picture data and app_version 3100.
    EXPECT_EQ(objects[2].value("app_version").toInt(), 3100);

    for (const char* uuid : {"NEW-P", "NEW-M", "NEW-I", "NEW-C", "NEW-G"}) {
        const auto found = store.context().fetch({"SyncEntity", "uuid = ?", {QString(uuid)}});
        ASSERT_EQ(found.size(), 1) << uuid;
        EXPECT_EQ(found[0]->integerValue("offlineSynced"), 1) << uuid;
    }
    EXPECT_EQ(recordWithUuid<Mole>("OLD-M")->offlineSynced(), 0);
    EXPECT_EQ(recordWithUuid<Mole>("STRANGER-M")->offlineSynced(), 0);
    // Confirmed sends leave no pending entries.
    EXPECT_TRUE(server->pendingSyncs().isEmpty());
}

TEST_F(MacAppSyncTest, RefusedRecordsBecomeDueAgain) {
    makeTree("REF", 60);
    syncWhenConnected();
    // The phone answers each object with failure, which puts the records back to 0 so a later pass
    // sends them again.
    runPhone({waitForStep("object", 5)}, {"--respond", "failure", "--linger", "800"});
    EXPECT_EQ(recordWithUuid<Patient>("REF-P")->offlineSynced(), 0);
    EXPECT_EQ(recordWithUuid<Mole>("REF-M")->offlineSynced(), 0);
}

TEST_F(MacAppSyncTest, UnansweredRecordsExpireAfter800Seconds) {
    makeTree("SIL", 60);
    syncWhenConnected();
    // With no reply the records stay at 2, and the server keeps one pending entry per sent record.
    runPhone({waitForStep("object", 5)}, {"--respond", "none"});
    auto* patient = recordWithUuid<Patient>("SIL-P");
    ASSERT_EQ(patient->offlineSynced(), 2);
    ASSERT_EQ(server->pendingSyncs().size(), 5);
    for (auto& pending : server->pendingSyncs()) {
        // Ages the entries: the patient's becomes 801 seconds old and the others 799, so only the
        // patient passes the 800-second limit.
        pending.timestamp -= pending.syncUUID == "SIL-P" ? 801 : 799;
    }
    // Expired entries are dropped and their records reset to 0, while the four younger ones stay
    // pending at 2.
    MacAppSync::resetPendingSyncEntitiesForTimeout(*server, store.context());
    EXPECT_EQ(patient->offlineSynced(), 0);
    EXPECT_EQ(recordWithUuid<Mole>("SIL-M")->offlineSynced(), 2);
    EXPECT_EQ(server->pendingSyncs().size(), 4);

    // Resets every record still marked 2, whatever its age.
    MacAppSync::resetEntityPendingStatus(store.context());
    EXPECT_EQ(recordWithUuid<Mole>("SIL-M")->offlineSynced(), 0);
}

TEST_F(MacAppSyncTest, WholePatientRequestSendsOldRecordsWithoutFullPictures) {
    // The tree is two hours old, so only the explicit request can send it; the patient is already
    // marked as synced.
    makeTree("ALL", 2 * 3600);
    auto* patient = recordWithUuid<Patient>("ALL-P");
    patient->setOfflineSynced(1);
    CoreDataUtil::saveContext(store.context());
    LogCapture log;
    // A request naming Mole as the class is logged as an error once and gets no objects in reply.
    const QJsonObject wrongClass{
        {"socketDataType", "getAllObject"},
        {"data", QJsonObject{{"class", "Mole"}, {"object_uuid", "ALL-M"}}}};
    const QJsonObject request{
        {"socketDataType", "getAllObject"},
        {"data", QJsonObject{{"class", "Patient"}, {"object_ssid", -1}, {"object_uuid", "ALL-P"}}}};
    const PhoneRun run = runPhone(
        {sendStep(wrongClass), sendStep(request), waitForStep("object", 4)}, {"--linger", "800"});
    EXPECT_EQ(log.count("This isn't right, I am expecting a patient"), 1);
    // The patient itself is not sent, only its mole, image, checkup and diagnosis.
    EXPECT_EQ(sentUuids(run), (QStringList{"ALL-M", "ALL-I", "ALL-C", "ALL-G"}));
    for (const auto& message : run.ofType("object")) {
        if (message.value("class").toString() == "Image") {
            EXPECT_TRUE(message.contains("imageData"));
            // Images are sent with imageData but without its full "data" picture.
            EXPECT_FALSE(message.value("imageData").toObject().contains("data"));
        }
    }
    // Nothing is left queued for direct sending once the reply is done.
    EXPECT_TRUE(server->directSendEntities().isEmpty());
}

} // namespace
} // namespace cutivo::test

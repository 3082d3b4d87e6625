/*
 * Integration tests of pull sync against a running test platform. Each test logs in, starts a
 * PullSync step or chain, waits on an Outcome's completion, and then checks the local store:
 * records and their links, the synced and offlineSynced flags, and the per-patient last-sync
 * times. The fixture helpers build on each other: pullPatients fills the store with the doctor's
 * patients, pullMoles pulls one patient's moles chain, and pulledPatient combines both so most
 * tests start from a pulled archive. TearDown waits for thumbnail downloads still in flight, and
 * the derived fixtures separate the tests that change data on the platform.
 */
#include <QJsonObject>
#include <gtest/gtest.h>

#include "../model/LogCapture.h"
#include "PlatformFixture.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "core/ServerDates.h"
#include "model/CoreDataFetches.h"
#include "model/CoreDataUtil.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Landmark.h"
#include "model/entities/Mole.h"
#include "model/entities/Permission.h"
#include "sync/ChangeTracker.h"
#include "sync/PullSync.h"
#include "sync/WireMapping.h"

namespace cutivo {
namespace {

using test::Outcome;
using test::waitUntil;

class PullSyncTest : public test::PlatformTest {
protected:
    // Uses EXPECT rather than ASSERT because gtest's fatal assertions can only be used in
    // functions returning void; the patients are then read back from the store for the current
    // doctor rather than taken from the answer.
    QList<Patient*> pullPatients() {
        Outcome outcome;
        PullSync::getFromServerUsersWithRole(PullSync::kPatientRole, outcome.completion());
        EXPECT_TRUE(outcome.wait());
        EXPECT_TRUE(outcome.success) << outcome.content.toString().toStdString();
        return CoreDataFetches::fetchPatientsFromCoreData(context(), session->currentDoctor(), 2);
    }

    // Being void, this helper can use ASSERT; a caller must check HasFatalFailure or a later
    // expectation to notice that it stopped early.
    void pullMoles(Patient* patient) {
        Outcome outcome;
        PullSync::getFromServerMolesForPatient(patient, outcome.completion());
        ASSERT_TRUE(outcome.wait());
        ASSERT_TRUE(outcome.success) << outcome.content.toString().toStdString();
        // The chain reports once, also after the thumbnails have arrived.
        waitUntil([] { return false; }, 300);
        EXPECT_EQ(outcome.calls, 1);
    }

    // A patient of the doctor's own, with its archive pulled.
    Patient* pulledPatient() {
        // An empty pull yields nullptr, so every caller follows this with ASSERT_NE before
        // touching the patient.
        const auto patients = pullPatients();
        EXPECT_FALSE(patients.isEmpty());
        if (patients.isEmpty()) {
            return nullptr;
        }
        pullMoles(patients.first());
        return patients.first();
    }

    // Fetches every record of the named entity and returns them as T pointers; the entity name
    // must match T or the casts are meaningless.
    template <typename T> QList<T*> all(const char* entity) {
        return context().fetchAs<T>(FetchRequest::all(QString::fromLatin1(entity)));
    }

    // Thumbnail downloads still in flight would land in a store that is gone.
    static bool waitForThumbnails(ManagedObjectContext& store) {
        // The predicate stays false while any Image or BodyPartImage that is not marked
        // objectDeleted has image bytes with a non-empty url but still no thumbnail; only such
        // pictures have a download pending.
        return waitUntil([&store] {
            for (const char* entity : {"Image", "BodyPartImage"}) {
                for (ManagedObject* picture :
                     store.fetch(FetchRequest::all(QString::fromLatin1(entity)))) {
                    const ManagedObject* bytes = picture->object("image");
                    if (bytes != nullptr && !bytes->value("url").toString().isEmpty() &&
                        !picture->boolValue("objectDeleted") &&
                        picture->value("thumbnail").isNull()) {
                        return false;
                    }
                }
            }
            return true;
        });
    }

    // Tests that never set up a store skip the wait; in the others a failed wait shows up as a
    // failure of that test.
    void TearDown() override {
        if (store != nullptr) {
            EXPECT_TRUE(waitForThumbnails(context()));
        }
        PlatformTest::TearDown();
    }
};

// Deletes records on the platform; its own platform keeps the other suites' demo data whole.
class PullSyncDeletionTest : public PullSyncTest {};

// The first pull of patients must ask with the reference date, store five patients with pictures
// and one doctor permission each, and advance the doctor's patient sync time so that a repeat pull
// gets nothing.
TEST_F(PullSyncTest, FirstPatientPullSendsTheReferenceDateAndStoresPermissions) {
    login();
    Doctor* doctor = session->currentDoctor();
    ASSERT_NE(doctor, nullptr);
    // Before any pull, the last sync date for Patient falls back to the reference date.
    EXPECT_EQ(PullSync::lastSyncDateForEntity("Patient"), ServerDates::referenceDate());
    // Times travel in whole seconds: let the demo records' second pass first.
    waitUntil([] { return false; }, 1100);
    // One second is subtracted because the stored sync time has whole seconds and may be truncated
    // below the current instant.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    test::LogCapture log;
    // Debug level makes the request parameters appear in the log so that LogCapture can count
    // them; Info is restored right after the pull.
    Log::setLevel(Log::Level::Debug);
    const auto patients = pullPatients();
    Log::setLevel(Log::Level::Info);

    const std::string referenceParam =
        "last_date = " +
        ServerDates::stringDateTimeFromDate(ServerDates::referenceDate()).toStdString();
    // The request log line is expected to read "last_date = " followed by the reference date in
    // the wire format.
    EXPECT_GE(log.count(referenceParam), 1);
    EXPECT_EQ(log.count("fetched/updated 5 patient objects from server!"), 1);
    ASSERT_EQ(patients.size(), 5);
    EXPECT_GE(doctor->patientLastSync(), before);
    for (Patient* patient : patients) {
        EXPECT_EQ(patient->synced(), 1);
        EXPECT_NE(patient->picture(), nullptr);
        const auto grants = patient->syncEntityPerms();
        // Exactly one permission per patient, granting the logged-in doctor, of type Patient.
        ASSERT_EQ(grants.size(), 1) << patient->name().toStdString();
        EXPECT_EQ(grants.first()->permUser(), doctor);
        EXPECT_EQ(grants.first()->syncEntityType(), "Patient");
    }

    // The time moved: nothing new the second time, nothing duplicated.
    Outcome again;
    // With the sync time advanced, the second pull succeeds with the noObjectRetrieved message,
    // and the counts stay at 5 patients and 5 permissions, so nothing is inserted twice.
    PullSync::getFromServerUsersWithRole(PullSync::kPatientRole, again.completion());
    ASSERT_TRUE(again.wait());
    EXPECT_TRUE(again.success);
    EXPECT_EQ(again.content.toString(), ServerRequest::noObjectRetrieved());
    EXPECT_EQ(context().count(FetchRequest::all("Patient")), 5);
    EXPECT_EQ(context().count(FetchRequest::all("Permission")), 5);
}

TEST_F(PullSyncTest, MolesChainStoresMolesCheckupsPicturesAndDiagnoses) {
    login();
    int feedLists = 0;
    QObject observer;
    // Counts kMoleboxRefresh notifications; the observer QObject lives on the stack, so the
    // registration is tied to this test's scope.
    NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(notification::kMoleboxRefresh), &observer,
        [&](const Notification&) { ++feedLists; });
    Patient* patient = pulledPatient();
    ASSERT_NE(patient, nullptr);
    // The whole moles chain must post the refresh exactly once, not once per step.
    EXPECT_EQ(feedLists, 1);
    const auto moles = patient->moles();
    // The demo patient has 3 moles, each with 2 checkups; each checkup has 1 diagnosis and 2
    // pictures.
    ASSERT_EQ(moles.size(), 3);
    for (Mole* mole : moles) {
        EXPECT_EQ(mole->synced(), 1);
        EXPECT_EQ(mole->offlineSynced(), 1);
        const auto checkups = mole->checkups();
        ASSERT_EQ(checkups.size(), 2);
        for (Checkup* checkup : checkups) {
            EXPECT_EQ(checkup->synced(), 1);
            EXPECT_EQ(checkup->diagnoses().size(), 1);
            EXPECT_EQ(checkup->microImages().size(), 2); // clinical and dermoscopic
        }
        EXPECT_EQ(mole->imagesWithType(Image::Clinical).size(), 2);
        EXPECT_EQ(mole->imagesWithType(Image::Dermoscopic).size(), 2);
    }
    const auto images = all<Image>("Image");
    // 3 moles times 2 clinical plus 2 dermoscopic pictures gives the 12 Image records.
    ASSERT_EQ(images.size(), 12);
    // Thumbnails arrive asynchronously after the chain completes, so they are polled for rather
    // than checked directly.
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(images.begin(), images.end(),
                           [](Image* i) { return !i->thumbnail().isNull(); });
    })) << "thumbnails were not downloaded";
    for (Image* image : images) {
        ASSERT_NE(image->image(), nullptr);
        EXPECT_FALSE(image->image()->url().isEmpty());
        // Only the picture's url and thumbnail are pulled, so the full-size image counts as not
        // downloaded.
        EXPECT_EQ(image->fullSizeImageSynced(), 0);
    }
    for (Diagnosis* diagnosis : all<Diagnosis>("Diagnosis")) {
        EXPECT_NE(diagnosis->checkup(), nullptr);
        EXPECT_EQ(diagnosis->synced(), 1);
    }
    // Each step of the chain must leave its own valid sync time on the patient.
    for (const char* time : {"moleLastSync", "checkupLastSync", "clinicalImageLastSync",
                             "microImageLastSync", "diagnosisLastSync"}) {
        EXPECT_TRUE(patient->value(time).toDateTime().isValid()) << time;
    }
}

TEST_F(PullSyncTest, AnEmptyMoleAnswerKeepsTheTimeAndTheChainGoesOn) {
    login();
    // Sync times have whole seconds: the first pull must fall in a later second than the
    // platform's seeding, or the seeded records count as changed after it.
    waitUntil([] { return false; }, 1100);
    Patient* patient = pulledPatient();
    ASSERT_NE(patient, nullptr);
    // The time after the first pull is kept to show that an empty second answer leaves it
    // unchanged.
    const QDateTime moleTime = patient->value("moleLastSync").toDateTime();
    test::LogCapture log;
    pullMoles(patient);
    EXPECT_EQ(patient->value("moleLastSync").toDateTime(), moleTime);
    // No "fetched/updated" line appears because the second answer carries no records, yet the
    // chain still completes successfully once.
    EXPECT_EQ(log.count("fetched/updated"), 0);
    EXPECT_EQ(patient->moles().size(), 3);
}

// Only patients are in the store, so every pulled diagnosis lacks its checkup; the test expects
// the patient's archive to be pulled once and every diagnosis linked afterwards.
TEST_F(PullSyncTest, ADiagnosisWithoutItsCheckupPullsThePatientAgainOnce) {
    login();
    Patient* patient = pullPatients().value(0);
    ASSERT_NE(patient, nullptr);
    test::LogCapture log;
    Outcome outcome;
    PullSync::getFromServerDiagnosesForPatientSsid(patient->ssid(), outcome.completion());
    ASSERT_TRUE(outcome.wait());
    // Lets the event loop run for 300 ms so that a duplicate completion from the re-pull would be
    // counted before the check of one call.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(outcome.calls, 1);
    ASSERT_TRUE(outcome.success);
    const auto diagnoses = outcome.content.value<QList<ManagedObject*>>();
    // 3 moles times 2 checkups times 1 diagnosis gives the 6 diagnoses; each is expected to log
    // its missing checkup at least once.
    EXPECT_EQ(diagnoses.size(), 6);
    EXPECT_GE(log.count("the checkup does not exist for this diagnosis"), 6);
    for (ManagedObject* record : diagnoses) {
        EXPECT_NE(static_cast<Diagnosis*>(record)->checkup(), nullptr);
    }
    EXPECT_EQ(patient->moles().size(), 3);
}

// A fresh store holds only a doctor with the same ssid, so pulling moles by patient ssid has to
// pull that patient first; an unknown ssid must fail.
TEST_F(PullSyncTest, AMissingPatientIsPulledFirstBySsid) {
    login();
    const auto patients = pullPatients();
    ASSERT_FALSE(patients.isEmpty());
    const qint64 ssid = patients.first()->ssid();
    auto fresh = std::make_unique<test::TestStore>();
    auto freshSession = std::make_unique<test::TestSession>(fresh->context());
    Doctor* doctor = fresh->context().insert<Doctor>();
    doctor->setSsid(session->currentDoctor()->ssid());
    freshSession->setCurrentDoctor(doctor);
    // ServerRequest works on the fresh session until the end of the test, where the fixture
    // session is set back.
    ServerRequest::setSession(freshSession.get());

    Outcome outcome;
    PullSync::getFromServerMolesForPatientSsid(ssid, outcome.completion());
    ASSERT_TRUE(outcome.wait());
    EXPECT_TRUE(outcome.success) << outcome.content.toString().toStdString();
    EXPECT_EQ(fresh->context().count(FetchRequest::all("Patient")), 1);
    EXPECT_EQ(fresh->context().count(FetchRequest::all("Mole")), 3);

    Outcome unknown;
    PullSync::getFromServerMolesForPatientSsid(987654321, unknown.completion());
    ASSERT_TRUE(unknown.wait());
    EXPECT_FALSE(unknown.success);
    // The fixture's TearDown only watches its own store, so the fresh store's thumbnails are
    // awaited here before it is destroyed.
    EXPECT_TRUE(waitForThumbnails(fresh->context()));
    ServerRequest::setSession(session.get());
}

// Each of the 5 patients gets 2 body-part photographs, 10 in all, and each landmark links a mole
// and a photograph of the same patient.
TEST_F(PullSyncTest, BodyPartPhotographsAndMoleMapsAreLinked) {
    login();
    const auto patients = pullPatients();
    ASSERT_EQ(patients.size(), 5);
    for (Patient* patient : patients) {
        Outcome outcome;
        PullSync::getFromServerBodyPartImagesForPatient(patient, outcome.completion());
        ASSERT_TRUE(outcome.wait());
        ASSERT_TRUE(outcome.success) << outcome.content.toString().toStdString();
        EXPECT_EQ(patient->bodyPartImages().size(), 2);
        EXPECT_TRUE(patient->value("bodyPartImageLastSync").toDateTime().isValid());
    }
    const auto photographs = all<BodyPartImage>("BodyPartImage");
    ASSERT_EQ(photographs.size(), 10);
    // The photographs' thumbnails are downloaded after the completion, hence the polling.
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(photographs.begin(), photographs.end(),
                           [](BodyPartImage* p) { return !p->thumbnail().isNull(); });
    }));
    const auto landmarks = all<Landmark>("Landmark");
    ASSERT_FALSE(landmarks.isEmpty());
    for (Landmark* landmark : landmarks) {
        EXPECT_EQ(landmark->synced(), 1);
        ASSERT_NE(landmark->mole(), nullptr);
        ASSERT_NE(landmark->bodyPartImage(), nullptr);
        // The moles the maps name were pulled first.
        EXPECT_EQ(landmark->mole()->patient(), landmark->bodyPartImage()->patient());
    }
}

// A record still due whose local time is newer than the platform copy keeps its edit; a record
// already in flight with an old local time takes the platform's values and becomes synced.
TEST_F(PullSyncTest, AnUnsentLocalEditNewerThanThePlatformCopySurvivesAPull) {
    login();
    Patient* patient = pulledPatient();
    ASSERT_NE(patient, nullptr);
    const auto moles = patient->moles();
    ASSERT_GE(moles.size(), 2);
    Mole* edited = moles.at(0);
    Mole* stale = moles.at(1);
    const QString platformTag = stale->tag();
    edited->setTag("edited offline");
    edited->setSynced(SyncEntity::Due);
    // The local time is set 60 seconds ahead so that it is newer than any copy the platform holds.
    edited->setLastModified(QDateTime::currentDateTimeUtc().addSecs(60));
    stale->setTag("older than the platform");
    stale->setSynced(SyncEntity::InFlight);
    stale->setLastModified(QDateTime(QDate(2001, 6, 1), QTime(0, 0), Qt::UTC));
    // Saved so that the pull's matching reads the edited state from the store.
    CoreDataUtil::saveContext(context());

    // Resetting the sync time to the reference date makes the platform send every mole again,
    // including the two edited ones.
    patient->setValue("moleLastSync", ServerDates::referenceDate());
    pullMoles(patient);
    EXPECT_EQ(edited->tag(), "edited offline");
    EXPECT_EQ(edited->synced(), SyncEntity::Due);
    EXPECT_EQ(stale->tag(), platformTag);
    EXPECT_EQ(stale->synced(), 1);
}

// Traces the conflict rule case by case: with the received time T, synced 0 or 2 and a local time
// of T+10 s keeps the local change; synced 1 at T+10 s, synced 0 at T-10 s, and synced 2 at
// exactly T do not. A record without last_modified never keeps it.
TEST(PullConflictRule, OnlyUnsentNewerLocalChangesAreKept) {
    test::TestStore store;
    auto* mole = store.context().insert<Mole>();
    const QDateTime received(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    const QJsonObject record{{"last_modified", WireMapping::writeDate(received)}};
    struct Case {
        int synced;
        int offsetSecs;
        bool kept;
    };
    for (const Case& c : {Case{0, 10, true}, Case{2, 10, true}, Case{1, 10, false},
                          Case{0, -10, false}, Case{2, 0, false}}) {
        mole->setSynced(c.synced);
        mole->setLastModified(received.addSecs(c.offsetSecs));
        EXPECT_EQ(WireMapping::keepsLocalChanges(*mole, record), c.kept)
            << c.synced << " " << c.offsetSecs;
    }
    mole->setSynced(0);
    mole->setLastModified(received.addSecs(10));
    EXPECT_FALSE(WireMapping::keepsLocalChanges(*mole, QJsonObject{}));
}

TEST_F(PullSyncTest, APictureLandingAfterALocalEditLeavesTheRecordDue) {
    // Routes the context's changes to the ChangeTracker as the application does, so a local edit
    // marks the record for upload.
    QObject::connect(
        &context(), &ManagedObjectContext::objectsDidChange,
        [](const ObjectsChange& change) { ChangeTracker::handleDataModelChange(change); });
    login();
    Patient* patient = pullPatients().value(0);
    ASSERT_NE(patient, nullptr);
    QList<Image*> edited;
    Outcome images;
    // The completion edits each returned picture before the thumbnails land; the later thumbnail
    // writes must not turn these records back to synced.
    PullSync::getFromServerImagesForPatient(
        patient, Image::Clinical, [&](bool ok, const QVariant& content) {
            // The thumbnails are on their way; the doctor annotates every picture meanwhile.
            context().processPendingChanges();
            for (ManagedObject* record : content.value<QList<ManagedObject*>>()) {
                auto* image = static_cast<Image*>(record);
                image->setComments("seen while loading");
                edited.append(image);
            }
            context().processPendingChanges();
            images.completion()(ok, content);
        });
    ASSERT_TRUE(images.wait());
    ASSERT_FALSE(edited.isEmpty());
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(edited.begin(), edited.end(),
                           [](Image* i) { return !i->thumbnail().isNull(); });
    }));
    // After all thumbnails have landed, synced and offlineSynced must both still be 0 and the
    // comment intact.
    for (Image* image : edited) {
        EXPECT_EQ(image->synced(), 0) << "the edit would never be uploaded";
        EXPECT_EQ(image->offlineSynced(), 0) << "the edit would never reach the phone";
        EXPECT_EQ(image->comments(), "seen while loading");
    }
}

// A Full or Medium download stores the picture's data and must mark the full picture as present on
// the platform while the record stays synced.
TEST_F(PullSyncTest, FullAndMediumDownloadsMarkTheFullPictureAsOnThePlatform) {
    login();
    Patient* patient = pullPatients().value(0);
    ASSERT_NE(patient, nullptr);
    pullMoles(patient);
    const auto images = all<Image>("Image");
    ASSERT_GE(images.size(), 2);
    ASSERT_TRUE(waitForThumbnails(context()));
    // One picture per version; the loop needs at least 2 pictures, which the ASSERT_GE above
    // ensures.
    const std::pair<ServerRequest::ImageVersion, Image*> cases[] = {
        {ServerRequest::ImageVersion::Full, images.at(0)},
        {ServerRequest::ImageVersion::Medium, images.at(1)}};
    for (const auto& [version, image] : cases) {
        ASSERT_EQ(image->fullSizeImageSynced(), 0);
        Outcome download;
        ServerRequest::downloadImageWithPath(image->image()->url(), version, image,
                                             download.completion());
        ASSERT_TRUE(download.wait());
        ASSERT_TRUE(download.success);
        EXPECT_FALSE(image->image()->data().isNull());
        EXPECT_EQ(image->fullSizeImageSynced(), 1)
            << "the next pass would upload it over the original";
        EXPECT_EQ(image->synced(), 1);
        // The thumbnail is rebuilt from the downloaded data before the save.
        image->createThumbnail();
    }
    ASSERT_TRUE(context().save());
    // A raw predicate over the store tables: after the save, no Image may have JPG data stored
    // while its fullSizeImageSynced is still 0.
    EXPECT_EQ(
        context().count({"Image",
                         "fullSizeImageSynced = 0 AND image IN (SELECT id FROM \"Z_JPGImageData\" "
                         "WHERE data IS NOT NULL)",
                         {}}),
        0);
}

// A store failure while matching a pull answer must fail the completion with a message naming the
// store, insert nothing, leave moleLastSync unset, and allow a later pull to succeed.
TEST_F(PullSyncTest, AStoreErrorDuringAPullTakesNothingAndReportsFailure) {
    login();
    Patient* patient = pullPatients().value(0);
    ASSERT_NE(patient, nullptr);
    // Saved first so that the patient already exists in the store table before the mole table is
    // renamed.
    ASSERT_TRUE(context().save());
    SqliteDatabase& db = context().store().database();
    // The moles' table cannot be read while the answer is matched.
    ASSERT_TRUE(db.execute(R"(ALTER TABLE "Z_Mole" RENAME TO "Z_Mole_aside")"));
    Outcome outcome;
    PullSync::getFromServerMolesForPatient(patient, outcome.completion());
    ASSERT_TRUE(outcome.wait());
    // The table is restored before any check so that a failing expectation cannot leave the store
    // broken for the rest of the test.
    ASSERT_TRUE(db.execute(R"(ALTER TABLE "Z_Mole_aside" RENAME TO "Z_Mole")"));
    EXPECT_FALSE(outcome.success);
    EXPECT_NE(outcome.content.toString().indexOf("store"), -1)
        << outcome.content.toString().toStdString();
    ASSERT_TRUE(context().save());
    // The count comes after a save, so any mole inserted during the failed pull would be counted.
    EXPECT_EQ(context().count(FetchRequest::all("Mole")), 0) << "records were taken as new";
    EXPECT_FALSE(patient->value("moleLastSync").toDateTime().isValid());

    pullMoles(patient);
    EXPECT_EQ(patient->moles().size(), 3);
}

// A handler that runs a step of the test when the next pull answer arrives, before the answer
// is handled.
class InterruptingHandler : public HandleServerRequestMac {
public:
    // Set by a test and cleared on first use.
    std::function<void()> beforeNextPull;
    void handlePullResult(const PlatformAnswer& answer, const Completion& completion) override {
        // std::exchange empties the member before the step runs, so the step runs for exactly one
        // answer even if it causes further pulls.
        if (auto step = std::exchange(beforeNextPull, nullptr)) {
            step();
        }
        HandleServerRequestMac::handlePullResult(answer, completion);
    }
};

// Adds a mole on the platform; its own platform keeps the other suites' counts.
class PullSyncHighWaterTest : public PullSyncTest {};

// A mole uploaded after the platform read the answer's records must still be pulled next time, so
// the stored sync time must come from the platform and not from the local clock when the answer is
// handled.
TEST_F(PullSyncHighWaterTest, AChangeMadeWhileAnAnswerIsHandledIsPulledNextTime) {
    InterruptingHandler interrupting;
    ServerRequest::setServerRequestHandler(&interrupting);
    login();
    Patient* patient = pullPatients().value(0);
    ASSERT_NE(patient, nullptr);
    qint64 added = -1;
    interrupting.beforeNextPull = [&] {
        // Another device adds a mole after the platform read the answer's records, and this
        // machine handles the answer a while later.
        auto* mole = Mole::moleWithBodySite("Back", "added elsewhere", patient, context());
        mole->setUuid(SyncEntity::newUuid());
        Outcome upload;
        ServerRequest::postMole(mole, upload.completion());
        ASSERT_TRUE(upload.wait());
        ASSERT_TRUE(upload.success);
        added = upload.content.toLongLong();
        // The local copy is deleted and saved so that the next query is the only place the added
        // mole can come from.
        context().deleteObject(mole);
        ASSERT_TRUE(context().save());
        // Waits 1.2 s so that a sync time taken from the local clock would be clearly later than
        // the answer's time.
        waitUntil([] { return false; }, 1200);
    };
    Outcome first;
    PullSync::getFromServerMolesForPatient(patient, first.completion());
    ASSERT_TRUE(first.wait());
    ASSERT_GT(added, 0);
    const QDateTime stored = patient->value("moleLastSync").toDateTime();
    ASSERT_TRUE(stored.isValid());
    // A time more than a second in the past shows the stored value predates the 1.2 s wait, so it
    // was not read from the local clock.
    EXPECT_LT(stored, QDateTime::currentDateTimeUtc().addSecs(-1)) << "the local clock was taken";

    Outcome next;
    // Asks the platform directly with the stored time; the added mole's ssid must be among the
    // results.
    ServerRequest::getMolesForPatient(patient, stored, next.completion());
    ASSERT_TRUE(next.wait());
    QList<qint64> ids;
    for (ManagedObject* mole : next.content.value<QList<ManagedObject*>>()) {
        ids << mole->integerValue("ssid", -1);
    }
    EXPECT_TRUE(ids.contains(added)) << "the change is never pulled";
    // Restores the fixture's handler before the local InterruptingHandler goes out of scope.
    ServerRequest::setServerRequestHandler(&handler);
}

// After a mole is deleted on the platform, a pull removes it and its dependents locally: with 2
// moles left, 2 checkups each gives 4 checkups and 4 diagnoses, with no re-pull of the patient.
TEST_F(PullSyncDeletionTest, AMoleDeletedOnThePlatformLeavesTheStore) {
    login();
    Patient* patient = pulledPatient();
    ASSERT_NE(patient, nullptr);
    Mole* mole = patient->moles().value(0);
    ASSERT_NE(mole, nullptr);
    const qint64 ssid = mole->ssid();
    Outcome deleted;
    ServerRequest::deleteObject(mole, deleted.completion());
    ASSERT_TRUE(deleted.wait());
    ASSERT_TRUE(deleted.success) << deleted.content.toString().toStdString();

    int moleLists = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(notification::kMoleList),
                                                    &observer,
                                                    [&](const Notification&) { ++moleLists; });
    test::LogCapture log;
    pullMoles(patient);
    EXPECT_EQ(context().count(FetchRequest{"Mole", "ssid = ?", {ssid}}), 0);
    // Its checkups and diagnoses went with it, without pulling the patient again.
    EXPECT_EQ(context().count(FetchRequest::all("Checkup")), 4);
    EXPECT_EQ(context().count(FetchRequest::all("Diagnosis")), 4);
    // Zero "checkup does not exist" lines show that the removal did not lead the chain into a
    // re-pull.
    EXPECT_EQ(log.count("the checkup does not exist"), 0);
    EXPECT_EQ(patient->moles().size(), 2);
    // The kMoleList notification may come after the completion, so it is polled for up to 2 s and
    // must have been posted exactly once.
    EXPECT_TRUE(waitUntil([&] { return moleLists == 1; }, 2000));
}

} // namespace
} // namespace cutivo

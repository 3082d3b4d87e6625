// The upload pass with many pictures in flight at once.
#include <QImage>
#include <gtest/gtest.h>

#include "PlatformFixture.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"
#include "model/entities/Permission.h"
#include "sync/ChangeTracker.h"
#include "sync/UploadPass.h"

namespace cutivo {
namespace {

using test::Outcome;

class UploadPassConcurrencyTest : public test::PlatformTest {
protected:
    Patient* patient = nullptr;

    void SetUp() override {
        test::PlatformTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        QObject::connect(
            &context(), &ManagedObjectContext::objectsDidChange,
            [](const ObjectsChange& change) { ChangeTracker::handleDataModelChange(change); });
        login();
        Outcome patients;
        ServerRequest::getUsersWithRole(1, std::nullopt, {}, patients.completion());
        ASSERT_TRUE(patients.wait());
        for (ManagedObject* record : patients.content.value<QList<ManagedObject*>>()) {
            auto* p = static_cast<Patient*>(record);
            p->setPrimitiveValue("synced", 1);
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

    void TearDown() override {
        PlatformClient::shared().setRequestObserver({});
        test::PlatformTest::TearDown();
    }

    void runPass() {
        UploadPass::shared().syncEntities();
        ASSERT_TRUE(test::waitUntil([] { return UploadPass::shared().inFlight() == 0; }));
        context().processPendingChanges();
    }

    static QImage picture(int n) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(210, 150 + n, 160));
        return image;
    }
};

// Pictures travel several at once; still no child leaves before its parent has its platform
// id, and a refused picture among those in flight stays due while the others are done.
TEST_F(UploadPassConcurrencyTest, ParentsGoFirstAndARefusedPictureAmongManyStaysDue) {
    auto* mole = Mole::moleWithBodySite("Back", "many", patient, context());
    auto* checkup = Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, context());
    QList<Image*> images;
    for (int i = 0; i < 8; ++i) {
        images << Image::imageWithNSImage(picture(i), QDateTime::currentDateTimeUtc(), "", "",
                                          checkup, Image::Clinical, context());
    }
    context().processPendingChanges();
    QStringList sent; // the path of every request, in the order they left
    PlatformClient::shared().setRequestObserver(
        [&sent](const PlatformClient::SentRequest& request) { sent << request.url.path(); });
    runPass();
    runPass();
    // A checkup the platform does not know: its pictures are refused.
    auto* unknown = Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, context());
    unknown->setSsid(987654321);
    unknown->setPrimitiveValue("synced", 1);
    QList<Image*> refused;
    for (int i = 0; i < 2; ++i) {
        refused << Image::imageWithNSImage(picture(20 + i), QDateTime::currentDateTimeUtc(), "", "",
                                           unknown, Image::Clinical, context());
    }
    context().processPendingChanges();
    runPass();
    PlatformClient::shared().setRequestObserver({});

    const auto firstIndex = [&sent](const char* ending) {
        for (int i = 0; i < sent.size(); ++i) {
            if (sent.at(i).endsWith(QLatin1String(ending))) {
                return i;
            }
        }
        return -1;
    };
    const int molePost = firstIndex("archive/mole");
    const int checkupPost = firstIndex("archive/checkup");
    const int firstImagePost = firstIndex("archive/image");
    ASSERT_GE(molePost, 0);
    ASSERT_GE(firstImagePost, 0);
    EXPECT_LT(molePost, checkupPost);
    EXPECT_LT(checkupPost, firstImagePost);
    EXPECT_EQ(sent.count(sent.at(firstImagePost)), 10);
    for (Image* image : images) {
        EXPECT_EQ(image->synced(), 1);
        EXPECT_EQ(image->fullSizeImageSynced(), 1);
        EXPECT_GT(image->ssid(), 0);
    }
    for (Image* image : refused) {
        EXPECT_EQ(image->synced(), 0);
        EXPECT_EQ(image->fullSizeImageSynced(), 0);
        EXPECT_EQ(image->ssid(), -1);
    }
}

// Deletes records on the platform; its own platform keeps the other suites' demo data whole.
class UploadPassDeletionTest : public UploadPassConcurrencyTest {
protected:
    // What the mole list and the patient profile do when the doctor deletes a record.
    void deleteAsTheDoctor(SyncEntity* record) {
        record->setObjectDeleted(true);
        record->setSynced(SyncEntity::Due);
        record->setOfflineSynced(0);
        ASSERT_TRUE(context().save());
        UploadPass::shared().syncEntities();
    }

    // A mole and checkup of the patient, both on the platform.
    Checkup* sentCheckup() {
        auto* mole = Mole::moleWithBodySite("Back", "parent", patient, context());
        auto* checkup = Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, context());
        context().processPendingChanges();
        runPass();
        runPass();
        EXPECT_GT(checkup->ssid(), 0);
        return checkup;
    }

    // The platform's copies (pulled again from scratch) of the record with this identity.
    QList<ManagedObject*> pulledCopies(const std::function<void(ServerRequest::Completion)>& pull,
                                       const QString& uuid) {
        Outcome pulled;
        pull(pulled.completion());
        EXPECT_TRUE(pulled.wait());
        EXPECT_TRUE(pulled.success) << pulled.content.toString().toStdString();
        QList<ManagedObject*> copies;
        for (ManagedObject* record : pulled.content.value<QList<ManagedObject*>>()) {
            if (record->textValue("uuid") == uuid) {
                copies << record;
            }
        }
        return copies;
    }
};

// The doctor deletes a record while its first upload waits for the platform's answer (so it
// has no platform id yet) and the pass runs at once, as the screens do. The deletion must
// still reach the platform: a later pull may not bring the record back.
TEST_F(UploadPassDeletionTest, ARecordDeletedWhileItsFirstUploadIsInFlightIsDeletedOnThePlatform) {
    struct DeletionCase {
        const char* kind;
        const char* uploadPath;
        // Makes the record to delete; its parents are already on the platform.
        std::function<SyncEntity*()> make;
        // Pulls every record of the kind for the patient.
        std::function<void(ServerRequest::Completion)> pull;
    };
    ManagedObjectContext& c = context();
    const QList<DeletionCase> cases{
        {"Mole", "archive/mole",
         [&]() -> SyncEntity* {
             return Mole::moleWithBodySite("Back", "deleted in flight", patient, c);
         },
         [&](ServerRequest::Completion done) {
             ServerRequest::getMolesForPatient(patient, {}, done);
         }},
        {"Checkup", "archive/checkup",
         [&]() -> SyncEntity* {
             auto* mole = Mole::moleWithBodySite("Back", "parent", patient, c);
             c.processPendingChanges();
             runPass();
             EXPECT_GT(mole->ssid(), 0);
             return Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, c);
         },
         [&](ServerRequest::Completion done) {
             ServerRequest::getCheckupsForPatient(patient, {}, done);
         }},
        {"Image", "archive/image",
         [&]() -> SyncEntity* {
             return Image::imageWithNSImage(picture(1), QDateTime::currentDateTimeUtc(), "", "",
                                            sentCheckup(), Image::Clinical, c);
         },
         [&](ServerRequest::Completion done) {
             ServerRequest::getImagesForPatient(patient, Image::Clinical, {}, done);
         }},
        {"Diagnosis", "archive/v2/diagnosis",
         [&]() -> SyncEntity* {
             auto* diagnosis = Diagnosis::onlineDiagnosisWithCheckup(sentCheckup());
             diagnosis->setStatusId(3);
             diagnosis->setType(Diagnosis::TeleConsult);
             diagnosis->setPrimaryDiagID(11);
             diagnosis->setPrimaryDiagName("Seborrheic keratosis");
             return diagnosis;
         },
         [&](ServerRequest::Completion done) {
             ServerRequest::getDiagnosesForPatient(patient, {}, done);
         }},
        {"Patient", "account/patient",
         [&]() -> SyncEntity* {
             auto* added = Patient::patientWithEmail("inflight@example.org", "", c);
             Doctor* doctor = session->currentDoctor();
             added->addOrUpdatePermissionWithUserOwner(doctor, Permission::Own, doctor);
             return added;
         },
         [](ServerRequest::Completion done) {
             ServerRequest::getUsersWithRole(1, std::nullopt, {}, done);
         }},
    };
    for (const DeletionCase& kind : cases) {
        SCOPED_TRACE(kind.kind);
        SyncEntity* record = kind.make();
        ASSERT_NE(record, nullptr);
        context().processPendingChanges();
        const QString uuid = record->uuid();
        ASSERT_FALSE(uuid.isEmpty());
        bool held = false;
        bool beforeAnswer = false;
        bool keptWhileInFlight = false;
        // The doctor deletes the record right after its upload left: the step is queued before
        // anything of the answer can arrive.
        PlatformClient::shared().setRequestObserver(
            [&](const PlatformClient::SentRequest& request) {
                if (held || !request.url.path().endsWith(QLatin1String(kind.uploadPath))) {
                    return;
                }
                held = true;
                QMetaObject::invokeMethod(
                    &context(),
                    [&] {
                        beforeAnswer = record->ssid() == -1;
                        deleteAsTheDoctor(record);
                        context().processPendingChanges();
                        // Until the answer gives it an id, the deletion cannot be sent: it waits.
                        keptWhileInFlight = !record->isDeleted() && record->objectDeleted();
                    },
                    Qt::QueuedConnection);
            });
        runPass();
        PlatformClient::shared().setRequestObserver({});
        ASSERT_TRUE(held) << "the upload never left";
        ASSERT_TRUE(beforeAnswer) << "the answer came before the doctor's deletion";
        EXPECT_TRUE(keptWhileInFlight);
        // The answer gave it its id; the deletion stays due for the next pass.
        EXPECT_GT(record->ssid(), 0);
        EXPECT_EQ(record->synced(), SyncEntity::Due);
        runPass();
        EXPECT_TRUE(record->isDeleted()) << "the deletion was never confirmed";

        const QList<ManagedObject*> copies = pulledCopies(kind.pull, uuid);
        ASSERT_EQ(copies.size(), 1) << "the platform never got the record";
        EXPECT_TRUE(copies.first()->boolValue("objectDeleted"))
            << "it is still live on the platform";
    }
}

// A record deleted while the platform refuses its first upload never got an id there: it leaves
// the store on the next pass without a request.
TEST_F(UploadPassDeletionTest, ARecordDeletedWhileItsRefusedUploadTravelsLeavesWithoutARequest) {
    auto* mole = Mole::moleWithBodySite("Back", "unknown", patient, context());
    mole->setSsid(987654321); // the platform does not know it: the checkup is refused
    mole->setPrimitiveValue("synced", 1);
    auto* checkup = Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, context());
    context().processPendingChanges();
    QStringList sent;
    bool deleted = false;
    PlatformClient::shared().setRequestObserver([&](const PlatformClient::SentRequest& request) {
        sent << request.url.path();
        if (!deleted && request.url.path().endsWith(QLatin1String("archive/checkup"))) {
            deleted = true;
            QMetaObject::invokeMethod(
                &context(), [&] { deleteAsTheDoctor(checkup); }, Qt::QueuedConnection);
        }
    });
    runPass();
    ASSERT_TRUE(deleted);
    EXPECT_FALSE(checkup->isDeleted());
    EXPECT_EQ(checkup->ssid(), -1);
    runPass();
    PlatformClient::shared().setRequestObserver({});
    EXPECT_TRUE(checkup->isDeleted());
    EXPECT_EQ(sent.size(), 1) << sent.join(", ").toStdString();
}

// Without a flight in the way, a deletion goes as before: a record never sent leaves the store
// without a request, one the platform knows is deleted there first.
TEST_F(UploadPassDeletionTest, DeletionsOutsideAFlightGoAsBefore) {
    QStringList sent;
    PlatformClient::shared().setRequestObserver(
        [&sent](const PlatformClient::SentRequest& request) { sent << request.url.path(); });
    auto* neverSent = Mole::moleWithBodySite("Back", "never sent", patient, context());
    ASSERT_TRUE(context().save());
    deleteAsTheDoctor(neverSent);
    ASSERT_TRUE(test::waitUntil([] { return UploadPass::shared().inFlight() == 0; }));
    EXPECT_TRUE(neverSent->isDeleted());
    EXPECT_TRUE(sent.isEmpty()) << sent.join(", ").toStdString();

    auto* uploaded = Mole::moleWithBodySite("Back", "uploaded", patient, context());
    context().processPendingChanges();
    runPass();
    ASSERT_GT(uploaded->ssid(), 0);
    const QString uuid = uploaded->uuid();
    sent.clear();
    deleteAsTheDoctor(uploaded);
    ASSERT_TRUE(test::waitUntil([] { return UploadPass::shared().inFlight() == 0; }));
    EXPECT_TRUE(uploaded->isDeleted());
    EXPECT_EQ(std::count_if(sent.cbegin(), sent.cend(),
                            [](const QString& path) { return path.endsWith("archive/delete"); }),
              1)
        << sent.join(", ").toStdString();
    const QList<ManagedObject*> copies = pulledCopies(
        [&](ServerRequest::Completion done) {
            ServerRequest::getMolesForPatient(patient, {}, done);
        },
        uuid);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(copies.first()->boolValue("objectDeleted"));
}

} // namespace
} // namespace cutivo

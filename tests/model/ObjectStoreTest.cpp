/*
 * Checks the object store through the context of a TestStore. Objects are created through entity
 * factory methods, saved, and often read back after reopen, which replaces the context so that
 * reads come from the file. ChangeRecorder keeps every objectsDidChange payload, and the tests
 * call processPendingChanges before reading what was recorded. CountingTransformer replaces the
 * Picture transformer to count how often stored picture bytes are decoded. The failed-save test
 * reaches the database file through a second SqliteDatabase connection.
 */
#include <QImage>
#include <gtest/gtest.h>

#include "TestStore.h"
#include "model/CoreDataUtil.h"
#include "model/entities/Checkup.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/store/SqliteDatabase.h"

namespace cutivo {
namespace {

using test::TestStore;

// Records every notification the context posts.
struct ChangeRecorder {
    // Payloads in the order the context posted them.
    QList<ObjectsChange> changes;
    explicit ChangeRecorder(ManagedObjectContext& context) {
        QObject::connect(&context, &ManagedObjectContext::objectsDidChange,
                         [this](const ObjectsChange& change) { changes.append(change); });
    }
};

// A Patient is also returned by a fetch of User, and both fetches, as well as a lookup by id, must
// give the same pointer.
TEST(ObjectStore, IdentityMapGivesOneObjectPerRecord) {
    TestStore t;
    auto* patient = Patient::patientWithEmail("a@b.org", "", t.context());
    ASSERT_TRUE(t.context().save());
    const auto first = t.context().fetch(FetchRequest::all("Patient"));
    const auto second = t.context().fetch(FetchRequest::all("User"));
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(first.first(), patient);
    EXPECT_EQ(second.first(), patient);
    EXPECT_EQ(t.context().existingObject(patient->objectId()), patient);
}

TEST(ObjectStore, SavedValuesSurviveReopening) {
    TestStore t;
    auto* patient = Patient::patientWithEmail("a@b.org", "", t.context());
    patient->setFirstName("Ana");
    patient->setBirthDate(QDateTime(QDate(1980, 5, 17), QTime(0, 0), QTimeZone::utc()));
    patient->setHealthNo("HN-1");
    ASSERT_TRUE(t.context().save());
    t.reopen();
    const auto found = t.context().fetchAs<Patient>(FetchRequest::all("Patient"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first()->firstName(), "Ana");
    EXPECT_EQ(found.first()->birthDate().date(), QDate(1980, 5, 17));
    EXPECT_EQ(found.first()->healthNo(), "HN-1");
    // gender and ssid were never set, so they read back as -1.
    EXPECT_EQ(found.first()->gender(), -1);
    EXPECT_EQ(found.first()->ssid(), -1);
}

// Setting an invalid QDateTime must clear a stored date, not keep the old one.
TEST(ObjectStore, AnInvalidDateClearsTheStoredDate) {
    TestStore t;
    auto* patient = Patient::patientWithEmail("a@b.org", "", t.context());
    patient->setBirthDate(QDateTime(QDate(1980, 5, 17), QTime(0, 0), QTimeZone::utc()));
    ASSERT_TRUE(t.context().save());
    patient->setBirthDate(QDateTime());
    EXPECT_FALSE(patient->birthDate().isValid());
    ASSERT_TRUE(t.context().save());
    t.reopen();
    const auto found = t.context().fetchAs<Patient>(FetchRequest::all("Patient"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_FALSE(found.first()->birthDate().isValid());
}

// Queries see the insert before any save, but a reopen without a save loses it.
TEST(ObjectStore, UnsavedChangesAreVisibleToQueriesButNotKept) {
    TestStore t;
    Patient::patientWithEmail("a@b.org", "", t.context());
    EXPECT_EQ(t.context().count(FetchRequest::all("Patient")), 1);
    EXPECT_EQ(t.context().fetch({"Patient", "email = ?", {"a@b.org"}}).size(), 1);
    t.reopen();
    EXPECT_EQ(t.context().count(FetchRequest::all("Patient")), 0);
}

// The first notification lists the new patient as inserted, with email among its keys; the second
// lists it as updated with only firstName.
TEST(ObjectStore, NotificationListsInsertedAndUpdatedWithTheirChangedKeys) {
    TestStore t;
    ChangeRecorder recorder(t.context());
    auto* patient = Patient::patientWithEmail("a@b.org", "", t.context());
    t.context().processPendingChanges();
    ASSERT_EQ(recorder.changes.size(), 1);
    EXPECT_EQ(recorder.changes[0].inserted, QList<ManagedObject*>{patient});
    EXPECT_TRUE(recorder.changes[0].changesOf(patient).contains("email"));

    patient->setFirstName("Ana");
    t.context().processPendingChanges();
    ASSERT_EQ(recorder.changes.size(), 2);
    EXPECT_TRUE(recorder.changes[1].inserted.isEmpty());
    EXPECT_EQ(recorder.changes[1].updated, QList<ManagedObject*>{patient});
    const ChangeMap map = recorder.changes[1].changesOf(patient);
    EXPECT_EQ(map.keys(), QList<QString>{"firstName"});
    EXPECT_EQ(map.value("firstName").value.toString(), "Ana");
    EXPECT_FALSE(map.value("firstName").isRelationship);
}

TEST(ObjectStore, SilentSetsAreStoredButNotReported) {
    TestStore t;
    auto* patient = Patient::patientWithEmail("a@b.org", "", t.context());
    ASSERT_TRUE(t.context().save());
    ChangeRecorder recorder(t.context());
    // A primitive set is saved, but it posts no notification and leaves changedValues empty.
    patient->setPrimitiveValue("synced", 1);
    t.context().processPendingChanges();
    EXPECT_TRUE(recorder.changes.isEmpty());
    EXPECT_TRUE(patient->changedValues().isEmpty());
    ASSERT_TRUE(t.context().save());
    t.reopen();
    EXPECT_EQ(t.context().fetchAs<Patient>(FetchRequest::all("Patient")).first()->synced(), 1);
}

// Moving the mole updates three objects: the mole itself, the patient it leaves and the patient it
// joins. The mole's entry holds the new patient's id.
TEST(ObjectStore, RelationshipChangesAreMarkedOnBothSides) {
    TestStore t;
    auto* first = Patient::patientWithEmail("a@b.org", "", t.context());
    auto* second = Patient::patientWithEmail("c@d.org", "", t.context());
    auto* mole = Mole::moleWithBodySite("Chest", "m1", first, t.context());
    ASSERT_TRUE(t.context().save());
    ChangeRecorder recorder(t.context());
    mole->setPatient(second);
    t.context().processPendingChanges();
    ASSERT_EQ(recorder.changes.size(), 1);
    const ObjectsChange& change = recorder.changes[0];
    EXPECT_EQ(change.updated.size(), 3);
    const ChangeMap moleChanges = change.changesOf(mole);
    ASSERT_EQ(moleChanges.size(), 1);
    EXPECT_TRUE(moleChanges.value("patient").isRelationship);
    EXPECT_EQ(moleChanges.value("patient").value.toLongLong(), second->objectId());
    EXPECT_TRUE(change.changesOf(first).value("moles").isRelationship);
    EXPECT_TRUE(change.changesOf(second).value("moles").isRelationship);
    EXPECT_TRUE(first->moles().isEmpty());
    EXPECT_EQ(second->moles(), QList<Mole*>{mole});
}

TEST(ObjectStore, ChangedValuesAccumulateUntilSave) {
    TestStore t;
    auto* patient = Patient::patientWithEmail("a@b.org", "", t.context());
    ASSERT_TRUE(t.context().save());
    patient->setFirstName("A");
    t.context().processPendingChanges();
    patient->setLastName("B");
    // 2 because changedValues keeps firstName across processPendingChanges and adds lastName; only
    // a save clears it.
    EXPECT_EQ(patient->changedValues().size(), 2);
    ASSERT_TRUE(t.context().save());
    EXPECT_TRUE(patient->changedValues().isEmpty());
}

// Removing the second of four images keeps the rest in order, and the order survives a save and
// reopen: specs 0, 2, 3.
TEST(ObjectStore, OrderedLinksKeepTheirOrderAcrossRemovalAndReopening) {
    TestStore t;
    auto* patient = Patient::patientWithEmail("a@b.org", "", t.context());
    auto* mole = Mole::moleWithBodySite("Chest", "m1", patient, t.context());
    auto* checkup = Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, t.context());
    QList<Image*> images;
    for (int i = 0; i < 4; ++i) {
        images << Image::imageWithNSImage(QImage(), QDateTime::currentDateTimeUtc(),
                                          QString::number(i), "", checkup, 0, t.context());
    }
    checkup->removeMicroImage(images[1]);
    EXPECT_EQ(checkup->microImages(), (QList<Image*>{images[0], images[2], images[3]}));
    ASSERT_TRUE(t.context().save());
    t.reopen();
    const auto reloaded = t.context().fetchAs<Checkup>(FetchRequest::all("Checkup")).first();
    QStringList specs;
    for (Image* image : reloaded->microImages()) {
        specs << image->specs();
    }
    EXPECT_EQ(specs, (QStringList{"0", "2", "3"}));
}

// Deleting an image also deletes its owned JPGImageData, while deleting the checkup only clears
// the link of the image still attached to it; the one JPGImageData left belongs to that surviving
// image.
TEST(ObjectStore, DeletionCascadesToOwnedBytesAndNullifiesLinks) {
    TestStore t;
    auto* patient = Patient::patientWithEmail("a@b.org", "", t.context());
    auto* mole = Mole::moleWithBodySite("Chest", "m1", patient, t.context());
    auto* checkup = Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, t.context());
    auto* image = Image::imageWithNSImage(QImage(8, 8, QImage::Format_RGB32),
                                          QDateTime::currentDateTimeUtc(), "", "", checkup, 1,
                                          t.context());
    auto* second = Image::imageWithNSImage(QImage(), QDateTime::currentDateTimeUtc(), "", "",
                                           checkup, 1, t.context());
    ASSERT_TRUE(t.context().save());
    t.context().deleteObject(image);
    t.context().deleteObject(checkup);
    ASSERT_TRUE(t.context().save());
    EXPECT_EQ(t.context().count(FetchRequest::all("Image")), 1);
    EXPECT_EQ(t.context().count(FetchRequest::all("JPGImageData")), 1);
    EXPECT_EQ(second->checkup(), nullptr);
    t.reopen();
    EXPECT_EQ(t.context().count(FetchRequest::all("Checkup")), 0);
    const auto remaining = t.context().fetchAs<Image>(FetchRequest::all("Image"));
    ASSERT_EQ(remaining.size(), 1);
    EXPECT_EQ(remaining.first()->checkup(), nullptr);
    EXPECT_NE(remaining.first()->image(), nullptr);
}

// A rename by another connection makes the save fail mid-transaction; once the table is back, the
// same context saves both the edit and the insert.
TEST(ObjectStore, AFailedSaveKeepsEditsForTheNextSave) {
    TestStore t;
    auto* patient = Patient::patientWithEmail("a@b.org", "", t.context());
    ASSERT_TRUE(t.context().save());
    patient->setFirstName("Kept");
    Patient::patientWithEmail("new@b.org", "", t.context());

    // Another connection takes the table away, so the write fails mid-transaction.
    SqliteDatabase other;
    ASSERT_TRUE(other.open(t.store->storePath(), false));
    ASSERT_TRUE(other.execute("ALTER TABLE \"Z_Patient\" RENAME TO \"Z_Away\""));
    QString error;
    EXPECT_FALSE(t.context().save(&error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(other.execute("ALTER TABLE \"Z_Away\" RENAME TO \"Z_Patient\""));
    other.close();

    ASSERT_TRUE(t.context().save(&error)) << error.toStdString();
    t.reopen();
    EXPECT_EQ(t.context().count(FetchRequest::all("Patient")), 2);
    EXPECT_EQ(t.context().count({"Patient", "firstName = ?", {"Kept"}}), 1);
}

// Counts how often stored bytes are turned back into values.
class CountingTransformer : public ValueTransformer {
public:
    mutable int reads = 0;
    std::optional<QByteArray> transformedValue(const QVariant& value) const override {
        return value.value<QImage>().isNull() ? std::nullopt : std::optional<QByteArray>("img");
    }
    QVariant reverseTransformedValue(const QByteArray&) const override {
        ++reads;
        return QImage(4, 4, QImage::Format_RGB32);
    }
};

// Fetching three images and reading imageType decodes no picture; reading one thumbnail decodes
// exactly one.
TEST(ObjectStore, PicturesAreReadOnlyWhenAsked) {
    TestStore t;
    auto counting = std::make_shared<CountingTransformer>();
    t.context().setTransformer(AttributeType::Picture, counting);
    auto* patient = Patient::patientWithEmail("a@b.org", "", t.context());
    auto* mole = Mole::moleWithBodySite("Chest", "m1", patient, t.context());
    auto* checkup = Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, t.context());
    for (int i = 0; i < 3; ++i) {
        auto* image = Image::imageWithNSImage(QImage(4, 4, QImage::Format_RGB32),
                                              QDateTime::currentDateTimeUtc(), "", "", checkup, 0,
                                              t.context());
        image->setThumbnail(QImage(2, 2, QImage::Format_RGB32));
    }
    ASSERT_TRUE(t.context().save());
    t.reopen();
    // reopen gives a new context, so the transformer must be set again.
    t.context().setTransformer(AttributeType::Picture, counting);
    const auto images = t.context().fetchAs<Image>(FetchRequest::all("Image"));
    ASSERT_EQ(images.size(), 3);
    for (Image* image : images) {
        EXPECT_EQ(image->imageType(), 0);
    }
    EXPECT_EQ(counting->reads, 0);
    EXPECT_FALSE(images.first()->thumbnail().isNull());
    EXPECT_EQ(counting->reads, 1);
    // Editing another attribute leaves the unread picture as stored.
    images[1]->setComments("edited");
    ASSERT_TRUE(t.context().save());
    // The picture that was never decoded still reads back after the save, so saving the comment
    // edit left its stored bytes in place.
    EXPECT_FALSE(images[1]->image()->data().isNull());
}

} // namespace
} // namespace cutivo

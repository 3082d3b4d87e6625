// Objects a fetch builds from the rows it read must be the objects a read by id would give,
// and a rollback must leave the context as the last commit left it.
#include <QImage>
#include <gtest/gtest.h>

#include "TestStore.h"
#include "model/CoreDataFetches.h"
#include "model/entities/Checkup.h"
#include "model/entities/Doctor.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"

namespace cutivo {
namespace {

using test::TestStore;

// Builds a fixed UTC time on a March day with the given milliseconds, so every patient and image
// gets its own timestamp and the comparisons also cover the sub-second part; for example at(3, 14)
// is day 3 at 10:04:05.014.
QDateTime at(int day, int msec) {
    return QDateTime(QDate(2025, 3, day), QTime(10, 4, 5, msec), QTimeZone::utc());
}

// A 12 by 9 picture in one solid colour; giving each patient and image its own colour makes any
// mix-up between rows show up as unequal snapshot values.
QImage picture(QRgb colour) {
    QImage image(12, 9, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Every attribute by name (transformed ones decrypted on read) and every to-one link.
QVariantMap snapshot(const ManagedObject& object) {
    // Attribute keys are the entity's attribute names, and each to-one link goes under its
    // relationship name with a leading '>' so it stays apart from the attribute keys; to-many
    // links are left out.
    QVariantMap values;
    for (const auto& attribute : object.entity().attributes()) {
        values.insert(attribute.name, object.value(attribute.name));
    }
    for (const auto& relationship : object.entity().relationships()) {
        if (!relationship.toMany) {
            const ManagedObject* destination = object.object(relationship.name);
            // A link with no destination is recorded as id 0, so an empty link and a set link
            // never compare equal.
            values.insert(QLatin1Char('>') + relationship.name,
                          destination != nullptr ? destination->objectId() : 0);
        }
    }
    return values;
}

// One doctor and six patients, each with a mole, a checkup and two images, all saved in one
// commit; doctorId lets a test find the doctor again after a reopen has replaced every object.
struct Practice {
    TestStore t;
    qint64 doctorId = 0;

    Practice() {
        auto& c = t.context();
        auto* doctor = c.insert<Doctor>();
        doctor->setEmail("doc@x.org");
        doctor->setValue("address", "1 Main Street"); // secure (encrypted) value
        doctorId = doctor->objectId();
        // Each patient differs from the others: odd i gets an invalid birth date, i = 0 and 3 get
        // totalBodyAvailable true, patient 2 has no health number, and patient 5 holds a Shared
        // permission instead of Own.
        for (int i = 0; i < 6; ++i) {
            auto* p = Patient::patientWithEmail(QStringLiteral("p%1@x.org").arg(i), "", c);
            p->setFirstName(QStringLiteral("First%1").arg(i));
            // Day 1 + i with 7 * i milliseconds, so for example i = 4 gives day 5 at .028, and
            // "lastModified DESC" lists the patients from 5 down to 0.
            p->setLastModified(at(1 + i, 7 * i));
            p->setBirthDate(i % 2 == 0 ? at(20, 999) : QDateTime());
            p->setSkinType(i);
            p->setValue("totalBodyAvailable", i % 3 == 0);
            if (i != 2) {
                p->setHealthNo(QStringLiteral("HN-%1").arg(i));
            }
            p->setValue("pictureThumbnail", picture(qRgb(10 * i, 20, 30)));
            p->addOrUpdatePermissionWithUserOwner(
                doctor, i == 5 ? Permission::Shared : Permission::Own, doctor);
            auto* mole = Mole::moleWithBodySite("Back", "A", p, c);
            auto* checkup = Checkup::checkupWithDate(at(9, i), mole, c);
            for (int k = 0; k < 2; ++k) {
                // Images start with an empty picture and then get a thumbnail coloured by k and i,
                // so all twelve thumbnails differ.
                auto* image = Image::imageWithNSImage(QImage(), at(10, k), "", "", checkup, k, c);
                image->setThumbnail(picture(qRgb(5, 6 * k, 7 * i)));
            }
        }
        EXPECT_TRUE(c.save());
    }
};

// For each request, every object a fetch built from its rows must have the same entity and the
// same snapshot as that record read alone by id in a fresh context.
TEST(FetchFromRows, ObjectsEqualThoseReadOneByOne) {
    Practice practice;
    // Each request reads as entity, condition, condition arguments, sort order and, in the last
    // case, a limit of 3 rows.
    const struct {
        const char* name;
        FetchRequest request;
    } cases[] = {
        {"patients, newest first", {"Patient", "objectDeleted = 0", {}, "lastModified DESC"}},
        {"users: rows of subentities with columns of their own", FetchRequest::all("User")},
        {"images with their pictures", FetchRequest::all("Image")},
        {"checkups of ordered links", FetchRequest::all("Checkup")},
        {"every record", FetchRequest::all("SyncEntity")},
        {"limited", {"Image", "", {}, "id DESC", 3}},
    };
    for (const auto& k : cases) {
        // Each read in a context of its own, so nothing is shared between the two ways.
        practice.t.reopen();
        // Keyed by object id, so the later comparison walks the records in id order whatever order
        // the fetch returned them in; the entity name is kept apart because a snapshot does not
        // hold it.
        QMap<qint64, QVariantMap> listed;
        QMap<qint64, QString> entities;
        for (ManagedObject* object : practice.t.context().fetch(k.request)) {
            listed.insert(object->objectId(), snapshot(*object));
            entities.insert(object->objectId(), object->entityName());
        }
        // An empty fetch would let every case pass without comparing anything.
        ASSERT_FALSE(listed.isEmpty()) << k.name;
        // A second reopen makes existingObject load each record on its own, not return the object
        // the fetch left in the identity map.
        practice.t.reopen();
        for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
            ManagedObject* alone = practice.t.context().existingObject(it.key());
            ASSERT_NE(alone, nullptr) << k.name;
            EXPECT_EQ(alone->entityName(), entities.value(it.key())) << k.name;
            // The message carries the case, entity and id so a failing record can be found.
            EXPECT_EQ(snapshot(*alone), it.value())
                << k.name << " " << alone->entityName().toStdString() << " " << it.key();
        }
    }
}

// Fetching twice in one context must return the same objects, and values read from rows by the
// second fetch must not overwrite an edit that has not been saved yet.
TEST(FetchFromRows, TheIdentityMapKeepsEditsNotYetSaved) {
    Practice practice;
    auto& c = practice.t.context();
    auto* doctor = static_cast<Doctor*>(c.existingObject(practice.doctorId));
    // Permission::Any takes in all six patients, those with Own as well as the one with Shared.
    auto patients = CoreDataFetches::fetchPatientsFromCoreData(c, doctor, Permission::Any);
    ASSERT_EQ(patients.size(), 6);
    Patient* edited = patients.last();
    edited->setFirstName("Changed");
    const auto again = CoreDataFetches::fetchPatientsFromCoreData(c, doctor, Permission::Any);
    // The lists hold pointers, so equality means the identity map returned the very same objects
    // in the same order.
    EXPECT_EQ(again, patients);
    EXPECT_EQ(edited->firstName(), "Changed");
}

TEST(ContextRollback, DropsEverythingSinceTheLastCommit) {
    Practice practice;
    practice.t.reopen(); // every value as the store gives it back
    auto& c = practice.t.context();
    auto* doctor = static_cast<Doctor*>(c.existingObject(practice.doctorId));
    const auto patients = CoreDataFetches::fetchPatientsFromCoreData(c, doctor, Permission::Any);
    Patient* edited = patients.first();
    Patient* removed = patients.last();
    // Taken before any edit, to compare against once the rollback is done.
    const QVariantMap editedBefore = snapshot(*edited);
    const qint64 removedId = removed->objectId();

    edited->setFirstName("Changed");
    edited->setHealthNo("HN-CHANGED");
    edited->setValue("pictureThumbnail", picture(qRgb(1, 2, 3)));
    auto* added = Patient::patientWithEmail("new@x.org", "", c);
    added->addOrUpdatePermissionWithUserOwner(doctor, Permission::Own, doctor);
    c.deleteObject(removed);
    // Part of the edits already reached the open transaction.
    ASSERT_EQ(CoreDataFetches::fetchPatientsFromCoreData(c, doctor, Permission::Any).size(), 6);

    c.rollback();
    EXPECT_FALSE(c.hasChanges());
    EXPECT_EQ(snapshot(*edited), editedBefore);
    // The patient inserted since the commit is dropped and reports itself deleted, while the
    // deleted one comes back live under the same pointer and id.
    EXPECT_TRUE(added->isDeleted());
    EXPECT_FALSE(removed->isDeleted());
    EXPECT_EQ(CoreDataFetches::fetchPatientsFromCoreData(c, doctor, Permission::Any), patients);
    EXPECT_EQ(c.existingObject(removedId), removed);
    // count asks the store, so this shows the inserted row is gone from the rolled-back
    // transaction as well as from memory.
    EXPECT_EQ(c.count({"Patient", "email = ?", {"new@x.org"}}), 0);

    // The context goes on working, and nothing of the dropped edits comes back with a save.
    edited->setLastName("Saved");
    ASSERT_TRUE(c.save());
    const qint64 editedId = edited->objectId();
    // Reopening reads the file, showing what the save after the rollback actually wrote.
    practice.t.reopen();
    auto& fresh = practice.t.context();
    auto* reread = static_cast<Patient*>(fresh.existingObject(editedId));
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->lastName(), "Saved");
    // The edits made before the rollback must not have been carried into the later save; only
    // lastName changed.
    EXPECT_EQ(reread->firstName(), editedBefore.value("firstName").toString());
    EXPECT_EQ(reread->healthNo(), editedBefore.value("healthNo").toString());
    EXPECT_EQ(reread->value("pictureThumbnail"), editedBefore.value("pictureThumbnail"));
    EXPECT_NE(fresh.existingObject(removedId), nullptr);
    EXPECT_EQ(fresh.count({"Patient", "email = ?", {"new@x.org"}}), 0);
}

} // namespace
} // namespace cutivo

/*
 * Checks the query helpers of CoreDataFetches and CoreDataUtil against small test stores. Patient
 * lists are selected through each doctor's permission grants, leave out patients flagged deleted
 * and put the most recently modified first. The existence check must agree with those lists,
 * including for unsaved edits. Other tests cover lookup by platform id and uuid, the ordering of
 * moles, checkups, body-part pictures and landmark items, and finding a user by login name.
 */
#include <gtest/gtest.h>

#include "TestStore.h"
#include "model/CoreDataFetches.h"
#include "model/CoreDataUtil.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/Checkup.h"
#include "model/entities/Doctor.h"
#include "model/entities/LandmarkItem.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"

namespace cutivo {
namespace {

using test::TestStore;

// Builds a UTC timestamp at a fixed hour on day d, so orderings depend only on d.
QDateTime day(int d) {
    return QDateTime(QDate(2024, 4, d), QTime(9, 0), QTimeZone::utc());
}

// Fixture with one doctor who has two own patients, one shared (referred) patient and one own
// patient flagged deleted, plus a colleague whose only patient no one else sees.
struct Practice {
    TestStore t;
    Doctor* doctor = nullptr;
    Doctor* colleague = nullptr;
    Patient *own1 = nullptr, *own2 = nullptr, *referred = nullptr, *deleted = nullptr,
            *othersOnly = nullptr;

    Patient* patient(const char* email, int modifiedDay) {
        auto* p = Patient::patientWithEmail(email, "", t.context());
        p->setLastModified(day(modifiedDay));
        return p;
    }
    // Modification days are own1 1, referred 2, own2 3, deleted 4 and othersOnly 5. The deleted
    // patient is the newest of the doctor's, so any list that kept it would put it first.
    Practice() {
        doctor = t.context().insert<Doctor>();
        colleague = t.context().insert<Doctor>();
        own1 = patient("own1@x.org", 1);
        own2 = patient("own2@x.org", 3);
        referred = patient("ref@x.org", 2);
        deleted = patient("gone@x.org", 4);
        deleted->setObjectDeleted(true);
        othersOnly = patient("other@x.org", 5);
        own1->addOrUpdatePermissionWithUserOwner(doctor, Permission::Own, doctor);
        own2->addOrUpdatePermissionWithUserOwner(doctor, Permission::Own, doctor);
        referred->addOrUpdatePermissionWithUserOwner(doctor, Permission::Shared, doctor);
        deleted->addOrUpdatePermissionWithUserOwner(doctor, Permission::Own, doctor);
        othersOnly->addOrUpdatePermissionWithUserOwner(colleague, Permission::Own, colleague);
        EXPECT_TRUE(t.context().save());
    }
};

// Own gives own2 (day 3) before own1 (day 1), and Any slots referred (day 2) between them. The
// deleted patient never appears, and a null doctor yields an empty list.
TEST(PatientQuery, SelectsByGrantTypeNewestFirst) {
    Practice p;
    auto& c = p.t.context();
    EXPECT_EQ(CoreDataFetches::fetchPatientsFromCoreData(c, p.doctor, Permission::Own),
              (QList<Patient*>{p.own2, p.own1}));
    EXPECT_EQ(CoreDataFetches::fetchPatientsFromCoreData(c, p.doctor, Permission::Shared),
              QList<Patient*>{p.referred});
    EXPECT_EQ(CoreDataFetches::fetchPatientsFromCoreData(c, p.doctor, Permission::Any),
              (QList<Patient*>{p.own2, p.referred, p.own1}));
    EXPECT_EQ(CoreDataFetches::fetchPatientsFromCoreData(c, p.colleague, Permission::Any),
              QList<Patient*>{p.othersOnly});
    EXPECT_TRUE(CoreDataFetches::fetchPatientsFromCoreData(c, nullptr, Permission::Any).isEmpty());
}

// The first-screen decision asks only whether one row exists; it must agree with the list.
TEST(PatientQuery, ExistenceCheckAgreesWithTheList) {
    // A store with a doctor but no patients must answer false, both for that doctor and for a null
    // one.
    TestStore empty;
    auto* lone = empty.context().insert<Doctor>();
    ASSERT_TRUE(empty.context().save());
    EXPECT_FALSE(CoreDataFetches::hasPatientsInCoreData(empty.context(), lone, Permission::Any));
    EXPECT_FALSE(CoreDataFetches::hasPatientsInCoreData(empty.context(), nullptr, Permission::Any));

    Practice p;
    auto& c = p.t.context();
    auto* newcomer = c.insert<Doctor>();
    auto* deletedOnly = c.insert<Doctor>();
    // deletedOnly's sole grant is on the deleted patient, so it must count as having no patients.
    p.deleted->addOrUpdatePermissionWithUserOwner(deletedOnly, Permission::Own, deletedOnly);
    ASSERT_TRUE(c.save());
    const struct {
        const char* name;
        const User* doctor;
        int permission;
        bool expected;
    } cases[] = {
        {"own and referred", p.doctor, Permission::Any, true},
        {"own only", p.doctor, Permission::Own, true},
        {"referred only", p.doctor, Permission::Shared, true},
        {"colleague's own", p.colleague, Permission::Any, true},
        {"colleague has no referral", p.colleague, Permission::Shared, false},
        {"no grant at all", newcomer, Permission::Any, false},
        {"only a deleted patient", deletedOnly, Permission::Any, false},
    };
    // Each case is checked twice: against its expected answer, and against whether the full list
    // is empty.
    for (const auto& k : cases) {
        EXPECT_EQ(CoreDataFetches::hasPatientsInCoreData(c, k.doctor, k.permission), k.expected)
            << k.name;
        EXPECT_EQ(CoreDataFetches::hasPatientsInCoreData(c, k.doctor, k.permission),
                  !CoreDataFetches::fetchPatientsFromCoreData(c, k.doctor, k.permission).isEmpty())
            << k.name;
    }
    // A patient inserted but not yet saved counts: queries see pending edits.
    auto* fresh = Patient::patientWithEmail("fresh@x.org", "", c);
    // The grant is unsaved too, so the answer can only come from pending edits.
    fresh->addOrUpdatePermissionWithUserOwner(newcomer, Permission::Own, newcomer);
    EXPECT_TRUE(CoreDataFetches::hasPatientsInCoreData(c, newcomer, Permission::Any));
}

// Three unsaved moles: a and b share ssid -1 and differ by uuid, while c has ssid 55. The lookups
// must see them before any save.
TEST(IdentityLookup, UuidWinsOverAMissingPlatformId) {
    TestStore t;
    auto make = [&](qint64 ssid, const char* uuid) {
        auto* m = t.context().insert<Mole>();
        m->setSsid(ssid);
        m->setUuid(uuid);
        return m;
    };
    auto* a = make(-1, "UUID-A");
    auto* b = make(-1, "UUID-B");
    auto* c = make(55, "UUID-C");
    auto& ctx = t.context();
    // When the uuid matches, only that mole is returned (b, not a, although both have ssid -1).
    // When the uuid matches nothing, the ssid decides, so 55 with UUID-X still finds c.
    EXPECT_EQ(CoreDataUtil::managedObjectsWithType(ctx, "Mole", -1, "UUID-B"),
              QList<ManagedObject*>{b});
    EXPECT_EQ(CoreDataUtil::managedObjectsWithType(ctx, "Mole", 55, "UUID-X"),
              QList<ManagedObject*>{c});
    // Without a uuid, ssid -1 returns both a and b, in insertion order.
    EXPECT_EQ(CoreDataUtil::managedObjectsWithType(ctx, "Mole", -1), (QList<ManagedObject*>{a, b}));
    EXPECT_TRUE(CoreDataUtil::managedObjectExistWithType(ctx, "Mole", -1, "UUID-A"));
    EXPECT_FALSE(CoreDataUtil::managedObjectExistWithType(ctx, "Mole", -1, "UUID-Z"));
    EXPECT_TRUE(CoreDataUtil::managedObjectExistWithType(ctx, "Mole", 55));
    // ssid 99 matches nothing but UUID-A matches a, so the object exists; without a uuid, 99 finds
    // nothing.
    EXPECT_TRUE(CoreDataUtil::managedObjectExistWithType(ctx, "Mole", 99, "UUID-A"));
    EXPECT_FALSE(CoreDataUtil::managedObjectExistWithType(ctx, "Mole", 99));
    // The set form returns only c, since no mole has ssid 77. The id form maps each found ssid to
    // its object id.
    EXPECT_EQ(CoreDataUtil::managedObjectsWithType(ctx, "Mole", QSet<qint64>{55, 77}),
              QList<ManagedObject*>{c});
    const auto ids = CoreDataUtil::managedObjectIdsWithType(ctx, "Mole", {55});
    EXPECT_EQ(ids.value(55), c->objectId());
    // A raw predicate with a bound LIKE pattern matches all three uuids.
    EXPECT_EQ(CoreDataUtil::managedObjectsWithType(ctx, "Mole", "uuid LIKE ?", {"UUID-%"}).size(),
              3);
}

// The expected order is Arm before Back, then ascending locationX within each site. The deleted
// Arm mole at 0.1 would otherwise come first.
TEST(MoleQuery, GroupsByMainSiteThenLeftToRight) {
    TestStore t;
    auto* patient = Patient::patientWithEmail("a@b.org", "", t.context());
    auto mole = [&](const char* main, double x, bool gone = false) {
        auto* m = Mole::moleWithBodySite("site", "", patient, t.context());
        m->setBodySiteMain(main);
        m->setLocationX(x);
        m->setObjectDeleted(gone);
        return m;
    };
    auto* backRight = mole("Back", 0.7);
    auto* armLeft = mole("Arm", 0.2);
    auto* backLeft = mole("Back", 0.3);
    mole("Arm", 0.1, true);
    EXPECT_EQ(CoreDataFetches::fetchMolesFromCoreData(t.context(), patient),
              (QList<Mole*>{armLeft, backLeft, backRight}));
}

TEST(ChildQueries, CheckupsPhotographsAndLandmarkPictures) {
    TestStore t;
    auto* patient = Patient::patientWithEmail("a@b.org", "", t.context());
    auto* mole = Mole::moleWithBodySite("Chest", "", patient, t.context());
    auto* first = Checkup::checkupWithDate(day(1), mole, t.context());
    auto* gone = Checkup::checkupWithDate(day(2), mole, t.context());
    auto* third = Checkup::checkupWithDate(day(3), mole, t.context());
    gone->setObjectDeleted(true);
    // The deleted middle checkup is left out, and the rest come in date order.
    EXPECT_EQ(CoreDataFetches::fetchCheckupsFromCoreDataForMole(t.context(), mole),
              (QList<Checkup*>{first, third}));

    auto* older = BodyPartImage::bodyPartImageForPatient(patient, {4, -1, 1, "Back"});
    older->setDate(day(1));
    auto* newer = BodyPartImage::bodyPartImageForPatient(patient, {4, -1, 1, "Back"});
    newer->setDate(day(9));
    // Body-part pictures come newest first, so the day-9 picture precedes the day-1 one.
    EXPECT_EQ(CoreDataFetches::fetchBodyPartImages(t.context(), patient),
              (QList<BodyPartImage*>{newer, older}));

    QList<LandmarkItem*> items;
    // Orders 3, 1, 2 are created with the order-2 item on side 1, so side 0 must yield order 1
    // (items[1]) and then order 3 (items[0]).
    for (int order : {3, 1, 2}) {
        auto* item = t.context().insert<LandmarkItem>();
        item->setOrder(order);
        item->setSide(order == 2 ? 1 : 0);
        items << item;
    }
    EXPECT_EQ(CoreDataFetches::fetchSideLandmarkItems(t.context(), 0),
              (QList<LandmarkItem*>{items[1], items[0]}));
}

// The same doctor is found by email or by username. An empty name and a doctor flagged deleted
// both give null.
TEST(CurrentUser, IsFoundByEmailOrUsernameUnlessDeleted) {
    TestStore t;
    auto* doctor = t.context().insert<Doctor>();
    doctor->setEmail("dr@x.org");
    doctor->setUsername("drx");
    EXPECT_EQ(CoreDataUtil::userWithLoginName(t.context(), "dr@x.org"), doctor);
    EXPECT_EQ(CoreDataUtil::userWithLoginName(t.context(), "drx"), doctor);
    EXPECT_EQ(CoreDataUtil::userWithLoginName(t.context(), ""), nullptr);
    doctor->setObjectDeleted(true);
    EXPECT_EQ(CoreDataUtil::userWithLoginName(t.context(), "drx"), nullptr);
}

} // namespace
} // namespace cutivo

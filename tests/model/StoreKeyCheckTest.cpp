#include <gtest/gtest.h>

#include "TestStore.h"
#include "model/StoreKeyCheck.h"
#include "model/entities/Checkup.h"
#include "model/entities/Patient.h"
#include "model/store/StoreSchema.h"

namespace cutivo {
namespace {

using Result = StoreKeyCheck::Result;

TEST(StoreKeyCheck, AStoreWithoutEncryptedValuesTakesAnyKey) {
    test::TestStore t;
    t.context().insert<Checkup>(); // pictures absent: nothing encrypted
    ASSERT_TRUE(t.context().save());
    EXPECT_FALSE(StoreKeyCheck::hasEncryptedValues(t.context().store()));
    EXPECT_EQ(StoreKeyCheck::check(t.context().store(), "any key"), Result::NothingEncrypted);
}

// Stores written before the check value existed are judged by their own values; once recorded,
// the check value decides.
TEST(StoreKeyCheck, TheStoresOwnKeyMatchesAndAnotherDoesNot) {
    test::TestStore t;
    Patient::patientWithEmail("p@x.org", "", t.context())->setHealthNo("HN-1");
    ASSERT_TRUE(t.context().save());
    PersistentStore& store = t.context().store();
    EXPECT_TRUE(StoreKeyCheck::hasEncryptedValues(store));
    EXPECT_EQ(StoreKeyCheck::check(store, test::kTestPassword), Result::Matches);
    EXPECT_EQ(StoreKeyCheck::check(store, "another key"), Result::Mismatch);

    ASSERT_TRUE(StoreKeyCheck::record(store, test::kTestPassword));
    // With the check value the samples are no longer needed: even a store whose values are all
    // damaged tells its key.
    ASSERT_TRUE(store.database().execute(QStringLiteral("UPDATE Z_Patient SET healthNo = ?"),
                                         {QByteArray(82, 'x')}));
    EXPECT_EQ(StoreKeyCheck::check(store, test::kTestPassword), Result::Matches);
    EXPECT_EQ(StoreKeyCheck::check(store, "another key"), Result::Mismatch);
    // Once no encrypted value is left, the check value alone binds no key.
    ASSERT_TRUE(store.database().execute(QStringLiteral("UPDATE Z_Patient SET healthNo = NULL")));
    EXPECT_EQ(StoreKeyCheck::check(store, "another key"), Result::NothingEncrypted);
}

TEST(StoreKeyCheck, OneDamagedValueDoesNotCondemnTheKey) {
    test::TestStore t;
    auto* first = Patient::patientWithEmail("a@x.org", "", t.context());
    first->setHealthNo("HN-1");
    Patient::patientWithEmail("b@x.org", "", t.context())->setHealthNo("HN-2");
    ASSERT_TRUE(t.context().save());
    PersistentStore& store = t.context().store();
    ASSERT_TRUE(
        store.database().execute(QStringLiteral("UPDATE Z_Patient SET healthNo = ? WHERE id = ?"),
                                 {QByteArray(82, 'x'), first->objectId()}));
    EXPECT_EQ(StoreKeyCheck::check(store, test::kTestPassword), Result::Matches);
}

} // namespace
} // namespace cutivo

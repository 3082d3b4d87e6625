/*
 * Exercises SecretStore on a real key store: storing, looking up, replacing, listing and removing
 * secrets keyed by service and account. Each test is skipped unless it runs inside the throwaway
 * test keyring. Every fixture instance makes a random service name, and TearDown removes each
 * account listed under that name, so items left by a failing test do not stay behind.
 */
#include "security/SecretStore.h"

#include <QUuid>

#include <gtest/gtest.h>
#include "../support/TestKeyring.h"

namespace cutivo {
namespace {

// Each test uses a service of its own, so tests may run side by side on one key store.
class SecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::insideTestKeyring())
            GTEST_SKIP() << test::kNeedsTestKeyring;
    }
    void TearDown() override {
        // If listing fails, names is empty and nothing is removed; items under `service + "
        // other"` are not covered and need their own removal.
        const SecretStore::Accounts stored = SecretStore::accounts(service);
        for (const QString& account : stored.names)
            SecretStore::remove(service, account);
    }

    // The name is "Cutivo Test " followed by the 36-character UUID, so no two fixture instances
    // share a service.
    const QString service =
        QStringLiteral("Cutivo Test ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

TEST_F(SecretStoreTest, StoredSecretIsFoundByServiceAndAccount) {
    ASSERT_TRUE(SecretStore::store(service, "doctor@example.org", "s3cret"));
    ASSERT_TRUE(SecretStore::store(service, "nurse@example.org", "other"));

    const SecretStore::Lookup found = SecretStore::lookup(service, "doctor@example.org");
    EXPECT_EQ(found.status, SecretStore::Status::Found);
    EXPECT_EQ(found.secret, QStringLiteral("s3cret"));
    EXPECT_EQ(SecretStore::lookup(service, "nurse@example.org").secret, QStringLiteral("other"));

    // An unknown account gives Missing, which is distinct from the Unavailable status given when
    // the store cannot be reached.
    const SecretStore::Lookup otherAccount = SecretStore::lookup(service, "someone@example.org");
    EXPECT_EQ(otherAccount.status, SecretStore::Status::Missing);
    EXPECT_TRUE(otherAccount.secret.isEmpty());
    // The same account under another service is not found, so a lookup must match both the service
    // and the account.
    EXPECT_EQ(SecretStore::lookup(service + " other", "doctor@example.org").status,
              SecretStore::Status::Missing);
}

TEST_F(SecretStoreTest, StoringAgainReplacesTheSecret) {
    ASSERT_TRUE(SecretStore::store(service, "doctor", "first"));
    ASSERT_TRUE(SecretStore::store(service, "doctor", "second"));
    EXPECT_EQ(SecretStore::lookup(service, "doctor").secret, QStringLiteral("second"));
    // A second store for the same pair replaces the item rather than adding one, so exactly one
    // account is listed.
    EXPECT_EQ(SecretStore::accounts(service).names, QStringList{"doctor"});
}

TEST_F(SecretStoreTest, SecretsKeepEveryCharacter) {
    // Holds a tab, quotes, an SQL comment marker, non-Latin letters, a symbol and trailing spaces,
    // to show that nothing is trimmed or escaped on the way through.
    const QString secret = QStringLiteral("pä ss\twörd ✓ \"';--  ");
    ASSERT_TRUE(SecretStore::store(service, "ünïcode", secret));
    const SecretStore::Lookup found = SecretStore::lookup(service, "ünïcode");
    EXPECT_EQ(found.status, SecretStore::Status::Found);
    EXPECT_EQ(found.secret, secret);
    EXPECT_EQ(SecretStore::accounts(service).names, QStringList{"ünïcode"});
}

// Found with an empty secret differs from Missing only in its status, so callers cannot use
// emptiness to tell the two apart.
TEST_F(SecretStoreTest, AnEmptySecretIsFoundEmpty) {
    ASSERT_TRUE(SecretStore::store(service, "doctor", ""));
    const SecretStore::Lookup found = SecretStore::lookup(service, "doctor");
    EXPECT_EQ(found.status, SecretStore::Status::Found);
    EXPECT_TRUE(found.secret.isEmpty());
}

TEST_F(SecretStoreTest, AccountsListsOnlyThatService) {
    // A service with no items is ok with no names; compare the not-ok result when the store is
    // unavailable.
    const SecretStore::Accounts none = SecretStore::accounts(service);
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.names.isEmpty());

    ASSERT_TRUE(SecretStore::store(service, "first@example.org", "a"));
    ASSERT_TRUE(SecretStore::store(service, "second@example.org", "b"));
    ASSERT_TRUE(SecretStore::store(service + " other", "third@example.org", "c"));

    SecretStore::Accounts listed = SecretStore::accounts(service);
    EXPECT_TRUE(listed.ok);
    // Sorted before comparing, because the test does not rely on the order in which accounts come
    // back.
    listed.names.sort();
    EXPECT_EQ(listed.names, (QStringList{"first@example.org", "second@example.org"}));
    // TearDown clears only `service`, so the item under the second service is removed here.
    EXPECT_TRUE(SecretStore::remove(service + " other", "third@example.org"));
}

TEST_F(SecretStoreTest, RemoveLeavesOtherAccountsAndIsQuietWhenNothingIsLeft) {
    ASSERT_TRUE(SecretStore::store(service, "gone", "a"));
    ASSERT_TRUE(SecretStore::store(service, "kept", "b"));

    EXPECT_TRUE(SecretStore::remove(service, "gone"));
    EXPECT_EQ(SecretStore::lookup(service, "gone").status, SecretStore::Status::Missing);
    EXPECT_EQ(SecretStore::lookup(service, "kept").secret, QStringLiteral("b"));
    EXPECT_EQ(SecretStore::accounts(service).names, QStringList{"kept"});
    // Removing an account that is already gone still returns true.
    EXPECT_TRUE(SecretStore::remove(service, "gone"));
}

} // namespace
} // namespace cutivo

/*
 * Exercises KeychainCredentials against a live Secret Service, skipping unless the test keyring
 * wrapper is running. Both services the class uses are emptied before and after each test, so
 * stored logins do not leak between tests. A login is kept as both the current entry and an
 * offline entry, and logout drops only the current one. An offline check must match the password
 * exactly, and then makes that login current again.
 */
#include <gtest/gtest.h>

#include "core/KeychainCredentials.h"
#include "security/SecretStore.h"
#include "../support/TestKeyring.h"

namespace cutivo {
namespace {

// These run against the Secret Service of the test wrapper.
class KeychainCredentialsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::insideTestKeyring()) {
            GTEST_SKIP() << test::kNeedsTestKeyring;
        }
        clear();
    }
    void TearDown() override { clear(); }
    // Removes every account under both the user and offline services.
    static void clear() {
        for (const char* service : {KeychainCredentials::kUserService, KeychainCredentials::kOfflineService}) {
            for (const QString& account : SecretStore::accounts(service).names) {
                SecretStore::remove(service, account);
            }
        }
    }
};

TEST_F(KeychainCredentialsTest, LoginIsStoredTwiceAndLogoutKeepsTheOfflineEntry) {
    EXPECT_EQ(KeychainCredentials::getUsernameFromKeychain(), "");
    // The trailing space is part of the password, and the offline checks below rely on it.
    ASSERT_TRUE(KeychainCredentials::storeLogin("dr@x.org", "s3cret "));
    EXPECT_EQ(KeychainCredentials::getUsernameFromKeychain(), "dr@x.org");
    EXPECT_EQ(KeychainCredentials::getPasswordFromKeychain(), "s3cret ");
    ASSERT_TRUE(KeychainCredentials::clearCurrentUserKeychainPassword());
    EXPECT_EQ(KeychainCredentials::getUsernameFromKeychain(), "");
    EXPECT_EQ(KeychainCredentials::getPasswordFromKeychain(), "");
    // Offline login compares the password as typed, and restores the current login.
    EXPECT_FALSE(KeychainCredentials::offlineAuthenticationUserName("dr@x.org", "s3cret"));
    EXPECT_TRUE(KeychainCredentials::offlineAuthenticationUserName("dr@x.org", "s3cret "));
    EXPECT_EQ(KeychainCredentials::getPasswordFromKeychain(), "s3cret ");
}

// Storing a second login makes it current but keeps the first available offline. A password from
// the other account, or an unknown account, is refused.
TEST_F(KeychainCredentialsTest, EitherOfTwoStoredAccountsLogsInOffline) {
    ASSERT_TRUE(KeychainCredentials::storeLogin("first@x.org", "one"));
    ASSERT_TRUE(KeychainCredentials::storeLogin("second@x.org", "two"));
    EXPECT_EQ(KeychainCredentials::getUsernameFromKeychain(), "second@x.org");
    EXPECT_TRUE(KeychainCredentials::offlineAuthenticationUserName("first@x.org", "one"));
    EXPECT_TRUE(KeychainCredentials::offlineAuthenticationUserName("second@x.org", "two"));
    EXPECT_FALSE(KeychainCredentials::offlineAuthenticationUserName("first@x.org", "two"));
    EXPECT_FALSE(KeychainCredentials::offlineAuthenticationUserName("third@x.org", "one"));
}

} // namespace
} // namespace cutivo

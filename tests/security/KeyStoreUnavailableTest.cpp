/*
 * Checks that when no session bus can be reached, every SecretStore call reports failure instead
 * of an empty but successful answer, and that AtRestKey then declines to create a key. The suite
 * sets the bus address once, before any test runs. <cstdlib> supplies setenv.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "security/AtRestKey.h"
#include "security/SecretStore.h"

namespace cutivo {
namespace {

// The session bus is switched off for this whole program before libsecret is first used.
class KeyStoreUnavailableTest : public ::testing::Test {
protected:
    // Passing 1 as the overwrite flag replaces any address already in the environment, so the
    // disabled address wins.
    static void SetUpTestSuite() { setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1); }
};

TEST_F(KeyStoreUnavailableTest, OperationsFailInsteadOfReportingNothingStored) {
    const SecretStore::Lookup found = SecretStore::lookup("Cutivo Service", "doctor@example.org");
    EXPECT_EQ(found.status, SecretStore::Status::Unavailable);
    // Callers must go by the status: the secret is empty here just as it is for an account that is
    // simply missing.
    EXPECT_TRUE(found.secret.isEmpty());
    EXPECT_FALSE(SecretStore::store("Cutivo Service", "doctor@example.org", "s3cret"));
    EXPECT_FALSE(SecretStore::remove("Cutivo Service", "doctor@example.org"));
    const SecretStore::Accounts accounts = SecretStore::accounts("Cutivo Service");
    EXPECT_FALSE(accounts.ok);
    EXPECT_TRUE(accounts.names.isEmpty());
}

// The second check matters: an unreadable store must not be taken for an empty one, or a fresh key
// would replace the stored one.
TEST_F(KeyStoreUnavailableTest, AtRestKeyIsNotGeneratedWhenTheKeyStoreCannotBeRead) {
    LogCapture log;
    EXPECT_FALSE(AtRestKey::deviceRandomKey().has_value());
    EXPECT_TRUE(log.contains("deviceRandomKey cannot read the key store"));
    EXPECT_FALSE(log.contains("is being generated"));
}

} // namespace
} // namespace cutivo

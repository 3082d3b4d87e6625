/*
 * Tests the device key used for at-rest encryption. A key is 32 random bytes written as 44 base64
 * characters. deviceRandomKey reads it from SecretStore, or, when allowed, makes one, stores it
 * and logs a warning that names no key. The fixture gives each test a fresh service name, skips
 * outside the test keyring and removes that item afterwards. The tests cover a missing item, an
 * empty item, an existing item, refused creation, replaceKey and the application's fixed item
 * name.
 */
#include "security/AtRestKey.h"

#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "security/SecretStore.h"
#include "../support/TestKeyring.h"

namespace cutivo {
namespace {

// The log line expected whenever deviceRandomKey has to generate and store a new key.
constexpr const char* kGeneratedWarning = "MyWarning: deviceRandomKey is being generated";

bool isDeviceKey(const QString& key) {
    // 43 base64 characters and one '=' make 44, exactly the length of 32 encoded bytes.
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]{43}=$"));
    // The strict decode also rejects text that matches the pattern but is not valid base64, and
    // the size check pins the key to 32 bytes.
    return base64.match(key).hasMatch() &&
           QByteArray::fromBase64(key.toLatin1(), QByteArray::AbortOnBase64DecodingErrors).size() ==
               32;
}

TEST(AtRestKeyGenerationTest, KeysAre44CharactersOf32RandomBytes) {
    const auto first = AtRestKey::generateDeviceRandomKey();
    const auto second = AtRestKey::generateDeviceRandomKey();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(isDeviceKey(*first)) << first->toStdString();
    // Two calls in a row must give different keys, since each draws fresh random bytes.
    EXPECT_NE(*first, *second);
}

class AtRestKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These tests write real secret-store items, so they run only inside the test keyring.
        if (!test::insideTestKeyring())
            GTEST_SKIP() << test::kNeedsTestKeyring;
    }
    void TearDown() override { SecretStore::remove(service, account); }

    // A UUID in the service name keeps each test's item apart from the others and from the
    // application's own item.
    const QString service =
        QStringLiteral("Cutivo Hash Test ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString account = QStringLiteral("CutivoAccount");
};

TEST_F(AtRestKeyTest, KeyIsCreatedOnceThenReadBack) {
    LogCapture log;
    const auto created = AtRestKey::deviceRandomKey(service, account);
    ASSERT_TRUE(created.has_value());
    EXPECT_TRUE(isDeviceKey(*created));
    EXPECT_TRUE(log.contains(kGeneratedWarning));
    EXPECT_EQ(SecretStore::lookup(service, account).secret, *created);

    LogCapture laterLog;
    // Later calls read back the stored item and log no generation warning.
    EXPECT_EQ(AtRestKey::deviceRandomKey(service, account), created);
    EXPECT_EQ(AtRestKey::deviceRandomKey(service, account), created);
    EXPECT_FALSE(laterLog.contains(kGeneratedWarning));
    // Searches the first capture, which spans the creation, for the key text.
    EXPECT_FALSE(log.contains(created->toStdString())) << "the key must never be logged";
}

TEST_F(AtRestKeyTest, AnExistingKeyIsReturnedAsStored) {
    // A stored value that is not in the device-key format is still returned unchanged, so keys
    // read from earlier releases stay usable.
    ASSERT_TRUE(SecretStore::store(service, account, "kept from an earlier release"));
    EXPECT_EQ(AtRestKey::deviceRandomKey(service, account),
              QStringLiteral("kept from an earlier release"));
}

TEST_F(AtRestKeyTest, AnEmptyItemIsReplacedByANewKey) {
    // An empty secret counts as no key: a new one is generated, logged and written over it.
    ASSERT_TRUE(SecretStore::store(service, account, ""));
    LogCapture log;
    const auto key = AtRestKey::deviceRandomKey(service, account);
    ASSERT_TRUE(key.has_value());
    EXPECT_TRUE(isDeviceKey(*key));
    EXPECT_TRUE(log.contains(kGeneratedWarning));
    EXPECT_EQ(SecretStore::lookup(service, account).secret, *key);
}

TEST_F(AtRestKeyTest, WithoutLeaveToCreateAMissingKeyStaysMissing) {
    LogCapture log;
    // With creation refused, a missing item yields nullopt and the store is left untouched.
    EXPECT_FALSE(AtRestKey::deviceRandomKey(service, account, false).has_value());
    EXPECT_FALSE(log.contains(kGeneratedWarning));
    EXPECT_EQ(SecretStore::lookup(service, account).status, SecretStore::Status::Missing);
    ASSERT_TRUE(AtRestKey::replaceKey(service, account, "imported-key"));
    EXPECT_EQ(AtRestKey::deviceRandomKey(service, account, false), QStringLiteral("imported-key"));
    // A value containing a space is refused, and the key stored before stays in place, as the next
    // line checks.
    EXPECT_FALSE(AtRestKey::replaceKey(service, account, "has a space"));
    EXPECT_EQ(SecretStore::lookup(service, account).secret, "imported-key");
}

TEST_F(AtRestKeyTest, TheApplicationItemIsKeptUnderItsFixedName) {
    // With no arguments the fixed service "Cutivo Hash Service" and account "CutivoAccount" are
    // used, and not the fixture's service.
    const auto key = AtRestKey::deviceRandomKey();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(AtRestKey::deviceRandomKey(), key);
    const SecretStore::Lookup stored =
        SecretStore::lookup(QStringLiteral("Cutivo Hash Service"), QStringLiteral("CutivoAccount"));
    EXPECT_EQ(stored.status, SecretStore::Status::Found);
    EXPECT_EQ(stored.secret, *key);
}

} // namespace
} // namespace cutivo

/*
 * Tests PairingCode, which keeps a four-digit pairing code in DataStorage preferences. Generation
 * fills in a code in 1000 to 9999 only when the stored value is zero or negative, reset sets it
 * back to 0, and serviceType builds a service type name from the digits.
 */
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/DataStorage.h"
#include "link/PairingCode.h"

namespace cutivo {
namespace {

// dir is declared first, so the directory for the storage file exists before storage is built.
struct Preferences {
    QTemporaryDir dir;
    DataStorage storage{dir.filePath(QStringLiteral("prefs.ini"))};
};

TEST(PairingCodeTest, GeneratesAStoredCodeWhenNoneExists) {
    for (int stored : {0, -5}) {
        Preferences preferences;
        preferences.storage.setFourDigitNumber(stored);
        PairingCode::generateFourDigitCode(preferences.storage);
        const int code = PairingCode::getFourDigitCode(preferences.storage);
        EXPECT_GE(code, 1000);
        EXPECT_LE(code, 9999);
        // A fresh DataStorage on the same file reads the same code, so generation wrote it to the
        // file.
        DataStorage reread(preferences.dir.filePath(QStringLiteral("prefs.ini")));
        EXPECT_EQ(PairingCode::getFourDigitCode(reread), code);
    }
}

TEST(PairingCodeTest, KeepsAnExistingCodeUntilReset) {
    Preferences preferences;
    // A positive stored code is kept by generation and replaced only by reset.
    preferences.storage.setFourDigitNumber(4321);
    PairingCode::generateFourDigitCode(preferences.storage);
    EXPECT_EQ(PairingCode::getFourDigitCode(preferences.storage), 4321);
    PairingCode::resetFourDigitCode(preferences.storage);
    EXPECT_EQ(PairingCode::getFourDigitCode(preferences.storage), 0);
}

TEST(PairingCodeTest, ServiceTypeCarriesTheDigitsDirectly) {
    // The code's digits go into the service type name unchanged.
    EXPECT_EQ(PairingCode::serviceType(1234), QStringLiteral("_Nevalo1234._tcp"));
}

} // namespace
} // namespace cutivo

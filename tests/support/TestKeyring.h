#pragma once

#include <QtGlobal>

namespace cutivo::test {

// Tests that write, replace or clear key store items run only inside
// scripts/with-test-services.sh, which sets CUTIVO_TEST_KEYRING=1 once its throwaway keyring is
// unlocked. Anywhere else (a desktop session) they would touch the user's own login and key.
inline bool insideTestKeyring() {
    return qEnvironmentVariable("CUTIVO_TEST_KEYRING") == QLatin1String("1") &&
           !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

inline constexpr const char* kNeedsTestKeyring =
    "writes key store items: runs only in the throwaway keyring of "
    "scripts/with-test-services.sh (CUTIVO_TEST_KEYRING=1)";

} // namespace cutivo::test

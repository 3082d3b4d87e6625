#pragma once

#include <optional>

#include <QString>

namespace cutivo {

// The machine's at-rest key: the password every encrypted value of the store is
// encrypted with. It is created once per machine and user and kept in the key store.
// Nothing here caches; the application object reads it once per process.
class AtRestKey {
public:
    static constexpr const char* kService = "Cutivo Hash Service";
    static constexpr const char* kAccount = "CutivoAccount";

    // The stored key when non-empty. When the item is missing or empty: a warning, a new
    // key, stored and returned. When the key store cannot be read, or the new key cannot
    // be stored: an error and no key (never a key that is not kept).
    static std::optional<QString> deviceRandomKey();
    // The same for another key store item (tests use their own).
    static std::optional<QString> deviceRandomKey(const QString& service, const QString& account);

    // 32 bytes from the secure random source as 44 characters of standard Base64.
    static std::optional<QString> generateDeviceRandomKey();
};

} // namespace cutivo

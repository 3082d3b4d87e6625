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

    // The stored key when non-empty. When the item is missing or empty and `mayCreate` is set:
    // a warning, a new key, stored and returned; without `mayCreate` (the store already holds
    // values encrypted under a key) no key. When the key store cannot be read, or the new key
    // cannot be stored: an error and no key (never a key that is not kept).
    static std::optional<QString> deviceRandomKey(bool mayCreate = true);
    // The same for another key store item (tests use their own).
    static std::optional<QString> deviceRandomKey(const QString& service, const QString& account,
                                                  bool mayCreate = true);

    // Replaces the item's key (an imported one); false when the key store refused.
    static bool replaceKey(const QString& service, const QString& account, const QString& key);

    // A key as the key store or a key file may hold it: 1 to kMaxKeyLength printable
    // characters (keys of earlier releases are not all of the Base64 form).
    static constexpr int kMaxKeyLength = 512;
    static bool isAcceptableKey(const QString& key);

    // 32 bytes from the secure random source as 44 characters of standard Base64.
    static std::optional<QString> generateDeviceRandomKey();
};

} // namespace cutivo

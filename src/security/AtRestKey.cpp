#include "security/AtRestKey.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "log/Log.h"
#include "security/SecretStore.h"

namespace cutivo {

namespace {
constexpr int kKeyBytes = 32;
}

std::optional<QString> AtRestKey::deviceRandomKey(bool mayCreate) {
    return deviceRandomKey(QString::fromLatin1(kService), QString::fromLatin1(kAccount), mayCreate);
}

std::optional<QString> AtRestKey::deviceRandomKey(const QString& service, const QString& account,
                                                  bool mayCreate) {
    const SecretStore::Lookup stored = SecretStore::lookup(service, account);
    if (stored.status == SecretStore::Status::Unavailable) {
        // A key store that cannot be read may still hold the key: a new one would make
        // every stored value unreadable.
        LOG_ERROR("MyError: deviceRandomKey cannot read the key store");
        return std::nullopt;
    }
    if (stored.status == SecretStore::Status::Found && !stored.secret.isEmpty())
        return stored.secret;
    if (!mayCreate) {
        // Values already stored were encrypted under a key this item no longer holds: a new
        // key would leave them unreadable and write new ones under a second key.
        LOG_ERROR("MyError: deviceRandomKey is missing from the key store");
        return std::nullopt;
    }

    LOG_WARNING("MyWarning: deviceRandomKey is being generated");
    auto key = generateDeviceRandomKey();
    if (!key) {
        LOG_ERROR("MyError: deviceRandomKey found no secure random source");
        return std::nullopt;
    }
    if (!SecretStore::store(service, account, *key)) {
        LOG_ERROR("MyError: deviceRandomKey could not be stored");
        return std::nullopt;
    }
    return key;
}

bool AtRestKey::replaceKey(const QString& service, const QString& account, const QString& key) {
    if (!isAcceptableKey(key)) {
        return false;
    }
    return SecretStore::store(service, account, key);
}

bool AtRestKey::isAcceptableKey(const QString& key) {
    if (key.isEmpty() || key.size() > kMaxKeyLength) {
        return false;
    }
    for (const QChar c : key) {
        if (!c.isPrint() || c.isSpace()) {
            return false;
        }
    }
    return true;
}

std::optional<QString> AtRestKey::generateDeviceRandomKey() {
    QByteArray bytes(kKeyBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), kKeyBytes) != 1)
        return std::nullopt;
    const QString key = QString::fromLatin1(bytes.toBase64());
    OPENSSL_cleanse(bytes.data(), kKeyBytes);
    return key;
}

} // namespace cutivo

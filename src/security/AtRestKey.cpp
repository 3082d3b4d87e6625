#include "security/AtRestKey.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "log/Log.h"
#include "security/SecretStore.h"

namespace cutivo {

namespace {
constexpr int kKeyBytes = 32;
}

std::optional<QString> AtRestKey::deviceRandomKey() {
    return deviceRandomKey(QString::fromLatin1(kService), QString::fromLatin1(kAccount));
}

std::optional<QString> AtRestKey::deviceRandomKey(const QString& service, const QString& account) {
    const SecretStore::Lookup stored = SecretStore::lookup(service, account);
    if (stored.status == SecretStore::Status::Unavailable) {
        // A key store that cannot be read may still hold the key: a new one would make
        // every stored value unreadable.
        LOG_ERROR("MyError: deviceRandomKey cannot read the key store");
        return std::nullopt;
    }
    if (stored.status == SecretStore::Status::Found && !stored.secret.isEmpty())
        return stored.secret;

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

std::optional<QString> AtRestKey::generateDeviceRandomKey() {
    QByteArray bytes(kKeyBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), kKeyBytes) != 1)
        return std::nullopt;
    const QString key = QString::fromLatin1(bytes.toBase64());
    OPENSSL_cleanse(bytes.data(), kKeyBytes);
    return key;
}

} // namespace cutivo

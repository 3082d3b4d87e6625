/*
 * Decides which at-rest key this process uses and caches the decision in state_ and key_. resolve
 * reads the key from the injected source or the platform key store, checks it against the store
 * through StoreKeyCheck, and creates a new random key only when the store holds no encrypted
 * values. Missing and Different stick: key() and resolve() return at once until reset() or
 * importFrom, and onLost_ fires on the resolution that reaches them. Locked and Unresolved are
 * tried again on the next call.
 */
#include "app/AtRestKeyKeeper.h"

#include "app/AtRestKeyFile.h"
#include "log/Log.h"
#include "model/StoreKeyCheck.h"
#include "security/AtRestKey.h"
#include "security/SecretStore.h"

namespace cutivo {

AtRestKeyKeeper::Item AtRestKeyKeeper::applicationItem() {
    return {QString::fromLatin1(AtRestKey::kService), QString::fromLatin1(AtRestKey::kAccount)};
}

AtRestKeyKeeper::AtRestKeyKeeper(std::function<PersistentStore*()> store, AtRestPassword injected,
                                 Item item)
    : store_(std::move(store))
    , injected_(std::move(injected))
    , item_(std::move(item)) {}

std::optional<QString> AtRestKeyKeeper::key() {
    if (state_ == State::Ready) {
        return key_;
    }
    if (isLost()) {
        return std::nullopt;
    }
    return resolve() == State::Ready ? key_ : std::nullopt;
}

void AtRestKeyKeeper::reset() {
    state_ = State::Unresolved;
    key_.reset();
}

AtRestKeyKeeper::State AtRestKeyKeeper::accept(const QString& key, PersistentStore* store) {
    // With no store the check is Unknown and the key is taken unchecked. A Mismatch rejects it as
    // Different and leaves key_ as it was.
    const StoreKeyCheck::Result check =
        store != nullptr ? StoreKeyCheck::check(*store, key) : StoreKeyCheck::Result::Unknown;
    if (check == StoreKeyCheck::Result::Mismatch) {
        LOG_ERROR("The key store's at-rest key does not open the store's values");
        return State::Different;
    }
    // The key is recorded only when the check gave a definite answer, so a store is not marked
    // with a key that was never checked against it.
    if (store != nullptr && check != StoreKeyCheck::Result::Unknown) {
        StoreKeyCheck::record(*store, key);
    }
    key_ = key;
    return State::Ready;
}

AtRestKeyKeeper::State AtRestKeyKeeper::resolve() {
    if (state_ == State::Ready || isLost()) {
        return state_;
    }
    // An empty store_ and a store_ that returns null both mean there is no store to check against
    // yet.
    PersistentStore* store = store_ ? store_() : nullptr;
    State next = State::Locked;
    // The injected source never creates a key: when it returns none, the state is Locked.
    if (injected_) {
        const auto key = injected_();
        next = key ? accept(*key, store) : State::Locked;
    } else {
        const SecretStore::Lookup stored = SecretStore::lookup(item_.service, item_.account);
        if (stored.status == SecretStore::Status::Unavailable) {
            next = State::Locked;
        } else if (stored.status == SecretStore::Status::Found && !stored.secret.isEmpty()) {
            next = accept(stored.secret, store);
        } else if (store == nullptr || StoreKeyCheck::hasEncryptedValues(*store)) {
            // No store to check yet, or values that only the lost key opens: make no key.
            next = store == nullptr ? State::Unresolved : State::Missing;
            if (next == State::Missing) {
                LOG_ERROR("The key store no longer holds the store's at-rest key");
            }
        } else {
            // Reached only when the key store has no usable item and the store holds nothing
            // encrypted, so no existing value depends on a previous key. If creation fails, the
            // state is Locked.
            const auto created = AtRestKey::deviceRandomKey(item_.service, item_.account, true);
            next = created ? accept(*created, store) : State::Locked;
        }
    }
    state_ = next;
    if (isLost() && onLost_) {
        onLost_(state_);
    }
    return state_;
}

AtRestKeyKeeper::ImportResult AtRestKeyKeeper::importFrom(const QString& path, QString* error) {
    const auto key = AtRestKeyFile::read(path, error);
    if (!key) {
        return ImportResult::Unreadable;
    }
    PersistentStore* store = store_ ? store_() : nullptr;
    if (store != nullptr && StoreKeyCheck::check(*store, *key) == StoreKeyCheck::Result::Mismatch) {
        if (error != nullptr) {
            *error = QStringLiteral("the key in the file does not open this store");
        }
        return ImportResult::DoesNotOpenStore;
    }
    // With an injected source the key store is not written; the imported key lives only in memory.
    if (!injected_ && !AtRestKey::replaceKey(item_.service, item_.account, *key)) {
        if (error != nullptr) {
            *error = QStringLiteral("the key store refused the key");
        }
        return ImportResult::KeyStoreRefused;
    }
    LOG_WARNING("An at-rest key was imported from a file");
    // The state is cleared so accept decides afresh. accept runs the store check again and records
    // the key when the check is definite.
    state_ = State::Unresolved;
    key_.reset();
    state_ = accept(*key, store);
    return ImportResult::Imported;
}

bool AtRestKeyKeeper::exportTo(const QString& path, QString* error) {
    // key() may resolve first, so an export can itself create a key for an empty store or fire the
    // lost handler.
    const auto current = key();
    if (!current) {
        if (error != nullptr) {
            *error = QStringLiteral("the key store does not hold a usable key");
        }
        return false;
    }
    if (!AtRestKeyFile::write(path, *current, error)) {
        return false;
    }
    LOG_WARNING("The at-rest key was exported to a file");
    return true;
}

} // namespace cutivo

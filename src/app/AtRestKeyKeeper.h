#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "model/transform/AtRestPassword.h"

namespace cutivo {

class PersistentStore;

// The at-rest key of this process and the decision about it: read from the key store, checked
// against the store before it is used, created only for a store that holds nothing encrypted.
// A key store that lost the key (or holds another one) while the store holds encrypted values is
// reported, never papered over with a new key.
class AtRestKeyKeeper {
public:
    enum class State {
        Unresolved,
        // The key is known and opens the store.
        Ready,
        // The key store cannot be read (locked or unreachable): nothing can be encrypted now.
        Locked,
        // The key store holds no key while the store holds encrypted values.
        Missing,
        // The key store holds a key that does not open the store's values.
        Different,
    };

    struct Item {
        QString service;
        QString account;
    };
    static Item applicationItem();

    enum class ImportResult { Imported, Unreadable, DoesNotOpenStore, KeyStoreRefused };

    // `store` gives the open store (or null); `injected` replaces the key store (tests).
    AtRestKeyKeeper(std::function<PersistentStore*()> store, AtRestPassword injected = {},
                    Item item = applicationItem());

    // The key when ready; resolves it first when it was not yet (or the key store was locked).
    std::optional<QString> key();
    State resolve();
    State state() const { return state_; }
    bool isLost() const { return state_ == State::Missing || state_ == State::Different; }
    // Forgets the decision (after the store was set aside, or the key store unlocked).
    void reset();

    // Called when a resolution finds the key lost.
    void setLostHandler(std::function<void(State)> handler) { onLost_ = std::move(handler); }

    // Takes a key from a key file: it must open the store's values (when there are any); then it
    // replaces the key store's item and the keeper is ready.
    ImportResult importFrom(const QString& path, QString* error = nullptr);
    // Writes the ready key to an owner-only file.
    bool exportTo(const QString& path, QString* error = nullptr);

private:
    State accept(const QString& key, PersistentStore* store);

    std::function<PersistentStore*()> store_;
    AtRestPassword injected_;
    Item item_;
    State state_ = State::Unresolved;
    std::optional<QString> key_;
    std::function<void(State)> onLost_;
};

} // namespace cutivo

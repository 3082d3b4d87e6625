#pragma once

#include <QString>

namespace cutivo {

class PersistentStore;

// Tells whether an at-rest key is the one a store's encrypted values were written with, before
// anything is written under it. The store keeps a small value encrypted under its key in its
// metadata; a store written before that value existed is judged by a few of its own values.
class StoreKeyCheck {
public:
    enum class Result {
        // The key opens the store's values.
        Matches,
        // The store holds encrypted values the key does not open.
        Mismatch,
        // Nothing in the store is encrypted yet: any key will do.
        NothingEncrypted,
        // The store could not be read.
        Unknown,
    };

    static constexpr int kSampleSize = 8;

    static Result check(PersistentStore& store, const QString& key);
    // Whether any picture or secure value is stored (the check value aside).
    static bool hasEncryptedValues(PersistentStore& store);
    // Keeps a check value for this key in the store's metadata.
    static bool record(PersistentStore& store, const QString& key);

private:
    static Result checkSamples(PersistentStore& store, const QString& key);
};

} // namespace cutivo

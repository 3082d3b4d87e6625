/*
 * LRU cache of PBKDF2 keys: a std::list keeps entries most recent first, and a QHash maps each
 * lookup to its list iterator, both guarded by mutex_. The lookup is an HMAC-SHA256 of the
 * password under a random per-cache pepper, followed by the salt and the iteration count's raw
 * bytes, so the password is not kept. key() moves hits to the front, derives misses outside the
 * lock and evicts from the back, wiping entries as they leave.
 */
#include "security/DerivedKeyCache.h"

#include <algorithm>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "security/EncryptedData.h"

namespace cutivo {

namespace {

constexpr int kPepperSize = 32;

void cleanse(QByteArray& bytes) {
    if (!bytes.isEmpty()) {
        OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    }
}

// A copy that shares no storage with the original, so wiping one leaves the other alone.
QByteArray deepCopy(const QByteArray& bytes) {
    return QByteArray(bytes.constData(), bytes.size());
}

} // namespace

// A capacity of 0 or less still caches one key.
DerivedKeyCache::DerivedKeyCache(int capacity)
    : capacity_(std::max(1, capacity))
    , pepper_(kPepperSize, Qt::Uninitialized) {
    if (RAND_bytes(reinterpret_cast<unsigned char*>(pepper_.data()), kPepperSize) != 1) {
        pepper_.clear(); // fingerprints are then plain HMACs with an empty key; still per salt
    }
}

DerivedKeyCache::~DerivedKeyCache() {
    clear();
    cleanse(pepper_);
}

QByteArray DerivedKeyCache::lookupOf(const QString& password, const QByteArray& salt,
                                     int iterations) const {
    QByteArray passwordBytes = password.toUtf8();
    // When the HMAC fails, the empty lookup makes key() bypass the cache and derive directly.
    QByteArray lookup(32, Qt::Uninitialized);
    unsigned int size = 0;
    const bool ok = HMAC(EVP_sha256(), pepper_.constData(), static_cast<int>(pepper_.size()),
                         reinterpret_cast<const unsigned char*>(passwordBytes.constData()),
                         static_cast<size_t>(passwordBytes.size()),
                         reinterpret_cast<unsigned char*>(lookup.data()), &size) != nullptr &&
                    size == 32;
    cleanse(passwordBytes);
    if (!ok) {
        return {};
    }
    lookup.append(salt);
    // The count is appended in native byte order, which is enough because lookups are only
    // compared within this cache.
    lookup.append(reinterpret_cast<const char*>(&iterations), sizeof(iterations));
    return lookup;
}

void DerivedKeyCache::wipe(Entry& entry) {
    cleanse(entry.key);
    cleanse(entry.lookup);
}

std::optional<QByteArray> DerivedKeyCache::key(const QString& password, const QByteArray& salt,
                                               int iterations) {
    QByteArray lookup = lookupOf(password, salt, iterations);
    if (lookup.isEmpty()) {
        return EncryptedData::deriveKey(password, salt, iterations);
    }
    {
        std::lock_guard lock(mutex_);
        const auto found = index_.constFind(lookup);
        if (found != index_.cend()) {
            // splice relinks the node without invalidating iterators, so the iterator stored in
            // index_ stays valid.
            entries_.splice(entries_.begin(), entries_, found.value());
            cleanse(lookup);
            // QByteArray shares storage on copy; a deep copy lets the caller wipe its key without
            // touching the cached one.
            return deepCopy(entries_.front().key);
        }
    }
    // Derived outside the lock: other threads keep reading meanwhile (two threads may derive
    // the same key once each; the second finds the first's entry).
    auto derived = EncryptedData::deriveKey(password, salt, iterations);
    if (!derived) {
        cleanse(lookup);
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    ++derivations_;
    // Checked again because another thread may have inserted the same lookup while this one
    // derived; derivations_ still counts both.
    if (!index_.contains(lookup)) {
        entries_.push_front(Entry{deepCopy(lookup), deepCopy(*derived)});
        index_.insert(entries_.front().lookup, entries_.begin());
        // Each entry leaves the index before it is wiped: this drops the hash's shared reference
        // to the lookup bytes, so the wipe overwrites the only copy and the removal still finds
        // the unwiped key. clear() keeps the same order.
        while (static_cast<int>(entries_.size()) > capacity_) {
            Entry& oldest = entries_.back();
            index_.remove(oldest.lookup);
            wipe(oldest);
            entries_.pop_back();
        }
    }
    cleanse(lookup);
    return derived;
}

void DerivedKeyCache::clear() {
    std::lock_guard lock(mutex_);
    index_.clear();
    for (Entry& entry : entries_) {
        wipe(entry);
    }
    entries_.clear();
}

int DerivedKeyCache::size() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(entries_.size());
}

quint64 DerivedKeyCache::derivations() const {
    std::lock_guard lock(mutex_);
    return derivations_;
}

} // namespace cutivo

#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <list>
#include <mutex>
#include <optional>

namespace cutivo {

// PBKDF2 keys derived once and reused: an entry is found only by the same password, the same
// salt and the same iteration count. Bounded (least recently used out); every key and password
// fingerprint is overwritten when it leaves. Safe to use from several threads.
class DerivedKeyCache {
public:
    static constexpr int kDefaultCapacity = 1024;

    explicit DerivedKeyCache(int capacity = kDefaultCapacity);
    ~DerivedKeyCache();
    DerivedKeyCache(const DerivedKeyCache&) = delete;
    DerivedKeyCache& operator=(const DerivedKeyCache&) = delete;

    // The 32-byte key (a copy of its own, for the caller to wipe); none when derivation fails.
    std::optional<QByteArray> key(const QString& password, const QByteArray& salt, int iterations);

    void clear();
    int size() const;
    int capacity() const { return capacity_; }
    // Derivations made so far (cache misses), for measurements and tests.
    quint64 derivations() const;

private:
    struct Entry {
        QByteArray lookup; // fingerprint + salt + iteration count
        QByteArray key;
    };
    QByteArray lookupOf(const QString& password, const QByteArray& salt, int iterations) const;
    static void wipe(Entry& entry);

    const int capacity_;
    QByteArray pepper_; // random per cache: fingerprints here match nothing elsewhere
    mutable std::mutex mutex_;
    std::list<Entry> entries_; // most recently used first
    QHash<QByteArray, std::list<Entry>::iterator> index_;
    quint64 derivations_ = 0;
};

} // namespace cutivo

#pragma once

#include <QHash>
#include <QVariant>
#include <list>

namespace cutivo {

// Decrypted pictures and secure values read from the store, kept for quick re-reading within a
// fixed budget of bytes; the least recently used value goes first. A value larger than the
// whole budget is not kept.
class TransformedValueCache {
public:
    static constexpr qint64 kDefaultBudgetBytes = 64LL * 1024 * 1024;

    struct Key {
        qint64 objectId = 0;
        int attribute = 0;
        friend bool operator==(const Key& a, const Key& b) {
            return a.objectId == b.objectId && a.attribute == b.attribute;
        }
    };

    explicit TransformedValueCache(qint64 budgetBytes = kDefaultBudgetBytes);

    // The cached value (invalid when there is none); marks it as just used.
    QVariant take(const Key& key);
    void put(const Key& key, const QVariant& value);
    void remove(const Key& key);
    void removeObject(qint64 objectId, int attributeCount);
    void clear();

    void setBudget(qint64 budgetBytes);
    qint64 budget() const { return budget_; }
    qint64 bytesHeld() const { return bytes_; }
    int count() const { return static_cast<int>(entries_.size()); }

    // What a value costs: pixel bytes of a picture, bytes of text or data, a small fixed
    // amount otherwise.
    static qint64 costOf(const QVariant& value);

private:
    struct Entry {
        Key key;
        QVariant value;
        qint64 cost = 0;
    };
    void evictTo(qint64 budget);

    qint64 budget_;
    qint64 bytes_ = 0;
    std::list<Entry> entries_; // most recently used first
    QHash<QPair<qint64, int>, std::list<Entry>::iterator> index_;
};

} // namespace cutivo

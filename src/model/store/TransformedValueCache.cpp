/*
 * Keeps values in a list ordered by last use, newest at the front, with a hash from (object id,
 * attribute) to list iterators, so lookup, promotion and removal need no search. put() charges
 * each value its costOf() and evicts from the back until the new value fits, and bytes_ stays the
 * sum of the listed entries' costs.
 */
#include "model/store/TransformedValueCache.h"

#include <QImage>

namespace cutivo {
namespace {

// Charged on every entry, so a 1000-character string costs 64 + 2 × 1000 = 2064.
constexpr qint64 kSmallValueCost = 64;

QPair<qint64, int> indexKey(const TransformedValueCache::Key& key) {
    return {key.objectId, key.attribute};
}

} // namespace

TransformedValueCache::TransformedValueCache(qint64 budgetBytes)
    : budget_(budgetBytes) {}

qint64 TransformedValueCache::costOf(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QImage:
        return kSmallValueCost + value.value<QImage>().sizeInBytes();
    case QMetaType::QByteArray:
        return kSmallValueCost + value.toByteArray().size();
    case QMetaType::QString:
        return kSmallValueCost + 2 * value.toString().size();
    default:
        return kSmallValueCost;
    }
}

QVariant TransformedValueCache::take(const Key& key) {
    const auto found = index_.constFind(indexKey(key));
    if (found == index_.cend()) {
        return {};
    }
    // splice relinks the node, so the iterator kept in index_ stays valid after the move to the
    // front.
    entries_.splice(entries_.begin(), entries_, *found);
    return entries_.front().value;
}

void TransformedValueCache::put(const Key& key, const QVariant& value) {
    // The old value goes first, so an invalid or oversized value still clears the key.
    remove(key);
    const qint64 cost = costOf(value);
    if (!value.isValid() || cost > budget_) {
        return;
    }
    // With a budget of 100, 90 held and a cost of 30, entries go until at most 70 remain.
    evictTo(budget_ - cost);
    entries_.push_front({key, value, cost});
    index_.insert(indexKey(key), entries_.begin());
    bytes_ += cost;
}

void TransformedValueCache::remove(const Key& key) {
    const auto found = index_.find(indexKey(key));
    if (found == index_.end()) {
        return;
    }
    bytes_ -= (*found)->cost;
    entries_.erase(*found);
    index_.erase(found);
}

void TransformedValueCache::removeObject(qint64 objectId, int attributeCount) {
    for (int attribute = 0; attribute < attributeCount; ++attribute) {
        remove({objectId, attribute});
    }
}

void TransformedValueCache::clear() {
    entries_.clear();
    index_.clear();
    bytes_ = 0;
}

void TransformedValueCache::setBudget(qint64 budgetBytes) {
    budget_ = budgetBytes;
    evictTo(budget_);
}

void TransformedValueCache::evictTo(qint64 budget) {
    while (!entries_.empty() && bytes_ > budget) {
        const Entry& last = entries_.back();
        bytes_ -= last.cost;
        index_.remove(indexKey(last.key));
        entries_.pop_back();
    }
}

} // namespace cutivo

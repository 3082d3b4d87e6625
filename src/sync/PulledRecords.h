#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QVariant>
#include <functional>

namespace cutivo {

class ManagedObject;

// The converted records of a pull with the raw record each came from, at the same position.
struct PulledRecords {
    QList<ManagedObject*> records;
    QList<QJsonObject> rawRecords;
    // When the platform read these records, by its own clock (invalid when it did not say).
    QDateTime serverTime;

    qsizetype size() const { return records.size(); }
    // The time a next pull may ask from without missing a change: the platform's time of
    // reading, else the newest "last_modified" received; invalid when neither is known.
    QDateTime highWater() const;
};

// A pull completion that also receives the pulled records with their raw counterparts. The
// content is the same as for a plain completion.
using PullCompletion =
    std::function<void(bool success, const QVariant& content, const PulledRecords& pulled)>;

// Carries a PullCompletion through a plain completion; the pull handler recognises it and
// hands over the raw records.
struct PulledRecordsCompletion {
    PullCompletion pulled;
    void operator()(bool success, const QVariant& content) const {
        pulled(success, content, PulledRecords{});
    }
};

// A plain completion for any pull operation that reaches `completion` with the raw records.
inline std::function<void(bool, const QVariant&)> withPulledRecords(PullCompletion completion) {
    return PulledRecordsCompletion{std::move(completion)};
}

} // namespace cutivo

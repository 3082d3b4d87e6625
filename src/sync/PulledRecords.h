#pragma once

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

    qsizetype size() const { return records.size(); }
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

#pragma once

#include <QHash>
#include <QObject>
#include <QTimer>
#include <functional>

#include "sync/ServerRequest.h"

namespace cutivo {

class SyncEntity;

// The upload pass: selects every due record in parent-before-child order and sends it; the
// answers move each record to synced or back to due. Deletions travel the same way; a record
// deleted while its first upload is in flight waits for that answer's id, then is deleted on
// the platform by the next pass.
class UploadPass : public QObject {
    Q_OBJECT
public:
    static constexpr int kRetryMs = 5000;

    static UploadPass& shared();

    // One pass; when not logged in, one retry is scheduled after five seconds.
    void syncEntities();
    // Uploads (or deletes) one record now; a deletion that waits for the record's upload is
    // answered "no" and stays due.
    void syncEntity(ManagedObject* record, ServerRequest::Completion completion = {});
    void handleSyncResponse(ManagedObject* record, bool success, const QVariant& content);
    void handleDeleteResponse(ManagedObject* record, bool success, const QVariant& content);
    static void propagateDeletion(ManagedObject* record);

    // Runs after each pass (the phone-sync pass).
    void setAfterPass(std::function<void()> afterPass) { afterPass_ = std::move(afterPass); }
    // Requests of the pass that have not been answered yet.
    int inFlight() const { return inFlight_; }
    bool hasPendingRetry() const { return retry_.isActive(); }

    // The records a pass would send now (not those in flight).
    QList<ManagedObject*> dueRecords();

signals:
    // One record's upload or deletion ended; `message` says why it failed.
    void recordAnswered(bool success, const QString& message);

private:
    UploadPass();
    void reauthenticateInBackground();
    // A record deleted while its first upload was in flight: its deletion can only be sent
    // once that upload's answer has given it a platform id.
    bool deletionWaitsForUpload(const ManagedObject* record) const;
    // `key` names the record in the count of uploads in flight; `record` is null when the
    // record is gone by the time the answer comes.
    void finishUpload(const ManagedObject* key, ManagedObject* record, bool success,
                      const QVariant& content, const ServerRequest::Completion& completion);

    QTimer retry_;
    std::function<void()> afterPass_;
    int inFlight_ = 0;
    QHash<const ManagedObject*, int> uploading_; // uploads in flight per record
    bool reauthenticating_ = false;
};

} // namespace cutivo

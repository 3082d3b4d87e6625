#pragma once

#include <QString>
#include <QVariantMap>

#include "model/store/FetchRequest.h"

namespace cutivo {

class ManagedObjectContext;
class ServerSocketUtil;
class SyncEntity;

// Sends the desktop's recent records to the connected phone and follows the phone's answers.
// Runs on the main thread with the link server's session.
class MacAppSync {
public:
    static constexpr double kPendingTimeoutSeconds = 800;
    static constexpr qint64 kWholePatientRequestSeconds = 30;
    static constexpr qint64 kRecentWindowSeconds = 3600;

    // Records left at "sent, answer pending" by an earlier run become due again.
    static void resetEntityPendingStatus(ManagedObjectContext& context);

    // One pass: does nothing unless a peer is connected and a doctor is logged in.
    static void syncEntities();
    static void sendSyncEntityThroughSocket(SyncEntity& record);
    static void postPatient();
    static void postMole();
    static void postCheckups();
    static void postImagesWithType(int type);
    static void postDiagnoses();
    // The condition, widened to the records of the entity the peer asked for in full that are
    // not awaiting an answer.
    static FetchRequest addAnyDirectSendPredicate(FetchRequest request, const QString& entity);

    // The phone's answer to a record the desktop sent.
    static void handleResponse(const QVariantMap& message);
    static void resetPendingSyncEntitiesForTimeout(ServerSocketUtil& server,
                                                   ManagedObjectContext& context);

private:
    static bool wasAskedInFull(ServerSocketUtil& server, const SyncEntity& image);
    static void sendAll(const FetchRequest& request);
};

} // namespace cutivo

#pragma once

#include <QHash>
#include <QVariant>
#include <QVariantMap>
#include <deque>
#include <memory>

#include "link/LinkObjectImporter.h"
#include "link/SocketUtil.h"

namespace cutivo {

class ServerSocketUtil;

// Receives every decoded message of the link server, applies the gates (an allowed phone,
// build number and doctor identity) and acts on the message by its "socketDataType". Runs on
// the main thread.
//
// The messages of one connection are acted on in the order they came. A record message with
// pictures waits for them to be decoded on a worker thread; while a connection has
// kMaxQueued messages, or kMaxQueuedPictureBytes of picture bytes, waiting, its reading pauses.
// Decoded record messages gather in a batch that is stored with one commit once the events waiting
// have been handled (or the batch is full); any other message first stores the batch, so effects
// and answers keep their order.
class LinkMessageDispatcher {
public:
    using ConnectionId = SocketUtil::ConnectionId;
    static constexpr qint64 kOldestIncompatibleVersion = 3055;
    static constexpr int kMaxQueued = 16;
    static constexpr qint64 kMaxQueuedPictureBytes = 32 * 1024 * 1024;
    // A batch is stored once it holds this many records or decoded picture pixels.
    static constexpr int kMaxBatch = 16;
    static constexpr qint64 kMaxBatchPixels = 16'000'000;

    explicit LinkMessageDispatcher(ServerSocketUtil& server);
    ~LinkMessageDispatcher();

    void handle(ConnectionId connection, bool success, const QVariant& message);
    bool readyForMore(ConnectionId connection) const;
    // Drops what is waiting for a connection that is gone.
    void forget(ConnectionId connection);

private:
    struct Waiting {
        QString type;
        QVariantMap message;
        LinkObjectImporter::Pictures pictures;
        qint64 pictureBytes = 0;
        bool ready = false;
    };
    struct Queue {
        std::deque<std::shared_ptr<Waiting>> waiting;
        qint64 pictureBytes = 0;
    };

    void answerPreGateQueries(ConnectionId connection, const QString& type,
                              const QVariantMap& message);
    bool passesVersionGate(const QString& type, const QVariantMap& message);
    bool passesDoctorGate(const QString& type, const QVariantMap& message);
    void enqueue(ConnectionId connection, const QString& type, const QVariantMap& message);
    void drain(ConnectionId connection);
    void dispatch(ConnectionId connection, const Waiting& waiting);
    void addToBatch(ConnectionId connection, Waiting& waiting);
    // Stores the records waiting in the batch with one commit and answers each.
    void flushBatch();
    void forwardStream(const QString& type, const QVariantMap& message);

    ServerSocketUtil& server_;
    QHash<ConnectionId, Queue> queues_;
    QList<std::pair<ConnectionId, LinkObjectImporter::Incoming>> batch_;
    qint64 batchPixels_ = 0;
    bool flushScheduled_ = false;
    // Cleared when the dispatcher goes; decoding that finishes later is then ignored.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace cutivo

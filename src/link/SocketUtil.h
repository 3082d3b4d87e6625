#pragma once

#include <QList>
#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <map>

#include "link/SocketFrameReader.h"

class QTcpSocket;
class QTimer;

namespace cutivo {

// The framed transport shared by the link's ends: reads every connection with its own frame
// reader, decodes keyed-archive messages and hands them to the completion handler on the
// owner's thread, naming the connection they came from; writes messages to one connection.
//
// Every connection is bounded: Qt reads at most kSocketReadBuffer bytes ahead of the frame
// reader, which holds at most one frame; the reader takes kReadChunk bytes per turn of the
// event loop, so a stream of frames never holds the window for more than a chunk and a frame;
// a peer silent for the idle timeout, or one that leaves more than maxUnsentBytes unread, is
// dropped.
class SocketUtil : public QObject {
public:
    using ConnectionId = quint64;
    // `success` is true when a value was decoded.
    using Completion =
        std::function<void(ConnectionId connection, bool success, const QVariant& message)>;

    struct PeerLimits {
        int maxConnections = 4;
        int idleTimeoutMs = 10 * 60 * 1000;
        qint64 maxUnsentBytes = 32 * 1024 * 1024;
    };
    static constexpr qint64 kSocketReadBuffer = 1024 * 1024;
    static constexpr qint64 kReadChunk = 1024 * 1024;

    // Process-wide; tests make them small.
    static void setPeerLimits(const PeerLimits& limits);
    static const PeerLimits& peerLimits();

    explicit SocketUtil(QObject* parent = nullptr);
    ~SocketUtil() override;

    void readDataWithCompletion(Completion handler) { completionHandler_ = std::move(handler); }
    // Open connections in order of acceptance.
    QList<ConnectionId> connections() const;
    int connectionCount() const { return int(connections_.size()); }
    QString peerAddress(ConnectionId connection) const;
    // The peer's address, an IPv4 address mapped into IPv6 written as IPv4.
    static QString addressOf(const QTcpSocket& socket);

    // Archives the message and writes it to the connection. False when the connection is gone,
    // the message has no archived form, its frame would exceed the frame bound (logged), or the
    // peer has left too much unread (the peer is then dropped).
    bool writeFrame(ConnectionId connection, const QVariantMap& message);
    void disconnectAll();
    void disconnectPeer(ConnectionId connection);
    // Reading of a connection paused by readyForMore() goes on.
    void resumeReading(ConnectionId connection);

protected:
    // Takes over an accepted or connected socket.
    ConnectionId adoptSocket(QTcpSocket* socket);
    virtual void socketDisconnected(ConnectionId connection, const QString& error);
    // False pauses reading of the connection until resumeReading().
    virtual bool readyForMore(ConnectionId) const { return true; }
    void deliver(ConnectionId connection, bool success, const QVariant& message);

private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        QTimer* idle = nullptr;
        SocketFrameReader reader;
        bool readScheduled = false;
    };

    void readAvailable(ConnectionId connection);
    void scheduleRead(ConnectionId connection);
    void handleEvent(ConnectionId connection, const SocketFrameReader::Event& event);
    void dropConnection(ConnectionId connection);

    std::map<ConnectionId, Connection> connections_;
    ConnectionId nextConnection_ = 1;
    Completion completionHandler_;
};

} // namespace cutivo

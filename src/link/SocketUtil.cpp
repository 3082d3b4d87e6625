/*
 * Runs every accepted or connected TCP socket as a connection with its own id, frame reader and
 * idle timer, all kept in connections_. Reading goes readyRead or a zero-delay timer →
 * readAvailable → SocketFrameReader::readFrom → handleEvent, which decodes the message and queues
 * delivery to the completion handler. Writing archives a map, frames it and checks the socket's
 * unsent bytes first. Every path that ends a connection goes through dropConnection, which removes
 * the entry, so later timers and queued calls that find no entry do nothing.
 */
#include "link/SocketUtil.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QTcpSocket>
#include <QTimer>

#include "archive/KeyedArchiver.h"
#include "archive/KeyedUnarchiver.h"
#include "link/LinkLogText.h"
#include "log/Log.h"

namespace cutivo {
namespace {

// A function-local static shared by every SocketUtil in the process. The idle timeout is read only
// when a socket is adopted, while maxUnsentBytes is read on each write.
SocketUtil::PeerLimits& limitsInUse() {
    static SocketUtil::PeerLimits limits;
    return limits;
}

// The link speaks binary keyed archives only; the decoded message may take a small multiple
// of the frame's bytes.
KeyedUnarchiver::Limits messageLimits() {
    // Each decoded string or data item may be as large as a whole payload, and the XML form of an
    // archive is refused.
    KeyedUnarchiver::Limits limits;
    limits.maxInputBytes = qsizetype(SocketFrameReader::kMaxPayloadSize);
    limits.maxStringBytes = limits.maxInputBytes;
    limits.maxDataBytes = limits.maxInputBytes;
    limits.allowXml = false;
    return limits;
}

} // namespace

QString SocketUtil::addressOf(const QTcpSocket& socket) {
    const QHostAddress address = socket.peerAddress();
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    return mapped ? QHostAddress(v4).toString() : address.toString();
}

void SocketUtil::setPeerLimits(const PeerLimits& limits) {
    limitsInUse() = limits;
}

const SocketUtil::PeerLimits& SocketUtil::peerLimits() {
    return limitsInUse();
}

SocketUtil::SocketUtil(QObject* parent)
    : QObject(parent) {}

SocketUtil::~SocketUtil() {
    disconnectAll();
}

// std::map keeps ids in ascending order, and ids only ever grow, which gives the order of
// acceptance.
QList<SocketUtil::ConnectionId> SocketUtil::connections() const {
    QList<ConnectionId> ids;
    for (const auto& [id, connection] : connections_) {
        ids.append(id);
    }
    return ids;
}

// Unlike addressOf(), this keeps a mapped address in its IPv6 form.
QString SocketUtil::peerAddress(ConnectionId connection) const {
    const auto found = connections_.find(connection);
    return found == connections_.end() ? QString() : found->second.socket->peerAddress().toString();
}

bool SocketUtil::writeFrame(ConnectionId connection, const QVariantMap& message) {
    const auto found = connections_.find(connection);
    if (found == connections_.end()) {
        return false;
    }
    const QByteArray archive = KeyedArchiver::archive(message);
    if (archive.isEmpty()) {
        return false;
    }
    const QString kind = LinkLogText::kindOf(message);
    // The frame bound covers the archive plus the four terminator bytes. For example, a
    // 9,999,996-byte archive needs 10,000,000 bytes and is refused.
    if (quint64(archive.size()) + quint64(SocketFrameReader::terminator().size()) >
        SocketFrameReader::kMaxPayloadSize) {
        LOG_WARNING("Message {} of {} bytes exceeds the frame bound of the link; not sent",
                    kind.toStdString(), archive.size());
        return false;
    }
    const QByteArray frame = SocketFrameReader::encode(SocketFrameReader::Dictionary, archive);
    QTcpSocket* socket = found->second.socket;
    // bytesToWrite() is what Qt still holds unsent. With the default 32 MiB limit, a peer holding
    // 31.5 MiB unsent is dropped rather than sent a 1 MiB frame.
    if (socket->bytesToWrite() + frame.size() > peerLimits().maxUnsentBytes) {
        LOG_WARNING("Peer {} leaves {} bytes unread; dropped", connection, socket->bytesToWrite());
        disconnectPeer(connection);
        return false;
    }
    // True means Qt took every byte into its write buffer, not that the peer received it.
    return socket->write(frame) == frame.size();
}

void SocketUtil::disconnectAll() {
    // The ids are copied first because dropConnection() erases from the map during the loop.
    const auto ids = connections();
    for (ConnectionId id : ids) {
        const auto found = connections_.find(id);
        if (found != connections_.end()) {
            // Signals are cut before abort() so the disconnected handler does not run for this
            // socket. Unlike disconnectPeer(), no socketDisconnected() call is made here.
            found->second.socket->disconnect(this);
            found->second.socket->abort();
            dropConnection(id);
        }
    }
}

void SocketUtil::disconnectPeer(ConnectionId connection) {
    const auto found = connections_.find(connection);
    if (found == connections_.end()) {
        return;
    }
    QTcpSocket* socket = found->second.socket;
    // Cutting signals first means the peer is reported once, with the reason below, and not a
    // second time by the disconnected handler.
    socket->disconnect(this);
    socket->abort();
    dropConnection(connection);
    socketDisconnected(connection, QStringLiteral("dropped by the desktop"));
}

SocketUtil::ConnectionId SocketUtil::adoptSocket(QTcpSocket* socket) {
    // Ids are never reused, so a stale timer or queued call cannot reach a newer connection.
    const ConnectionId id = nextConnection_++;
    socket->setParent(this);
    socket->setReadBufferSize(kSocketReadBuffer);
    // The timer is a child of the socket and is deleted with it. It is restarted only when bytes
    // are read, so writing alone does not keep a peer alive.
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(peerLimits().idleTimeoutMs);
    connections_.emplace(id, Connection{socket, idle, SocketFrameReader{}, false});
    connect(idle, &QTimer::timeout, this, [this, id] {
        LOG_INFO("BonjourServer: peer {} idle too long; dropped", id);
        disconnectPeer(id);
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, id] { readAvailable(id); });
    connect(socket, &QTcpSocket::disconnected, this, [this, id, socket] {
        // A normal close by the peer is reported with an empty error text.
        const QString error = socket->error() == QAbstractSocket::RemoteHostClosedError
                                  ? QString()
                                  : socket->errorString();
        dropConnection(id);
        socketDisconnected(id, error);
    });
    idle->start();
    // Bytes that arrived before adoption would raise no further readyRead, so they are read now.
    readAvailable(id);
    return id;
}

// Does nothing by default; subclasses override it to learn of ends of connections.
void SocketUtil::socketDisconnected(ConnectionId, const QString&) {}

void SocketUtil::deliver(ConnectionId connection, bool success, const QVariant& message) {
    if (completionHandler_) {
        completionHandler_(connection, success, message);
    }
}

void SocketUtil::resumeReading(ConnectionId connection) {
    scheduleRead(connection);
}

void SocketUtil::scheduleRead(ConnectionId connection) {
    const auto found = connections_.find(connection);
    // readScheduled allows at most one pending zero-delay read per connection.
    if (found == connections_.end() || found->second.readScheduled) {
        return;
    }
    found->second.readScheduled = true;
    QTimer::singleShot(0, this, [this, connection] {
        // The connection may have been dropped before the timer fires, so it is looked up again.
        const auto again = connections_.find(connection);
        if (again != connections_.end()) {
            again->second.readScheduled = false;
            readAvailable(connection);
        }
    });
}

// One chunk per turn of the event loop; decoded messages are queued before the next chunk.
void SocketUtil::readAvailable(ConnectionId connection) {
    const auto found = connections_.find(connection);
    // When readyForMore() is false, nothing is scheduled; only resumeReading() restarts reading.
    if (found == connections_.end() || !readyForMore(connection)) {
        return;
    }
    QTcpSocket* socket = found->second.socket;
    if (socket->bytesAvailable() == 0) {
        return;
    }
    found->second.idle->start();
    const auto events = found->second.reader.readFrom(*socket, kReadChunk);
    for (const auto& event : events) {
        handleEvent(connection, event);
    }
    // readyRead does not fire again for bytes already buffered, so what is left after this 1 MiB
    // chunk gets another turn of the event loop instead of a loop here.
    if (socket->bytesAvailable() > 0) {
        scheduleRead(connection);
    }
}

void SocketUtil::handleEvent(ConnectionId connection, const SocketFrameReader::Event& event) {
    using Kind = SocketFrameReader::Event::Kind;
    // A corrupt header is logged and skipped while the connection stays open. Text frames are only
    // logged and never delivered.
    if (event.kind == Kind::CorruptHeader) {
        LOG_ERROR("BonjourServer: in {} Corrupted data for header= {{type={}, size={}}}",
                  "readAvailable", event.type, event.size);
        return;
    }
    if (event.type == SocketFrameReader::Text) {
        // The text itself may carry anything; only its size is logged.
        LOG_INFO("BonjourServer:Response received: <{} bytes of text>", event.bytes.size());
        return;
    }
    const auto decoded = KeyedUnarchiver::unarchive(event.bytes, messageLimits());
    if (!decoded.ok) {
        LOG_ERROR("Message from peer {} not decoded: {}", connection,
                  LinkLogText::escaped(decoded.error).toStdString());
    }
    // A failed decode is still delivered, with success false.
    const bool success = decoded.ok && decoded.value.isValid();
    // Handlers run from the event loop, never inside the socket's own signal.
    QMetaObject::invokeMethod(
        this,
        [this, connection, success, value = decoded.value] {
            // A message whose connection was dropped before the queued call ran is discarded.
            if (connections_.count(connection) != 0) {
                deliver(connection, success, value);
            }
        },
        Qt::QueuedConnection);
}

void SocketUtil::dropConnection(ConnectionId connection) {
    const auto found = connections_.find(connection);
    if (found == connections_.end()) {
        return;
    }
    QTcpSocket* socket = found->second.socket;
    // The entry is erased first so any later lookup finds nothing. Deletion is deferred because
    // this runs inside the socket's own disconnected signal, and an idle timeout that fires before
    // deletion finds no entry.
    connections_.erase(found);
    socket->deleteLater();
}

} // namespace cutivo

#include "link/SocketUtil.h"

#include <QMetaObject>
#include <QTcpSocket>

#include "archive/KeyedArchiver.h"
#include "archive/KeyedUnarchiver.h"
#include "log/Log.h"

namespace cutivo {
namespace {

KeyedUnarchiver::Limits messageLimits() {
    KeyedUnarchiver::Limits limits;
    limits.maxInputBytes = qsizetype(SocketFrameReader::kMaxPayloadSize);
    limits.maxStringBytes = limits.maxInputBytes;
    limits.maxDataBytes = limits.maxInputBytes;
    return limits;
}

} // namespace

SocketUtil::SocketUtil(QObject* parent)
    : QObject(parent) {}

SocketUtil::~SocketUtil() {
    disconnectAll();
}

bool SocketUtil::writeFrame(const QVariantMap& message) {
    if (connectedSockets_.isEmpty()) {
        return false;
    }
    const QByteArray archive = KeyedArchiver::archive(message);
    if (archive.isEmpty()) {
        return false;
    }
    const QByteArray frame = SocketFrameReader::encode(SocketFrameReader::Dictionary, archive);
    return connectedSockets_.first()->write(frame) == frame.size();
}

void SocketUtil::disconnectAll() {
    const auto sockets = connectedSockets_;
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        dropSocket(socket);
    }
}

void SocketUtil::adoptSocket(QTcpSocket* socket) {
    socket->setParent(this);
    connectedSockets_.append(socket);
    readers_.emplace(socket, SocketFrameReader{});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readAvailable(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        const QString error = socket->error() == QAbstractSocket::RemoteHostClosedError
                                  ? QString()
                                  : socket->errorString();
        dropSocket(socket);
        socketDisconnected(socket, error);
    });
    readAvailable(socket);
}

void SocketUtil::socketDisconnected(QTcpSocket*, const QString&) {}

void SocketUtil::deliver(bool success, const QVariant& message) {
    if (completionHandler_) {
        completionHandler_(success, message);
    }
}

void SocketUtil::readAvailable(QTcpSocket* socket) {
    auto reader = readers_.find(socket);
    if (reader == readers_.end()) {
        return;
    }
    const auto events = reader->second.append(socket->readAll());
    for (const auto& event : events) {
        handleEvent(socket, event);
    }
}

void SocketUtil::handleEvent(QTcpSocket*, const SocketFrameReader::Event& event) {
    using Kind = SocketFrameReader::Event::Kind;
    if (event.kind == Kind::CorruptHeader) {
        LOG_ERROR("BonjourServer: in {} Corrupted data for header= {{type={}, size={}}}",
                  "readAvailable", event.type, event.size);
        return;
    }
    if (event.type == SocketFrameReader::Text) {
        LOG_INFO("BonjourServer:Response received: {} bytes of text", event.bytes.size());
        return;
    }
    const auto decoded = KeyedUnarchiver::unarchive(event.bytes, messageLimits());
    if (!decoded.ok) {
        LOG_ERROR("{}", decoded.error.toStdString());
    }
    const bool success = decoded.ok && decoded.value.isValid();
    // Handlers run from the event loop, never inside the socket's own signal.
    QMetaObject::invokeMethod(
        this, [this, success, value = decoded.value] { deliver(success, value); },
        Qt::QueuedConnection);
}

void SocketUtil::dropSocket(QTcpSocket* socket) {
    if (readers_.erase(socket) == 0) {
        return;
    }
    connectedSockets_.removeOne(socket);
    socket->deleteLater();
}

} // namespace cutivo

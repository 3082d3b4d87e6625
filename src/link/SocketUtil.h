#pragma once

#include <QList>
#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <unordered_map>

#include "link/SocketFrameReader.h"

class QTcpSocket;

namespace cutivo {

// The framed transport shared by the link's ends: reads every connection with its own frame
// reader, decodes keyed-archive messages and hands them to the completion handler on the
// owner's thread; writes messages to the first connection.
class SocketUtil : public QObject {
public:
    // `success` is true when a value was decoded.
    using Completion = std::function<void(bool success, const QVariant& message)>;

    explicit SocketUtil(QObject* parent = nullptr);
    ~SocketUtil() override;

    void readDataWithCompletion(Completion handler) { completionHandler_ = std::move(handler); }
    const QList<QTcpSocket*>& connectedSockets() const { return connectedSockets_; }

    // Archives the message and writes it to the first connection; false without one.
    bool writeFrame(const QVariantMap& message);
    void disconnectAll();

protected:
    // Takes over an accepted or connected socket.
    void adoptSocket(QTcpSocket* socket);
    virtual void socketDisconnected(QTcpSocket* socket, const QString& error);
    void deliver(bool success, const QVariant& message);

private:
    void readAvailable(QTcpSocket* socket);
    void handleEvent(QTcpSocket* socket, const SocketFrameReader::Event& event);
    void dropSocket(QTcpSocket* socket);

    QList<QTcpSocket*> connectedSockets_;
    std::unordered_map<QTcpSocket*, SocketFrameReader> readers_;
    Completion completionHandler_;
};

} // namespace cutivo

#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

#include "archive/KeyedArchiver.h"
#include "archive/KeyedUnarchiver.h"
#include "link/SocketFrameReader.h"

namespace cutivo::test {

// A phone played from the test's own thread, byte by byte: what it sends is built by the test,
// what it receives is decoded and kept.
class TestPhone {
public:
    TestPhone() {
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] {
            for (const auto& event : reader.append(socket.readAll())) {
                const auto decoded = KeyedUnarchiver::unarchive(event.bytes);
                if (decoded.ok) {
                    received.append(decoded.value.toMap());
                }
            }
        });
    }

    bool connectTo(quint16 port) {
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        return waitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }

    // A message with the phone's envelope (build number and doctor).
    void send(QVariantMap message, qint64 doctorSsid = 7) {
        message.insert(QStringLiteral("app_version"), 3100);
        message.insert(QStringLiteral("doctor_ssid"), doctorSsid);
        sendArchive(KeyedArchiver::archive(message));
    }
    void sendArchive(const QByteArray& archive) {
        sendRaw(SocketFrameReader::encode(SocketFrameReader::Dictionary, archive));
    }
    void sendRaw(const QByteArray& bytes) {
        socket.write(bytes);
        socket.flush();
    }

    QList<QVariantMap> ofType(const QString& type) const {
        QList<QVariantMap> found;
        for (const auto& message : received) {
            if (message.value(QStringLiteral("socketDataType")).toString() == type) {
                found.append(message);
            }
        }
        return found;
    }
    bool waitForType(const QString& type, int count, int timeoutMs = 10000) {
        return waitFor([&] { return ofType(type).size() >= count; }, timeoutMs);
    }

    // Runs the event loop until `done` or the time is up.
    static bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > timeoutMs) {
                return false;
            }
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }

    QTcpSocket socket;
    SocketFrameReader reader;
    QList<QVariantMap> received;
};

} // namespace cutivo::test

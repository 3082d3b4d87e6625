#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include "app/RemoteLogger.h"
#include "log/Log.h"

namespace cutivo {
namespace {

// A tiny HTTP endpoint on loopback: records each request and answers with the next status.
class LogEndpoint : public QObject {
public:
    struct Request {
        QByteArray head;
        QJsonObject body;
    };
    QList<Request> requests;
    QList<int> statuses; // consumed one per request; 201 when empty

    LogEndpoint() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/parse").arg(server_.serverPort()); }

private:
    void read(QTcpSocket* socket) {
        buffers_[socket] += socket->readAll();
        QByteArray& data = buffers_[socket];
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        const QByteArray head = data.left(end);
        qsizetype length = 0;
        for (const QByteArray& line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:")) {
                length = line.mid(15).trimmed().toLongLong();
            }
        }
        if (data.size() < end + 4 + length) {
            return;
        }
        requests.append({head, QJsonDocument::fromJson(data.mid(end + 4, length)).object()});
        buffers_.remove(socket);
        const int status = statuses.isEmpty() ? 201 : statuses.takeFirst();
        socket->write(QStringLiteral("HTTP/1.1 %1 X\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}")
                          .arg(status)
                          .toUtf8());
        socket->disconnectFromHost();
    }
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

bool waitFor(const std::function<bool()>& done, int ms = 15000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

TEST(RemoteLogger, SendsEachLineAsARecordWithItsFields) {
    LogEndpoint endpoint;
    RemoteLogger logger({QUrl(endpoint.url()), "app-id", "client-key"});
    logger.setUser("dr@x.org");
    LOG_WARNING("remote {} line", "test");
    Log::flush();
    ASSERT_TRUE(waitFor([&] { return !endpoint.requests.isEmpty(); }));
    const auto& request = endpoint.requests.first();
    EXPECT_TRUE(request.head.startsWith("POST /parse/classes/RemoteLogger "));
    EXPECT_TRUE(request.head.contains("X-Parse-Application-Id: app-id"));
    EXPECT_TRUE(request.head.contains("X-Parse-REST-API-Key: client-key"));
    EXPECT_EQ(request.body.value("message").toString(), "remote test line");
    EXPECT_EQ(request.body.value("file").toString(), "RemoteLoggerTest.cpp");
    EXPECT_FALSE(request.body.value("Method").toString().isEmpty());
    EXPECT_GT(request.body.value("line").toString().toInt(), 0);
    EXPECT_EQ(request.body.value("User").toString(), "dr@x.org");
    EXPECT_FALSE(request.body.value("Version").toString().isEmpty());
    EXPECT_TRUE(request.body.contains("Device"));
}

TEST(RemoteLogger, AFailedSendIsRetriedInOrder) {
    LogEndpoint endpoint;
    endpoint.statuses = {500};
    RemoteLogger logger({QUrl(endpoint.url()), "app-id", "client-key"});
    logger.enqueue(RemoteLogger::record("first", "a.cpp", "f", 1, ""));
    logger.enqueue(RemoteLogger::record("second", "a.cpp", "f", 2, ""));
    ASSERT_TRUE(waitFor([&] { return endpoint.requests.size() >= 3 && logger.queued() == 0; }));
    QStringList messages;
    for (const auto& request : endpoint.requests) {
        messages << request.body.value("message").toString();
    }
    EXPECT_EQ(messages.mid(0, 3), (QStringList{"first", "first", "second"}));
}

TEST(RemoteLogger, QueueIsBoundedAndDropsTheOldest) {
    // No endpoint listens here, so nothing is ever sent.
    RemoteLogger logger({QUrl("http://127.0.0.1:9/"), "app-id", "client-key"});
    for (size_t i = 0; i < RemoteLogger::kMaxQueued + 50; ++i) {
        logger.enqueue(RemoteLogger::record(QString::number(i), "a.cpp", "f", 1, ""));
    }
    EXPECT_EQ(logger.queued(), RemoteLogger::kMaxQueued);
}

TEST(RemoteLogger, NothingIsSetUpWithoutTheServiceSettings) {
    qunsetenv("CUTIVO_REMOTE_LOG_SERVER");
    EXPECT_EQ(RemoteLogger::createIfConfigured(), nullptr);
}

} // namespace
} // namespace cutivo

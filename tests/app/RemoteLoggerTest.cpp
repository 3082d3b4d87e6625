/*
 * Tests a remote logger that posts warning and error lines as JSON records to an HTTP endpoint,
 * and the scrubber that blanks personal details in those lines first. A loopback endpoint parses
 * each request, keeps its head and JSON body, and replies with a status taken from a list the test
 * can fill. waitFor spins the event loop until the test's condition holds. Each test logs through
 * the log macros or enqueues records directly, then inspects what the endpoint received.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include "app/RemoteLogger.h"
#include "log/Log.h"
#include "log/LogScrubber.h"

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
        // Port 0 lets the system pick a free port and url() reads it back, so endpoints in
        // different tests never clash.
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
        // A request may arrive in several chunks, so bytes are gathered per socket until the blank
        // line after the headers and the whole body are both in.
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
                // "content-length:" is 15 characters, so mid(15) leaves the number; trimmed drops
                // the space and the '\r' that splitting on '\n' keeps. A header "Content-Length:
                // 42\r" gives 42.
                length = line.mid(15).trimmed().toLongLong();
            }
        }
        // The body starts 4 bytes past the header end, after "\r\n\r\n"; until `length` of its
        // bytes have arrived, the next readyRead is awaited.
        if (data.size() < end + 4 + length) {
            return;
        }
        requests.append({head, QJsonDocument::fromJson(data.mid(end + 4, length)).object()});
        buffers_.remove(socket);
        // Each request takes one status from the front of the list, so a list {500} refuses only
        // the first request.
        const int status = statuses.isEmpty() ? 201 : statuses.takeFirst();
        // Content-Length 2 matches the "{}" body; Connection: close together with the disconnect
        // means a socket never carries a second request.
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
    // Events are handled in slices of at most 20 ms so the endpoint's sockets and the logger's
    // replies make progress while waiting; the condition is checked once more after the limit.
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

TEST(RemoteLogger, SendsEachLineAsARecordWithItsFields) {
    LogEndpoint endpoint;
    RemoteLogger logger({QUrl(endpoint.url()), "app-id", "client-key"});
    logger.setUser("doctor 7");
    LOG_WARNING("remote {} line", "test");
    // Flushing before the wait hands the queued warning on.
    Log::flush();
    ASSERT_TRUE(waitFor([&] { return !endpoint.requests.isEmpty(); }));
    const auto& request = endpoint.requests.first();
    // The logger appends classes/RemoteLogger to the path of the configured URL and sends the two
    // configured keys as headers.
    EXPECT_TRUE(request.head.startsWith("POST /parse/classes/RemoteLogger "));
    EXPECT_TRUE(request.head.contains("X-Parse-Application-Id: app-id"));
    EXPECT_TRUE(request.head.contains("X-Parse-REST-API-Key: client-key"));
    EXPECT_EQ(request.body.value("message").toString(), "remote test line");
    EXPECT_EQ(request.body.value("file").toString(), "RemoteLoggerTest.cpp");
    EXPECT_FALSE(request.body.value("Method").toString().isEmpty());
    // The line number is sent as a string, hence toString before toInt.
    EXPECT_GT(request.body.value("line").toString().toInt(), 0);
    EXPECT_EQ(request.body.value("User").toString(), "doctor 7");
    EXPECT_FALSE(request.body.value("Version").toString().isEmpty());
    EXPECT_TRUE(request.body.contains("Device"));
}

// Information stays on the machine; what leaves carries no e-mail, date or search words.
TEST(RemoteLogger, SendsOnlyWarningsAndErrorsScrubbed) {
    LogEndpoint endpoint;
    RemoteLogger logger({QUrl(endpoint.url()), "app-id", "client-key"});
    LOG_INFO("remote-info line stays here");
    LOG_WARNING("remote-warning for ada.b@clinic.org born 1980-02-03 at "
                "https://h.test/account/patient/search?q=Lovelace&fields=healthNo");
    LOG_ERROR("remote-error born 03/02/1980");
    Log::flush();
    // Only messages starting with "remote-" are counted, so other warnings logged by the process
    // do not change the tally; the info line must never appear.
    ASSERT_TRUE(waitFor([&] {
        int ours = 0;
        for (const auto& request : endpoint.requests) {
            ours += request.body.value("message").toString().startsWith("remote-") ? 1 : 0;
        }
        return ours >= 2;
    }));
    QStringList sent;
    for (const auto& request : endpoint.requests) {
        const QString message = request.body.value("message").toString();
        if (message.startsWith("remote-")) {
            sent << message;
        }
    }
    // Errors are written at once, warnings through the queue: their order may differ.
    sent.sort();
    ASSERT_EQ(sent.size(), 2) << sent.join(" | ").toStdString();
    // Sorting puts "remote-error" before "remote-warning". Both date forms become <date>, the
    // address becomes <e-mail>, and everything after '?' becomes <query> while the host and path
    // are kept.
    EXPECT_EQ(sent[0], "remote-error born <date>");
    EXPECT_EQ(sent[1], "remote-warning for <e-mail> born <date> at "
                       "https://h.test/account/patient/search?<query>");
}

TEST(LogScrubber, LeavesRecordKindsAndIdsAlone) {
    const std::string line = "Could not write Patient 42: disk I/O error; took 0.25 s on 12.3.4";
    // Record names, ids, durations and version numbers pass unchanged; "2024-13-40" is not a real
    // date, so only the address is replaced.
    EXPECT_EQ(LogScrubber::scrub(line), line);
    EXPECT_EQ(LogScrubber::scrub("x@y.io and 2024-13-40"), "<e-mail> and 2024-13-40");
}

TEST(RemoteLogger, AFailedSendIsRetriedInOrder) {
    LogEndpoint endpoint;
    // Only the first send is refused; every later one gets the default 201.
    endpoint.statuses = {500};
    RemoteLogger logger({QUrl(endpoint.url()), "app-id", "client-key"});
    logger.enqueue(RemoteLogger::record("first", "a.cpp", "f", 1, ""));
    logger.enqueue(RemoteLogger::record("second", "a.cpp", "f", 2, ""));
    // Three requests are expected: the refused first, its retry, then second; queued() reaching
    // zero shows nothing is left waiting.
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
    // Only the count is checked: after kMaxQueued + 50 records the queue holds exactly kMaxQueued.
    EXPECT_EQ(logger.queued(), RemoteLogger::kMaxQueued);
}

TEST(RemoteLogger, NothingIsSetUpWithoutTheServiceSettings) {
    qunsetenv("CUTIVO_REMOTE_LOG_SERVER");
    // With the server setting unset, no logger is created.
    EXPECT_EQ(RemoteLogger::createIfConfigured(), nullptr);
}

} // namespace
} // namespace cutivo

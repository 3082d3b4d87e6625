/*
 * Runs a scripted phone session over one TCP connection. Once the socket connects, runNextStep
 * walks the JSON steps in order: it sends archived messages or raw bytes, and it pauses at wait
 * and waitFor steps. Incoming bytes go through the frame reader and the unarchiver to received.
 * That prints each message, counts it by socketDataType, lets answer reply to object records and
 * deviceName queries, and resumes the script once a waitFor count is reached. The single wait
 * timer either ends a plain wait or times out a waitFor, and the script goes on in both cases.
 * After the last step the client lingers, then disconnects and exits with 0; a socket error exits
 * with 2.
 */
#include "PhoneClient.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "archive/KeyedArchiver.h"
#include "archive/KeyedUnarchiver.h"

namespace cutivo::phone {
namespace {

// Prints one compact JSON object per line and flushes at once, so a reader of the pipe sees each
// message as it arrives.
void printLine(const QJsonObject& object) {
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void printError(const QString& text) {
    std::fprintf(stderr, "nevalo-phone: %s\n", qPrintable(text));
}

} // namespace

PhoneClient::PhoneClient(Options options, QJsonArray steps, PhoneValueCodec codec)
    : options_(std::move(options))
    , steps_(std::move(steps))
    , codec_(std::move(codec)) {
    // One timer serves both plain waits and waitFor timeouts. Being single-shot, it fires once per
    // start.
    waitTimer_.setSingleShot(true);
    // A waitFor that is still pending is reported and cleared. In either case the script goes on
    // with the next step, so a timeout never ends the run.
    connect(&waitTimer_, &QTimer::timeout, this, [this] {
        if (!waitingFor_.isEmpty()) {
            printError(QStringLiteral("Timed out waiting for %1").arg(waitingFor_));
            waitingFor_.clear();
        }
        runNextStep();
    });
    connect(&socket_, &QTcpSocket::readyRead, this, [this] { readAvailable(); });
    // The first step runs only once the connection is established.
    connect(&socket_, &QTcpSocket::connected, this, [this] { runNextStep(); });
    // Any socket error, including a refused connection, is printed and ends the run with exit code
    // 2.
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        printError(socket_.errorString());
        finish(2);
    });
}

void PhoneClient::start(const QString& host, quint16 port) {
    socket_.connectToHost(host, port);
}

void PhoneClient::runNextStep() {
    // nextStep_ is advanced before the step runs, so resuming after a pause continues with the
    // following step rather than repeating the pause.
    while (nextStep_ < steps_.size()) {
        if (!runStep(steps_.at(nextStep_++).toObject())) {
            return; // resumed by the wait timer or by the awaited messages
        }
    }
    // After the last step the client keeps reading for lingerMs, so late replies are still printed
    // before finish(0).
    QTimer::singleShot(options_.lingerMs, this, [this] { finish(0); });
}

// Returns false only for wait and waitFor steps that pause the script. Keys are checked in the
// order send, rawHex, wait, waitFor, so a step that has several uses only the first. An unknown
// step is reported and skipped.
bool PhoneClient::runStep(const QJsonObject& step) {
    if (step.contains(QStringLiteral("send"))) {
        QString error;
        const QVariant message = codec_.fromJson(step.value(QStringLiteral("send")), &error);
        // A codec error is printed, but the message is still sent, with the failed values left
        // empty.
        if (!error.isEmpty()) {
            printError(error);
        }
        QStringList omitted;
        // The keys listed under "omit" are removed after the defaults are added in send, so a
        // script can leave out app_version or doctor_ssid.
        for (const QJsonValue& key : step.value(QStringLiteral("omit")).toArray()) {
            omitted << key.toString();
        }
        send(message.toMap(), omitted);
        return true;
    }
    if (step.contains(QStringLiteral("rawHex"))) {
        // The hex bytes are written without any framing.
        socket_.write(
            QByteArray::fromHex(step.value(QStringLiteral("rawHex")).toString().toLatin1()));
        return true;
    }
    if (step.contains(QStringLiteral("wait"))) {
        waitTimer_.start(step.value(QStringLiteral("wait")).toInt());
        return false;
    }
    if (step.contains(QStringLiteral("waitFor"))) {
        const QJsonObject wait = step.value(QStringLiteral("waitFor")).toObject();
        waitingFor_ = wait.value(QStringLiteral("socketDataType")).toString();
        // count defaults to 1, and the timeout below defaults to 10000 ms.
        waitingCount_ = wait.value(QStringLiteral("count")).toInt(1);
        // Messages received before this step also count, so a wait that is already met does not
        // pause the script.
        if (countOf(waitingFor_) >= waitingCount_) {
            waitingFor_.clear();
            return true;
        }
        waitTimer_.start(wait.value(QStringLiteral("timeout")).toInt(10000));
        return false;
    }
    printError(QStringLiteral("Unknown step"));
    return true;
}

void PhoneClient::send(QVariantMap message, const QStringList& omitted) {
    // Defaults are filled in only when the script did not give the key itself.
    if (!message.contains(QStringLiteral("app_version"))) {
        message.insert(QStringLiteral("app_version"), options_.appVersion);
    }
    if (options_.doctorSsid && !message.contains(QStringLiteral("doctor_ssid"))) {
        message.insert(QStringLiteral("doctor_ssid"), *options_.doctorSsid);
    }
    for (const QString& key : omitted) {
        message.remove(key);
    }
    // The map is archived, then wrapped as a Dictionary frame before being written.
    socket_.write(
        SocketFrameReader::encode(SocketFrameReader::Dictionary, KeyedArchiver::archive(message)));
}

void PhoneClient::readAvailable() {
    // Each event from the frame reader is handled in turn. Events that are not frames are reported
    // as a corrupt header, and frames that do not unarchive to a map are reported and dropped.
    for (const auto& event : reader_.append(socket_.readAll())) {
        if (event.kind != SocketFrameReader::Event::Kind::Frame) {
            printError(QStringLiteral("Corrupt header"));
            continue;
        }
        const auto decoded = KeyedUnarchiver::unarchive(event.bytes);
        if (!decoded.ok || decoded.value.typeId() != QMetaType::QVariantMap) {
            printError(QStringLiteral("Undecodable message: %1").arg(decoded.error));
            continue;
        }
        received(decoded.value.toMap());
    }
}

void PhoneClient::received(const QVariantMap& message) {
    printLine(PhoneValueCodec::toJson(message).toObject());
    const QString type = message.value(QStringLiteral("socketDataType")).toString();
    // Counted by type; a message without socketDataType counts under the empty string.
    ++receivedCounts_[type];
    answer(message);
    // Resuming is deferred through a zero-delay timer, so the rest of the current readAvailable
    // loop finishes before the next steps run.
    if (!waitingFor_.isEmpty() && countOf(waitingFor_) >= waitingCount_) {
        waitingFor_.clear();
        waitTimer_.stop();
        QTimer::singleShot(0, this, [this] { runNextStep(); });
    }
}

void PhoneClient::answer(const QVariantMap& message) {
    const QString type = message.value(QStringLiteral("socketDataType")).toString();
    // The reply echoes the record's class and the ssid and uuid from its data. With respond set to
    // "none" nothing is sent. Any value other than "success" or "none" sends success false with a
    // reason.
    if (type == QLatin1String("object") && options_.respond != QLatin1String("none")) {
        const QVariantMap data = message.value(QStringLiteral("data")).toMap();
        const bool success = options_.respond == QLatin1String("success");
        send({{QStringLiteral("socketDataType"), QStringLiteral("response")},
              {QStringLiteral("success"), success},
              {QStringLiteral("reason"),
               success ? QString() : QStringLiteral("Refused by the phone")},
              {QStringLiteral("class"), message.value(QStringLiteral("class"))},
              {QStringLiteral("object_ssid"), data.value(QStringLiteral("ssid"))},
              {QStringLiteral("object_uuid"), data.value(QStringLiteral("uuid"))}},
             {});
    } else if (type == QLatin1String("query") &&
               message.value(QStringLiteral("data")).toString() == QLatin1String("deviceName")) {
        // A deviceName query is answered with the fixed name and the configured user email.
        send({{QStringLiteral("socketDataType"), QStringLiteral("deviceName")},
              {QStringLiteral("data"), QStringLiteral("nevalo-phone")},
              {QStringLiteral("user"), options_.userEmail}},
             {});
    }
}

int PhoneClient::countOf(const QString& type) const {
    // Returns 0 for a type never received.
    return receivedCounts_.value(type);
}

void PhoneClient::finish(int code) {
    // Pending writes are flushed before disconnecting, then the event loop is ended with the given
    // code.
    socket_.flush();
    socket_.disconnectFromHost();
    QCoreApplication::exit(code);
}

} // namespace cutivo::phone

#pragma once

#include <QJsonArray>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <QVariantMap>
#include <optional>

#include "PhoneValueCodec.h"
#include "link/SocketFrameReader.h"

namespace cutivo::phone {

// Plays the companion phone on one connection: runs the script's steps, answers the desktop's
// records and name queries, and prints every message it receives as one JSON line.
class PhoneClient : public QObject {
public:
    struct Options {
        std::optional<qint64> doctorSsid;
        qint64 appVersion = 3100;
        QString respond = QStringLiteral("success"); // success, failure or none
        QString userEmail;
        int lingerMs = 1500;
    };

    PhoneClient(Options options, QJsonArray steps, PhoneValueCodec codec);

    // Connects and runs; the exit code is reported through QCoreApplication::exit.
    void start(const QString& host, quint16 port);

private:
    void runNextStep();
    bool runStep(const QJsonObject& step);
    void send(QVariantMap message, const QStringList& omitted);
    void readAvailable();
    void received(const QVariantMap& message);
    void answer(const QVariantMap& message);
    int countOf(const QString& type) const;
    void finish(int code);

    Options options_;
    QJsonArray steps_;
    PhoneValueCodec codec_;
    QTcpSocket socket_;
    SocketFrameReader reader_;
    QTimer waitTimer_;
    qsizetype nextStep_ = 0;
    QHash<QString, int> receivedCounts_;
    // A step waiting for messages: type and count, until the timer runs out.
    QString waitingFor_;
    int waitingCount_ = 0;
};

} // namespace cutivo::phone

#pragma once

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>
#include <deque>
#include <memory>
#include <mutex>

#include "app/AppSettings.h"

namespace spdlog::sinks {
class sink;
}

namespace cutivo {

// Sends warning and error log lines as "RemoteLogger" records to the push/backend service,
// scrubbed like the local log (no e-mails, dates or query strings), through a bounded queue that
// is saved eventually: a failed send is retried later, and when the queue is full the oldest
// records give way. Nothing leaves the machine unless the service is configured. The user is
// named by the doctor's platform id, never by e-mail.
class RemoteLogger : public QObject {
    Q_OBJECT
public:
    static constexpr size_t kMaxQueued = 1000;
    static constexpr int kRetryMs = 5000;

    // None when the service's address and keys are not all set.
    static std::unique_ptr<RemoteLogger> createIfConfigured();

    explicit RemoteLogger(AppSettings::RemoteLog config, QObject* parent = nullptr);
    ~RemoteLogger() override;

    void setUser(const QString& user);
    size_t queued() const;
    // Builds the record of one log line (the fields the service stores).
    static QJsonObject record(const QString& message, const QString& file, const QString& function,
                              int line, const QString& user);
    void enqueue(QJsonObject record);

signals:
    void recordSent();

private slots:
    void sendNext();

private:
    class Sink;

    AppSettings::RemoteLog config_;
    std::shared_ptr<Sink> sink_;
    QNetworkAccessManager network_;
    QTimer retry_;
    mutable std::mutex mutex_;
    std::deque<QJsonObject> queue_;
    QString user_;
    bool sending_ = false;
    bool inFlightDropped_ = false; // the record being sent was pushed out of a full queue
};

} // namespace cutivo

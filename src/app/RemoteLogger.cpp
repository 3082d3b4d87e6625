/*
 * Feeds warning and error log lines through an spdlog sink into a bounded queue, then posts them
 * one at a time as JSON to the configured server. enqueue fills in the current user and schedules
 * sendNext as a queued call on this object's thread. sendNext keeps at most one request in flight
 * and retries after a failure by way of the single-shot timer. The mutex guards the queue, the
 * user and both flags, because the sink runs on whatever thread logs.
 */
#include "app/RemoteLogger.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSysInfo>
#include <spdlog/sinks/base_sink.h>

#include "log/Log.h"
#include "log/LogScrubber.h"

namespace cutivo {

// The sink holds a raw owner pointer. detach clears it under the sink's own mutex, the same lock
// base_sink takes around sink_it_, so a line logged during destruction is dropped instead of
// reaching a destroyed logger.
class RemoteLogger::Sink : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit Sink(RemoteLogger* owner) : owner_(owner) {}
    void detach() {
        std::lock_guard lock(mutex_);
        owner_ = nullptr;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // Only warnings and errors leave the machine.
        if (owner_ == nullptr || msg.level < spdlog::level::warn) {
            return;
        }
        const QString message = QString::fromUtf8(msg.payload.data(), static_cast<qsizetype>(msg.payload.size()));
        owner_->enqueue(RemoteLogger::record(message, QString::fromUtf8(msg.source.filename ? msg.source.filename : ""),
                                             QString::fromUtf8(msg.source.funcname ? msg.source.funcname : ""),
                                             msg.source.line, QString()));
    }
    void flush_() override {}

private:
    RemoteLogger* owner_;
};

std::unique_ptr<RemoteLogger> RemoteLogger::createIfConfigured() {
    const AppSettings::RemoteLog config = AppSettings::remoteLog();
    if (!config.isConfigured()) {
        return nullptr;
    }
    return std::make_unique<RemoteLogger>(config);
}

RemoteLogger::RemoteLogger(AppSettings::RemoteLog config, QObject* parent)
    : QObject(parent)
    , config_(std::move(config))
    , sink_(std::make_shared<Sink>(this)) {
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, &RemoteLogger::sendNext);
    Log::addSink(sink_);
}

RemoteLogger::~RemoteLogger() {
    Log::removeSink(sink_);
    sink_->detach();
}

void RemoteLogger::setUser(const QString& user) {
    std::lock_guard lock(mutex_);
    user_ = user;
}

size_t RemoteLogger::queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

QJsonObject RemoteLogger::record(const QString& message, const QString& file,
                                 const QString& function, int line, const QString& user) {
    const std::string scrubbed = LogScrubber::scrub(message.toStdString());
    return QJsonObject{{QStringLiteral("message"), QString::fromStdString(scrubbed)},
                       {QStringLiteral("Device"), QSysInfo::machineHostName()},
                       {QStringLiteral("file"), QFileInfo(file).fileName()},
                       {QStringLiteral("Method"), function},
                       {QStringLiteral("line"), QString::number(line)},
                       {QStringLiteral("User"), user},
                       {QStringLiteral("Version"), QStringLiteral(CUTIVO_VERSION)}};
}

void RemoteLogger::enqueue(QJsonObject record) {
    {
        std::lock_guard lock(mutex_);
        // A record built with a user keeps that user. A record with an empty user, as every record
        // from the sink has, takes the user set last by setUser.
        if (record.value(QStringLiteral("User")).toString().isEmpty()) {
            record.insert(QStringLiteral("User"), user_);
        }
        queue_.push_back(std::move(record));
        // Example: with 1000 records queued and one more pushed, the front record is popped. If a
        // send is in flight, that front is the record being sent, so the flag tells the reply
        // handler not to pop again.
        while (queue_.size() > kMaxQueued) {
            inFlightDropped_ = inFlightDropped_ || sending_;
            queue_.pop_front();
        }
    }
    QMetaObject::invokeMethod(this, &RemoteLogger::sendNext, Qt::QueuedConnection);
}

void RemoteLogger::sendNext() {
    QJsonObject next;
    {
        std::lock_guard lock(mutex_);
        // Returns while a request is out or the retry delay is still running; the timer's timeout
        // calls back here once the delay ends.
        if (sending_ || queue_.empty() || retry_.isActive()) {
            return;
        }
        // The record is copied, not popped; it leaves the queue only after the server accepts it.
        next = queue_.front();
        sending_ = true;
    }
    QUrl url = config_.server;
    QString path = url.path();
    // Trailing slashes are trimmed, so a server path of /api/ gives /api/classes/RemoteLogger
    // rather than a double slash.
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    url.setPath(path + QStringLiteral("/classes/RemoteLogger"));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("X-Parse-Application-Id", config_.applicationId.toUtf8());
    request.setRawHeader("X-Parse-REST-API-Key", config_.clientKey.toUtf8());
    QNetworkReply* reply = network_.post(request, QJsonDocument(next).toJson(QJsonDocument::Compact));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
        {
            std::lock_guard lock(mutex_);
            sending_ = false;
            // If the in-flight record was already pushed out of the queue, the front is now a
            // different, unsent record, so it is kept.
            if (ok && !inFlightDropped_ && !queue_.empty()) {
                queue_.pop_front();
            }
            inFlightDropped_ = false;
        }
        if (ok) {
            emit recordSent();
            sendNext();
        } else {
            retry_.start();
        }
    });
}

} // namespace cutivo

#pragma once

#include <QString>
#include <functional>

namespace cutivo {

// Announces the link service by DNS service discovery. Events are delivered on the thread
// that owns the announcer (the main thread).
class ServiceAnnouncer {
public:
    struct Service {
        QString domain;
        QString type;
        QString name;
        quint16 port = 0;
    };
    using Published = std::function<void(const Service&)>;
    using Failed = std::function<void(const Service&, const QString& error)>;

    virtual ~ServiceAnnouncer() = default;

    void setHandlers(Published published, Failed failed) {
        published_ = std::move(published);
        failed_ = std::move(failed);
    }
    // Replaces any earlier announcement of this announcer.
    virtual void publish(const Service& service) = 0;
    virtual void stop() = 0;

protected:
    void reportPublished(const Service& service) {
        if (published_) {
            published_(service);
        }
    }
    void reportFailed(const Service& service, const QString& error) {
        if (failed_) {
            failed_(service, error);
        }
    }

private:
    Published published_;
    Failed failed_;
};

} // namespace cutivo

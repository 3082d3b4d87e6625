#pragma once

#include <QObject>
#include <memory>

#include "link/ServiceAnnouncer.h"

struct AvahiClient;
struct AvahiEntryGroup;
struct AvahiThreadedPoll;

namespace cutivo {

// Announcement through the Avahi daemon. Avahi runs its own poll thread; its events are
// handed to the announcer's thread with queued calls.
class AvahiServiceAnnouncer : public ServiceAnnouncer {
public:
    AvahiServiceAnnouncer();
    ~AvahiServiceAnnouncer() override;

    void publish(const Service& service) override;
    void stop() override;

private:
    static void clientChanged(AvahiClient* client, int state, void* self);
    static void groupChanged(AvahiEntryGroup* group, int state, void* self);
    void addService(AvahiClient* client);
    // From the poll thread to the announcer's thread.
    void queuePublished();
    void queueFailed(const QString& error);

    std::unique_ptr<QObject> receiver_; // context of queued calls; dropped calls die with it
    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;
    Service service_;
    quint64 generation_ = 0; // events of an earlier publish are ignored
};

} // namespace cutivo

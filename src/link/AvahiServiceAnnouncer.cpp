/*
 * Publishes one network service through the Avahi daemon and reports the outcome. publish frees
 * any earlier announcement, starts a new generation and creates a threaded poll and client. When
 * the client runs, addService puts the service in an entry group and commits it, and the group
 * callback reports it established or failed. Callbacks run on Avahi's poll thread, so reports go
 * through queued calls on receiver_ and are delivered only while their generation is current.
 */
#include "link/AvahiServiceAnnouncer.h"

#include <QMetaObject>
#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>

#include "log/Log.h"

namespace cutivo {
namespace {

QString errorText(int error) {
    return QString::fromUtf8(avahi_strerror(error));
}

} // namespace

AvahiServiceAnnouncer::AvahiServiceAnnouncer()
    : receiver_(std::make_unique<QObject>()) {}

AvahiServiceAnnouncer::~AvahiServiceAnnouncer() {
    stop();
}

void AvahiServiceAnnouncer::publish(const Service& service) {
    // Any earlier client and poll are freed first, and the raised generation makes their queued
    // reports be ignored.
    stop();
    ++generation_;
    service_ = service;
    poll_ = avahi_threaded_poll_new();
    if (poll_ == nullptr) {
        queueFailed(QStringLiteral("Could not create the Avahi poll"));
        return;
    }
    int error = 0;
    // The client callback may run inside avahi_client_new, before client_ is assigned.
    client_ = avahi_client_new(
        avahi_threaded_poll_get(poll_), AvahiClientFlags(0),
        [](AvahiClient* c, AvahiClientState s, void* self) { clientChanged(c, int(s), self); },
        this, &error);
    // service_ and generation_ are already set, so the failure is reported for this service before
    // the poll is freed.
    if (client_ == nullptr) {
        queueFailed(errorText(error));
        stop();
        return;
    }
    avahi_threaded_poll_start(poll_);
}

// The poll thread stops before the client is freed, so no callback runs on freed objects; a second
// call does nothing, as every pointer is left null.
void AvahiServiceAnnouncer::stop() {
    if (poll_ != nullptr) {
        avahi_threaded_poll_stop(poll_);
    }
    if (client_ != nullptr) {
        avahi_client_free(client_); // frees the entry group too
    }
    if (poll_ != nullptr) {
        avahi_threaded_poll_free(poll_);
    }
    client_ = nullptr;
    group_ = nullptr;
    poll_ = nullptr;
}

void AvahiServiceAnnouncer::clientChanged(AvahiClient* client, int state, void* self) {
    auto* announcer = static_cast<AvahiServiceAnnouncer*>(self);
    switch (AvahiClientState(state)) {
    case AVAHI_CLIENT_S_RUNNING:
        // The callback's client is used because client_ may not be assigned yet.
        announcer->addService(client);
        break;
    case AVAHI_CLIENT_FAILURE:
        announcer->queueFailed(errorText(avahi_client_errno(client)));
        break;
    case AVAHI_CLIENT_S_COLLISION:
    case AVAHI_CLIENT_S_REGISTERING:
        // Resetting empties the group, so when the client runs again addService finds it empty and
        // adds and commits the service anew.
        if (announcer->group_ != nullptr) {
            avahi_entry_group_reset(announcer->group_);
        }
        break;
    case AVAHI_CLIENT_CONNECTING:
        break;
    }
}

void AvahiServiceAnnouncer::groupChanged(AvahiEntryGroup* group, int state, void* self) {
    auto* announcer = static_cast<AvahiServiceAnnouncer*>(self);
    switch (AvahiEntryGroupState(state)) {
    case AVAHI_ENTRY_GROUP_ESTABLISHED:
        announcer->queuePublished();
        break;
    case AVAHI_ENTRY_GROUP_COLLISION:
        announcer->queueFailed(QStringLiteral("Service name collision"));
        break;
    case AVAHI_ENTRY_GROUP_FAILURE:
        announcer->queueFailed(errorText(avahi_client_errno(avahi_entry_group_get_client(group))));
        break;
    default:
        break;
    }
}

void AvahiServiceAnnouncer::addService(AvahiClient* client) {
    if (group_ == nullptr) {
        group_ = avahi_entry_group_new(
            client,
            [](AvahiEntryGroup* g, AvahiEntryGroupState s, void* self) {
                groupChanged(g, int(s), self);
            },
            this);
        if (group_ == nullptr) {
            queueFailed(errorText(avahi_client_errno(client)));
            return;
        }
    }
    // A group that already holds the service is left alone, so a repeated running state does not
    // add it twice.
    if (!avahi_entry_group_is_empty(group_)) {
        return;
    }
    const QByteArray name = service_.name.toUtf8();
    const QByteArray type = service_.type.toUtf8();
    const QByteArray domain = service_.domain.toUtf8();
    // An empty domain goes as null for the default domain; the last null ends the list of TXT
    // strings.
    int result = avahi_entry_group_add_service(
        group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), name.constData(),
        type.constData(), domain.isEmpty() ? nullptr : domain.constData(), nullptr, service_.port,
        nullptr);
    if (result >= 0) {
        result = avahi_entry_group_commit(group_);
    }
    if (result < 0) {
        queueFailed(errorText(result));
    }
}

// Copied on the poll thread; the queued call runs on receiver_'s thread and reports only if no
// later publish has begun.
void AvahiServiceAnnouncer::queuePublished() {
    const Service service = service_;
    const quint64 generation = generation_;
    QMetaObject::invokeMethod(
        receiver_.get(),
        [this, service, generation] {
            if (generation == generation_) {
                reportPublished(service);
            }
        },
        Qt::QueuedConnection);
}

void AvahiServiceAnnouncer::queueFailed(const QString& error) {
    const Service service = service_;
    const quint64 generation = generation_;
    QMetaObject::invokeMethod(
        receiver_.get(),
        [this, service, error, generation] {
            if (generation == generation_) {
                reportFailed(service, error);
            }
        },
        Qt::QueuedConnection);
}

} // namespace cutivo

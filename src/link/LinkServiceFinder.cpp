/*
 * Finds a DNS-SD service with Avahi's simple poll, blocking the calling thread. find creates the
 * poll, a client and a browser over the "local" domain; the browse callback starts one IPv4
 * resolver for the first new service, and the resolve callback writes the result or an error into
 * the shared BrowseState. find iterates the poll until a service resolves or the deadline passes,
 * then frees the browser; the client and then the poll are freed by their owning pointers, in
 * reverse order of creation.
 */
#include "link/LinkServiceFinder.h"

#include <QDeadlineTimer>
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/simple-watch.h>
#include <memory>

namespace cutivo {
namespace {

// Shared by find and both callbacks through their user-data pointer; resolving keeps a second
// service from being resolved while one is in flight.
struct BrowseState {
    AvahiClient* client = nullptr;
    std::optional<LinkServiceFinder::Resolved> resolved;
    QString error;
    bool resolving = false;
};

void resolved(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
              const char* name, const char*, const char*, const char* host,
              const AvahiAddress* address, uint16_t port, AvahiStringList*, AvahiLookupResultFlags,
              void* data) {
    auto* state = static_cast<BrowseState*>(data);
    // Only one address text is kept, so addresses holds a single entry.
    if (event == AVAHI_RESOLVER_FOUND && address != nullptr) {
        char text[AVAHI_ADDRESS_STR_MAX] = {};
        avahi_address_snprint(text, sizeof text, address);
        state->resolved = LinkServiceFinder::Resolved{
            QString::fromUtf8(name), QString::fromUtf8(host), {QString::fromLatin1(text)}, port};
    } else {
        state->error = QStringLiteral("Could not resolve the service");
    }
    // Clearing resolving after a failure lets the next new service be tried; the resolver is freed
    // here in both cases.
    state->resolving = false;
    avahi_service_resolver_free(resolver);
}

void browsed(::AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
             AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
             AvahiLookupResultFlags, void* data) {
    auto* state = static_cast<BrowseState*>(data);
    // A browse failure only records the reason; find keeps polling until the deadline.
    if (event == AVAHI_BROWSER_FAILURE) {
        state->error = QString::fromUtf8(avahi_strerror(avahi_client_errno(state->client)));
        return;
    }
    // Events other than a new service are ignored, as is any service once one is being resolved or
    // has resolved.
    if (event != AVAHI_BROWSER_NEW || state->resolving || state->resolved) {
        return;
    }
    // AVAHI_PROTO_INET asks for an IPv4 address whatever protocol the service was seen on; when no
    // resolver can be made, resolving stays false and a later service may be tried.
    state->resolving = avahi_service_resolver_new(state->client, interface, protocol, name, type,
                                                  domain, AVAHI_PROTO_INET, AvahiLookupFlags(0),
                                                  resolved, state) != nullptr;
}

} // namespace

std::optional<LinkServiceFinder::Resolved> LinkServiceFinder::find(const QString& type,
                                                                   int timeoutMs, QString* error) {
    const auto fail = [error](const QString& reason) {
        if (error != nullptr) {
            *error = reason;
        }
        return std::nullopt;
    };
    // The poll must outlive the client and browser made on it; the owning pointer frees it last.
    std::unique_ptr<AvahiSimplePoll, void (*)(AvahiSimplePoll*)> poll(avahi_simple_poll_new(),
                                                                      avahi_simple_poll_free);
    if (!poll) {
        return fail(QStringLiteral("Could not create the Avahi poll"));
    }
    BrowseState state;
    int code = 0;
    std::unique_ptr<AvahiClient, void (*)(AvahiClient*)> client(
        avahi_client_new(avahi_simple_poll_get(poll.get()), AvahiClientFlags(0), nullptr, nullptr,
                         &code),
        avahi_client_free);
    if (!client) {
        return fail(QString::fromUtf8(avahi_strerror(code)));
    }
    state.client = client.get();
    const QByteArray typeBytes = type.toUtf8();
    ::AvahiServiceBrowser* browser = avahi_service_browser_new(
        client.get(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, typeBytes.constData(), "local",
        AvahiLookupFlags(0), browsed, &state);
    if (browser == nullptr) {
        return fail(QString::fromUtf8(avahi_strerror(avahi_client_errno(client.get()))));
    }
    const QDeadlineTimer deadline(timeoutMs);
    // Each iteration waits at most 100 ms so the deadline is checked often; a nonzero result from
    // avahi_simple_poll_iterate ends the wait early.
    while (!state.resolved && !deadline.hasExpired()) {
        if (avahi_simple_poll_iterate(poll.get(),
                                      int(std::min<qint64>(deadline.remainingTime(), 100))) != 0) {
            break;
        }
    }
    avahi_service_browser_free(browser);
    if (!state.resolved) {
        // A recorded browse or resolve error is preferred over the generic "No service found".
        return fail(state.error.isEmpty() ? QStringLiteral("No service found") : state.error);
    }
    return state.resolved;
}

} // namespace cutivo

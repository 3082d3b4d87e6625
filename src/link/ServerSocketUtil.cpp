/*
 * Runs the desktop's single link server: a process-wide instance listens on TCP, announces itself
 * through a replaceable announcer, and tracks each accepted connection as a peer that must be
 * allowed before it is served. Incoming messages go to the dispatcher. deviceNamed receives a
 * phone's own name, and allowPhone and refusePhone carry the doctor's answer. Every change to
 * peers or to the announcement goes through updateStatus, which recomputes the status and notifies
 * observers. Pushes pass writeDictionary, which records record messages as pending, while reply
 * adds the envelope. Failed announcements are retried on a doubling timer.
 */
#include "link/ServerSocketUtil.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <mutex>
#include <utility>

#include "core/DataStorage.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "link/AvahiServiceAnnouncer.h"
#include "link/LinkLogText.h"
#include "link/LinkMessageDispatcher.h"
#include "link/PairingCode.h"
#include "link/PhoneApprovals.h"
#include "link/SocketUtilHelper.h"
#include "log/Log.h"
#include "model/entities/SyncEntity.h"

namespace cutivo {
namespace {

// Only instance is read and written under the mutex; the other fields are set and read without
// taking it.
struct Shared {
    std::mutex mutex;
    ServerSocketUtil* instance = nullptr;
    LinkSession session;
    DataStorage* preferences = nullptr;
    ServerSocketUtil::AnnouncerFactory announcerFactory;
    bool allowAllPhones = false;
};

// A function-local static, created on first use and kept to the end of the process, so session,
// preferences, factory and flag survive reset.
Shared& shared() {
    static Shared state;
    return state;
}

} // namespace

// Status changes are posted synchronously and their observers ask for the instance again, so
// the lock is never held while the server starts or stops.
ServerSocketUtil* ServerSocketUtil::sharedInstance() {
    ServerSocketUtil* created = nullptr;
    {
        Shared& state = shared();
        std::lock_guard lock(state.mutex);
        if (state.instance != nullptr) {
            return state.instance;
        }
        LOG_INFO("in {}", "sharedInstance");
        // The code is drawn before the server exists so that setUp's service type carries it; a
        // code already stored is kept.
        PairingCode::generateFourDigitCode(preferences());
        created = new ServerSocketUtil();
        state.instance = created;
    }
    // instance is already set, so a sharedInstance call reached from setUp returns this object
    // instead of making a second one.
    created->setUp();
    return created;
}

ServerSocketUtil* ServerSocketUtil::reset() {
    ServerSocketUtil* old = nullptr;
    {
        Shared& state = shared();
        std::lock_guard lock(state.mutex);
        // The slot is emptied under the lock; stopping and deleting the old server happen outside
        // it.
        old = std::exchange(state.instance, nullptr);
    }
    if (old != nullptr) {
        old->stopServerSocketUtil();
        // Handlers of the old server may still be on the stack.
        old->deleteLater();
    }
    // The new server listens on a fresh port and announces the code stored at that moment.
    return sharedInstance();
}

ServerSocketUtil* ServerSocketUtil::existingInstance() {
    Shared& state = shared();
    std::lock_guard lock(state.mutex);
    return state.instance;
}

void ServerSocketUtil::setSession(const LinkSession& session) {
    shared().session = session;
}

const LinkSession& ServerSocketUtil::session() {
    return shared().session;
}

void ServerSocketUtil::setPreferences(DataStorage* storage) {
    shared().preferences = storage;
}

DataStorage& ServerSocketUtil::preferences() {
    DataStorage* storage = shared().preferences;
    // Falls back to the application-wide store when no store was set.
    return storage != nullptr ? *storage : DataStorage::shared();
}

void ServerSocketUtil::setAnnouncerFactory(AnnouncerFactory factory) {
    shared().announcerFactory = std::move(factory);
}

void ServerSocketUtil::setAllowAllPhones(bool allow) {
    shared().allowAllPhones = allow;
}

bool ServerSocketUtil::allowAllPhones() {
    return shared().allowAllPhones;
}

ServerSocketUtil::ServerSocketUtil()
    : dispatcher_(std::make_unique<LinkMessageDispatcher>(*this)) {
    // Single shot, so each failed announcement arms exactly one retry.
    republishTimer_.setSingleShot(true);
    connect(&republishTimer_, &QTimer::timeout, this, [this] { publish(); });
    // Every incoming message is handed to the dispatcher together with the connection it came on.
    readDataWithCompletion([this](ConnectionId connection, bool success, const QVariant& message) {
        dispatcher_->handle(connection, success, message);
    });
}

ServerSocketUtil::~ServerSocketUtil() {
    stopServerSocketUtil();
}

void ServerSocketUtil::setUp() {
    asyncSocket_ = new QTcpServer(this);
    connect(asyncSocket_, &QTcpServer::newConnection, this, [this] { accept(); });
    // Port 0 lets the system pick a free port. When listen fails, no announcer is made, so publish
    // and later retries do nothing.
    if (!asyncSocket_->listen(QHostAddress::Any, 0)) {
        LOG_ERROR("BonjourServer:Error in acceptOnPort:error: -> {}",
                  asyncSocket_->errorString().toStdString());
        return;
    }
    serviceType_ = PairingCode::serviceType(PairingCode::getFourDigitCode(preferences()));
    const auto& factory = shared().announcerFactory;
    // A factory set through setAnnouncerFactory replaces the default Avahi announcer.
    netService_ = factory ? factory() : std::make_unique<AvahiServiceAnnouncer>();
    netService_->setHandlers(
        [this](const auto& service) { published(service); },
        [this](const auto& service, const QString& error) { publishFailed(service, error); });
    publish();
}

void ServerSocketUtil::stopServerSocketUtil() {
    republishTimer_.stop();
    if (netService_) {
        netService_->stop();
    }
    if (asyncSocket_ != nullptr) {
        asyncSocket_->close();
    }
    disconnectAll();
    peers_.clear();
    const bool wasPublished = published_;
    published_ = false;
    // Stopping a server that was neither announced nor connected posts no notification.
    if (wasPublished || status_ != NotPublished) {
        updateStatus();
    }
}

bool ServerSocketUtil::isListening() const {
    return asyncSocket_ != nullptr && asyncSocket_->isListening();
}

quint16 ServerSocketUtil::port() const {
    return asyncSocket_ != nullptr ? asyncSocket_->serverPort() : 0;
}

void ServerSocketUtil::publish() {
    if (netService_ && isListening()) {
        // The empty domain lets the announcer choose its default; the logs show it as "local.".
        netService_->publish({QString(), serviceType_, QString::fromLatin1(kServiceName), port()});
    }
}

void ServerSocketUtil::published(const ServiceAnnouncer::Service& service) {
    LOG_INFO("BonjourServer: Service Published: domain({}) type({}) name({}) port({})",
             service.domain.isEmpty() ? "local." : service.domain.toStdString(),
             service.type.toStdString(), service.name.toStdString(), service.port);
    // Success resets the back-off, so the next failure waits 1 s again.
    republishDelayMs_ = kFirstRepublishDelayMs;
    published_ = true;
    updateStatus();
}

void ServerSocketUtil::publishFailed(const ServiceAnnouncer::Service& service,
                                     const QString& error) {
    LOG_ERROR("BonjourServer:Failed to Publish Service: domain({}) type({}) name({}) - {}",
              service.domain.isEmpty() ? "local." : service.domain.toStdString(),
              service.type.toStdString(), service.name.toStdString(), error.toStdString());
    // A phone that is connected stays connected: only the announcement is gone.
    published_ = false;
    updateStatus();
    // Growing delay: an immediate retry spins while no daemon runs.
    republishTimer_.start(republishDelayMs_);
    // Successive failures wait 1000, 2000, 4000, 8000 and 16000 ms, then 30000 ms each time (32000
    // is capped).
    republishDelayMs_ = std::min(republishDelayMs_ * 2, kLongestRepublishDelayMs);
}

void ServerSocketUtil::accept() {
    // Drains every pending connection, since one newConnection signal can stand for several.
    while (QTcpSocket* socket = asyncSocket_->nextPendingConnection()) {
        const QString address = addressOf(*socket);
        LOG_INFO("BonjourServer:Accepted new socket from {}:{}", address.toStdString(),
                 socket->peerPort());
        if (!makeRoom()) {
            LOG_WARNING("BonjourServer: {} phones are connected already; connection refused",
                        connectionCount());
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const ConnectionId connection = adoptSocket(socket);
        // A new peer starts nameless, not allowed and not asked; its address is kept to match
        // remembered phones.
        peers_.insert(connection, Peer{QString(), address, false, false});
        if (allowAllPhones()) {
            setAllowed(connection);
        } else {
            // The phone is asked who it is, so that the doctor can be asked about it.
            reply(connection, SocketUtilHelper::queryDeviceNameDictionary(), true);
        }
        // Posted even for a peer not allowed, though the status only changes once an allowed phone
        // is present.
        updateStatus();
    }
}

// At the bound, the oldest phone not allowed gives way; allowed phones are never dropped.
bool ServerSocketUtil::makeRoom() {
    if (connectionCount() < peerLimits().maxConnections) {
        return true;
    }
    for (ConnectionId connection : connections()) {
        if (!isAllowed(connection)) {
            LOG_INFO("BonjourServer: dropping phone {} not allowed to make room", connection);
            disconnectPeer(connection);
            // The count is checked again after the disconnect rather than assumed to have dropped.
            return connectionCount() < peerLimits().maxConnections;
        }
    }
    return false;
}

void ServerSocketUtil::socketDisconnected(ConnectionId connection, const QString& error) {
    LOG_INFO("BonjourServer:socketDidDisconnect, error={}",
             error.isEmpty() ? "(null)" : error.toStdString());
    // Both the peer entry and the dispatcher's state for the connection are dropped, so nothing of
    // it is left behind.
    peers_.remove(connection);
    dispatcher_->forget(connection);
    updateStatus();
}

bool ServerSocketUtil::readyForMore(ConnectionId connection) const {
    return dispatcher_->readyForMore(connection);
}

void ServerSocketUtil::updateStatus() {
    status_ = hasAllowedConnection() ? Connected : (published_ ? Published : NotPublished);
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(notification::kServerSocketChanged));
}

bool ServerSocketUtil::isAllowed(ConnectionId connection) const {
    const auto found = peers_.constFind(connection);
    return found != peers_.cend() && found->allowed;
}

bool ServerSocketUtil::hasAllowedConnection() const {
    return std::any_of(peers_.cbegin(), peers_.cend(),
                       [](const Peer& peer) { return peer.allowed; });
}

void ServerSocketUtil::deviceNamed(ConnectionId connection, const QString& name) {
    const auto found = peers_.find(connection);
    // Ignores unknown connections, phones already allowed and empty names, so a later name message
    // cannot undo or repeat an approval.
    if (found == peers_.end() || found->allowed || name.isEmpty()) {
        return;
    }
    // Cut to 100 characters before matching and storing, so a long name matches the shortened form
    // remembered by PhoneApprovals.
    found->name = name.left(PhoneApprovals::kMaxNameLength);
    const PhoneApprovals::Phone phone{found->name, found->address};
    if (PhoneApprovals(preferences()).isAllowed(phone)) {
        LOG_INFO("BonjourServer: phone {} was allowed before", connection);
        allowPhone(connection);
        return;
    }
    // The remembered-phone check above runs on every name message, but the doctor is asked at most
    // once per connection.
    if (found->asked) {
        return;
    }
    found->asked = true;
    LOG_INFO("BonjourServer: phone {} waits for the doctor to allow it", connection);
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(notification::kPhoneApprovalRequested),
        {{QStringLiteral("connection"), connection},
         {QStringLiteral("name"), phone.name},
         {QStringLiteral("address"), phone.address}});
}

void ServerSocketUtil::allowPhone(ConnectionId connection) {
    const auto found = peers_.find(connection);
    if (found == peers_.end() || found->allowed) {
        return;
    }
    // Remembering the phone lets deviceNamed allow it without asking when it connects again from
    // the same address with the same name.
    PhoneApprovals(preferences()).allow({found->name, found->address});
    setAllowed(connection);
    // The name answer it had before was without the doctor.
    reply(connection, SocketUtilHelper::deviceNameDictionary(session().doctorEmail));
    updateStatus();
}

void ServerSocketUtil::refusePhone(ConnectionId connection) {
    // Only connected peers that are not yet allowed are dropped; refusing an allowed phone does
    // nothing.
    if (peers_.contains(connection) && !isAllowed(connection)) {
        LOG_INFO("BonjourServer: the doctor refused phone {}", connection);
        disconnectPeer(connection);
    }
}

void ServerSocketUtil::setAllowed(ConnectionId connection) {
    const auto found = peers_.find(connection);
    if (found != peers_.end()) {
        found->allowed = true;
    }
}

bool ServerSocketUtil::writeDictionary(const QVariantMap& message) {
    // Only the first allowed connection in connections() order receives the message; with none
    // allowed, nothing is sent or recorded and false is returned.
    for (ConnectionId connection : connections()) {
        if (isAllowed(connection)) {
            // A record not sent (too large, or the phone went) is offered again when its
            // pending entry times out, like one the phone never answered.
            addPendingSync(message);
            return reply(connection, message);
        }
    }
    return false;
}

bool ServerSocketUtil::reply(ConnectionId connection, const QVariantMap& message, bool preGate) {
    const bool allowed = isAllowed(connection);
    // A connection not yet allowed receives only messages sent with preGate, and those never carry
    // doctor_ssid because allowed is false.
    if (!allowed && !preGate) {
        LOG_WARNING("Message {} not sent: phone {} is not allowed",
                    LinkLogText::kindOf(message).toStdString(), connection);
        return false;
    }
    QVariantMap envelope = message;
    const LinkSession& current = session();
    // doctor_ssid is added only when the phone is allowed and a doctor is logged in.
    if (allowed && current.doctorLoggedIn) {
        envelope.insert(QStringLiteral("doctor_ssid"), current.doctorSsid);
    }
    // Every outgoing message, pre-gate ones included, carries the build number.
    envelope.insert(QStringLiteral("app_version"), qint64(CUTIVO_BUILD_NUMBER));
    LOG_INFO("{}\t{}", "writeDictionary", LinkLogText::summary(envelope).toStdString());
    return writeFrame(connection, envelope);
}

void ServerSocketUtil::showObjectOnConnectedDevice(const SyncEntity& entity) {
    writeDictionary(SocketUtilHelper::showObjectDictionaryForSyncEntity(entity));
}

void ServerSocketUtil::addPendingSync(const QVariantMap& message) {
    const QVariant data = message.value(QStringLiteral("data"));
    const QString className = message.value(QStringLiteral("class")).toString();
    // Only messages with a map under "data" and a non-empty "class" become pending records; all
    // others are sent without one.
    if (data.typeId() != QMetaType::QVariantMap || className.isEmpty()) {
        return;
    }
    const QVariantMap values = data.toMap();
    const QVariant ssid = values.value(QStringLiteral("ssid"));
    const QVariant uuid = values.value(QStringLiteral("uuid"));
    // A record needs an ssid or a uuid to be matched to the phone's answer later.
    if (ssid.isNull() && uuid.isNull()) {
        return;
    }
    PendingSyncEntity pending;
    if (!ssid.isNull()) {
        pending.syncSSID = ssid.toLongLong();
    }
    // An absent uuid is stored as an empty string, so sameRecord then compares ssid and class
    // against entries that also lack one.
    pending.syncUUID = uuid.toString();
    pending.syncClass = className;
    // Seconds with a fractional part, matching PendingSyncEntity::timestamp; for example, 5250 ms
    // gives 5.25.
    pending.timestamp = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    // Appended without checking sameRecord, so sending the same record twice leaves two entries.
    pendingSyncs_.append(pending);
}

} // namespace cutivo

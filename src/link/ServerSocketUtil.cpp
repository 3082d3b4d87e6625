#include "link/ServerSocketUtil.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <mutex>
#include <utility>

#include "core/DataStorage.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "link/AvahiServiceAnnouncer.h"
#include "link/LinkMessageDispatcher.h"
#include "link/PairingCode.h"
#include "link/SocketUtilHelper.h"
#include "log/Log.h"
#include "model/entities/SyncEntity.h"

namespace cutivo {
namespace {

struct Shared {
    std::mutex mutex;
    ServerSocketUtil* instance = nullptr;
    LinkSession session;
    DataStorage* preferences = nullptr;
    ServerSocketUtil::AnnouncerFactory announcerFactory;
};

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
        PairingCode::generateFourDigitCode(preferences());
        created = new ServerSocketUtil();
        state.instance = created;
    }
    created->setUp();
    return created;
}

ServerSocketUtil* ServerSocketUtil::reset() {
    ServerSocketUtil* old = nullptr;
    {
        Shared& state = shared();
        std::lock_guard lock(state.mutex);
        old = std::exchange(state.instance, nullptr);
    }
    if (old != nullptr) {
        old->stopServerSocketUtil();
        // Handlers of the old server may still be on the stack.
        old->deleteLater();
    }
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
    return storage != nullptr ? *storage : DataStorage::shared();
}

void ServerSocketUtil::setAnnouncerFactory(AnnouncerFactory factory) {
    shared().announcerFactory = std::move(factory);
}

ServerSocketUtil::ServerSocketUtil()
    : dispatcher_(std::make_unique<LinkMessageDispatcher>(*this)) {
    republishTimer_.setSingleShot(true);
    connect(&republishTimer_, &QTimer::timeout, this, [this] { publish(); });
    readDataWithCompletion(
        [this](bool success, const QVariant& message) { dispatcher_->handle(success, message); });
}

ServerSocketUtil::~ServerSocketUtil() {
    stopServerSocketUtil();
}

void ServerSocketUtil::setUp() {
    asyncSocket_ = new QTcpServer(this);
    connect(asyncSocket_, &QTcpServer::newConnection, this, [this] { accept(); });
    if (!asyncSocket_->listen(QHostAddress::Any, 0)) {
        LOG_ERROR("BonjourServer:Error in acceptOnPort:error: -> {}",
                  asyncSocket_->errorString().toStdString());
        return;
    }
    serviceType_ = PairingCode::serviceType(PairingCode::getFourDigitCode(preferences()));
    const auto& factory = shared().announcerFactory;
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
    if (status_ != NotPublished) {
        setStatus(NotPublished);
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
        netService_->publish({QString(), serviceType_, QString::fromLatin1(kServiceName), port()});
    }
}

void ServerSocketUtil::published(const ServiceAnnouncer::Service& service) {
    LOG_INFO("BonjourServer: Service Published: domain({}) type({}) name({}) port({})",
             service.domain.isEmpty() ? "local." : service.domain.toStdString(),
             service.type.toStdString(), service.name.toStdString(), service.port);
    republishDelayMs_ = kFirstRepublishDelayMs;
    setStatus(connectedSockets().isEmpty() ? Published : Connected);
}

void ServerSocketUtil::publishFailed(const ServiceAnnouncer::Service& service,
                                     const QString& error) {
    LOG_ERROR("BonjourServer:Failed to Publish Service: domain({}) type({}) name({}) - {}",
              service.domain.isEmpty() ? "local." : service.domain.toStdString(),
              service.type.toStdString(), service.name.toStdString(), error.toStdString());
    setStatus(NotPublished);
    // Growing delay: an immediate retry spins while no daemon runs.
    republishTimer_.start(republishDelayMs_);
    republishDelayMs_ = std::min(republishDelayMs_ * 2, kLongestRepublishDelayMs);
}

void ServerSocketUtil::accept() {
    while (QTcpSocket* socket = asyncSocket_->nextPendingConnection()) {
        LOG_INFO("BonjourServer:Accepted new socket from {}:{}",
                 socket->peerAddress().toString().toStdString(), socket->peerPort());
        adoptSocket(socket);
        setStatus(Connected);
    }
}

void ServerSocketUtil::socketDisconnected(QTcpSocket*, const QString& error) {
    LOG_INFO("BonjourServer:socketDidDisconnect, error={}",
             error.isEmpty() ? "(null)" : error.toStdString());
    setStatus(Published);
}

void ServerSocketUtil::setStatus(Status status) {
    status_ = status;
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(notification::kServerSocketChanged));
}

void ServerSocketUtil::writeDictionary(const QVariantMap& message) {
    QVariantMap envelope = message;
    addPendingSync(envelope);
    const LinkSession& current = session();
    if (current.doctorLoggedIn) {
        envelope.insert(QStringLiteral("doctor_ssid"), current.doctorSsid);
    }
    envelope.insert(QStringLiteral("app_version"), qint64(CUTIVO_BUILD_NUMBER));
    LOG_INFO("{}\t{}", "writeDictionary",
             SocketUtilHelper::summaryForLog(envelope).toStdString());
    writeFrame(envelope);
}

void ServerSocketUtil::showObjectOnConnectedDevice(const SyncEntity& entity) {
    writeDictionary(SocketUtilHelper::showObjectDictionaryForSyncEntity(entity));
}

void ServerSocketUtil::addPendingSync(const QVariantMap& message) {
    const QVariant data = message.value(QStringLiteral("data"));
    const QString className = message.value(QStringLiteral("class")).toString();
    if (data.typeId() != QMetaType::QVariantMap || className.isEmpty()) {
        return;
    }
    const QVariantMap values = data.toMap();
    const QVariant ssid = values.value(QStringLiteral("ssid"));
    const QVariant uuid = values.value(QStringLiteral("uuid"));
    if (ssid.isNull() && uuid.isNull()) {
        return;
    }
    PendingSyncEntity pending;
    if (!ssid.isNull()) {
        pending.syncSSID = ssid.toLongLong();
    }
    pending.syncUUID = uuid.toString();
    pending.syncClass = className;
    pending.timestamp = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    pendingSyncs_.append(pending);
}

} // namespace cutivo

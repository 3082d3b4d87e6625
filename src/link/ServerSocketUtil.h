#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>

#include "link/LinkSession.h"
#include "link/PendingSyncEntity.h"
#include "link/ServiceAnnouncer.h"
#include "link/SocketUtil.h"

class QTcpServer;

namespace cutivo {

class DataStorage;
class LinkMessageDispatcher;
class StreamImageDelegate;
class SyncEntity;

// The desktop end of the link: one per process. Listens on a free TCP port on all
// interfaces, announces "_Nevalo<code>._tcp" as "Nevalo TV app", accepts peers and sends
// messages to the first one. Lives on the main thread.
class ServerSocketUtil : public SocketUtil {
public:
    enum Status { NotPublished = 0, Connected = 1, Published = 2 };
    using AnnouncerFactory = std::function<std::unique_ptr<ServiceAnnouncer>()>;

    static constexpr const char* kServiceName = "Nevalo TV app";
    static constexpr int kFirstRepublishDelayMs = 1000;
    static constexpr int kLongestRepublishDelayMs = 30000;

    // A patient the peer asked for in full, with the time of asking.
    struct PatientRequest {
        qint64 ssid = -1;
        QString uuid;
        QDateTime askedAt;
    };

    static ServerSocketUtil* sharedInstance();
    // Drops the server and makes a new one (new port, current code).
    static ServerSocketUtil* reset();
    // The running server, if any, without creating one.
    static ServerSocketUtil* existingInstance();

    // Process-wide settings, kept across reset: the application's session, the preference
    // store of the pairing code, and how announcements are made.
    static void setSession(const LinkSession& session);
    static const LinkSession& session();
    static void setPreferences(DataStorage* storage);
    static DataStorage& preferences();
    static void setAnnouncerFactory(AnnouncerFactory factory);

    ~ServerSocketUtil() override;

    // Stops listening and announcing; peers are dropped; the object stays.
    void stopServerSocketUtil();
    bool isListening() const;

    int serverSocketStatus() const { return status_; }
    quint16 port() const;
    QString serviceType() const { return serviceType_; }

    // Sends a message to the first peer with the envelope ("doctor_ssid", "app_version")
    // and records a pending record for a record message.
    void writeDictionary(const QVariantMap& message);
    void showObjectOnConnectedDevice(const SyncEntity& entity);

    QList<PendingSyncEntity>& pendingSyncs() { return pendingSyncs_; }
    QSet<qint64>& directSendEntities() { return directSendEntities_; }
    QList<PatientRequest>& getAllPatientIDsList() { return getAllPatientIDsList_; }

    void setStreamImageDelegate(StreamImageDelegate* delegate) { streamImageDelegate_ = delegate; }
    StreamImageDelegate* streamImageDelegate() const { return streamImageDelegate_; }

    LinkMessageDispatcher& dispatcher() { return *dispatcher_; }

protected:
    void socketDisconnected(QTcpSocket* socket, const QString& error) override;

private:
    ServerSocketUtil();
    void setUp();
    void publish();
    void published(const ServiceAnnouncer::Service& service);
    void publishFailed(const ServiceAnnouncer::Service& service, const QString& error);
    void accept();
    void setStatus(Status status);
    void addPendingSync(const QVariantMap& message);

    QTcpServer* asyncSocket_ = nullptr;
    std::unique_ptr<ServiceAnnouncer> netService_;
    std::unique_ptr<LinkMessageDispatcher> dispatcher_;
    QTimer republishTimer_;
    int republishDelayMs_ = kFirstRepublishDelayMs;
    Status status_ = NotPublished;
    QString serviceType_;
    QList<PendingSyncEntity> pendingSyncs_;
    QSet<qint64> directSendEntities_;
    QList<PatientRequest> getAllPatientIDsList_;
    StreamImageDelegate* streamImageDelegate_ = nullptr;
};

} // namespace cutivo

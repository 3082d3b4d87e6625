#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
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
// interfaces, announces "_Nevalo<code>._tcp" as "Nevalo TV app" and accepts peers.
//
// A phone is served only once the doctor has allowed it: until then its connection gets the
// answers to its name and platform queries (without the doctor's identity) and nothing else;
// nothing it sends is acted on and nothing is pushed to it. A phone the doctor allowed before
// (same name and address) is allowed when it names itself; `setAllowAllPhones` allows every
// phone at once, for headless runs and tests. Pushes go to the first allowed connection;
// answers go to the connection that asked.
//
// The status follows the facts: 1 while an allowed phone is connected, else 2 while the
// announcement is published, else 0.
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
    static void setAllowAllPhones(bool allow);
    static bool allowAllPhones();

    ~ServerSocketUtil() override;

    // Stops listening and announcing; peers are dropped; the object stays.
    void stopServerSocketUtil();
    bool isListening() const;

    int serverSocketStatus() const { return status_; }
    quint16 port() const;
    QString serviceType() const { return serviceType_; }

    // Sends a message to the first allowed phone with the envelope ("doctor_ssid",
    // "app_version") and records a pending record for a record message that was sent.
    bool writeDictionary(const QVariantMap& message);
    // Sends a message to one connection: an allowed one gets the envelope with the doctor;
    // one not allowed yet gets only `preGate` messages, without the doctor.
    bool reply(ConnectionId connection, const QVariantMap& message, bool preGate = false);
    void showObjectOnConnectedDevice(const SyncEntity& entity);

    // Approval of phones.
    bool isAllowed(ConnectionId connection) const;
    bool hasAllowedConnection() const;
    // The phone named itself (its "deviceName" message); a remembered phone is allowed now,
    // another one is put to the doctor (the notification "com.cutivo.phoneApprovalRequested").
    void deviceNamed(ConnectionId connection, const QString& name);
    // The doctor's answer to the question.
    void allowPhone(ConnectionId connection);
    void refusePhone(ConnectionId connection);

    QList<PendingSyncEntity>& pendingSyncs() { return pendingSyncs_; }
    QSet<qint64>& directSendEntities() { return directSendEntities_; }
    QList<PatientRequest>& getAllPatientIDsList() { return getAllPatientIDsList_; }

    void setStreamImageDelegate(StreamImageDelegate* delegate) { streamImageDelegate_ = delegate; }
    StreamImageDelegate* streamImageDelegate() const { return streamImageDelegate_; }

    LinkMessageDispatcher& dispatcher() { return *dispatcher_; }

protected:
    void socketDisconnected(ConnectionId connection, const QString& error) override;
    bool readyForMore(ConnectionId connection) const override;

private:
    ServerSocketUtil();
    void setUp();
    void publish();
    void published(const ServiceAnnouncer::Service& service);
    void publishFailed(const ServiceAnnouncer::Service& service, const QString& error);
    void accept();
    bool makeRoom();
    void setAllowed(ConnectionId connection);
    // Derives the status from the facts and tells the observers.
    void updateStatus();
    void addPendingSync(const QVariantMap& message);

    struct Peer {
        QString name;
        QString address;
        bool allowed = false;
        bool asked = false;
    };

    QTcpServer* asyncSocket_ = nullptr;
    std::unique_ptr<ServiceAnnouncer> netService_;
    std::unique_ptr<LinkMessageDispatcher> dispatcher_;
    QTimer republishTimer_;
    int republishDelayMs_ = kFirstRepublishDelayMs;
    Status status_ = NotPublished;
    bool published_ = false;
    QMap<ConnectionId, Peer> peers_;
    QString serviceType_;
    QList<PendingSyncEntity> pendingSyncs_;
    QSet<qint64> directSendEntities_;
    QList<PatientRequest> getAllPatientIDsList_;
    StreamImageDelegate* streamImageDelegate_ = nullptr;
};

} // namespace cutivo

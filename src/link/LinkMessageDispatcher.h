#pragma once

#include <QVariant>
#include <QVariantMap>

namespace cutivo {

class ServerSocketUtil;

// Receives every decoded message of the link server, applies the gates (build number and
// doctor identity) and acts on the message by its "socketDataType". Runs on the main thread.
class LinkMessageDispatcher {
public:
    static constexpr qint64 kOldestIncompatibleVersion = 3055;

    explicit LinkMessageDispatcher(ServerSocketUtil& server)
        : server_(server) {}

    void handle(bool success, const QVariant& message);

private:
    void answerPreGateQueries(const QString& type, const QVariantMap& message);
    bool passesVersionGate(const QString& type, const QVariantMap& message);
    bool passesDoctorGate(const QString& type, const QVariantMap& message);
    void dispatch(const QString& type, const QVariantMap& message);
    void importObject(const QVariantMap& message);
    void forwardStream(const QString& type, const QVariantMap& message);

    ServerSocketUtil& server_;
};

} // namespace cutivo

#pragma once

#include <QCoreApplication>
#include <QString>

namespace cutivo {

// The texts of the pairing screen for the link server's status and the identified peer.
class PairingStatus {
    Q_DECLARE_TR_FUNCTIONS(PairingStatus)

public:
    static constexpr int kNotPublished = 0;
    static constexpr int kConnected = 1;
    static constexpr int kPublished = 2;
    static constexpr int kNameQueryDelayMs = 1000;

    static QString statusText(int serverSocketStatus);

    struct Peer {
        QString text;
        bool usersMatch = false;
        QString imagePath; // the check mark or the cancel mark
    };
    // The question put to the doctor when a phone not allowed before connects.
    static QString approvalQuestion(const QString& deviceName, const QString& address);

    static Peer peerText(const QString& deviceName, const QString& phoneUser,
                         const QString& doctorEmail);
};

} // namespace cutivo

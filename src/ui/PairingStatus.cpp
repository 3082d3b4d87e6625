/*
 * Turns the link server's status code and a connected phone's identity into the localised texts
 * and the icon path of the pairing screen.
 */
#include "ui/PairingStatus.h"

#include <QCoreApplication>

namespace cutivo {

QString PairingStatus::statusText(int serverSocketStatus) {
    // Any code other than kConnected and kPublished, kNotPublished included, reads as not
    // published.
    switch (serverSocketStatus) {
    case kConnected:
        return tr("Connected");
    case kPublished:
        return tr("Published, waiting for connection");
    default:
        return tr("Not Published");
    }
}

PairingStatus::Peer PairingStatus::peerText(const QString& deviceName, const QString& phoneUser,
                                            const QString& doctorEmail) {
    Peer peer;
    // An empty doctor email never matches, so an empty phone user with no doctor email still gets
    // the cancel mark and the "Do Not Match" text.
    peer.usersMatch = !doctorEmail.isEmpty() && phoneUser == doctorEmail;
    peer.text = (peer.usersMatch ? tr("Connected to\n%1\n\nUsers Match:\n%2")
                                 : tr("Connected to\n%1\n\nUsers Do Not Match:\n%2"))
                    .arg(deviceName, phoneUser);
    peer.imagePath = peer.usersMatch ? QStringLiteral(":/ui/icons/checkmark_circle_icon.png")
                                     : QStringLiteral(":/ui/icons/cancel_icon.png");
    return peer;
}

QString PairingStatus::approvalQuestion(const QString& deviceName, const QString& address) {
    return QCoreApplication::translate(
               "PairingStatus",
               "The phone \"%1\" at %2 asks to sync with this computer.\n\nAllow it only if it "
               "is your practice's phone. Allowed phones can be removed in Settings.")
        .arg(deviceName, address);
}

} // namespace cutivo

/*
 * Updates one State, which the badge reads; every event but shrink widens the badge.
 */
#include "ui/LinkStatusModel.h"

#include <QCoreApplication>

namespace cutivo {

bool LinkStatusModel::serverSocketChanged(int serverSocketStatus) {
    state_.expanded = true;
    // Only status 1 counts as linked; any other value shows the not-connected indicator and asks
    // for no name.
    const bool connected = serverSocketStatus == kServerSocketConnected;
    state_.indicator = connected ? Indicator::Connected : Indicator::NotConnected;
    state_.text = connected ? tr("Device Connected") : tr("No Device Connected");
    return connected;
}

void LinkStatusModel::deviceNamed(const QString& deviceName, const QString& phoneUser,
                                  const QString& doctorEmail) {
    state_.expanded = true;
    // An empty doctor e-mail never matches, so the name and user lines appear only for the
    // logged-in doctor's own phone.
    const bool sameDoctor = !doctorEmail.isEmpty() && phoneUser == doctorEmail;
    state_.text =
        sameDoctor ? QStringLiteral("%1\n%2\n%3").arg(tr("Device Connected"), deviceName, phoneUser)
                   : tr("Device Connected");
}

// Neither this nor deviceNamed changes the indicator.
void LinkStatusModel::statusOverride(const QString& text) {
    state_.expanded = true;
    state_.text = text;
}

void LinkStatusModel::shrink() {
    // Text and indicator are kept, so the next widening can show them again.
    state_.expanded = false;
}

} // namespace cutivo

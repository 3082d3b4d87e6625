/*
 * Moves the missing-patient message through its stages. show() resets the state and decides
 * whether a download should start, downloadFinished() records the outcome, and dismiss() returns
 * to the hidden default. The caller starts the download with the id that show() returns, and a
 * view reads state() to paint the bar.
 */
#include "ui/MissingPatientMessage.h"

#include <QCoreApplication>

#include "core/NamedColors.h"
#include "log/Log.h"

namespace cutivo {

// Uses the error colour until a download succeeds; show() and dismiss() both reset success to
// false.
QColor MissingPatientMessage::State::color() const {
    return NamedColors::colorFromHex(
        QString::fromLatin1(success ? kSuccessColorHex : kErrorColorHex));
}

qint64 MissingPatientMessage::show(const QVariantMap& request, bool canDownload) {
    // A fresh State clears any success flag and View Patient button left over from an earlier
    // request.
    state_ = State{};
    state_.visible = true;
    state_.text = tr("The patient you are trying to view is missing.");
    LOG_INFO("Message view missing patient");
    bool isNumber = false;
    const qint64 ssid = request.value(QStringLiteral("object_ssid")).toLongLong(&isNumber);
    // A missing or non-numeric object_ssid, or one below 1 such as 0, leaves the bar visible with
    // the plain missing text and asks for no download.
    if (!isNumber || ssid < 1) {
        return -1;
    }
    if (!canDownload) {
        LOG_WARNING("Message view cannot download patient: no platform download in this build");
        return -1;
    }
    state_.text = tr("The patient you are trying to view is missing. Trying to get patient "
                     "from server...");
    LOG_INFO("Message view start download patient");
    return ssid;
}

void MissingPatientMessage::downloadFinished(bool success,
                                             const std::optional<QString>& patientName) {
    // A result that arrives after dismiss() is ignored, so it cannot reopen the bar.
    if (!state_.visible) {
        return;
    }
    // On failure the error colour stays and View Patient is hidden.
    if (!success) {
        LOG_INFO("Message view download patient failed");
        state_.text = tr("The patient could not be downloaded. Please try again.");
        state_.viewPatientVisible = false;
        return;
    }
    LOG_INFO("Message view download successful");
    state_.success = true;
    // View Patient is offered only when the download returned a patient name.
    if (patientName) {
        state_.viewPatientVisible = true;
        state_.text =
            tr("The patient (%1) was downloaded and added successfully.").arg(*patientName);
    } else {
        state_.text = tr("The patient was downloaded and added successfully.");
    }
}

void MissingPatientMessage::dismiss() {
    state_ = State{};
}

} // namespace cutivo

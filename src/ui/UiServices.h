#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QWidget;

namespace cutivo {

class DownloadVC;
class Patient;

// Hooks the screens need from the layers above the store beyond the application object's
// services. Each may be absent; the screens then leave that action out and log it.
struct UiServices {
    using PatientDownloadDone = std::function<void(bool success, Patient* firstPatient)>;

    // Downloads one patient by platform id (the missing-patient message bar).
    std::function<void(qint64 ssid, PatientDownloadDone)> downloadPatient;
    // The link server's status (1 when a phone is linked) and the device-name query.
    std::function<int()> serverSocketStatus;
    std::function<void()> requestDeviceName;
    // The link's pairing code, and drawing a new one (the link server is reset with it).
    std::function<int()> pairingCode;
    std::function<void()> refreshPairingCode;
    // The doctor's answer to a phone asking to use the link (the connection it came on).
    std::function<void(quint64 connection, bool allow)> answerPhoneApproval;
    // The phones the doctor allowed (name and address), and forgetting one.
    std::function<QList<QPair<QString, QString>>()> allowedPhones;
    std::function<void(const QString& name, const QString& address)> forgetAllowedPhone;
    // Shows a file or folder selected in the system's file viewer.
    std::function<void(const QString& path)> revealInFileManager;
    // Asks for the folder an export is written to; empty means cancelled. Absent: the system's
    // folder dialog.
    std::function<QString(QWidget* parent)> chooseExportFolder;
    // Runs the initial download on its screen (the sync layer's download controller).
    std::function<void(DownloadVC& screen)> startInitialDownload;
    // The store key's export to and import from a file (Settings); absent rows are left out.
    std::function<bool(const QString& path, QString* error)> exportStoreKey;
    std::function<bool(const QString& path, QString* error)> importStoreKey;
    // Asks for the key file; empty means cancelled. Absent: the system's file dialog.
    std::function<QString(QWidget* parent, bool saving)> chooseKeyFile;
    // The licence text shown by the licences screen.
    QString licensesPath = QStringLiteral(":/ui/Licenses.txt");
};

} // namespace cutivo

#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace cutivo {

// The main screen's message bar for a patient the phone asked to show but the store lacks:
// its text, colour and buttons through the download of that patient.
class MissingPatientMessage {
    Q_DECLARE_TR_FUNCTIONS(MissingPatientMessage)

public:
    static constexpr const char* kErrorColorHex = "ED4337";
    static constexpr const char* kSuccessColorHex = "79C879";

    struct State {
        bool visible = false;
        bool success = false; // green once the patient has been downloaded
        QString text;
        bool viewPatientVisible = false;
        QColor color() const;
    };

    // Shows the bar for a request. Returns the platform id of the patient to download, or -1
    // when the request has no usable id or no download is possible.
    qint64 show(const QVariantMap& request, bool canDownload);
    // The download's end; `patientName` is set when its first record is a patient.
    void downloadFinished(bool success, const std::optional<QString>& patientName);
    void dismiss();

    const State& state() const { return state_; }

private:
    State state_;
};

} // namespace cutivo

#pragma once

#include <QSize>
#include <QString>
#include <QVariantMap>

#include "app/StartupProblem.h"
#include "model/store/SaveFailure.h"

namespace cutivo {

class Mole;
class Patient;

// What the application object asks of its window. The desktop window implements it with real
// screens; the headless program with log lines.
class ApplicationWindow {
public:
    static constexpr QSize kLoginSize{1320, 900};
    static constexpr QSize kMainSize{1420, 900};

    virtual ~ApplicationWindow() = default;

    virtual void setStartupStatus(const QString& status) = 0;
    virtual void showLoginView() = 0;
    virtual void showDownloadView() = 0;
    virtual void showLoggedInView() = 0;
    virtual void applyWindowSize(QSize size) = 0;

    virtual bool isStartupScreenShowing() const = 0;
    virtual bool isMainShowing() const = 0;
    virtual void goToPatientList() {}
    virtual void handleNavigateToPatient(Patient* /*patient*/) {}
    virtual void handleNavigateToMole(Mole* /*mole*/) {}
    virtual void handleNavigateToImageCompare(const QVariantMap& /*request*/) {}

    // A failed save while quitting: true when the user chooses "Quit anyway".
    virtual bool confirmQuitAfterFailedSave(const QString& error) = 0;

    // Start-up stopped: the store is in use, full, or its key is lost. Key problems offer the
    // application object's recovery (import the key, or start afresh).
    virtual void showStartupProblem(StartupProblem /*problem*/, const QString& /*message*/) {}
    // A word on the login screen (the key store is locked); empty clears it.
    virtual void setKeyStoreNotice(const QString& /*text*/) {}
    // A save failed for a reason the doctor can act on (key store locked, disk full).
    virtual void showSaveProblem(SaveFailure /*failure*/, const QString& /*message*/) {}
};

} // namespace cutivo

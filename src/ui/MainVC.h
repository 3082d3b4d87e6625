/*
 * Declares MainVC, the signed-in screen, which is both a QWidget and the ScreenNavigator its child
 * screens call to push, pop and open screens. It holds references to the application object and
 * the UI services, so both must outlive it. It keeps raw pointers to the widgets it creates as its
 * children. The getters expose the stack, the patient list, the menu buttons, the message bar, the
 * badge and the downloaded patient so callers can drive the screen.
 */
#pragma once

#include <QHash>
#include <QWidget>

#include "ui/PatientListActions.h"
#include "ui/ScreenNavigator.h"
#include "ui/UiServices.h"

class QLabel;
class QPushButton;

namespace cutivo {

class AppDelegateMac;
class LinkStatusBadge;
class MissingPatientBar;
class Mole;
class NavigationStack;
class Patient;
class PatientListScreen;

// The main screen after login: the menu bar, the navigation stack with the patient list at its
// root, the missing-patient message bar and the link status badge (in the menu bar).
class MainVC : public QWidget, public ScreenNavigator {
    Q_OBJECT
public:
    MainVC(AppDelegateMac& app, UiServices& services, QWidget* parent = nullptr);

    void pushViewControllerInMain(QWidget* screen, bool animated) override;
    void popCurrentVCAnimated(bool animated) override;
    void popToRootVC(bool animated) override;
    void openMolebox(Patient* patient) override;
    void openBodyPartSelection(Patient* patient) override;
    void openBodyPartCompare(Patient* patient, const BodySite& site) override;

    void goToPatientList();
    void goToProfile();
    void openPairingScreen();
    void handleNavigateToPatient(Patient* patient);
    void handleNavigateToMole(Mole* mole);
    void handleNavigateToImageCompare(const QVariantMap& request);

    NavigationStack* navigationStack() const { return stack_; }
    PatientListScreen* patientList() const;
    // "Patients", "Profile", "Settings" or "Logout".
    QPushButton* menuButton(const QString& title) const { return menuButtons_.value(title); }
    MissingPatientBar* messageBar() const { return messageBar_; }
    LinkStatusBadge* linkStatusBadge() const { return badge_; }
    Patient* floaterPatient() const { return floaterPatient_; }

private:
    QWidget* buildMenuBar();
    PatientListActions patientListActions();
    QPushButton* addMenuButton(const QString& title, QWidget* bar);
    void observeNotifications();
    void showMissingPatient(const QVariantMap& request);
    void missingPatientDownloaded(bool success, Patient* patient);
    void viewFloaterPatient();
    void dismissMessage();
    void serverSocketChanged();
    void deviceNamed(const QVariantMap& message);
    void askToAllowPhone(const QVariantMap& request);

    AppDelegateMac& app_;
    UiServices& services_;
    // Set in the constructor; its root is the patient list.
    NavigationStack* stack_ = nullptr;
    MissingPatientBar* messageBar_ = nullptr;
    // Created in buildMenuBar and null until then.
    LinkStatusBadge* badge_ = nullptr;
    // Keyed by the English button titles, not the translated ones.
    QHash<QString, QPushButton*> menuButtons_;
    // The patient downloaded after a missing-patient message, kept for the bar's View action. It
    // is cleared on a new message, on a failed download and when viewed.
    Patient* floaterPatient_ = nullptr;
};

} // namespace cutivo

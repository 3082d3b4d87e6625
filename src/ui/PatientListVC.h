/*
 * Declares the doctor's patient-list screen, a PatientListScreen subclass that holds the app
 * delegate and navigator by reference, the actions and a PatientListController by value, and the
 * screen's widgets as raw pointers. Public accessors expose the controller, the model, the table
 * and each control, and the public show, add, refresh and initials methods mirror the toolbar's
 * actions. Private methods build the toolbar and the table and handle cell clicks, row buttons and
 * per-row actions, and a showEvent override sits beside the viewDidLoad, viewWillAppear and
 * viewDidAppear steps.
 */
#pragma once

#include <QPointer>

#include "ui/PatientListActions.h"
#include "ui/PatientListController.h"
#include "ui/PatientListScreen.h"
#include "ui/PatientListTable.h"

// Forward declarations are enough here because these widgets are only held and returned as
// pointers.
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace cutivo {

// The app and navigator are held by reference and the rest by pointer, so declarations suffice
// without their headers.
class AppDelegateMac;
class BusyIndicator;
class PatientListModel;
class ScreenNavigator;

// The doctor's home screen: the clinical and referral patients as a table, the search, and the
// way into every per-patient screen. Decisions live in PatientListController.
class PatientListVC : public PatientListScreen {
    Q_OBJECT
public:
    PatientListVC(AppDelegateMac& app, ScreenNavigator& navigator, PatientListActions actions,
                  QWidget* parent = nullptr);
    // Unlike the first constructor, this one also receives the controller's Dependencies.
    PatientListVC(AppDelegateMac& app, ScreenNavigator& navigator, PatientListActions actions,
                  PatientListController::Dependencies dependencies, QWidget* parent = nullptr);

    void openPatient(Patient* patient) override;

    // Non-const and returning a reference, so callers can drive the owned controller directly.
    PatientListController& controller() { return controller_; }
    PatientListModel* model() const { return model_; }
    PatientListTable* table() const { return table_; }
    QLineEdit* searchField() const { return searchField_; }
    QPushButton* clinicalButton() const { return clinicalButton_; }
    QPushButton* referralButton() const { return referralButton_; }
    QPushButton* addPatientButton() const { return addButton_; }
    QPushButton* refreshButton() const { return refreshButton_; }
    BusyIndicator* refreshIndicator() const { return refreshIndicator_; }
    QCheckBox* showInitialsToggle() const { return initialsToggle_; }
    bool isRefreshing() const { return refreshing_; }

    void showClinicalPatients();
    void showReferralPatients();
    void addPatientAction();
    void refreshPatientListAction();
    void showInitialsAction();
    // Both lists again from the store, then the table.
    void reloadFromStore();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildToolbar();
    void buildTable();
    void styleListSwitch();
    void reloadTable();
    void viewDidLoad();
    void viewWillAppear();
    void viewDidAppear();
    void cellClicked(const QModelIndex& index);
    void rowButtonClicked(const QModelIndex& index);
    void openRow(int row);
    void fullBodyAction(int row);
    void downloadImagesAction(int row);
    void editProfileAction(int row);
    void finishRefresh();

    AppDelegateMac& app_;
    ScreenNavigator& navigator_;
    PatientListActions actions_;
    // Declared after app_, navigator_ and actions_, so it is constructed after them; reordering
    // these members changes what its initializer may safely use.
    PatientListController controller_;
    // Null-initialized, so each accessor returns nullptr for any widget not yet assigned.
    PatientListModel* model_ = nullptr;
    PatientListTable* table_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QPushButton* clinicalButton_ = nullptr;
    QPushButton* referralButton_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
    BusyIndicator* refreshIndicator_ = nullptr;
    QCheckBox* initialsToggle_ = nullptr;
    bool loaded_ = false;
    bool refreshing_ = false;
    bool buttonHandledClick_ = false;
};

} // namespace cutivo

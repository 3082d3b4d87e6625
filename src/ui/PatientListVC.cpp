/*
 * Builds and drives the patient list screen: a toolbar to switch between clinical and referral
 * lists, search, toggle initials, refresh and add, above the patient table. The controller holds
 * the lists, search and sort state. Every change ends in reloadTable, which resets the model from
 * the controller's shown entries. showEvent runs viewDidLoad once, then viewWillAppear, then
 * viewDidAppear on a zero-delay timer. Row buttons arrive through the delegate's signal;
 * rowButtonClicked sets buttonHandledClick_ so that cellClicked skips the next view click.
 */
#include "ui/PatientListVC.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "app/AppDelegateMac.h"
#include "core/DataStorage.h"
#include "core/NamedColors.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "log/Log.h"
#include "model/entities/Patient.h"
#include "ui/BusyIndicator.h"
#include "ui/PatientListColumns.h"
#include "ui/PatientListDelegate.h"
#include "ui/PatientListModel.h"
#include "ui/PatientListTable.h"
#include "ui/ScreenNavigator.h"
#include "ui/TextStyles.h"

namespace cutivo {
namespace {

constexpr int kSwitchWidth = 190;
constexpr int kControlHeight = 40;
constexpr int kIndicatorSide = 32;

// The chosen side of the list switch is filled turquoise with white text; the other is white with
// a turquoise outline and text.
QString switchStyle(bool chosen) {
    const QString turquoise = NamedColors::turquoiseColor().name();
    return chosen ? QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                   " border-radius: 4px; }")
                        .arg(turquoise)
                  : QStringLiteral("QPushButton { background: white; color: %1;"
                                   " border: 1px solid %1; border-radius: 4px; }")
                        .arg(turquoise);
}

QPushButton* filledButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(parent);
    TextStyles::styleFilledButton(button, text, Qt::white, NamedColors::turquoiseColor(),
                                  TextStyles::mediumFont(15));
    button->setFixedHeight(kControlHeight);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Fractional seconds since the epoch, the unit compared against the app's authentication
// timestamp.
double secondsSince1970() {
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

// Uses the application's own controller dependencies; the other constructor accepts injected ones.
PatientListVC::PatientListVC(AppDelegateMac& app, ScreenNavigator& navigator,
                             PatientListActions actions, QWidget* parent)
    : PatientListVC(app, navigator, std::move(actions), PatientListController::forApplication(app),
                    parent) {}

PatientListVC::PatientListVC(AppDelegateMac& app, ScreenNavigator& navigator,
                             PatientListActions actions,
                             PatientListController::Dependencies dependencies, QWidget* parent)
    : PatientListScreen(parent)
    , app_(app)
    , navigator_(navigator)
    , actions_(std::move(actions))
    , controller_(std::move(dependencies)) {
    setObjectName(QStringLiteral("PatientListVC"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#PatientListVC { background: white; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 20, 32, 0);
    layout->setSpacing(16);
    layout->addWidget(buildToolbar());
    // Must run before any reload, since it sets table_ and model_, which every later method uses.
    buildTable();
    layout->addWidget(table_, 1);
    // Search results that change, for example after the search text changes, refresh the table.
    connect(&controller_.search(), &PatientSearch::resultsChanged, this,
            &PatientListVC::reloadTable);
}

QWidget* PatientListVC::buildToolbar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    clinicalButton_ = new QPushButton(tr("Clinical Patients"), bar);
    referralButton_ = new QPushButton(tr("Referral Patients"), bar);
    for (QPushButton* button : {clinicalButton_, referralButton_}) {
        button->setFont(TextStyles::mediumFont(15));
        button->setFixedSize(kSwitchWidth, kControlHeight);
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button);
    }
    row->addSpacing(24);

    searchField_ = new QLineEdit(bar);
    searchField_->setPlaceholderText(tr("Search patient"));
    searchField_->setClearButtonEnabled(true);
    searchField_->setFont(TextStyles::regularFont(15));
    searchField_->setFixedHeight(kControlHeight);
    searchField_->setMinimumWidth(260);
    searchField_->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1;"
                                               " border-radius: 4px; padding: 0 10px; }")
                                    .arg(NamedColors::lightGrayBorder().name()));
    row->addWidget(searchField_, 1);
    row->addSpacing(24);

    initialsToggle_ = new QCheckBox(tr("Show Initials"), bar);
    initialsToggle_->setFont(TextStyles::regularFont(15));
    // Starts from the stored preference, the same value reloadTable passes to the model.
    initialsToggle_->setChecked(DataStorage::shared().displayInitials());
    row->addWidget(initialsToggle_);
    row->addSpacing(16);

    refreshButton_ = filledButton(tr("Refresh"), bar);
    // Hidden until a refresh runs; it then takes the Refresh button's place in the row.
    refreshIndicator_ = new BusyIndicator(kIndicatorSide, bar);
    refreshIndicator_->hide();
    row->addWidget(refreshButton_);
    row->addWidget(refreshIndicator_);
    row->addSpacing(12);
    addButton_ = filledButton(tr("Add Patient"), bar);
    row->addWidget(addButton_);

    connect(clinicalButton_, &QPushButton::clicked, this, &PatientListVC::showClinicalPatients);
    connect(referralButton_, &QPushButton::clicked, this, &PatientListVC::showReferralPatients);
    // Every edit, including the one made by clearing the field, is passed to the controller.
    connect(searchField_, &QLineEdit::textChanged, this,
            [this](const QString& text) { controller_.searchTextChanged(text); });
    // clicked is emitted only by the user, so the setChecked call in showInitialsAction does not
    // trigger this slot again.
    connect(initialsToggle_, &QCheckBox::clicked, this, &PatientListVC::showInitialsAction);
    connect(refreshButton_, &QPushButton::clicked, this, &PatientListVC::refreshPatientListAction);
    connect(addButton_, &QPushButton::clicked, this, &PatientListVC::addPatientAction);
    // Run after both switch buttons exist, to match the controller's current list.
    styleListSwitch();
    return bar;
}

void PatientListVC::buildTable() {
    table_ = new PatientListTable(this);
    model_ = table_->patientModel();
    connect(table_, &QTableView::clicked, this, &PatientListVC::cellClicked);
    // Row-button clicks come from the delegate, not the view.
    connect(table_->delegate(), &PatientListDelegate::buttonClicked, this,
            &PatientListVC::rowButtonClicked);
}

void PatientListVC::styleListSwitch() {
    const bool referral = controller_.isReferralList();
    clinicalButton_->setStyleSheet(switchStyle(!referral));
    referralButton_->setStyleSheet(switchStyle(referral));
}

void PatientListVC::reloadTable() {
    // The display-initials preference is read afresh on every reload, and the model reset also
    // empties its picture and count caches.
    model_->setEntries(controller_.shownEntries(), DataStorage::shared().displayInitials());
    table_->setEmptyText(controller_.emptyListMessage());
}

void PatientListVC::reloadFromStore() {
    controller_.reloadFromStore();
    reloadTable();
}

void PatientListVC::showEvent(QShowEvent* event) {
    PatientListScreen::showEvent(event);
    // Spontaneous shows, such as a window being restored, skip the whole sequence; only shows the
    // program makes run it.
    if (event->spontaneous()) {
        return;
    }
    if (!loaded_) {
        loaded_ = true;
        viewDidLoad();
    }
    viewWillAppear();
    // Deferred so viewDidAppear runs after the show event has been fully handled.
    QTimer::singleShot(0, this, &PatientListVC::viewDidAppear);
}

void PatientListVC::viewDidLoad() {
    reloadFromStore();
    // When the store holds no patients, a download starts. The table is reloaded now, showing the
    // empty message, and again when the download completes, unless the screen has been destroyed
    // by then.
    if (controller_.patientList().isEmpty()) {
        QPointer<PatientListVC> self(this);
        controller_.downloadPatients([self] {
            if (self != nullptr) {
                self->reloadTable();
            }
        });
        reloadTable();
    }
    // The observer can be called on another thread. The first check skips a destroyed screen. With
    // AutoConnection, invokeMethod runs the reload at once on the screen's own thread or queues it
    // there from any other thread. The second check covers destruction before a queued call runs.
    NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(notification::kLocalPatientList), this,
        [self = QPointer<PatientListVC>(this)](const Notification&) {
            if (self == nullptr) {
                return;
            }
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (self != nullptr) {
                        self->reloadFromStore();
                    }
                },
                Qt::AutoConnection);
        });
}

void PatientListVC::viewWillAppear() {
    DataStorage& preferences = DataStorage::shared();
    // A one-shot request: the flag is cleared first, so each request causes exactly one reload
    // from the store.
    if (preferences.reloadPatientList()) {
        preferences.setReloadPatientList(false);
        reloadFromStore();
    }
}

void PatientListVC::viewDidAppear() {
    const double now = secondsSince1970();
    // When reauthentication is due, the timestamp is set to now right after asking, which restarts
    // the interval.
    if (PatientListController::isReauthenticationDue(now, app_.authenticationTimestamp())) {
        app_.userAuthenticate();
        app_.setAuthenticationTimestamp(now);
        LOG_INFO("App will reauthenticate");
    } else {
        LOG_INFO("App will not reauthenticate, time isn't ready");
    }
}

void PatientListVC::showClinicalPatients() {
    controller_.showClinicalPatients();
    styleListSwitch();
    reloadTable();
}

void PatientListVC::showReferralPatients() {
    controller_.showReferralPatients();
    styleListSwitch();
    reloadTable();
}

void PatientListVC::addPatientAction() {
    // The current patient is cleared even when no editor is connected.
    app_.setCurrentPatient(nullptr);
    if (!actions_.addPatient) {
        LOG_INFO("Add Patient left out: no editor is connected");
        return;
    }
    actions_.addPatient();
}

void PatientListVC::refreshPatientListAction() {
    // Ignores clicks while a download is running. refreshing_ stays set until finishRefresh, which
    // runs only if the screen still exists when the download completes.
    if (refreshing_) {
        return;
    }
    refreshing_ = true;
    refreshButton_->hide();
    refreshIndicator_->show();
    refreshIndicator_->startAnimation();
    QPointer<PatientListVC> self(this);
    controller_.downloadPatients([self] {
        if (self != nullptr) {
            self->finishRefresh();
        }
    });
}

void PatientListVC::finishRefresh() {
    refreshing_ = false;
    refreshIndicator_->stopAnimation();
    refreshIndicator_->hide();
    refreshButton_->show();
    reloadTable();
}

void PatientListVC::showInitialsAction() {
    DataStorage& preferences = DataStorage::shared();
    // Flips the stored preference instead of reading the checkbox, then makes the checkbox match.
    preferences.setDisplayInitials(!preferences.displayInitials());
    initialsToggle_->setChecked(preferences.displayInitials());
    reloadTable();
}

void PatientListVC::cellClicked(const QModelIndex& index) {
    // Consumes the view click that accompanies a row-button click. This relies on buttonClicked
    // arriving before the view's clicked for the same release.
    if (buttonHandledClick_) {
        buttonHandledClick_ = false;
        return;
    }
    if (index.row() == 0) {
        // A click on a column that does not sort returns false and leaves the table as it is.
        if (controller_.sortByColumn(index.column())) {
            reloadTable();
        }
        return;
    }
    openRow(index.row());
}

void PatientListVC::openRow(int row) {
    // A row without a patient only clears the selection.
    const PatientListController::RowPatient chosen = controller_.patientForRow(row);
    if (chosen.patient == nullptr) {
        table_->clearSelection();
        return;
    }
    if (chosen.addedFromSearch) {
        // Cleared before navigating, so the search controller sees empty text.
        searchField_->clear();
    }
    navigator_.openMolebox(chosen.patient);
    table_->clearSelection();
    if (chosen.addedFromSearch) {
        // A patient newly added from a platform result is now in the store, so the list is read
        // again.
        reloadFromStore();
    }
}

void PatientListVC::openPatient(Patient* patient) {
    // Opens the patient directly, without the controller or the table's selection.
    if (patient == nullptr) {
        return;
    }
    navigator_.openMolebox(patient);
}

void PatientListVC::rowButtonClicked(const QModelIndex& index) {
    buttonHandledClick_ = true;
    // Clears any row highlight left from this click on the button cell.
    table_->clearSelection();
    switch (index.column()) {
    case PatientListColumns::FullBody:
        fullBodyAction(index.row());
        break;
    case PatientListColumns::DownloadImages:
        downloadImagesAction(index.row());
        break;
    case PatientListColumns::Edit:
        editProfileAction(index.row());
        break;
    default:
        break;
    }
}

void PatientListVC::fullBodyAction(int row) {
    const std::optional<PatientListEntry> entry = controller_.entryAtRow(row);
    // Only store patients have a body view; search results and empty entries are ignored.
    if (entry && !entry->isSearchResult() && entry->patient() != nullptr) {
        navigator_.openBodyPartSelection(entry->patient());
    }
}

void PatientListVC::downloadImagesAction(int row) {
    const std::optional<PatientListEntry> entry = controller_.entryAtRow(row);
    if (!entry || entry->isSearchResult() || entry->patient() == nullptr) {
        return;
    }
    // Without a connected export, the click is only logged.
    if (!actions_.exportImages) {
        LOG_INFO("Download Images left out: no export is connected");
        return;
    }
    actions_.exportImages(entry->patient());
}

void PatientListVC::editProfileAction(int row) {
    // Goes through patientForRow like openRow, so editing works for search-result rows as well,
    // with a store reload when such a row gets a patient added from search.
    const PatientListController::RowPatient chosen = controller_.patientForRow(row);
    if (chosen.patient == nullptr) {
        return;
    }
    app_.setCurrentPatient(chosen.patient);
    if (actions_.editPatient) {
        actions_.editPatient(chosen.patient);
    } else {
        LOG_INFO("Edit left out: no editor is connected");
    }
    if (chosen.addedFromSearch) {
        reloadFromStore();
    }
}

} // namespace cutivo

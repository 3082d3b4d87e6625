/*
 * Hosts the signed-in application: a menu bar with the navigation buttons, the link status badge
 * and the version, then a missing-patient message bar, then a navigation stack whose root is the
 * patient list. As the ScreenNavigator handed to the screens it creates, it pushes and pops them
 * on that stack. It opens the molebox, body-part and comparison screens after setting the current
 * patient on the application object. Notifications from the notification center are moved to this
 * widget's thread, where they update the badge or the message bar or ask whether to allow a phone.
 * Phone approval, socket status and device naming are called only when set in UiServices.
 */
#include "ui/MainVC.h"

#include <QMessageBox>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppDelegateMac.h"
#include "core/NamedColors.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "log/Log.h"
#include "model/entities/Doctor.h"
#include "model/entities/Patient.h"
#include "ui/AddPatientVC.h"
#include "ui/AppVersion.h"
#include "ui/BodyPartImageCompareVC.h"
#include "ui/BodyPartSelectionVC.h"
#include "ui/ConnectiPhoneVC.h"
#include "ui/LinkStatusBadge.h"
#include "ui/MissingPatientBar.h"
#include "ui/MoleboxVC.h"
#include "ui/NavigationStack.h"
#include "ui/PairingStatus.h"
#include "ui/PatientImageExportSheet.h"
#include "ui/PatientListVC.h"
#include "ui/SettingsVC.h"
#include "ui/TextStyles.h"

namespace cutivo {

namespace {

constexpr int kMenuHeight = 64;

// Style for the flat menu buttons: the given text colour, turning turquoise on hover, with no
// border or background.
QString menuButtonStyle(const QColor& text) {
    return QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                          " padding: 6px 14px; }"
                          "QPushButton:hover { color: %2; }")
        .arg(text.name(), NamedColors::turquoiseColor().name());
}

} // namespace

MainVC::MainVC(AppDelegateMac& app, UiServices& services, QWidget* parent)
    : QWidget(parent)
    , app_(app)
    , services_(services) {
    setObjectName(QStringLiteral("MainVC"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#MainVC { background: white; }"));

    messageBar_ = new MissingPatientBar(this);
    stack_ = new NavigationStack(this);
    // The patient list is the root of the stack; it gets this widget as its navigator, along with
    // the patient actions built below.
    stack_->setRoot(new PatientListVC(app_, *this, patientListActions()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // buildMenuBar creates badge_, so it has to run before the badge connection further down.
    layout->addWidget(buildMenuBar());
    layout->addWidget(messageBar_);
    layout->addWidget(stack_, 1);

    connect(badge_, &LinkStatusBadge::clicked, this, &MainVC::openPairingScreen);
    connect(messageBar_, &MissingPatientBar::viewPatientClicked, this, &MainVC::viewFloaterPatient);
    connect(messageBar_, &MissingPatientBar::dismissClicked, this, &MainVC::dismissMessage);
    // Observers are registered last, once the badge and the message bar their handlers use exist.
    observeNotifications();
}

QWidget* MainVC::buildMenuBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("menuBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(kMenuHeight);
    bar->setStyleSheet(
        QStringLiteral("#menuBar { background: white; border-bottom: 1px solid %1; }")
            .arg(NamedColors::lightGrayBorder().name()));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(24, 0, 24, 0);
    layout->setSpacing(6);

    auto* mark = new QLabel(bar);
    mark->setPixmap(QPixmap(QStringLiteral(":/ui/icons/mark-72.png"))
                        .scaled(36, 36, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    layout->addWidget(mark);
    layout->addSpacing(18);

    // Each button is appended to the bar's layout after the mark, in this order, so the menu reads
    // Patients, Profile, Settings, Logout.
    QPushButton* patients = addMenuButton(tr("Patients"), bar);
    QPushButton* profile = addMenuButton(tr("Profile"), bar);
    QPushButton* settings = addMenuButton(tr("Settings"), bar);
    QPushButton* logout = addMenuButton(tr("Logout"), bar);
    // The hash is keyed by the untranslated English titles, so menuButton finds the buttons
    // whatever the interface language.
    menuButtons_.insert(QStringLiteral("Patients"), patients);
    menuButtons_.insert(QStringLiteral("Profile"), profile);
    menuButtons_.insert(QStringLiteral("Settings"), settings);
    menuButtons_.insert(QStringLiteral("Logout"), logout);

    layout->addStretch(1);
    // The link badge sits in the menu bar, so it never covers a screen's own controls.
    badge_ = new LinkStatusBadge(bar);
    layout->addWidget(badge_, 0, Qt::AlignVCenter);
    layout->addSpacing(18);
    auto* version = new QLabel(AppVersion::betaLabel(), bar);
    version->setObjectName(QStringLiteral("versionLabel"));
    version->setFont(TextStyles::regularFont(12));
    version->setStyleSheet(QStringLiteral("color: grey;"));
    layout->addWidget(version);

    // Patients returns to the list with animation, dropping every screen above the root.
    connect(patients, &QPushButton::clicked, this, [this] { popToRootVC(true); });
    connect(settings, &QPushButton::clicked, this, [this] {
        // The settings screen gets the local store's folder, or an empty string when no store is
        // open; it is pushed without animation.
        const LocalStore* store = app_.localStore();
        pushViewControllerInMain(
            new SettingsVC(*this, services_, store != nullptr ? store->folder() : QString()),
            false);
    });
    connect(profile, &QPushButton::clicked, this, &MainVC::goToProfile);
    connect(logout, &QPushButton::clicked, this, [this] { app_.logoutUser(); });
    return bar;
}

QPushButton* MainVC::addMenuButton(const QString& title, QWidget* bar) {
    auto* button = new QPushButton(title, bar);
    button->setFont(TextStyles::regularFont(17));
    button->setStyleSheet(menuButtonStyle(NamedColors::darkBlue()));
    button->setCursor(Qt::PointingHandCursor);
    // The bar must already have its layout; buildMenuBar sets the layout up before calling this.
    bar->layout()->addWidget(button);
    return button;
}

void MainVC::observeNotifications() {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // onMain wraps a handler so it runs on this widget's thread. With AutoConnection that is a
    // direct call when the notification is posted on that thread and a queued call otherwise. The
    // QPointer is checked before queueing and again when the call runs, since the widget can be
    // deleted in between.
    const auto onMain = [this](auto handler) {
        return [self = QPointer<MainVC>(this), handler](const Notification& n) {
            if (self == nullptr) {
                return;
            }
            QMetaObject::invokeMethod(
                self.data(),
                [self, handler, n] {
                    if (self != nullptr) {
                        handler(n);
                    }
                },
                Qt::AutoConnection);
        };
    };
    // Each observer is registered with this widget as owner and wrapped by onMain. The three
    // badge-only notifications below change the badge model and repaint it without animation.
    center.addObserver(QString::fromLatin1(notification::kSyncNoPatient), this,
                       onMain([this](const Notification& n) { showMissingPatient(n.userInfo); }));
    center.addObserver(QString::fromLatin1(notification::kServerSocketChanged), this,
                       onMain([this](const Notification&) { serverSocketChanged(); }));
    center.addObserver(QString::fromLatin1(notification::kDeviceName), this,
                       onMain([this](const Notification& n) { deviceNamed(n.userInfo); }));
    center.addObserver(QString::fromLatin1(notification::kPhoneApprovalRequested), this,
                       onMain([this](const Notification& n) { askToAllowPhone(n.userInfo); }));
    center.addObserver(QString::fromLatin1(notification::kDeviceStatusOverride), this,
                       onMain([this](const Notification& n) {
                           badge_->model().statusOverride(
                               n.userInfo.value(QStringLiteral("override")).toString());
                           badge_->refresh(false);
                       }));
    center.addObserver(QString::fromLatin1(notification::kShowDeviceConnectionStatus), this,
                       onMain([this](const Notification&) {
                           badge_->model().setVisible(true);
                           badge_->refresh(false);
                       }));
    center.addObserver(QString::fromLatin1(notification::kHideDeviceConnectionStatus), this,
                       onMain([this](const Notification&) {
                           badge_->model().setVisible(false);
                           badge_->refresh(false);
                       }));
}

// The phone's name is shown as plain text: it comes from the phone.
void MainVC::askToAllowPhone(const QVariantMap& request) {
    // The connection id stays out of the prompt text and is sent back with the answer, so the
    // reply reaches the phone that asked.
    const quint64 connection = request.value(QStringLiteral("connection")).toULongLong();
    auto* prompt = new QMessageBox(
        QMessageBox::Question, tr("Allow this phone?"),
        PairingStatus::approvalQuestion(request.value(QStringLiteral("name")).toString(),
                                        request.value(QStringLiteral("address")).toString()),
        QMessageBox::NoButton, this);
    prompt->setObjectName(QStringLiteral("phoneApprovalPrompt"));
    // Plain text stops markup in a phone's name or address from being rendered as rich text.
    prompt->setTextFormat(Qt::PlainText);
    // The box is deleted on close, and open() returns at once; the answer comes only through
    // buttonClicked.
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* allow = prompt->addButton(tr("Allow"), QMessageBox::AcceptRole);
    allow->setObjectName(QStringLiteral("allowPhoneButton"));
    QPushButton* refuse = prompt->addButton(tr("Don't Allow"), QMessageBox::RejectRole);
    refuse->setObjectName(QStringLiteral("refusePhoneButton"));
    // Any button other than Allow counts as a refusal; the answer is dropped when no approval
    // service is set.
    connect(prompt, &QMessageBox::buttonClicked, this, [this, allow, connection](auto* button) {
        if (services_.answerPhoneApproval) {
            services_.answerPhoneApproval(connection, button == allow);
        }
    });
    prompt->open();
}

void MainVC::pushViewControllerInMain(QWidget* screen, bool animated) {
    stack_->push(screen, animated);
}

void MainVC::popCurrentVCAnimated(bool animated) {
    stack_->pop(animated);
}
void MainVC::popToRootVC(bool animated) {
    stack_->popToRoot(animated);
}

void MainVC::openMolebox(Patient* patient) {
    // The current patient is set on the application object before each patient screen is made, so
    // the application's current patient matches the screen being opened.
    app_.setCurrentPatient(patient);
    pushViewControllerInMain(new MoleboxVC(MoleboxVC::forApplication(app_, *this, patient)), true);
}

void MainVC::openBodyPartSelection(Patient* patient) {
    app_.setCurrentPatient(patient);
    ManagedObjectContext* context = app_.managedObjectContext();
    // Without a managed object context or a patient, no screen is pushed; the current patient has
    // already been set above.
    if (context == nullptr || patient == nullptr) {
        LOG_WARNING("Body-part photographs not opened: no store or no patient");
        return;
    }
    pushViewControllerInMain(new BodyPartSelectionVC(*this, *context, patient,
                                                     BodyPartSelectionVC::forApplication(app_)),
                             true);
}

void MainVC::openBodyPartCompare(Patient* patient, const BodySite& site) {
    app_.setCurrentPatient(patient);
    pushViewControllerInMain(new BodyPartImageCompareVC(patient, site, this), true);
}

void MainVC::goToPatientList() {
    popToRootVC(true);
}

// The badge leads to the pairing screen, where the phone is linked.
void MainVC::openPairingScreen() {
    // Tapping the badge again while the pairing screen is on top pushes nothing.
    if (qobject_cast<ConnectiPhoneVC*>(stack_->topScreen()) != nullptr) {
        return;
    }
    pushViewControllerInMain(new ConnectiPhoneVC(*this, services_,
                                                 [this] {
                                                     Doctor* doctor = app_.currentDoctor();
                                                     return doctor != nullptr ? doctor->email()
                                                                              : QString();
                                                 }),
                             true);
}

void MainVC::goToProfile() {
    // Any AddPatientVC on top, including a new-patient or edit-patient form, blocks opening the
    // profile.
    if (qobject_cast<AddPatientVC*>(stack_->topScreen()) != nullptr) {
        return;
    }
    pushViewControllerInMain(new AddPatientVC(app_, *this, AddPatientVC::Mode::DoctorProfile),
                             true);
}

PatientListActions MainVC::patientListActions() {
    PatientListActions actions;
    // New patient clears the current patient first and edit patient sets it; both push the same
    // form, each in its own mode.
    actions.addPatient = [this] {
        app_.setCurrentPatient(nullptr);
        pushViewControllerInMain(new AddPatientVC(app_, *this, AddPatientVC::Mode::NewPatient),
                                 true);
    };
    actions.editPatient = [this](Patient* patient) {
        app_.setCurrentPatient(patient);
        pushViewControllerInMain(new AddPatientVC(app_, *this, AddPatientVC::Mode::EditPatient),
                                 true);
    };
    actions.exportImages = [this](Patient* patient) {
        // The export sheet gets the export-folder chooser from the services.
        PatientImageExportSheet::exportPatient(this, patient, services_.chooseExportFolder);
    };
    return actions;
}

PatientListScreen* MainVC::patientList() const {
    // Null when the root is not a PatientListScreen.
    return qobject_cast<PatientListScreen*>(stack_->rootScreen());
}

void MainVC::handleNavigateToPatient(Patient* patient) {
    // Pops to the list without animation when another screen is on top, then lets the list open
    // the patient. Nothing opens if the root is not a patient list.
    if (stack_->topScreen() != stack_->rootScreen()) {
        popToRootVC(false);
    }
    if (PatientListScreen* list = patientList()) {
        list->openPatient(patient);
    }
}

// A mole or an image comparison can only be shown by a molebox on top of the stack; with any
// other screen on top these requests are ignored.
void MainVC::handleNavigateToMole(Mole* mole) {
    auto* molebox = qobject_cast<MoleboxVC*>(stack_->topScreen());
    if (molebox == nullptr || !molebox->selectMole(mole)) {
        LOG_INFO("Mole navigation ignored: no molebox of that mole on top");
    }
}

void MainVC::handleNavigateToImageCompare(const QVariantMap& request) {
    auto* molebox = qobject_cast<MoleboxVC*>(stack_->topScreen());
    if (molebox == nullptr) {
        LOG_INFO("Image compare navigation ignored: no molebox on top");
        return;
    }
    // Reads an ssid from the request, or -1 when the key is missing or its value does not convert
    // to an integer. For example, a request without image2_ssid sends -1 for the second image.
    const auto ssidOf = [&request](const char* key) {
        bool ok = false;
        const qint64 ssid = request.value(QString::fromLatin1(key)).toLongLong(&ok);
        return ok ? ssid : qint64(-1);
    };
    molebox->selectTwoImageCompareAndUpdateUIForImage1SSID(
        ssidOf("image1_ssid"), request.value(QStringLiteral("image1_uuid")).toString(),
        ssidOf("image2_ssid"), request.value(QStringLiteral("image2_uuid")).toString());
}

void MainVC::showMissingPatient(const QVariantMap& request) {
    // Any patient from an earlier message is forgotten first, so View cannot open it while the new
    // message is shown.
    floaterPatient_ = nullptr;
    const qint64 ssid =
        messageBar_->message().show(request, static_cast<bool>(services_.downloadPatient));
    messageBar_->refresh();
    if (ssid < 1) {
        return;
    }
    QPointer<MainVC> self(this);
    // The local patient list is told to reload even when this widget is gone, since the download
    // may have stored a patient; only the bar update needs the widget.
    services_.downloadPatient(ssid, [self](bool success, Patient* patient) {
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(notification::kLocalPatientList));
        if (self != nullptr) {
            self->missingPatientDownloaded(success, patient);
        }
    });
}

void MainVC::missingPatientDownloaded(bool success, Patient* patient) {
    // The patient is kept for View only on success; its title goes to the message whenever a
    // patient came back.
    floaterPatient_ = success ? patient : nullptr;
    messageBar_->message().downloadFinished(
        success, patient != nullptr ? std::optional<QString>(patient->title()) : std::nullopt);
    messageBar_->refresh();
}

void MainVC::viewFloaterPatient() {
    if (floaterPatient_ == nullptr) {
        return;
    }
    // The patient is taken and cleared before the bar is dismissed, so a repeated click finds
    // nothing to open.
    Patient* patient = floaterPatient_;
    floaterPatient_ = nullptr;
    dismissMessage();
    handleNavigateToPatient(patient);
}

void MainVC::dismissMessage() {
    messageBar_->message().dismiss();
    messageBar_->refresh();
}

void MainVC::serverSocketChanged() {
    // Status 0 is passed when no status service is set. When the badge model returns true, the
    // phone's device name is requested if that service is set.
    const int status = services_.serverSocketStatus ? services_.serverSocketStatus() : 0;
    if (badge_->model().serverSocketChanged(status) && services_.requestDeviceName) {
        services_.requestDeviceName();
    }
    // Socket and device-name changes refresh the badge with animation, unlike the show, hide and
    // override notifications.
    badge_->refresh(true);
}

void MainVC::deviceNamed(const QVariantMap& message) {
    Doctor* doctor = app_.currentDoctor();
    // The reported name and user go to the badge model together with the signed-in doctor's
    // e-mail, or an empty string when no doctor is signed in.
    badge_->model().deviceNamed(message.value(QStringLiteral("data")).toString(),
                                message.value(QStringLiteral("user")).toString(),
                                doctor != nullptr ? doctor->email() : QString());
    badge_->refresh(true);
}

} // namespace cutivo

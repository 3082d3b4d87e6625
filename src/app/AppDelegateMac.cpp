/*
 * Runs the desktop program's start-up and lifetime around one local store. start locks the store
 * and runs the migration check on a worker thread, then finishStartup on the event loop opens the
 * store and checks the at-rest key, and either stops with a reported problem or continues into
 * launch setup and the first screen. The store is opened lazily by managedObjectContext, once per
 * process unless startAfresh reopens it. Layers above the store are reached only through the
 * services_ callbacks, each checked before use. The current doctor is cached and looked up again
 * by the keychain login name when it is missing or deleted.
 */
#include "app/AppDelegateMac.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

#include "app/RemoteLogger.h"
#include "app/StoreMessages.h"
#include "app/UtilShared.h"
#include "app/WakeMonitor.h"
#include "core/KeychainCredentials.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "log/Log.h"
#include "model/CoreDataFetches.h"
#include "model/CoreDataUtil.h"
#include "model/entities/Doctor.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"
#include "model/migration/MigrationCheck.h"
#include "security/AtRestKey.h"
#include "sync/InitialDownload.h"

namespace cutivo {

namespace {

// The flag is kept as true or false (a missing one is false). A value that is already one of
// them is left alone: writing it again would dirty the record and cost a write at every start.
void normaliseTotalBodyAvailable(Doctor& doctor) {
    // The raw stored value is read so a non-boolean can be told apart: an int 1 is rewritten as
    // true, while an absent value gives an invalid QVariant whose toBool is false.
    const QVariant stored = doctor.value(QStringLiteral("totalBodyAvailable"));
    if (stored.typeId() != QMetaType::Bool) {
        doctor.setTotalBodyAvailable(stored.toBool());
    }
}

} // namespace

// keeper_ reads options_.atRestPassword after the move, which works because options_ is declared
// before keeper_; the store is reached through a lambda because store_ is only assigned in the
// body, so the lambda returns null until a store with a context exists.
AppDelegateMac::AppDelegateMac(ApplicationWindow& window, Options options, QObject* parent)
    : QObject(parent)
    , window_(window)
    , options_(std::move(options))
    , keeper_(
          [this]() -> PersistentStore* {
              ManagedObjectContext* context = store_ ? store_->context() : nullptr;
              return context != nullptr ? &context->store() : nullptr;
          },
          options_.atRestPassword) {
    // Registered as the shared delegate; the destructor clears that slot only while it still
    // points here.
    UtilShared::setAppDelegate(this);
    const QString folder =
        options_.dataDir.isEmpty() ? LocalStore::defaultFolder() : options_.dataDir;
    // The store gets its password through deviceRandomData, which hands back the keeper's key at
    // the moment it is asked.
    store_ = std::make_unique<LocalStore>(folder, [this] { return deviceRandomData(); });
    // The timer is configured here but only started in launchSetup, so no upload pass runs before
    // start-up continues.
    syncTimer_.setInterval(kSyncIntervalMs);
    connect(&syncTimer_, &QTimer::timeout, this, [this] {
        if (!services_.syncEntities) {
            return;
        }
        // Pictures and health numbers read as absent without the key; an upload pass now would
        // send them empty. The records stay due until the key store is unlocked.
        ManagedObjectContext* context = store_->context();
        // A null context does not skip the pass; only an open context that cannot encrypt does.
        if (context != nullptr && !context->canEncrypt()) {
            LOG_WARNING("Upload pass skipped: the key store is locked");
            return;
        }
        services_.syncEntities();
    });
}

AppDelegateMac::~AppDelegateMac() {
    NotificationCenter::defaultCenter().removeObservers(this);
    // Another delegate registered later is left in place.
    if (UtilShared::appDelegate() == this) {
        UtilShared::setAppDelegate(nullptr);
    }
}

std::optional<QString> AppDelegateMac::deviceRandomData() {
    return keeper_.key();
}

ManagedObjectContext* AppDelegateMac::managedObjectContext() {
    // The open is tried only once: after a failure, later calls return store_->context() without
    // opening again, and save failures are connected only when the open succeeded.
    if (!storeOpenAttempted_) {
        storeOpenAttempted_ = true;
        if (store_->open()) {
            connectSaveFailures();
        }
    }
    return store_->context();
}

void AppDelegateMac::connectSaveFailures() {
    connect(store_->context(), &ManagedObjectContext::saveFailed, this,
            [this](SaveFailure failure, const QString&) {
                // Only these three failures reach the window; any other failure kind, and the
                // message text passed with it, is ignored here.
                if (failure == SaveFailure::KeyStoreLocked || failure == SaveFailure::DiskFull ||
                    failure == SaveFailure::StoreBusy) {
                    window_.showSaveProblem(failure, StoreMessages::saveFailure(failure));
                }
            });
}

// The problem is kept so importAtRestKey can tell a key stop from others and startupProblem() can
// report it; continueStartup clears it.
void AppDelegateMac::stopStartup(StartupProblem problem) {
    startupProblem_ = problem;
    const QString message = StoreMessages::startupProblem(problem, store_->folder());
    LOG_ERROR("Start-up stopped: {}", message.toStdString());
    window_.showStartupProblem(problem, message);
    emit startupStopped(problem, message);
}

void AppDelegateMac::start() {
    // One program per store: a second one stops here, before anything reads the file.
    if (!store_->lock()) {
        // Told from the event loop, as every other start-up outcome.
        QMetaObject::invokeMethod(
            this, [this] { stopStartup(StartupProblem::StoreInUse); }, Qt::QueuedConnection);
        // Nothing else is set up, so hasFinishedLaunching_ stays false and
        // applicationDidBecomeActive ignores activations.
        return;
    }
    // Launch handler.
    wake_ = std::make_unique<WakeMonitor>();
    connect(wake_.get(), &WakeMonitor::wokeUp, this, &AppDelegateMac::wakeupNotification);
    hasFinishedLaunching_ = true;
    // Start-up screen.
    window_.setStartupStatus(QCoreApplication::translate("AppDelegateMac", "Loading data..."));
    setupRemoteLogging();
    const QString path = store_->storePath();
    // The worker captures this and only posts back through queued invocations, so the status text
    // and finishStartup run on the thread that owns this object.
    QThread* check = QThread::create([this, path] {
        if (MigrationCheck::needsMigration(path)) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    window_.setStartupStatus(
                        QCoreApplication::translate("AppDelegateMac", "Migrating data..."));
                },
                Qt::QueuedConnection);
            LOG_INFO("Migration: Begin progressive migration");
            // A failed migration is logged and start-up still goes on to finishStartup, where
            // opening the store decides what happens.
            if (MigrationCheck::run(path) == MigrationCheck::Outcome::Failed) {
                LOG_ERROR("Core data migration unsuccessful: {}", path.toStdString());
            }
        } else {
            // The migration runs even when no migration was reported as needed; its outcome is not
            // checked on this path.
            MigrationCheck::run(path);
        }
        LOG_INFO("Core data starting up app");
        QMetaObject::invokeMethod(this, &AppDelegateMac::finishStartup, Qt::QueuedConnection);
    });
    // The QThread object deletes itself once its function returns.
    connect(check, &QThread::finished, check, &QObject::deleteLater);
    check->start();
}

void AppDelegateMac::finishStartup() {
    ManagedObjectContext* opened = managedObjectContext();
    // A store that reports NotAStore is let through with no context; continueStartup then skips
    // every context step and the first screen becomes Login or Download.
    if (opened == nullptr && store_->problem() != LocalStore::Problem::NotAStore) {
        stopStartup(StoreMessages::problemOf(store_->problem()));
        return;
    }
    if (opened != nullptr) {
        // The key is checked before anything is written: a lost key leaves the store untouched.
        const AtRestKeyKeeper::State key = keeper_.resolve();
        // Missing and Different stop start-up; Locked continues with a notice; any other state
        // continues with the notice cleared.
        if (key == AtRestKeyKeeper::State::Missing || key == AtRestKeyKeeper::State::Different) {
            stopStartup(key == AtRestKeyKeeper::State::Missing ? StartupProblem::KeyMissing
                                                               : StartupProblem::KeyDifferent);
            return;
        }
        window_.setKeyStoreNotice(key == AtRestKeyKeeper::State::Locked
                                      ? StoreMessages::keyStoreLockedNotice()
                                      : QString());
    }
    continueStartup();
}

void AppDelegateMac::continueStartup() {
    // Cleared so that a start-up resumed by importAtRestKey reports no problem any more.
    startupProblem_.reset();
    QElapsedTimer elapsed;
    elapsed.start();
    launchSetup();
    // Normalised before the save below, so the same save writes the corrected flag.
    if (Doctor* doctor = currentDoctor()) {
        normaliseTotalBodyAvailable(*doctor);
    }
    if (ManagedObjectContext* context = managedObjectContext()) {
        CoreDataUtil::saveContext(*context);
    }
    // Nanoseconds are shown as seconds, e.g. 1500000000 ns logs 1.500000.
    LOG_INFO("Archive: Startup save {:f}", static_cast<double>(elapsed.nsecsElapsed()) / 1e9);
    handleInitialLaunchViewAfterSetup();
    started_ = true;
}

// Order matters: the request handler is installed and change observers connected before the timer
// starts and pending states are reset, so changes made by the reset are seen by the handler.
void AppDelegateMac::launchSetup() {
    ManagedObjectContext* context = managedObjectContext();
    if (services_.installServerRequestHandler) {
        services_.installServerRequestHandler();
    }
    if (context != nullptr) {
        connect(context, &ManagedObjectContext::objectsDidChange, this,
                [this](const ObjectsChange& change) {
                    if (services_.handleDataModelChange) {
                        services_.handleDataModelChange(change);
                    }
                });
    }
    NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(notification::kHandleNotification), this,
        [this](const Notification& n) { handleNotification(n.userInfo); });
    syncTimer_.start();
    if (context != nullptr) {
        CoreDataUtil::resetEntityPendingStatus(*context);
        CoreDataUtil::cleanDiagnosisAttachmentEntities(*context);
    }
    if (services_.resetPhoneSyncPendingStatus) {
        services_.resetPhoneSyncPendingStatus();
    }
}

// Login when either keychain credential is empty; otherwise Main only when the doctor has patients
// and no initial download is unfinished. With credentials but no context or no doctor, the result
// is Download.
FirstScreen AppDelegateMac::decideFirstScreen() {
    const QString username = KeychainCredentials::getUsernameFromKeychain();
    const QString password = KeychainCredentials::getPasswordFromKeychain();
    if (username.isEmpty() || password.isEmpty()) {
        return FirstScreen::Login;
    }
    ManagedObjectContext* context = managedObjectContext();
    Doctor* doctor = currentDoctor();
    const bool hasPatients =
        context != nullptr && doctor != nullptr &&
        CoreDataFetches::hasPatientsInCoreData(*context, doctor, Permission::Any);
    // A download that an earlier run left unfinished continues before the main window opens.
    const bool unfinished = context != nullptr && InitialDownload::isUnfinished(*context);
    return hasPatients && !unfinished ? FirstScreen::Main : FirstScreen::Download;
}

void AppDelegateMac::handleInitialLaunchViewAfterSetup() {
    const FirstScreen screen = decideFirstScreen();
    switch (screen) {
    case FirstScreen::Main:
        showLoggedInView();
        break;
    case FirstScreen::Download:
        showDownloadView();
        break;
    case FirstScreen::Login:
        showLoginView();
        // The login view also sets the main window size.
        window_.applyWindowSize(ApplicationWindow::kMainSize);
        break;
    }
    LOG_INFO("First screen: {}", firstScreenName(screen).toStdString());
    emit firstScreenShown(screen);
}

Doctor* AppDelegateMac::currentDoctor(bool fetchWhenMissing) {
    // The cached doctor is kept until its record is deleted, then looked up again.
    if (doctor_ != nullptr && !doctor_->isDeleted()) {
        return doctor_;
    }
    ManagedObjectContext* context = managedObjectContext();
    const QString username = KeychainCredentials::getUsernameFromKeychain();
    if (context == nullptr || username.isEmpty()) {
        return nullptr;
    }
    User* user = CoreDataUtil::userWithLoginName(*context, username);
    // A stored user of another entity kind under the same login name is not taken as the doctor.
    if (user != nullptr && user->isKindOf(QString::fromLatin1(Doctor::kEntityName))) {
        setCurrentDoctor(static_cast<Doctor*>(user));
        return doctor_;
    }
    // When the record is not stored, the fetch is only started; the caller gets null now.
    if (fetchWhenMissing && services_.fetchCurrentUser) {
        services_.fetchCurrentUser(username);
    }
    return nullptr;
}

void AppDelegateMac::setCurrentDoctor(Doctor* doctor) {
    doctor_ = doctor;
    if (remoteLogger_) {
        // The remote log user reads e.g. "doctor 7"; a null doctor clears it.
        remoteLogger_->setUser(doctor != nullptr ? QStringLiteral("doctor %1").arg(doctor->ssid())
                                                 : QString());
    }
    emit doctorChanged();
}

void AppDelegateMac::showLoginView() {
    window_.showLoginView();
}
void AppDelegateMac::showDownloadView() {
    window_.showDownloadView();
}

void AppDelegateMac::showLoggedInView() {
    window_.showLoggedInView();
    if (services_.startLink) {
        services_.startLink();
    }
}

bool AppDelegateMac::isLoggedIn() const {
    // Without an isLoggedIn service the program counts as logged out.
    return services_.isLoggedIn && services_.isLoggedIn();
}

void AppDelegateMac::applicationDidBecomeActive() {
    // Activations before launch or while the start-up screen shows are ignored.
    if (!hasFinishedLaunching_ || window_.isStartupScreenShowing()) {
        return;
    }
    // While isAuthenticating_ is set, an activation only refreshes the patient list when logged in
    // and posts the local list notice when done.
    if (isAuthenticating_) {
        if (isLoggedIn() && services_.refreshPatientList) {
            services_.refreshPatientList([](bool success, const QVariant&) {
                NotificationCenter::defaultCenter().post(
                    QString::fromLatin1(notification::kLocalPatientList));
                LOG_INFO("Patient fetched on app become active: {}", success ? 1 : 0);
            });
        }
        return;
    }
    // The flag is set before knowing whether authenticate is called; when it is not (already
    // logged in, a credential empty, or no service), it stays set and later activations take the
    // refresh branch.
    isAuthenticating_ = true;
    const QString username = KeychainCredentials::getUsernameFromKeychain();
    const QString password = KeychainCredentials::getPasswordFromKeychain();
    if (!isLoggedIn() && !username.isEmpty() && !password.isEmpty() && services_.authenticate) {
        services_.authenticate(username, password, [this](bool success, const QVariant&) {
            isAuthenticating_ = false;
            LOG_INFO("{}", success ? "Startup login successful" : "Startup login failed");
        });
    }
}

void AppDelegateMac::wakeupNotification() {
    LOG_INFO("Wake from sleep");
    userAuthenticate();
}

// Unlike applicationDidBecomeActive this does not set isAuthenticating_, but its completion still
// clears it.
void AppDelegateMac::userAuthenticate() {
    const QString username = KeychainCredentials::getUsernameFromKeychain();
    const QString password = KeychainCredentials::getPasswordFromKeychain();
    if (username.isEmpty() || password.isEmpty() || !services_.authenticate) {
        LOG_INFO("App login failed, missing email/password");
        return;
    }
    services_.authenticate(username, password, [this](bool success, const QVariant&) {
        isAuthenticating_ = false;
        LOG_INFO("{}", success ? "App login successful" : "App login failed");
    });
}

// The stored password is cleared first, and the login view is shown and the link stopped without
// waiting for the logout completion.
void AppDelegateMac::logoutUser() {
    KeychainCredentials::clearCurrentUserKeychainPassword();
    if (services_.logout) {
        services_.logout(
            [](bool success, const QVariant&) { LOG_INFO("Logout success: {}", success ? 1 : 0); });
    } else {
        LOG_INFO("Logout success: {}", 0);
    }
    showLoginView();
    if (services_.stopLink) {
        services_.stopLink();
    }
}

// True when there is no context or nothing changed; false only when a save with changes fails.
bool AppDelegateMac::saveAction() {
    ManagedObjectContext* context = store_->context();
    if (context == nullptr) {
        return true;
    }
    QString error;
    if (context->hasChanges() && !context->save(&error)) {
        LOG_ERROR("Save action failed: {}", error.toStdString());
        return false;
    }
    return true;
}

bool AppDelegateMac::applicationShouldTerminate() {
    ManagedObjectContext* context = store_->context();
    if (context == nullptr) {
        return true;
    }
    // Pending edits are processed first so hasChanges counts them.
    context->processPendingChanges();
    if (!context->hasChanges()) {
        return true;
    }
    QString error;
    if (context->save(&error)) {
        return true;
    }
    // A failed save leaves the choice to quit with the window.
    return window_.confirmQuitAfterFailedSave(error);
}

bool AppDelegateMac::importAtRestKey(const QString& path, QString* error) {
    if (managedObjectContext() == nullptr) {
        if (error != nullptr) {
            *error = QStringLiteral("the store is not open");
        }
        return false;
    }
    // Read before importing, so start-up resumes only when it had stopped on a key problem; a
    // successful import otherwise just returns true.
    const bool wasStopped = startupProblem_.has_value() && isKeyProblem(*startupProblem_);
    if (keeper_.importFrom(path, error) != AtRestKeyKeeper::ImportResult::Imported) {
        return false;
    }
    if (wasStopped) {
        continueStartup();
    }
    return true;
}

bool AppDelegateMac::exportAtRestKey(const QString& path, QString* error) {
    if (managedObjectContext() == nullptr) {
        if (error != nullptr) {
            *error = QStringLiteral("the store is not open");
        }
        return false;
    }
    return keeper_.exportTo(path, error);
}

// Refused once start-up has completed, since the store is then in use.
bool AppDelegateMac::startAfresh(QString* error) {
    if (started_) {
        if (error != nullptr) {
            *error = QStringLiteral("the store is in use");
        }
        return false;
    }
    store_->close();
    // storeOpenAttempted_ stays true, so this direct open is the only way the store is reopened,
    // and save failures are connected again below.
    if (store_->setStoreAside(QStringLiteral("set-aside")).isEmpty() || !store_->open()) {
        if (error != nullptr) {
            *error = QStringLiteral("the store could not be set aside");
        }
        return false;
    }
    connectSaveFailures();
    // The keeper is reset before finishStartup so the key is resolved again for the new store.
    keeper_.reset();
    finishStartup();
    return true;
}

void AppDelegateMac::handleNotification(const QVariantMap& userInfo) {
    // Any value equal to "imageCompareNavigation", under any key, diverts to image comparison and
    // ends handling even when the main view is not showing.
    for (const QVariant& value : userInfo) {
        if (value.toString() == QLatin1String("imageCompareNavigation")) {
            if (window_.isMainShowing()) {
                window_.handleNavigateToImageCompare(userInfo);
            }
            return;
        }
    }
    const QString className = userInfo.value(QStringLiteral("class")).toString();
    ManagedObjectContext* context = managedObjectContext();
    // Only class names that are entities of the store's model are looked up.
    if (className.isEmpty() || context == nullptr ||
        context->model().entity(className) == nullptr) {
        LOG_INFO("This object type navigation was NIL so we ignore");
        return;
    }
    // A missing object_ssid defaults to -1.
    const qint64 ssid = userInfo.value(QStringLiteral("object_ssid"), -1).toLongLong();
    const QString uuid = userInfo.value(QStringLiteral("object_uuid")).toString();
    const auto found = CoreDataUtil::managedObjectsWithType(*context, className, ssid, uuid);
    if (found.isEmpty()) {
        LOG_WARNING("Cannot navigation to this object: {}", className.toStdString());
        // Only a missing patient is reported onward, with the original userInfo.
        if (className == QLatin1String("Patient")) {
            NotificationCenter::defaultCenter().post(
                QString::fromLatin1(notification::kSyncNoPatient), userInfo);
        }
        return;
    }
    // When several objects match, the first is used.
    ManagedObject* object = found.first();
    if (className == QLatin1String("Patient")) {
        if (window_.isMainShowing()) {
            window_.handleNavigateToPatient(static_cast<Patient*>(object));
            NotificationCenter::defaultCenter().post(
                QString::fromLatin1(notification::kShowDeviceConnectionStatus));
        }
    } else if (className == QLatin1String("Mole")) {
        if (window_.isMainShowing()) {
            window_.handleNavigateToMole(static_cast<Mole*>(object));
        }
    } else {
        LOG_WARNING("This object type navigation is not implemented: {}", className.toStdString());
    }
}

void AppDelegateMac::setupRemoteLogging() {
    // remoteLogger_ may stay empty; setCurrentDoctor checks it before use.
    remoteLogger_ = RemoteLogger::createIfConfigured();
}

} // namespace cutivo

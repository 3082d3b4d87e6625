/*
 * Drives AppDelegateMac without a window and turns its start-up outcome into printed lines and a
 * process exit code. The constructor connects the delegate's two start-up signals; start() begins
 * start-up, after which afterFirstScreen dispatches on the mode or afterStartupStopped reports why
 * start-up ended. The sync mode is a chain of callbacks: authentication, then a patient pull or an
 * initial download, then upload passes counted through UploadPass's recordAnswered signal, ending
 * in finishSync, which gathers problems_ into one line. Exit codes are 0 on success, 1 for a
 * failed operation, 2 for a start-up stop and 3 for a start-up stop caused by the key.
 */
#include "HeadlessRunner.h"

#include <QCoreApplication>

#include "core/KeychainCredentials.h"
#include "log/Log.h"
#include "sync/InitialDownload.h"
#include "sync/PullSync.h"
#include "sync/ServerRequest.h"
#include "sync/UploadPass.h"
#include "model/CoreDataFetches.h"
#include "model/entities/Doctor.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"
#include "security/SecretStore.h"

namespace cutivo {

// window_ is declared before app_, so it is already constructed when app_ receives it; wiring_ is
// declared after app_ and is built from it.
HeadlessRunner::HeadlessRunner(Mode mode, AppDelegateMac::Options options, QTextStream& out)
    : mode_(mode)
    , out_(out)
    , app_(window_, std::move(options)) {
    connect(&app_, &AppDelegateMac::firstScreenShown, this, &HeadlessRunner::afterFirstScreen);
    connect(&app_, &AppDelegateMac::startupStopped, this, &HeadlessRunner::afterStartupStopped);
}

// Start-up stopped: the import mode may mend a lost key; everything else says why and exits.
void HeadlessRunner::afterStartupStopped(StartupProblem problem, const QString& message) {
    if (mode_ == Mode::ImportKey && isKeyProblem(problem)) {
        importKey();
        return;
    }
    out_ << "cutivo: " << message << Qt::endl;
    // A key problem exits with 3 and any other stop with 2, so scripts can tell the two apart.
    QCoreApplication::exit(isKeyProblem(problem) ? 3 : 2);
}

void HeadlessRunner::importKey() {
    // Marks the import as begun so a later firstScreenShown in the same run does not start it a
    // second time.
    importStarted_ = true;
    QString error;
    if (app_.importAtRestKey(keyFile_, &error)) {
        out_ << "key imported: the store opens with it" << Qt::endl;
        QCoreApplication::exit(0);
    } else {
        out_ << "key import failed: " << error << Qt::endl;
        QCoreApplication::exit(1);
    }
}

void HeadlessRunner::exportKey() {
    QString error;
    if (app_.exportAtRestKey(keyFile_, &error)) {
        out_ << "key exported to " << keyFile_ << Qt::endl;
        QCoreApplication::exit(0);
    } else {
        out_ << "key export failed: " << error << Qt::endl;
        QCoreApplication::exit(1);
    }
}

HeadlessRunner::~HeadlessRunner() = default;

void HeadlessRunner::start() { app_.start(); }

void HeadlessRunner::afterFirstScreen(FirstScreen screen) {
    LOG_INFO("Headless start-up chose the {} screen", firstScreenName(screen).toStdString());
    switch (mode_) {
    case Mode::PrintFirstScreen:
        out_ << firstScreenName(screen) << Qt::endl;
        QCoreApplication::exit(0);
        break;
    case Mode::ListPatients:
        listPatients();
        QCoreApplication::exit(0);
        break;
    case Mode::Run:
        // Run mode leaves the event loop running; it ends only through a quit, for example from
        // SIGINT or SIGTERM.
        app_.applicationDidBecomeActive();
        break;
    case Mode::Login:
        login();
        break;
    case Mode::SyncOnce:
        syncOnce();
        break;
    case Mode::ImportKey:
        // Reached only when the key was not lost: the import still must open the store.
        if (!importStarted_) {
            importKey();
        }
        break;
    case Mode::ExportKey:
        exportKey();
        break;
    }
}

void HeadlessRunner::setLogin(const QString& email, const QString& password) {
    email_ = email;
    password_ = password;
}

// As the login screen: the platform with trimmed values, else the offline login as typed.
void HeadlessRunner::login() {
    // Checked before any request so a locked key store gives its own message instead of a failed
    // sign-in.
    if (!SecretStore::isAvailable()) {
        out_ << "login failed: the system key store is locked or not running; unlock the login "
                "keyring and try again"
             << Qt::endl;
        QCoreApplication::exit(1);
        return;
    }
    // Without an authenticate service there is nothing to sign in with; the exit code 1 is the
    // only report.
    if (!app_.services().authenticate) {
        QCoreApplication::exit(1);
        return;
    }
    // The platform gets trimmed values while the offline fallback gets email_ and password_
    // untrimmed. The callback captures this, which stays valid because the runner lives until
    // app.exec() returns.
    app_.services().authenticate(email_.trimmed(), password_.trimmed(), [this](bool success, const QVariant& content) {
        if (success) {
            out_ << "login: signed in to the platform" << Qt::endl;
            QCoreApplication::exit(0);
        } else if (KeychainCredentials::offlineAuthenticationUserName(email_, password_)) {
            out_ << "login: signed in offline" << Qt::endl;
            QCoreApplication::exit(0);
        } else {
            out_ << "login failed: " << content.toString() << Qt::endl;
            QCoreApplication::exit(1);
        }
    });
}

// Signs in with the stored login, runs one upload pass and waits for its answers.
void HeadlessRunner::syncOnce() {
    const QString username = KeychainCredentials::getUsernameFromKeychain();
    const QString password = KeychainCredentials::getPasswordFromKeychain();
    // A missing login or a missing authenticate service ends as a failed sync before any request
    // is sent.
    if (username.isEmpty() || password.isEmpty() || !app_.services().authenticate) {
        finishSync(false, QStringLiteral("no stored login"));
        return;
    }
    app_.services().authenticate(username, password, [this](bool success, const QVariant& content) {
        if (!success) {
            finishSync(false, content.toString());
            return;
        }
        pullThenUpload();
    });
}

// A store without the doctor's patients (or with a download an earlier run left unfinished)
// gets the initial download; otherwise the patient list is pulled. The upload passes follow.
void HeadlessRunner::pullThenUpload() {
    ManagedObjectContext* context = app_.managedObjectContext();
    Doctor* doctor = app_.currentDoctor(false);
    // Without a context or a current doctor this is false, so the initial download runs.
    const bool hasPatients =
        context != nullptr && doctor != nullptr &&
        CoreDataFetches::hasPatientsInCoreData(*context, doctor, Permission::Any);
    if (hasPatients && !InitialDownload::isUnfinished(*context)) {
        PullSync::getFromServerUsersWithRole(PullSync::kPatientRole, [this](
                                                                         bool ok,
                                                                         const QVariant& content) {
            if (!ok) {
                problems_ << QStringLiteral("the patient pull failed (%1)").arg(content.toString());
            }
            // value<T>() gives an empty list when content holds none, so a failed pull counts 0
            // patients and the uploads still run.
            pulled_ = content.value<QList<ManagedObject*>>().size();
            upload();
        });
        return;
    }
    // The runner owns the download, so it outlives the connections below. A failure ends the sync
    // at once without uploads; finishing counts the patients, notes a download left incomplete,
    // then uploads.
    download_ = std::make_unique<InitialDownload>(
        *ServerRequest::session(), [this](Patient* patient) { app_.setCurrentPatient(patient); });
    connect(download_.get(), &InitialDownload::failed, this,
            [this](const QString& message) { finishSync(false, message); });
    connect(download_.get(), &InitialDownload::finished, this, [this](bool) {
        pulled_ = static_cast<int>(download_->patientList().size());
        ManagedObjectContext* store = app_.managedObjectContext();
        if (store != nullptr && InitialDownload::isUnfinished(*store)) {
            problems_ << QStringLiteral(
                "the download is not complete; the next start continues it");
        }
        upload();
    });
    download_->start();
}

// Runs upload passes while they make progress (a child waits for its parent's answer), up to
// a bound, then reports.
void HeadlessRunner::upload() {
    // Connected once per sync. Answers may arrive while syncEntities is still running;
    // passRunning_ keeps them from closing the pass early. Example: a pass sends 3 records and 2
    // answers arrive inside syncEntities; they are counted, runPass then sees 1 in flight and
    // returns, and the third answer, arriving with passRunning_ false and nothing in flight, calls
    // afterPass once.
    UploadPass& pass = UploadPass::shared();
    connect(&pass, &UploadPass::recordAnswered, this,
            [this, &pass](bool success, const QString& message) {
                ++uploads_;
                if (success) {
                    ++succeededInPass_;
                } else {
                    ++uploadFailures_;
                    if (firstUploadFailure_.isEmpty()) {
                        firstUploadFailure_ = message;
                    }
                }
                if (!passRunning_ && pass.inFlight() == 0) {
                    afterPass();
                }
            });
    runPass();
}

void HeadlessRunner::runPass() {
    UploadPass& pass = UploadPass::shared();
    // passes_ includes the pass about to run, and succeededInPass_ starts from zero so afterPass
    // judges only this pass.
    ++passes_;
    succeededInPass_ = 0;
    passRunning_ = true;
    pass.syncEntities();
    passRunning_ = false;
    // A pass that sent nothing, or whose answers all came back during syncEntities, is closed here
    // since no later answer will close it.
    if (pass.inFlight() == 0) {
        afterPass();
    }
}

void HeadlessRunner::afterPass() {
    const bool progressed = succeededInPass_ > 0;
    // Another pass runs only if this one had a success, fewer than 8 passes have run and records
    // are still due. It is queued so it starts after the current signal handler returns rather
    // than nested inside it.
    if (progressed && passes_ < kMaxPasses && !UploadPass::shared().dueRecords().isEmpty()) {
        QMetaObject::invokeMethod(this, &HeadlessRunner::runPass, Qt::QueuedConnection);
        return;
    }
    finishSync(true, {});
}

void HeadlessRunner::finishSync(bool loggedIn, const QString& message) {
    // Later answers must no longer touch the counters or reach afterPass once the result is
    // printed.
    disconnect(&UploadPass::shared(), nullptr, this, nullptr);
    // False covers a missing stored login, a failed sign-in and a failed initial download.
    if (!loggedIn) {
        out_ << "sync failed: " << message << Qt::endl;
        QCoreApplication::exit(1);
        return;
    }
    if (uploadFailures_ > 0) {
        problems_ << QStringLiteral("%1 of %2 uploads failed (%3)")
                         .arg(uploadFailures_)
                         .arg(uploads_)
                         .arg(firstUploadFailure_);
    }
    const qsizetype due = UploadPass::shared().dueRecords().size();
    if (due > 0) {
        problems_ << QStringLiteral("%1 records are still due for upload").arg(due);
    }
    ManagedObjectContext* context = app_.managedObjectContext();
    QString saveError;
    // Saving comes last so it covers records stored by the pull or download and by the upload
    // answers.
    if (context != nullptr && !context->save(&saveError)) {
        problems_ << QStringLiteral("the store could not take what arrived (%1)").arg(saveError);
    }
    if (!problems_.isEmpty()) {
        out_ << "sync failed: " << problems_.join(QStringLiteral("; ")) << Qt::endl;
        QCoreApplication::exit(1);
        return;
    }
    // Reached only with an empty problems_ list, so a zero exit means no failure was recorded.
    out_ << "sync: signed in; " << pulled_ << " patients pulled; " << uploads_ << " uploads answered"
         << Qt::endl;
    QCoreApplication::exit(0);
}

void HeadlessRunner::listPatients() {
    ManagedObjectContext* context = app_.managedObjectContext();
    Doctor* doctor = app_.currentDoctor();
    if (context == nullptr || doctor == nullptr) {
        // Without a store or doctor nothing is printed, and the caller still exits with 0.
        return;
    }
    // Titles come newest lastModified first, the order fetchPatientsFromCoreData requests.
    for (Patient* patient : CoreDataFetches::fetchPatientsFromCoreData(*context, doctor, Permission::Any)) {
        out_ << patient->title() << Qt::endl;
    }
}

} // namespace cutivo

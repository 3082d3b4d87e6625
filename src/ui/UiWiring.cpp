/*
 * Fills the UiServices hooks with lambdas that reach the sync layer, the link server and the
 * application object. install() runs installDownloads() and installLink(), then adds the store-key
 * export and import, which forward to the app. The lambdas capture app and session by reference,
 * so both must outlive services and every copy of its hooks. The link hooks look up
 * ServerSocketUtil::existingInstance() on each call; with no server they do nothing, or report
 * NotPublished.
 */
#include "ui/UiWiring.h"

#include <QPointer>

#include "app/AppDelegateMac.h"
#include "core/DataStorage.h"
#include "link/PairingCode.h"
#include "link/PhoneApprovals.h"
#include "link/ServerSocketUtil.h"
#include "link/SocketUtilHelper.h"
#include "log/Log.h"
#include "model/entities/Patient.h"
#include "sync/InitialDownload.h"
#include "sync/PullSync.h"
#include "ui/DownloadVC.h"
#include "ui/UiServices.h"

namespace cutivo {

namespace {

// The first downloaded record taken as a Patient; an empty list or a record of another type gives
// null.
Patient* firstPatientOf(const QVariant& content) {
    const auto records = content.value<QList<ManagedObject*>>();
    return records.isEmpty() ? nullptr : dynamic_cast<Patient*>(records.first());
}

// The controller lives as long as its screen and reports into it.
void runInitialDownload(DownloadVC& screen, AppDelegateMac& app, SyncSession& session) {
    // The screen is the controller's QObject parent; the callback makes each patient the download
    // reports the application's current patient.
    auto* download = new InitialDownload(
        session, [&app](Patient* patient) { app.setCurrentPatient(patient); }, &screen);
    // Every connection uses the screen as its context, so it is dropped when the screen is
    // destroyed.
    QObject::connect(
        download, &InitialDownload::phaseChanged, &screen,
        [&screen](InitialDownload::Phase, const QString& subtitle) { screen.setPhase(subtitle); });
    QObject::connect(download, &InitialDownload::detailChanged, &screen, &DownloadVC::setDetail);
    // The minimum of the range is ignored; only the maximum reaches the screen.
    QObject::connect(download, &InitialDownload::progressRangeChanged, &screen,
                     [&screen](int, int maximum) { screen.setProgressRange(maximum); });
    QObject::connect(download, &InitialDownload::progressChanged, &screen,
                     &DownloadVC::setProgressValue);
    QObject::connect(download, &InitialDownload::stopAvailableChanged, &screen,
                     &DownloadVC::setStopButtonVisible);
    QObject::connect(
        download, &InitialDownload::failed, &screen, [&screen, download](const QString& message) {
            // Only a failed patient list can be started again.
            screen.showFailure(message, download->phase() == InitialDownload::Phase::Patients);
        });
    // A retry starts the same controller again rather than building a new one.
    QObject::connect(&screen, &DownloadVC::retryRequested, download, &InitialDownload::start);
    QObject::connect(&screen, &DownloadVC::stopRequested, download, &InitialDownload::stop);
    // Queued, so the logged-in view is shown from the event loop after the signal returns, not
    // from inside InitialDownload. The flag is ignored, so success and failure both lead there.
    QObject::connect(
        download, &InitialDownload::finished, &app, [&app](bool) { app.showLoggedInView(); },
        Qt::QueuedConnection);
    // Started only after every connection is made, so signals that start() emits reach the screen.
    download->start();
}

} // namespace

void UiWiring::install(UiServices& services, AppDelegateMac& app, SyncSession& session) {
    installDownloads(services, app, session);
    installLink(services);
    services.exportStoreKey = [&app](const QString& path, QString* error) {
        return app.exportAtRestKey(path, error);
    };
    services.importStoreKey = [&app](const QString& path, QString* error) {
        return app.importAtRestKey(path, error);
    };
}

void UiWiring::installDownloads(UiServices& services, AppDelegateMac& app, SyncSession& session) {
    services.startInitialDownload = [&app, &session](DownloadVC& screen) {
        runInitialDownload(screen, app, session);
    };
    // done is moved into the callback; on failure it gets null, and on success the first patient,
    // or null when the list is empty.
    services.downloadPatient = [](qint64 ssid, UiServices::PatientDownloadDone done) {
        PullSync::getFromServerUsersWithRole(
            PullSync::kPatientRole, {ssid},
            [done = std::move(done)](bool success, const QVariant& content) {
                done(success, success ? firstPatientOf(content) : nullptr);
            });
    };
}

void UiWiring::installLink(UiServices& services) {
    // With no server running, the status is NotPublished.
    services.serverSocketStatus = [] {
        ServerSocketUtil* server = ServerSocketUtil::existingInstance();
        return server != nullptr ? server->serverSocketStatus()
                                 : int(ServerSocketUtil::NotPublished);
    };
    services.requestDeviceName = [] {
        if (ServerSocketUtil* server = ServerSocketUtil::existingInstance()) {
            server->writeDictionary(SocketUtilHelper::queryDeviceNameDictionary());
        }
    };
    // The code is read from the preferences, so it is available even with no server.
    services.pairingCode = [] {
        return PairingCode::getFourDigitCode(ServerSocketUtil::preferences());
    };
    // With no server, the answer is dropped.
    services.answerPhoneApproval = [](quint64 connection, bool allow) {
        if (ServerSocketUtil* server = ServerSocketUtil::existingInstance()) {
            allow ? server->allowPhone(connection) : server->refusePhone(connection);
        }
    };
    services.allowedPhones = [] {
        QList<QPair<QString, QString>> phones;
        // A fresh PhoneApprovals over the same preferences on each call; the names and addresses
        // are copied into plain pairs.
        for (const auto& phone : PhoneApprovals(ServerSocketUtil::preferences()).allowedPhones()) {
            phones.append({phone.name, phone.address});
        }
        return phones;
    };
    services.forgetAllowedPhone = [](const QString& name, const QString& address) {
        PhoneApprovals(ServerSocketUtil::preferences()).remove({name, address});
    };
    // A new code is announced under a new service type, so the server starts over with it.
    services.refreshPairingCode = [] {
        DataStorage& preferences = ServerSocketUtil::preferences();
        // The code is stored before ServerSocketUtil::reset() runs last, so the restarted server
        // comes up with the code just generated.
        PairingCode::resetFourDigitCode(preferences);
        PairingCode::generateFourDigitCode(preferences);
        LOG_INFO("Pairing code refreshed");
        ServerSocketUtil::reset();
    };
}

} // namespace cutivo

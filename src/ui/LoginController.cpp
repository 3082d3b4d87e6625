/*
 * Decides the login outcome through injected functions. login checks the key store, then runs the
 * platform login with trimmed values, and on failure tries the offline login with the values as
 * typed. Each outcome reaches the done callback as the next screen plus, for an error, the alert
 * text. forApplication wires these functions to the running application.
 */
#include "ui/LoginController.h"

#include <QCoreApplication>
#include <QVariantMap>

#include "app/AppDelegateMac.h"
#include "core/KeychainCredentials.h"
#include "log/Log.h"
#include "security/SecretStore.h"
#include "model/CoreDataFetches.h"
#include "model/entities/Doctor.h"
#include "model/entities/Permission.h"

namespace cutivo {

LoginController::LoginController(Dependencies dependencies)
    : deps_(std::move(dependencies)) {}

LoginController::Dependencies LoginController::forApplication(AppDelegateMac& app) {
    Dependencies deps;
    deps.authenticate = app.services().authenticate;
    deps.offlineLogin = &KeychainCredentials::offlineAuthenticationUserName;
    deps.keyStoreAvailable = &SecretStore::isAvailable;
    // The lambda captures app by reference, so the returned functions must not outlive the
    // application object. With no context or doctor it reports no patients, which leads to the
    // download screen.
    deps.hasPatientsOfCurrentDoctor = [&app] {
        ManagedObjectContext* context = app.managedObjectContext();
        Doctor* doctor = app.currentDoctor();
        return context != nullptr && doctor != nullptr &&
               CoreDataFetches::hasPatientsInCoreData(*context, doctor, Permission::Any);
    };
    return deps;
}

// An empty keyStoreAvailable skips the key-store check. done runs either at once or whenever the
// platform login calls back.
void LoginController::login(const QString& typedEmail, const QString& typedPassword,
                            std::function<void(const Result&)> done) const {
    // Without the key store the login can be neither kept nor checked offline; saying so beats
    // the platform's "not found" for the login it could not read back.
    if (deps_.keyStoreAvailable && !deps_.keyStoreAvailable()) {
        LOG_WARNING("Login refused: the key store is locked or not running");
        done({Next::LoginError, keyStoreLockedText()});
        return;
    }
    if (!deps_.authenticate) {
        LOG_WARNING("Platform login is not available in this build; trying offline login");
        // The platform-unavailable text is passed as the failure, so a failed offline login shows
        // it in the error alert.
        done(afterPlatformFailure(typedEmail, typedPassword, platformUnavailableText()));
        return;
    }
    // The dependencies are copied into the callback because it may run after this controller is
    // gone. A temporary LoginController rebuilt from the copy runs the offline fallback.
    const Dependencies deps = deps_;
    deps_.authenticate(
        trimmed(typedEmail), trimmed(typedPassword),
        [deps, typedEmail, typedPassword, done](bool success, const QVariant& content) {
            if (success) {
                // Without a patients check this is false, so a successful platform login goes to
                // the download screen.
                const bool hasPatients =
                    deps.hasPatientsOfCurrentDoctor && deps.hasPatientsOfCurrentDoctor();
                done({hasPatients ? Next::Main : Next::Download, {}});
                return;
            }
            done(LoginController(deps).afterPlatformFailure(typedEmail, typedPassword, content));
        });
}

LoginController::Result LoginController::afterPlatformFailure(const QString& typedEmail,
                                                              const QString& typedPassword,
                                                              const QVariant& failure) const {
    // The offline check gets the untrimmed values. Its success always leads to the main screen,
    // never to the download screen.
    if (deps_.offlineLogin && deps_.offlineLogin(typedEmail, typedPassword)) {
        LOG_INFO("Offline login successful");
        return {Next::Main, {}};
    }
    LOG_INFO("Login failed on the platform and offline");
    return {Next::LoginError, loginErrorMessage(failure)};
}

QString LoginController::loginErrorMessage(const QVariant& failure) {
    QString detail = failure.toString();
    // When the content gives no text, a map's "message" entry is tried. If neither gives text, the
    // alert ends with an empty detail.
    if (detail.isEmpty() && failure.canConvert<QVariantMap>()) {
        detail = failure.toMap().value(QStringLiteral("message")).toString();
    }
    return QCoreApplication::translate(
               "LoginVC", "Couldn't log in to Orbanex via server or offline. Error: %1")
        .arg(detail);
}

QString LoginController::keyStoreLockedText() {
    return QCoreApplication::translate(
        "LoginVC", "The system key store (your login keyring) is locked or not running, so the "
                   "login cannot be kept. Unlock it (sign in to the desktop again, or open "
                   "\"Passwords and Keys\" and unlock the \"Login\" keyring), then log in again.");
}

QString LoginController::platformUnavailableText() {
    return QCoreApplication::translate("LoginVC", "The platform login is not available.");
}

} // namespace cutivo

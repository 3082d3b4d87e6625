#include "ui/LoginController.h"

#include <QCoreApplication>
#include <QVariantMap>

#include "app/AppDelegateMac.h"
#include "core/KeychainCredentials.h"
#include "log/Log.h"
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
    deps.hasPatientsOfCurrentDoctor = [&app] {
        ManagedObjectContext* context = app.managedObjectContext();
        Doctor* doctor = app.currentDoctor();
        return context != nullptr && doctor != nullptr &&
               !CoreDataFetches::fetchPatientsFromCoreData(*context, doctor, Permission::Any)
                    .isEmpty();
    };
    return deps;
}

void LoginController::login(const QString& typedEmail, const QString& typedPassword,
                            std::function<void(const Result&)> done) const {
    if (!deps_.authenticate) {
        LOG_WARNING("Platform login is not available in this build; trying offline login");
        done(afterPlatformFailure(typedEmail, typedPassword, platformUnavailableText()));
        return;
    }
    const Dependencies deps = deps_;
    deps_.authenticate(
        trimmed(typedEmail), trimmed(typedPassword),
        [deps, typedEmail, typedPassword, done](bool success, const QVariant& content) {
            if (success) {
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
    if (deps_.offlineLogin && deps_.offlineLogin(typedEmail, typedPassword)) {
        LOG_INFO("Offline login successful");
        return {Next::Main, {}};
    }
    LOG_INFO("Login failed on the platform and offline");
    return {Next::LoginError, loginErrorMessage(failure)};
}

QString LoginController::loginErrorMessage(const QVariant& failure) {
    QString detail = failure.toString();
    if (detail.isEmpty() && failure.canConvert<QVariantMap>()) {
        detail = failure.toMap().value(QStringLiteral("message")).toString();
    }
    return QCoreApplication::translate(
               "LoginVC", "Couldn't log in to Orbanex via server or offline. Error: %1")
        .arg(detail);
}

QString LoginController::platformUnavailableText() {
    return QCoreApplication::translate("LoginVC", "The platform login is not available.");
}

} // namespace cutivo

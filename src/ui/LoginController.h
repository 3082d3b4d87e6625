#pragma once

#include <QString>
#include <QVariant>
#include <functional>

namespace cutivo {

class AppDelegateMac;

// The decisions of the login screen, free of widgets: the platform login with the trimmed
// values, then the offline login with the values as typed, and which screen follows.
class LoginController {
public:
    using Completion = std::function<void(bool success, const QVariant& content)>;

    struct Dependencies {
        // The platform login; absent in a build without the sync layer.
        std::function<void(const QString& email, const QString& password, Completion)> authenticate;
        std::function<bool(const QString& username, const QString& password)> offlineLogin;
        std::function<bool()> hasPatientsOfCurrentDoctor;
        // Whether the system key store can keep the login; absent means it can.
        std::function<bool()> keyStoreAvailable;
    };

    enum class Next { Main, Download, LoginError };
    struct Result {
        Next next = Next::LoginError;
        QString errorMessage; // the "Login Error" alert's text
    };

    explicit LoginController(Dependencies dependencies);
    // The dependencies of the running application: its services, key store and local store.
    static Dependencies forApplication(AppDelegateMac& app);

    void login(const QString& typedEmail, const QString& typedPassword,
               std::function<void(const Result&)> done) const;

    static QString trimmed(const QString& text) { return text.trimmed(); }
    static QString loginErrorMessage(const QVariant& failure);
    // The failure reported when the build has no platform login.
    static QString platformUnavailableText();
    // The failure reported when the key store is locked or not running.
    static QString keyStoreLockedText();

private:
    Result afterPlatformFailure(const QString& typedEmail, const QString& typedPassword,
                                const QVariant& failure) const;

    Dependencies deps_;
};

} // namespace cutivo

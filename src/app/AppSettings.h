#pragma once

#include <QString>
#include <QUrl>

namespace cutivo {

// Settings of the program that are not user preferences: where the platform and the remote
// log service are. Each comes from the command line, then the environment, then QSettings.
class AppSettings {
public:
    static constexpr const char* kBaseUrlEnv = "CUTIVO_BASE_URL";
    static constexpr const char* kBaseUrlKey = "platform/baseUrl";
    static constexpr const char* kDefaultBaseUrl = "https://platform.cutivo.app/";

    static QUrl baseUrl(const QString& commandLine = {});

    // A PEM file of certificate authorities trusted for the platform besides the system's
    // (a practice's own authority): "platform/caFile" or CUTIVO_PLATFORM_CA_FILE.
    static constexpr const char* kCaFileEnv = "CUTIVO_PLATFORM_CA_FILE";
    static QString platformCaFile() { return value(kCaFileEnv, "platform/caFile"); }

    struct RemoteLog {
        QUrl server;
        QString applicationId;
        QString clientKey;
        bool isConfigured() const {
            return server.isValid() && !server.isEmpty() && !applicationId.isEmpty() &&
                   !clientKey.isEmpty();
        }
    };
    // "remoteLog/server", "remoteLog/applicationId", "remoteLog/clientKey" (or CUTIVO_REMOTE_LOG_*).
    static RemoteLog remoteLog();

private:
    static QString value(const char* env, const char* key);
};

} // namespace cutivo

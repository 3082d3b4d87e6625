/*
 * Reads program settings where each value comes from a non-empty environment variable, otherwise
 * from QSettings under a key; the base URL takes a command-line value first and a built-in default
 * last.
 */
#include "app/AppSettings.h"

#include <QSettings>

namespace cutivo {

QString AppSettings::value(const char* env, const char* key) {
    const QByteArray fromEnv = qgetenv(env);
    // An empty variable counts as unset and falls through to QSettings.
    if (!fromEnv.isEmpty()) {
        return QString::fromLocal8Bit(fromEnv);
    }
    return QSettings().value(QString::fromLatin1(key)).toString();
}

QUrl AppSettings::baseUrl(const QString& commandLine) {
    QString url = commandLine;
    if (url.isEmpty()) {
        url = value(kBaseUrlEnv, kBaseUrlKey);
    }
    if (url.isEmpty()) {
        url = QString::fromLatin1(kDefaultBaseUrl);
    }
    if (!url.endsWith(QLatin1Char('/'))) {
        url += QLatin1Char('/');
    }
    return QUrl(url);
}

AppSettings::RemoteLog AppSettings::remoteLog() {
    return {QUrl(value("CUTIVO_REMOTE_LOG_SERVER", "remoteLog/server")),
            value("CUTIVO_REMOTE_LOG_APPLICATION_ID", "remoteLog/applicationId"),
            value("CUTIVO_REMOTE_LOG_CLIENT_KEY", "remoteLog/clientKey")};
}

} // namespace cutivo

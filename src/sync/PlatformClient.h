#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QUrl>
#include <functional>
#include <memory>

#include "sync/PlatformCall.h"

namespace cutivo {

// The transport to the platform: one network manager and cookie jar for the process, the base
// URL, the default headers (referer, CSRF token), the logged-in flag, and the routing table that
// converts answers into store records.
class PlatformClient : public QObject {
    Q_OBJECT
public:
    using AnswerHandler = std::function<void(const PlatformAnswer&)>;
    using DataHandler = std::function<void(bool ok, const QByteArray& data, const QString& error)>;

    static PlatformClient& shared();

    // Plain http is accepted only for loopback hosts unless the development setting
    // "platform/allowInsecureHttp" is on.
    static bool isAcceptableBaseUrl(const QUrl& url, bool allowInsecureHttp);

    void setBaseUrl(const QUrl& url);
    const QUrl& baseUrl() const { return baseUrl_; }
    void setContext(ManagedObjectContext* context) { context_ = context; }
    ManagedObjectContext* context() const { return context_; }

    bool isLoggedIn() const { return loggedIn_; }
    void setLoggedIn(bool loggedIn) { loggedIn_ = loggedIn; }
    const QString& csrfToken() const { return csrfToken_; }
    void setCsrfToken(const QString& token) { csrfToken_ = token; }
    // The token in a login answer's cookie header, or empty.
    static QString csrfTokenFromCookieHeader(const QByteArray& header);

    void send(const PlatformCall& call, AnswerHandler handler);
    // A plain GET of an absolute URL (images, search).
    void get(const QUrl& url, DataHandler handler);

    // Every request ends when nothing arrives for this long (connecting included); the
    // records it carried are due again.
    static constexpr int kDefaultTimeoutMs = 60000;
    void setTimeout(int ms) { timeoutMs_ = ms; }
    int timeout() const { return timeoutMs_; }

    // Authorities trusted besides the system's, for a platform whose certificate a practice's
    // own authority signed. Verification itself always stays on.
    void setExtraCaCertificates(const QList<QSslCertificate>& certificates) {
        extraCas_ = certificates;
    }
    // Reads PEM certificates from a file; false when it holds none.
    bool addCaCertificatesFromFile(const QString& path);

    // The platform's own address (scheme, host and port of the base URL).
    bool isPlatformUrl(const QUrl& url) const;
    // A picture link may be followed: https, or http on this machine (or to the platform
    // when its address is accepted).
    bool isAcceptablePictureUrl(const QUrl& url) const;

    // A plain GET (a picture) whose answer grows past this many bytes is abandoned while it
    // arrives and fails: several pictures travel at once, and each is held whole in memory.
    static constexpr qint64 kMaxDownloadBytes = 256LL * 1024 * 1024;
    void setMaxDownloadBytes(qint64 bytes) { maxDownloadBytes_ = bytes; }

    // Ends the network manager and its thread; requests in flight are abandoned without their
    // handlers running. The application's end calls it: Qt's network thread must not outlive
    // the application object. A later request starts a new manager, without the old cookies.
    void releaseNetwork();

    // Counts requests sent, for measurements.
    quint64 requestsSent() const { return requestsSent_; }

    // Every request as it leaves, for measurements that replay them with another client: the
    // method, the full URL, and for calls the call itself (its JSON body as sent).
    struct SentRequest {
        QString method;
        QUrl url;
        const PlatformCall* call = nullptr; // none for a plain GET
        QByteArray jsonBody;
    };
    using RequestObserver = std::function<void(const SentRequest&)>;
    void setRequestObserver(RequestObserver observer) { observer_ = std::move(observer); }

private:
    PlatformClient();
    QNetworkRequest requestFor(const QUrl& url) const;
    bool checkBaseUrl(QString* error) const;
    void finish(QNetworkReply* reply, const PlatformCall& call, const AnswerHandler& handler);
    void convert(const PlatformCall& call, PlatformAnswer& answer);
    // Notes certificate problems on the reply so that its error names them.
    void watch(QNetworkReply* reply);
    static QString transportError(QNetworkReply* reply);

    QNetworkAccessManager& network();

    std::unique_ptr<QNetworkAccessManager> network_;
    QUrl baseUrl_;
    // Watched: a context closed while requests are in flight is not written to by their answers.
    QPointer<ManagedObjectContext> context_;
    bool loggedIn_ = false;
    QString csrfToken_;
    quint64 requestsSent_ = 0;
    int timeoutMs_ = kDefaultTimeoutMs;
    qint64 maxDownloadBytes_ = kMaxDownloadBytes;
    QList<QSslCertificate> extraCas_;
    RequestObserver observer_;
};

} // namespace cutivo

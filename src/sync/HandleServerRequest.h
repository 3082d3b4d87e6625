#pragma once

#include <QObject>
#include <functional>

#include "sync/PlatformCall.h"
#include "sync/ServerRequest.h"

namespace cutivo {

// Turns platform answers into store changes and exactly one completion call.
class HandleServerRequest : public QObject {
    Q_OBJECT
public:
    using Completion = ServerRequest::Completion;
    using ReadBack = std::function<void(const PlatformAnswer&)>;

    HandleServerRequest();
    ~HandleServerRequest() override;

    // Uploads and deletions: (yes, ssid) after the read-back, (no, message) with the error alert
    // when the platform asks for it, (no, error) on transport failure.
    virtual void handleUploadResult(const PlatformAnswer& answer, const Completion& completion,
                                    const ReadBack& readBack = {});
    // Pulls: (yes, records), (yes, "no object retrieved"), (no, message) or (no, error).
    virtual void handlePullResult(const PlatformAnswer& answer, const Completion& completion);

    virtual void authenticatingWithEmailHandleSuccess(const PlatformAnswer& answer,
                                                      const QString& email,
                                                      const QString& password,
                                                      const Completion& completion);
    virtual void authenticatingWithEmailHandleFailure(const PlatformAnswer& answer,
                                                      const Completion& completion);
    // The account's own record (Doctor or Patient) fetched by e-mail.
    virtual void handleUserFetchResult(const PlatformAnswer& answer, const Completion& completion);

    static bool shouldShowErrorFromServerWithStatus(const std::optional<ServerResponse>& response,
                                                    bool failed);

    // A background login with the stored credentials when an answer says the CSRF token is no
    // longer valid; one at a time.
    void handleCsrfCheck(const QVariantMap& answer);
    bool isRenewingCsrf() const { return renewingCsrf_; }

protected:
    static void failWithAnswer(const PlatformAnswer& answer, const Completion& completion);

private:
    bool renewingCsrf_ = false;
};

} // namespace cutivo

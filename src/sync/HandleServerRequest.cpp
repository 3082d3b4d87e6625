/*
 * Turns each PlatformAnswer into one call of a Completion taking a success flag and a payload.
 * Uploads report the returned ssid after an optional read-back, pulls report the non-null records
 * or the no-object marker, and sign-in success reports the server's message. Every failure goes
 * through failWithAnswer, which reports the transport error, a missing-status text or the server's
 * message, raising an alert when the server asks for it. handleCsrfCheck renews the session with
 * the keychain credentials, one renewal at a time.
 */
#include "sync/HandleServerRequest.h"

#include <QJsonObject>

#include "core/KeychainCredentials.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "core/ServerDates.h"
#include "log/Log.h"
#include "model/CoreDataUtil.h"
#include "model/entities/Doctor.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"
#include "sync/ErrorAlert.h"
#include "sync/PlatformClient.h"
#include "sync/PulledRecords.h"
#include "sync/SyncSession.h"

namespace cutivo {

HandleServerRequest::HandleServerRequest() = default;

// Drops every observer registered for this object, so no notification reaches it after
// destruction.
HandleServerRequest::~HandleServerRequest() { NotificationCenter::defaultCenter().removeObservers(this); }

bool HandleServerRequest::shouldShowErrorFromServerWithStatus(
    const std::optional<ServerResponse>& response, bool failed) {
    return failed && response.has_value() && response->showMessage;
}

void HandleServerRequest::failWithAnswer(const PlatformAnswer& answer, const Completion& completion) {
    // Checked in order: transport failure, then an answer with no status, then the server's own
    // message.
    if (!answer.transportOk) {
        completion(false, answer.error);
        return;
    }
    if (!answer.response) {
        completion(false, QStringLiteral("The platform's answer has no status (HTTP %1)").arg(answer.status));
        return;
    }
    if (shouldShowErrorFromServerWithStatus(answer.response, true)) {
        ErrorAlert::show(answer.response->message);
    }
    completion(false, answer.response->message);
}

void HandleServerRequest::handleUploadResult(const PlatformAnswer& answer,
                                             const Completion& completion,
                                             const ReadBack& readBack) {
    // readBack runs before completion, so the returned data is taken in before the caller hears of
    // success.
    if (answer.transportOk && answer.response && answer.response->isSuccess()) {
        if (readBack) {
            readBack(answer);
        }
        completion(true, answer.response->ssid);
        return;
    }
    failWithAnswer(answer, completion);
}

void HandleServerRequest::handlePullResult(const PlatformAnswer& answer, const Completion& completion) {
    // Fails on a non-success HTTP status, or a status present but not success; HTTP success
    // without a status goes on.
    if (!answer.isHttpSuccess() || (answer.response && !answer.response->isSuccess())) {
        failWithAnswer(answer, completion);
        return;
    }
    if (!answer.storeError.isEmpty()) {
        completion(false, QStringLiteral("The store could not take what the platform sent: %1")
                              .arg(answer.storeError));
        return;
    }
    PulledRecords pulled;
    pulled.serverTime = answer.response ? answer.response->serverTime : QDateTime();
    // Null records are skipped with their raw objects, so records and rawRecords stay
    // index-aligned.
    for (qsizetype i = 0; i < answer.records.size(); ++i) {
        if (answer.records.at(i) != nullptr) {
            pulled.records.append(answer.records.at(i));
            pulled.rawRecords.append(answer.rawRecords.at(i).toObject());
        }
    }
    // An empty pull yields the no-object marker, not an empty list.
    const QVariant content = pulled.records.isEmpty() ? QVariant(ServerRequest::noObjectRetrieved())
                                                      : QVariant::fromValue(pulled.records);
    // target() is non-null only when the completion holds exactly a PulledRecordsCompletion; only
    // then do the raw records reach the caller.
    if (const auto* withRaw = completion.target<PulledRecordsCompletion>()) {
        withRaw->pulled(true, content, pulled);
        return;
    }
    completion(true, content);
}

void HandleServerRequest::authenticatingWithEmailHandleSuccess(const PlatformAnswer& answer,
                                                               const QString&, const QString&,
                                                               const Completion& completion) {
    completion(true, answer.response ? answer.response->message : QString());
}

void HandleServerRequest::authenticatingWithEmailHandleFailure(const PlatformAnswer& answer,
                                                               const Completion& completion) {
    failWithAnswer(answer, completion);
}

void HandleServerRequest::handleUserFetchResult(const PlatformAnswer& answer,
                                                const Completion& completion) {
    handlePullResult(answer, completion);
}

void HandleServerRequest::handleCsrfCheck(const QVariantMap& answer) {
    const QVariant object = answer.value(QStringLiteral("object"));
    // Only an "object" map whose error is "csrf" triggers a renewal.
    if (object.typeId() != QMetaType::QVariantMap ||
        object.toMap().value(QStringLiteral("error")).toString() != QLatin1String("csrf")) {
        return;
    }
    // While one renewal runs, further csrf answers start no other.
    if (renewingCsrf_) {
        LOG_INFO("***************: CSRF is already being renewed...");
        return;
    }
    renewingCsrf_ = true;
    LOG_ERROR("******************** MyError: CSRF is invalid. going to renew ...");
    const QString username = KeychainCredentials::getUsernameFromKeychain();
    const QString password = KeychainCredentials::getPasswordFromKeychain();
    // The callback clears the flag whatever the result, so a later csrf answer can renew again.
    ServerRequest::authenticateUsingEmail(username, password, true, [this](bool success, const QVariant&) {
        LOG_INFO("******************Result of renewing CSRF = {}", success ? 1 : 0);
        renewingCsrf_ = false;
    });
}

} // namespace cutivo

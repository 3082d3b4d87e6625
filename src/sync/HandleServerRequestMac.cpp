/*
 * Completes the desktop's login and account fetch. A successful e-mail login stores the CSRF token
 * and the credentials, clears the session's current doctor, and then resolves the signed-in
 * account through currentUserWithRole, which looks the login name up in the store or else asks the
 * platform for it. The login reports success only if a Doctor ends up as the session's current
 * doctor. handleUserFetchResult marks a fetched account record as synced, stamps it with the
 * platform's time, makes a Doctor current and saves the store before answering.
 */
#include "sync/HandleServerRequestMac.h"

#include <QJsonObject>

#include "core/KeychainCredentials.h"
#include "core/ServerDates.h"
#include "log/Log.h"
#include "model/CoreDataUtil.h"
#include "model/entities/Doctor.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"
#include "sync/PlatformClient.h"
#include "sync/SyncSession.h"
#include "sync/WireMapping.h"

namespace cutivo {

void HandleServerRequestMac::authenticatingWithEmailHandleSuccess(const PlatformAnswer& answer,
                                                                  const QString& email,
                                                                  const QString& password,
                                                                  const Completion& completion) {
    PlatformClient& client = PlatformClient::shared();
    // An answer whose Set-Cookie header carries no token leaves the client's previous token in
    // place.
    const QString token = PlatformClient::csrfTokenFromCookieHeader(answer.setCookie);
    if (!token.isEmpty()) {
        client.setCsrfToken(token);
    }
    client.setLoggedIn(true);
    // Stored before the lookup below, because currentUserWithRole reads the login name back from
    // the keychain.
    KeychainCredentials::storeLogin(email, password);
    SyncSession* session = ServerRequest::session();
    // The current doctor is cleared so that the lookup has to set it again; if it finds a record
    // that is not a Doctor, the pointer stays null and the login fails.
    if (session != nullptr) {
        session->setCurrentDoctor(nullptr);
    }
    const QString message = answer.response ? answer.response->message : QString();
    // Message and "object" are copied into the callback because `answer` is only a reference and
    // the lookup may finish after this method returns.
    const QJsonValue object = answer.json.value(QStringLiteral("object"));
    currentUserWithRole(ServerRequest::kRole, [completion, message, object, session](bool found,
                                                                                     const QVariant& content) {
        Doctor* doctor = session != nullptr ? session->currentDoctor() : nullptr;
        if (!found || doctor == nullptr) {
            // Found but not a Doctor gets its own message; a failed lookup passes its error
            // content through unchanged.
            completion(false, found ? QStringLiteral("The signed-in account is not a doctor") : content);
            return;
        }
        if (object.isObject() && object.toObject().contains(QStringLiteral("total_body"))) {
            doctor->setTotalBodyAvailable(object.toObject().value(QStringLiteral("total_body")).toBool());
        }
        // Reaching here means doctor was non-null, which in turn means the session was non-null.
        if (session->context() != nullptr) {
            CoreDataUtil::saveContext(*session->context());
        }
        completion(true, message);
    });
}

// Answers (true, a one-element list holding the user) from the store at once, (false, "No store")
// without a context, and otherwise whatever the platform request reports.
void HandleServerRequestMac::currentUserWithRole(int role, const Completion& completion) {
    SyncSession* session = ServerRequest::session();
    ManagedObjectContext* context = session != nullptr ? session->context() : nullptr;
    const QString key = KeychainCredentials::getUsernameFromKeychain();
    if (context == nullptr) {
        completion(false, QStringLiteral("No store"));
        return;
    }
    // Only a Doctor becomes the current doctor; a Patient record still answers success here.
    if (User* user = CoreDataUtil::userWithLoginName(*context, key)) {
        if (user->isKindOf(QStringLiteral("Doctor"))) {
            session->setCurrentDoctor(static_cast<Doctor*>(user));
        }
        completion(true, QVariant::fromValue(QList<ManagedObject*>{user}));
        return;
    }
    ServerRequest::getUserWithEmail(key, role, ServerDates::referenceDate(), completion);
}

void HandleServerRequestMac::handleUserFetchResult(const PlatformAnswer& answer,
                                                   const Completion& completion) {
    // Success needs a 2xx status, a successful platform response and a non-null first converted
    // record.
    if (!answer.isHttpSuccess() || !answer.response || !answer.response->isSuccess() ||
        answer.records.isEmpty() || answer.records.first() == nullptr) {
        // The platform accepted the request but sent no usable record, so there is no transport or
        // refusal error for failWithAnswer to report.
        if (answer.isHttpSuccess() && answer.response && answer.response->isSuccess()) {
            completion(false, QStringLiteral("The platform sent no account record"));
            return;
        }
        failWithAnswer(answer, completion);
        return;
    }
    ManagedObject* record = answer.records.first();
    record->setValue(QStringLiteral("synced"), 1);
    // The platform's time, never this machine's clock.
    QDateTime readAt = answer.response->serverTime;
    // Falls back to the raw record's last_modified; rawRecords holds the raw records at the same
    // positions as records, so the first raw entry belongs to this record.
    if (!readAt.isValid() && !answer.rawRecords.isEmpty()) {
        readAt = WireMapping::readDate(
            answer.rawRecords.first().toObject().value(QStringLiteral("last_modified")));
    }
    // With neither date valid, selfLastSync keeps its old value.
    if (readAt.isValid()) {
        record->setValue(QStringLiteral("selfLastSync"), readAt);
    }
    SyncSession* session = ServerRequest::session();
    if (record->isKindOf(QStringLiteral("Doctor"))) {
        if (session != nullptr) {
            session->setCurrentDoctor(static_cast<Doctor*>(record));
        }
    } else if (!record->isKindOf(QStringLiteral("Patient"))) {
        LOG_ERROR("MyError: The content type is not Doctor nor a patient");
    }
    if (session != nullptr && session->context() != nullptr) {
        CoreDataUtil::saveContext(*session->context());
    }
    completion(true, QVariant::fromValue(QList<ManagedObject*>{record}));
}

} // namespace cutivo

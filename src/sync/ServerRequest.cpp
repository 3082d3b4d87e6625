/*
 * Turns each platform operation into one PlatformCall and sends it through the shared
 * PlatformClient. Before sending, each operation checks what it needs, such as a stored account id
 * or a parent's platform id, and otherwise refuses without sending. Answers go to the handler that
 * is active when they arrive, through handleUploadResult, handlePullResult or an operation's own
 * callback. Uploads carry the object's wire JSON and can add a read-back step that copies fields
 * of the answer into the local record. The installed handler and session are shared file state,
 * and userSsid, and with it most operations, reports no account until a session with a doctor is
 * set.
 */
#include "sync/ServerRequest.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "core/KeychainCredentials.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "core/ServerDates.h"
#include "log/Log.h"
#include "model/CoreDataUtil.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/DiagnosisTemplate.h"
#include "model/entities/Doctor.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/entities/SelfExam.h"
#include "model/store/ManagedObjectRef.h"
#include "sync/HandleServerRequest.h"
#include "sync/PlatformClient.h"
#include "sync/RequestSupport.h"
#include "sync/SyncSession.h"
#include "sync/WireMapping.h"

namespace cutivo {

using request::activeHandler;
using request::refuse;
using request::ssidOf;

namespace {

// Not owned here; both stay null until setServerRequestHandler or setSession installs one.
HandleServerRequest* installedHandler = nullptr;
SyncSession* installedSession = nullptr;

// An invalid date becomes the reference date, so last_date is always a formatted date;
// getUsersWithRole passes {} on purpose to get the reference date.
QString serverDate(const QDateTime& date) {
    return ServerDates::stringDateTimeFromDate(date.isValid() ? date : ServerDates::referenceDate());
}

// The handler is looked up when the answer arrives, not when the call is sent, so a handler
// swapped while the call is in flight is the one that answers; readBack, when given, is handed on
// with the answer.
void upload(PlatformCall call, const ServerRequest::Completion& completion,
            HandleServerRequest::ReadBack readBack = {}) {
    PlatformClient::shared().send(call, [completion, readBack](const PlatformAnswer& answer) {
        activeHandler().handleUploadResult(answer, completion, readBack);
    });
}

void pull(PlatformCall call, const ServerRequest::Completion& completion) {
    PlatformClient::shared().send(call, [completion](const PlatformAnswer& answer) {
        activeHandler().handlePullResult(answer, completion);
    });
}

// A GET of the patient archive: needs the account and the patient's platform id.
void pullForPatient(const char* operation, const QString& path, Patient* patient,
                    const QDateTime& afterDate, QVariantMap extra,
                    const ServerRequest::Completion& completion) {
    const auto user = ServerRequest::userSsid();
    // ssidOf gives -1 for a null patient as well, so a missing patient is refused rather than
    // dereferenced; no object is passed to refuse because a pull leaves nothing to mark for
    // upload.
    if (!user || ssidOf(patient) == -1) {
        refuse(completion, operation, QStringLiteral("User not logged in or patient not selected"));
        return;
    }
    PlatformCall call;
    call.path = path;
    call.params = {{QStringLiteral("user_id"), *user},
                   {QStringLiteral("patient_id"), ssidOf(patient)},
                   {QStringLiteral("last_date"), serverDate(afterDate)}};
    // QVariantMap::insert with a map overwrites keys present in both, so extra's entries win;
    // getImagesForPatient uses it to add image_type.
    call.params.insert(extra);
    pull(call, completion);
}

// sentObject keeps a reference to the uploaded object alongside the call; postDiagnosis and
// postSelfExam clear it after building.
PlatformCall jsonUpload(const QString& path, ManagedObject* object, QVariantMap params) {
    PlatformCall call;
    call.method = QStringLiteral("POST");
    call.path = path;
    call.form = PlatformCall::Form::Json;
    call.body = WireMapping::requestJson(*object);
    call.params = std::move(params);
    call.sentObject = ManagedObjectRef(object);
    return call;
}

} // namespace

// Passing null removes the current handler's observer and leaves none; installing the same handler
// again first removes its observers, so it is registered once.
void ServerRequest::setServerRequestHandler(HandleServerRequest* handler) {
    // Only the installed handler answers the CSRF check.
    if (installedHandler != nullptr) {
        NotificationCenter::defaultCenter().removeObservers(installedHandler);
    }
    installedHandler = handler;
    if (handler != nullptr) {
        NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(notification::kCsrf), handler,
            [handler](const Notification& n) { handler->handleCsrfCheck(n.userInfo); });
    }
}
HandleServerRequest* ServerRequest::handler() { return installedHandler; }
void ServerRequest::setSession(SyncSession* session) {
    installedSession = session;
    // The client's context follows the session, and a null session clears it.
    PlatformClient::shared().setContext(session != nullptr ? session->context() : nullptr);
}
SyncSession* ServerRequest::session() { return installedSession; }

bool ServerRequest::isLoggedIn() { return PlatformClient::shared().isLoggedIn(); }
void ServerRequest::setLoggedIn(bool loggedIn) { PlatformClient::shared().setLoggedIn(loggedIn); }

std::optional<qint64> ServerRequest::userSsid() {
    Doctor* doctor = installedSession != nullptr ? installedSession->currentDoctor() : nullptr;
    // A doctor whose ssid is still -1 counts as no account, so every operation that needs user_id
    // refuses until the record has a platform id.
    if (doctor == nullptr || doctor->ssid() == -1) {
        return std::nullopt;
    }
    return doctor->ssid();
}

void ServerRequest::authenticateUsingEmail(const QString& email, const QString& password,
                                           bool background, Completion completion) {
    // background changes nothing in this call.
    Q_UNUSED(background);
    PlatformCall call;
    call.method = QStringLiteral("POST");
    call.path = QStringLiteral("account/auth_user");
    call.form = PlatformCall::Form::Json;
    call.body = QJsonObject{{QStringLiteral("email"), email},
                            {QStringLiteral("password"), password},
                            {QStringLiteral("role"), kRole},
                            {QStringLiteral("oldPassword"), QString()}};
    PlatformClient::shared().send(call, [email, password, completion](const PlatformAnswer& answer) {
        HandleServerRequest& handler = activeHandler();
        // Success needs all three: a completed transport, a parsed response and that response's
        // success flag; anything else, a transport error included, takes the failure path.
        if (answer.transportOk && answer.response && answer.response->isSuccess()) {
            handler.authenticatingWithEmailHandleSuccess(answer, email, password, completion);
        } else {
            handler.authenticatingWithEmailHandleFailure(answer, completion);
        }
    });
}

void ServerRequest::getUserWithEmail(const QString& email, int role, const QDateTime& afterDate,
                                     Completion completion) {
    // Only the client's logged-in flag is checked, not userSsid, so this works before any doctor
    // record is stored.
    if (!isLoggedIn()) {
        refuse(completion, "getUserWithEmail", QStringLiteral("User not logged in"));
        return;
    }
    PlatformCall call;
    call.method = QStringLiteral("POST");
    // Role 2, the value of kRole, selects the doctor path; any other value selects the patient
    // path.
    call.path = role == 2 ? QStringLiteral("account/get_doctor") : QStringLiteral("account/get_patient");
    call.form = PlatformCall::Form::Json;
    call.params = {{QStringLiteral("email"), email}, {QStringLiteral("last_date"), serverDate(afterDate)}};
    PlatformClient::shared().send(call, [completion](const PlatformAnswer& answer) {
        activeHandler().handleUserFetchResult(answer, completion);
    });
}

void ServerRequest::getUsersWithRole(int role, const std::optional<QList<qint64>>& ssids,
                                     const QDateTime& afterDate, Completion completion) {
    const auto user = userSsid();
    if (!user) {
        refuse(completion, "getUsersWithRole", QStringLiteral("User not logged in"));
        return;
    }
    PlatformCall call;
    call.path = role == 2 ? QStringLiteral("account/doctor") : QStringLiteral("account/patient");
    call.params = {{QStringLiteral("user_id"), *user}};
    // With a list, each id goes with the reference date as its last_modified and last_date is left
    // out; the list travels as compact JSON text in one parameter. Example: ids 7 and 9 become a
    // two-object array string under "ssids".
    if (ssids) {
        QJsonArray list;
        for (qint64 ssid : *ssids) {
            list.append(QJsonObject{{QStringLiteral("ssid"), ssid},
                                    {QStringLiteral("last_modified"), serverDate({})}});
        }
        call.params.insert(QStringLiteral("ssids"),
                           QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    } else {
        call.params.insert(QStringLiteral("last_date"), serverDate(afterDate));
    }
    pull(call, completion);
}

void ServerRequest::postUser(User* user, Completion completion) {
    PlatformCall call;
    call.method = QStringLiteral("POST");
    call.path = user->isKindOf(QStringLiteral("Doctor")) ? QStringLiteral("account/doctor")
                                                         : QStringLiteral("account/patient");
    call.form = PlatformCall::Form::Multipart;
    call.body = WireMapping::requestJson(*user);
    // user_id is added only when an account id is known, so an upload without one is still sent,
    // just without it.
    if (const auto account = userSsid()) {
        call.params.insert(QStringLiteral("user_id"), *account);
    }
    // The address as sent is kept to tell, once the answer comes, whether the record was edited
    // while the upload was in flight.
    const QString sentEmail = call.body.value(QStringLiteral("email")).toString();
    PlatformClient::shared().send(
        call,
        [record = ManagedObjectRef(user), sentEmail, completion](const PlatformAnswer& answer) {
            // A transport failure is answered here with a fixed message and never reaches the
            // handler or the read-back.
            if (!answer.transportOk) {
                LOG_ERROR("Failure: {}", answer.error.toStdString());
                completion(false, QStringLiteral("Could not register user's information"));
                return;
            }
            activeHandler().handleUploadResult(
                answer, completion, [record, sentEmail](const PlatformAnswer& a) {
                    // The reference yields null once the user record is gone.
                    ManagedObject* user = record.get();
                    if (user == nullptr) {
                        return; // deleted meanwhile: nothing to read the answer into
                    }
                    const QJsonValue object = a.json.value(QStringLiteral("object"));
                    if (!object.isObject()) {
                        return;
                    }
                    const QJsonObject fields = object.toObject();
                    // The picture's url is copied only when the user has a picture object.
                    if (ManagedObject* picture = user->object(QStringLiteral("picture"))) {
                        picture->setValue(QStringLiteral("url"),
                                          fields.value(QStringLiteral("url")).toString());
                    }
                    // Only a different name is an edit; writing the same one would make the user
                    // due again and every pass would send it once more. An address changed while
                    // the upload was in flight is the doctor's newer word and stays.
                    const QString username = fields.value(QStringLiteral("username")).toString();
                    const QString email = user->textValue(QStringLiteral("email"));
                    // Example: sent a@x, platform returns username b@x, record still a@x, so the
                    // email becomes b@x; had the doctor typed c@x meanwhile, c@x stays.
                    if (fields.contains(QStringLiteral("username")) && email == sentEmail &&
                        email != username) {
                        user->setValue(QStringLiteral("email"), username);
                    }
                    // Saving is skipped when the user no longer belongs to a context.
                    if (user->context() != nullptr) {
                        CoreDataUtil::saveContext(*user->context());
                    }
                });
        });
}

void ServerRequest::logoutWithCompletion(Completion completion) {
    PlatformCall call;
    call.path = QStringLiteral("account/logout");
    PlatformClient::shared().send(call, [completion](const PlatformAnswer& answer) {
        // The logged-in flag is cleared only on success; a failed logout leaves it set. The
        // content is the platform's message when a response was parsed, else the transport error.
        const bool success = answer.transportOk && answer.response && answer.response->isSuccess();
        if (success) {
            setLoggedIn(false);
        }
        completion(success, answer.response ? QVariant(answer.response->message) : QVariant(answer.error));
    });
}

void ServerRequest::getMolesForPatient(Patient* patient, const QDateTime& afterDate, Completion completion) {
    pullForPatient("getMolesForPatient", QStringLiteral("archive/mole"), patient, afterDate, {}, completion);
}

void ServerRequest::getImagesForPatient(Patient* patient, int imageType, const QDateTime& afterDate,
                                        Completion completion) {
    pullForPatient("getImagesForPatient", QStringLiteral("archive/image"), patient, afterDate,
                   {{QStringLiteral("image_type"), imageType}}, completion);
}

void ServerRequest::postMole(Mole* mole, Completion completion) {
    const auto user = userSsid();
    Patient* patient = mole->patient();
    // Checked in this order: account, patient, then the patient's platform id; each refusal marks
    // the mole unsynced, and the last one marks the patient as well so both are left due.
    if (!user) {
        refuse(completion, "postMole", QStringLiteral("User not logged in for mole sync"), {mole});
        return;
    }
    if (patient == nullptr) {
        refuse(completion, "postMole", QStringLiteral("Mole has no patient"), {mole});
        return;
    }
    if (patient->ssid() == -1) {
        refuse(completion, "postMole", QStringLiteral("Patient SSID is -1, Going to try to resync"),
               {patient, mole});
        return;
    }
    upload(jsonUpload(QStringLiteral("archive/mole"), mole,
                      {{QStringLiteral("user_id"), *user}, {QStringLiteral("patient_id"), patient->ssid()}}),
           completion);
}

void ServerRequest::getCheckupsForPatient(Patient* patient, const QDateTime& afterDate,
                                          Completion completion) {
    pullForPatient("getCheckupsForPatient", QStringLiteral("archive/checkup"), patient, afterDate, {},
                   completion);
}

void ServerRequest::postCheckup(Checkup* checkup, Completion completion) {
    const auto user = userSsid();
    // ssidOf turns a missing mole into -1, so an orphan checkup is refused and left due instead of
    // dereferenced.
    if (!user || ssidOf(checkup->mole()) == -1) {
        refuse(completion, "postCheckup", QStringLiteral("User not logged in or object has no parent"),
               {checkup});
        return;
    }
    upload(jsonUpload(QStringLiteral("archive/checkup"), checkup,
                      {{QStringLiteral("user_id"), *user}, {QStringLiteral("mole_id"), ssidOf(checkup->mole())}}),
           completion);
}

void ServerRequest::getDiagnosesForPatient(Patient* patient, const QDateTime& afterDate,
                                           Completion completion) {
    pullForPatient("getDiagnosesForPatient", QStringLiteral("archive/v2/diagnosis"), patient, afterDate,
                   {}, completion);
}

void ServerRequest::postDiagnosis(Diagnosis* diagnosis, Completion completion) {
    const auto user = userSsid();
    if (!user || ssidOf(diagnosis->checkup()) == -1) {
        refuse(completion, "postDiagnosis", QStringLiteral("User not logged in or object has no parent"),
               {diagnosis});
        return;
    }
    QVariantMap params{{QStringLiteral("user_id"), *user},
                       {QStringLiteral("checkup_id"), ssidOf(diagnosis->checkup())}};
    if (Diagnosis* parent = diagnosis->referredBy()) {
        // parent_diagnosis_id is sent only for a diagnosis referred by another.
        params.insert(QStringLiteral("parent_diagnosis_id"), parent->ssid());
    }
    PlatformCall call = jsonUpload(QStringLiteral("archive/v2/diagnosis"), diagnosis, params);
    call.sentObject = {}; // only "response" is converted for diagnoses
    // The report hash is replaced only by a non-empty access_token, so an answer without one keeps
    // the stored hash.
    upload(call, completion, [record = ManagedObjectRef(diagnosis)](const PlatformAnswer& answer) {
        auto* diagnosis = record.as<Diagnosis>();
        if (diagnosis == nullptr) {
            return; // deleted meanwhile: nothing to read the answer into
        }
        const QString token = answer.json.value(QStringLiteral("object")).toObject()
                                  .value(QStringLiteral("access_token")).toString();
        if (!token.isEmpty()) {
            diagnosis->setReportHash(token);
        }
    });
}

void ServerRequest::getSelfExamsForPatient(Patient* patient, const QDateTime& afterDate,
                                           Completion completion) {
    pullForPatient("getSelfExamsForPatient", QStringLiteral("archive/selfExam"), patient, afterDate, {},
                   completion);
}

void ServerRequest::postSelfExam(SelfExam* selfExam, Completion completion) {
    const auto user = userSsid();
    if (!user || ssidOf(selfExam->checkup()) == -1) {
        refuse(completion, "postSelfExam", QStringLiteral("User not logged in or object has no parent"),
               {selfExam});
        return;
    }
    PlatformCall call = jsonUpload(QStringLiteral("archive/selfExam"), selfExam,
                                   {{QStringLiteral("user_id"), *user},
                                    {QStringLiteral("checkup_id"), ssidOf(selfExam->checkup())}});
    call.sentObject = {};
    upload(call, completion);
}

void ServerRequest::deleteObject(ManagedObject* object, Completion completion) {
    const auto user = userSsid();
    if (!user) {
        refuse(completion, "deleteObject", QStringLiteral("User not logged in"));
        return;
    }
    PlatformCall call;
    call.method = QStringLiteral("POST");
    call.path = QStringLiteral("archive/delete");
    call.form = PlatformCall::Form::Json;
    // The body names the object by platform id and entity name.
    call.body = QJsonObject{{QStringLiteral("ssid"), ssidOf(object)},
                            {QStringLiteral("type"), object->entityName()}};
    call.params = {{QStringLiteral("user_id"), *user}};
    // Only a patient deletion also sends the keychain username and password, with the password
    // listed in secretParams.
    if (object->entityName() == QLatin1String("Patient")) {
        call.params.insert(QStringLiteral("username"), KeychainCredentials::getUsernameFromKeychain());
        call.params.insert(QStringLiteral("password"), KeychainCredentials::getPasswordFromKeychain());
        call.secretParams = {QStringLiteral("password")};
    }
    upload(call, completion);
}

void ServerRequest::getBodyPartImagesForPatient(Patient* patient, const QDateTime& afterDate,
                                                Completion completion) {
    pullForPatient("getBodyPartImagesForPatient", QStringLiteral("totalbody/v1/body_image"), patient,
                   afterDate, {}, completion);
}

void ServerRequest::getMoleMapsForPatient(Patient* patient, const QDateTime& afterDate,
                                          Completion completion) {
    pullForPatient("getMoleMapsForPatient", QStringLiteral("totalbody/v1/mole_map"), patient, afterDate,
                   {}, completion);
}

void ServerRequest::getNetworkConnectionsAfterDate(const QDateTime& afterDate, Completion completion) {
    const auto user = userSsid();
    if (!user) {
        refuse(completion, "getNetworkConnectionsAfterDate", QStringLiteral("User not logged in"));
        return;
    }
    PlatformCall call;
    call.path = QStringLiteral("network/referral_connections");
    call.params = {{QStringLiteral("user_id"), *user}, {QStringLiteral("last_date"), serverDate(afterDate)}};
    PlatformClient::shared().send(call, [completion](const PlatformAnswer& answer) {
        // Failure when HTTP failed or a parsed response says so; an HTTP success with no parsed
        // response counts as success here, unlike the template fetch, which requires a response.
        if (!answer.isHttpSuccess() || (answer.response && !answer.response->isSuccess())) {
            completion(false, answer.response ? QVariant(answer.response->message) : QVariant(answer.error));
            return;
        }
        const QJsonArray entries = answer.json.value(QStringLiteral("object")).toArray();
        // An empty list is still success, with the noObjectRetrieved text as content, so callers
        // tell "nothing new" from an error by the content.
        completion(true, entries.isEmpty() ? QVariant(noObjectRetrieved()) : QVariant(entries.toVariantList()));
    });
}

void ServerRequest::getDiagnosisTemplatesWithCompletion(Completion completion) {
    if (!userSsid()) {
        refuse(completion, "getDiagnosisTemplatesWithCompletion", QStringLiteral("User not logged in"));
        return;
    }
    PlatformCall call;
    call.path = QStringLiteral("settings/v1/templates");
    PlatformClient::shared().send(call, [completion](const PlatformAnswer& answer) {
        if (!answer.isHttpSuccess() || !answer.response || !answer.response->isSuccess()) {
            completion(false, answer.response ? QVariant(answer.response->message) : QVariant(answer.error));
            return;
        }
        // An empty template list is reported as failure, not as an empty success.
        if (answer.records.isEmpty()) {
            completion(false, QStringLiteral("Empty diagnosis template list"));
            return;
        }
        // The doctor is read again when the answer arrives, since the session may have changed
        // while the call was in flight.
        Doctor* doctor = installedSession != nullptr ? installedSession->currentDoctor() : nullptr;
        if (doctor == nullptr) {
            completion(false, QStringLiteral("Missing doctor"));
            return;
        }
        // Each non-null record is treated as a template, attached to the current doctor and marked
        // synced; the doctor's context is then saved once for all of them.
        for (ManagedObject* record : answer.records) {
            if (record != nullptr) {
                static_cast<DiagnosisTemplate*>(record)->setDoctor(doctor);
                record->setPrimitiveValue(QStringLiteral("synced"), 1);
            }
        }
        CoreDataUtil::saveContext(*doctor->context());
        completion(true, QVariant());
    });
}

} // namespace cutivo

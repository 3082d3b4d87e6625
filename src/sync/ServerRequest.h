#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QVariant>
#include <functional>
#include <optional>

#include "model/store/ManagedObject.h"

Q_DECLARE_METATYPE(QList<cutivo::ManagedObject*>)

namespace cutivo {

class BodyPartImage;
class Checkup;
class Diagnosis;
class DiagnosisAttachment;
class HandleServerRequest;
class Image;
class Mole;
class Patient;
class SelfExam;
class SyncSession;
class User;

// The only gateway to the platform: one operation per platform call. Each checks its
// preconditions, sends one request and reports exactly once through its completion.
class ServerRequest {
public:
    using Completion = std::function<void(bool success, const QVariant& content)>;
    static constexpr int kRole = 2; // the desktop signs in as a doctor

    static void setServerRequestHandler(HandleServerRequest* handler);
    static HandleServerRequest* handler();
    static void setSession(SyncSession* session);
    static SyncSession* session();

    static bool isLoggedIn();
    static void setLoggedIn(bool loggedIn);
    // The signed-in account's platform id, when its record is stored.
    static std::optional<qint64> userSsid();
    static QString noObjectRetrieved() { return QStringLiteral("no object retrieved"); }

    // Account.
    static void authenticateUsingEmail(const QString& email, const QString& password,
                                       bool background, Completion completion);
    static void getUserWithEmail(const QString& email, int role, const QDateTime& afterDate,
                                 Completion completion);
    static void getUsersWithRole(int role, const std::optional<QList<qint64>>& ssids,
                                 const QDateTime& afterDate, Completion completion);
    static void postUser(User* user, Completion completion);
    static void logoutWithCompletion(Completion completion);

    // Patient archive.
    static void getMolesForPatient(Patient* patient, const QDateTime& afterDate, Completion completion);
    static void postMole(Mole* mole, Completion completion);
    static void getCheckupsForPatient(Patient* patient, const QDateTime& afterDate,
                                      Completion completion);
    static void postCheckup(Checkup* checkup, Completion completion);
    static void getImagesForPatient(Patient* patient, int imageType, const QDateTime& afterDate,
                                    Completion completion);
    static void postImage(Image* image, Completion completion);
    static void getDiagnosesForPatient(Patient* patient, const QDateTime& afterDate,
                                       Completion completion);
    static void postDiagnosis(Diagnosis* diagnosis, Completion completion);
    static void postDiagnosisAttachmentImage(DiagnosisAttachment* attachment, Completion completion);
    static void getSelfExamsForPatient(Patient* patient, const QDateTime& afterDate,
                                       Completion completion);
    static void postSelfExam(SelfExam* selfExam, Completion completion);
    static void deleteObject(ManagedObject* object, Completion completion);

    // Total-body photographs and mole maps.
    static void getBodyPartImagesForPatient(Patient* patient, const QDateTime& afterDate,
                                            Completion completion);
    static void postBodyPartImage(BodyPartImage* photograph, Completion completion);
    static void getMoleMapsForPatient(Patient* patient, const QDateTime& afterDate,
                                      Completion completion);

    // Network and settings.
    static void getNetworkConnectionsAfterDate(const QDateTime& afterDate, Completion completion);
    static void getDiagnosisTemplatesWithCompletion(Completion completion);

    // Plain requests.
    static void searchForPatientWithKeyword(const QString& keyword, bool healthNumber, bool exact,
                                            Completion completion);
    static void searchForDiagnosisTypeWithKeyword(const QString& keyword, Completion completion);
    static void downloadImageWithPath(const QString& path, Completion completion);
    enum class ImageVersion { Full = 0, Thumbnail = 1, Medium = 2, Annotation = 3 };
    // Stores a version of a picture in its record (decoded, encoded and encrypted on a worker
    // thread; saved in a batch with the other pictures arriving). When a full or medium
    // version became the record's picture, the content is its thumbnail, made alongside.
    static void downloadImageWithPath(const QString& path, ImageVersion version,
                                      ManagedObject* target, Completion completion);
    // The absolute URL of a picture path; empty when it cannot be followed.
    static QUrl imageUrlForPath(const QString& path);

    // The JPEG encoding of a picture for a multipart file part.
    static QByteArray jpegBytes(const QImage& picture);
};

} // namespace cutivo

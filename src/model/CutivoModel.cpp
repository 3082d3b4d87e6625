/*
 * Declares the application's entity model once per released version, using a fluent ModelBuilder,
 * and registers the C++ class that each concrete entity's records are created as. build(version)
 * runs the five declare functions in a fixed order. Each function branches on the version where
 * attributes, entities or partial indexes were added or replaced. The model is then finalised, and
 * an inconsistency is logged. allModels builds versions 1 to 4 on first use and keeps them for the
 * program's life; current and modelNamed both read that list.
 */
#include "model/CutivoModel.h"

#include "log/Log.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/Checkup.h"
#include "model/entities/Connection.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/DiagnosisAttachment.h"
#include "model/entities/DiagnosisTemplate.h"
#include "model/entities/Doctor.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/PNGImageData.h"
#include "model/entities/Landmark.h"
#include "model/entities/LandmarkItem.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"
#include "model/entities/QuestionAnswer.h"
#include "model/entities/SelfExam.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {
namespace {

constexpr auto Cascade = DeleteRule::Cascade;

// From Model 4 on, records left pending by an interrupted upload or phone sync (mark 2) are
// found through small partial indexes: start-up resets them without reading whole tables.
constexpr qint64 kPending = 2;

// Attribute and relation calls after entity() or abstractEntity() apply to the entity opened last,
// which is why bare b.xxx calls in the version branches extend the entity above them. Every
// subentity of SyncEntity inherits these fields: ssid and synced default to -1, and deleting a
// record cascades to its permissions.
void declareSyncEntity(ModelBuilder& b, int version) {
    b.abstractEntity("SyncEntity")
        .integer("ssid", -1)
        .text("uuid")
        .integer("synced", -1)
        .integer("offlineSynced", 0)
        .boolean("objectDeleted", false)
        .date("lastModified")
        .toMany("syncEntityPerms", "Permission", "permSyncEntity", Cascade);
    // Stores on models 1 to 3 have no partial indexes. From model 4, synced and offlineSynced are
    // indexed only for rows whose value equals 2.
    if (version >= 4) {
        b.partialIndex("synced", kPending).partialIndex("offlineSynced", kPending);
    }
    // Permission is not a SyncEntity. It links one user to any sync entity, and syncEntityType
    // names which kind that is.
    b.entity("Permission")
        .integer("permissionType", 0)
        .text("syncEntityType")
        .toOne("permUser", "User", "permissions")
        .toOne("permSyncEntity", "SyncEntity", "syncEntityPerms");
}

void declarePeople(ModelBuilder& b, int version) {
    b.entity("User", "SyncEntity")
        .text("username")
        .text("email")
        .text("password")
        .text("firstName", QString())
        .text("lastName", QString())
        .integer("gender", -1)
        .date("birthDate");
    // Model 1 has a single phoneNumber. Model 2 and later replace it with personalPhone and
    // workPhone.
    if (version == 1) {
        b.text("phoneNumber");
    } else {
        b.text("personalPhone").text("workPhone");
    }
    // The profile picture and signature cascade, so deleting a user deletes their image data.
    // Connections, permissions and images have no delete rule here.
    b.boolean("totalBodyAvailable", false)
        .picture("pictureThumbnail")
        .date("selfLastSync")
        .date("connectionLastSync")
        .date("microImageLastSync")
        .toOne("picture", "JPGImageData", "user", Cascade)
        .toOne("signature", "PNGImageData", "user", Cascade)
        .toMany("connectionsFrom", "Connection", "fromUser")
        .toMany("connectionsTo", "Connection", "toUser")
        .toMany("permissions", "Permission", "permUser")
        .toMany("images", "Image", "owner");

    // Patient and Doctor extend User, so they carry every User and SyncEntity field. Secure fields
    // pass through the Secure-type transformer that the context is given.
    b.entity("Patient", "User")
        .secure("healthNo")
        .text("country")
        .integer("ethnicity", -1)
        .text("ethnicityOther")
        .integer("skinType", -1)
        .integer("cancerHistory", -1)
        .integer("familyCancerHistory", -1)
        .integer("nonMelanomaCancerHistory", -1)
        .date("lastVisitedDate")
        .date("moleLastSync")
        .date("checkupLastSync")
        .date("clinicalImageLastSync")
        .date("selfExamLastSync")
        .date("diagnosisLastSync")
        .date("bodyPartImageLastSync");
    // moleMapLastSync exists only from model 2.
    if (version >= 2) {
        b.date("moleMapLastSync");
    }
    b.toMany("moles", "Mole", "patient").toMany("bodyPartImages", "BodyPartImage", "patient");

    b.entity("Doctor", "User")
        .text("clinic", QString())
        .secure("address")
        .secure("city")
        .secure("province")
        .secure("postalCode")
        .text("country")
        .secure("billingNo")
        .secure("licenseId")
        .text("specialty")
        .text("doctorConsent")
        .date("patientLastSync")
        .date("doctorLastSync")
        .toMany("diagnosisTemplates", "DiagnosisTemplate", "doctor");

    b.entity("Connection", "SyncEntity")
        .integer("status")
        .toOne("fromUser", "User", "connectionsFrom")
        .toOne("toUser", "User", "connectionsTo");
}

void declareMolesAndCheckups(ModelBuilder& b, int version) {
    b.entity("Mole", "SyncEntity")
        .text("tag")
        .text("bodySite")
        .text("bodySiteMain")
        .real("locationX")
        .real("locationY")
        .integer("facing")
        .real("x3d")
        .real("y3d")
        .real("z3d")
        .real("xn")
        .real("yn")
        .real("zn")
        .picture("bodySiteImage")
        .picture("bodySiteThumbnail")
        .toOne("patient", "Patient", "moles")
        .orderedToMany("checkups", "Checkup", "mole");
    // Mole gains landmarks from model 2, the same version in which declareImages first declares
    // the Landmark entity.
    if (version >= 2) {
        b.toMany("landmarks", "Landmark", "mole");
    }

    // Checkup owns its question answers (cascade). Deleting a checkup does not remove its micro
    // images, diagnoses or self exam.
    b.entity("Checkup", "SyncEntity")
        .date("date")
        .integer("diagnosisRequestStatus")
        .picture("thumbnail")
        .toOne("mole", "Mole", "checkups")
        .orderedToMany("microImages", "Image", "checkup")
        .orderedToMany("diagnoses", "Diagnosis", "checkup")
        .toOne("selfExam", "SelfExam", "checkup")
        .orderedToMany("questionAnswers", "QuestionAnswer", "checkup", Cascade);

    b.entity("SelfExam", "SyncEntity").text("status").date("completionDate");
    // This declares step1 to step9 on SelfExam, each defaulting to -1.
    for (int step = 1; step <= 9; ++step) {
        b.integer(QStringLiteral("step%1").arg(step), -1);
    }
    b.toOne("checkup", "Checkup", "selfExam");

    // QuestionAnswer is not a SyncEntity, so it declares its own ssid, with the same -1 default.
    b.entity("QuestionAnswer")
        .text("questionText")
        .text("answerText")
        .date("date")
        .integer("ssid", -1)
        .toOne("checkup", "Checkup", "questionAnswers");
}

void declareImages(ModelBuilder& b, int version) {
    b.entity("Image", "SyncEntity");
    // Models 1 and 2 store the image kind as text (imageKind). Model 3 onward replaces it with an
    // integer imageType defaulting to 0.
    if (version <= 2) {
        b.text("imageKind");
    } else {
        b.integer("imageType", 0);
    }
    b.date("date")
        .text("specs")
        .text("comments")
        .real("zoomRatio")
        .real("pixelSize")
        .boolean("hasParent", false)
        .integer("fullSizeImageSynced", 0)
        .picture("thumbnail")
        .toOne("image", "JPGImageData", "image", Cascade)
        .toOne("annotationImage", "PNGImageData", "annotationImage", Cascade)
        .toOne("checkup", "Checkup", "microImages")
        .toOne("owner", "User", "images");
    // This partial index covers the fullSizeImageSynced = 2 rows that start-up housekeeping
    // resets.
    if (version >= 4) {
        b.partialIndex("fullSizeImageSynced", kPending);
    }

    // ImageData is abstract. Its JPG and PNG subentities hold the bytes and back-link to their
    // owners, which point at them with a cascade rule.
    b.abstractEntity("ImageData", "SyncEntity").text("url", QString());
    b.entity("JPGImageData", "ImageData")
        .picture("data")
        .toOne("image", "Image", "image")
        .toOne("bodyPartImage", "BodyPartImage", "image")
        .toOne("diagnosisAttachmentImage", "DiagnosisAttachment", "image")
        .toOne("user", "User", "picture");
    b.entity("PNGImageData", "ImageData")
        .picture("data")
        .toOne("annotationImage", "Image", "annotationImage")
        .toOne("user", "User", "signature");

    b.entity("BodyPartImage", "SyncEntity")
        .integer("bodySite")
        .integer("bodySide")
        .integer("facing")
        .text("bodySiteString")
        .date("date")
        .text("specs")
        .integer("fullSizeImageSynced", 0)
        .picture("thumbnail")
        .toOne("image", "JPGImageData", "bodyPartImage", Cascade)
        .toOne("patient", "Patient", "bodyPartImages");
    if (version >= 4) {
        b.partialIndex("fullSizeImageSynced", kPending);
    }
    // From model 2, BodyPartImage, still the open entity, gains landmarks, and the Landmark entity
    // is declared.
    if (version >= 2) {
        b.toMany("landmarks", "Landmark", "bodyPartImage");
        b.entity("Landmark", "SyncEntity")
            .date("date")
            .real("x")
            .real("y")
            .real("score")
            .toOne("bodyPartImage", "BodyPartImage", "landmarks")
            .toOne("mole", "Mole", "landmarks");
    }

    // LandmarkItem is a plain entity with no sync fields, so it is never sent or matched by ssid.
    b.entity("LandmarkItem").picture("data").integer("order").integer("side");
}

void declareDiagnoses(ModelBuilder& b, int version) {
    // statusId defaults to -2, unlike the -1 used for most other integers.
    b.entity("Diagnosis", "SyncEntity")
        .date("date")
        .integer("statusId", -2)
        .text("status")
        .integer("type")
        .integer("interval", -1)
        .text("notes")
        .boolean("onsite", false)
        .boolean("isOfficeVisit", false)
        .text("biopsyType", QString())
        .date("biopsyDate")
        .date("resultDate")
        .integer("primaryDiagID")
        .integer("secondaryDiagID")
        .integer("tertiaryDiagID")
        .text("primaryDiagName")
        .text("secondaryDiagName")
        .text("tertiaryDiagName")
        .text("doctor")
        .integer("doctorSsid")
        .integer("patientSsid");
    // Model 3 adds referredDoctorSsid and reportHash.
    if (version >= 3) {
        b.integer("referredDoctorSsid").text("reportHash");
    }
    // referredBy and referredTos relate diagnoses to one another. Attachments cascade when a
    // diagnosis is deleted.
    b.toOne("checkup", "Checkup", "diagnoses")
        .toOne("referredBy", "Diagnosis", "referredTos")
        .toMany("referredTos", "Diagnosis", "referredBy")
        .toMany("diagnosisAttachments", "DiagnosisAttachment", "diagnosis", Cascade);

    b.entity("DiagnosisAttachment", "SyncEntity")
        .toOne("diagnosis", "Diagnosis", "diagnosisAttachments")
        .toOne("image", "JPGImageData", "diagnosisAttachmentImage", Cascade);
    // This partial index serves the synced = 1 query of the attachment clean-up.
    if (version >= 4) {
        // Uploaded attachments (mark 1) are deleted at every start-up.
        b.partialIndex("synced", 1);
    }

    b.entity("DiagnosisTemplate", "SyncEntity")
        .text("diagnosisTemplate")
        .integer("option")
        .boolean("isActive", false)
        .toOne("doctor", "Doctor", "diagnosisTemplates");
}

// Registers a factory keyed by the class's kEntityName, so the context can create a fresh object
// of class T for that entity's records.
template <typename T> void registerClass(ManagedObjectContext& context) {
    context.registerClass(QString::fromLatin1(T::kEntityName),
                          [] { return std::make_unique<T>(); });
}

} // namespace

std::unique_ptr<ManagedObjectModel> CutivoModel::build(int version) {
    // version must be 1 to 4, because it indexes this array at version - 1.
    static const char* names[] = {kVersion1, kVersion2, kVersion3, kVersion4};
    auto model = std::make_unique<ManagedObjectModel>(QString::fromLatin1(names[version - 1]));
    ModelBuilder builder(*model);
    declareSyncEntity(builder, version);
    declarePeople(builder, version);
    declareMolesAndCheckups(builder, version);
    declareImages(builder, version);
    declareDiagnoses(builder, version);
    QString error;
    // A model that fails to finalise is still returned; the failure is only logged.
    if (!model->finalise(&error)) {
        LOG_ERROR("Model {} is inconsistent: {}", model->versionName().toStdString(),
                  error.toStdString());
    }
    return model;
}

const QList<const ManagedObjectModel*>& CutivoModel::allModels() {
    // Function-local statics are initialised once, even across threads. The unique_ptr array lives
    // for the program, so the raw pointers in the list stay valid.
    static const auto models = [] {
        static std::unique_ptr<ManagedObjectModel> versions[] = {build(1), build(2), build(3),
                                                                 build(4)};
        QList<const ManagedObjectModel*> list;
        for (const auto& version : versions) {
            list.append(version.get());
        }
        return list;
    }();
    return models;
}

// The last entry in allModels is model 4.
const ManagedObjectModel& CutivoModel::current() { return *allModels().last(); }

// Matching is exact. An unknown name, such as one from a newer release, returns null.
const ManagedObjectModel* CutivoModel::modelNamed(const QString& versionName) {
    for (const ManagedObjectModel* model : allModels()) {
        if (model->versionName() == versionName) {
            return model;
        }
    }
    return nullptr;
}

// A class is registered for each concrete entity declared above, Landmark included, even though
// only models 2 and later declare it. The abstract SyncEntity and ImageData get none.
void CutivoModel::registerClasses(ManagedObjectContext& context) {
    registerClass<Permission>(context);
    registerClass<User>(context);
    registerClass<Patient>(context);
    registerClass<Doctor>(context);
    registerClass<Connection>(context);
    registerClass<Mole>(context);
    registerClass<Checkup>(context);
    registerClass<SelfExam>(context);
    registerClass<QuestionAnswer>(context);
    registerClass<Image>(context);
    registerClass<JPGImageData>(context);
    registerClass<PNGImageData>(context);
    registerClass<BodyPartImage>(context);
    registerClass<Landmark>(context);
    registerClass<LandmarkItem>(context);
    registerClass<Diagnosis>(context);
    registerClass<DiagnosisAttachment>(context);
    registerClass<DiagnosisTemplate>(context);
}

} // namespace cutivo

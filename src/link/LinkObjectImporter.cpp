#include "link/LinkObjectImporter.h"

#include <QImage>

#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "link/LinkRecordLookup.h"
#include "link/SocketUtilHelper.h"
#include "log/Log.h"
#include "model/CoreDataUtil.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {
namespace {

const QString kSsid = QStringLiteral("ssid");
const QString kUuid = QStringLiteral("uuid");
const QString kData = QStringLiteral("data");
constexpr qint64 kReferralStatus = 4;

QVariant ownerSsid(const QVariantMap& message) {
    return message.value(QStringLiteral("owner_ssid"));
}
QVariant ownerUuid(const QVariantMap& message) {
    return message.value(QStringLiteral("owner_uuid"));
}

bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Whether a received value fits an attribute; a null always does (the attribute is cleared).
bool fits(AttributeType type, const QVariant& value) {
    if (value.isNull()) {
        return true;
    }
    switch (type) {
    case AttributeType::Integer:
    case AttributeType::Double:
    case AttributeType::Boolean:
        return isNumber(value);
    case AttributeType::Text:
    case AttributeType::Secure:
        return value.typeId() == QMetaType::QString;
    case AttributeType::Date:
        return value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid();
    case AttributeType::Picture:
        return value.typeId() == QMetaType::QImage;
    }
    return false;
}

void setAttributes(ManagedObject& record, const QVariantMap& values) {
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const AttributeDescription* attribute = record.entity().attribute(it.key());
        if (attribute == nullptr) {
            continue;
        }
        if (!fits(attribute->type, it.value())) {
            LOG_WARNING("Value of {}.{} has the wrong type; ignored",
                        record.entityName().toStdString(), it.key().toStdString());
            continue;
        }
        record.setValue(it.key(), it.value().isNull() ? QVariant() : it.value());
    }
}

QString parentClassOf(const QString& className) {
    if (className == QLatin1String("Mole") || className == QLatin1String("BodyPartImage")) {
        return QStringLiteral("Patient");
    }
    if (className == QLatin1String("Checkup")) {
        return QStringLiteral("Mole");
    }
    if (className == QLatin1String("Image") || className == QLatin1String("Diagnosis")) {
        return QStringLiteral("Checkup");
    }
    return {};
}

void post(const char* name, const QVariantMap& userInfo = {}) {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), userInfo);
}

} // namespace

bool LinkObjectImporter::isImportableClass(const QString& className) {
    static const QStringList classes{QStringLiteral("Patient"),       QStringLiteral("Mole"),
                                     QStringLiteral("Checkup"),       QStringLiteral("Image"),
                                     QStringLiteral("BodyPartImage"), QStringLiteral("Diagnosis")};
    return classes.contains(className);
}

QVariantMap LinkObjectImporter::importObject(const QVariantMap& message) {
    const QString className = message.value(QStringLiteral("class")).toString();
    const QVariantMap data = message.value(kData).toMap();
    const QVariant ssid = data.value(kSsid);
    const QString uuid = data.value(kUuid).toString();
    const auto respond = [&](bool success, const QString& reason) {
        return SocketUtilHelper::createResponseDictionarySuccess(success, reason, className, ssid,
                                                                 uuid);
    };
    const QString reason = validateDictionaryForNecessaryValues(message);
    if (!reason.isEmpty()) {
        LOG_INFO("Oops data is missing");
        return respond(false, reason);
    }
    if (!data.contains(kSsid) || !data.contains(kUuid)) {
        LOG_ERROR(
            "What the heck is this? {}",
            SocketUtilHelper::summaryForLog(message).toStdString());
        return respond(true, QString());
    }
    SyncEntity* record = storeRecord(className, SocketUtilHelper::handleImageValues(data));
    if (record == nullptr) {
        return respond(false, QStringLiteral("The record could not be stored"));
    }
    const Outcome outcome = linkToParent(*record, message);
    ManagedObjectContext& context = *session_.context;
    if (!CoreDataUtil::saveContext(context)) {
        return respond(false, QStringLiteral("The record could not be stored"));
    }
    markHeldByPhone(*record);
    CoreDataUtil::saveContext(context);
    notifyUIUpdates(className, data);
    QVariantMap response = respond(true, QString());
    if (outcome.sendDiagnosis) {
        response.insert(QStringLiteral("sendDiagnosis"), true);
    }
    return response;
}

QString LinkObjectImporter::validateDictionaryForNecessaryValues(const QVariantMap& message) {
    const QString className = message.value(QStringLiteral("class")).toString();
    const QVariantMap data = message.value(kData).toMap();
    bool numeric = false;
    const qint64 ssid = data.value(kSsid).toLongLong(&numeric);
    QString reason;
    if (!session_.isActive()) {
        reason = QStringLiteral("No doctor is logged in");
    } else if (!isImportableClass(className)) {
        reason = QStringLiteral("Records of this class are not accepted");
    } else if ((!numeric || ssid == -1) && data.value(kUuid).toString().isEmpty()) {
        reason = QStringLiteral("Socket data is missing ssid and uuid");
    } else {
        reason = checkParents(className, message);
    }
    if (!reason.isEmpty()) {
        LOG_WARNING("{}", reason.toStdString());
    }
    return reason;
}

QString LinkObjectImporter::checkParents(const QString& className, const QVariantMap& message) {
    const auto has = [&message](const char* key) { return message.contains(QLatin1String(key)); };
    const auto value = [&message](const char* key) { return message.value(QLatin1String(key)); };
    if (className == QLatin1String("Patient")) {
        return ownerSsid(message).toLongLong() > 0
                   ? QString()
                   : QStringLiteral("Socket data is missing a doctor SSID to add a patient");
    }
    const bool parentExists = parentOf(message, parentClassOf(className)) != nullptr;
    if (className == QLatin1String("Mole") && !parentExists) {
        post(notification::kSyncNoPatient, SocketUtilHelper::strippedForLog(message));
        return QStringLiteral("Patient doesn't exist in database, so we cannot add mole.");
    }
    if (className == QLatin1String("Checkup")) {
        if (!parentExists) {
            return QStringLiteral("Mole doesn't exist in database, so we cannot add checkup.");
        }
        if (has("clinical_ssid") && has("clinical_uuid") &&
            !exists(QStringLiteral("Image"), value("clinical_ssid"), value("clinical_uuid"))) {
            return QStringLiteral("Clinical image doesn't exist in database");
        }
    }
    if (className == QLatin1String("Image")) {
        if (!parentExists) {
            return QStringLiteral("Checkup doesn't exist in database, so we cannot add image.");
        }
        if (value("imageData").typeId() != QMetaType::QVariantMap) {
            return QStringLiteral("Image data is not present");
        }
    }
    if (className == QLatin1String("BodyPartImage") && !parentExists) {
        return QStringLiteral(
            "Patient doesn't exist in database, so we cannot add body part image.");
    }
    if (className == QLatin1String("Diagnosis")) {
        if (!parentExists) {
            return QStringLiteral("Checkup doesn't exist in database, so we cannot add diagnosis.");
        }
        if (has("referredby_ssid") && has("referredby_uuid") &&
            !exists(QStringLiteral("Diagnosis"), value("referredby_ssid"),
                    value("referredby_uuid"))) {
            return QStringLiteral(
                "Referral diagnosis doesn't exist in database, so we cannot add diagnosis.");
        }
    }
    return {};
}

ManagedObject* LinkObjectImporter::parentOf(const QVariantMap& message,
                                            const QString& parentClass) {
    return LinkRecordLookup::find(*session_.context, parentClass, ownerSsid(message),
                                  ownerUuid(message));
}

bool LinkObjectImporter::exists(const QString& className, const QVariant& ssid,
                                const QVariant& uuid) {
    return LinkRecordLookup::find(*session_.context, className, ssid, uuid) != nullptr;
}

SyncEntity* LinkObjectImporter::storeRecord(const QString& className, const QVariantMap& values) {
    ManagedObjectContext& context = *session_.context;
    ManagedObject* record =
        LinkRecordLookup::find(context, className, values.value(kSsid), values.value(kUuid));
    if (record == nullptr) {
        record = context.insertNewObject(className);
    }
    if (record == nullptr) {
        return nullptr;
    }
    setAttributes(*record, values);
    return static_cast<SyncEntity*>(record);
}

LinkObjectImporter::Outcome LinkObjectImporter::linkToParent(SyncEntity& record,
                                                             const QVariantMap& message) {
    const QString& className = record.entityName();
    Outcome outcome;
    if (className == QLatin1String("Patient")) {
        linkPatient(record, message);
        return outcome;
    }
    ManagedObject* parent = parentOf(message, parentClassOf(className));
    if (className == QLatin1String("Mole")) {
        if (parent == nullptr) {
            LOG_WARNING("This patient should not be nil!!!!!!!!!!!");
        }
        static_cast<Mole&>(record).setPatient(static_cast<Patient*>(parent));
    } else if (className == QLatin1String("Checkup")) {
        if (parent == nullptr) {
            LOG_WARNING("This mole should not be nil!!!!!!!!!!!");
        }
        static_cast<Checkup&>(record).setMole(static_cast<Mole*>(parent));
    } else if (className == QLatin1String("Image")) {
        attachPictureBytes(record, message);
        if (parent == nullptr) {
            LOG_WARNING("This checkup should not be nil!!!!!!!!!!!");
        }
        static_cast<Image&>(record).setCheckup(static_cast<Checkup*>(parent));
    } else if (className == QLatin1String("BodyPartImage")) {
        attachPictureBytes(record, message);
        if (parent == nullptr) {
            LOG_WARNING("This patient should not be nil for body part!!!!!!!!!!!");
        }
        static_cast<BodyPartImage&>(record).setPatient(static_cast<Patient*>(parent));
    } else if (className == QLatin1String("Diagnosis")) {
        auto& diagnosis = static_cast<Diagnosis&>(record);
        if (parent == nullptr) {
            LOG_WARNING("This checkup should not be nil!!!!!!!!!!!");
        }
        diagnosis.setCheckup(static_cast<Checkup*>(parent));
        if (message.contains(QStringLiteral("referredby_ssid")) &&
            message.contains(QStringLiteral("referredby_uuid"))) {
            ManagedObject* referral =
                LinkRecordLookup::find(*session_.context, QStringLiteral("Diagnosis"),
                                       message.value(QStringLiteral("referredby_ssid")),
                                       message.value(QStringLiteral("referredby_uuid")));
            if (referral == nullptr) {
                LOG_WARNING("This diagnosis should not be nil!!!!!!!!!!!");
            }
            diagnosis.setReferredBy(static_cast<Diagnosis*>(referral));
        } else {
            outcome.sendDiagnosis = diagnosis.statusId() == kReferralStatus;
        }
    }
    return outcome;
}

void LinkObjectImporter::linkPatient(SyncEntity& patient, const QVariantMap& message) {
    bool numeric = false;
    const qint64 owner = ownerSsid(message).toLongLong(&numeric);
    if (!numeric || owner != session_.doctorSsid) {
        LOG_WARNING("This patient belongs to another doctor: {}", owner);
        return;
    }
    User* doctor = session_.doctor();
    if (doctor == nullptr) {
        LOG_WARNING("The logged-in doctor is not in the store; patient stored without a grant");
        return;
    }
    patient.addOrUpdatePermissionWithUserOwner(doctor, 0, doctor);
}

void LinkObjectImporter::attachPictureBytes(SyncEntity& owner, const QVariantMap& message) {
    const bool isImage = owner.entityName() == QLatin1String("Image");
    JPGImageData* bytes =
        isImage ? static_cast<Image&>(owner).image() : static_cast<BodyPartImage&>(owner).image();
    if (bytes != nullptr) {
        return; // stored bytes are never replaced
    }
    bytes = isImage
                ? JPGImageData::imageDataPlaceholderImage(&static_cast<Image&>(owner), QString())
                : JPGImageData::imageDataPlaceholderBodyPartImage(
                      &static_cast<BodyPartImage&>(owner), QString());
    if (bytes != nullptr) {
        setAttributes(*bytes, SocketUtilHelper::handleImageValues(
                                  message.value(QStringLiteral("imageData")).toMap()));
    }
}

void LinkObjectImporter::markHeldByPhone(SyncEntity& record) {
    if (record.synced() == SyncEntity::InFlight) {
        record.setPrimitiveValue(QStringLiteral("synced"), SyncEntity::Due);
    }
    record.setPrimitiveValue(QStringLiteral("offlineSynced"), 1);
}

void LinkObjectImporter::notifyUIUpdates(const QString& className, const QVariantMap& values) {
    if (className == QLatin1String("Patient")) {
        post(notification::kLocalPatientList);
    } else if (className == QLatin1String("BodyPartImage")) {
        post(notification::kLocalBodyPartImage);
    } else {
        post(notification::kLocalMolebox, {{QStringLiteral("class"), className},
                                           {QStringLiteral("object_ssid"), values.value(kSsid)},
                                           {QStringLiteral("object_uuid"), values.value(kUuid)}});
        post(notification::kLocalMoleProfile);
    }
}

} // namespace cutivo

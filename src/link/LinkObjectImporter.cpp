/*
 * Turns the phone's record messages (patients, moles, checkups, images, body part images and
 * diagnoses) into stored records. Pictures are decoded first by decodePictures, which needs no
 * store and can run apart from the save. importBatch then commits any other pending edits, has
 * stage check and write each message in order, commits every staged record with one save and posts
 * the screen notifications once per record. When that save fails, the batch fails as a whole if
 * the failure is store-wide or the batch holds one record; otherwise each record is imported again
 * alone. parentMemo_ is shared by stage's checks so one record's parent is looked up only once.
 */
#include "link/LinkObjectImporter.h"

#include <QImage>
#include <QSet>

#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "link/LinkLogText.h"
#include "link/LinkPictureDecoder.h"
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
#include "model/store/SaveFailure.h"
#include "model/transform/ImageToDataTransformer.h"

namespace cutivo {
namespace {

const QString kSsid = QStringLiteral("ssid");
const QString kUuid = QStringLiteral("uuid");
const QString kData = QStringLiteral("data");
// Reason given to the phone for each record whose commit fails, both when earlier edits cannot be
// saved and when the batch's own save fails.
constexpr const char* kNotSaved = "The record could not be saved";
// A diagnosis with this status id and no referring diagnosis gets "sendDiagnosis" in its answer
// (see linkToParent).
constexpr qint64 kReferralStatus = 4;

// For a Patient message the owner is the doctor (owner_ssid is compared with the session's doctor
// ssid); for every other class owner_ssid and owner_uuid name the parent record.
QVariant ownerSsid(const QVariantMap& message) {
    return message.value(QStringLiteral("owner_ssid"));
}
QVariant ownerUuid(const QVariantMap& message) {
    return message.value(QStringLiteral("owner_uuid"));
}

// Bool counts as a number, so an Integer or Double attribute takes true/false and a Boolean takes
// any number; a numeric string such as "5" does not fit.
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

// Whether a received value fits an attribute (pictures are decoded separately).
bool fits(AttributeType type, const QVariant& value) {
    // Null values never get here (valuesFor takes them first), and a Picture attribute is only
    // filled from decoded pictures, so any other value for it is refused as the wrong type.
    switch (type) {
    case AttributeType::Integer:
    case AttributeType::Double:
    case AttributeType::Boolean:
        return isNumber(value);
    case AttributeType::Text:
    case AttributeType::Secure:
        return value.typeId() == QMetaType::QString;
    case AttributeType::Date:
        // A date must arrive as an already valid QDateTime; a date sent as text is refused.
        return value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid();
    case AttributeType::Picture:
        return false;
    }
    // Reached only for a value outside the enumeration.
    return false;
}

// Picture attributes that travel as bytes.
const QStringList& pictureKeys() {
    static const QStringList keys{QStringLiteral("thumbnail"), QStringLiteral("pictureThumbnail"),
                                  QStringLiteral("data")};
    return keys;
}

// Attributes the desktop and the platform own: the phone's values for them are not taken.
bool keptFromPhone(const QString& key) {
    // valuesFor skips these keys silently rather than refusing the record, so ssid, uuid and sync
    // state sent by the phone leave the stored values as they were.
    static const QSet<QString> keys{QStringLiteral("ssid"), QStringLiteral("uuid"),
                                    QStringLiteral("synced"), QStringLiteral("offlineSynced"),
                                    QStringLiteral("url")};
    return keys.contains(key);
}

// Keeps the imageData map's pictures apart from the record's own in one decoded map: the record's
// "data" picture is keyed "data", the bytes record's is "imageData.data".
const QString kImageDataPrefix = QStringLiteral("imageData.");

void decodeInto(LinkObjectImporter::Pictures& pictures, const QVariantMap& values,
                const QString& prefix, const ImageToDataTransformer* transformer) {
    for (const QString& key : pictureKeys()) {
        const QVariant value = values.value(key);
        // Only byte arrays are decoded; any other value is left to valuesFor's type check. Once
        // one picture has failed, the remaining keys, and the second call from decodePictures,
        // decode nothing.
        if (value.typeId() != QMetaType::QByteArray || !pictures.error.isEmpty()) {
            continue;
        }
        const auto result = LinkPictureDecoder::decode(value.toByteArray());
        if (!result.ok()) {
            // The error names the failing picture, for example "imageData.thumbnail: " followed by
            // the decoder's reason, and stage sends it back as the refusal reason.
            pictures.error = QStringLiteral("%1%2: %3").arg(prefix, key, result.error);
            return;
        }
        pictures.decoded.insert(prefix + key, result.picture);
        if (transformer == nullptr) {
            continue;
        }
        // The stored bytes are made here too, so the save on the main thread only writes them.
        if (result.storedForm) {
            // When the decoder reports a stored form, the received bytes are passed along with the
            // picture; otherwise the transformer gets the picture alone.
            transformer->prepareStoredForm(result.picture, value.toByteArray());
        } else {
            transformer->prepare(result.picture);
        }
    }
}

// The class named by a message's owner ids for each importable class. Patient and any other class
// get an empty name, since a patient hangs from no record.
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

// The record a record hangs from: a mole's patient, an image's checkup, and so on.
ManagedObject* currentParentOf(const ManagedObject& record) {
    const QString& name = record.entityName();
    if (name == QLatin1String("Mole"))
        return static_cast<const Mole&>(record).patient();
    if (name == QLatin1String("Checkup"))
        return static_cast<const Checkup&>(record).mole();
    if (name == QLatin1String("Image"))
        return static_cast<const Image&>(record).checkup();
    if (name == QLatin1String("BodyPartImage"))
        return static_cast<const BodyPartImage&>(record).patient();
    if (name == QLatin1String("Diagnosis"))
        return static_cast<const Diagnosis&>(record).checkup();
    return nullptr;
}

// The patient whose records these are; null for a record hanging from nothing.
const Patient* patientOf(const ManagedObject* record) {
    // Walks up one relationship at a time: an Image goes Checkup, Mole, Patient; a BodyPartImage
    // reaches its Patient in one step. A Patient comes back as itself, and a broken chain ends at
    // null.
    while (record != nullptr && record->entityName() != QLatin1String("Patient")) {
        record = currentParentOf(*record);
    }
    return static_cast<const Patient*>(record);
}

void post(const char* name, const QVariantMap& userInfo = {}) {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), userInfo);
}

} // namespace

// JPGImageData is not in the list: picture bytes are only taken as the imageData map inside an
// Image or BodyPartImage message.
bool LinkObjectImporter::isImportableClass(const QString& className) {
    static const QStringList classes{QStringLiteral("Patient"),       QStringLiteral("Mole"),
                                     QStringLiteral("Checkup"),       QStringLiteral("Image"),
                                     QStringLiteral("BodyPartImage"), QStringLiteral("Diagnosis")};
    return classes.contains(className);
}

LinkObjectImporter::Pictures
LinkObjectImporter::decodePictures(const QVariantMap& message,
                                   const ImageToDataTransformer* transformer) {
    // The record's pictures are decoded before the imageData map's, so an error in the record's
    // pictures leaves the bytes record's undecoded. A null transformer only decodes.
    Pictures pictures;
    decodeInto(pictures, message.value(kData).toMap(), QString(), transformer);
    decodeInto(pictures, message.value(QStringLiteral("imageData")).toMap(), kImageDataPrefix,
               transformer);
    return pictures;
}

// Returns one answer per batch entry, in the batch's order, whatever the outcome.
QList<QVariantMap> LinkObjectImporter::importBatch(const QList<Incoming>& batch) {
    ManagedObjectContext& context = *session_.context;
    // Edits made elsewhere are committed first, as a single import always did: the batch's own
    // commit then holds only the batch, and undoing it touches nothing else.
    if (context.hasChanges() && !CoreDataUtil::saveContext(context)) {
        // Nothing of the batch has been staged, so every record is refused with the same reason
        // and the phone sends it again.
        QList<QVariantMap> responses;
        for (const Incoming& incoming : batch) {
            responses.append(failureOf(incoming.message, kNotSaved));
        }
        return responses;
    }
    QList<QVariantMap> responses;
    // Records that fail their checks get their refusal answer here and are not part of the commit;
    // stored lists the batch indices of the rest.
    const std::optional<QList<qsizetype>> stored = stageAndCommit(batch, &responses);
    // An empty list (nothing staged, so nothing saved) also lands here and posts nothing.
    if (stored) {
        notifyStored(batch, *stored);
        return responses;
    }
    const SaveFailure failure = context.lastSaveFailure();
    // These failures would fail any save of the store, so storing records one by one would only
    // fail again.
    const bool storeWide = failure == SaveFailure::KeyStoreLocked ||
                           failure == SaveFailure::DiskFull || failure == SaveFailure::StoreBusy;
    // A batch of one is the base case of the one-by-one retry below; retrying it would call
    // importBatch again with the same single record without end.
    if (batch.size() == 1 || storeWide) {
        // Nothing of the batch stays: the phone sends every record again.
        for (qsizetype i = 0; i < batch.size(); ++i) {
            // Records refused during staging keep their own reason; only answers that said success
            // are turned into failures, since the rollback dropped them.
            if (responses[i].value(QStringLiteral("success")).toBool()) {
                LOG_WARNING(
                    "Record {} not stored: {}",
                    LinkLogText::escaped(batch[i].message.value(QStringLiteral("class")).toString())
                        .toStdString(),
                    kNotSaved);
                responses[i] = failureOf(batch[i].message, kNotSaved);
            }
        }
        return responses;
    }
    // One record the store refuses must not keep the others out: each is stored alone, in the
    // order it came, so only the refused one (and the children that needed it) fail.
    LOG_WARNING("A batch of {} records could not be saved; storing them one by one", batch.size());
    // The rollback in stageAndCommit undid every staged record, so each is staged again from the
    // message and the earlier answers are discarded.
    responses.clear();
    for (const Incoming& incoming : batch) {
        // Each single-record call returns exactly one answer; if its save fails it hits the base
        // case above and the record alone is refused.
        responses.append(importBatch({incoming}).first());
    }
    return responses;
}

// Records are staged in order in the same context, so a later record can find a parent staged
// earlier in the batch. Returns the staged indices when nothing needed saving or the save worked,
// and nullopt after a failed save, whose rollback drops all staged changes.
std::optional<QList<qsizetype>> LinkObjectImporter::stageAndCommit(const QList<Incoming>& batch,
                                                                   QList<QVariantMap>* responses) {
    ManagedObjectContext& context = *session_.context;
    responses->reserve(batch.size());
    QList<qsizetype> stored;
    for (const Incoming& incoming : batch) {
        bool staged = false;
        responses->append(stage(incoming.message, incoming.pictures, &staged));
        if (staged) {
            stored.append(responses->size() - 1);
        }
    }
    if (stored.isEmpty()) {
        return stored;
    }
    if (!CoreDataUtil::saveContext(context)) {
        context.rollback();
        return std::nullopt;
    }
    return stored;
}

void LinkObjectImporter::notifyStored(const QList<Incoming>& batch,
                                      const QList<qsizetype>& stored) {
    // The screens reload once per notification; the same notification for the same record is
    // posted once per batch.
    QSet<QString> posted;
    // posted is shared with notifyUIUpdates, so it holds both record keys and notification names;
    // for example two checkups of different moles give two molebox notifications but one mole
    // profile notification.
    for (const qsizetype index : stored) {
        const QVariantMap& message = batch[index].message;
        const QString className = message.value(QStringLiteral("class")).toString();
        const QVariantMap data = message.value(kData).toMap();
        // The newline keeps the parts apart, so class, ssid and uuid cannot run together into the
        // same key for two different records.
        const QString key = className + QLatin1Char('\n') + data.value(kSsid).toString() +
                            QLatin1Char('\n') + data.value(kUuid).toString();
        if (!posted.contains(key)) {
            posted.insert(key);
            notifyUIUpdates(className, data, &posted);
        }
    }
}

// The failure answer echoes the message's class, ssid and uuid so the phone can tell which record
// it concerns.
QVariantMap LinkObjectImporter::failureOf(const QVariantMap& message, const char* reason) {
    const QVariantMap data = message.value(kData).toMap();
    return SocketUtilHelper::createResponseDictionarySuccess(
        false, QString::fromLatin1(reason), message.value(QStringLiteral("class")).toString(),
        data.value(kSsid), data.value(kUuid).toString());
}

// Returns the answer for one record. The caller's flag must start false; it is set to true only
// when the record was written into the context, and nothing is saved here.
QVariantMap LinkObjectImporter::stage(const QVariantMap& message, const Pictures& pictures,
                                      bool* staged) {
    // The parent is looked up once for this record, and forgotten when it is staged.
    struct MemoScope {
        ParentMemo& memo;
        explicit MemoScope(ParentMemo& m)
            : memo(m) {
            // Clearing on entry and on exit means a memo never outlives one record, so a parent
            // found for one message is never handed to another.
            memo = {};
            memo.active = true;
        }
        ~MemoScope() { memo = {}; }
    } memoScope(parentMemo_);
    const QString className = message.value(QStringLiteral("class")).toString();
    const QVariantMap data = message.value(kData).toMap();
    const QVariant ssid = data.value(kSsid);
    const QString uuid = data.value(kUuid).toString();
    const auto respond = [&](bool success, const QString& reason) {
        return SocketUtilHelper::createResponseDictionarySuccess(success, reason, className, ssid,
                                                                 uuid);
    };
    const auto refuse = [&](const QString& reason) {
        LOG_WARNING("Record {} not stored: {}", LinkLogText::escaped(className).toStdString(),
                    LinkLogText::escaped(reason).toStdString());
        return respond(false, reason);
    };
    // Checks go cheapest and most general first: session, class, ids and parent existence, then
    // key presence, decoded pictures, value types, the lookup and the doctor's scope. The first
    // failing check gives the answer.
    const QString reason = validateDictionaryForNecessaryValues(message);
    if (!reason.isEmpty()) {
        LOG_INFO("Oops data is missing");
        return respond(false, reason);
    }
    // The earlier check only looked at the values; a message can still lack one of the two keys,
    // for example a uuid with no ssid key at all.
    if (!data.contains(kSsid) || !data.contains(kUuid)) {
        LOG_ERROR("What the heck is this? {}", LinkLogText::summary(message).toStdString());
        return refuse(QStringLiteral("Socket data is missing the ssid or uuid key"));
    }
    if (!pictures.error.isEmpty()) {
        return refuse(pictures.error);
    }
    QString why;
    const auto values = valuesFor(className, data, pictures, QString(), &why);
    if (!values) {
        return refuse(why);
    }
    ManagedObjectContext& context = *session_.context;
    ManagedObject* existing = LinkRecordLookup::find(context, className, ssid, uuid);
    // A record the desktop lacks is created with the phone's uuid, its only identity on the
    // desktop, so a new record without one is refused.
    if (existing == nullptr && uuid.isEmpty()) {
        return refuse(QStringLiteral("The desktop does not know this record and it has no uuid"));
    }
    const QString outOfScope = checkScope(className, message, existing);
    if (!outOfScope.isEmpty()) {
        return refuse(outOfScope);
    }
    const bool hasPictureBytes =
        className == QLatin1String("Image") || className == QLatin1String("BodyPartImage");
    std::optional<Values> bytesValues;
    if (hasPictureBytes) {
        // The imageData map is checked against JPGImageData's attributes, its pictures read under
        // the "imageData." prefix. For a BodyPartImage without imageData the map is empty and
        // gives no values.
        bytesValues = valuesFor(QStringLiteral("JPGImageData"),
                                message.value(QStringLiteral("imageData")).toMap(), pictures,
                                kImageDataPrefix, &why);
        if (!bytesValues) {
            return refuse(why);
        }
    }

    // Everything is checked: from here on the record is written.
    auto* record = static_cast<SyncEntity*>(existing);
    // Reached only after every check, so a refused record leaves nothing in the context, apart
    // from the failed insert below.
    if (record == nullptr) {
        record = static_cast<SyncEntity*>(context.insertNewObject(className));
        if (record == nullptr) {
            return refuse(QStringLiteral("The record could not be stored"));
        }
        // Only the uuid is set; ssid is one of the keys kept from the phone and is not taken from
        // the message.
        record->setUuid(uuid);
    }
    for (auto it = values->cbegin(); it != values->cend(); ++it) {
        // Values include nulls, so an attribute the phone sent as null is cleared.
        record->setValue(it.key(), it.value());
    }
    const Outcome outcome = linkToParent(*record, message, existing == nullptr);
    if (hasPictureBytes) {
        attachPictureBytes(
            *record, *bytesValues,
            message.value(QStringLiteral("imageData")).toMap().value(kUuid).toString());
    }
    // Change tracking sees the phone's edits before the record is marked as held by the phone,
    // as a save in between would have it.
    context.processPendingChanges();
    markHeldByPhone(*record);
    *staged = true;
    QVariantMap response = respond(true, QString());
    if (outcome.sendDiagnosis) {
        response.insert(QStringLiteral("sendDiagnosis"), true);
    }
    return response;
}

// Keys the entity lacks, and keys kept from the phone, are skipped; one value of the wrong type
// refuses the whole record with a reason such as "Value of Mole.x has the wrong type".
std::optional<LinkObjectImporter::Values>
LinkObjectImporter::valuesFor(const QString& entity, const QVariantMap& data,
                              const Pictures& pictures, const QString& prefix, QString* reason) {
    const EntityDescription* description = session_.context->model().entity(entity);
    if (description == nullptr) {
        *reason = QStringLiteral("Records of this class are not accepted");
        return std::nullopt;
    }
    Values values;
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        const AttributeDescription* attribute = description->attribute(it.key());
        if (attribute == nullptr || keptFromPhone(it.key())) {
            continue;
        }
        const QVariant& value = it.value();
        if (value.isNull()) {
            values.insert(it.key(), QVariant());
        } else if (attribute->type == AttributeType::Picture &&
                   pictures.decoded.contains(prefix + it.key())) {
            values.insert(it.key(), pictures.decoded.value(prefix + it.key()));
        } else if (fits(attribute->type, value)) {
            values.insert(it.key(), value);
        } else {
            *reason = QStringLiteral("Value of %1.%2 has the wrong type").arg(entity, it.key());
            return std::nullopt;
        }
    }
    return values;
}

bool LinkObjectImporter::mayTouch(const Patient* patient) {
    // A record with no patient is never touched.
    return patient != nullptr &&
           LinkRecordLookup::holdsOwnOrSharedGrant(*session_.context, *patient, session_.doctor());
}

QString LinkObjectImporter::checkScope(const QString& className, const QVariantMap& message,
                                       ManagedObject* existing) {
    // Every class is refused while the session's doctor is not in the store.
    if (session_.doctor() == nullptr) {
        return QStringLiteral("The logged-in doctor is not in the store");
    }
    if (className == QLatin1String("Patient")) {
        if (existing != nullptr) {
            return mayTouch(static_cast<Patient*>(existing))
                       ? QString()
                       : QStringLiteral("The patient is not one of the doctor's patients");
        }
        bool numeric = false;
        // A new patient must name the logged-in doctor as owner: owner_ssid 42 passes only when
        // the doctor's ssid is 42, and a non-numeric value fails.
        const qint64 owner = ownerSsid(message).toLongLong(&numeric);
        return numeric && owner == session_.doctorSsid
                   ? QString()
                   : QStringLiteral("This patient belongs to another doctor");
    }
    ManagedObject* parent = parentOf(message, parentClassOf(className));
    if (!mayTouch(patientOf(parent))) {
        return QStringLiteral("The record's patient is not one of the doctor's patients");
    }
    // Compares the stored parent with the one the message names; a message naming another parent
    // is refused instead of moving the record.
    if (existing != nullptr && currentParentOf(*existing) != parent) {
        return QStringLiteral("The record belongs to another parent; it is not moved");
    }
    if (className == QLatin1String("Diagnosis") &&
        message.contains(QStringLiteral("referredby_ssid")) &&
        message.contains(QStringLiteral("referredby_uuid"))) {
        ManagedObject* referral =
            LinkRecordLookup::find(*session_.context, QStringLiteral("Diagnosis"),
                                   message.value(QStringLiteral("referredby_ssid")),
                                   message.value(QStringLiteral("referredby_uuid")));
        // A referral the store lacks passes here; checkParents has already refused a message
        // naming one that does not exist.
        if (referral != nullptr && !mayTouch(patientOf(referral))) {
            return QStringLiteral("The referring diagnosis is not one of the doctor's patients");
        }
    }
    return {};
}

// Returns an empty string when the message may go on, otherwise the first reason found, which is
// logged and sent back as the refusal.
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
        // Anything not convertible to a positive number, a missing key included, gives 0 or less
        // and is refused.
        return ownerSsid(message).toLongLong() > 0
                   ? QString()
                   : QStringLiteral("Socket data is missing a doctor SSID to add a patient");
    }
    const bool parentExists = parentOf(message, parentClassOf(className)) != nullptr;
    if (className == QLatin1String("Mole") && !parentExists) {
        // Only a mole whose patient is missing posts this notification, carrying the message as
        // stripped for the log.
        post(notification::kSyncNoPatient, SocketUtilHelper::strippedForLog(message));
        return QStringLiteral("Patient doesn't exist in database, so we cannot add mole.");
    }
    if (className == QLatin1String("Checkup")) {
        if (!parentExists) {
            return QStringLiteral("Mole doesn't exist in database, so we cannot add checkup.");
        }
        // The clinical image is checked only when both of its keys are present; naming just one is
        // not checked.
        if (has("clinical_ssid") && has("clinical_uuid") &&
            !exists(QStringLiteral("Image"), value("clinical_ssid"), value("clinical_uuid"))) {
            return QStringLiteral("Clinical image doesn't exist in database");
        }
    }
    if (className == QLatin1String("Image")) {
        if (!parentExists) {
            return QStringLiteral("Checkup doesn't exist in database, so we cannot add image.");
        }
        // An Image must carry its picture bytes record as a map; a BodyPartImage may come without
        // one.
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
    const QVariant ssid = ownerSsid(message);
    const QVariant uuid = ownerUuid(message);
    // Inside stage the checks and linkToParent ask for the same class and owner ids, so the lookup
    // runs once; a null result is remembered too.
    if (parentMemo_.valid && parentMemo_.parentClass == parentClass && parentMemo_.ssid == ssid &&
        parentMemo_.uuid == uuid) {
        return parentMemo_.parent;
    }
    ManagedObject* parent = LinkRecordLookup::find(*session_.context, parentClass, ssid, uuid);
    // Outside stage the memo stays inactive, so lookups are never remembered.
    if (parentMemo_.active) {
        parentMemo_ = {true, true, parentClass, ssid, uuid, parent};
    }
    return parent;
}

bool LinkObjectImporter::exists(const QString& className, const QVariant& ssid,
                                const QVariant& uuid) {
    return LinkRecordLookup::find(*session_.context, className, ssid, uuid) != nullptr;
}

LinkObjectImporter::Outcome
LinkObjectImporter::linkToParent(SyncEntity& record, const QVariantMap& message, bool isNew) {
    const QString& className = record.entityName();
    Outcome outcome;
    // A stored record keeps its parent (the scope check made sure the message names the same
    // one); only a new record is linked.
    if (isNew && className == QLatin1String("Patient")) {
        // The doctor's own grant; a stored patient's grants are the platform's business.
        User* doctor = session_.doctor();
        // A new patient gets a permission for the logged-in doctor, who is also its owner.
        record.addOrUpdatePermissionWithUserOwner(doctor, 0, doctor);
    } else if (isNew) {
        linkNewRecord(record, parentOf(message, parentClassOf(className)));
    }
    if (className != QLatin1String("Diagnosis")) {
        return outcome;
    }
    auto& diagnosis = static_cast<Diagnosis&>(record);
    if (message.contains(QStringLiteral("referredby_ssid")) &&
        message.contains(QStringLiteral("referredby_uuid"))) {
        ManagedObject* referral =
            LinkRecordLookup::find(*session_.context, QStringLiteral("Diagnosis"),
                                   message.value(QStringLiteral("referredby_ssid")),
                                   message.value(QStringLiteral("referredby_uuid")));
        if (referral == nullptr) {
            LOG_WARNING("This diagnosis should not be nil!!!!!!!!!!!");
        }
        // The referral is set on every import of the diagnosis, new or stored, and a referral the
        // store lacks leaves it null after the warning.
        diagnosis.setReferredBy(static_cast<Diagnosis*>(referral));
    } else {
        // sendDiagnosis is only set for a diagnosis whose message names no referral.
        outcome.sendDiagnosis = diagnosis.statusId() == kReferralStatus;
    }
    return outcome;
}

void LinkObjectImporter::linkNewRecord(SyncEntity& record, ManagedObject* parent) {
    const QString& className = record.entityName();
    if (className == QLatin1String("Mole")) {
        // A missing parent is only logged; the record is still linked, to null.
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
        if (parent == nullptr) {
            LOG_WARNING("This checkup should not be nil!!!!!!!!!!!");
        }
        static_cast<Image&>(record).setCheckup(static_cast<Checkup*>(parent));
    } else if (className == QLatin1String("BodyPartImage")) {
        if (parent == nullptr) {
            LOG_WARNING("This patient should not be nil for body part!!!!!!!!!!!");
        }
        static_cast<BodyPartImage&>(record).setPatient(static_cast<Patient*>(parent));
    } else if (className == QLatin1String("Diagnosis")) {
        if (parent == nullptr) {
            LOG_WARNING("This checkup should not be nil!!!!!!!!!!!");
        }
        static_cast<Diagnosis&>(record).setCheckup(static_cast<Checkup*>(parent));
    }
}

void LinkObjectImporter::attachPictureBytes(SyncEntity& owner, const Values& bytesValues,
                                            const QString& bytesUuid) {
    const bool isImage = owner.entityName() == QLatin1String("Image");
    JPGImageData* bytes =
        isImage ? static_cast<Image&>(owner).image() : static_cast<BodyPartImage&>(owner).image();
    // A bytes record the owner already has keeps its values; the phone's imageData is then
    // ignored.
    if (bytes != nullptr) {
        return; // stored bytes are never replaced
    }
    bytes = isImage
                ? JPGImageData::imageDataPlaceholderImage(&static_cast<Image&>(owner), QString())
                : JPGImageData::imageDataPlaceholderBodyPartImage(
                      &static_cast<BodyPartImage&>(owner), QString());
    if (bytes == nullptr) {
        return;
    }
    // Without a uuid in imageData the placeholder keeps whatever identity it was created with.
    if (!bytesUuid.isEmpty()) {
        bytes->setUuid(bytesUuid);
    }
    for (auto it = bytesValues.cbegin(); it != bytesValues.cend(); ++it) {
        bytes->setValue(it.key(), it.value());
    }
}

void LinkObjectImporter::markHeldByPhone(SyncEntity& record) {
    // Only a record in flight is set back to due; every other sync state is kept.
    if (record.synced() == SyncEntity::InFlight) {
        record.setPrimitiveValue(QStringLiteral("synced"), SyncEntity::Due);
    }
    // Set on every record the phone sent, new or stored.
    record.setPrimitiveValue(QStringLiteral("offlineSynced"), 1);
}

void LinkObjectImporter::notifyUIUpdates(const QString& className, const QVariantMap& values,
                                         QSet<QString>* posted) {
    // Notifications without user information are the same for every record.
    const auto postOnce = [posted](const char* name) {
        const QString key = QString::fromLatin1(name);
        if (posted == nullptr || !posted->contains(key)) {
            if (posted != nullptr) {
                posted->insert(key);
            }
            post(name);
        }
    };
    if (className == QLatin1String("Patient")) {
        postOnce(notification::kLocalPatientList);
    } else if (className == QLatin1String("BodyPartImage")) {
        postOnce(notification::kLocalBodyPartImage);
    } else {
        // The molebox notification carries the record's class and ids, so it is posted for every
        // distinct record; notifyStored has already left out repeats of the same record.
        post(notification::kLocalMolebox, {{QStringLiteral("class"), className},
                                           {QStringLiteral("object_ssid"), values.value(kSsid)},
                                           {QStringLiteral("object_uuid"), values.value(kUuid)}});
        postOnce(notification::kLocalMoleProfile);
    }
}

} // namespace cutivo

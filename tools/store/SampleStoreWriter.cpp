/*
 * Writes a small, fixed sample store for the given object model to a fresh file. Any file already
 * at the path is deleted first. Picture and secure attributes are encoded by transformers keyed by
 * the caller's password. The data is a doctor with permissions on two patients, one patient's
 * mole, and a checkup of that mole. The checkup carries two images with a generated picture and a
 * diagnosis, and everything is saved once at the end. Attributes that only some model versions
 * declare go through setIf(), so the same writer works against several models.
 */
#include "SampleStoreWriter.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTimeZone>

#include "model/store/ManagedObjectContext.h"
#include "model/store/PersistentStore.h"
#include "model/transform/ImageToDataTransformer.h"
#include "model/transform/SecureTransformer.h"

namespace cutivo {
namespace {

// Sets the attribute when this model version declares it.
void setIf(ManagedObject* object, const char* key, const QVariant& value) {
    // Attributes this model does not declare are skipped silently rather than set.
    if (object->hasAttribute(QString::fromLatin1(key))) {
        object->setValue(QString::fromLatin1(key), value);
    }
}

// Each record is marked as synced and given the same fixed UTC lastModified, so every run writes
// identical bookkeeping values.
ManagedObject* insertRecord(ManagedObjectContext& context, const char* entity, qint64 ssid,
                            const char* uuid) {
    ManagedObject* object = context.insertNewObject(QString::fromLatin1(entity));
    object->setValue(QStringLiteral("ssid"), ssid);
    object->setValue(QStringLiteral("uuid"), QString::fromLatin1(uuid));
    object->setValue(QStringLiteral("synced"), 1);
    object->setValue(QStringLiteral("lastModified"),
                     QDateTime(QDate(2024, 3, 1), QTime(9, 30), QTimeZone::utc()));
    return object;
}

// A 64×48 flat-coloured picture with a dark 6×5 ellipse at its centre; it is drawn anew for each
// image data record.
QImage samplePicture() {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(226, 190, 170));
    QPainter painter(&picture);
    painter.setBrush(QColor(70, 40, 30));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(32, 24), 6, 5);
    return picture;
}

// The permission links the doctor to the patient through permUser and permSyncEntity. Its type
// number is chosen by the caller: 0 for the doctor's own patient, 1 for the referred one below.
void grant(ManagedObjectContext& context, ManagedObject* doctor, ManagedObject* patient, int type) {
    ManagedObject* permission = context.insertNewObject(QStringLiteral("Permission"));
    permission->setValue(QStringLiteral("permissionType"), type);
    permission->setValue(QStringLiteral("syncEntityType"), QStringLiteral("Patient"));
    permission->setObject(QStringLiteral("permUser"), doctor);
    permission->setObject(QStringLiteral("permSyncEntity"), patient);
}

} // namespace

bool SampleStoreWriter::write(const ManagedObjectModel& model, const QString& storePath,
                              const QString& password, QString* error) {
    // Deleting first makes the store start empty; a missing file is not an error here.
    QFile::remove(storePath);
    PersistentStore store(model);
    if (!store.open(storePath, error)) {
        return false;
    }
    ManagedObjectContext context(store);
    // The key callback always yields the given password, so every encrypted attribute in this
    // store uses it.
    const AtRestPassword key = [password] { return std::optional<QString>(password); };
    // Both transformers are registered before any record is inserted, so they are already in place
    // for the picture and secure values set below.
    context.setTransformer(AttributeType::Picture, std::make_shared<ImageToDataTransformer>(key));
    context.setTransformer(AttributeType::Secure, std::make_shared<SecureTransformer>(key));

    ManagedObject* doctor = insertRecord(context, "Doctor", 7, "D0C70000-0000-4000-8000-000000000007");
    doctor->setValue(QStringLiteral("email"), QStringLiteral("dr.demo@example.org"));
    doctor->setValue(QStringLiteral("firstName"), QStringLiteral("Ada"));
    doctor->setValue(QStringLiteral("lastName"), QStringLiteral("Moreau"));
    doctor->setValue(QStringLiteral("specialty"), QStringLiteral("specialist"));
    doctor->setValue(QStringLiteral("address"), QStringLiteral("12 Rue des Lilas"));
    setIf(doctor, "phoneNumber", QStringLiteral("+1 514 555 0100"));
    setIf(doctor, "workPhone", QStringLiteral("+1 514 555 0100"));

    ManagedObject* own = insertRecord(context, "Patient", 101, "PA710000-0000-4000-8000-000000000101");
    own->setValue(QStringLiteral("firstName"), QStringLiteral("Lena"));
    own->setValue(QStringLiteral("lastName"), QStringLiteral("Ortiz"));
    own->setValue(QStringLiteral("email"), QStringLiteral("lena@example.org"));
    own->setValue(QStringLiteral("healthNo"), QStringLiteral("HN-4411"));
    setIf(own, "phoneNumber", QStringLiteral("+1 438 555 0199"));
    setIf(own, "workPhone", QStringLiteral("+1 438 555 0199"));
    grant(context, doctor, own, 0);

    // The second patient has no mole, email or health number; it is linked to the doctor only
    // through its permission.
    ManagedObject* referred =
        insertRecord(context, "Patient", 102, "PA710000-0000-4000-8000-000000000102");
    referred->setValue(QStringLiteral("firstName"), QStringLiteral("Omar"));
    referred->setValue(QStringLiteral("lastName"), QStringLiteral("Haddad"));
    grant(context, doctor, referred, 1);

    ManagedObject* mole = insertRecord(context, "Mole", 201, "M0LE0000-0000-4000-8000-000000000201");
    mole->setValue(QStringLiteral("tag"), QStringLiteral("Left shoulder"));
    mole->setValue(QStringLiteral("bodySite"), QStringLiteral("Left Shoulder (Back)"));
    mole->setObject(QStringLiteral("patient"), own);

    ManagedObject* checkup = insertRecord(context, "Checkup", 301, "C4EC0000-0000-4000-8000-000000000301");
    checkup->setValue(QStringLiteral("date"), QDateTime(QDate(2024, 2, 20), QTime(10, 0), QTimeZone::utc()));
    // The checkup hangs off the mole through the to-many "checkups" relation, which ties it to the
    // first patient.
    mole->addObject(QStringLiteral("checkups"), checkup);

    const char* kinds[] = {"micro", "macro"};
    // Iteration i gives image ssid 401+i and data ssid 501+i, kind "micro" or "macro", imageType i
    // and a time of 10:0i. So i=1 yields 402, 502, "macro", 1 and 10:01.
    for (int i = 0; i < 2; ++i) {
        ManagedObject* image =
            insertRecord(context, "Image", 401 + i, i == 0 ? "1A6E0000-0000-4000-8000-000000000401"
                                                           : "1A6E0000-0000-4000-8000-000000000402");
        setIf(image, "imageKind", QString::fromLatin1(kinds[i]));
        setIf(image, "imageType", i);
        image->setValue(QStringLiteral("date"), QDateTime(QDate(2024, 2, 20), QTime(10, i), QTimeZone::utc()));
        ManagedObject* bytes = insertRecord(context, "JPGImageData", 501 + i,
                                            i == 0 ? "DA7A0000-0000-4000-8000-000000000501"
                                                   : "DA7A0000-0000-4000-8000-000000000502");
        // The QImage goes through the Picture transformer registered above.
        bytes->setValue(QStringLiteral("data"), samplePicture());
        image->setObject(QStringLiteral("image"), bytes);
        checkup->addObject(QStringLiteral("microImages"), image);
    }

    ManagedObject* diagnosis =
        insertRecord(context, "Diagnosis", 601, "D1A60000-0000-4000-8000-000000000601");
    diagnosis->setValue(QStringLiteral("statusId"), 3);
    diagnosis->setValue(QStringLiteral("type"), 0);
    diagnosis->setValue(QStringLiteral("notes"), QStringLiteral("Regular borders."));
    // The diagnosis points at the checkup, not at an image.
    diagnosis->setObject(QStringLiteral("checkup"), checkup);

    // Nothing reaches the file before this single save; its result and error are passed back to
    // the caller as they are.
    return context.save(error);
}

} // namespace cutivo

/*
 * Reads what the viewers show of a stored photograph record. The picture bytes sit in a related
 * "image" object under "data", while the thumbnail, date and "specs" sit on the record itself. The
 * orientation is parsed from "specs", with 1 as the default, and is applied to both the full
 * picture and the thumbnail, so callers always get upright images. A null record gives null
 * images, empty strings or false.
 */
#include "ui/RecordPicture.h"

#include "model/entities/BodyPartImage.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/store/ManagedObjectContext.h"
#include "ui/ExifOrientation.h"
#include "ui/ImageFileMetadata.h"

namespace cutivo {

namespace {

const ManagedObject* bytesOf(const ManagedObject* record) {
    // Checks that the entity has the relationship before asking for it, so records of other
    // entities give null rather than a lookup of an unknown name.
    if (record == nullptr || record->entity().relationship(QStringLiteral("image")) == nullptr) {
        return nullptr;
    }
    return record->object(QStringLiteral("image"));
}

} // namespace

bool RecordPicture::isImage(const ManagedObject* record) {
    return record != nullptr && record->isKindOf(QString::fromLatin1(Image::kEntityName));
}

bool RecordPicture::isBodyPartImage(const ManagedObject* record) {
    return record != nullptr && record->isKindOf(QString::fromLatin1(BodyPartImage::kEntityName));
}

int RecordPicture::orientation(const ManagedObject* record) {
    if (record == nullptr || !record->hasAttribute(QStringLiteral("specs"))) {
        // Orientation 1 leaves the picture as it is, so records without usable specs are shown
        // unturned.
        return 1;
    }
    return ImageFileMetadata::orientationWrittenHere(record->textValue(QStringLiteral("specs")))
        .value_or(1);
}

bool RecordPicture::hasData(const ManagedObject* record) {
    const ManagedObject* bytes = bytesOf(record);
    // Reads the value itself. hasStoredData, by contrast, only asks the context whether a
    // transformed value is stored.
    return bytes != nullptr && !bytes->value(QStringLiteral("data")).isNull();
}

bool RecordPicture::hasStoredData(const ManagedObject* record) {
    const ManagedObject* bytes = bytesOf(record);
    return bytes != nullptr && bytes->context() != nullptr &&
           bytes->context()->hasTransformedValue(bytes, QStringLiteral("data"));
}

void RecordPicture::readPictureInBackground(const ManagedObject* record,
                                            std::function<void(const QImage& picture)> done) {
    const ManagedObject* bytes = bytesOf(record);
    // With no bytes or no context, done runs at once with a null image.
    if (bytes == nullptr || bytes->context() == nullptr) {
        done({});
        return;
    }
    // The orientation is read now and captured, so the callback never touches the record.
    const int turn = orientation(record);
    bytes->context()->readTransformedInBackground(
        bytes, QStringLiteral("data"), [turn, done = std::move(done)](const QVariant& value) {
            done(ExifOrientation::upright(value.value<QImage>(), turn));
        });
}

QImage RecordPicture::picture(const ManagedObject* record) {
    const ManagedObject* bytes = bytesOf(record);
    if (bytes == nullptr) {
        return {};
    }
    return ExifOrientation::upright(bytes->value(QStringLiteral("data")).value<QImage>(),
                                    orientation(record));
}

QImage RecordPicture::thumbnail(const ManagedObject* record) {
    if (record == nullptr || !record->hasAttribute(QStringLiteral("thumbnail"))) {
        return {};
    }
    return ExifOrientation::upright(record->value(QStringLiteral("thumbnail")).value<QImage>(),
                                    orientation(record));
}

QString RecordPicture::fullSizePath(const ManagedObject* record) {
    const ManagedObject* bytes = bytesOf(record);
    return bytes != nullptr ? bytes->textValue(QStringLiteral("url")) : QString();
}

QDateTime RecordPicture::date(const ManagedObject* record) {
    return record != nullptr && record->hasAttribute(QStringLiteral("date"))
               ? record->dateValue(QStringLiteral("date"))
               : QDateTime();
}

void RecordPicture::prefetchThumbnails(const QList<ManagedObject*>& records) {
    // The first record's context serves the whole list, which is expected to come from one store;
    // an empty list does nothing.
    if (!records.isEmpty() && records.first()->context() != nullptr) {
        records.first()->context()->prefetchTransformed(records, QStringLiteral("thumbnail"));
    }
}

} // namespace cutivo

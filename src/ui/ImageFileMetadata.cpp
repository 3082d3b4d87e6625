/*
 * Writes and reads the compact JSON text stored with an imported picture. metadataText always sets
 * App, AppVersion and DateTime, and adds Orientation and the stored width and height only when
 * they are known. orientationWrittenHere reads an orientation back only from a text whose App is
 * this program's name.
 */
#include "ui/ImageFileMetadata.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/ServerDates.h"

namespace cutivo {

QString ImageFileMetadata::metadataText(const Properties& properties, const QDateTime& dateTime,
                                        const QString& appVersion) {
    QJsonObject object;
    object.insert(QStringLiteral("App"), QString::fromLatin1(kAppName));
    object.insert(QStringLiteral("AppVersion"), appVersion);
    if (properties.orientation) {
        object.insert(QStringLiteral("Orientation"), *properties.orientation);
    }
    if (properties.pixelSize) {
        object.insert(QStringLiteral("ImageHeight"), properties.pixelSize->height());
        object.insert(QStringLiteral("ImageWidth"), properties.pixelSize->width());
    }
    // An invalid date is replaced by the current time, so the text always carries a time.
    const QDateTime when = dateTime.isValid() ? dateTime : QDateTime::currentDateTime();
    object.insert(QStringLiteral("DateTime"), ServerDates::stringDateTimeFromDate(when));
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QDateTime ImageFileMetadata::creationDate(const QString& path) {
    const QDateTime birth = QFileInfo(path).birthTime();
    return birth.isValid() ? birth : QDateTime::currentDateTime();
}

std::optional<int> ImageFileMetadata::orientationWrittenHere(const QString& specs) {
    // Empty text, and text longer than 4096 characters, is rejected before any parsing.
    if (specs.isEmpty() || specs.size() > 4096) {
        return std::nullopt;
    }
    // Text that is not a JSON object parses to an empty object, whose missing App rejects it on
    // the next line.
    const QJsonObject object = QJsonDocument::fromJson(specs.toUtf8()).object();
    if (object.value(QStringLiteral("App")).toString() != QLatin1String(kAppName)) {
        return std::nullopt;
    }
    // A missing or non-numeric Orientation reads as 0 and, like 9 or -1, gives none.
    const int orientation = object.value(QStringLiteral("Orientation")).toInt(0);
    return orientation >= 1 && orientation <= 8 ? std::optional<int>(orientation) : std::nullopt;
}

} // namespace cutivo

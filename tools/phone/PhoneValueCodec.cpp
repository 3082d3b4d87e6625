/*
 * Converts between the script's JSON and the QVariant values that phone messages carry. fromJson
 * maps objects, arrays and numbers recursively. It reads a one-key object whose key starts with
 * '$' as a special form: a date, base64 bytes, a picture file, or a generated picture, with
 * pictures sent as TIFF bytes. toJson goes the other way for printing, but shortens byte arrays to
 * their length and writes dates in UTC.
 */
#include "PhoneValueCodec.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonObject>

namespace cutivo::phone {
namespace {

// Encodes the picture as TIFF into an in-memory buffer and returns the bytes.
QByteArray tiffBytes(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.write(picture);
    return bytes;
}

} // namespace

QVariant PhoneValueCodec::fromJson(const QJsonValue& value, QString* error) const {
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // Only an object with exactly one key is a special form, so {"$date": …, "x": 1} stays a
        // plain map.
        if (object.size() == 1 && object.begin().key().startsWith(QLatin1Char('$'))) {
            return special(object.begin().key(), object.begin().value(), error);
        }
        QVariantMap map;
        for (auto it = object.begin(); it != object.end(); ++it) {
            // All nested values share one error string, so a later error replaces an earlier one.
            map.insert(it.key(), fromJson(it.value(), error));
        }
        return map;
    }
    if (value.isArray()) {
        QVariantList list;
        for (const QJsonValue& element : value.toArray()) {
            list.append(fromJson(element, error));
        }
        return list;
    }
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers become qint64 so they are sent as integers: 3.0 gives 3, while 2.5 stays a
        // double.
        if (number == double(qint64(number))) {
            return qint64(number);
        }
        return number;
    }
    if (value.isNull()) {
        return QVariant();
    }
    // Strings and booleans are left to Qt's own conversion.
    return value.toVariant();
}

QVariant PhoneValueCodec::special(const QString& key, const QJsonValue& value,
                                  QString* error) const {
    if (key == QLatin1String("$date")) {
        // A string that does not parse gives an invalid QDateTime, and no error is set.
        return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    }
    if (key == QLatin1String("$base64")) {
        return QByteArray::fromBase64(value.toString().toLatin1());
    }
    if (key == QLatin1String("$image")) {
        // The path is resolved against base_, so relative names in a script are taken from that
        // directory.
        const QImage picture(base_.absoluteFilePath(value.toString()));
        if (picture.isNull()) {
            *error = QStringLiteral("Cannot read picture %1").arg(value.toString());
            return QVariant();
        }
        return tiffBytes(picture);
    }
    if (key == QLatin1String("$picture")) {
        const QJsonObject size = value.toObject();
        // Missing fields default to a 64 by 64 picture with seed 1.
        return generatedPicture(size.value(QStringLiteral("width")).toInt(64),
                                size.value(QStringLiteral("height")).toInt(64),
                                size.value(QStringLiteral("seed")).toInt(1));
    }
    *error = QStringLiteral("Unknown value form %1").arg(key);
    return QVariant();
}

QByteArray PhoneValueCodec::generatedPicture(int width, int height, int seed) {
    // Sizes below 1 are clamped to 1.
    QImage picture(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    // The pixels depend only on the seed and the size, so the same step always sends the same
    // bytes.
    quint32 state = quint32(seed) * 2654435761u + 1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            // Each pixel advances the 32-bit state by a multiply-and-add step and uses the state's
            // top 24 bits as its colour, with alpha set opaque.
            picture.setPixel(x, y, 0xff000000u | (state >> 8));
        }
    }
    return tiffBytes(picture);
}

QJsonValue PhoneValueCodec::toJson(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            object.insert(it.key(), toJson(it.value()));
        }
        return object;
    }
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant& element : value.toList()) {
            array.append(toJson(element));
        }
        return array;
    }
    case QMetaType::QByteArray:
        // Byte arrays are printed only as their length, as {"$bytes": n}, not as their content.
        return QJsonObject{{QStringLiteral("$bytes"), value.toByteArray().size()}};
    case QMetaType::QDateTime:
        return QJsonObject{
            {QStringLiteral("$date"), value.toDateTime().toUTC().toString(Qt::ISODateWithMs)}};
    default:
        // A null variant becomes JSON null; every other type goes through QJsonValue::fromVariant.
        return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue::fromVariant(value);
    }
}

} // namespace cutivo::phone

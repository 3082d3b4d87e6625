#pragma once

#include <QDir>
#include <QJsonValue>
#include <QVariant>

namespace cutivo::phone {

// JSON of the phone scripts to link values and back. In scripts, objects with one special
// key stand for values JSON cannot hold: {"$date": "ISO text"}, {"$base64": "..."},
// {"$image": "file"} (TIFF bytes of the picture file) and
// {"$picture": {"width": w, "height": h, "seed": n}} (TIFF bytes of a generated picture).
class PhoneValueCodec {
public:
    explicit PhoneValueCodec(QDir base)
        : base_(std::move(base)) {}

    QVariant fromJson(const QJsonValue& value, QString* error) const;
    // Byte strings print as {"$bytes": length}, dates as {"$date": ISO text}.
    static QJsonValue toJson(const QVariant& value);
    static QByteArray generatedPicture(int width, int height, int seed);

private:
    QVariant special(const QString& key, const QJsonValue& value, QString* error) const;
    QDir base_;
};

} // namespace cutivo::phone

/*
 * Stores uploaded JPEG and PNG pictures under random names in three fixed folders, writing the
 * original bytes plus two downscaled versions, and maps wire paths back to files on disk. store
 * detects the format from content and storeJpeg encodes a QImage first; both end in storeDecoded,
 * the only method that writes files. fileFor resolves only paths shaped like the ones storeDecoded
 * returns.
 */
#include "MediaStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>

#include "SessionRegistry.h"
#include "log/Log.h"

namespace cutivo::platform {

namespace {
// The only folders that prepare creates, storeDecoded writes to and fileFor resolves.
const QStringList kFolders = {"images", "bodyparts", "attachments"};
constexpr int kVersionQuality = 90;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial file under the final name.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}
} // namespace

MediaStore::MediaStore(QString root)
    : root_(std::move(root)) {}

bool MediaStore::prepare(QString* error) const {
    for (const QString& folder : kFolders) {
        if (!QDir(root_).mkpath(folder)) {
            *error = QStringLiteral("cannot create %1/%2").arg(root_, folder);
            return false;
        }
    }
    return true;
}

QImage MediaStore::fitted(const QImage& image, int side) {
    // Pictures already within the side are returned unchanged and never enlarged. A 4000×3000
    // picture fitted to 800 becomes 800×600.
    if (image.width() <= side && image.height() <= side) {
        return image;
    }
    return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

bool MediaStore::writeVersions(const QString& base, const QString& extension, const QImage& image,
                               const char* format) const {
    const std::pair<const char*, int> versions[] = {{"_thumb", kThumbSide},
                                                    {"_medium", kMediumSide}};
    for (const auto& [suffix, side] : versions) {
        if (!fitted(image, side).save(base + suffix + extension, format, kVersionQuality)) {
            return false;
        }
    }
    return true;
}

QString MediaStore::store(const QString& folder, const QByteArray& bytes) const {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    // The format comes from the bytes' content, not a name, and every other format, even one Qt
    // can read, is refused.
    if (format != "jpeg" && format != "png") {
        return {};
    }
    // The versions are made from the pixels as stored, without applying any EXIF orientation.
    reader.setAutoTransform(false);
    return storeDecoded(folder, bytes, reader.read(), format);
}

QString MediaStore::storeJpeg(const QString& folder, const QImage& image) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoding first gives storeDecoded original bytes to write alongside the decoded image.
    if (!image.save(&buffer, "JPEG", kVersionQuality)) {
        return {};
    }
    return storeDecoded(folder, bytes, image, "jpeg");
}

QString MediaStore::storeDecoded(const QString& folder, const QByteArray& bytes,
                                 const QImage& image, const QByteArray& format) const {
    if (!kFolders.contains(folder) || image.isNull()) {
        return {};
    }
    // The versions keep the original's format, so a PNG gets PNG versions.
    const QString extension = format == "png" ? ".png" : ".jpg";
    const QString name = SessionRegistry::newToken(16);
    const QString base = QDir(root_).filePath(folder + '/' + name);
    // The original is written first, then the _thumb and _medium versions; any failure returns
    // empty text.
    if (!writeFile(base + extension, bytes) ||
        !writeVersions(base, extension, image, format.constData())) {
        LOG_ERROR("cannot write picture {}", name.toStdString());
        return {};
    }
    return QStringLiteral("/media/%1/%2%3").arg(folder, name, extension);
}

QString MediaStore::fileFor(const QString& wirePath) const {
    static const QRegularExpression pattern(
        R"(^/media/(images|bodyparts|attachments)/([0-9a-f]{32}(?:_thumb|_medium)?\.(?:jpg|png))$)");
    const QRegularExpressionMatch match = pattern.match(wirePath);
    if (!match.hasMatch()) {
        return {};
    }
    const QString path = QDir(root_).filePath(match.captured(1) + '/' + match.captured(2));
    // A well-formed path whose file does not exist also yields empty text.
    return QFile::exists(path) ? path : QString();
}

} // namespace cutivo::platform

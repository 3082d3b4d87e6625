/*
 * Loads the body-map assets compiled into the Qt resource tree under ":/bodymap/". Meshes are read
 * from a compressed file, decoded by BMMeshCodec, expanded to a detail level and cached per model
 * number behind a mutex, so callers share one read-only object. Images and button rectangles are
 * read afresh on each call. Failures are logged and returned as null or empty values.
 */
#include "bodymap/qt/BodyMapResources.h"

#include "bodymap/BMMeshCodec.h"
#include "log/Log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <mutex>

namespace cutivo {

namespace {

std::optional<BMIndexedMesh> loadIndexedMesh(const QString& fileName) {
    QFile file(BodyMapResources::resourcePath(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_ERROR("Body mesh resource missing: {}", fileName.toStdString());
        return std::nullopt;
    }
    // The file holds qCompress output; the codec is given the uncompressed bytes.
    const QByteArray bytes = qUncompress(file.readAll());
    auto mesh = BMMeshCodec::decode(std::span(reinterpret_cast<const std::byte*>(bytes.constData()),
                                              std::size_t(bytes.size())));
    if (!mesh)
        LOG_ERROR("Body mesh resource unreadable: {}", fileName.toStdString());
    return mesh;
}

} // namespace

QString BodyMapResources::resourcePath(const QString& fileName) {
    return QStringLiteral(":/bodymap/") + fileName;
}

// The lock is held through the file read and decode, so concurrent first calls wait instead of
// decoding twice. A file that cannot be read is not cached and is tried again on the next call,
// while a level that cannot be expanded is cached as null.
std::shared_ptr<const BMMeshData> BodyMapResources::meshForModel(int modelNumber) {
    if (modelNumber == BMMeshModel::kUnitCube)
        return BMMeshData::unitCube();
    if (!BMMeshModel::isBodyModel(modelNumber))
        return nullptr;
    static std::mutex mutex;
    static std::map<int, std::shared_ptr<const BMMeshData>> meshes;
    const std::lock_guard lock(mutex);
    if (const auto found = meshes.find(modelNumber); found != meshes.end())
        return found->second;
    const bool male = BMMeshModel::isMaleModel(modelNumber);
    const auto indexed = loadIndexedMesh(male ? "body_male.cbm" : "body_female.cbm");
    if (!indexed)
        return nullptr;
    // Model numbers from kMaleReduced up take level 1 of the same file; lower numbers take level
    // 0.
    const bool reduced = modelNumber >= BMMeshModel::kMaleReduced;
    auto mesh = BMMeshCodec::expandLevel(*indexed, reduced ? 1 : 0);
    if (!mesh)
        LOG_ERROR("Body mesh level missing for model {}", modelNumber);
    meshes[modelNumber] = mesh;
    return mesh;
}

BMMeshModel BodyMapResources::createModel(int modelNumber) {
    return BMMeshModel::initWithModelNumber(modelNumber, meshForModel(modelNumber));
}

QImage BodyMapResources::colorMap(bool back) {
    return QImage(
        resourcePath(back ? "bodymap_male_back_colormap.png" : "bodymap_male_front_colormap.png"));
}

QImage BodyMapResources::bodyOutline(const QString& fileName) {
    QImage image(resourcePath(fileName));
    if (image.isNull())
        LOG_ERROR("Body outline missing: {}", fileName.toStdString());
    return image;
}

// Reads the one shared button file and keeps the entries whose "image" equals fileName; missing
// numeric fields read as 0.
QList<BodyPartButton> BodyMapResources::bodyPartButtons(const QString& fileName) {
    QFile file(resourcePath("body_part_buttons.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_ERROR("Body-part buttons missing");
        return {};
    }
    QList<BodyPartButton> buttons;
    const QJsonArray all = QJsonDocument::fromJson(file.readAll()).object()["buttons"].toArray();
    for (const auto& value : all) {
        const QJsonObject button = value.toObject();
        if (button["image"].toString() != fileName)
            continue;
        buttons.append(
            {button["tag"].toInt(), QRect(button["x"].toInt(), button["y"].toInt(),
                                          button["width"].toInt(), button["height"].toInt())});
    }
    return buttons;
}

} // namespace cutivo

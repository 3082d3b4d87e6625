/*
 * Loads markers from a JSON document shaped like {"markers": [...]}. read() opens the file and
 * checks its size, then hands the bytes to parse(). parse() validates the document and each entry,
 * stopping at the first problem with an empty entry list and a message naming the marker index.
 * Entries that gave only a point2D are flagged as needing placement. place() later turns them into
 * 3D markers through the mesh model and passes the other entries through unchanged, keeping their
 * order.
 */
#include "MarkerFile.h"

#include "bodymap/BMMeshModel.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace cutivo {

namespace {

// Bounds every coordinate's magnitude. For example, 10000 is accepted and 10000.5 is rejected.
constexpr double kMaxCoordinate = 1.0e4;

// Rejects non-numbers, NaN, infinities and values whose magnitude exceeds the limit. It writes out
// only on success.
bool readNumber(const QJsonValue& value, double limit, float& out) {
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::abs(number) > limit)
        return false;
    out = float(number);
    return true;
}

// Three bounded numbers, or none when the key is absent. False when present but malformed.
bool readTriple(const QJsonObject& object, const char* key, std::optional<glm::vec3>& out) {
    if (!object.contains(key))
        return true;
    const QJsonValue value = object[key];
    // The array must have exactly three elements. For example, [1, 2] or [1, 2, 3, 4] makes the
    // whole entry invalid.
    if (!value.isArray() || value.toArray().size() != 3)
        return false;
    const QJsonArray array = value.toArray();
    glm::vec3 v;
    for (int i = 0; i < 3; ++i)
        if (!readNumber(array[i], kMaxCoordinate, v[i]))
            return false;
    out = v;
    return true;
}

// Returns an empty string on success; otherwise it returns a message describing the first problem
// found.
QString readEntry(const QJsonValue& value, MarkerFile::Entry& entry) {
    if (!value.isObject())
        return QStringLiteral("not an object");
    const QJsonObject object = value.toObject();
    std::optional<glm::vec3> position, normal, point2D;
    if (!readTriple(object, "position", position) || !readTriple(object, "normal", normal) ||
        !readTriple(object, "point2D", point2D))
        return QStringLiteral("position, normal and point2D take three bounded numbers");
    if (!position && !point2D)
        return QStringLiteral("needs a position or a point2D");
    // The side must be exactly 1 or -1. For example, 0 or 0.5 is rejected.
    if (point2D && point2D->z != 1.0f && point2D->z != -1.0f)
        return QStringLiteral("the side of point2D is 1 (front) or -1 (back)");
    BMMarker& marker = entry.marker;
    marker.position = position.value_or(glm::vec3(0.0f));
    // A missing normal defaults to +Z, and a missing point2D defaults to zero.
    marker.normal = normal.value_or(glm::vec3(0.0f, 0.0f, 1.0f));
    marker.position2D = point2D.value_or(glm::vec3(0.0f));
    // Only entries without a 3D position need placing from their point2D.
    entry.needsPlacement = !position;
    if (object.contains("state")) {
        const QJsonValue state = object["state"];
        // 1.0 is accepted, while 0.5 or true is rejected before the value is converted to int.
        if (!state.isDouble() || (state.toDouble() != 0.0 && state.toDouble() != 1.0))
            return QStringLiteral("state is 0 or 1");
        marker.state = state.toInt();
    }
    // The radius must satisfy 0 < r ≤ 100. For example, 0 and 100.5 are rejected, while 100 is
    // accepted.
    if (object.contains("radius") &&
        (!readNumber(object["radius"], 100.0, marker.radius) || marker.radius <= 0.0f))
        return QStringLiteral("radius is a number above 0 and at most 100");
    return {};
}

} // namespace

MarkerFile::Result MarkerFile::parse(const QByteArray& json) {
    // The size and count limits are checked before parsing and before per-entry work.
    if (json.size() > kMaxBytes)
        return {{}, QStringLiteral("the file is larger than %1 bytes").arg(kMaxBytes)};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {{}, QStringLiteral("not JSON: %1").arg(parseError.errorString())};
    const QJsonValue markers = document.object()["markers"];
    if (!document.isObject() || !markers.isArray())
        return {{}, QStringLiteral("expected an object with a \"markers\" array")};
    const QJsonArray array = markers.toArray();
    if (array.size() > kMaxMarkers)
        return {{}, QStringLiteral("more than %1 markers").arg(kMaxMarkers)};
    Result result;
    result.entries.reserve(std::size_t(array.size()));
    for (qsizetype i = 0; i < array.size(); ++i) {
        Entry entry;
        // The first invalid entry discards every entry read so far. For example, "marker 2: state
        // is 0 or 1".
        if (const QString error = readEntry(array[i], entry); !error.isEmpty())
            return {{}, QStringLiteral("marker %1: %2").arg(i).arg(error)};
        result.entries.push_back(entry);
    }
    return result;
}

MarkerFile::Result MarkerFile::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("cannot open %1").arg(path)};
    if (file.size() > kMaxBytes)
        return {{}, QStringLiteral("the file is larger than %1 bytes").arg(kMaxBytes)};
    // Reads at most one byte more than the limit. A file that grew after the size check then still
    // exceeds kMaxBytes, and parse() rejects it.
    return parse(file.read(kMaxBytes + 1));
}

std::vector<BMMarker> MarkerFile::place(const std::vector<Entry>& entries,
                                        const BMMeshModel& model) {
    std::vector<BMMarker> markers;
    markers.reserve(entries.size());
    for (const Entry& entry : entries)
        markers.push_back(entry.needsPlacement ? model.convert2Dto3DForMarker(entry.marker)
                                               : entry.marker);
    return markers;
}

} // namespace cutivo

/*
 * Loads the body from a source folder in a fixed order. The OBJ mesh comes first, then the shape
 * targets that move its vertices, then the skeleton, whose joints are averaged from the moved
 * vertices, then the skin weights, normalised per vertex. Each reader fills the shared
 * MakeHumanBody. On its first failure it returns false with a message in error, and load then
 * stops and returns nothing. Because joints are placed after the targets, they follow the shaped
 * body.
 */
#include "MakeHumanBody.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace cutivo {

namespace {

// Vertices and texels are kept from every group so that OBJ indices stay valid, but only faces of
// the group named body become quads.
bool readObj(const QString& path, MakeHumanBody& body, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = "cannot read " + path;
        return false;
    }
    QTextStream in(&file);
    QString group;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        if (parts[0] == "v" && parts.size() >= 4) {
            body.positions.emplace_back(parts[1].toFloat(), parts[2].toFloat(), parts[3].toFloat());
        } else if (parts[0] == "vt" && parts.size() >= 3) {
            body.texels.emplace_back(parts[1].toFloat(), parts[2].toFloat());
        } else if (parts[0] == "g" && parts.size() >= 2) {
            group = parts[1];
        } else if (parts[0] == "f" && group == "body") {
            if (parts.size() != 5) {
                error = "body face is not a quad: " + line;
                return false;
            }
            MakeHumanBody::Quad quad{};
            for (int corner = 0; corner < 4; ++corner) {
                const QStringList ids = parts[corner + 1].split('/');
                // OBJ indices are 1-based. A corner written without a texel index gets texel -1.
                quad.positions[corner] = ids.value(0).toInt() - 1;
                quad.texels[corner] = ids.value(1).toInt() - 1;
            }
            body.quads.push_back(quad);
        }
    }
    return true;
}

// Each line holds a vertex index and an x, y, z offset, which is added times weight. With three
// targets each offset counts one third, so the result is their average. An index outside the
// loaded positions fails the whole load.
bool applyTarget(const QString& path, float weight, MakeHumanBody& body, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = "cannot read " + path;
        return false;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        const int index = parts.value(0).toInt();
        if (parts.size() < 4 || index < 0 || index >= int(body.positions.size())) {
            error = "bad target line in " + path + ": " + line;
            return false;
        }
        body.positions[std::size_t(index)] +=
            weight * glm::vec3(parts[1].toFloat(), parts[2].toFloat(), parts[3].toFloat());
    }
    return true;
}

QJsonObject readJson(const QString& path, QString& error) {
    QFile file(path);
    // Only a failed open sets error. Content that does not parse as a JSON object yields an empty
    // object.
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot read " + path;
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A joint is the mean of the listed vertices; an empty list places it at the origin.
glm::vec3 jointPosition(const MakeHumanBody& body, const QJsonArray& vertices) {
    glm::vec3 sum(0.0f);
    for (const auto& v : vertices)
        sum += body.positions[std::size_t(v.toInt())];
    return vertices.isEmpty() ? sum : sum / float(vertices.size());
}

bool readSkeleton(const QString& path, MakeHumanBody& body, QString& error) {
    const QJsonObject skeleton = readJson(path, error);
    if (!error.isEmpty())
        return false;
    const QJsonObject joints = skeleton["joints"].toObject();
    const QJsonObject bones = skeleton["bones"].toObject();
    // A bone without a parent field gets an empty parent. A head or tail naming no joint falls on
    // the origin.
    for (auto it = bones.begin(); it != bones.end(); ++it) {
        const QJsonObject bone = it.value().toObject();
        MakeHumanBody::Bone out;
        out.parent = bone["parent"].toString().toStdString();
        out.head = jointPosition(body, joints[bone["head"].toString()].toArray());
        out.tail = jointPosition(body, joints[bone["tail"].toString()].toArray());
        body.bones[it.key().toStdString()] = out;
    }
    return true;
}

bool readWeights(const QString& path, MakeHumanBody& body, QString& error) {
    const QJsonObject weights = readJson(path, error)["weights"].toObject();
    if (!error.isEmpty())
        return false;
    // weights maps each bone name to an array of [vertex, weight] pairs. influences is first reset
    // to one empty list per position.
    body.influences.assign(body.positions.size(), {});
    for (auto it = weights.begin(); it != weights.end(); ++it) {
        for (const auto& pair : it.value().toArray()) {
            const int vertex = pair.toArray()[0].toInt();
            // Pairs naming a vertex outside the mesh are dropped.
            if (vertex < 0 || vertex >= int(body.positions.size()))
                continue;
            body.influences[std::size_t(vertex)].push_back(
                {it.key().toStdString(), float(pair.toArray()[1].toDouble())});
        }
    }
    // Rescales each vertex's weights to sum to 1: weights of 0.6 and 0.2 become 0.75 and 0.25.
    for (auto& list : body.influences) {
        float total = 0.0f;
        for (const auto& influence : list)
            total += influence.weight;
        for (auto& influence : list)
            influence.weight /= total;
    }
    return true;
}

} // namespace

std::optional<MakeHumanBody> MakeHumanBody::load(const QString& folder, const QStringList& targets,
                                                 QString& error) {
    MakeHumanBody body;
    if (!readObj(folder + "/makehuman_hm08_base.obj", body, error))
        return std::nullopt;
    for (const QString& target : targets)
        if (!applyTarget(folder + "/targets/" + target, 1.0f / float(targets.size()), body, error))
            return std::nullopt;
    if (!readSkeleton(folder + "/default.mhskel", body, error) ||
        !readWeights(folder + "/default_weights.mhw", body, error))
        return std::nullopt;
    return body;
}

std::string MakeHumanBody::dominantBone(int vertex) const {
    std::string best;
    // Starting from zero with a strict comparison, the first of equally weighted bones wins, and a
    // vertex with no positive weight gives an empty string.
    float bestWeight = 0.0f;
    for (const auto& influence : influences[std::size_t(vertex)]) {
        if (influence.weight > bestWeight) {
            bestWeight = influence.weight;
            best = influence.bone;
        }
    }
    return best;
}

} // namespace cutivo

/*
 * Performs one Catmull-Clark step on the quad mesh and emits an indexed triangle mesh with two
 * index levels over shared vertices. The topology pass records each edge's faces and each vertex's
 * faces and neighbours. Face, edge and vertex points are then computed from the original
 * positions. The emit loop creates output vertices keyed so that texture seams split them, while a
 * separate point id joins the copies again for normals. Normalising runs before normals are
 * computed, and normals are accumulated over level 0 only.
 */
#include "BodySubdivider.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <limits>
#include <map>
#include <tuple>
#include <utility>

namespace cutivo {

namespace {

using EdgeKey = std::pair<int, int>;

// Orders the two ends so that an edge shared by two faces maps to the same key whichever way each
// face winds it.
EdgeKey edgeKey(int a, int b) {
    return a < b ? EdgeKey{a, b} : EdgeKey{b, a};
}

struct Topology {
    std::map<EdgeKey, std::vector<int>> edgeFaces;
    std::vector<std::vector<int>> vertexFaces;
    std::vector<std::vector<int>> vertexNeighbours;
};

// Neighbours are added only on an edge's first sighting, so each neighbour appears once per
// vertex. A vertex gets one vertexFaces entry per quad it is a corner of, since it starts exactly
// one of that quad's four edges.
Topology buildTopology(std::size_t vertexCount, const std::vector<MakeHumanBody::Quad>& quads) {
    Topology topology;
    topology.vertexFaces.resize(vertexCount);
    topology.vertexNeighbours.resize(vertexCount);
    for (int f = 0; f < int(quads.size()); ++f) {
        const auto& p = quads[std::size_t(f)].positions;
        for (int i = 0; i < 4; ++i) {
            const int a = p[std::size_t(i)], b = p[std::size_t((i + 1) % 4)];
            auto& faces = topology.edgeFaces[edgeKey(a, b)];
            if (faces.empty()) {
                topology.vertexNeighbours[std::size_t(a)].push_back(b);
                topology.vertexNeighbours[std::size_t(b)].push_back(a);
            }
            faces.push_back(f);
            topology.vertexFaces[std::size_t(a)].push_back(f);
        }
    }
    return topology;
}

} // namespace

BMIndexedMesh BodySubdivider::subdivide(const std::vector<glm::vec3>& positions,
                                        const std::vector<glm::vec2>& texels,
                                        const std::vector<MakeHumanBody::Quad>& quads) {
    const Topology topology = buildTopology(positions.size(), quads);

    std::vector<glm::vec3> facePoints(quads.size());
    for (std::size_t f = 0; f < quads.size(); ++f) {
        glm::vec3 sum(0.0f);
        for (const int v : quads[f].positions)
            sum += positions[std::size_t(v)];
        facePoints[f] = sum / 4.0f;
    }
    std::map<EdgeKey, glm::vec3> edgePoints;
    for (const auto& [key, faces] : topology.edgeFaces) {
        // mid is the sum of the two end positions, not their average. An edge shared by exactly
        // two faces becomes (a + b + f0 + f1) / 4. An edge with one face, or more than two,
        // becomes the plain midpoint.
        const glm::vec3 mid =
            (positions[std::size_t(key.first)] + positions[std::size_t(key.second)]);
        edgePoints[key] =
            faces.size() == 2
                ? (mid + facePoints[std::size_t(faces[0])] + facePoints[std::size_t(faces[1])]) /
                      4.0f
                : mid / 2.0f;
    }
    std::vector<glm::vec3> vertexPoints(positions.size());
    for (std::size_t v = 0; v < positions.size(); ++v) {
        const auto& faces = topology.vertexFaces[v];
        const auto& neighbours = topology.vertexNeighbours[v];
        // Any edge whose face count is not two marks the vertex as lying on a boundary or a
        // non-manifold edge.
        std::vector<int> boundaryNeighbours;
        for (const int n : neighbours)
            if (topology.edgeFaces.at(edgeKey(int(v), n)).size() != 2)
                boundaryNeighbours.push_back(n);
        // A vertex used by no quad keeps its position. A vertex with exactly two boundary
        // neighbours takes the boundary rule 3/4 p + 1/8 (n1 + n2). With any other count of
        // boundary neighbours it stays put.
        if (faces.empty()) {
            vertexPoints[v] = positions[v];
        } else if (!boundaryNeighbours.empty()) {
            glm::vec3 sum(0.0f);
            for (const int n : boundaryNeighbours)
                sum += positions[std::size_t(n)];
            vertexPoints[v] =
                boundaryNeighbours.size() == 2 ? 0.75f * positions[v] + 0.125f * sum : positions[v];
        } else {
            const float n = float(faces.size());
            glm::vec3 q(0.0f), r(0.0f);
            for (const int f : faces)
                q += facePoints[std::size_t(f)];
            for (const int nb : neighbours)
                r += (positions[v] + positions[std::size_t(nb)]) / 2.0f;
            q /= n;
            r /= float(neighbours.size());
            // Interior rule (Q + 2R + (n - 3) P) / n, with Q the mean face point and R the mean
            // edge midpoint. For a regular vertex of valence 4 this is (Q + 2R + P) / 4.
            vertexPoints[v] = (q + 2.0f * r + (n - 3.0f) * positions[v]) / n;
        }
    }

    BMIndexedMesh mesh;
    std::vector<int> positionIds; // a shared id per distinct surface point, for normals
    // vertexIds keys include texel ids, so a surface point on a texture seam gets one output
    // vertex per side. pointIds keys omit the texels, so those copies share one point id.
    std::map<std::tuple<int, int, int, int>, std::uint32_t> vertexIds;
    std::map<std::tuple<int, int, int, int>, int> pointIds;
    // The first tuple element tags the kind of point (0 corner, 1 edge, 2 face centre), so ids of
    // different kinds never collide.
    auto vertexFor = [&](std::tuple<int, int, int, int> point, std::tuple<int, int, int, int> key,
                         const glm::vec3& position, const glm::vec2& texel) {
        // A key seen before returns its existing index. Only a new key appends position, texel and
        // point id, which keeps the three arrays in step with mesh.positions.
        const auto [it, added] = vertexIds.try_emplace(key, std::uint32_t(mesh.positions.size()));
        if (added) {
            mesh.positions.push_back(position);
            mesh.texels.push_back(texel);
            const auto [pit, newPoint] = pointIds.try_emplace(point, int(pointIds.size()));
            positionIds.push_back(pit->second);
        }
        return it->second;
    };

    BMIndexedMesh::Level full, reduced;
    for (int f = 0; f < int(quads.size()); ++f) {
        const auto& quad = quads[std::size_t(f)];
        std::array<std::uint32_t, 4> corners{}, edges{};
        glm::vec2 faceTexel(0.0f);
        for (int i = 0; i < 4; ++i) {
            const int p = quad.positions[std::size_t(i)];
            const int t = quad.texels[std::size_t(i)];
            const int pNext = quad.positions[std::size_t((i + 1) % 4)];
            const int tNext = quad.texels[std::size_t((i + 1) % 4)];
            // The face centre's texel is the mean of the quad's four corner texels.
            faceTexel += texels[std::size_t(t)] / 4.0f;
            corners[std::size_t(i)] = vertexFor(
                {0, p, 0, 0}, {0, p, t, 0}, vertexPoints[std::size_t(p)], texels[std::size_t(t)]);
            const EdgeKey edge = edgeKey(p, pNext);
            const EdgeKey texelEdge = edgeKey(t, tNext);
            // The texel edge is packed as first * 65536 + second, which stays distinct while texel
            // ids are below 65536.
            edges[std::size_t(i)] = vertexFor(
                {1, edge.first, edge.second, 0},
                {1, edge.first, edge.second, texelEdge.first * 65536 + texelEdge.second},
                edgePoints.at(edge), (texels[std::size_t(t)] + texels[std::size_t(tNext)]) / 2.0f);
        }
        const std::uint32_t centre =
            vertexFor({2, f, 0, 0}, {2, f, 0, 0}, facePoints[std::size_t(f)], faceTexel);
        // Each corner, its next edge point, the centre and its previous edge point form one
        // smoothed quad. It is split into two triangles with the source winding, giving 8
        // triangles per source quad.
        for (std::size_t i = 0; i < 4; ++i) {
            const std::uint32_t previousEdge = edges[(i + 3) % 4];
            full.indices.insert(full.indices.end(), {corners[i], edges[i], centre});
            full.indices.insert(full.indices.end(), {corners[i], centre, previousEdge});
        }
        // The reduced level fans the four smoothed corners around the centre and leaves the edge
        // points unused.
        for (std::size_t i = 0; i < 4; ++i)
            reduced.indices.insert(reduced.indices.end(),
                                   {corners[i], corners[(i + 1) % 4], centre});
    }
    // Level 0 must be the full level, since computeNormals reads levels.front().
    mesh.levels = {std::move(full), std::move(reduced)};
    normalise(mesh);
    computeNormals(mesh, positionIds);
    return mesh;
}

void BodySubdivider::normalise(BMIndexedMesh& mesh) {
    // Divides by the y extent, with the origin at the box's x and z middle and its lowest y. A
    // body spanning y 0.2 to 2.0 and x -0.3 to 0.5 moves by (0.1, 0.2, z middle), then shrinks by
    // 1.8.
    glm::vec3 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
    for (const auto& p : mesh.positions) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    const float height = high.y - low.y;
    const glm::vec3 origin((low.x + high.x) / 2.0f, low.y, (low.z + high.z) / 2.0f);
    for (auto& p : mesh.positions)
        p = (p - origin) / height;
}

void BodySubdivider::computeNormals(BMIndexedMesh& mesh, const std::vector<int>& positionIds) {
    // The point count is the largest id plus one, so sums has one slot per shared surface point.
    int pointCount = 0;
    for (const int id : positionIds)
        pointCount = std::max(pointCount, id + 1);
    std::vector<glm::vec3> sums(std::size_t(pointCount), glm::vec3(0.0f));
    const auto& indices = mesh.levels.front().indices;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const glm::vec3& a = mesh.positions[indices[i]];
        // The unnormalised cross product is twice the triangle's area long, so each face counts by
        // its area. All seam copies of a point add into the same sum.
        const glm::vec3 n =
            glm::cross(mesh.positions[indices[i + 1]] - a, mesh.positions[indices[i + 2]] - a);
        for (std::size_t k = 0; k < 3; ++k)
            sums[std::size_t(positionIds[indices[i + k]])] += n;
    }
    mesh.normals.resize(mesh.positions.size());
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
        const glm::vec3& sum = sums[std::size_t(positionIds[v])];
        // A point that no triangle touches, or whose sums cancel, gets +z.
        mesh.normals[v] = glm::length(sum) > 0.0f ? glm::normalize(sum) : glm::vec3(0, 0, 1);
    }
}

} // namespace cutivo

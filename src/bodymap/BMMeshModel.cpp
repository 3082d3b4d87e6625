/*
 * Ties a shared body mesh to the 2D body map. initWithModelNumber picks the mesh and, for body
 * models only, the frame, presets, marker size and ray box. Map and body points convert through
 * the frame's scale, with x mirrored on the back side, and convert2Dto3DForMarker lifts a map
 * point onto the surface by casting a ray along z through the ray box.
 */
#include "bodymap/BMMeshModel.h"

#include "bodymap/BMRayTriangle.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace cutivo {

namespace {

constexpr float kMarkerSize = 0.03f;
constexpr float kRayBoxHalfSize = 5.0f;

// One empty mesh is shared by every model without a body, so m_mesh is never null and queries
// simply find nothing.
std::shared_ptr<const BMMeshData> emptyMesh() {
    static const auto empty = std::make_shared<const BMMeshData>(
        std::vector<float>{}, std::vector<float>{}, std::vector<float>{}, BMMapFrame{});
    return empty;
}

// glm indexes matrices column first, so taking m[c][row] over the four columns yields the row.
glm::vec4 matrixRow(const glm::mat4& m, int row) {
    return {m[0][row], m[1][row], m[2][row], m[3][row]};
}

} // namespace

BMMeshModel::BMMeshModel(std::shared_ptr<const BMMeshData> mesh)
    : m_mesh(std::move(mesh)) {}

bool BMMeshModel::isMaleModel(int modelNumber) {
    return modelNumber == kMaleFull || modelNumber == kMaleReduced;
}

bool BMMeshModel::isBodyModel(int modelNumber) {
    return modelNumber >= kMaleFull && modelNumber <= kFemaleReduced;
}

BMMeshModel BMMeshModel::initWithModelNumber(int modelNumber,
                                             std::shared_ptr<const BMMeshData> mesh) {
    if (modelNumber == kUnitCube)
        mesh = BMMeshData::unitCube();
    else if (!mesh || !isBodyModel(modelNumber))
        mesh = emptyMesh();
    BMMeshModel model(std::move(mesh));
    model.m_modelNumber = modelNumber;
    // The cube and unknown numbers stop here with zero marker size, a zero-sized ray box and
    // default frame and presets.
    if (!isBodyModel(modelNumber))
        return model;
    model.m_defaultMarkerSize = kMarkerSize;
    model.m_rayBoxMin = glm::vec3(-kRayBoxHalfSize);
    model.m_rayBoxMax = glm::vec3(kRayBoxHalfSize);
    model.m_frame2D = isMaleModel(modelNumber) ? BMMapFrame::male() : BMMapFrame::female();
    model.m_presets =
        isMaleModel(modelNumber) ? BMCameraPresets::male() : BMCameraPresets::female();
    return model;
}

float BMMeshModel::pixelToBody() const {
    return 1.0f / static_cast<float>(m_frame2D.bottomBoundary2D - m_frame2D.topBoundary2D);
}

// Example frame: centre x 200, top 0, bottom 1000, giving a scale of 1/1000. Pixel (300, 500)
// becomes (0.1, 0.5) on the front and (-0.1, 0.5) for zSide -1.
glm::vec2 BMMeshModel::convertImageXYtoMeshXY(int xi, int yi, int zSide) const {
    const float s = pixelToBody();
    float x = static_cast<float>(xi - m_frame2D.centerX2D) * s;
    if (zSide == -1)
        x = -x;
    const float y = static_cast<float>(m_frame2D.bottomBoundary2D - yi) * s;
    return {x, y};
}

// This inverts the conversion above: the sign of zn picks the mirrored side, so (-0.1, 0.5) with
// zn < 0 rounds back to (300, 500), and the result is clamped into the frame.
glm::ivec2 BMMeshModel::convertMeshXYtoImageXY(float xr, float yr, float zn) const {
    const float s = pixelToBody();
    const float x = zn < 0.0f ? -xr : xr;
    int xi = static_cast<int>(std::lround(x / s + static_cast<float>(m_frame2D.centerX2D)));
    int yi = static_cast<int>(std::lround(static_cast<float>(m_frame2D.bottomBoundary2D) - yr / s));
    yi = std::min(m_frame2D.bottomBoundary2D, yi);
    yi = std::max(m_frame2D.topBoundary2D, yi);
    xi = std::min(m_frame2D.rightBoundary2D, xi);
    xi = std::max(m_frame2D.leftBoundary2D, xi);
    return {xi, yi};
}

BMMarker BMMeshModel::convert3Dto2DForMarker(const BMMarker& marker) const {
    const glm::ivec2 image =
        convertMeshXYtoImageXY(marker.position.x, marker.position.y, marker.normal.z);
    BMMarker converted = marker;
    // The z of position2D records the side; a normal with z exactly 0 counts as front.
    converted.position2D = {static_cast<float>(image.x), static_cast<float>(image.y),
                            marker.normal.z >= 0.0f ? 1.0f : -1.0f};
    return converted;
}

BMMarker BMMeshModel::convert2Dto3DForMarker(const BMMarker& marker) const {
    const int zSide = static_cast<int>(marker.position2D.z);
    const glm::vec2 mesh = convertImageXYtoMeshXY(static_cast<int>(marker.position2D.x),
                                                  static_cast<int>(marker.position2D.y), zSide);
    // The ray crosses the whole depth of the ray box. Starting at the front for zSide >= 0, and at
    // the back otherwise, makes the nearest hit the surface facing that side.
    const glm::vec3 front(mesh.x, mesh.y, m_rayBoxMax.z);
    const glm::vec3 back(mesh.x, mesh.y, m_rayBoxMin.z);
    const BMRayHit hit =
        zSide >= 0 ? getIntersectionWithRay(front, back) : getIntersectionWithRay(back, front);
    BMMarker converted = marker;
    if (hit.success) {
        converted.position = hit.point;
        converted.normal = hit.normal;
    } else {
        // On a miss the marker stays at the map point on the z = 0 plane, facing its side.
        converted.position = {mesh.x, mesh.y, 0.0f};
        converted.normal = {0.0f, 0.0f, static_cast<float>(zSide)};
    }
    return converted;
}

BMRayHit BMMeshModel::getIntersectionWithRay(const glm::vec3& start,
                                             const glm::vec3& farPoint) const {
    // d spans start to far point, so the hierarchy's r < 1 cut drops hits beyond farPoint. The
    // normal is taken from the hit triangle's winding, not from the stored normals.
    const glm::vec3 d = farPoint - start;
    const auto hit = m_mesh->bvh().closestHit(start, d);
    if (!hit)
        return {};
    const std::size_t first = std::size_t(hit->triangle) * 3;
    return {start + hit->r * d,
            BMRayTriangle::unitNormal(m_mesh->vertex(first), m_mesh->vertex(first + 1),
                                      m_mesh->vertex(first + 2)),
            true};
}

int BMMeshModel::pointsInsideFrustumForProjMat(const glm::mat4& projection,
                                               const glm::mat4& view) const {
    const glm::mat4 m = projection * view;
    const glm::vec4 w = matrixRow(m, 3);
    // Clip space keeps -w <= x, y, z <= w, so each plane is row 3 plus or minus another row of
    // projection x view. A vertex is in view when all six plane values are >= 0.
    const std::array<glm::vec4, 6> planes = {w + matrixRow(m, 0), w - matrixRow(m, 0),
                                             w + matrixRow(m, 1), w - matrixRow(m, 1),
                                             w + matrixRow(m, 2), w - matrixRow(m, 2)};
    const float* p = m_mesh->positions();
    const int count = m_mesh->numberOfVertices();
    int inside = 0;
    // Shared corners count once per triangle, and an empty mesh gives 0.
    for (int i = 0; i < count; ++i, p += 3) {
        const bool isInside = std::all_of(planes.begin(), planes.end(), [p](const glm::vec4& pl) {
            return pl.x * p[0] + pl.y * p[1] + pl.z * p[2] + pl.w >= 0.0f;
        });
        inside += isInside ? 1 : 0;
    }
    return inside;
}

} // namespace cutivo

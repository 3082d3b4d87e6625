#pragma once

#include "bodymap/BMCameraPresets.h"
#include "bodymap/BMMapFrame.h"
#include "bodymap/BMMarker.h"
#include "bodymap/BMMeshData.h"
#include "bodymap/BMRayHit.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include <memory>
#include <vector>

namespace cutivo {

// One standing body (or the test cube) with its tie to the 2D body map, its camera presets
// and the geometric queries of the 3D view. Body coordinates: y from 0 (soles) to 1 (top of
// the head), x centred on 0 (the patient's left toward +x), the front toward +z.
class BMMeshModel {
public:
    static constexpr int kMaleFull = 1;
    static constexpr int kFemaleFull = 2;
    static constexpr int kMaleReduced = 3;
    static constexpr int kFemaleReduced = 4;
    static constexpr int kUnitCube = 5;

    // `mesh` is the body of models 1 to 4 (shared, never copied); model 5 uses the built-in
    // cube and ignores it. Without a mesh the model is empty: rays miss and nothing is in view.
    static BMMeshModel initWithModelNumber(int modelNumber,
                                           std::shared_ptr<const BMMeshData> mesh = nullptr);
    static bool isMaleModel(int modelNumber);
    static bool isBodyModel(int modelNumber);

    int modelNumber() const { return m_modelNumber; }
    int numberOfVertices() const { return m_mesh->numberOfVertices(); }
    float defaultMarkerSize() const { return m_defaultMarkerSize; }
    glm::vec3 rayBoxMin() const { return m_rayBoxMin; } // (minX, minY, minZ)
    glm::vec3 rayBoxMax() const { return m_rayBoxMax; } // (maxX, maxY, maxZ)
    const BMMapFrame& frame2D() const { return m_frame2D; }
    int leftBoundary2D() const { return m_frame2D.leftBoundary2D; }
    int rightBoundary2D() const { return m_frame2D.rightBoundary2D; }
    int topBoundary2D() const { return m_frame2D.topBoundary2D; }
    int bottomBoundary2D() const { return m_frame2D.bottomBoundary2D; }
    int centerX2D() const { return m_frame2D.centerX2D; }
    const BMCameraPresets& presets() const { return m_presets; }
    const float* positions() const { return m_mesh->positions(); }
    const float* texels() const { return m_mesh->texels(); }
    const float* normals() const { return m_mesh->normals(); }
    const BMMeshData& mesh() const { return *m_mesh; }
    // The same mesh, for holders that must keep it alive.
    const std::shared_ptr<const BMMeshData>& sharedMesh() const { return m_mesh; }

    std::vector<BMMarker>& markerArray() { return m_markerArray; }
    const std::vector<BMMarker>& markerArray() const { return m_markerArray; }

    glm::vec2 convertImageXYtoMeshXY(int xi, int yi, int zSide) const;
    glm::ivec2 convertMeshXYtoImageXY(float xr, float yr, float zn) const;
    BMMarker convert2Dto3DForMarker(const BMMarker& marker) const;
    BMMarker convert3Dto2DForMarker(const BMMarker& marker) const;

    // The nearest hit along start + r (far - start) with 0 <= r < 1.
    BMRayHit getIntersectionWithRay(const glm::vec3& start, const glm::vec3& farPoint) const;
    // Vertices (once per triangle corner) inside the frustum of projection x view.
    int pointsInsideFrustumForProjMat(const glm::mat4& projection, const glm::mat4& view) const;

private:
    explicit BMMeshModel(std::shared_ptr<const BMMeshData> mesh);
    float pixelToBody() const;

    std::shared_ptr<const BMMeshData> m_mesh;
    int m_modelNumber = 0;
    float m_defaultMarkerSize = 0.0f;
    glm::vec3 m_rayBoxMin{0.0f};
    glm::vec3 m_rayBoxMax{0.0f};
    BMMapFrame m_frame2D;
    BMCameraPresets m_presets;
    std::vector<BMMarker> m_markerArray;
};

} // namespace cutivo

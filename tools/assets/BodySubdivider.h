#pragma once

#include "MakeHumanBody.h"

#include "bodymap/BMIndexedMesh.h"

#include <vector>

namespace cutivo {

// One Catmull-Clark step over the body's quads. Level 0 (full) splits every quad into four
// smoothed quads of two triangles each (8 triangles per source quad); level 1 (reduced) keeps
// only the smoothed corners and the face point (4 triangles per source quad, half the
// vertices). Both levels share the vertices. Texels are interpolated linearly across each
// face so texture seams stay seams. Normals are area-weighted over the full level.
class BodySubdivider {
public:
    static constexpr int kFullTrianglesPerQuad = 8;
    static constexpr int kReducedTrianglesPerQuad = 4;

    static BMIndexedMesh subdivide(const std::vector<glm::vec3>& positions,
                                   const std::vector<glm::vec2>& texels,
                                   const std::vector<MakeHumanBody::Quad>& quads);
    // Scales and moves the mesh so that y spans 0 ... 1 and x and z are centred on 0.
    static void normalise(BMIndexedMesh& mesh);
    static void computeNormals(BMIndexedMesh& mesh, const std::vector<int>& positionIds);
};

} // namespace cutivo

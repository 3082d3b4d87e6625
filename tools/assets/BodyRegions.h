#pragma once

#include "ChartRenderer.h"
#include "MakeHumanBody.h"

#include <vector>

namespace cutivo {

// Which part of the body each source quad belongs to, from the bones that weigh on it, and the
// body site a triangle shows in a chart view.
class BodyRegions {
public:
    enum class Group {
        Head,
        Neck,
        UpperTrunk,
        LowerTrunk,
        Pelvis,
        Arm,
        Forearm,
        Hand,
        Thigh,
        Leg,
        Foot
    };

    BodyRegions(const MakeHumanBody& body, int trianglesPerQuad);

    Group groupOfTriangle(int triangle) const;
    // Body site code for the colour maps; `mesh` is the chart's mesh.
    int siteOfTriangle(int triangle, const BMMeshData& mesh, ChartRenderer::View view) const;
    static Group groupForBone(const std::string& bone);

private:
    std::vector<Group> m_quadGroups;
    int m_trianglesPerQuad;
};

} // namespace cutivo

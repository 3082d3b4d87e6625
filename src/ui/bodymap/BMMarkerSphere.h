#pragma once

#include <vector>

namespace cutivo {

// The marker shape: a unit sphere of 16 slices by 16 stacks as a plain triangle list (x, y, z
// per vertex), 480 triangles, the two polar caps as single triangles. Positions double as
// normals. Built once and shared.
class BMMarkerSphere {
public:
    static constexpr int kSlices = 16;
    static constexpr int kStacks = 16;

    static const std::vector<float>& positions();
    static int vertexCount() { return static_cast<int>(positions().size() / 3); }
};

} // namespace cutivo

#pragma once

#include "bodymap/BMMapFrame.h"
#include "bodymap/BMMeshData.h"

#include <QImage>
#include <QRect>

#include <functional>
#include <vector>

namespace cutivo {

// Orthographic software rendering of a body mesh onto the 2D chart grid. A pixel (col, row)
// samples the body point x = (col - centerX) / S, y = (bottom - row) / S with
// S = bottom - top, the inverse of the mesh model's chart conversion.
class ChartRenderer {
public:
    enum class View { Front, Back, LeftSide, RightSide };

    struct Layout {
        int width = 0;
        int height = 0;
        int top = 0;
        int bottom = 0;
        int centerX = 0;
    };

    ChartRenderer(const BMMeshData& mesh, Layout layout, View view);

    // Triangle index per pixel, -1 where no body is.
    int triangleAt(int col, int row) const;
    const Layout& layout() const { return m_layout; }

    // Flat colours: siteOf(triangle) gives a body site or -1; background and unsited triangles
    // keep `background`.
    QImage colorMap(const std::function<int(int triangle)>& siteOf, QRgb background) const;
    // Shaded body with its contour.
    QImage outline() const;
    // Bounding box of the pixels for which `accept(triangle, col)` holds; empty when none.
    QRect boundingBox(const std::function<bool(int triangle, int col)>& accept) const;

private:
    glm::vec3 project(const glm::vec3& p) const;
    void rasterise();

    const BMMeshData& m_mesh;
    Layout m_layout;
    View m_view;
    std::vector<int> m_triangles;
    std::vector<float> m_depth;
};

} // namespace cutivo

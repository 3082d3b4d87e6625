/*
 * Rasterises the mesh once, at construction, into a per-pixel triangle index backed by a depth
 * buffer, and every later image or query reads that grid. project maps a body point to pixel
 * column, row and a depth that grows toward the viewer. rasterise keeps the nearest triangle per
 * pixel. colorMap, outline and boundingBox then walk the grid. The renderer holds a reference to
 * the mesh, which outline reads again, so the mesh must outlive it.
 */
#include "ChartRenderer.h"

#include "bodymap/BodySite.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace cutivo {

namespace {

const QRgb kContour = qRgb(0x3a, 0x43, 0x50);
const QRgb kBackground = qRgb(0xff, 0xff, 0xff);

// Twice the signed area of triangle a, b, p; its sign tells which side of a→b the point p lies on.
float edge(const glm::vec2& a, const glm::vec2& b, const glm::vec2& p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

} // namespace

ChartRenderer::ChartRenderer(const BMMeshData& mesh, Layout layout, View view)
    : m_mesh(mesh)
    , m_layout(layout)
    , m_view(view) {
    rasterise();
}

glm::vec3 ChartRenderer::project(const glm::vec3& p) const {
    // s is pixels per body unit. With top 100 and bottom 1100, s = 1000, and a point at y = 0.5
    // lands on row 1100 - 500 = 600, because rows grow downward.
    const float s = float(m_layout.bottom - m_layout.top);
    const float row = float(m_layout.bottom) - p.y * s;
    const float cx = float(m_layout.centerX);
    // Each view returns a z that grows toward the viewer. The back mirrors x and depth. The side
    // views use body z for columns and body x for depth.
    switch (m_view) {
    case View::Front:
        return {cx + p.x * s, row, p.z};
    case View::Back:
        return {cx - p.x * s, row, -p.z};
    case View::LeftSide:
        return {cx - p.z * s, row, p.x};
    case View::RightSide:
        return {cx + p.z * s, row, -p.x};
    }
    return {};
}

void ChartRenderer::rasterise() {
    const std::size_t pixels = std::size_t(m_layout.width) * std::size_t(m_layout.height);
    m_triangles.assign(pixels, -1);
    m_depth.assign(pixels, std::numeric_limits<float>::lowest());
    for (std::size_t t = 0; t < m_mesh.triangleCount(); ++t) {
        const glm::vec3 a = project(m_mesh.vertex(t * 3));
        const glm::vec3 b = project(m_mesh.vertex(t * 3 + 1));
        const glm::vec3 c = project(m_mesh.vertex(t * 3 + 2));
        const glm::vec2 a2(a), b2(b), c2(c);
        const float area = edge(a2, b2, c2);
        // Degenerate triangles are skipped. Dividing by the signed area makes the weights positive
        // inside a triangle of either winding, so no face is culled.
        if (area == 0.0f)
            continue;
        // Pixel centres sit at integer coordinates. The box runs from the ceiling of the smallest
        // coordinate to the floor of the largest, clipped to the grid.
        const int x0 = std::max(0, int(std::ceil(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(m_layout.width - 1, int(std::floor(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, int(std::ceil(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(m_layout.height - 1, int(std::floor(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const glm::vec2 p{static_cast<float>(x), static_cast<float>(y)};
                const float wa = edge(b2, c2, p) / area;
                const float wb = edge(c2, a2, p) / area;
                const float wc = 1.0f - wa - wb;
                // Pixels exactly on an edge have a zero weight and still count as covered.
                if (wa < 0.0f || wb < 0.0f || wc < 0.0f)
                    continue;
                const float depth = wa * a.z + wb * b.z + wc * c.z;
                const std::size_t at =
                    std::size_t(y) * std::size_t(m_layout.width) + std::size_t(x);
                // The strict comparison keeps the earlier triangle when depths are equal.
                if (depth > m_depth[at]) {
                    m_depth[at] = depth;
                    m_triangles[at] = int(t);
                }
            }
        }
    }
}

int ChartRenderer::triangleAt(int col, int row) const {
    // Out-of-grid queries return -1, which lets outline probe the neighbours of border pixels.
    if (col < 0 || row < 0 || col >= m_layout.width || row >= m_layout.height)
        return -1;
    return m_triangles[std::size_t(row) * std::size_t(m_layout.width) + std::size_t(col)];
}

QImage ChartRenderer::colorMap(const std::function<int(int)>& siteOf, QRgb background) const {
    QImage image(m_layout.width, m_layout.height, QImage::Format_RGB32);
    for (int row = 0; row < m_layout.height; ++row) {
        for (int col = 0; col < m_layout.width; ++col) {
            const int triangle = triangleAt(col, row);
            // Pixels whose triangle siteOf maps to -1, or to a site with no colour, keep the
            // background.
            const int site = triangle < 0 ? -1 : siteOf(triangle);
            const auto color = BodySite::colorForBodySite(site);
            image.setPixel(col, row,
                           color ? qRgb(color->red, color->green, color->blue) : background);
        }
    }
    return image;
}

QImage ChartRenderer::outline() const {
    QImage image(m_layout.width, m_layout.height, QImage::Format_RGB32);
    const glm::vec3 light = glm::normalize(glm::vec3(-0.35f, 0.45f, 1.0f));
    for (int row = 0; row < m_layout.height; ++row) {
        for (int col = 0; col < m_layout.width; ++col) {
            const int triangle = triangleAt(col, row);
            if (triangle < 0) {
                // An empty pixel with a body pixel directly left, right, above or below becomes
                // part of a one-pixel contour.
                const bool nearBody =
                    triangleAt(col - 1, row) >= 0 || triangleAt(col + 1, row) >= 0 ||
                    triangleAt(col, row - 1) >= 0 || triangleAt(col, row + 1) >= 0;
                image.setPixel(col, row, nearBody ? kContour : kBackground);
                continue;
            }
            const std::size_t v = std::size_t(triangle) * 3;
            glm::vec3 n = glm::normalize(glm::cross(m_mesh.vertex(v + 1) - m_mesh.vertex(v),
                                                    m_mesh.vertex(v + 2) - m_mesh.vertex(v)));
            // Subtracting the projected origin removes the chart offset from the projected normal.
            // Dividing by s undoes the scale, and y is negated because rows grow downward, leaving
            // a view-space normal.
            const glm::vec3 p = project(n) - project(glm::vec3(0.0f));
            const float s = float(m_layout.bottom - m_layout.top);
            const glm::vec3 viewNormal(p.x / s, -p.y / s, p.z);
            // Lambert shading with a floor: shade runs from 0.55 for surfaces facing away to 1.0
            // for surfaces facing the light. That gives colours from (145, 140, 135) to (252, 240,
            // 230).
            const float shade = 0.55f + 0.45f * std::max(0.0f, glm::dot(viewNormal, light));
            image.setPixel(
                col, row,
                qRgb(int(236 * shade + 16), int(222 * shade + 18), int(210 * shade + 20)));
        }
    }
    return image;
}

QRect ChartRenderer::boundingBox(const std::function<bool(int, int)>& accept) const {
    QRect box;
    for (int row = 0; row < m_layout.height; ++row)
        for (int col = 0; col < m_layout.width; ++col) {
            const int triangle = triangleAt(col, row);
            // A default QRect is null, and uniting with it yields the other rectangle, so the box
            // starts at the first accepted pixel.
            if (triangle >= 0 && accept(triangle, col))
                box = box.united(QRect(col, row, 1, 1));
        }
    return box;
}

} // namespace cutivo

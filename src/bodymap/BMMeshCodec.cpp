/*
 * Serialises a BMIndexedMesh to a compact little-endian byte stream and back, and flattens one
 * level into per-corner float arrays. The stream holds the magic, version, vertex and level
 * counts, the position bounding box as floats, then 16-bit positions quantised within that box,
 * 16-bit signed normals and 16-bit texels. Each level follows with its map frame, index count and
 * indices, stored as 16-bit while there are at most 65536 vertices. Writer appends fields and
 * Reader consumes them with bounds checks. decode refuses a wrong header, an out-of-limit count, a
 * non-finite bound, an out-of-range index or trailing bytes.
 */
#include "bodymap/BMMeshCodec.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace cutivo {

namespace {

constexpr std::array<char, 4> kMagic = {'C', 'B', 'M', 'H'};
constexpr std::uint32_t kVersion = 1;
// Caps checked before decode allocates anything, so a header cannot make it reserve unbounded
// memory.
constexpr std::uint32_t kMaxVertices = 1u << 24;
constexpr std::uint32_t kMaxLevels = 8;
constexpr std::uint32_t kMaxIndices = 1u << 26;

class Writer {
public:
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::byte*>(data);
        m_out.insert(m_out.end(), p, p + size);
    }
    void u16(std::uint16_t v) {
        // Low byte first, matching Reader::u16.
        bytes(std::array<std::uint8_t, 2>{std::uint8_t(v), std::uint8_t(v >> 8)}.data(), 2);
    }
    void u32(std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            m_out.push_back(std::byte(v >> shift));
    }
    void f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    std::vector<std::byte> take() { return std::move(m_out); }

private:
    std::vector<std::byte> m_out;
};

class Reader {
public:
    explicit Reader(std::span<const std::byte> in)
        : m_in(in) {}
    // The read position never passes the end, so the subtraction cannot wrap.
    bool has(std::size_t size) const { return m_in.size() - m_at >= size; }
    bool u16(std::uint16_t& v) {
        if (!has(2))
            return false;
        v = std::uint16_t(std::uint16_t(m_in[m_at]) | std::uint16_t(m_in[m_at + 1]) << 8);
        m_at += 2;
        return true;
    }
    bool u32(std::uint32_t& v) {
        if (!has(4))
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(m_in[m_at + std::size_t(i)]) << (8 * i);
        m_at += 4;
        return true;
    }
    bool f32(float& v) {
        std::uint32_t bits;
        if (!u32(bits))
            return false;
        std::memcpy(&v, &bits, 4);
        // NaN and infinity are refused, so bounds that fail to read and bounds that are not finite
        // are treated alike.
        return std::isfinite(v);
    }
    bool atEnd() const { return m_at == m_in.size(); }

private:
    std::span<const std::byte> m_in;
    std::size_t m_at = 0;
};

// Maps value into the 0 to 65535 range across [low, high]. For example, 0.5 in [0, 2] gives 0.25 *
// 65535 = 16383.75, which rounds to 16384 and decodes to about 0.50001.
std::uint16_t quantise(float value, float low, float high) {
    const float range = high - low;
    // A flat axis (low equal to high) stores 0, which decodes back to low exactly.
    const float unit = range > 0.0f ? (value - low) / range : 0.0f;
    return static_cast<std::uint16_t>(std::lround(glm::clamp(unit, 0.0f, 1.0f) * 65535.0f));
}

float dequantise(std::uint16_t q, float low, float high) {
    return low + (high - low) * (static_cast<float>(q) / 65535.0f);
}

std::uint16_t quantiseSigned(float value) {
    // Components clamp to [-1, 1]; -0.5 becomes -16384 and is stored as its two's-complement bit
    // pattern.
    const auto q =
        static_cast<std::int16_t>(std::lround(glm::clamp(value, -1.0f, 1.0f) * 32767.0f));
    return static_cast<std::uint16_t>(q);
}

float dequantiseSigned(std::uint16_t q) {
    return static_cast<float>(static_cast<std::int16_t>(q)) / 32767.0f;
}

void writeFrame(Writer& w, const BMMapFrame& f) {
    // Signed frame values are written as their 32-bit patterns, and readFrame reinterprets them as
    // int32, so negative values survive the round trip.
    for (const int v :
         {f.leftBoundary2D, f.rightBoundary2D, f.topBoundary2D, f.bottomBoundary2D, f.centerX2D})
        w.u32(static_cast<std::uint32_t>(v));
}

bool readFrame(Reader& r, BMMapFrame& f) {
    std::array<std::uint32_t, 5> v{};
    for (auto& value : v)
        if (!r.u32(value))
            return false;
    f = {int(std::int32_t(v[0])), int(std::int32_t(v[1])), int(std::int32_t(v[2])),
         int(std::int32_t(v[3])), int(std::int32_t(v[4]))};
    return true;
}

} // namespace

std::vector<std::byte> BMMeshCodec::encode(const BMIndexedMesh& mesh) {
    Writer w;
    w.bytes(kMagic.data(), kMagic.size());
    w.u32(kVersion);
    const auto vertexCount = static_cast<std::uint32_t>(mesh.positions.size());
    w.u32(vertexCount);
    w.u32(static_cast<std::uint32_t>(mesh.levels.size()));
    // Starts at the float extremes so the first position sets both corners.
    glm::vec3 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
    for (const auto& p : mesh.positions) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    // With no positions the extremes would remain, so the box is zeroed instead.
    if (mesh.positions.empty())
        low = high = glm::vec3(0.0f);
    for (int axis = 0; axis < 3; ++axis)
        w.f32(low[axis]);
    for (int axis = 0; axis < 3; ++axis)
        w.f32(high[axis]);
    for (const auto& p : mesh.positions)
        for (int axis = 0; axis < 3; ++axis)
            w.u16(quantise(p[axis], low[axis], high[axis]));
    for (const auto& n : mesh.normals)
        for (int axis = 0; axis < 3; ++axis)
            w.u16(quantiseSigned(n[axis]));
    for (const auto& t : mesh.texels)
        for (int axis = 0; axis < 2; ++axis)
            w.u16(quantise(t[axis], 0.0f, 1.0f));
    // With at most 65536 vertices every valid index is at most 65535 and fits in 16 bits; decode
    // makes the same choice from the same count.
    const bool wide = vertexCount > 65536;
    for (const auto& level : mesh.levels) {
        writeFrame(w, level.frame2D);
        w.u32(static_cast<std::uint32_t>(level.indices.size()));
        for (const std::uint32_t index : level.indices) {
            if (wide)
                w.u32(index);
            else
                w.u16(static_cast<std::uint16_t>(index));
        }
    }
    return w.take();
}

std::optional<BMIndexedMesh> BMMeshCodec::decode(std::span<const std::byte> bytes) {
    if (bytes.size() < kMagic.size() ||
        std::memcmp(bytes.data(), kMagic.data(), kMagic.size()) != 0)
        return std::nullopt;
    Reader r(bytes.subspan(kMagic.size()));
    std::uint32_t version = 0, vertexCount = 0, levelCount = 0;
    if (!r.u32(version) || version != kVersion || !r.u32(vertexCount) ||
        vertexCount > kMaxVertices || !r.u32(levelCount) || levelCount > kMaxLevels)
        return std::nullopt;
    glm::vec3 low, high;
    for (int axis = 0; axis < 3; ++axis)
        if (!r.f32(low[axis]))
            return std::nullopt;
    for (int axis = 0; axis < 3; ++axis)
        if (!r.f32(high[axis]))
            return std::nullopt;
    // Each vertex takes 16 bytes (6 for position, 6 for normal, 4 for texel). One check covers
    // them all, which is why the reads below go unchecked.
    if (!r.has(std::size_t(vertexCount) * 16))
        return std::nullopt;
    BMIndexedMesh mesh;
    mesh.positions.resize(vertexCount);
    mesh.normals.resize(vertexCount);
    mesh.texels.resize(vertexCount);
    std::uint16_t q = 0;
    for (auto& p : mesh.positions)
        for (int axis = 0; axis < 3; ++axis) {
            r.u16(q);
            p[axis] = dequantise(q, low[axis], high[axis]);
        }
    for (auto& n : mesh.normals) {
        for (int axis = 0; axis < 3; ++axis) {
            r.u16(q);
            n[axis] = dequantiseSigned(q);
        }
        // Quantisation shortens normals slightly, so they are renormalised; a zero vector decodes
        // as +z.
        n = glm::length(n) > 0.0f ? glm::normalize(n) : glm::vec3(0.0f, 0.0f, 1.0f);
    }
    for (auto& t : mesh.texels)
        for (int axis = 0; axis < 2; ++axis) {
            r.u16(q);
            t[axis] = dequantise(q, 0.0f, 1.0f);
        }
    const bool wide = vertexCount > 65536;
    for (std::uint32_t l = 0; l < levelCount; ++l) {
        BMIndexedMesh::Level level;
        std::uint32_t indexCount = 0;
        // The index count must be a multiple of three and fully present before resize allocates
        // it.
        if (!readFrame(r, level.frame2D) || !r.u32(indexCount) || indexCount > kMaxIndices ||
            indexCount % 3 != 0 || !r.has(std::size_t(indexCount) * (wide ? 4 : 2)))
            return std::nullopt;
        level.indices.resize(indexCount);
        for (auto& index : level.indices) {
            if (wide) {
                r.u32(index);
            } else {
                r.u16(q);
                index = q;
            }
            // Every index is checked against the vertex count, so expandLevel can index the vertex
            // arrays without checks.
            if (index >= vertexCount)
                return std::nullopt;
        }
        mesh.levels.push_back(std::move(level));
    }
    // Any byte left after the last level rejects the whole stream.
    if (!r.atEnd())
        return std::nullopt;
    return mesh;
}

std::shared_ptr<const BMMeshData> BMMeshCodec::expandLevel(const BMIndexedMesh& mesh,
                                                           std::size_t level) {
    // A level past the end gives nullptr. Otherwise each index becomes its own vertex, so a level
    // of N indices yields 3N position and normal floats and 2N texel floats.
    if (level >= mesh.levels.size())
        return nullptr;
    const auto& indices = mesh.levels[level].indices;
    std::vector<float> positions, texels, normals;
    positions.reserve(indices.size() * 3);
    normals.reserve(indices.size() * 3);
    texels.reserve(indices.size() * 2);
    for (const std::uint32_t index : indices) {
        const glm::vec3& p = mesh.positions[index];
        const glm::vec3& n = mesh.normals[index];
        const glm::vec2& t = mesh.texels[index];
        positions.insert(positions.end(), {p.x, p.y, p.z});
        normals.insert(normals.end(), {n.x, n.y, n.z});
        texels.insert(texels.end(), {t.x, t.y});
    }
    return std::make_shared<const BMMeshData>(std::move(positions), std::move(texels),
                                              std::move(normals), mesh.levels[level].frame2D);
}

} // namespace cutivo

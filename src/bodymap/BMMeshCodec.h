#pragma once

#include "bodymap/BMIndexedMesh.h"
#include "bodymap/BMMeshData.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace cutivo {

// The compact binary form of the body meshes: little-endian, positions and texels quantised to
// 16 bits over their bounding box, normals to signed 16 bits, indices 16 or 32 bits wide.
class BMMeshCodec {
public:
    static std::vector<std::byte> encode(const BMIndexedMesh& mesh);
    // None when the bytes are not a well-formed mesh.
    static std::optional<BMIndexedMesh> decode(std::span<const std::byte> bytes);
    // One level expanded to a triangle list; none when the level does not exist.
    static std::shared_ptr<const BMMeshData> expandLevel(const BMIndexedMesh& mesh,
                                                         std::size_t level);
};

} // namespace cutivo

#pragma once

#include <QString>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cutivo {

// The MakeHuman base body with shape targets applied, its skeleton joints and skinning weights.
struct MakeHumanBody {
    struct Quad {
        std::array<int, 4> positions;
        std::array<int, 4> texels;
    };
    struct Bone {
        std::string parent;
        glm::vec3 head{0.0f};
        glm::vec3 tail{0.0f};
    };
    struct Influence {
        std::string bone;
        float weight;
    };

    std::vector<glm::vec3> positions; // every base vertex, helpers included
    std::vector<glm::vec2> texels;
    std::vector<Quad> quads; // the "body" group
    std::map<std::string, Bone> bones;
    std::vector<std::vector<Influence>> influences; // per base vertex, weights summing to 1

    // Loads the base mesh, applies each target with equal weight, places the joints and reads
    // the weights. Reports the first problem in `error`.
    static std::optional<MakeHumanBody> load(const QString& folder, const QStringList& targets,
                                             QString& error);
    // The bone with the largest weight on the vertex, or "" for none.
    std::string dominantBone(int vertex) const;
};

} // namespace cutivo

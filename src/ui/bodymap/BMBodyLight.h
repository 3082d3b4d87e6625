#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace cutivo {

// The one positional light of the body and marker shading, in eye coordinates, with the
// body's material. Values as the shading of the 3D body map defines them.
struct BMBodyLight {
    glm::vec4 position{0.3f, 0.3f, 1.0f, 1.0f};
    glm::vec3 spotDirection{0.0f};
    glm::vec4 ambient{80.0f / 255.0f, 80.0f / 255.0f, 80.0f / 255.0f, 1.0f};
    glm::vec4 diffuse{130.0f / 255.0f, 130.0f / 255.0f, 130.0f / 255.0f, 1.0f};
    glm::vec4 specular{20.0f / 255.0f, 20.0f / 255.0f, 20.0f / 255.0f, 0.5f};

    glm::vec4 bodyAmbient{1.0f, 0.8f, 0.6f, 1.0f};
    glm::vec4 bodyDiffuse{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 bodySpecular{1.0f, 0.9f, 0.8f, 1.0f};
    float bodyShininess = 4.0f;

    // Turns the light 0.5 rad about the vertical axis; the spot then points back at the origin.
    void rotate();
};

} // namespace cutivo

#pragma once

#include <QOpenGLExtraFunctions>
#include <QOpenGLVertexArrayObject>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace cutivo {

class BMGlSharedResources;
class BMMeshModel;
class BMViewController;
struct BMBodyLight;

// Draws one frame of the 3D body map in the current OpenGL 3.2 core context: the body with
// per-vertex lighting, the markers solid where the body does not hide them and then once more
// blended over everything, so markers behind the body show through. The shading and the vertex
// data come from the share group's BMGlSharedResources; the renderer owns only the vertex
// arrays that bind them in its context.
class BMBodyRenderer : protected QOpenGLExtraFunctions {
public:
    BMBodyRenderer() = default;
    BMBodyRenderer(const BMBodyRenderer&) = delete;
    BMBodyRenderer& operator=(const BMBodyRenderer&) = delete;
    ~BMBodyRenderer() = default;

    // Takes the shading, the body and the marker sphere of the current context's share group
    // (built there on first use) and binds them in vertex arrays. False (logged) when the
    // shading cannot be built.
    bool initialize(const BMMeshModel& model);
    bool isInitialized() const { return m_initialized; }
    // Viewport in device pixels; the controller's camera gives the matrices.
    void render(BMViewController& controller, int viewportWidth, int viewportHeight);
    // Frees the GPU objects; the context must be current.
    void release();

    // How many times this renderer was set up in a context.
    int setupCount() const { return m_setupCount; }

private:
    struct Material {
        glm::vec4 ambient, diffuse, specular, emissive;
        float shininess;
    };

    void setLightAndMaterial(const BMBodyLight& light, const Material& material);
    void setMatrices(const glm::mat4& modelView, const glm::mat4& projection);
    void drawBody(int vertexCount);
    void drawMarkers(BMViewController& controller, const glm::mat4& view,
                     const glm::mat4& projection);

    void bindAttributes(GLuint positions, GLuint normals);

    // Owned by the share group, which outlives this renderer's context.
    BMGlSharedResources* m_shared = nullptr;
    QOpenGLVertexArrayObject m_bodyVao;
    QOpenGLVertexArrayObject m_markerVao;
    int m_bodyVertexCount = 0;
    int m_sphereVertexCount = 0;
    int m_setupCount = 0;
    bool m_initialized = false;
};

} // namespace cutivo

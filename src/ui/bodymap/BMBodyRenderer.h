#pragma once

#include <QOpenGLBuffer>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <memory>
#include <tuple>

namespace cutivo {

class BMMeshModel;
class BMViewController;
struct BMBodyLight;

// Draws one frame of the 3D body map in the current OpenGL 3.2 core context: the body with
// per-vertex lighting, the markers solid where the body does not hide them and then once more
// blended over everything, so markers behind the body show through. Vertex data go to the GPU
// once, as static buffers.
class BMBodyRenderer : protected QOpenGLExtraFunctions {
public:
    BMBodyRenderer() = default;
    BMBodyRenderer(const BMBodyRenderer&) = delete;
    BMBodyRenderer& operator=(const BMBodyRenderer&) = delete;
    ~BMBodyRenderer() = default;

    // Compiles the shading and uploads the body and the marker sphere. False (logged) when the
    // shading cannot be built.
    bool initialize(const BMMeshModel& model);
    bool isInitialized() const { return m_initialized; }
    // Viewport in device pixels; the controller's camera gives the matrices.
    void render(BMViewController& controller, int viewportWidth, int viewportHeight);
    // Frees the GPU objects; the context must be current.
    void release();

    int uploadCount() const { return m_uploadCount; }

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

    std::unique_ptr<QOpenGLShaderProgram> m_program;
    QOpenGLVertexArrayObject m_bodyVao;
    QOpenGLVertexArrayObject m_markerVao;
    QOpenGLBuffer m_bodyPositions{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer m_bodyNormals{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer m_sphere{QOpenGLBuffer::VertexBuffer};
    int m_bodyVertexCount = 0;
    int m_sphereVertexCount = 0;
    int m_uploadCount = 0;
    bool m_initialized = false;
};

} // namespace cutivo

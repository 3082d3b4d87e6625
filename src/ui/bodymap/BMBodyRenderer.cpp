/*
 * Draws a body-map frame from GPU objects shared across the context's share group. initialize()
 * fetches the group's shading, body buffers and marker sphere and records them in two vertex
 * arrays owned here. render() clears the frame, draws the markers and then the body with depth
 * testing, and then draws the markers again, blended and without depth testing, so hidden markers
 * show through. Lighting and material go to uniforms before each draw. release() drops only the
 * vertex arrays, and render() draws nothing beyond the clear until initialize() has succeeded.
 */
#include "ui/bodymap/BMBodyRenderer.h"

#include "bodymap/BMMeshModel.h"
#include "ui/bodymap/BMGlSharedResources.h"
#include "ui/bodymap/BMViewController.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace cutivo {

namespace {

// The slots must match the ones the shared program binds before linking, so they are taken from
// there rather than chosen here.
constexpr int kPositionAttribute = BMGlSharedResources::kPositionAttribute;
constexpr int kNormalAttribute = BMGlSharedResources::kNormalAttribute;

} // namespace

bool BMBodyRenderer::initialize(const BMMeshModel& model) {
    initializeOpenGLFunctions();
    m_shared = BMGlSharedResources::forCurrentContext();
    if (!m_shared)
        return false;
    // body() uploads a mesh only the first time the share group meets it; later renderers of the
    // same mesh get the same buffers.
    const BMGlSharedResources::Body& body = m_shared->body(model);
    m_bodyVertexCount = body.vertexCount;
    m_bodyVao.create();
    m_bodyVao.bind();
    bindAttributes(body.positions, body.normals);
    m_bodyVao.release();

    // The unit sphere's positions are its normals too.
    m_sphereVertexCount = m_shared->sphereVertexCount();
    m_markerVao.create();
    m_markerVao.bind();
    bindAttributes(m_shared->sphere(), m_shared->sphere());
    m_markerVao.release();
    // The array-buffer binding is not part of vertex-array state, so it is reset by hand after
    // both arrays are recorded.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Counts only successful setups: the early return above leaves it unchanged.
    ++m_setupCount;
    m_initialized = true;
    return true;
}

void BMBodyRenderer::bindAttributes(GLuint positions, GLuint normals) {
    // Each buffer holds tightly packed x, y, z floats (stride 0, offset 0). Binding happens while
    // a vertex array is bound, so the buffer-to-slot pairing is stored in that array.
    for (const auto& [buffer, attribute] :
         {std::pair{positions, kPositionAttribute}, std::pair{normals, kNormalAttribute}}) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glEnableVertexAttribArray(GLuint(attribute));
        glVertexAttribPointer(GLuint(attribute), 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    }
}

void BMBodyRenderer::release() {
    if (!m_initialized)
        return;
    // The shading and the buffers stay with the share group for the other views.
    m_bodyVao.destroy();
    m_markerVao.destroy();
    // With the pointer and flag cleared, render() only clears the frame, and a later initialize()
    // fetches the group's resources again.
    m_shared = nullptr;
    m_initialized = false;
}

void BMBodyRenderer::setMatrices(const glm::mat4& modelView, const glm::mat4& projection) {
    // Locations are looked up by name on each call and need the program bound, which render() does
    // before either pass.
    glUniformMatrix4fv(m_shared->program().uniformLocation("modelView"), 1, GL_FALSE,
                       glm::value_ptr(modelView));
    glUniformMatrix4fv(m_shared->program().uniformLocation("projection"), 1, GL_FALSE,
                       glm::value_ptr(projection));
}

void BMBodyRenderer::setLightAndMaterial(const BMBodyLight& light, const Material& material) {
    const auto set4 = [this](const char* name, const glm::vec4& v) {
        glUniform4fv(m_shared->program().uniformLocation(name), 1, glm::value_ptr(v));
    };
    set4("lightPosition", light.position);
    set4("lightAmbient", light.ambient);
    set4("lightDiffuse", light.diffuse);
    set4("lightSpecular", light.specular);
    set4("materialAmbient", material.ambient);
    set4("materialDiffuse", material.diffuse);
    set4("materialSpecular", material.specular);
    set4("materialEmissive", material.emissive);
    glUniform1f(m_shared->program().uniformLocation("shininess"), material.shininess);
}

void BMBodyRenderer::drawBody(int vertexCount) {
    m_bodyVao.bind();
    glDrawArrays(GL_TRIANGLES, 0, vertexCount);
    m_bodyVao.release();
}

void BMBodyRenderer::drawMarkers(BMViewController& controller, const glm::mat4& view,
                                 const glm::mat4& projection) {
    const BMBodyLight& light = controller.light();
    m_markerVao.bind();
    int currentState = -1;
    for (const BMMarker& marker : controller.markers()) {
        // Uniforms are re-sent only when a marker's state differs from the previous one;
        // currentState starts at -1 so the first marker always sends them.
        const int state = marker.state == BMMarker::kSelected ? 1 : 0;
        if (state != currentState) {
            const glm::vec4 c =
                state == 1 ? controller.markerColorSelected() : controller.markerColorUnselected();
            // Ambient, diffuse and emissive all take the marker colour, with no specular and
            // shininess 1. The shader writes materialDiffuse.a as the output alpha, so the
            // colour's alpha is what the overlay pass blends with.
            setLightAndMaterial(light, {c, c, glm::vec4(0.0f), c, 1.0f});
            currentState = state;
        }
        const float s = controller.markerScale(marker);
        // Translate then scale: the unit sphere is centred on the marker in view space and scaled
        // about its own centre. s changes from frame to frame because markerScale() pulses with
        // time.
        const glm::mat4 modelView = glm::scale(glm::translate(view, marker.position), glm::vec3(s));
        setMatrices(modelView, projection);
        glDrawArrays(GL_TRIANGLES, 0, m_sphereVertexCount);
    }
    m_markerVao.release();
}

void BMBodyRenderer::render(BMViewController& controller, int viewportWidth, int viewportHeight) {
    glViewport(0, 0, viewportWidth, viewportHeight);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The clear runs even when uninitialized, so the view shows white rather than leftover
    // content.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!m_initialized)
        return;
    QOpenGLShaderProgram& program = m_shared->program();
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    BMCamera& camera = controller.camera();
    const glm::mat4 view = camera.getModelViewMatrix();
    const glm::mat4 projection = camera.getProjectionMatrix();
    program.bind();

    // Opaque pass: markers, then the body, depth-tested.
    // The framebuffer keeps the opaque alpha of the clear, so the window shows the picture as
    // drawn.
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ZERO, GL_ONE);
    glEnable(GL_DEPTH_TEST);
    // Markers go first; the body drawn next replaces only those marker fragments that lie behind
    // its surface.
    drawMarkers(controller, view, projection);
    const BMBodyLight& light = controller.light();
    setLightAndMaterial(light, {light.bodyAmbient, light.bodyDiffuse, light.bodySpecular,
                                glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), light.bodyShininess});
    setMatrices(view, projection);
    drawBody(m_bodyVertexCount);

    // Overlay pass: every marker again, blended by its alpha over whatever hides it.
    glDisable(GL_DEPTH_TEST);
    // Colour is alpha-blended, while destination alpha is kept as it is (ZERO, ONE), so the
    // framebuffer stays opaque as the clear left it.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    drawMarkers(controller, view, projection);
    program.release();
}

} // namespace cutivo

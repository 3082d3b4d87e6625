#include "ui/bodymap/BMBodyRenderer.h"

#include "bodymap/BMMeshModel.h"
#include "log/Log.h"
#include "ui/bodymap/BMMarkerSphere.h"
#include "ui/bodymap/BMViewController.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace cutivo {

namespace {

constexpr int kPositionAttribute = 0;
constexpr int kNormalAttribute = 1;

// Per-vertex lighting with one positional light in eye coordinates, one-sided.
const char* const kVertexShader = R"(#version 150 core
in vec3 position;
in vec3 normal;
uniform mat4 modelView;
uniform mat4 projection;
uniform vec4 lightPosition;
uniform vec4 lightAmbient;
uniform vec4 lightDiffuse;
uniform vec4 lightSpecular;
uniform vec4 materialAmbient;
uniform vec4 materialDiffuse;
uniform vec4 materialSpecular;
uniform vec4 materialEmissive;
uniform float shininess;
out vec4 shade;
void main() {
    vec4 eye = modelView * vec4(position, 1.0);
    vec3 n = normalize(mat3(modelView) * normal);
    vec3 toLight = normalize(lightPosition.xyz - eye.xyz * lightPosition.w);
    float diffuse = max(dot(n, toLight), 0.0);
    vec3 halfway = normalize(toLight + vec3(0.0, 0.0, 1.0));
    float specular = diffuse > 0.0 ? pow(max(dot(n, halfway), 0.0), shininess) : 0.0;
    vec3 rgb = materialEmissive.rgb + lightAmbient.rgb * materialAmbient.rgb
             + diffuse * lightDiffuse.rgb * materialDiffuse.rgb
             + specular * lightSpecular.rgb * materialSpecular.rgb;
    shade = vec4(min(rgb, vec3(1.0)), materialDiffuse.a);
    gl_Position = projection * eye;
}
)";

const char* const kFragmentShader = R"(#version 150 core
in vec4 shade;
out vec4 fragColor;
void main() {
    fragColor = shade;
}
)";

} // namespace

bool BMBodyRenderer::initialize(const BMMeshModel& model) {
    initializeOpenGLFunctions();
    m_program = std::make_unique<QOpenGLShaderProgram>();
    m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader);
    m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader);
    m_program->bindAttributeLocation("position", kPositionAttribute);
    m_program->bindAttributeLocation("normal", kNormalAttribute);
    if (!m_program->link()) {
        LOG_ERROR("Body map shading failed: {}", m_program->log().toStdString());
        m_program.reset();
        return false;
    }

    m_bodyVertexCount = model.numberOfVertices();
    const int bodyBytes = m_bodyVertexCount * 3 * int(sizeof(float));
    m_bodyVao.create();
    m_bodyVao.bind();
    for (auto [buffer, data, attribute] :
         {std::tuple{&m_bodyPositions, model.positions(), kPositionAttribute},
          std::tuple{&m_bodyNormals, model.normals(), kNormalAttribute}}) {
        buffer->create();
        buffer->setUsagePattern(QOpenGLBuffer::StaticDraw);
        buffer->bind();
        buffer->allocate(data, bodyBytes);
        glEnableVertexAttribArray(GLuint(attribute));
        glVertexAttribPointer(GLuint(attribute), 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    }
    m_bodyVao.release();

    // The unit sphere's positions are its normals too.
    const std::vector<float>& sphere = BMMarkerSphere::positions();
    m_sphereVertexCount = BMMarkerSphere::vertexCount();
    m_markerVao.create();
    m_markerVao.bind();
    m_sphere.create();
    m_sphere.setUsagePattern(QOpenGLBuffer::StaticDraw);
    m_sphere.bind();
    m_sphere.allocate(sphere.data(), int(sphere.size() * sizeof(float)));
    for (const int attribute : {kPositionAttribute, kNormalAttribute}) {
        glEnableVertexAttribArray(GLuint(attribute));
        glVertexAttribPointer(GLuint(attribute), 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    }
    m_markerVao.release();
    ++m_uploadCount;
    m_initialized = true;
    return true;
}

void BMBodyRenderer::release() {
    if (!m_initialized)
        return;
    m_bodyVao.destroy();
    m_markerVao.destroy();
    m_bodyPositions.destroy();
    m_bodyNormals.destroy();
    m_sphere.destroy();
    m_program.reset();
    m_initialized = false;
}

void BMBodyRenderer::setMatrices(const glm::mat4& modelView, const glm::mat4& projection) {
    glUniformMatrix4fv(m_program->uniformLocation("modelView"), 1, GL_FALSE,
                       glm::value_ptr(modelView));
    glUniformMatrix4fv(m_program->uniformLocation("projection"), 1, GL_FALSE,
                       glm::value_ptr(projection));
}

void BMBodyRenderer::setLightAndMaterial(const BMBodyLight& light, const Material& material) {
    const auto set4 = [this](const char* name, const glm::vec4& v) {
        glUniform4fv(m_program->uniformLocation(name), 1, glm::value_ptr(v));
    };
    set4("lightPosition", light.position);
    set4("lightAmbient", light.ambient);
    set4("lightDiffuse", light.diffuse);
    set4("lightSpecular", light.specular);
    set4("materialAmbient", material.ambient);
    set4("materialDiffuse", material.diffuse);
    set4("materialSpecular", material.specular);
    set4("materialEmissive", material.emissive);
    glUniform1f(m_program->uniformLocation("shininess"), material.shininess);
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
        const int state = marker.state == BMMarker::kSelected ? 1 : 0;
        if (state != currentState) {
            const glm::vec4 c =
                state == 1 ? controller.markerColorSelected() : controller.markerColorUnselected();
            setLightAndMaterial(light, {c, c, glm::vec4(0.0f), c, 1.0f});
            currentState = state;
        }
        const float s = controller.markerScale(marker);
        const glm::mat4 modelView = glm::scale(glm::translate(view, marker.position), glm::vec3(s));
        setMatrices(modelView, projection);
        glDrawArrays(GL_TRIANGLES, 0, m_sphereVertexCount);
    }
    m_markerVao.release();
}

void BMBodyRenderer::render(BMViewController& controller, int viewportWidth, int viewportHeight) {
    glViewport(0, 0, viewportWidth, viewportHeight);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!m_initialized)
        return;
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    BMCamera& camera = controller.camera();
    const glm::mat4 view = camera.getModelViewMatrix();
    const glm::mat4 projection = camera.getProjectionMatrix();
    m_program->bind();

    // Opaque pass: markers, then the body, depth-tested.
    // The framebuffer keeps the opaque alpha of the clear, so the window shows the picture as
    // drawn.
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ZERO, GL_ONE);
    glEnable(GL_DEPTH_TEST);
    drawMarkers(controller, view, projection);
    const BMBodyLight& light = controller.light();
    setLightAndMaterial(light, {light.bodyAmbient, light.bodyDiffuse, light.bodySpecular,
                                glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), light.bodyShininess});
    setMatrices(view, projection);
    drawBody(m_bodyVertexCount);

    // Overlay pass: every marker again, blended by its alpha over whatever hides it.
    glDisable(GL_DEPTH_TEST);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    drawMarkers(controller, view, projection);
    m_program->release();
}

} // namespace cutivo

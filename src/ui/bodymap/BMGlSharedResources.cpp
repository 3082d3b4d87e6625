/*
 * Keeps one shading program, one marker-sphere buffer and a set of body-mesh buffers per OpenGL
 * share group, in a static map from group to object. forCurrentContext() finds or builds the entry
 * for the current context's group, and that entry is deleted when the group emits destroyed.
 * build() compiles and links the program and uploads the sphere. body() uploads each distinct mesh
 * once, keyed by its shared mesh data. Attribute slots are bound before linking, so every renderer
 * can rely on the fixed slot constants.
 */
#include "ui/bodymap/BMGlSharedResources.h"

#include "bodymap/BMMeshModel.h"
#include "log/Log.h"
#include "ui/bodymap/BMMarkerSphere.h"

#include <QHash>
#include <QOpenGLContext>

namespace cutivo {

namespace {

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

// The fragment stage passes the interpolated per-vertex colour through unchanged, so all lighting
// is computed per vertex.
const char* const kFragmentShader = R"(#version 150 core
in vec4 shade;
out vec4 fragColor;
void main() {
    fragColor = shade;
}
)";

// Main thread only, as every view.
QHash<QOpenGLContextGroup*, BMGlSharedResources*>& groups() {
    static QHash<QOpenGLContextGroup*, BMGlSharedResources*> byGroup;
    return byGroup;
}

} // namespace

BMGlSharedResources* BMGlSharedResources::forCurrentContext() {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context) {
        LOG_ERROR("Body map resources asked without an OpenGL context");
        return nullptr;
    }
    QOpenGLContextGroup* group = context->shareGroup();
    // value() gives null for an unknown group, which falls through to building a new entry.
    if (BMGlSharedResources* known = groups().value(group))
        return known;
    // The unique_ptr frees the object if build() fails, so a failed group is not recorded and the
    // next call tries again.
    std::unique_ptr<BMGlSharedResources> made(new BMGlSharedResources);
    if (!made->build())
        return nullptr;
    // The group frees its GPU objects with its last context; only the bookkeeping is left.
    QObject::connect(group, &QObject::destroyed, [group] { delete groups().take(group); });
    // Inserted only after a successful build; the destroyed handler takes the entry out of the map
    // and deletes it.
    groups().insert(group, made.get());
    return made.release();
}

const BMGlSharedResources* BMGlSharedResources::of(QOpenGLContextGroup* group) {
    return groups().value(group);
}

int BMGlSharedResources::groupCount() {
    return int(groups().size());
}

bool BMGlSharedResources::build() {
    initializeOpenGLFunctions();
    m_program = std::make_unique<QOpenGLShaderProgram>();
    m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader);
    m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader);
    // Slots bound before link() take effect at link time, so the program matches
    // kPositionAttribute and kNormalAttribute.
    m_program->bindAttributeLocation("position", kPositionAttribute);
    m_program->bindAttributeLocation("normal", kNormalAttribute);
    if (!m_program->link()) {
        LOG_ERROR("Body map shading failed: {}", m_program->log().toStdString());
        return false;
    }
    const std::vector<float>& sphere = BMMarkerSphere::positions();
    // Three floats per vertex: the 480-triangle sphere is 1440 vertices, or 4320 floats.
    m_sphere = staticBuffer(sphere.data(), int(sphere.size()));
    m_sphereVertexCount = BMMarkerSphere::vertexCount();
    // The sphere counts as one upload and each new mesh as one more, so a group that has drawn a
    // single mesh reports 2.
    ++m_uploadCount;
    return true;
}

GLuint BMGlSharedResources::staticBuffer(const float* data, int floatCount) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Size is in bytes; for example, a 1,000-vertex mesh is 3,000 floats, which is 12,000 bytes
    // with 4-byte floats.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(floatCount) * GLsizeiptr(sizeof(float)), data,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return buffer;
}

const BMGlSharedResources::Body& BMGlSharedResources::body(const BMMeshModel& model) {
    const std::shared_ptr<const BMMeshData>& mesh = model.sharedMesh();
    // Looked up by the address of the shared mesh; a hit returns the stored buffers without
    // uploading anything.
    if (const auto found = m_bodies.find(mesh.get()); found != m_bodies.end())
        return found->second.second;
    Body body;
    body.vertexCount = model.numberOfVertices();
    body.positions = staticBuffer(model.positions(), body.vertexCount * 3);
    body.normals = staticBuffer(model.normals(), body.vertexCount * 3);
    ++m_uploadCount;
    // The entry keeps a shared_ptr to the mesh so the key address stays in use. The returned
    // reference stays valid because std::map does not move its nodes on insert.
    return m_bodies.emplace(mesh.get(), std::pair{mesh, body}).first->second.second;
}

} // namespace cutivo

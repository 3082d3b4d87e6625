#pragma once

#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>

#include <map>
#include <memory>

class QOpenGLContextGroup;

namespace cutivo {

class BMMeshData;
class BMMeshModel;

// The GPU objects every body-map view of one OpenGL share group draws from: the compiled
// shading, the marker sphere and the body meshes. Views whose contexts share objects compile
// and upload these once; each view keeps only its own vertex arrays, which contexts do not
// share. The objects live as long as their share group and are dropped when it goes (its
// contexts have freed them by then). The views draw in the program's one off-screen context,
// so a body map opened again starts without compiling or uploading anything.
class BMGlSharedResources : protected QOpenGLExtraFunctions {
public:
    static constexpr int kPositionAttribute = 0;
    static constexpr int kNormalAttribute = 1;

    struct Body {
        GLuint positions = 0;
        GLuint normals = 0;
        int vertexCount = 0;
    };

    // The resources of the current context's share group, made on first use. Null (logged)
    // when the shading cannot be built or no context is current.
    static BMGlSharedResources* forCurrentContext();
    // The resources a share group holds, or null; nothing is made.
    static const BMGlSharedResources* of(QOpenGLContextGroup* group);
    // How many share groups hold resources now.
    static int groupCount();

    BMGlSharedResources(const BMGlSharedResources&) = delete;
    BMGlSharedResources& operator=(const BMGlSharedResources&) = delete;
    ~BMGlSharedResources() = default;

    QOpenGLShaderProgram& program() { return *m_program; }
    GLuint sphere() const { return m_sphere; }
    int sphereVertexCount() const { return m_sphereVertexCount; }
    // The body's buffers, uploaded when the group first draws this mesh.
    const Body& body(const BMMeshModel& model);
    // Meshes and spheres sent to the GPU by this group so far.
    int uploadCount() const { return m_uploadCount; }

private:
    BMGlSharedResources() = default;
    bool build();
    GLuint staticBuffer(const float* data, int floatCount);

    std::unique_ptr<QOpenGLShaderProgram> m_program;
    GLuint m_sphere = 0;
    int m_sphereVertexCount = 0;
    // Keyed by the mesh, which is kept alive so its address cannot be taken by another.
    std::map<const BMMeshData*, std::pair<std::shared_ptr<const BMMeshData>, Body>> m_bodies;
    int m_uploadCount = 0;
};

} // namespace cutivo

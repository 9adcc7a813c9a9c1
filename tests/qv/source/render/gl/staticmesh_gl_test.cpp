// Static meshes on a headless context: the draw calls of the sphere tree
// (merged ranges, wholly inside, one node, 32-bit indices), stream flags,
// attribute binding (missing attributes, "tex3", half floats) and buffers
// shared by copies.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "render/effectmaterial.h"
#include "render/graphics.h"
#include "render/multistreamstaticmesh.h"
#include "rendertestkinds.h"
#include "scene/camera.h"
#include "scene/materialrepository.h"
#include "scene/model.h"
#include "support/effects/meshmodels.h"
#include "support/gl/glcalls.h"
#include "support/gl/headlessgl.h"

namespace {

using meshtest::Position;
using ModelTool::StaticSurfaceDescription;
using ModelTool::VertexElementDescription;
using Qv::MultiStreamStaticMesh;
using Qv::u32;
using zztest::gl::DrawElementsCall;
using zztest::gl::HeadlessContext;

// A triangle in front of the camera at z = -5 (the camera looks down -z).
const std::vector<Position> front = {{{-1, -1, -5}}, {{1, -1, -5}}, {{0, 1, -5}}};

// Node spheres, in view space (the camera at the origin, looking down -z).
const float inside[4] = {0, 0, -5, 0.5f};
// At depth 5 this sphere lies a hundred units to the right with a radius of 0.5, far beyond the
// side of the view, so a node that has it is culled.
const float outside[4] = {100, 0, -5, 0.5f};
// Centred on the camera with radius 10, this sphere holds the whole triangle yet cuts the planes
// of the view. It is neither inside nor outside, which forces the walk on to the node's children.
const float crossing[4] = {0, 0, 0, 10};

void setSphere(ModelTool::MeshNodeRecordDescription& node, const float* sphere)
{
    std::copy(sphere, sphere + 4, node.sphere);
}

// 90 indices over the triangle and the tree: root [0, 90) with its second
// child 4; node 1 [0, 60) with its second child 3; leaves 2 [0, 30),
// 3 [30, 60) and 4 [60, 90).
StaticSurfaceDescription treeSurface(const float* one, const float* two, const float* three, const float* four,
                                     Qv::u8 indexType = 1)
{
    // The same triangle is repeated thirty times, so every leaf range draws the same picture. The
    // tree tests therefore tell the ranges apart by the count and offset of the recorded calls,
    // not by pixels.
    std::vector<u32> indices;
    for (int i = 0; i < 30; ++i)
        indices.insert(indices.end(), {0, 1, 2});
    StaticSurfaceDescription s = meshtest::surface(0, front, indices);
    s.indexType = indexType;
    s.nodes.assign(5, {});
    // Each row holds first index, index count and second child, where 0 marks a leaf. The first
    // child has no entry of its own: it is the node right after its parent, as 1 follows 0 and 2
    // follows 1. Reordering the rows would break the tree.
    const u32 ranges[5][3] = {{0, 90, 4}, {0, 60, 3}, {0, 30, 0}, {30, 30, 0}, {60, 30, 0}};
    for (int i = 0; i < 5; ++i) {
        s.nodes[size_t(i)].firstIndex = ranges[i][0];
        s.nodes[size_t(i)].indexCount = ranges[i][1];
        s.nodes[size_t(i)].secondChild = ranges[i][2];
    }
    // The root crosses the view, so what is drawn depends on the four spheres passed in.
    setSphere(s.nodes[0], crossing);
    setSphere(s.nodes[1], one);
    setSphere(s.nodes[2], two);
    setSphere(s.nodes[3], three);
    setSphere(s.nodes[4], four);
    return s;
}

class StaticMeshGlTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, but TearDown still runs, which is why that checks
    // whether a model was loaded.
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok());
        graphics = std::make_unique<Qv::Graphics>(gl.context());
        rendertest::lookDownZ(camera);
    }

    // The model leaves the context while the context still exists. The members keep that order
    // too: gl is declared first and so is destroyed last.
    void TearDown() override
    {
        if (loaded) {
            loaded->model().removeFrom(gl.context());
            loaded->release();
        }
    }

    // The returned mesh belongs to the model held in loaded and is valid as long as that is. Call
    // this once a test, because a second call would replace the model and TearDown would take just
    // the newer one off the context.
    MultiStreamStaticMesh& load(const std::vector<StaticSurfaceDescription>& surfaces)
    {
        loaded = std::make_unique<effecttest::Loaded>(
            meshtest::flatModel({meshtest::flatMaterial("red")}, {meshtest::mesh(surfaces)}));
        loaded->model().upload(gl.context(), false);
        graphics->lock();
        gl.context().syncCachedStates();
        graphics->setCamera(camera);
        return meshtest::meshOf(loaded->model(), "mesh0");
    }

    // Draws surface 0 of the mesh in pass 0 of its material with the render
    // word's visibility; the indexed draw calls made.
    std::vector<DrawElementsCall> drawWith(MultiStreamStaticMesh& mesh, u32 visibility, u32 pass = 0)
    {
        float matrices[48];
        u32 unused = 0;
        // The matrices start uninitialised; this call must come before the draw below, which is
        // handed the same array.
        EXPECT_NE(mesh.calculateRenderMatrices(unused, matrices, *graphics, Qv::Matrix_float::identity, 0), nullptr);
        Qv::Material& m = *mesh.m_surfaces[0].material();
        const Qv::s32 n = m.begin(gl.context(), 0);
        Qv::PassParameters* parameters = m.beginPass(gl.context(), 0);
        // The counts are reset after the material and its pass have begun, so that the calls
        // returned are those of the draw alone. The counters keep their values afterwards, and a
        // test may read them once this method has returned.
        zztest::gl::resetGlCallCounts();
        // The render word carries the pass in its low 16 bits and the visibility above them:
        // visibility 3 with pass 0 gives 0x30000, visibility 1 with pass 2 gives 0x10002. The
        // argument changes just this word; the pass begun on the material stays 0.
        mesh.m_surfaces[0].draw(*graphics, parameters, matrices, pass | visibility << 16);
        std::vector<DrawElementsCall> calls = zztest::gl::drawElementsCalls();
        m.endPass(gl.context(), 0);
        m.end(gl.context(), n);
        return calls;
    }

    HeadlessContext gl{64, 64};
    std::unique_ptr<Qv::Graphics> graphics;
    Qv::Fp::PerspectiveCamera camera;
    std::unique_ptr<effecttest::Loaded> loaded;
};

// Index types as they appear in the recorded calls, each of which is compared as index count, type
// and byte offset into the index buffer.
const unsigned short16 = GL_UNSIGNED_SHORT;
const unsigned int32 = GL_UNSIGNED_INT;

TEST_F(StaticMeshGlTest, VisibleLeavesMergeIntoFewDrawCalls)
{
    MultiStreamStaticMesh& mesh = load({treeSurface(crossing, inside, inside, outside)});
    // Neighbouring visible leaves [0, 30) and [30, 60) become one call.
    EXPECT_EQ(drawWith(mesh, 3), (std::vector<DrawElementsCall>{{60, short16, 0}}));
    // Wholly inside (visibility 1): all indices at once, whatever the nodes.
    EXPECT_EQ(drawWith(mesh, 1, 2), (std::vector<DrawElementsCall>{{90, short16, 0}}));
}

TEST_F(StaticMeshGlTest, AGapBetweenLeavesSplitsTheCalls)
{
    MultiStreamStaticMesh& mesh = load({treeSurface(crossing, inside, outside, inside)});
    // Leaf 3 is culled, so [0, 30) and [60, 90) do not touch and cannot merge. The second call
    // starts at index 60, which at two bytes an index is byte 120.
    EXPECT_EQ(drawWith(mesh, 3), (std::vector<DrawElementsCall>{{30, short16, 0}, {30, short16, 120}}));
}

TEST_F(StaticMeshGlTest, ANodeWhollyInsideDrawsItsOwnRange)
{
    // Node 1 is inside: its range is drawn without its children (both outside).
    MultiStreamStaticMesh& mesh = load({treeSurface(inside, outside, outside, outside)});
    EXPECT_EQ(drawWith(mesh, 3), (std::vector<DrawElementsCall>{{60, short16, 0}}));
}

TEST_F(StaticMeshGlTest, OneNodeDrawsEverything)
{
    // The tree is cut down to its root, and the second child is cleared because node 4 no longer
    // exists. The root's sphere is placed outside the view, yet all 90 indices are expected: a
    // single node is drawn without a test of its sphere.
    StaticSurfaceDescription s = treeSurface(crossing, inside, inside, outside);
    s.nodes.resize(1);
    s.nodes[0].secondChild = 0;
    setSphere(s.nodes[0], outside);
    MultiStreamStaticMesh& mesh = load({s});
    EXPECT_EQ(drawWith(mesh, 3), (std::vector<DrawElementsCall>{{90, short16, 0}}));
}

TEST_F(StaticMeshGlTest, ThirtyTwoBitIndicesDraw)
{
    MultiStreamStaticMesh& mesh = load({treeSurface(crossing, inside, outside, inside, 2)});
    // The same gap as with 16-bit indices, but index 60 now lies at byte 60 * 4 = 240.
    EXPECT_EQ(drawWith(mesh, 3), (std::vector<DrawElementsCall>{{30, int32, 0}, {30, int32, 240}}));
    EXPECT_EQ(drawWith(mesh, 1), (std::vector<DrawElementsCall>{{90, int32, 0}}));
}

TEST_F(StaticMeshGlTest, ClearStreamFlagsDrawNothing)
{
    MultiStreamStaticMesh& mesh = load({meshtest::surface(0, front)});
    // Starting with every attribute array off means that a bit found in the cached states
    // afterwards could come only from the draw.
    gl.context().setVertexAttribArrayEnable(0);
    mesh.m_surfaces[0].m_streamFlags[0] = 0;
    EXPECT_TRUE(drawWith(mesh, 1).empty());
    EXPECT_EQ(zztest::gl::glCallCounts().enableVertexAttribArray, 0);
    EXPECT_EQ(gl.context().getCachedStates().vertexAttribArrays, 0u);
    // Setting the flag again brings the draw call back, which shows that the flag alone held it
    // back and not the mesh or its material.
    mesh.m_surfaces[0].m_streamFlags[0] = 1;
    EXPECT_EQ(drawWith(mesh, 1).size(), 1u);
}

// Draws the mesh directly in a cleared 64 x 64 frame; the centre pixel.
std::string centreAfterRender(Qv::Graphics& graphics, HeadlessContext& gl, const MultiStreamStaticMesh& mesh)
{
    // The frame is cleared to opaque black, so a red centre can come only from the mesh. The
    // triangle surrounds the view axis, which puts the centre pixel well inside it.
    graphics.setClearColor(Qv::ColorRgba4u8{0, 0, 0, 255});
    graphics.clear(3);
    mesh.render(graphics, Qv::Matrix_float::identity, Qv::RenderFlags());
    return zztest::gl::readBack(gl.context()).pixelText(32, 32);
}

TEST_F(StaticMeshGlTest, AttributesTheProgramLacksAreSkipped)
{
    // The flat technique reads only "pos": normal, coordinates and colour
    // have no attribute there and are skipped.
    MultiStreamStaticMesh& mesh = load({meshtest::surface(0, front)});
    EXPECT_EQ(centreAfterRender(*graphics, gl, mesh), "(255, 0, 0, 255)");
}

TEST_F(StaticMeshGlTest, TexCoordSetThreeFeedsTex3)
{
    StaticSurfaceDescription s = meshtest::surface(0, front);
    s.streams[0].elements[2] = VertexElementDescription::fullForm(24, 6, Qv::VertexElementType::Float2, 3);
    MultiStreamStaticMesh& mesh = load({s});
    auto& material = static_cast<Qv::EffectMaterial&>(*mesh.m_surfaces[0].material());
    material.m_currentTechnique = 1; // the technique that reads normal, tex3 and colour
    // The model was uploaded by load before the technique changed, so the material is uploaded
    // again for the new choice before anything is rendered with it.
    material.upload(gl.context(), false);
    EXPECT_EQ(centreAfterRender(*graphics, gl, mesh), "(255, 0, 0, 255)");
    // The pass is begun a second time, without drawing, to learn which attribute location the
    // program gave to tex3.
    const Qv::s32 n = material.begin(gl.context(), 0);
    Qv::PassParameters* pass = material.beginPass(gl.context(), 0);
    const Qv::s16 tex3 = pass->m_attributes[Qv::PassParameters::AttributeTex0 + 3];
    material.endPass(gl.context(), 0);
    material.end(gl.context(), n);
    // A negative location means the program has no such attribute. This has to stop the test,
    // because shifting by a negative count on the next line would be undefined.
    ASSERT_GE(tex3, 0);
    EXPECT_NE(gl.context().getCachedStates().vertexAttribArrays & (1u << tex3), 0u);
}

TEST_F(StaticMeshGlTest, HalfFloatPositionsDraw)
{
    StaticSurfaceDescription s;
    s.streams.resize(1);
    // Three half floats take 6 bytes; the stride of 8 pads each vertex to a multiple of four.
    s.streams[0].stride = 8;
    s.streams[0].elements = {VertexElementDescription::fullForm(0, 1, Qv::VertexElementType::Half3)};
    // The stride and elements must be set before this call, which reads the layout from the stream
    // it is given.
    s.streams[0].data = ModelTool::vertexBytes(s.streams[0], {{-1, -1, -5}, {1, -1, -5}, {0, 1, -5}}, false);
    s.indices = {0, 1, 2};
    s.nodes = {{{0, 0, -5, 2}, 0, 3, 0}};
    MultiStreamStaticMesh& mesh = load({s});
    // The bounding sphere is set by hand to enclose the triangle: its corners lie at most about
    // 1.41 from the centre, within the radius of 2.
    mesh.m_sphere = Qv::BoundingSphere_float(Qv::Tuple3_float(0, 0, -5), 2);
    EXPECT_EQ(centreAfterRender(*graphics, gl, mesh), "(255, 0, 0, 255)");
}

TEST_F(StaticMeshGlTest, CopiesShareTheirBuffers)
{
    // The fixture's load is not used here, because it would upload the whole model, and this test
    // counts the buffers made by each surface's own upload.
    loaded = std::make_unique<effecttest::Loaded>(
        meshtest::flatModel({meshtest::flatMaterial("red")}, {meshtest::mesh({meshtest::surface(0, front)})}));
    MultiStreamStaticMesh& mesh = meshtest::meshOf(loaded->model(), "mesh0");
    std::unique_ptr<Qv::Fp::Mesh> copy(mesh.clone(false, false));
    Qv::Fp::RenderableSurface& a = *mesh.surface(0);
    Qv::Fp::RenderableSurface& b = *copy->surface(0);
    Qv::materialRepository.updateMaterialManagers();
    zztest::gl::resetGlCallCounts();
    a.upload(gl.context(), false);
    b.upload(gl.context(), false);
    // One index buffer and one vertex buffer, made once.
    EXPECT_EQ(zztest::gl::glCallCounts().genBuffers, 2);
    const Qv::SimpleMeshSurfaceManagerNode* node = mesh.m_surfaces[0].nodeOn(gl.context());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->words[0], 2u);
    // The name is copied out now because the last removal sets this word to 0, and the name is
    // still needed to ask OpenGL whether the buffer is gone.
    const GLuint indexBuffer = node->words[9];
    b.removeFrom(gl.context());
    // The first removal lowers the use count from 2 to 1 and leaves both buffers in place for the
    // other surface.
    EXPECT_EQ(zztest::gl::glCallCounts().deleteBuffers, 0);
    EXPECT_TRUE(glIsBuffer(indexBuffer));
    a.removeFrom(gl.context());
    EXPECT_EQ(zztest::gl::glCallCounts().deleteBuffers, 2);
    EXPECT_FALSE(glIsBuffer(indexBuffer));
    EXPECT_EQ(node->words[9], 0u);
    // A removal without an upload takes nothing back.
    a.removeFrom(gl.context());
    EXPECT_EQ(node->words[0], 0u);
    // The copy goes before the model it was cloned from. Resetting loaded then makes TearDown skip
    // its own removal and release.
    copy.reset();
    loaded->release();
    loaded.reset();
}

} // namespace

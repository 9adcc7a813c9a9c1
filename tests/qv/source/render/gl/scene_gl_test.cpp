// Scenes on a headless context: the render nodes' keys and their order
// (priority, blended far to near, opaque by sort hint and repository index,
// depth-only sorting, a negative repository index), the per-renderable
// matrices and flags bytes (culling, mirroring), skipped nodes, the camera a
// render call takes, surfaces that cannot be drawn, and a model's resources
// going to the context and away again.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/log.h"
#include "render/bitmaprepository.h"
#include "render/graphics.h"
#include "render/light.h"
#include "render/texture.h"
#include "render/uploadrepository.h"
#include "rendertestkinds.h"
#include "scene/camera.h"
#include "scene/model.h"
#include "scene/scene.h"
#include "scene/scenelog.h"
#include "support/gl/headlessgl.h"

namespace {

using Qv::Matrix_float;
using Qv::Fp::Scene;
using Qv::Fp::Transformable;
using rendertest::CaptureSink;
using rendertest::Journal;
using rendertest::RecordingMaterial;
using rendertest::TestRenderable;
using zztest::gl::HeadlessContext;

// A translation along z, optionally mirrored in x.
Matrix_float placed(float z, bool mirrored = false)
{
    return rendertest::placed(0.0f, 0.0f, z, mirrored);
}

// Builds small scenes by hand and checks the render nodes, matrices and flag bytes that a render
// leaves in the scene. Members are destroyed in reverse order, so the nodes go before the scene
// they were listed in, and the graphics goes before the context it was made from.
class SceneGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs; it then finds an
        // empty node list.
        ASSERT_TRUE(gl.ok());
        graphics = std::make_unique<Qv::Graphics>(gl.context());
        rendertest::lookDownZ(camera);
        graphics->setCamera(camera);
    }

    void TearDown() override
    {
        // The scene is a member as well, so the nodes leave it while both still exist. The culling
        // test has already taken one node out, and that node gets a second removeFrom here.
        for (auto& node : nodes)
            node->removeFrom(scene);
    }

    // A listed node at depth z whose renderable has one surface per material.
    TestRenderable& node(const char* tag, float z, std::vector<Qv::Material*> materials, bool mirrored = false)
    {
        // The scene is given the node itself, so the vector holds pointers: growing it moves the
        // pointers and leaves each node at its address. For the same reason a test may keep the
        // returned renderable while it adds more nodes.
        nodes.push_back(std::make_unique<Transformable>());
        Transformable& t = *nodes.back();
        t.setMatrix(placed(z, mirrored));
        auto* renderable = new TestRenderable(tag, &journal);
        // A null entry is passed on too and makes a surface without a material, which the test of
        // undrawable surfaces needs.
        for (Qv::Material* m : materials)
            renderable->addSurface(m);
        t.setRenderable(renderable);
        t.addTo(scene);
        return *renderable;
    }

    // "<renderable tag>:<material name>" of the render nodes in order.
    std::vector<std::string> order() const
    {
        std::vector<std::string> out;
        for (const auto& n : scene.getRenderNodes()) {
            // The cast holds because node() gives its renderables no other kind of surface.
            const auto& surface = static_cast<const rendertest::TestSurface&>(*n.surface);
            out.push_back(surface.m_owner.m_tag + ":" + rendertest::nameOf(surface.material()));
        }
        return out;
    }

    static RecordingMaterial* material(const char* name, Qv::s32 priority, Qv::u32 hint = 0, Qv::s32 index = 0)
    {
        auto* m = new RecordingMaterial(name, priority, hint);
        // The index goes straight into the field, so a test chooses this part of the sort key
        // without registering the material in a repository.
        m->m_repositoryIndex = index;
        return m;
    }

    HeadlessContext gl;
    std::unique_ptr<Qv::Graphics> graphics;
    Qv::Fp::PerspectiveCamera camera;
    Journal journal;
    Scene scene;
    std::vector<std::unique_ptr<Transformable>> nodes;
    Qv::RenderFlags flags;
};

// The nodes are listed out of order on purpose: neither the listing order nor depth alone would
// give the expected result. The priorities 0, 1 and 8 put the opaque node first and the late one
// last, and the two nodes that share priority 1 are ordered by depth.
TEST_F(SceneGlTest, PriorityFirstThenBlendedFarToNear)
{
    RecordingMaterial* blended = material("blended", 1);
    node("near", -2.0f, {blended});
    node("late", -5.0f, {material("late", 8)});
    node("far", -10.0f, {blended});
    node("opaque", -5.0f, {material("opaque", 0)});
    scene.render_(*graphics, flags);
    const std::vector<std::string> expected = {"opaque:opaque", "far:blended", "near:blended", "late:late"};
    EXPECT_EQ(order(), expected);
    // Priority plus 0x8000 in the top half; a blended key carries the depth
    // key of the view-space z and the renderable index.
    const auto& far = scene.getRenderNodes()[1];
    const Qv::u32 d = Scene::depthKey(-10.0f);
    // Priority 1 gives 0x8001 in the top half. The 32-bit depth key is split across the two words:
    // its upper 16 bits end the high word, its lower 16 bits start the low word, and the index
    // fills the rest.
    EXPECT_EQ(far.keyHigh, Qv::s32(0x80010000u | d >> 16));
    EXPECT_EQ(far.keyLow, d << 16 | 2u);
    // "far" was the third node listed, so its index is 2, although it is drawn second.
    EXPECT_EQ(far.renderable, 2);
}

// All nodes share one depth and priority, so only the hint and the index can separate them. "b"
// and "c" have the same hint and fall back to indices 9 and 4, which puts "c" first.
TEST_F(SceneGlTest, OpaqueBySortHintThenRepositoryIndex)
{
    node("a", -5.0f, {material("a", 0, 0x20000, 1)});
    node("b", -5.0f, {material("b", 0, 0x10003, 9)});
    node("c", -5.0f, {material("c", 0, 0x10003, 4)});
    node("d", -5.0f, {material("d", 0, 0x10002, 7)});
    // A negative repository index turns the whole key to -1: it goes last.
    node("e", -5.0f, {material("e", 0, 0, -1)});
    scene.render_(*graphics, flags);
    const std::vector<std::string> expected = {"d:d", "c:c", "b:b", "a:a", "e:e"};
    EXPECT_EQ(order(), expected);
    const auto& b = scene.getRenderNodes()[2];
    // The hint 0x10003 is split like a depth key: its upper half, 1, ends the high word, and its
    // lower half, 3, starts the low word, followed by the repository index 9.
    EXPECT_EQ(b.keyHigh, Qv::s32(0x80000001u));
    EXPECT_EQ(b.keyLow, 0x00030009u);
    // All 64 bits set is the largest unsigned key, which is why the node sorts behind the others.
    EXPECT_EQ(scene.getRenderNodes()[4].key(), ~Qv::u64(0));
}

TEST_F(SceneGlTest, DepthOnlySortingIgnoresMaterials)
{
    scene.setDepthOnlySorting(1);
    node("far", -10.0f, {material("o1", 0, 0, 1)});
    // The large hint would put this node after "far" in the usual order; it comes first here
    // because only the depth counts.
    node("near", -2.0f, {material("o2", 0, 0x70000, 0)});
    node("bfar", -10.0f, {material("b", 1)});
    node("bnear", -2.0f, {material("b", 1)});
    scene.render_(*graphics, flags);
    // Opaque near to far, blended far to near; the low word is the index.
    const std::vector<std::string> expected = {"near:o2", "far:o1", "bfar:b", "bnear:b"};
    EXPECT_EQ(order(), expected);
    EXPECT_EQ(scene.getRenderNodes()[0].keyLow, 1u);
    // An opaque key takes the distance, +2, where a blended one takes the view-space z, such as
    // -10. The depth key grows with its argument, so the one sorts near to far and the other far
    // to near. Only the upper 16 bits of the depth key are kept in this mode.
    EXPECT_EQ(scene.getRenderNodes()[0].keyHigh, Qv::s32(0x80000000u | Scene::depthKey(2.0f) >> 16));
}

TEST_F(SceneGlTest, MatricesAndFlagsOfEachRenderable)
{
    RecordingMaterial* m = material("m", 0);
    node("plain", -5.0f, {m});
    node("mirrored", -6.0f, {m}, true);
    TestRenderable& crossing = node("crossing", -7.0f, {m});
    crossing.m_visibility = 3;
    scene.render_(*graphics, flags);
    // Three matrices are stored for a renderable, in the order model, model-view,
    // model-view-projection.
    const Matrix_float* matrices = scene.getMatrices(0);
    EXPECT_EQ(matrices[0], placed(-5.0f));
    Matrix_float modelView, mvp;
    Qv::multiply(&modelView, &graphics->getViewMatrix(), &matrices[0]);
    Qv::multiply(&mvp, &graphics->getProjectionMatrix(), &modelView);
    // Exact equality is expected, so the scene has to multiply the same factors in the same order
    // as this test; another grouping could round differently.
    EXPECT_EQ(matrices[1], modelView);
    EXPECT_EQ(matrices[2], mvp);
    EXPECT_FLOAT_EQ(matrices[1].m[14], -5.0f);
    EXPECT_EQ(scene.getFlags()[0], 1);
    // Bits 0 and 1 hold the visibility class and bit 2 says that the model-view matrix mirrors. A
    // mirrored node wholly inside gives 4 + 1 = 5.
    EXPECT_EQ(scene.getFlags()[1], 4 | 1);
    EXPECT_EQ(scene.getFlags()[2], 3);

    // Seen through a mirroring camera the mirrored model is the plain one.
    Qv::Fp::PerspectiveCamera mirror;
    mirror.set(camera.m_frustum);
    mirror.setMatrix(placed(0.0f, true));
    graphics->setCamera(mirror);
    scene.render_(*graphics, flags);
    // The mirroring is judged after the view is applied: one mirror in the product sets bit 2, two
    // cancel out.
    EXPECT_EQ(scene.getFlags()[0], 4 | 1);
    EXPECT_EQ(scene.getFlags()[1], 1);
}

// Each node differs from "shown" in one setting. node() returns the renderable, so settings of the
// node itself go through nodes.back() right after the call.
TEST_F(SceneGlTest, CulledHiddenSwitchedOffAndUnflaggedNodesAreSkipped)
{
    RecordingMaterial* m = material("m", 0);
    node("shown", -5.0f, {m});
    TestRenderable& culled = node("culled", -5.0f, {m});
    culled.m_visibility = 0;
    node("off", -5.0f, {m});
    nodes.back()->setRenderSwitch(false);
    node("hidden", -5.0f, {m});
    nodes.back()->setVisible(false);
    node("flagged", -5.0f, {m});
    nodes.back()->setFlags(1);
    node("removed", -5.0f, {m});
    nodes.back()->removeFrom(scene);
    scene.render_(*graphics, flags);
    EXPECT_EQ(order(), (std::vector<std::string>{"shown:m", "flagged:m"}));
    // A culled node draws nothing but keeps its place in the flags list, so index 1 is still
    // "culled".
    EXPECT_EQ(scene.getFlags()[1], 0); // outside the frustum

    // Mode 1 draws only nodes with bit 0 of their flags word.
    flags.mode = 1;
    scene.render_(*graphics, flags);
    EXPECT_EQ(order(), (std::vector<std::string>{"flagged:m"}));

    // Without culling every node counts as wholly inside.
    flags.mode = 0;
    scene.setFrustumCulling(false);
    scene.render_(*graphics, flags);
    EXPECT_EQ(order(), (std::vector<std::string>{"shown:m", "culled:m", "flagged:m"}));
    // The renderable would still answer 0 for its visibility; the 1 shows that its answer is not
    // used when culling is off.
    EXPECT_EQ(scene.getFlags()[1], 1);
}

TEST_F(SceneGlTest, RenderTakesTheExplicitElseTheCurrentCamera)
{
    Qv::Fp::PerspectiveCamera current, explicitCamera;
    current.set(camera.m_frustum);
    current.setMatrix(placed(3.0f));
    explicitCamera.set(camera.m_frustum);
    explicitCamera.setMatrix(placed(7.0f));
    scene.render(*graphics, flags); // neither: the graphics keeps its camera
    // The view from SetUp's camera at the origin is still in place.
    EXPECT_FLOAT_EQ(graphics->getViewMatrix().m[14], 0.0f);
    scene.add(current);
    scene.setCurrentCamera(0);
    scene.render(*graphics, flags);
    // The view matrix is the inverse of the camera's placement, so a camera at z = 3 moves the
    // world by -3.
    EXPECT_FLOAT_EQ(graphics->getViewMatrix().m[14], -3.0f);
    scene.setExplicitCamera(&explicitCamera);
    scene.render(*graphics, flags);
    // The current camera is still set; the explicit one takes precedence over it.
    EXPECT_FLOAT_EQ(graphics->getViewMatrix().m[14], -7.0f);
    // The camera is a local and the scene outlives it, so it has to leave the scene before the
    // test returns.
    scene.remove(current);
}

TEST_F(SceneGlTest, SurfacesThatCannotBeDrawnAreSkippedWithOneLineEach)
{
    Qv::Log::update();
    CaptureSink sink;
    Qv::log_scene.addSink(&sink);
    RecordingMaterial* plain = material("plain", 0);
    // The material() helper passes no journal, so it is set here. The surfaces write their draws
    // to the same journal, and an empty one therefore rules out both pass calls and draws.
    plain->m_journal = &journal;
    node("a", -5.0f, {plain, nullptr});
    node("b", -6.0f, {plain});
    scene.render_(*graphics, flags);
    // The second frame meets the same surfaces again. Two frames with one bare surface and two
    // uses of "plain" make six occasions, yet two lines are expected.
    scene.render_(*graphics, flags);
    // The sink is a local, and the ASSERT below can leave the function early, so it is taken off
    // the channel first.
    Qv::log_scene.removeSink(&sink);
    // The material without passes of its own reaches no pass call, the
    // surface without a material no render node.
    EXPECT_EQ(order(), (std::vector<std::string>{"a:plain", "b:plain"}));
    EXPECT_TRUE(journal.lines().empty());
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_NE(sink.lines[0].find("without a material"), std::string::npos) << sink.lines[0];
    EXPECT_NE(sink.lines[1].find("plain is not an effect material"), std::string::npos) << sink.lines[1];
}

// A second frame over an unchanged scene must empty the list but keep its storage: the same
// address and capacity, and a count of 20 rather than 40.
TEST_F(SceneGlTest, NodeListsAreReusedFromFrameToFrame)
{
    for (int i = 0; i < 20; ++i)
        node("n", -float(i) - 1.0f, {material("m", i % 2)});
    scene.render_(*graphics, flags);
    const auto* items = scene.getRenderNodes().getItems();
    const Qv::s32 capacity = scene.getRenderNodes().getCapacity();
    scene.render_(*graphics, flags);
    EXPECT_EQ(scene.getRenderNodes().getItems(), items);
    EXPECT_EQ(scene.getRenderNodes().getCapacity(), capacity);
    EXPECT_EQ(scene.getRenderNodes().getCount(), 20);
}

// ---------------------------------------------------------------------------
// A model with a camera, a light and a textured renderable.

// OpenGL buffers and textures in existence among the first names.
int glObjectCount()
{
    int n = 0;
    // Buffers and textures have separate name spaces, so one number can count twice. Name 0 is
    // never an object. The context may own objects itself, so callers compare with an earlier
    // count instead of expecting zero.
    for (GLuint name = 1; name < 512; ++name)
        n += (glIsBuffer(name) ? 1 : 0) + (glIsTexture(name) ? 1 : 0);
    return n;
}

// A surface that keeps an OpenGL buffer per upload besides its material.
class BufferSurface : public rendertest::TestSurface {
public:
    using TestSurface::TestSurface;
    void upload(Qv::GraphicsContext& context, bool flag) override
    {
        // The base call passes the upload on to the material, whose counter the tests read; the
        // buffer then makes the upload visible as an OpenGL object.
        TestSurface::upload(context, flag);
        buffer.upload(context, flag);
    }
    void removeFrom(Qv::GraphicsContext& context) override
    {
        TestSurface::removeFrom(context);
        buffer.removeFrom(context);
    }
    rendertest::BufferResource buffer;
};

// Puts a model together by hand, without a file: a root with a camera, a light and a mesh below
// it, and one texture registered in the global bitmap repository.
class SceneModelGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok());
        auto* root = new Transformable();
        // Every space is entered in the model's list as well as in the tree under the root.
        model.m_spaces.add(root);
        model.m_root = root;
        for (Qv::Fp::Space* child : {static_cast<Qv::Fp::Space*>(new Qv::Fp::PerspectiveCamera()),
                                     static_cast<Qv::Fp::Space*>(new Qv::Fp::DirectionalLight())}) {
            root->addChild(*child);
            model.m_spaces.add(child);
        }
        auto* mesh = new Transformable();
        auto* renderable = new TestRenderable("mesh");
        material = new RecordingMaterial("textured", 0);
        // addSurface would make a plain TestSurface, so the surface with a buffer is put into the
        // list directly.
        renderable->m_surfaces.push_back(std::make_unique<BufferSurface>(*renderable, material));
        surface = static_cast<BufferSurface*>(renderable->m_surfaces.back().get());
        mesh->setRenderable(renderable);
        root->addChild(*mesh);
        model.m_spaces.add(mesh);

        texture = new Qv::PlaneTexture();
        texture->createPixels(4, 4, Qv::RGBA8, 1, 0);
        // This reference belongs to the fixture and keeps the texture alive for TearDown, whatever
        // the repository does with it.
        texture->addReference();
        model.m_textures.add(Qv::bitmapRepository.add(*texture, true));
    }

    void TearDown() override
    {
        // The repository is global and outlasts the test, so it must let go of the texture before
        // the last reference is dropped.
        Qv::bitmapRepository.remove(*texture);
        if (texture->dropReference())
            delete texture;
    }

    HeadlessContext gl;
    Qv::Fp::Model model;
    RecordingMaterial* material = nullptr;
    BufferSurface* surface = nullptr;
    Qv::PlaneTexture* texture = nullptr;
};

TEST_F(SceneModelGlTest, UploadAndRemovalLeaveNoObjectBehind)
{
    const int before = glObjectCount();
    model.upload(gl.context(), false);
    // One buffer from the surface and one texture; the camera and the light add no objects.
    EXPECT_EQ(glObjectCount(), before + 2);
    EXPECT_EQ(material->m_uploads, 1);
    EXPECT_NE(texture->getTextureObject(gl.context()), 0u);
    EXPECT_NE(texture->getPixels(), nullptr); // not freed
    model.removeFrom(gl.context());
    EXPECT_EQ(glObjectCount(), before);
    EXPECT_EQ(material->m_uploads, 0);

    model.uploadTextures(gl.context(), false);
    // The texture alone goes up by this path, so the count rises by one and the surface's buffer
    // stays away.
    EXPECT_EQ(glObjectCount(), before + 1);
    model.removeTexturesFrom(gl.context());
    EXPECT_EQ(glObjectCount(), before);
}

TEST_F(SceneModelGlTest, AnUploadRepositoryTakesTheSurfacesThenTheTextures)
{
    const int before = glObjectCount();
    Qv::UploadRepository repository;
    repository.addGraphicsContext(gl.context());
    model.addTo(repository);
    // The material is not listed by itself; its surface brings it along. The check is fatal
    // because the next lines index the list.
    ASSERT_EQ(repository.getResourceCount(), 2);
    EXPECT_EQ(repository.getResource(0), surface);
    EXPECT_EQ(repository.getResource(1), texture);
    // The flag asks for the source data to be freed after the upload, which is why the pixels are
    // gone below, while the test above passes false and keeps them. The result is 1 for two
    // resources, so it is not their number.
    EXPECT_EQ(repository.upload(Qv::UploadRepository::noLimit, true), 1);
    EXPECT_EQ(glObjectCount(), before + 2);
    EXPECT_EQ(texture->getPixels(), nullptr);
    EXPECT_TRUE(surface->buffer.m_lastFree);
    EXPECT_EQ(repository.removeFrom(Qv::UploadRepository::noLimit), 1);
    EXPECT_EQ(glObjectCount(), before);
}

} // namespace

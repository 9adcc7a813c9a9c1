// The lists of a scene: renderable entries and their reuse, the room that
// reserveRenderables makes, cameras and lights (and the stops for absent
// ones), updateable resources, the models' nodes joining and leaving, and
// the depth key's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/light.h"
#include "scene/camera.h"
#include "scene/model.h"
#include "scene/renderable.h"
#include "scene/scene.h"

namespace {

using Qv::Fp::Scene;
using Qv::Fp::Space;
using Qv::Fp::Transformable;

// A renderable that only lists its node (no surfaces).
class ListedRenderable : public Qv::Fp::Renderable {
public:
    // A count of 0 goes with null from both surface overloads, so code that walks the surfaces of
    // this renderable has nothing to visit.
    Qv::s32 nSurfaces() const override { return 0; }
    const Qv::Fp::RenderableSurface* surface(Qv::s32) const override { return nullptr; }
    Qv::Fp::RenderableSurface* surface(Qv::s32) override { return nullptr; }
    void removeSurface(Qv::s32) override {}
    void getBoundingSphere(const Space&, Qv::BoundingSphere_float&) const override {}
    Qv::s32 bound(const Space&, const Qv::Fp::Camera&) override { return 1; }
    Qv::s32 bound(const Qv::Fp::Frustum&, const Qv::Matrix_float&) const override { return 1; }
    float intersectSegmentMin(const Space&, const Qv::Point3_float&, const Qv::Vector3_float&,
                              const Qv::Fp::RenderableSurface*&) const override
    {
        return 2.0f;
    }
};

// Keeps no count despite its name. The empty overrides only make it possible to create objects
// whose addresses the updateables list can hold.
class UpdateCounter : public Qv::UpdateableGraphicsResource {
public:
    void upload(Qv::GraphicsContext&, bool) override {}
    void removeFrom(Qv::GraphicsContext&) override {}
    void updateOn(Qv::GraphicsContext&) override {}
};

TEST(SceneListsTest, FreeEntriesAreReusedAndRoomIsReserved)
{
    Scene scene;
    Transformable a, b, c, d;
    scene.addRenderable(a);
    scene.addRenderable(b);
    scene.addRenderable(c);
    EXPECT_EQ(scene.getFlags().getCount(), 3);
    // Each renderable entry owns three consecutive matrices, so the matrix list grows in step with
    // the entries at three times their count.
    EXPECT_EQ(scene.getMatrixList().getCount(), 3 * 3);

    // Removal writes null into the entry and keeps the count at 3, so the indices of the other
    // renderables, their flags and their matrices stay valid.
    scene.removeRenderable(b);
    EXPECT_EQ(scene.getRenderables()[1], nullptr);
    scene.removeRenderable(b); // absent: nothing
    EXPECT_EQ(scene.getRenderables().getCount(), 3);
    // One free entry: reserving three makes room for exactly two more, in
    // each list whose capacity is smaller (the matrices have room already).
    const Qv::s32 matrixCapacity = scene.getMatrixList().getCapacity();
    // The request counts free entries first: 3 wanted less 1 free leaves 2 to add, and 3 listed
    // plus 2 gives a capacity of 5. Only capacity changes, not the count.
    scene.reserveRenderables(3);
    EXPECT_EQ(scene.getRenderables().getCapacity(), 5);
    EXPECT_EQ(scene.getFlags().getCapacity(), 5);
    // Five entries need 5 * 3 = 15 matrices. Growth during the three adds may already have gone
    // past that, and reserving must not shrink the list, hence the larger of the two.
    EXPECT_EQ(scene.getMatrixList().getCapacity(), std::max(matrixCapacity, 15));
    EXPECT_EQ(scene.getRenderables().getCount(), 3);
    // Reserving what the free entries cover changes nothing.
    scene.reserveRenderables(1);
    EXPECT_EQ(scene.getRenderables().getCapacity(), 5);

    // The null entry at index 1 is filled before the list grows, so the count stays at 3.
    scene.addRenderable(d);
    EXPECT_EQ(scene.getRenderables()[1], &d);
    EXPECT_EQ(scene.getRenderables().getCount(), 3);
    // Twice is listed twice.
    scene.addRenderable(a);
    // No entry is free now, so the second listing of a is appended at index 3. A removal then
    // clears only the first match, at index 0.
    EXPECT_EQ(scene.getRenderables()[3], &a);
    scene.removeRenderable(a);
    EXPECT_EQ(scene.getRenderables()[0], nullptr);
    EXPECT_EQ(scene.getRenderables()[3], &a);
}

TEST(SceneListsTest, CamerasOnceLightsAsOftenAsAdded)
{
    Scene scene;
    Qv::Fp::PerspectiveCamera first, second;
    // Adding a camera returns its index. A camera already listed gives its existing index, so the
    // third call returns 0 again and the count stays at 2.
    EXPECT_EQ(scene.add(first), 0);
    EXPECT_EQ(scene.add(second), 1);
    EXPECT_EQ(scene.add(first), 0);
    EXPECT_EQ(scene.getCameras().getCount(), 2);
    EXPECT_FALSE(scene.getCameras()[1].flag);
    scene.setCurrentCamera(1);
    scene.remove(first);
    ASSERT_EQ(scene.getCameras().getCount(), 1);
    EXPECT_EQ(scene.getCameras()[0].camera, &second);
    // One camera is left, so index 1 now lies past the end of the list. A caller that removes
    // cameras has to set the current index again itself.
    EXPECT_EQ(scene.getCurrentCamera(), 1); // not adjusted

    Qv::Fp::DirectionalLight l1, l2;
    scene.add(l1);
    scene.add(l2);
    scene.add(l1);
    // From l1, l2, l1 only the first l1 goes. The rest close up in order, which leaves l2, l1 with
    // no null entry, unlike the renderables.
    scene.remove(l1);
    ASSERT_EQ(scene.getLights().getCount(), 2);
    EXPECT_EQ(scene.getLights()[0], &l2);
    EXPECT_EQ(scene.getLights()[1], &l1);

    UpdateCounter u1, u2;
    scene.addUpdateable(u1);
    scene.addUpdateable(u2);
    scene.addUpdateable(u1);
    // One removal leaves no trace of u1 although it was added twice, so updateables do not follow
    // the lights' rule of one removal per add.
    scene.removeUpdateable(u1);
    ASSERT_EQ(scene.getUpdateables().getCount(), 1);
    EXPECT_EQ(scene.getUpdateables()[0], &u2);
}

TEST(SceneListsDeathTest, RemovingAnAbsentLightOrCameraStops)
{
    Scene scene;
    Qv::Fp::PerspectiveCamera camera;
    Qv::Fp::DirectionalLight light;
    // Each death test runs its statement in a child process, so the scene here stays unchanged
    // between checks. An absent camera or light is fatal, whereas an absent renderable is ignored.
    EXPECT_DEATH(scene.remove(camera), "the camera to remove is not in the scene");
    EXPECT_DEATH(scene.remove(light), "the light to remove is not in the scene");
    // Nodes leave through their own removeFrom, with the same stops.
    EXPECT_DEATH(camera.removeFrom(scene), "the camera to remove is not in the scene");
    EXPECT_DEATH(light.removeFrom(scene), "the light to remove is not in the scene");
}

// A model built in code: a root, a camera, a light and two renderable nodes
// with user flags 1 and 2.
class SceneModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The root has to be adopted first, because adopt makes every later node a child of entry
        // 0.
        root = adopt(new Transformable());
        camera = adopt(new Qv::Fp::PerspectiveCamera());
        light = adopt(new Qv::Fp::DirectionalLight());
        for (int i = 0; i < 2; ++i) {
            meshes[i] = adopt(new Transformable());
            meshes[i]->setRenderable(new ListedRenderable());
            meshes[i]->setUserFlags(Qv::u32(1 + i));
        }
        model.m_root = root;
    }

    // Lists the node in the model and hands it back with its own type, so the fixture can keep
    // typed pointers. The first node finds the list empty and gets no parent.
    template<class T>
    T* adopt(T* node)
    {
        if (!model.m_spaces.isEmpty())
            model.m_spaces[0]->addChild(*node);
        model.m_spaces.add(node);
        return node;
    }

    // The pointers below refer to nodes listed in this model; the fixture itself never deletes
    // them.
    Qv::Fp::Model model;
    Transformable* root = nullptr;
    Qv::Fp::PerspectiveCamera* camera = nullptr;
    Qv::Fp::DirectionalLight* light = nullptr;
    Transformable* meshes[2] = {};
};

TEST_F(SceneModelTest, NodesJoinTheirListsAndLeaveAgain)
{
    Scene scene;
    scene.add(model);
    ASSERT_EQ(scene.getRenderables().getCount(), 2);
    EXPECT_EQ(scene.getRenderables()[0], meshes[0]);
    EXPECT_EQ(scene.getRenderables()[1], meshes[1]);
    // Room for the renderable nodes was made before they joined.
    EXPECT_EQ(scene.getRenderables().getCapacity(), 2);
    ASSERT_EQ(scene.getCameras().getCount(), 1);
    EXPECT_EQ(scene.getCameras()[0].camera, camera);
    ASSERT_EQ(scene.getLights().getCount(), 1);
    EXPECT_EQ(scene.getLights()[0], light);

    // The renderable entries stay behind as null, free for reuse, while the camera and light lists
    // shrink to empty.
    scene.remove(model);
    EXPECT_EQ(scene.getRenderables()[0], nullptr);
    EXPECT_EQ(scene.getRenderables()[1], nullptr);
    EXPECT_TRUE(scene.getCameras().isEmpty());
    EXPECT_TRUE(scene.getLights().isEmpty());
}

TEST_F(SceneModelTest, UserFlagsChooseTheNodes)
{
    Scene scene;
    // The first mesh has flag 1 and 1 & 2 is 0, so only the second joins. The camera and light,
    // given no flags by the fixture, stay out.
    scene.add_userFlagContains(model, 2);
    ASSERT_EQ(scene.getRenderables().getCount(), 1);
    EXPECT_EQ(scene.getRenderables()[0], meshes[1]);
    EXPECT_TRUE(scene.getCameras().isEmpty());
    EXPECT_TRUE(scene.getLights().isEmpty());
    // One shared bit is enough: flags 1 and 2 each overlap 3, so both meshes join. The second is
    // then listed twice, which makes 1 + 2 = 3 entries.
    scene.add_userFlagContains(model, 3);
    EXPECT_EQ(scene.getRenderables().getCount(), 3);
}

TEST(SceneDepthKeyTest, OrdersEveryFloatAsAnUnsignedNumber)
{
    const float ordered[] = {-INFINITY, -1000.0f, -2.0f, -1.0f, -1e-30f, 0.0f, 1e-30f, 1.0f, 2.0f, 1000.0f, INFINITY};
    // Strict order between neighbours carries over to the whole row, so comparing adjacent pairs
    // is enough.
    for (size_t i = 0; i + 1 < std::size(ordered); ++i)
        EXPECT_LT(Scene::depthKey(ordered[i]), Scene::depthKey(ordered[i + 1])) << ordered[i];
    // Zero sits at the middle of the unsigned range. Positive values add their bits to it: 1.0f is
    // 0x3F800000, giving 0xBF800000. Negative values subtract their magnitude bits: 0x80000000 -
    // 0x3F800000 = 0x40800000 for -1.0f. Both zeros therefore share one key.
    EXPECT_EQ(Scene::depthKey(0.0f), 0x80000000u);
    EXPECT_EQ(Scene::depthKey(-0.0f), 0x80000000u);
    EXPECT_EQ(Scene::depthKey(1.0f), 0xBF800000u);
    EXPECT_EQ(Scene::depthKey(-1.0f), 0x40800000u);
}

} // namespace

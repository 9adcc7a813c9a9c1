// The table's cameras: the fixed camera and its portrait form, the camera
// travelling with a ball and sliding sideways, the tilt-steered camera, the
// field-of-view conversion, smoothing, the floating scores' pop and the DMD
// placement codes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Physics/ball.h"
#include "user_profile.h"
#include "CFrond/WYN/Input/controller.h"
#include "modelgen.h"
#include "scene/space.h"
#include "support/logcapture.h"
#include "support/table/scenetable.h"
#include "table.h"
#include "table_camera.h"
#include "table_path.h"
#include "tablehosttest.h"

namespace {

using tablehosttest::view;
using zztest::SceneTable;

// Builds a small table whose model holds only named cameras and marker nodes, then checks the
// camera the table works out from them. The fixture writes the models to files, loads them and
// starts the table; a test then picks a mode, places a ball or sets the controller, and reads the
// wanted camera through target(). That goal is separate from the current camera in m_cameraMatrix
// and m_cameraFov, which a snap sets at once and stepCamera moves gradually. The controller and
// the user profile are shared between tests, so changes to them have to be reset.
constexpr float kDegree = 3.14159265f / 180.0f;

// Cameras of a 16:9 screen; the range of the travelling cameras runs along
// z at x -0.1; the end camera has a focus node 1 m in front of it.
const char* const kCameras = "node playfieldTopLeft at -0.26 0 -0.5\n"
                             "node playfieldBottomRight at 0.26 0 0.5\n"
                             "camera camera 60 1.7778 0.05 10 at 0 1 1\n"
                             "camera wide 90 1.7778 0.05 10 at 0 1 1\n"
                             "camera wide_su 40 1.7778 0.05 10 at 0 2 0\n"
                             "node centre at 0 0 0\n"
                             "node rangeStart at -0.1 0 -0.4\n"
                             "node rangeEnd at -0.1 0 0.4\n"
                             "node flatEnd at -0.1 0 -0.4\n"
                             "camera startCam 50 1.7778 0.1 5 at 0 1 -0.5\n"
                             "camera endCam 70 1.7778 0.2 8 at 0 0.6 1.2 rotate -30 0 0\n"
                             "node 3d_focus at 0 0 -1 parent endCam scale 2 2 2\n";

class TableCameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Orientation and acceleration both steer the camera, so each test starts in landscape
        // with no tilt, whatever the previous one left.
        controller.activeNode->orientation = 0;
        for (float& a : controller.activeNode->accel)
            a = 0.0f;
        t.writeBallModel();
        ModelTool::ModelDescription d;
        std::string problem;
        ASSERT_TRUE(ModelTool::describeModelText(kCameras, t.folder.path(), d, problem)) << problem;
        t.writeModel("gfx/table.qvm", d);
        ASSERT_TRUE(ModelTool::describeModelText("node Text00\n", t.folder.path(), d, problem)) << problem;
        t.writeModel("gfx/score.qvm", d);
        // The models must be on disk and registered before loadFiles, and the table starts only
        // after that; the cameras are looked up by name in the loaded model.
        t.table->addToLoadRepository(view("table.qvm"), view("score.qvm"));
        ASSERT_NE(t.table->addModelRepository(view("ball.qvm")), nullptr);
        t.loadFiles();
        t.start();
    }
    void TearDown() override { controller.activeNode->orientation = 0; }

    struct Target {
        Qv::Matrix_float matrix;
        // Roll starts at -1, a value the tests do not expect, so a roll of 0 shows that
        // calculateCamera really wrote it.
        float fov = 0.0f, nearZ = 0.0f, farZ = 0.0f, focusDistance = 0.0f, focusScale = 0.0f, roll = -1.0f;
    };
    Target target()
    {
        Target out;
        t.table->calculateCamera(out.matrix, out.fov, out.nearZ, out.farZ, out.focusDistance, out.focusScale,
                                 out.roll);
        return out;
    }
    const Qv::Matrix_float& world(const char* name)
    {
        // The result is dereferenced straight away, so the name must be one of the nodes in
        // kCameras.
        return t.table->model().findSpaceByName(Qv::PureString(name))->getWorldMatrix();
    }
    void travel(const char* end = "rangeEnd")
    {
        // Views of literals: the names outlive the call.
        names[0] = Qv::PureString("centre");
        // The order is fixed: centre, range start, range end, start camera, end camera. The array
        // is a fixture member, so it stays valid after travel() returns.
        names[1] = Qv::PureString("rangeStart");
        names[2] = Qv::PureString(end);
        names[3] = Qv::PureString("startCam");
        names[4] = Qv::PureString("endCam");
    }

    SceneTable t;
    Qv::PureString names[5];
};

void expectMatrixNear(const Qv::Matrix_float& a, const Qv::Matrix_float& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

TEST(TableCameraMath, FieldOfViewConversionAndScorePop)
{
    // In landscape the angle is taken as horizontal on a 16:9 screen: tan 30 degrees times 9/16 is
    // 0.3248, whose arctangent is 17.99 degrees, doubled to 35.98.
    EXPECT_NEAR(tableVerticalFov(60.0f * kDegree, false) / kDegree, 35.98f, 0.01f);
    // Portrait widens by 4/3 below 135 degrees.
    for (float fov : {30.0f, 60.0f, 90.0f})
        EXPECT_NEAR(tableVerticalFov(fov * kDegree, true) / kDegree, fov * 4.0f / 3.0f, 0.01f) << fov;

    struct Case {
        float age;
        bool major;
        float scale;
        float rise;
    };
    // In these rows the rise is proportional to age, 0.2 per unit for a major score and 0.125 for
    // a minor one: 0.9 gives 0.1125. The scale starts at 0, settles at 1 and is back to 0 at age
    // 1.
    const Case cases[] = {
        {0.9f, false, 0.6f, 0.1125f},
        {0.5f, false, 1.0f, 0.0625f},
        {0.5f, true, 1.0f, 0.1f},
        {0.0f, true, 0.0f, 0.0f},
        // The pop ends at 1.
        {0.2499999f, true, 1.0f, 0.05f},
        {1.0f, true, 0.0f, 0.2f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(score3dScale(c.age, c.major), c.scale, 1e-3f) << c.age << " " << c.major;
        EXPECT_NEAR(score3dRise(c.age, c.major), c.rise, 1e-6f) << c.age << " " << c.major;
    }
    // It overshoots on the way.
    EXPECT_GT(score3dScale(0.15f, true), 1.1f);
}

TEST_F(TableCameraTest, FixedCameraLandscapeAndPortraitWithoutItsVariant)
{
    t.table->setFixedCameraMode(view("camera"), true);
    EXPECT_EQ(t.table->m_cameraMode, 1);
    Target landscape = target();
    expectMatrixNear(landscape.matrix, world("camera"));
    EXPECT_NEAR(landscape.fov / kDegree, 35.98f, 0.01f);
    EXPECT_FLOAT_EQ(landscape.nearZ, t.table->m_defaultNear);
    EXPECT_FLOAT_EQ(landscape.focusDistance, 0.5f);
    EXPECT_FLOAT_EQ(landscape.focusScale, 1.0f);
    EXPECT_EQ(landscape.roll, 0.0f);
    // The snap made it the current camera.
    EXPECT_NEAR(t.table->m_cameraFov, landscape.fov, 1e-6f);

    // Orientations 1 and 3 are the two portrait ways. This camera has no "_su" partner, so it
    // keeps its matrix and only widens, from 60 to 60 * 4/3 = 80 degrees.
    for (int orientation : {1, 3}) {
        controller.activeNode->orientation = orientation;
        const Target portrait = target();
        expectMatrixNear(portrait.matrix, world("camera"));
        EXPECT_NEAR(portrait.fov / kDegree, 80.0f, 0.01f) << orientation;
    }

    // A camera with its variant uses it in portrait, with the variant's own
    // clip planes when its text asks for them.
    t.table->model().findSpaceByName(view("wide_su"))->m_userString = Qv::String(view("useOwnClipPlanes now"));
    t.table->setFixedCameraMode(view("wide"), false);
    controller.activeNode->orientation = 1;
    const Target variant = target();
    expectMatrixNear(variant.matrix, world("wide_su"));
    EXPECT_NEAR(variant.fov, tableVerticalFov(40.0f * kDegree, true), 1e-5f);
    EXPECT_FLOAT_EQ(variant.farZ, 10.0f);
    EXPECT_TRUE(t.table->m_fixedOwnClipPortrait);
    // Only the variant carries the text, so the landscape camera's flag stays false; the two are
    // tracked separately.
    EXPECT_FALSE(t.table->m_fixedOwnClip);
}

TEST_F(TableCameraTest, SingleBallBeyondTheEndHalfwayAndFollowingSideways)
{
    Physics::Ball* ball = t.addBall({0.0f, 0.0135f, 0.6f});
    ASSERT_NE(ball, nullptr);
    travel();
    t.table->setSingleBallCameraMode(0, names, true);
    EXPECT_EQ(t.table->m_cameraMode, 2);

    // Beyond the range end: the end camera exactly, its focus node's values.
    Target end = target();
    // Compared exactly, not with a tolerance: past the end of the range no rounding from
    // interpolation may remain.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(end.matrix.m[i], world("endCam").m[i]) << i;
    EXPECT_NEAR(end.fov, tableVerticalFov(70.0f * kDegree, false), 1e-6f);
    EXPECT_NEAR(end.focusDistance, 1.0f, 1e-4f);
    EXPECT_NEAR(end.focusScale, 2.0f, 1e-4f);

    // Halfway along z: the matrix halfway between the cameras.
    ball->m_position = {0.0f, 0.0135f, 0.0f};
    const Target half = target();
    Qv::Matrix_float expected;
    expected.loadInterpolated_acute_noscale(world("startCam"), world("endCam"), 0.5f);
    expectMatrixNear(half.matrix, expected);
    // The angles are averaged before the conversion: 50 and 70 give 60, which converts to 35.98
    // degrees. Averaging the converted angles would give about 36.19 and fail.
    EXPECT_NEAR(half.fov, tableVerticalFov(60.0f * kDegree, false), 1e-5f);
    // Midway between the start camera's 0.5, which has no focus node, and the end camera's 1.0.
    EXPECT_NEAR(half.focusDistance, 0.75f, 1e-4f);

    // Centre 0 and x0 -0.1: the band runs from -0.1 to 0.1.
    ball->m_position = {0.15f, 0.0135f, 0.0f};
    // Only the distance beyond the band moves the camera: x 0.15 is 0.05 past the edge at 0.1, x
    // 0.05 is inside and shifts nothing, and x -0.3 is 0.2 past the edge at -0.1. Element 12 is
    // the sideways position.
    EXPECT_NEAR(target().matrix.m[12] - expected.m[12], 0.05f, 1e-5f);
    ball->m_position = {0.05f, 0.0135f, 0.0f};
    EXPECT_NEAR(target().matrix.m[12], expected.m[12], 1e-6f);
    ball->m_position = {-0.3f, 0.0135f, 0.0f};
    EXPECT_NEAR(target().matrix.m[12] - expected.m[12], -0.2f, 1e-5f);

    // A range without length holds the start camera (no NaN).
    travel("flatEnd");
    // flatEnd stands exactly on rangeStart, so there is no length to divide the ball's progress
    // by.
    t.table->setSingleBallCameraMode(0, names, false);
    const Target flat = target();
    EXPECT_FALSE(std::isnan(flat.matrix.m[12]));
    EXPECT_NEAR(flat.fov, tableVerticalFov(50.0f * kDegree, false), 1e-6f);
}

TEST_F(TableCameraTest, TiltRightAfterSelectionIsHalfwayWithoutShift)
{
    controller.activeNode->accel[0] = 0.3f;
    controller.activeNode->accel[1] = -0.4f;
    controller.activeNode->accel[2] = -0.8f;
    for (int i = 0; i < 30; ++i)
        t.table->stepCamera(1.0f / 60.0f);
    // Makes sure a real tilt is held when the mode is chosen. Without it, the halfway result below
    // would not show that the tilt at selection counts as neutral.
    EXPECT_GT(std::fabs(t.table->m_tilt.y), 0.1f);
    travel();
    t.table->setSixaxisCameraMode(names);
    EXPECT_EQ(t.table->m_cameraMode, 3);
    Qv::Matrix_float expected;
    expected.loadInterpolated_acute_noscale(world("startCam"), world("endCam"), 0.5f);
    expectMatrixNear(target().matrix, expected);

    // Tilting forward moves towards one of the cameras, and sideways shifts.
    controller.activeNode->accel[1] = -0.2f;
    controller.activeNode->accel[0] = 0.6f;
    for (int i = 0; i < 120; ++i)
        t.table->stepCamera(1.0f / 60.0f);
    const Target tilted = target();
    // The start camera stands at height 1 and the end camera at 0.6, so moving towards either one
    // changes element 13; fabs accepts both directions.
    EXPECT_GT(std::fabs(tilted.matrix.m[13] - expected.m[13]), 1e-3f);
}

TEST_F(TableCameraTest, SmoothingFollowsTheTargetAndNoModeKeepsTheCamera)
{
    // Before any mode the camera stays where it is, logged once.
    {
        zztest::LogCapture log(log_table);
        const Target none = target();
        EXPECT_EQ(none.fov, t.table->m_cameraFov);
    }
    t.table->setFixedCameraMode(view("camera"), true);
    // No snap this time: the goal becomes "wide", about 58.7 degrees after conversion, while the
    // current camera stays at 35.98. One second later it should be about 0.15 degrees short of the
    // goal.
    t.table->setFixedCameraMode(view("wide"), false);
    const float from = t.table->m_cameraFov;
    const float to = target().fov;
    t.table->stepCamera(1.0f);
    // After one second 0.67 % of the old value remains.
    EXPECT_NEAR(t.table->m_cameraFov, to + 0.00671845f * (from - to), 1e-5f);
    t.table->stepCamera(1.0f);
    t.table->stepCamera(1.0f);
    expectMatrixNear(t.table->m_cameraMatrix, world("wide"), 1e-3f);

    // A name the model lacks changes nothing.
    zztest::LogCapture log(log_table);
    t.table->setFixedCameraMode(view("nowhere"), true);
    // Even with a snap requested, the failed lookup leaves the earlier camera selected.
    EXPECT_EQ(t.table->m_fixedCamera, t.table->model().findSpaceByName(view("wide")));
}

TEST_F(TableCameraTest, DotMatrixSizeAndPositionCodes)
{
    UserProfile& profile = userProfile;
    const int word = profile.tableHudLayout();
    // The size code sits above the three low bits and the position code in them: 3 << 3 | 4 is 28,
    // read back as size 3 and position 4.
    profile.setTableHudLayout(3 << 3 | 4);
    Table& table = *t.table;
    table.m_dmdVisible = true;
    EXPECT_EQ(table.GetDMSize(), 3);
    EXPECT_EQ(table.GetDMPos(), 4);
    table.m_dmdVisible = false;
    // A hidden display reports size 2, whatever size the profile stores.
    EXPECT_EQ(table.GetDMSize(), 2);
    table.setOperatorMenuMode(3, false);
    table.m_dmdSizeOverride = 1;
    table.m_dmdPositionOverride = 2;
    // The overrides win over both the hidden display's size 2 and the profile's position 4.
    EXPECT_EQ(table.GetDMSize(), 1);
    EXPECT_EQ(table.GetDMPos(), 2);
    // A position override of -1 means none, so the profile's 4 applies again.
    table.m_dmdPositionOverride = -1;
    EXPECT_EQ(table.GetDMPos(), 4);
    // The profile is a global object, so the saved layout goes back for the tests that follow.
    profile.setTableHudLayout(word);
}

} // namespace

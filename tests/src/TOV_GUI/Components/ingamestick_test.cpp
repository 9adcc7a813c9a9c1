// The on-screen stick over a running table on its sample movie
// ("stick_row.cfg"): its value on the table controller's analog axes, its
// knob and its dead area. The display is 800 x 600.
#include <gtest/gtest.h>

#include <cstring>

#include "GUI/Movie/GUIQVPlaneNode.h"
#include "TOV_GUI/Components/InGameStickComponent.h"
#include "base/matrix.h"
#include "buttontest.h"
#include "CFrond/WYN/Input/controller.h"
#include "display_manager.h"
#include "scene/transformablekinds.h"
#include "tovwidgets.h"

namespace {

// Fixture with one stick under the key 7. As in the launch button's tests, the display size is
// saved and restored and the global controller cleared on both sides of a test.
class InGameStickTest : public buttontest::ButtonTest {
public:
    const char* MovieFile() const override { return "stick_row.cfg"; }

    void SetUp() override
    {
        buttontest::ButtonTest::SetUp();
        m_SavedWidth = displayManager.m_Width;
        m_SavedHeight = displayManager.m_Height;
        displayManager.m_Width = 800;
        displayManager.m_Height = 600;
        Reset();
        m_Stick = new cInGameStickComponent(m_Group.get(), m_Movie, Qv::PureString("Root.Stick"), 7);
        Start();
    }
    void TearDown() override
    {
        Reset();
        displayManager.m_Width = m_SavedWidth;
        displayManager.m_Height = m_SavedHeight;
        buttontest::ButtonTest::TearDown();
    }
    // Clears the global lists and zeroes node 0, so both analog axes start at 0.
    static void Reset()
    {
        controller.blankAreas.removeAll();
        controller.lockedTouches.removeAll();
        std::memset(static_cast<void*>(&controller.nodes[0]), 0, sizeof(controller.nodes[0]));
        controller.activeNode = &controller.nodes[0];
    }
    static bool HasBlank(int key)
    {
        for (int i = 0; i < controller.blankAreas.getCount(); ++i) {
            if (controller.blankAreas[i].key == key) {
                return true;
            }
        }
        return false;
    }

    cInGameStickComponent* m_Stick = nullptr;
    int m_SavedWidth = 0, m_SavedHeight = 0;
};

TEST_F(InGameStickTest, ActivationTakesTheRadiiFromAreaAndSizeAndKeepsADeadArea)
{
    ASSERT_TRUE(m_Stick->IsActive());
    ASSERT_TRUE(m_Stick->m_Area.AsArea());
    ASSERT_TRUE(m_Stick->m_Size.AsArea());
    // Both radii are half a node's width: an area 2 wide gives an outer radius of 1.
    EXPECT_FLOAT_EQ(m_Stick->GetOuterRadius(), m_Stick->m_Area.AsArea()->GetWidth() * 0.5f);
    EXPECT_FLOAT_EQ(m_Stick->GetInnerRadius(), m_Stick->m_Size.AsArea()->GetWidth() * 0.5f);
    EXPECT_TRUE(HasBlank(7));
    // Recomputed every frame.
    controller.blankAreas.removeAll();
    // The list was emptied by hand, so the area can only be back if this frame registered it
    // again.
    Frame();
    EXPECT_TRUE(HasBlank(7));

    m_Group->Deactivate();
    // Called directly instead of running frames; by then the dead area must be gone.
    m_Stick->Deactivated();
    EXPECT_FALSE(HasBlank(7));
}

TEST_F(InGameStickTest, ValueDrivesTheAnalogAxesYOnlyWhenUp)
{
    struct Case {
        float x, y;
        float axisX, axisY;
    };
    // The y axis starts at 0.25 each time: at or below 0 it stays.
    const Case cases[] = {
        {0.5f, 0.5f, 0.5f, -0.5f},
        {-1.0f, 1.0f, -1.0f, -1.0f},
        {0.3f, 0.0f, 0.3f, 0.25f},
        {-0.2f, -0.7f, -0.2f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // A start value other than 0 tells an untouched axis from one that was written with 0.
        controller.nodes[0].sticks[1] = 0.25f;
        m_Stick->m_StickValue = Qv::Point2_float(c.x, c.y);
        m_Stick->OnStickPositionChanged();
        EXPECT_FLOAT_EQ(controller.nodes[0].sticks[0], c.axisX);
        EXPECT_FLOAT_EQ(controller.nodes[0].sticks[1], c.axisY);
    }
}

TEST_F(InGameStickTest, KnobMovesByTheReachTimesTheValue)
{
    auto* knob = dynamic_cast<Qv::Fp::Transformable*>(m_Stick->m_Stick.AsSpace());
    ASSERT_NE(knob, nullptr);
    // The reach leaves room for the knob inside the outer circle. With radii 1 and 0.25 it is
    // 0.75, so the value (0.5, -1) moves the knob by 0.375 and -0.75.
    const float reach = m_Stick->GetOuterRadius() - m_Stick->GetInnerRadius();
    m_Stick->m_StickValue = Qv::Point2_float(0.5f, -1.0f);
    m_Stick->MoveStickToPosition();
    // Elements 12 and 14 are the matrix's x and z translation, so the stick's y value moves the
    // knob along z.
    EXPECT_FLOAT_EQ(knob->m_matrix.m[12], 0.5f * reach);
    EXPECT_FLOAT_EQ(knob->m_matrix.m[14], -reach);
}

} // namespace

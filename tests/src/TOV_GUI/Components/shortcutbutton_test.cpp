// The shortcut button on its sample movie: its extent with and without an
// icon, the caption-only touch stretch, Setup while inactive and active,
// hiding, and a row of three laid out the way the context button bar lays
// its buttons out.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/Components/GUIShortcutButton.h"
#include "buttontest.h"
#include "scene/space.h"
#include "indicator_kit.h"
#include "tovwidgets.h"

namespace {

// The single button's area runs from x -1.0 to 1.0 at y -1.2.
constexpr float kAreaLeft = -1.0f;
constexpr float kAreaY = -1.2f;
constexpr float kIconSpace = 0.5f;

class ShortcutButton : public buttontest::ButtonTest {
public:
    ShortcutButton()
        : m_Strings("<UTF-8>\n[SHORTCUT_SAMPLE_SELECT]{Select}\n[SHORTCUT_SAMPLE_BACK]{Back}\n"
                    "[SHORTCUT_SAMPLE_OPTIONS]{Options}\n[STOREBUTTON_SAMPLE_TIP]{Unlocks the table for good.}\n")
    {
    }
    const char* MovieFile() const override { return "shortcut_sample.cfg"; }

    void SetUp() override
    {
        ButtonTest::SetUp();
        m_Icon = std::make_unique<cGUIQVTexture>();
        m_Icon->Create(Qv::PureString("shortcut_icon_accept.qvt"), true);
    }
    // The icon is released before the base class tears down, in the reverse order of SetUp.
    void TearDown() override
    {
        m_Icon.reset();
        ButtonTest::TearDown();
    }
    cGUIShortcutButton* Make(const char* path, int id)
    {
        // The path text is copied into the fixture first and the button's string is made from that
        // copy, because callers may pass a temporary, as the row test does with its numbered
        // paths.
        m_Paths.emplace_back(path);
        return new cGUIShortcutButton(m_Group.get(), m_Movie, Qv::PureString(m_Paths.back().c_str()), id);
    }
    static cGUIQVModelNode* Root(cGUIShortcutButton* b)
    {
        return static_cast<cGUIQVModelNode*>(b->GetOwner().GetNode());
    }
    static bool Visible(const cGUIQVMovieNodeOwner& owner) { return owner.GetNode()->IsVisible(); }

    widgetkit::TestStrings m_Strings;
    // Counts the group's recorded events of type 0 for this id; each comparison adds 0 or 1. The
    // log is not cleared here, so a caller that wants one tap's result must subtract an earlier
    // count.
    int Clicks(int id) const
    {
        int n = 0;
        for (const auto& e : m_Group->events)
            n += e.first == 0 && e.second == id;
        return n;
    }

    std::unique_ptr<cGUIQVTexture> m_Icon;
};

// Start leaves the button usable but inactive, with no width and no touch. The tests below
// therefore activate it through the group themselves.
TEST_F(ShortcutButton, TheGroupDoesNotActivateIt)
{
    cGUIShortcutButton* b = Make("Root.Single", 1);
    Start();
    EXPECT_TRUE(b->IsUsable());
    EXPECT_FALSE(b->IsActive());
    EXPECT_EQ(b->GetWidth(), 0.0f);
    EXPECT_FALSE(b->IsTouchable());
    cGUIQVPlaneNode* icon = b->GetIcon().AsPlane();
    ASSERT_NE(icon->GetSpace(), nullptr);
    EXPECT_FALSE(icon->GetSpace()->getVisible()) << "an inactive button shows nothing";
    EXPECT_FALSE(Visible(b->GetOwner()));
}

TEST_F(ShortcutButton, WithoutAnIconItIsAsWideAsItsCaptionAndTouchedOnlyOverIt)
{
    cGUIShortcutButton* b = Make("Root.Single", 1);
    Start();
    // Setup on an inactive button only prepares the content. The width stays 0 and the node hidden
    // until ActivateComponent is called.
    b->Setup(nullptr, Qv::PureString("SHORTCUT_SAMPLE_BACK"), kIconSpace, true);
    EXPECT_EQ(b->GetWidth(), 0.0f) << "nothing shows before the activation";
    EXPECT_FALSE(Visible(b->GetOwner()));
    m_Group->ActivateComponent(1);
    m_Movie->Process(0.0f);
    ASSERT_TRUE(b->IsActive());
    const float caption = b->GetCaptionWidth();
    // These limits keep the probe points below meaningful. Above 0.1, the points 0.02 inside
    // either edge stay on the caption; below 1.8, the points at caption + 0.05 and at 1.9 lie past
    // it but still inside the 2.0 wide area.
    ASSERT_GT(caption, 0.1f);
    ASSERT_LT(caption, 1.8f);
    EXPECT_EQ(b->GetWidth(), caption);
    EXPECT_GT(b->GetHeight(), 0.0f);
    EXPECT_FALSE(Visible(b->GetIcon()));
    const cRenderableTextObject* text = b->GetCaption().AsText();
    ASSERT_NE(text, nullptr);
    // With no icon the text box is centred: a box 0.8 wide gets the offset -0.4.
    EXPECT_NEAR(text->GetBoxOffsetX(), -0.5f * text->GetBoxWidth(), 1e-5f);

    struct Spot {
        float x;
        bool hit;
    };
    // Three points over the caption (near its left edge, its middle, near its right edge), then
    // two on the bare area to its right and one left of the area.
    const Spot spots[] = {
        {kAreaLeft + 0.02f, true},
        {kAreaLeft + caption * 0.5f, true},
        {kAreaLeft + caption - 0.02f, true},
        {kAreaLeft + caption + 0.05f, false},
        {kAreaLeft + 1.9f, false},
        {kAreaLeft - 0.05f, false},
    };
    int id = 1;
    for (const Spot& s : spots) {
        GUI::sTouchEventData event;
        event.m_Flags = GUI::sTouchEventData::FlagRayValid;
        event.m_RayOrigin[0] = s.x;
        event.m_RayOrigin[1] = kAreaY;
        // The ray starts at z 2 and covers -4 along z, so it passes z 0 halfway.
        event.m_RayOrigin[2] = 2.0f;
        event.m_RayDirection[2] = -4.0f;
        // The same point is tested twice: directly through CheckTouch, then by a full tap through
        // the group, which must give one click on a hit and none on a miss.
        EXPECT_EQ(b->CheckTouch(event), s.hit) << s.x;
        const int before = Clicks(1);
        // Each tap gets its own touch id, from 2 upwards, so no state of an earlier touch carries
        // over to the next point.
        ++id;
        Touch(id, GUI::sTouchEventData::Begin, s.x, kAreaY);
        Gesture(id, GUI::GESTURE_DOWN);
        Frame();
        Touch(id, GUI::sTouchEventData::Move, s.x, kAreaY);
        Gesture(id, GUI::GESTURE_TAP);
        Touch(id, GUI::sTouchEventData::End, s.x, kAreaY);
        Frame();
        EXPECT_EQ(Clicks(1) - before, s.hit ? 1 : 0) << s.x;
    }
}

TEST_F(ShortcutButton, AnIconWidensItAndShiftsItsPlace)
{
    cGUIShortcutButton* b = Make("Root.Single", 1);
    Start();
    b->Setup(m_Icon.get(), Qv::PureString("SHORTCUT_SAMPLE_BACK"), kIconSpace, false);
    m_Group->ActivateComponent(1);
    EXPECT_TRUE(b->HasIcon());
    EXPECT_TRUE(Visible(b->GetIcon()));
    // The plane must show the button's own texture member, not the fixture's icon, so the pointer
    // is compared with m_Texture.
    EXPECT_EQ(b->GetIcon().AsPlane()->GetCurrentTexture(), &b->m_Texture) << "a copy of the icon";
    // The icon adds its space and a further 0.05: a caption 0.6 wide gives 0.6 + 0.5 + 0.05 =
    // 1.15.
    EXPECT_NEAR(b->GetWidth(), b->GetCaptionWidth() + kIconSpace + 0.05f, 1e-5f);
    const cRenderableTextObject* text = b->GetCaption().AsText();
    // Icon space and text are centred together and then moved 0.05 right. A box 0.6 wide gives
    // -0.5 * (0.5 + 0.6) + 0.05 = -0.5.
    EXPECT_NEAR(text->GetBoxOffsetX(), -0.5f * (kIconSpace + text->GetBoxWidth()) + 0.05f, 1e-5f);

    Qv::Matrix_float place = Qv::Matrix_float::identity;
    place.m[12] = 1.0f;
    place.m[13] = 0.5f;
    cGUIQVModelNode* root = Root(b);
    Qv::Fp::Space* dummy = root->GetPositionDummy();
    b->SetLayoutPosition(dummy, place);
    // With an icon the button is put 0.16 left of the given place, so 1.0 becomes 0.84, and the
    // given height of 0.5 is dropped to 0. The row test adds the same 0.16 back.
    EXPECT_NEAR(root->GetOffsetMatrix().m[12], 0.84f, 1e-5f);
    EXPECT_EQ(root->GetOffsetMatrix().m[13], 0.0f);
    EXPECT_TRUE(root->IsWorldMatrixValid());
    EXPECT_FALSE(b->NeedPivotCorrection());

    // Without the icon the place is taken as it is.
    b->Setup(nullptr, Qv::PureString("SHORTCUT_SAMPLE_BACK"), kIconSpace, false);
    EXPECT_FALSE(Visible(b->GetIcon()));
    EXPECT_EQ(b->GetWidth(), b->GetCaptionWidth()) << "an active button shows the new content at once";
    b->SetLayoutPosition(dummy, place);
    EXPECT_EQ(root->GetOffsetMatrix().m[12], 1.0f);
    EXPECT_EQ(root->GetOffsetMatrix().m[13], 0.5f);
}

// Separates the two ways of ending. Deactivate hides the button and zeroes its size but keeps the
// icon, so Activate alone brings it back; Deactivated also drops the icon and leaves the touch
// node inactive.
TEST_F(ShortcutButton, HiddenItMeasuresNothing)
{
    cGUIShortcutButton* b = Make("Root.Single", 1);
    Start();
    b->Setup(m_Icon.get(), Qv::PureString("SHORTCUT_SAMPLE_OPTIONS"), kIconSpace, true);
    m_Group->ActivateComponent(1);
    ASSERT_GT(b->GetWidth(), 0.0f);
    b->Deactivate();
    EXPECT_EQ(b->GetWidth(), 0.0f);
    EXPECT_EQ(b->GetHeight(), 0.0f);
    EXPECT_FALSE(Visible(b->GetOwner()));
    EXPECT_TRUE(b->HasIcon()) << "the icon stays for the next activation";
    b->Activate();
    EXPECT_GT(b->GetWidth(), 0.0f);
    b->Deactivated();
    EXPECT_FALSE(b->HasIcon());
    EXPECT_EQ(b->GetWidth(), 0.0f);
    EXPECT_FALSE(b->GetTouchNode().IsActive());
}

TEST_F(ShortcutButton, LongCaptionKeysAreCut)
{
    cGUIShortcutButton* b = Make("Root.Single", 1);
    Start();
    // The key of 80 letters is in no string table. It is cut to 64, and the button must still
    // activate with it.
    const std::string key(80, 'K');
    b->Setup(nullptr, Qv::PureString(key.c_str()), kIconSpace, true);
    EXPECT_EQ(b->GetCaptionKey().length(), 64);
    m_Group->ActivateComponent(1);
    EXPECT_TRUE(b->IsActive());
}

// Setup and activation are still called on the unusable button, to show that neither makes it
// active or gives it a width.
TEST_F(ShortcutButton, WithoutItsIconPlaneItStaysInert)
{
    cGUIShortcutButton* b = Make("Root.Broken", 1);
    Start();
    EXPECT_FALSE(b->IsUsable());
    b->Setup(m_Icon.get(), Qv::PureString("SHORTCUT_SAMPLE_BACK"), kIconSpace, true);
    m_Group->ActivateComponent(1);
    EXPECT_FALSE(b->IsActive());
    EXPECT_EQ(b->GetWidth(), 0.0f);
}

// The bar's steps: each entry's Setup, its layout object into the row, its
// activation; then the area component lays the row out.
TEST_F(ShortcutButton, ARowOfThreeIsLaidOutAsTheBarDoesIt)
{
    // Four buttons exist but only three get content, so the last one shows that activating its
    // neighbours leaves it alone.
    cGUIShortcutButton* buttons[4];
    for (int i = 0; i < 4; ++i)
        buttons[i] = Make(("Root.Button" + std::to_string(i + 1)).c_str(), i);
    GUI::cGUILayoutLinear row;
    GUI::cGUILayoutParam params;
    params.m_Weight = 1.0f;
    row.m_Params = &params;
    row.m_Orientation = GUI::cGUILayoutLinear::eHorizontal;
    row.m_VAlign = GUI::cGUILayoutLinear::eAlign_Centre;
    row.m_HAlign = GUI::cGUILayoutLinear::eAlign_Centre;
    // The padding of 15 appears in the laid out row as a gap of 0.15, the figure used in the sums
    // below.
    row.m_Padding = 15;
    row.m_FillParent = false;
    m_Paths.emplace_back("Root.Area");
    auto* area = new cGUIAreaLayoutComponent(m_Group.get(), m_Movie, Qv::PureString(m_Paths.back().c_str()), 128, &row);
    // Cleared before Start so that the group does not activate the area by itself; the row is
    // still empty then. It is activated by id once the three buttons are in the row.
    area->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    Start();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(buttons[i]->IsActive()) << i;

    const char* keys[3] = {"SHORTCUT_SAMPLE_SELECT", "SHORTCUT_SAMPLE_BACK", "SHORTCUT_SAMPLE_OPTIONS"};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->Setup(i == 0 ? m_Icon.get() : nullptr, Qv::PureString(keys[i]), kIconSpace, true);
        row.AddObject(&buttons[i]->GetLayoutObject());
        // Activation here goes by position in the group. The buttons were made first and in order,
        // so position and id agree.
        m_Group->ActivateComponentByIndex(i);
    }
    m_Group->ActivateComponent(128);
    m_Movie->Process(0.0f);
    EXPECT_FALSE(buttons[3]->IsActive());

    float left[3];
    float total = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const cGUIQVModelNode* root = Root(buttons[i]);
        // The offset matrix is read only after the layout is known to have set one.
        ASSERT_TRUE(root->HasOffset()) << i;
        left[i] = root->GetOffsetMatrix().m[12];
        total += buttons[i]->GetWidth();
    }
    // Three buttons have two gaps. Widths of 1.0, 0.6 and 0.8 make 2.7, so a centred row runs from
    // -1.35 to 1.35.
    total += 2 * 0.15f;
    // The icon's button sits 0.16 further left, on the row's line.
    EXPECT_NEAR(left[0] + 0.16f, -total * 0.5f, 0.02f);
    EXPECT_EQ(Root(buttons[0])->GetOffsetMatrix().m[13], 0.0f);
    // With those widths the offsets are -1.51 for the icon's button, -1.51 + 0.16 + 1.0 + 0.15 =
    // -0.2 for the second and -0.2 + 0.6 + 0.15 = 0.55 for the third, which ends at 1.35.
    EXPECT_NEAR(left[1], left[0] + 0.16f + buttons[0]->GetWidth() + 0.15f, 0.02f);
    EXPECT_NEAR(left[2], left[1] + buttons[1]->GetWidth() + 0.15f, 0.02f);
    EXPECT_NEAR(left[2] + buttons[2]->GetWidth(), total * 0.5f, 0.02f);
}

} // namespace

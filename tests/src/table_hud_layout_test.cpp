// The HUD layout word and the anchors computed from it, against values
// worked out by hand from the display size, the margins, the DMD tables
// (134/262/390 x 38/70/102 at scale 1.0) and the icon size 74.
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "display_manager.h"
#include "table_hud_layout.h"

namespace {

// Value an anchor word holds for an element that is not drawn, so the cases can tell "not placed"
// from a real position such as 0.
constexpr Qv::s32 hidden = TableHudLayoutData::hidden;
using D = TableHudLayoutData;

// Round trip through the packed word. Unused bits would be lost on the way, so only words made of
// field bits can come back equal.
TEST(TableHudLayoutWord, GetAfterSetGivesTheWordBack)
{
    TableHudLayout layout;
    int checked = 0;
    for (Qv::u32 word = 0; word <= 0xFFFF; ++word) {
        // 0x81E0 covers bits 5 to 8 and bit 15, which belong to no field. A word with one of them
        // set is skipped.
        if (word & 0x81E0u)
            continue;
        layout.set(static_cast<Qv::u16>(word));
        ASSERT_EQ(layout.get(), word);
        ++checked;
    }
    // Five of the 16 bits are skipped, so 11 remain and 2048 words must have been compared. The
    // count guards against a mask that skips too much and leaves the loop passing on nothing.
    EXPECT_EQ(checked, 1 << 11);

    // The safe frame is not part of the word. It is set before the default word is unpacked so
    // that the check below proves that set() leaves it alone.
    layout.safeFrameX = 5.0f;
    layout.set(TableHudLayout::defaultWord);
    EXPECT_EQ(layout.layoutType, 0);
    EXPECT_EQ(layout.dmdSize, 2);
    EXPECT_EQ(layout.counterSize, 0);
    EXPECT_EQ(layout.pipMode, 2);
    EXPECT_EQ(layout.pipFixedViewport, 0);
    EXPECT_EQ(layout.notifyWindow, 1);
    EXPECT_FLOAT_EQ(layout.safeFrameX, 5.0f);

    // Only the fields' own bits are packed.
    layout.layoutType = 9;
    // The type 9 is binary 1001 and keeps just its lowest bit in a three-bit field; the size 4 is
    // binary 100 and leaves nothing in two bits. The remaining 0x6000 is the PIP mode 2 and the
    // notify window 1 still held from the default word.
    layout.dmdSize = 4;
    EXPECT_EQ(layout.get(), 0x6001);
}

TEST(TableHudLayoutWord, MultiScaleAndRotate)
{
    TableHudLayout layout;
    // Apart from size 0, these are the DMD widths divided by 512: 134 / 512 = 0.26171875, 262 /
    // 512 = 0.51171875 and 390 / 512 = 0.76171875.
    const float scales[] = {0.0f, 0.26171875f, 0.51171875f, 0.76171875f};
    for (int size = 0; size < 4; ++size) {
        layout.dmdSize = size;
        EXPECT_FLOAT_EQ(layout.multiScale(), scales[size]);
    }
    // Both outputs start at 0, so the test fails if rotate() does not write them. The point itself
    // must come through unchanged.
    Qv::s32 x = 0, y = 0;
    layout.rotate(12, 34, x, y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);
}

// One anchor computation and the words it must give.
struct AnchorCase {
    // Goes into the failure trace, because all the cases of a test run through the same check()
    // and a line number alone would not tell them apart.
    const char* what;
    // The display: width, height, the two HUD scales, the main screen's scale.
    Qv::s32 width = 1024, height = 768, scale1 = 256, scale2 = 256;
    float screenScale = 1.0f;
    // The layout.
    Qv::s32 type = 0, dmdSize = 2;
    float safeX = 0.0f, safeY = 0.0f;
    // The call.
    TableRenderTarget target = TableRenderTarget_Screen;
    bool dmdVisible = true, multiplayer = false;
    Qv::s32 gameType = 0;
    bool offset = false, noShift = false;
    OSBPosition launch = OSBPosition_Default;
    // Indices into the words of the result. Words that are not listed are not compared, so a case
    // names just the anchors it is about.
    std::vector<std::pair<int, Qv::s32>> expected; // word, value
};

// The layout reads the global display manager and the global launch button position. The fixture
// puts both back so that a case's display does not leak into other tests.
class TableHudLayoutAnchors : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order here must match the indices used in TearDown().
        m_Saved = {displayManager.m_Width, displayManager.m_Height, displayManager.m_HudScale1,
                   displayManager.m_HudScale2};
    }
    void TearDown() override
    {
        displayManager.m_Width = m_Saved[0];
        displayManager.m_Height = m_Saved[1];
        displayManager.m_HudScale1 = m_Saved[2];
        displayManager.m_HudScale2 = m_Saved[3];
        // The screen scale and the button position are not saved: they go back to fixed defaults,
        // the same ones an AnchorCase starts from.
        displayManager.setMainScreenScale(1.0f);
        launchButtonPos = OSBPosition_Default;
    }

    // Sets up the globals and a fresh layout from the case, computes the anchors once and compares
    // the listed words. Nothing carries over from the case before, since both the layout and all
    // six display inputs are written anew.
    static void check(const AnchorCase& k)
    {
        SCOPED_TRACE(k.what);
        displayManager.m_Width = k.width;
        displayManager.m_Height = k.height;
        displayManager.m_HudScale1 = k.scale1;
        displayManager.m_HudScale2 = k.scale2;
        displayManager.setMainScreenScale(k.screenScale);
        launchButtonPos = k.launch;
        TableHudLayout layout;
        // The default word comes first, because unpacking it writes the type and the DMD size that
        // the next two lines override.
        layout.set(TableHudLayout::defaultWord);
        layout.layoutType = k.type;
        layout.dmdSize = k.dmdSize;
        layout.safeFrameX = k.safeX;
        layout.safeFrameY = k.safeY;
        TableHudLayoutData data;
        layout.get(data, k.target, k.dmdVisible, false, false, k.multiplayer, k.gameType, 15, k.offset, 0, k.noShift);
        for (const auto& [word, value] : k.expected)
            EXPECT_EQ(data.words[word], value) << "word " << word;
    }

private:
    // The display's size and HUD scales before the test.
    std::array<int, 4> m_Saved{};
};

TEST_F(TableHudLayoutAnchors, MarginsIconsAndTopLayouts)
{
    std::vector<AnchorCase> cases;
    {
        AnchorCase k;
        k.what = "no safe frame: top left, icons at the right edge";
        // 950 is 1024 - 74, and the other two icons step left by 84, the icon size plus a gap of
        // 10. The launch button keeps 20 from the edge: 1024 - 74 - 20 = 930, and its y is 768 / 2
        // + 10 = 394.
        k.expected = {{D::DotMatrixX, 0},   {D::DotMatrixY, 0},     {D::PauseIconX, 950}, {D::PauseIconY, 0},
                      {D::CameraIconX, 866}, {D::ThirdIconX, 782},   {D::TextPlaneX, 0},   {D::TextPlaneY, 72},
                      {D::MultiBarX, hidden}, {D::MultiBarY, hidden}, {D::LaunchButtonX, 930},
                      {D::LaunchButtonY, 394}};
        cases.push_back(k);
    }
    {
        AnchorCase k;
        k.what = "safe frame 5 across 1024: a margin of 25; 10 down 768: 38";
        // The percentage is shared by the two sides and cut to whole pixels: 5% of 1024 is 51.2,
        // half of it 25.6, giving 25; 10% of 768 gives 38.4 and so 38. The right-hand anchors move
        // in by the same 25, as in 950 - 25 = 925.
        k.safeX = 5.0f;
        k.safeY = 10.0f;
        // The text plane of type 0, size 2 shown: my + Hd + 2.
        k.expected = {{D::DotMatrixX, 25},  {D::DotMatrixY, 38},   {D::PauseIconX, 925},
                      {D::PauseIconY, 38},  {D::CameraIconX, 841}, {D::CameraIconY, 38},
                      {D::TextPlaneX, 25},  {D::TextPlaneY, 110},  {D::LaunchButtonX, 905}};
        cases.push_back(k);
    }
    {
        AnchorCase k;
        k.what = "high-density screen: the DMD is 20 taller";
        k.screenScale = 2.0f;
        // 70 + 20 + 2, where the same layout at screen scale 1 gives 72.
        k.expected = {{D::TextPlaneY, 92}};
        cases.push_back(k);
    }
    {
        AnchorCase k;
        k.what = "the operator menu's offset moves the DMD in by 100";
        k.offset = true;
        k.expected = {{D::DotMatrixX, 100}, {D::TextPlaneX, 100}, {D::PauseIconX, 950}};
        cases.push_back(k);
    }
    {
        AnchorCase k;
        k.what = "type 2 mirrors the icons to the left";
        k.type = 2;
        // The slots keep their step of 84 but count from the left edge, and the DMD takes the
        // right: 1024 - 262 = 762.
        k.expected = {{D::PauseIconX, 0}, {D::CameraIconX, 84}, {D::ThirdIconX, 168}, {D::DotMatrixX, 762},
                      {D::DotMatrixY, 0}};
        cases.push_back(k);
    }
    {
        AnchorCase k;
        k.what = "type 1 centred where it fits";
        k.type = 1;
        // (1024 - 262) / 2 = 381. The DMD ends at 643, well short of the third icon slot at 782.
        k.expected = {{D::DotMatrixX, 381}, {D::DotMatrixY, 0}, {D::TextPlaneX, 381}};
        cases.push_back(k);
    }
    {
        AnchorCase k;
        k.what = "type 1 reaching the icons stops 10 left of the third slot";
        k.type = 1;
        k.dmdSize = 3;
        k.scale1 = 512; // a DMD 780 wide
        // Centred, the DMD would run from 122 to 902 and cover the slot at 782. Moving it clear
        // gives -8, so the x of a wide DMD can be negative and must not be mistaken for the hidden
        // value.
        k.expected = {{D::CameraIconX, 866}, {D::ThirdIconX, 782}, {D::DotMatrixX, 782 - 780 - 10}};
        cases.push_back(k);
    }
    {
        AnchorCase k;
        k.what = "type 1 with icons of size 0 stops 10 left of the camera icon";
        k.type = 1;
        k.dmdSize = 3;
        k.width = 790;
        k.scale1 = 512;
        k.scale2 = 0;
        // Centred, the DMD would run from 5 to 785, past both icons. The result is measured from
        // the camera icon at 780; from the third slot at 770 it would be -20.
        k.expected = {{D::CameraIconX, 780}, {D::ThirdIconX, 770}, {D::DotMatrixX, 780 - 780 - 10}};
        cases.push_back(k);
    }
    {
        AnchorCase k;
        k.what = "centred (-1) for the operator menu";
        k.type = -1;
        // Both axes are centred: (1024 - 262) / 2 = 381 and (768 - 70) / 2 = 349. The text plane
        // stays 72 below the DMD's top.
        k.expected = {{D::DotMatrixX, 381}, {D::DotMatrixY, 349}, {D::TextPlaneY, 349 + 72}, {D::PauseIconX, 950}};
        cases.push_back(k);
    }
    {
        AnchorCase k;
        k.what = "types 5 to 7 are placed as type 0";
        k.type = 6;
        k.expected = {{D::DotMatrixX, 0}, {D::DotMatrixY, 0}, {D::PauseIconX, 950}};
        cases.push_back(k);
    }
    {
        AnchorCase k;
        k.what = "the left half of the screen";
        k.target = TableRenderTarget_ScreenLeft;
        // The half is 512 wide, so the right-edge anchors become 512 - 74 = 438 and 512 - 94 =
        // 418.
        k.expected = {{D::PauseIconX, 438}, {D::DotMatrixX, 0}, {D::LaunchButtonX, 418}};
        cases.push_back(k);
    }
    {
        AnchorCase k;
        k.what = "the right half of the fixed frame";
        k.target = TableRenderTarget_FixedRight;
        k.width = 2000; // not used by the fixed frame
        // The numbers follow from a frame of 854 x 480: the half starts at 854 / 2 = 427, the icon
        // ends at 854 and the button's y is 480 / 2 + 10 = 250.
        k.expected = {{D::DotMatrixX, 427}, {D::PauseIconX, 780}, {D::LaunchButtonY, 250}};
        cases.push_back(k);
    }
    for (const AnchorCase& k : cases)
        check(k);
}

TEST_F(TableHudLayoutAnchors, DmdSizesAndBottomLayouts)
{
    std::vector<AnchorCase> cases;
    {
        AnchorCase k;
        k.what = "size 3 hidden: laid out with the size-2 tables";
        k.type = 4;
        k.dmdSize = 3;
        k.dmdVisible = false;
        k.multiplayer = true;
        k.gameType = 2;
        // 1024 - 262 = 762 and 768 - 70 = 698. The tables of size 3 would have given 634 and 666,
        // as in the next case, where the DMD is shown.
        k.expected = {{D::DotMatrixX, hidden}, {D::DotMatrixY, hidden}, {D::TextPlaneX, 762},
                      {D::TextPlaneY, 698},    {D::MultiBarX, 762},      {D::MultiBarY, 698}};
        cases.push_back(k);
    }
    {
        AnchorCase k;
        k.what = "size 3 shown at the bottom right";
        // The DMD sits in the corner at 1024 - 390 and 768 - 102. Its text plane goes above it
        // instead of below, and the fraction is cut off.
        k.type = 4;
        k.dmdSize = 3;
        // 666 - (390 / 512 * 90 - 3) = 600.44..
        k.expected = {{D::DotMatrixX, 634}, {D::DotMatrixY, 666}, {D::TextPlaneX, 634},
                      {D::TextPlaneY, 600}, {D::MultiBarX, hidden}};
        cases.push_back(k);
    }
    {
        AnchorCase k;
        k.what = "size 1: no text plane";
        k.dmdSize = 1;
        k.expected = {{D::DotMatrixX, 0}, {D::DotMatrixY, 0}, {D::TextPlaneX, hidden}, {D::TextPlaneY, hidden}};
        cases.push_back(k);
    }
    {
        AnchorCase k;
        k.what = "size 0: no DMD, no multiplayer bar";
        k.dmdSize = 0;
        k.multiplayer = true;
        k.gameType = 1;
        // Multiplayer with a game type that has rows would normally place the bar; without a DMD
        // it stays hidden, while the icons are unaffected.
        k.expected = {{D::DotMatrixX, hidden}, {D::TextPlaneX, hidden}, {D::MultiBarX, hidden}, {D::PauseIconX, 950}};
        cases.push_back(k);
    }
    {
        AnchorCase k;
        k.what = "multiplayer rows below a bottom-left DMD of size 2 (game type 1)";
        k.type = 3;
        k.multiplayer = true;
        // Two rows of 40 lift the DMD to 768 - 70 - 80 = 618, and the bar starts at its lower
        // edge, 618 + 70 = 688.
        k.gameType = 1;
        // B - Hd - 2 * 40; the bar under the DMD.
        k.expected = {{D::DotMatrixX, 0}, {D::DotMatrixY, 618}, {D::MultiBarX, 0}, {D::MultiBarY, 688}};
        cases.push_back(k);
    }
    {
        AnchorCase k;
        k.what = "multiplayer rows of size 1 with the HUD at scale 2";
        k.type = 3;
        k.dmdSize = 1;
        k.scale1 = 512;
        k.multiplayer = true;
        // This game type reserves a single row, so the DMD lands at 652 and the bar at 728.
        k.gameType = -1;
        // Hd = 76, F = 20 * 2.
        k.expected = {{D::DotMatrixY, 768 - 76 - 40}, {D::MultiBarY, 768 - 40}};
        cases.push_back(k);
    }
    {
        AnchorCase k;
        k.what = "no shift for the rows";
        k.type = 3;
        k.multiplayer = true;
        k.gameType = 1;
        k.noShift = true;
        // The DMD keeps its corner position, and the bar, still placed under it, begins at 768,
        // just below the screen.
        k.expected = {{D::DotMatrixY, 698}, {D::MultiBarY, 768}};
        cases.push_back(k);
    }
    {
        AnchorCase k;
        k.what = "rows counted but no multiplayer meta game";
        k.type = 3;
        k.gameType = 3;
        // The game type alone reserves no rows; the multiplayer flag has to be set as well.
        k.expected = {{D::DotMatrixY, 698}, {D::MultiBarX, hidden}};
        cases.push_back(k);
    }
    for (const AnchorCase& k : cases)
        check(k);
}

TEST_F(TableHudLayoutAnchors, LaunchButtonPositions)
{
    std::vector<AnchorCase> cases;
    // Centred positions use 1024 / 2 = 512, and side positions keep 74 + 20 = 94 from the edge.
    // With the DMD at the bottom (types 3 and 4) the button sits 20 higher: 694 becomes 674, 74
    // becomes 54 and 394 becomes 374.
    const struct {
        OSBPosition position;
        Qv::s32 type, x, y;
    } table[] = {
        {OSBPosition_Bottom, 3, 512, 768 - 74 - 20}, {OSBPosition_Bottom, 0, 512, 768 - 74},
        {OSBPosition_Top, 0, 512, 74},               {OSBPosition_Top, 4, 512, 54},
        {OSBPosition_Left, 0, 94, 394},              {OSBPosition_Right, 0, 930, 394},
        {OSBPosition_Special1Default, 3, 930, 374},
    };
    for (const auto& t : table) {
        AnchorCase k;
        k.what = "launch button";
        k.type = t.type;
        k.launch = t.position;
        k.expected = {{D::LaunchButtonX, t.x}, {D::LaunchButtonY, t.y}};
        cases.push_back(k);
    }
    for (const AnchorCase& k : cases)
        check(k);
}

} // namespace

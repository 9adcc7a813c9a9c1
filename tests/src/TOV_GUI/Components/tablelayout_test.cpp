// The in-game HUD layout on the program's HUD movie ("ingame_hud.cfg"),
// over a table that the tests set up field by field and, where the tests
// say so, layout data with fixed pixel positions in place of the table's
// HUD layout computation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "Game/MetaGame.h"
#include "Process/UserProfileHandler.h"
#include "TOV_GUI/Components/InGameHudTable.h"
#include "TOV_GUI/Components/TableGUILayoutComponent.h"
#include "buttontest.h"
#include "CFrond/WYN/Input/controller.h"
#include "display_manager.h"
#include "render/effectmaterial.h"
#include "render/multistreamstaticmesh.h"
#include "scene/camera.h"
#include "scene/model.h"
#include "scene/space.h"
#include "scene/transformablekinds.h"
#include "support/gui/fakehudtable.h"
#include "support/gui/ingamestub.h"
#include "support/plainmetagame.h"
#include "support/logcapture.h"
#include "table_hud_layout.h"
#include "tovwidgets.h"
#include "user_profile.h"

namespace {

using FakeTable = zzgui::FakeHudTable;

// A meta game of up to four members with scores.
class FakeMetaGame : public testsupport::PlainMetaGame {
public:
    bool IsValid() const override { return valid; }
    bool IsMultiplay() const override { return multiplay; }
    bool IsMultiplayLike() const override { return multiplayLike; }
    Qv::s32 GetPlayersPresenceMask() const override { return 0x5; }
    int GetMemberNum() const override { return members; }
    int GetColorOf(int member) const override { return colours[member]; }
    Qv::s64 GetScoreOf(int member) const override { return scores[member]; }
    Qv::s64 GetLeaderScore() const override { return leader; }
    float GetElapsedTime() const override { return elapsed; }

    bool valid = true, multiplay = true, multiplayLike = false;
    int members = 1;
    int colours[4] = {0, 1, 2, 3};
    Qv::s64 scores[4] = {};
    Qv::s64 leader = 0;
    float elapsed = 0.0f;
};

class FakeMetaInterface : public testsupport::PlainMetaGameInterface {
public:
    bool IsValid() const override { return true; }
    int GetMyColor() const override { return 0; }
    int GetPlayerColor(int player) const override { return player; }
    bool IsMe(int member) const override { return member == me; }
    int me = -1;
};

// The component with fixed layout data (when asked) and a record of what
// it asked the layout computation.
class LayoutUnderTest : public cTableGUILayoutComponent {
public:
    using cTableGUILayoutComponent::cTableGUILayoutComponent;

    void ComputeLayoutData(const TableHudLayout& layout, TableHudLayoutData& data, bool dmdVisible, bool multiplayer,
                           int gameType, int playerMask, bool opMenuOnScreen) override
    {
        asked = layout;
        askedMultiplayer = multiplayer;
        askedMask = playerMask;
        askedDmdVisible = dmdVisible;
        askedGameType = gameType;
        askedOpMenu = opMenuOnScreen;
        if (useFixed)
            data = fixed;
        else
            cTableGUILayoutComponent::ComputeLayoutData(layout, data, dmdVisible, multiplayer, gameType, playerMask,
                                                        opMenuOnScreen);
        given = data;
    }

    bool useFixed = false;
    TableHudLayoutData fixed{};
    TableHudLayoutData given{};
    TableHudLayout asked;
    bool askedMultiplayer = false;
    bool askedDmdVisible = false;
    int askedMask = -1;
    int askedGameType = 99;
    bool askedOpMenu = false;
};

void Place(TableHudLayoutData& data, int word, int x, int y)
{
    data.words[word] = x;
    data.words[word + 1] = y;
}

using buttontest::ShownTexture;

class TableLayoutTest : public buttontest::ButtonTest {
public:
    const char* MovieFile() const override { return "ingame_hud.cfg"; }

    void SetUp() override
    {
        buttontest::ButtonTest::SetUp();
        m_Saved[0] = displayManager.m_Width;
        m_Saved[1] = displayManager.m_Height;
        m_Saved[2] = displayManager.m_HudScale1;
        m_Saved[3] = displayManager.m_HudScale2;
        std::memcpy(m_SavedView, controller.viewArea, sizeof m_SavedView);
        std::memcpy(m_SavedPause, controller.pauseArea, sizeof m_SavedPause);
        m_SavedWord = userProfile.tableHudLayout();
        SetDisplay(1024, 768);
        cInGameHudTable::Set(&m_Table);
        // Fixed positions: every element somewhere plain on a 1024 x 768
        // display.
        for (Qv::s32& w : m_Data.words)
            w = TableHudLayoutData::hidden;
        Place(m_Data, TableHudLayoutData::DotMatrixX, 20, 10);
        Place(m_Data, TableHudLayoutData::CameraIconX, 800, 12);
        Place(m_Data, TableHudLayoutData::PauseIconX, 900, 12);
        Place(m_Data, TableHudLayoutData::TextPlaneX, 20, 90);
        Place(m_Data, TableHudLayoutData::MultiBarX, 20, 80);
        Place(m_Data, TableHudLayoutData::LaunchButtonX, 950, 394);
    }
    void TearDown() override
    {
        cInGameHudTable::Set(nullptr);
        displayManager.m_Width = m_Saved[0];
        displayManager.m_Height = m_Saved[1];
        displayManager.m_HudScale1 = m_Saved[2];
        displayManager.m_HudScale2 = m_Saved[3];
        std::memcpy(controller.viewArea, m_SavedView, sizeof m_SavedView);
        std::memcpy(controller.pauseArea, m_SavedPause, sizeof m_SavedPause);
        userProfile.setTableHudLayout(m_SavedWord);
        buttontest::ButtonTest::TearDown();
    }

    static void SetDisplay(int width, int height)
    {
        displayManager.m_Width = width;
        displayManager.m_Height = height;
        const int scale = width > 1600 || height > 1600 ? 512 : 256;
        displayManager.m_HudScale1 = scale;
        displayManager.m_HudScale2 = scale;
    }

    // The component on "Root", with the fixed data when fixed is set,
    // initialised and activated.
    LayoutUnderTest* Start(bool fixed = true)
    {
        m_Hud = new LayoutUnderTest(m_Group.get(), m_Movie, Qv::PureString("Root"), 4);
        m_Hud->useFixed = fixed;
        m_Hud->fixed = m_Data;
        m_Group->Initialize();
        m_Group->PostInitialize();
        m_Group->Activate();
        return m_Hud;
    }
    void Update(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            m_Hud->UpdateLayout();
    }
    static const float* M(const Qv::Fp::Transformable* space) { return space->m_matrix.m; }
    static bool Shown(const Qv::Fp::Space* space) { return space && space->getVisible(); }

    FakeTable m_Table;
    TableHudLayoutData m_Data{};
    LayoutUnderTest* m_Hud = nullptr;
    int m_Saved[4] = {};
    float m_SavedView[4] = {};
    float m_SavedPause[4] = {};
    int m_SavedWord = 0;
};

TEST_F(TableLayoutTest, FindsTheHudSpacesAndHidesThoseShownOnDemand)
{
    LayoutUnderTest* hud = Start();
    ASSERT_FALSE(hud->IsInert());
    EXPECT_EQ(hud->GetTable(), &m_Table);
    EXPECT_NE(hud->m_CameraIcon, nullptr);
    EXPECT_NE(hud->m_PauseIcon, nullptr);
    EXPECT_NE(hud->m_MultiLine, nullptr);
    EXPECT_NE(hud->m_MultiText, nullptr);
    EXPECT_NE(hud->m_LaunchAnchor, nullptr);
    EXPECT_NE(hud->m_TimesUpAnchor, nullptr);
    EXPECT_NE(hud->m_DisplayBack, nullptr);
    for (int c = 0; c < cTableGUILayoutComponent::ArrowCount; ++c) {
        EXPECT_NE(hud->m_Arrows[c], nullptr);
        EXPECT_NE(hud->m_ArrowMaterials[c], nullptr);
    }
    Qv::Fp::Model* model = hud->GetOwner().AsModel();
    for (const char* name : {"icon_cam_select", "icon_pause_select", "icon_left", "icon_right", "icon_ok",
                             "icon_cancel"})
        EXPECT_FALSE(Shown(model->findSpaceByName(Qv::PureString(name)))) << name;
    // Activation placed the HUD once: the dot matrix and the icons stand
    // where the data puts them; the material went to the table.
    EXPECT_TRUE(Shown(hud->m_DotMatrix));
    EXPECT_TRUE(Shown(hud->m_CameraIcon));
    EXPECT_EQ(m_Table.materialSize, 2);
    EXPECT_EQ(m_Table.dotMatrixMaterial, hud->GetDotMatrixMaterial());
    EXPECT_NE(m_Table.dotMatrixMaterial, nullptr);
    EXPECT_FALSE(Shown(hud->m_CounterPlane));
    EXPECT_EQ(hud->GetCounterShown(), -1);
}

TEST_F(TableLayoutTest, SetPosWritesTheRowsOfTheHudMatrix)
{
    LayoutUnderTest* hud = Start();
    Qv::Fp::Transformable& space = *hud->m_LaunchAnchor;
    struct Case {
        float hw, hh;
        int x, y;
        float sx, sy;
        int scale;
        float expected[16];
    } cases[] = {
        // Display 1024 x 768: half size 5.12 x 3.84 units.
        {5.12f, 3.84f, 0, 0, 1.0f, 1.0f, 256, {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 3.84f, 5.12f, 1}},
        {5.12f, 3.84f, 512, 384, 1.0f, 1.0f, 256, {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
        {5.12f, 3.84f, 100, 50, 2.0f, 0.5f, 512, {0, 0, -4, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 3.34f, 4.12f, 1}},
        // Right at the hidden border the space still shows.
        {1.0f, 1.0f, -536870912, 0, 1.0f, 1.0f, 256, {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 5368710.12f, 1}},
        {4.0f, 2.4f, 1024, 768, 0.51f, 0.51f, 128, {0, 0, -0.255f, 0, -1, 0, 0, 0, 0, 0.255f, 0, 0, 0, -5.28f, -6.24f, 1}},
    };
    for (const Case& c : cases) {
        space.setVisible(false);
        hud->setPos(c.hw, c.hh, space, c.x, c.y, c.sx, c.sy, c.scale);
        EXPECT_TRUE(space.getVisible()) << c.x << "," << c.y;
        EXPECT_NE(space.getDirty() & Qv::Fp::Space::dirtyWorldMatrix, 0u);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(M(&space)[i], c.expected[i], 1e-3f * (1.0f + std::fabs(c.expected[i])))
                << "element " << i << " of (" << c.x << "," << c.y << ")";
    }
    // Below the border, and the layout's own hidden mark: hidden, the matrix
    // as it was.
    for (int x : {-536870913, TableHudLayoutData::hidden}) {
        const float before = M(&space)[13];
        hud->setPos(5.12f, 3.84f, space, x, 10, 1.0f, 1.0f, 256);
        EXPECT_FALSE(space.getVisible()) << x;
        EXPECT_EQ(M(&space)[13], before);
    }
}

TEST_F(TableLayoutTest, TheCameraIsFittedSoThatAUnitSpansAHundredPixels)
{
    LayoutUnderTest* hud = Start();
    Qv::Fp::PerspectiveCamera* camera = hud->GetCamera();
    ASSERT_NE(camera, nullptr);
    const float fov = camera->frustum().getHorizontalFov();
    ASSERT_NEAR(fov, 60.0f * 3.14159265f / 180.0f, 1e-4f); // the sample's camera
    // D = w / (200 tan(fov / 2)), tan 30 degrees = 0.57735.
    struct Case {
        int w, h;
        float distance;
    } cases[] = {{1024, 768, 8.8681f}, {2048, 1536, 17.7362f}, {768, 1024, 6.6511f}, {800, 480, 6.9282f}};
    for (const Case& c : cases) {
        SetDisplay(c.w, c.h);
        hud->OnResolutionChanged();
        const Qv::Fp::PerspectiveFrustum& frustum = static_cast<const Qv::Fp::PerspectiveFrustum&>(camera->frustum());
        EXPECT_NEAR(frustum.getAspectRatio(), float(c.w) / float(c.h), 1e-5f) << c.w;
        EXPECT_NEAR(frustum.getHorizontalFov(), fov, 1e-6f);
        EXPECT_NEAR(camera->getMatrix().m[12], c.distance, 1e-3f) << c.w;
        EXPECT_EQ(camera->getMatrix().m[13], 0.0f);
        EXPECT_EQ(camera->getMatrix().m[14], 0.0f);
        EXPECT_NEAR(frustum.getNear(), 0.99f * c.distance, 1e-3f) << c.w;
        EXPECT_NEAR(frustum.getFar(), 1000.0f * c.distance, 1.0f) << c.w;
        EXPECT_EQ(hud->GetPixelsPerUnit(), 100.0f);
        EXPECT_EQ(m_Table.viewportWidth, c.w);
        EXPECT_EQ(m_Table.viewportHeight, c.h);
    }
}

TEST_F(TableLayoutTest, ACountdownShowsItsDigitsAtTheCentreAndThenHides)
{
    LayoutUnderTest* hud = Start();
    Qv::Fp::Transformable* counter = hud->m_CounterPlane;
    const void* own = ShownTexture(counter);
    for (int digit : {3, 2, 1}) {
        m_Table.digit = digit;
        Update(2);
        EXPECT_EQ(hud->GetCounterShown(), digit);
        ASSERT_TRUE(Shown(counter)) << digit;
        EXPECT_EQ(ShownTexture(counter), hud->GetCounterDigit(digit).GetTexture()) << digit;
        EXPECT_NE(hud->GetCounterDigit(digit).GetTexture(), nullptr);
        // At the display's centre (0, 0 in the scene), scaled by the
        // countdown's scale and turned to face the camera.
        const float* m = M(counter);
        EXPECT_NEAR(m[13], 0.0f, 1e-5f);
        EXPECT_NEAR(m[14], 0.0f, 1e-5f);
        EXPECT_NEAR(m[2], -0.51f, 1e-5f);
        EXPECT_NEAR(m[5], 0.51f, 1e-5f);
        EXPECT_NEAR(m[8], 1.0f, 1e-5f);
        EXPECT_NEAR(m[4], 0.0f, 1e-5f);
    }
    m_Table.digit = -1;
    Update();
    EXPECT_EQ(hud->GetCounterShown(), -1);
    EXPECT_FALSE(Shown(counter));
    // Leaving, the counter plane gets its own texture back.
    m_Group->Deactivate();
    m_Group->Deactivated();
    EXPECT_EQ(ShownTexture(counter), own);
    EXPECT_EQ(hud->GetTable(), nullptr);
}

TEST_F(TableLayoutTest, TheIconTouchSquaresFollowTheIconScale)
{
    struct Case {
        int w, h, side;
    } cases[] = {{2048, 1536, 148}, {1024, 768, 74}, {1600, 1200, 74}, {1200, 1601, 148}};
    LayoutUnderTest* hud = Start();
    for (const Case& c : cases) {
        SetDisplay(c.w, c.h);
        Update();
        const float expectedCamera[4] = {800.0f / float(c.w), float(800 + c.side) / float(c.w), 12.0f / float(c.h),
                                         float(12 + c.side) / float(c.h)};
        const float expectedPause[4] = {900.0f / float(c.w), float(900 + c.side) / float(c.w), 12.0f / float(c.h),
                                        float(12 + c.side) / float(c.h)};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(controller.viewArea[i], expectedCamera[i]) << c.w << " " << i;
            EXPECT_FLOAT_EQ(controller.pauseArea[i], expectedPause[i]) << c.w << " " << i;
        }
    }
    EXPECT_TRUE(Shown(hud->m_CameraIcon));
}

TEST_F(TableLayoutTest, OperatorMenuModesHideTheIconsButKeepTheirTouchAreas)
{
    LayoutUnderTest* hud = Start();
    struct Case {
        int mode, opSize;
        bool icons, back;
    } cases[] = {{0, 2, true, false}, {1, 2, false, true}, {2, 1, false, true},
                 {2, 0, false, false}, {3, 2, true, false}};
    for (const Case& c : cases) {
        m_Table.opMode = c.mode;
        m_Table.opSize = c.opSize;
        std::memset(controller.viewArea, 0, sizeof controller.viewArea);
        std::memset(controller.pauseArea, 0, sizeof controller.pauseArea);
        Update();
        EXPECT_EQ(Shown(hud->m_CameraIcon), c.icons) << c.mode;
        EXPECT_EQ(Shown(hud->m_PauseIcon), c.icons) << c.mode;
        EXPECT_EQ(Shown(hud->m_DisplayBack), c.back) << c.mode;
        EXPECT_FLOAT_EQ(controller.viewArea[0], 800.0f / 1024.0f) << c.mode;
        EXPECT_FLOAT_EQ(controller.pauseArea[1], 974.0f / 1024.0f) << c.mode;
        EXPECT_TRUE(Shown(hud->m_DotMatrix)) << c.mode;
    }
}

// The dot matrix's plane shows the whole display texture (512 x 128 texels)
// and the display of each size uses its top-left part: the operator menu's
// plate frames that part, 0.1 units outside it all round and a little behind
// the plane, whatever the size (as the dot matrix's own frame, in units).
TEST_F(TableLayoutTest, TheOperatorMenusPlateFramesTheDisplayOfEachSize)
{
    LayoutUnderTest* hud = Start();
    ASSERT_NE(hud->m_DisplayBack, nullptr);
    const struct {
        int size;
        float texelsWide, texelsHigh;
    } cases[] = {{1, 134, 38}, {2, 262, 70}, {3, 390, 102}, {3, 390, 102}, {1, 134, 38}};
    for (const auto& c : cases) {
        m_Table.opMode = 1;
        m_Table.opSize = c.size;
        m_Table.dmSize = c.size;
        Update();
        ASSERT_TRUE(Shown(hud->m_DisplayBack)) << c.size;
        const float* m = M(hud->m_DisplayBack);
        // The plate's mesh spans 2.82 units along its x axis (right) and 0.9
        // down its z axis, from its top-left corner at its origin.
        const float left = m[12], top = m[14];
        const float right = left + 2.82f * m[0];
        const float bottom = top - 0.9f * m[10];
        EXPECT_NEAR(left, -0.1f, 1e-4f) << c.size;
        EXPECT_NEAR(top, 0.1f, 1e-4f) << c.size;
        EXPECT_NEAR(m[13], 0.05f, 1e-4f) << c.size << ": the plate stays behind the plane";
        // The plane spans the display texture at a hundred texels a unit.
        EXPECT_NEAR(right, c.texelsWide / 100.0f + 0.1f, 1e-4f) << c.size;
        EXPECT_NEAR(bottom, -(c.texelsHigh / 100.0f + 0.1f), 1e-4f) << c.size;
        // Square to the plane: no turn, no shear.
        for (int i : {1, 2, 4, 6, 8, 9})
            EXPECT_NEAR(m[i], 0.0f, 1e-6f) << c.size << " " << i;
    }
    m_Table.opSize = 0;
    Update();
    EXPECT_FALSE(Shown(hud->m_DisplayBack));
}

// A rectangle of the screen in pixels (origin top left, y down).
struct PixelRect {
    float left, top, right, bottom;
};

std::ostream& operator<<(std::ostream& out, const PixelRect& r)
{
    return out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

bool Overlap(const PixelRect& a, const PixelRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The box of a space's mesh in its own frame.
Qv::Aabb_float MeshBox(Qv::Fp::Space* space)
{
    auto* node = dynamic_cast<Qv::Fp::Transformable_Mesh*>(space);
    auto* mesh = node ? dynamic_cast<Qv::MultiStreamStaticMesh*>(node->getMesh()) : nullptr;
    Qv::Aabb_float box(Qv::Point3_float(0.0f, 0.0f, 0.0f), Qv::Point3_float(0.0f, 0.0f, 0.0f));
    if (mesh)
        mesh->calculateAabb(box);
    return box;
}

// The point (x right, z up) of the dot matrix's frame on the screen, in
// pixels: the HUD's world has the screen's right along -z and its top along
// +y, a hundred pixels a unit from the screen's centre.
void ToPixels(const float* m, float x, float z, int width, int height, float& px, float& py)
{
    const float wy = x * m[4 * 0 + 1] + z * m[4 * 2 + 1] + m[13];
    const float wz = x * m[4 * 0 + 2] + z * m[4 * 2 + 2] + m[14];
    px = (float(width) / 200.0f - wz) * 100.0f;
    py = (float(height) / 200.0f - wy) * 100.0f;
}

PixelRect FrameRect(const float* m, float x0, float z0, float x1, float z1, int width, int height)
{
    PixelRect r{};
    ToPixels(m, x0, z0, width, height, r.left, r.top);
    ToPixels(m, x1, z1, width, height, r.right, r.bottom);
    return r;
}

// What the screen shows of the display of the size: the top-left part of
// the dot matrix's plane (whose picture spans the whole 512 x 128 display
// texture) that the display of that size fills.
PixelRect DrawnDisplay(Qv::Fp::Transformable* dotMatrix, int size, int width, int height)
{
    const Qv::Aabb_float box = MeshBox(dotMatrix);
    const float usedX = float(TableHudLayout::dotMatrixWidths[size]) / 512.0f;
    const float usedZ = float(TableHudLayout::dotMatrixHeights[size]) / 128.0f;
    const float x0 = box.minimum.x, z0 = box.maximum.z;
    return FrameRect(dotMatrix->m_matrix.m, x0, z0, x0 + (box.maximum.x - x0) * usedX,
                     z0 - (z0 - box.minimum.z) * usedZ, width, height);
}

TEST_F(TableLayoutTest, TheDisplayFillsTheRectangleTheLayoutReservesAtEverySize)
{
    const struct {
        int width, height;
    } screens[] = {{800, 480}, {1280, 720}, {480, 800}, {2560, 1440}};
    userProfile.setTableHudLayout(0x6010);
    LayoutUnderTest* hud = Start(false);
    for (const auto& screen : screens) {
        SetDisplay(screen.width, screen.height);
        hud->OnResolutionChanged();
        for (int size = 1; size <= 3; ++size) {
            // In play and in the operator menu (centred there).
            for (int mode : {0, 1}) {
                m_Table.dmSize = size;
                m_Table.opMode = mode;
                m_Table.opSize = mode ? size : 0;
                Update();
                const int k = displayManager.m_HudScale1;
                const int x = hud->given.words[TableHudLayoutData::DotMatrixX];
                const int y = hud->given.words[TableHudLayoutData::DotMatrixY];
                const PixelRect reserved{float(x), float(y), float(x + ((TableHudLayout::dotMatrixWidths[size] * k) >> 8)),
                                         float(y + ((TableHudLayout::dotMatrixHeights[size] * k) >> 8))};
                const PixelRect drawn = DrawnDisplay(hud->m_DotMatrix, size, screen.width, screen.height);
                const std::string where = std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                                          " size " + std::to_string(size) + " mode " + std::to_string(mode);
                EXPECT_NEAR(drawn.left, reserved.left, 0.05f) << where;
                EXPECT_NEAR(drawn.top, reserved.top, 0.05f) << where;
                EXPECT_NEAR(drawn.right, reserved.right, 0.05f) << where;
                EXPECT_NEAR(drawn.bottom, reserved.bottom, 0.05f) << where;
                EXPECT_GE(drawn.left, 0.0f) << where;
                EXPECT_LE(drawn.right, float(screen.width)) << where;
                if (mode == 1) {
                    EXPECT_NEAR(0.5f * (drawn.left + drawn.right), 0.5f * float(screen.width), 1.0f) << where;
                    // The operator menu's icons in a row centred below the
                    // display's plate, as the layer left them (hidden).
                    Qv::Fp::Model* model = hud->GetOwner().AsModel();
                    const float plateBottom = drawn.bottom + float((10 * k) >> 8);
                    float left = float(screen.width), right = 0.0f;
                    for (const char* name : {"icon_left", "icon_right", "icon_ok", "icon_cancel"}) {
                        auto* icon = dynamic_cast<Qv::Fp::Transformable*>(model->findSpaceByName(Qv::PureString(name)));
                        ASSERT_NE(icon, nullptr) << name;
                        EXPECT_FALSE(Shown(icon)) << where << " " << name;
                        const PixelRect r = FrameRect(M(icon), 0.0f, 0.0f, 0.74f, -0.74f, screen.width, screen.height);
                        EXPECT_GT(r.top, plateBottom) << where << " " << name;
                        EXPECT_LE(r.bottom, float(screen.height)) << where << " " << name;
                        EXPECT_GT(r.left, right - 0.05f) << where << " " << name << ": left to right, apart";
                        left = std::min(left, r.left);
                        right = r.right;
                    }
                    EXPECT_NEAR(0.5f * (left + right), 0.5f * float(screen.width), 1.0f) << where;
                }
            }
        }
        m_Table.opMode = 0;
        m_Table.opSize = 0;
    }
}

TEST_F(TableLayoutTest, TheNotifyWindowHangsBelowTheDisplayInsideTheScreen)
{
    const struct {
        int width, height;
    } screens[] = {{800, 480}, {1280, 720}, {480, 800}, {320, 240}};
    userProfile.setTableHudLayout(0x6010);
    LayoutUnderTest* hud = Start(false);
    Qv::Fp::Model* model = hud->GetOwner().AsModel();
    auto* window = dynamic_cast<Qv::Fp::Transformable*>(model->findSpaceByName(Qv::PureString("notify_window")));
    Qv::Fp::Space* panel = model->findSpaceByName(Qv::PureString("notify_panel"));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(panel, nullptr);
    const Qv::Aabb_float box = MeshBox(panel);
    for (const auto& screen : screens) {
        SetDisplay(screen.width, screen.height);
        hud->OnResolutionChanged();
        for (int size = 1; size <= 3; ++size) {
            for (int type = TableHudLayout::TopLeft; type <= TableHudLayout::BottomRight; ++type) {
                m_Table.dmSize = size;
                m_Table.dmPos = type;
                Update();
                const std::string where = std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                                          " size " + std::to_string(size) + " layout " + std::to_string(type);
                const PixelRect display = DrawnDisplay(hud->m_DotMatrix, size, screen.width, screen.height);
                const float* t = window->m_matrix.m + 12;
                const PixelRect notify = FrameRect(M(hud->m_DotMatrix), t[0] + box.minimum.x, t[2] + box.maximum.z,
                                                   t[0] + box.maximum.x, t[2] + box.minimum.z, screen.width,
                                                   screen.height);
                EXPECT_FALSE(Overlap(notify, display)) << where << " " << notify << " " << display;
                // Centred on the display where the screen has room.
                const float panelWidth = notify.right - notify.left;
                if (panelWidth <= float(screen.width)) {
                    EXPECT_TRUE(notify.left >= -0.05f && notify.right <= float(screen.width) + 0.05f)
                        << where << " " << notify;
                }
                const float centre = 0.5f * (display.left + display.right);
                if (centre - 0.5f * panelWidth >= 0.0f && centre + 0.5f * panelWidth <= float(screen.width)) {
                    EXPECT_NEAR(0.5f * (notify.left + notify.right), centre, 0.5f) << where;
                }
                if (screen.height >= 480) {
                    // Below a display at the top, above one at the bottom,
                    // close to it either way, and clear of the icons.
                    EXPECT_TRUE(notify.top >= -0.05f && notify.bottom <= float(screen.height) + 0.05f)
                        << where << " " << notify;
                    const bool bottom = type == TableHudLayout::BottomLeft || type == TableHudLayout::BottomRight;
                    EXPECT_NEAR(bottom ? display.top - notify.bottom : notify.top - display.bottom, 8.0f, 0.05f)
                        << where;
                    const float d = float((displayManager.m_HudScale2 * 74) >> 8);
                    for (int icon : {TableHudLayoutData::CameraIconX, TableHudLayoutData::PauseIconX}) {
                        const float ix = float(hud->given.words[icon]), iy = float(hud->given.words[icon + 1]);
                        EXPECT_FALSE(Overlap(notify, PixelRect{ix, iy, ix + d, iy + d})) << where << " " << icon;
                    }
                }
            }
        }
    }
}

TEST_F(TableLayoutTest, AnOperatorMenuWithoutAPositionCentresTheDotMatrix)
{
    LayoutUnderTest* hud = Start();
    struct Case {
        int mode, opSize, opPos, layoutType;
    } cases[] = {{0, 2, -1, 4}, {1, 2, -1, TableHudLayout::Centred}, {3, 1, -1, TableHudLayout::Centred},
                 {2, 0, -1, 4}, {1, 2, 3, 4}};
    m_Table.dmPos = 4;
    for (const Case& c : cases) {
        m_Table.opMode = c.mode;
        m_Table.opSize = c.opSize;
        m_Table.opPos = c.opPos;
        Update();
        EXPECT_EQ(hud->asked.layoutType, c.layoutType) << c.mode << " " << c.opSize << " " << c.opPos;
    }
}

TEST_F(TableLayoutTest, TheLayoutComesFromTheOnlineProfileFirst)
{
    userProfile.setTableHudLayout(0x6010);
    cUserProfileHandler::Get()->m_UserID = 42;
    const int onlineWord = cUserProfileHandler::Get()->m_TableHUDSection.m_Values.tableHudLayout;
    const int onlineX = cUserProfileHandler::Get()->m_TableHUDSection.m_Values.safeframeX;
    cUserProfileHandler::Get()->m_TableHUDSection.m_Values.tableHudLayout = 0x1208; // pip mode 1, fixed viewport, no notify window
    cUserProfileHandler::Get()->m_TableHUDSection.m_Values.safeframeX = 7;
    LayoutUnderTest* hud = Start();
    Update();
    EXPECT_EQ(hud->asked.pipMode, 1);
    EXPECT_EQ(hud->asked.pipFixedViewport, 1);
    EXPECT_EQ(hud->asked.notifyWindow, 0);
    EXPECT_EQ(hud->asked.safeFrameX, 7.0f);
    // The table's dot-matrix size and position replace the word's.
    EXPECT_EQ(hud->asked.dmdSize, 2);
    EXPECT_EQ(hud->asked.layoutType, 0);
    cUserProfileHandler::Get()->m_UserID = cUserProfileHandler::kNoUser;
    cUserProfileHandler::Get()->m_TableHUDSection.m_Values.tableHudLayout = onlineWord;
    cUserProfileHandler::Get()->m_TableHUDSection.m_Values.safeframeX = onlineX;
    Update();
    EXPECT_EQ(hud->asked.pipMode, 2);
    EXPECT_EQ(hud->asked.notifyWindow, 1);
}

TEST_F(TableLayoutTest, TheCompetitionTextShowsOnlyAsTheNoticeWithoutAPurchase)
{
    LayoutUnderTest* hud = Start();
    struct Case {
        int dmSize;
        bool notice, buyIn, shown;
    } cases[] = {{2, true, false, true}, {2, true, true, false}, {2, false, false, false}, {1, true, false, false},
                 {3, true, false, true}};
    for (const Case& c : cases) {
        m_Table.dmSize = c.dmSize;
        m_Table.counterNotice = c.notice;
        m_Table.buyIn = c.buyIn;
        Update();
        EXPECT_EQ(Shown(hud->m_MultiText), c.shown) << c.dmSize << c.notice << c.buyIn;
    }
    // Where it shows: the data's text position, scaled by the display's
    // width over 512 (262 / 512 for size 2).
    m_Table.dmSize = 2;
    m_Table.counterNotice = true;
    m_Table.buyIn = false;
    Update();
    const float* m = M(hud->m_MultiText);
    EXPECT_NEAR(m[2], -262.0f / 512.0f, 1e-5f);
    EXPECT_NEAR(m[13], 3.84f - 0.9f, 1e-4f);
    EXPECT_NEAR(m[14], 5.12f - 0.2f, 1e-4f);
}

class TableLayoutArrows : public TableLayoutTest {
public:
    void SetUp() override
    {
        TableLayoutTest::SetUp();
        m_Table.metaGame = &m_Meta;
        m_Table.metaInterface = &m_Interface;
    }
    // The arrow of colour c: x in pixels from the bar's start, back from
    // the scene's z.
    float ArrowX(int c) const { return (5.12f - M(m_Hud->m_Arrows[c])[14]) * 100.0f - 20.0f; }

    FakeMetaGame m_Meta;
    FakeMetaInterface m_Interface;
};

TEST_F(TableLayoutArrows, AScoreGoalClosesATenthOfTheGapEachFrame)
{
    m_Meta.m_MatchSettings.goal = 1000000;
    m_Meta.scores[0] = 500000;
    m_Interface.me = 0;
    LayoutUnderTest* hud = Start();
    EXPECT_TRUE(hud->askedMultiplayer);
    EXPECT_EQ(hud->askedMask, 0x5);
    float expected = 0.0f;
    // Activation placed the HUD once already.
    expected += (0.5f - expected) * 0.1f;
    for (int frame = 0; frame < 30; ++frame) {
        Update();
        expected += (0.5f - expected) * 0.1f;
        ASSERT_NEAR(hud->GetArrowProgress(0), expected, 1e-5f) << frame;
    }
    // Size 2 at HUD scale 1: A7 = 14, the bar 262 - 28 = 234 pixels long;
    // the local player's arrow is a third larger and drawn above the others.
    ASSERT_TRUE(Shown(hud->m_Arrows[0]));
    EXPECT_NEAR(ArrowX(0), 14.0f + std::nearbyint(expected * 234.0f), 1e-3f);
    EXPECT_NEAR(M(hud->m_Arrows[0])[13], 3.84f - (80.0f + 4.0f + 8.0f + 6.0f) / 100.0f, 1e-4f);
    EXPECT_NEAR(M(hud->m_Arrows[0])[2], -2.0f / 3.0f * 1.33f, 1e-5f);
    EXPECT_EQ(hud->m_ArrowMaterials[0]->m_priority, 20);
    // Long after, the arrow stands at half the bar.
    Update(200);
    EXPECT_NEAR(hud->GetArrowProgress(0), 0.5f, 1e-4f);
    EXPECT_NEAR(ArrowX(0), 14.0f + 117.0f, 1e-3f);
    for (int c = 1; c < 4; ++c)
        EXPECT_FALSE(Shown(hud->m_Arrows[c])) << c;
}

TEST_F(TableLayoutArrows, ATimeLimitWithALeaderOfNoScoreDriftsBack)
{
    m_Meta.m_MatchSettings.goal = -120; // two minutes
    m_Meta.members = 2;
    m_Meta.scores[0] = 3000;
    m_Meta.scores[1] = 1000;
    m_Meta.leader = 3000;
    m_Meta.elapsed = 60.0f;
    m_Interface.me = 1;
    LayoutUnderTest* hud = Start();
    Update(200);
    // Elapsed x score / limit / leader: 60 x 3000 / 120 / 3000 = 0.5.
    EXPECT_NEAR(hud->GetArrowProgress(0), 0.5f, 1e-4f);
    EXPECT_NEAR(hud->GetArrowProgress(1), 1.0f / 6.0f, 1e-4f);
    EXPECT_EQ(hud->m_ArrowMaterials[0]->m_priority, 10);
    EXPECT_EQ(hud->m_ArrowMaterials[1]->m_priority, 21);

    m_Meta.leader = 0;
    float expected = hud->GetArrowProgress(0);
    for (int frame = 0; frame < 40; ++frame) {
        Update();
        expected *= 0.9f;
        ASSERT_NEAR(hud->GetArrowProgress(0), expected, 1e-5f) << frame;
    }
    EXPECT_LT(hud->GetArrowProgress(1), 0.1f / 6.0f);
    // A reset puts every arrow back at the start at once.
    hud->OnReset();
    EXPECT_EQ(hud->GetArrowProgress(0), 0.0f);
    EXPECT_EQ(hud->GetArrowProgress(1), 0.0f);
}

TEST_F(TableLayoutArrows, WithoutAGoalTheArrowsShowTheStandingsAgainstTheLeader)
{
    // A hot-seat game of four: the leader's arrow runs to the bar's end,
    // the others stand at their share of the leader's score; a score below
    // nothing stays at the start. Before the first point every arrow stays
    // at the start, drawn where the numbers are finite.
    m_Meta.m_MatchSettings.goal = 0;
    m_Meta.members = 4;
    m_Meta.elapsed = 10.0f;
    LayoutUnderTest* hud = Start();
    Update(5);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(hud->GetArrowProgress(c), 0.0f) << c;
        ASSERT_TRUE(Shown(hud->m_Arrows[c])) << c;
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(M(hud->m_Arrows[c])[i])) << c << " " << i;
        EXPECT_NEAR(ArrowX(c), 14.0f, 1e-3f) << c;
    }
    m_Meta.scores[0] = 500000;
    m_Meta.scores[1] = 125000;
    m_Meta.scores[2] = -5;
    m_Meta.leader = 500000;
    Update(200);
    const float expected[4] = {1.0f, 0.25f, 0.0f, 0.0f};
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(hud->GetArrowProgress(c), expected[c], 1e-4f) << c;
        ASSERT_TRUE(Shown(hud->m_Arrows[c])) << c;
        EXPECT_NEAR(ArrowX(c), 14.0f + std::nearbyint(expected[c] * 234.0f), 1e-3f) << c;
    }
}

TEST_F(TableLayoutArrows, MembersOutsideTheColoursAndHiddenBarsArePassedOver)
{
    m_Meta.m_MatchSettings.goal = 100;
    m_Meta.members = 3;
    m_Meta.colours[0] = -1;
    m_Meta.colours[1] = 4;
    m_Meta.colours[2] = 3;
    m_Meta.scores[2] = 100;
    LayoutUnderTest* hud = Start();
    Update();
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(hud->GetArrowProgress(c), 0.0f) << c;
    EXPECT_GT(hud->GetArrowProgress(3), 0.0f);
    EXPECT_TRUE(Shown(hud->m_Arrows[3]));
    EXPECT_TRUE(Shown(hud->m_MultiLine));

    // No meta-game interface on the table, an invalid meta game or the
    // operator menu: the bar and its arrows hide.
    struct Case {
        bool interface, valid;
        int mode;
    } cases[] = {{false, true, 0}, {true, false, 0}, {true, true, 3}};
    for (const Case& c : cases) {
        m_Table.metaInterface = c.interface ? &m_Interface : nullptr;
        m_Meta.valid = c.valid;
        m_Table.opMode = c.mode;
        Update();
        EXPECT_FALSE(Shown(hud->m_Arrows[3])) << c.interface << c.valid << c.mode;
        EXPECT_FALSE(Shown(hud->m_MultiLine)) << c.interface << c.valid << c.mode;
    }
}

TEST_F(TableLayoutArrows, WithAnArrowMissingTheArrowsStayHiddenAndTheBarStillShows)
{
    m_Meta.m_MatchSettings.goal = 100;
    m_Meta.members = 2;
    m_Meta.scores[0] = 50;
    // The movie as if it had no blue arrow.
    cGUIQVMovieNodeOwner root;
    root.Set(m_Movie, Qv::PureString("Root"));
    ASSERT_NE(root.AsModel(), nullptr);
    Qv::Fp::Space* blue = root.AsModel()->findSpaceByName(Qv::PureString("multi_arrow_blue"));
    ASSERT_NE(blue, nullptr);
    blue->setName(Qv::PureString("no_arrow"));
    zztest::LogCapture log(GUI::log_gui);
    LayoutUnderTest* hud = Start();
    EXPECT_EQ(log.count("GUI HUD layout: the HUD movie Root has the red arrow but not all four"), 1);
    Update(3);
    EXPECT_GT(hud->GetArrowProgress(0), 0.0f);
    for (int c : {0, 1, 3})
        EXPECT_FALSE(Shown(hud->m_Arrows[c])) << c;
    EXPECT_TRUE(Shown(hud->m_MultiLine));
    blue->setName(Qv::PureString("multi_arrow_blue"));
}

TEST_F(TableLayoutTest, LeavingGivesTheDotMatrixItsOwnPictureBack)
{
    LayoutUnderTest* hud = Start();
    Qv::Fp::Transformable* plane = hud->m_DotMatrix;
    const void* own = ShownTexture(plane);
    ASSERT_NE(own, nullptr);
    // The table's display shows on the material meanwhile.
    cGUIQVTexture display;
    display.CreateRef(hud->m_CameraIcon, 0);
    display.SetPlane(plane, 0);
    ASSERT_NE(ShownTexture(plane), own);
    m_Group->Deactivate();
    m_Group->Deactivated();
    EXPECT_EQ(ShownTexture(plane), own);
    EXPECT_EQ(hud->GetTable(), nullptr);
    EXPECT_FALSE(hud->IsActive());
    display.Destroy();
}

TEST_F(TableLayoutTest, AnOperatorMenuLayerOnScreenMovesTheDotMatrixIn)
{
    userProfile.setTableHudLayout(0x6010); // layout 0 at the top left
    // The GUI root's "OpMenuLayer", up or not.
    auto* opMenu = new cStubInGameLayer;
    opMenu->SetLayerName(Qv::PureString("OpMenuLayer"));
    GUI::gGUI.AddGUILayer(opMenu);
    LayoutUnderTest* hud = Start(false);
    struct Case {
        bool up;
        float x; // pixels from the left: the margin, and 100 more with the menu up
    } cases[] = {{false, 5.0f}, {true, 105.0f}, {false, 5.0f}};
    for (const Case& c : cases) {
        opMenu->m_Active = c.up;
        Update();
        EXPECT_EQ(hud->askedOpMenu, c.up);
        EXPECT_NEAR((5.12f - M(hud->m_DotMatrix)[14]) * 100.0f, c.x, 1e-2f) << c.up;
    }
    GUI::gGUI.RemoveGUILayer(opMenu);
}

TEST_F(TableLayoutTest, WithoutATableNothingIsPlaced)
{
    cInGameHudTable::Set(nullptr);
    LayoutUnderTest* hud = Start();
    EXPECT_EQ(hud->GetTable(), nullptr);
    std::memset(controller.viewArea, 0, sizeof controller.viewArea);
    Update();
    EXPECT_EQ(controller.viewArea[1], 0.0f);
    EXPECT_EQ(m_Table.materialCalls, 0);
}

TEST_F(TableLayoutTest, TheRealLayoutPlacesTheHudOnTheDisplay)
{
    userProfile.setTableHudLayout(0x6010); // layout 0, dot matrix size 2
    LayoutUnderTest* hud = Start(false);
    Update();
    // Layout 0 at a safe frame of 1 %: the dot matrix at the top left, the
    // pause icon at the right margin.
    EXPECT_TRUE(Shown(hud->m_DotMatrix));
    EXPECT_NEAR(M(hud->m_DotMatrix)[14], 5.12f - 0.05f, 1e-4f);
    EXPECT_NEAR(M(hud->m_DotMatrix)[13], 3.84f - 0.03f, 1e-4f);
    EXPECT_NEAR(M(hud->m_PauseIcon)[14], 5.12f - (1024 - 5 - 74) / 100.0f, 1e-4f);
    // The times-up anchor stands at the display's centre.
    EXPECT_NEAR(M(hud->m_TimesUpAnchor)[13], 0.0f, 1e-5f);
    EXPECT_NEAR(M(hud->m_TimesUpAnchor)[14], 0.0f, 1e-5f);
    // A table that hides its dot matrix hides the plane.
    m_Table.dmdVisible = false;
    Update();
    EXPECT_FALSE(Shown(hud->m_DotMatrix));
}

class TableLayoutWithoutHud : public TableLayoutTest {
public:
    const char* MovieFile() const override { return "button_row.cfg"; }
};

TEST_F(TableLayoutWithoutHud, AMovieWithoutTheDotMatrixLeavesTheComponentInert)
{
    zztest::LogCapture log(GUI::log_gui);
    LayoutUnderTest* hud = Start();
    EXPECT_TRUE(hud->IsInert());
    EXPECT_EQ(hud->GetTable(), nullptr);
    Update(3);
    hud->OnResolutionChanged();
    m_Group->Deactivate();
    m_Group->Activate();
    EXPECT_EQ(log.count("GUI HUD layout:"), 1);
    EXPECT_EQ(m_Table.materialCalls, 0);
}

} // namespace

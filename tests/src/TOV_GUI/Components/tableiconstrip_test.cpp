// The table icon strip on its sample movie ("tableiconstrip.cfg") with the
// program's icon movie ("table_icon.cfg"), over the test catalogue and over
// catalogues of generated tables: how the rows fill (purchase groups kept
// together, at most 20 slots), the options and scroll limits, where
// activation starts, the focus moved by the direction buttons, scrolling
// by buttons and drags, and the icons' events.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "scene/model.h"
#include "scene/space.h"
#include "achievement_handler.h"
#include "TOV_GUI/Components/CTRTableCollectionComponent.h"
#include "TOV_GUI/Components/CollectionIconComponent.h"
#include "buttontest.h"
#include "render/bitmaprepository.h"
#include "support/gui/screenservices.h"
#include "table_info_holder.h"
#include "tovwidgets.h"

namespace {

using Catalogue = zzgui::TestCatalogue;
using IconStrip = cCTRTableCollectionComponent;
constexpr int kStripId = 5;
constexpr int kFirstTable = 101;

class StripTest : public buttontest::ButtonTest {
public:
    const char* MovieFile() const override { return "tableiconstrip.cfg"; }

    void SetUp() override
    {
        buttontest::ButtonTest::SetUp();
        m_Catalogue = std::make_unique<Catalogue>();
        m_Profile = std::make_unique<zzgui::FreshProfile>();
        cZoruzozAchievementHandler::Get().Reset();
        m_Outer.m_FocusShown = true;
    }
    void TearDown() override
    {
        m_Group.reset();
        m_Catalogue.reset();
        m_Profile.reset();
        buttontest::ButtonTest::TearDown();
    }

    // The catalogue becomes the tables 101, 102, ... in this order, each in
    // the purchase group given (-1: none), all installed and visible.
    static void Tables(const std::vector<int>& groups)
    {
        gTableInfoHolder.entries.removeAll();
        for (size_t i = 0; i < groups.size(); ++i) {
            Qv::SharedPointer<cTableInfoBase> entry(new cTableInfoBase(kFirstTable + static_cast<int>(i)));
            entry->state = cTableInfoBase::kInstalled;
            entry->owned = true;
            entry->purchaseGroup = static_cast<Qv::s8>(groups[i]);
            gTableInfoHolder.entries.add(entry);
        }
        gTableInfoHolder.tableCount = static_cast<Qv::s32>(groups.size());
    }

    // Loads, registers and activates the strip; it holds the screen's focus
    // when focused is set.
    IconStrip* Start(bool focused = true)
    {
        auto* strip = new IconStrip(m_Group.get(), m_Movie, Qv::PureString("Root"), kStripId);
        strip->GetNavNode().m_Layout = &m_Outer;
        m_Group->Initialize();
        cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
        lib.Initialize(false);
        Qv::bitmapRepository.loadTextures_(nullptr, true);
        lib.Upload();
        m_Group->PostInitialize();
        strip->AddTo(&m_Touch);
        m_Group->Activate();
        m_Movie->Process(0.0f);
        if (focused)
            m_Outer.SetFocused(&strip->GetNavNode());
        return strip;
    }
    // Frames until the strip stops scrolling (at most 3 s).
    void Rest(IconStrip* strip)
    {
        for (int i = 0; i < 180 && (strip->IsSwitching() || strip->GetState() != IconStrip::eState_Idle); ++i)
            Frame();
        ASSERT_FALSE(strip->IsSwitching());
    }
    static void Press(IconStrip* strip, Qv::u32 button)
    {
        GUI::sButtonEventData event;
        event.m_Type = GUI::sButtonEventData::Pressed;
        event.m_Button = button;
        strip->OnButtonEvent(event);
    }
    static std::vector<int> Row(IconStrip* strip, int row)
    {
        const IconStrip::sRow& r = strip->GetRow(row);
        return std::vector<int>(std::begin(r.m_Ids), std::end(r.m_Ids));
    }
    // The row's slots: the ids given, then empty slots up to 20.
    static std::vector<int> Slots(std::vector<int> ids)
    {
        ids.resize(IconStrip::Slots, -1);
        return ids;
    }
    static int FocusedId(IconStrip* strip)
    {
        GUI::cGUINavigationNode* node = strip->GetIconLayout().GetFocusedNode();
        for (int id = 0; id < IconStrip::IconCount; ++id) {
            if (node && node == &strip->GetIcon(id)->GetNavNode())
                return id;
        }
        return -1;
    }
    // A gesture of the finger at x, y with a ray into the strip.
    void GestureAt(int id, Qv::u32 kind, float x, float y)
    {
        GUI::sGestureData event;
        event.m_TouchId = static_cast<Qv::u32>(id);
        event.m_Type = kind;
        event.m_Flags = GUI::sGestureData::FlagRayValid;
        event.m_RayOrigin[0] = x;
        event.m_RayOrigin[1] = y;
        event.m_RayOrigin[2] = 2.0f;
        event.m_RayDirection[2] = -4.0f;
        m_Touch.OnGesture(event);
    }
    int Count(int event) const
    {
        return static_cast<int>(std::count_if(m_Group->events.begin(), m_Group->events.end(),
                                              [&](const std::pair<int, int>& e) { return e.first == event; }));
    }

    std::unique_ptr<Catalogue> m_Catalogue;
    std::unique_ptr<zzgui::FreshProfile> m_Profile;
    GUI::cGUINavigationLayout m_Outer;
};

TEST_F(StripTest, FiveSingleTablesFillTheRowsInTurn)
{
    Tables({-1, -1, -1, -1, -1});
    IconStrip* strip = Start();
    ASSERT_FALSE(strip->IsInert());
    EXPECT_EQ(Row(strip, 0), Slots({-1, 101, 104}));
    EXPECT_EQ(Row(strip, 1), Slots({-1, 102, 105}));
    EXPECT_EQ(Row(strip, 2), Slots({-1, 103}));
    EXPECT_EQ(strip->GetWidestRow(), 3);
    EXPECT_EQ(strip->GetLastFirstColumn(), 1);
    // Columns -1 to 5, the last one empty.
    ASSERT_EQ(strip->GetOptionNum(), 7);
    EXPECT_EQ(strip->GetOption(0).m_Column, -1);
    EXPECT_EQ(strip->GetOption(1).m_Column, 0);
    EXPECT_EQ(strip->GetOption(5).m_Column, 4);
    EXPECT_EQ(strip->GetOption(6).m_Column, -1);
    EXPECT_FLOAT_EQ(strip->GetOptionInfo(3).x, 2.1f);
    EXPECT_FLOAT_EQ(strip->GetOptionInfo(3).y, 0.7f);
    // The first table slot of row 0 starts the strip when the active table
    // is not in it.
    EXPECT_EQ(strip->GetFirstColumn(), 1);
    EXPECT_EQ(strip->GetFocusRow(), 0);
    EXPECT_EQ(strip->GetFocusColumn(), 0);
    EXPECT_FLOAT_EQ(strip->GetPosition(), 1.4f);
    EXPECT_FLOAT_EQ(strip->m_TargetMin, 1.4f);
    EXPECT_FLOAT_EQ(strip->m_DragMin, 1.05f);
    EXPECT_FLOAT_EQ(strip->m_TargetMax, 1.4f);
    EXPECT_FLOAT_EQ(strip->m_DragMax, 1.75f);
}

TEST_F(StripTest, APurchaseGroupStaysInOneRow)
{
    Tables({-1, 7, 7, 7, -1});
    IconStrip* strip = Start();
    EXPECT_EQ(Row(strip, 0), Slots({-1, 101}));
    EXPECT_EQ(Row(strip, 1), Slots({-1, 102, 103, 104}));
    EXPECT_EQ(Row(strip, 2), Slots({-1, 105}));
    EXPECT_EQ(strip->GetWidestRow(), 4);
}

TEST_F(StripTest, TheTestCatalogueShowsEachVisibleTableOnce)
{
    IconStrip* strip = Start();
    std::vector<int> visible;
    for (int i = 0; i < gTableInfoHolder.tableCount; ++i) {
        if (gTableInfoHolder.GetTableInfo(i)->IsVisible())
            visible.push_back(gTableInfoHolder.GetTableInfo(i)->contextId);
    }
    ASSERT_GE(visible.size(), 4u);
    std::vector<int> shown;
    int activeRow = -1;
    int activeColumn = -1;
    for (int r = 0; r < IconStrip::Rows; ++r) {
        EXPECT_EQ(strip->GetRow(r).m_Ids[0], -1);
        for (int c = 0; c < IconStrip::Slots; ++c) {
            const int id = strip->GetRow(r).m_Ids[c];
            if (id >= 0)
                shown.push_back(id);
            if (id == Catalogue::ActiveTable) {
                activeRow = r;
                activeColumn = c;
            }
        }
    }
    std::sort(visible.begin(), visible.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, visible);
    // The active table starts the strip, focused.
    ASSERT_GE(activeRow, 0);
    EXPECT_EQ(strip->GetFocusRow(), activeRow);
    EXPECT_EQ(strip->GetFirstColumn() + strip->GetFocusColumn(), activeColumn);
    cCollectionIconComponent* icon = strip->GetIcon(activeColumn + IconStrip::Slots * activeRow);
    EXPECT_EQ(icon->GetTableID(), static_cast<int>(Catalogue::ActiveTable));
    EXPECT_TRUE(icon->IsFocused());
}

TEST_F(StripTest, TwelveTablesInARowGiveFifteenOptions)
{
    Tables(std::vector<int>(12, 3));
    IconStrip* strip = Start();
    EXPECT_EQ(strip->GetWidestRow(), 13);
    EXPECT_EQ(strip->GetLastFirstColumn(), 9);
    EXPECT_EQ(strip->GetOptionNum(), 15);
    EXPECT_FLOAT_EQ(strip->m_TargetMax, 1.4f + 8 * 0.7f);
}

TEST_F(StripTest, TheActiveTableAtColumnTwelveStartsAtTheLastFirstColumn)
{
    std::vector<int> groups(13, 3);
    groups[0] = -1; // row 0 gets table 101, row 1 the group 102 to 113
    Tables(groups);
    gActiveTableID = 113;
    IconStrip* strip = Start();
    ASSERT_EQ(strip->GetRow(1).m_Ids[12], 113);
    EXPECT_EQ(strip->GetLastFirstColumn(), 9);
    EXPECT_EQ(strip->GetFirstColumn(), 9);
    EXPECT_EQ(strip->GetFocusColumn(), 3);
    EXPECT_EQ(strip->GetFocusRow(), 1);
    EXPECT_EQ(strip->GetActiveTable(), 113);
    EXPECT_FLOAT_EQ(strip->GetPosition(), 7.0f);
    EXPECT_EQ(FocusedId(strip), 12 + 20);
    EXPECT_TRUE(strip->GetIcon(32)->IsFocused());
}

TEST_F(StripTest, RightAtTheLastFocusColumnScrollsOneColumn)
{
    std::vector<int> groups(13, 3);
    groups[0] = -1;
    Tables(groups);
    gActiveTableID = 105; // row 1, column 4
    IconStrip* strip = Start();
    ASSERT_EQ(strip->GetFirstColumn(), 4);
    ASSERT_EQ(strip->GetFocusColumn(), 0);
    for (int step = 1; step <= 3; ++step) {
        Press(strip, GUI::GUI_BUTTON_RIGHT);
        EXPECT_EQ(strip->GetFocusColumn(), step);
        EXPECT_FALSE(strip->IsSwitching());
    }
    EXPECT_EQ(FocusedId(strip), 7 + 20);
    Press(strip, GUI::GUI_BUTTON_RIGHT);
    EXPECT_TRUE(strip->IsSwitching());
    EXPECT_EQ(strip->GetFocusColumn(), 3);
    // The focus stays on the column it was on until the scroll ends.
    EXPECT_EQ(FocusedId(strip), 7 + 20);
    Press(strip, GUI::GUI_BUTTON_RIGHT); // ignored while scrolling
    Rest(strip);
    EXPECT_EQ(strip->GetFirstColumn(), 5);
    EXPECT_FLOAT_EQ(strip->GetPosition(), 4.2f);
    EXPECT_EQ(strip->GetFocusColumn(), 3);
    EXPECT_EQ(FocusedId(strip), 8 + 20);
    // Left at focus column 0 scrolls back.
    for (int step = 0; step < 3; ++step)
        Press(strip, GUI::GUI_BUTTON_LEFT);
    EXPECT_EQ(strip->GetFocusColumn(), 0);
    Press(strip, GUI::GUI_BUTTON_LEFT);
    Rest(strip);
    EXPECT_EQ(strip->GetFirstColumn(), 4);
    EXPECT_EQ(FocusedId(strip), 4 + 20);
}

TEST_F(StripTest, DownOnTheLastRowWrapsToTheFirst)
{
    Tables({-1, -1, -1, -1, -1});
    IconStrip* strip = Start();
    const int expected[] = {1, 2, 0};
    for (int row : expected) {
        Press(strip, GUI::GUI_BUTTON_DOWN);
        EXPECT_EQ(strip->GetFocusRow(), row);
        EXPECT_EQ(FocusedId(strip), 1 + 20 * row);
    }
    Press(strip, GUI::GUI_BUTTON_UP);
    EXPECT_EQ(strip->GetFocusRow(), 2);
    // Each focus step tells the owner.
    EXPECT_EQ(Count(IconStrip::EventIconFocused), 5);
    EXPECT_EQ(m_Group->events.back(), (std::pair<int, int>{3, kStripId}));
}

TEST_F(StripTest, AClickOnAnEmptySlotFocusesItWithoutChoosing)
{
    Tables({-1, -1, -1, -1, -1});
    IconStrip* strip = Start();
    GUI::sButtonEventData confirm;
    confirm.m_Type = GUI::sButtonEventData::Pressed;
    confirm.m_Button = GUI::GUI_BUTTON_CONFIRM;
    // Row 2, column 2 holds no table.
    cCollectionIconComponent* empty = strip->GetIcon(2 + 40);
    ASSERT_TRUE(empty->IsActive());
    EXPECT_EQ(empty->GetTableID(), -1);
    m_Group->events.clear();
    empty->OnButtonEvent(confirm);
    EXPECT_EQ(FocusedId(strip), 42);
    EXPECT_EQ(strip->GetFocusRow(), 2);
    EXPECT_EQ(strip->GetFocusColumn(), 1);
    EXPECT_EQ(Count(IconStrip::EventTableClicked), 0);
    EXPECT_EQ(Count(IconStrip::EventIconFocused), 1);
    // A table's icon is chosen.
    cCollectionIconComponent* table = strip->GetIcon(2 + 20);
    EXPECT_EQ(table->GetTableID(), 105);
    table->OnButtonEvent(confirm);
    EXPECT_EQ(FocusedId(strip), 22);
    EXPECT_EQ(Count(IconStrip::EventTableClicked), 1);
    EXPECT_EQ(m_Group->events.back(), (std::pair<int, int>{1001, kStripId}));
    // The confirm button reaches the focused icon through the strip.
    Press(strip, GUI::GUI_BUTTON_CONFIRM);
    EXPECT_EQ(Count(IconStrip::EventTableClicked), 2);
}

TEST_F(StripTest, TwentyFiveTablesOfOneGroupFillNoTwentyFirstSlot)
{
    Tables(std::vector<int>(25, 9));
    IconStrip* strip = Start();
    std::vector<int> row0 = {-1};
    for (int id = 101; id <= 119; ++id)
        row0.push_back(id);
    EXPECT_EQ(Row(strip, 0), row0);
    EXPECT_EQ(Row(strip, 1), Slots({-1}));
    EXPECT_EQ(Row(strip, 2), Slots({-1}));
    EXPECT_EQ(strip->GetWidestRow(), 20);
    EXPECT_EQ(strip->GetLastFirstColumn(), 16);
    // The last column of icons is the last slot; nothing past it.
    EXPECT_EQ(strip->GetOptionNum(), 22);
    EXPECT_EQ(strip->GetOption(20).m_Column, 19);
}

TEST_F(StripTest, GroupsThatDoNotFitMoveToARowWithRoom)
{
    // 15 single tables spread over the rows (6 entries each), then a group
    // of 16 that fits nowhere whole: it fills the row with the most room as
    // far as it goes (tables 116 to 129), the rest is left out.
    std::vector<int> groups(15, -1);
    groups.resize(15 + 16, 4);
    Tables(groups);
    IconStrip* strip = Start();
    int placed = 0;
    for (int r = 0; r < IconStrip::Rows; ++r) {
        for (int c = 0; c < IconStrip::Slots; ++c)
            placed += strip->GetRow(r).m_Ids[c] >= 0;
    }
    EXPECT_EQ(placed, 15 + 14);
    EXPECT_EQ(Row(strip, 0)[6], 116);
    EXPECT_EQ(Row(strip, 0)[19], 129);
    // A group of 13 after 15 singles fits whole into a row.
    Tables([] {
        std::vector<int> g(15, -1);
        g.resize(28, 4);
        return g;
    }());
    m_Group->Deactivate();
    m_Group->Deactivated();
    m_Group->Activate();
    EXPECT_EQ(Row(strip, 0)[18], 128);
    EXPECT_EQ(Row(strip, 0)[19], -1);
}

TEST_F(StripTest, TouchingAnIconFocusesItAndTellsTheOwner)
{
    Tables({-1, -1, -1, -1, -1});
    IconStrip* strip = Start(false);
    EXPECT_FALSE(strip->IsFocused());
    cCollectionIconComponent* icon = strip->GetIcon(2 + 20);
    icon->OnTouchEnter(1);
    EXPECT_TRUE(icon->IsFocused());
    EXPECT_EQ(strip->GetFocusRow(), 1);
    EXPECT_EQ(strip->GetFocusColumn(), 1);
    // The strip took the screen's focus with it.
    EXPECT_EQ(m_Outer.GetFocusedNode(), &strip->GetNavNode());
    EXPECT_TRUE(strip->IsFocused());
    EXPECT_EQ(Count(IconStrip::EventIconFocused), 1);
    // Losing the screen's focus takes it off the icons.
    strip->OnFocusLost();
    EXPECT_EQ(FocusedId(strip), -1);
    EXPECT_FALSE(icon->IsFocused());
}

TEST_F(StripTest, IconsSitInThreeRowsOverTheArea)
{
    Tables({-1, -1, -1, -1, -1});
    IconStrip* strip = Start();
    // Column 1 is the first one in view: its centre is 1.05 left of the
    // area's, the rows a third of the area's height apart.
    const float y[] = {1.1f, 0.0f, -1.1f};
    for (int row = 0; row < IconStrip::Rows; ++row) {
        auto* model = static_cast<cGUIQVModelNode*>(strip->GetIcon(1 + 20 * row)->GetOwner().GetNode());
        EXPECT_NEAR(model->GetOffsetMatrix().m[12], -1.05f, 1e-4f);
        EXPECT_NEAR(model->GetOffsetMatrix().m[13], y[row], 1e-4f);
        EXPECT_EQ(model->GetPositionDummy(), strip->GetAreaOwner().AsSpace());
    }
    // Columns beyond the window are not shown.
    EXPECT_TRUE(strip->GetIcon(4)->IsActive());
    EXPECT_FALSE(strip->GetIcon(6)->IsActive());
}

TEST_F(StripTest, ADragScrollsAndSnapsToAColumn)
{
    Tables(std::vector<int>(12, 3));
    IconStrip* strip = Start();
    ASSERT_EQ(strip->GetFirstColumn(), 1);
    Touch(1, GUI::sTouchEventData::Begin, 1.2f, 0.2f);
    GestureAt(1, GUI::GESTURE_DOWN, 1.2f, 0.2f);
    Frame();
    for (int i = 1; i <= 10; ++i) {
        const float x = 1.2f - 0.15f * static_cast<float>(i);
        Touch(1, GUI::sTouchEventData::Move, x, 0.2f);
        GestureAt(1, GUI::GESTURE_MOVE_H, x, 0.2f);
        Frame();
    }
    EXPECT_TRUE(strip->IsSwitching());
    EXPECT_EQ(FocusedId(strip), -1);
    GestureAt(1, GUI::GESTURE_SCROLL_END, -0.3f, 0.2f);
    Touch(1, GUI::sTouchEventData::End, -0.3f, 0.2f);
    Rest(strip);
    EXPECT_GE(strip->GetFirstColumn(), 2);
    const float position = strip->GetPosition();
    EXPECT_NEAR(position, (strip->GetFirstColumn() + 1) * 0.7f, 1e-3f);
}

TEST_F(StripTest, AColumnOutOfViewIsHiddenAndComesBackWithItsTable)
{
    Tables(std::vector<int>(12, 3));
    IconStrip* strip = Start();
    cCollectionIconComponent* icon = strip->GetIcon(1);
    ASSERT_EQ(icon->GetTableID(), 101);
    for (int step = 0; step < 3; ++step) {
        strip->Next();
        Rest(strip);
    }
    ASSERT_EQ(strip->GetFirstColumn(), 4);
    EXPECT_FALSE(icon->IsActive());
    EXPECT_FALSE(icon->GetOwner().AsModel()->getRoot()->getVisible());
    EXPECT_TRUE(strip->GetIcon(7)->IsActive());
    for (int step = 0; step < 3; ++step) {
        strip->Prev();
        Rest(strip);
    }
    ASSERT_EQ(strip->GetFirstColumn(), 1);
    EXPECT_TRUE(icon->IsActive());
    EXPECT_TRUE(icon->GetOwner().AsModel()->getRoot()->getVisible());
    EXPECT_EQ(icon->GetTableID(), 101);
    // A new activation gives every icon its table again.
    m_Group->Deactivate();
    m_Group->Deactivated();
    Tables(std::vector<int>(12, -1));
    m_Group->Activate();
    EXPECT_EQ(icon->GetTableID(), 101);
    EXPECT_EQ(strip->GetIcon(1 + 20)->GetTableID(), 102);
}

TEST(TableStripClass, IsCreatableByName)
{
    zzgui::GuiShell shell(ZZ_PROGRAM_DATA_DIR);
    cClassRTIBase* rti = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString("cCTRTableCollectionComponent"));
    ASSERT_NE(rti, nullptr);
    cObjectPtr object = rti->CreateObject();
    EXPECT_TRUE(object.IsInstanceOf(&cLinearSwitchBaseComponent::s_ClassRTI));
    object.Delete();
}

} // namespace

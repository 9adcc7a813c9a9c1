// The list box on a screen of the GUI root with a fake row handler that
// records what it is asked: the window and cursor of SetSelection, the
// next and previous buttons through the GUI input at the ends (wrap and
// repeat), a list of one item, clicks on rows, a new data version and a new
// data set, the scroll-bar target's answers (also for lists that fit and
// handlers that give no rows), held buttons, the rows filled with their
// items, and a row event the list does not know.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GUI/Components/GUIListBox.h"
#include "GUI/Components/GUIScrollBar.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "scene/transformablekinds.h"
#include "GUI/Components/GUITouchButton.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "widgettest.h"

namespace {

// A row: a touch button over the row node's "Area" that reports a click as
// event 0 with the row's index as its id.
class TestRow : public cBasicGUIComponent, public cGUIBasicTouchButton::cGUITouchButtonTarget {
public:
    TestRow(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path,
            int id)
        : cBasicGUIComponent(group, movie, path, id)
    {
    }
    void SetupNodes() override
    {
        m_Button.SetupNode(m_Owner.GetMovie(), m_Owner.GetNode());
        m_Button.SetTarget(this);
        m_Button.SetClickOnRelease(true);
    }
    void Activate() override
    {
        m_Flags |= FlagActive;
        m_Button.Activate();
    }
    void Deactivate() override
    {
        m_Flags &= ~FlagActive;
        m_Button.Deactivate();
    }
    void Deactivated() override { Deactivate(); }
    void OnClick(int) override { GenerateEvent(0); }
    bool IsEnabled() const override { return true; }

    cGUITouchButton m_Button;
};

// Rows "Root.List.Row0" .. of the list's movie; records its calls.
class FakeRows : public cGUIListBox::cHandlerInterface {
public:
    explicit FakeRows(int items, int rows = 7) : m_Items(items), m_RowNodes(rows) {}
    int GetDataSize() override { return m_Items; }
    int Initialize(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler* touch, cGUIQVMovieNodeOwner* owner) override
    {
        for (int i = 0; i < m_RowNodes; ++i) {
            const std::string path = "Root.List.Row" + std::to_string(i);
            auto* row = new TestRow(rows, owner->GetMovie(), Qv::PureString(path.c_str()), i);
            touch->AddEventHandler(&row->m_Button);
        }
        return m_RowNodes;
    }
    int OnMovieChanged(GUI::cGUIComponentGroup*, GUI::cGUITouchHandler*, cGUIQVMovieNodeOwner*) override
    {
        return m_RowNodes;
    }
    void SetupRow(GUI::cGUIComponentGroup*, int row, int item, bool selected) override
    {
        calls.push_back(std::to_string(row) + ":" + std::to_string(item) + (selected ? "*" : ""));
    }
    void SetFocused(GUI::cGUIComponentGroup*, int row, int item) override
    {
        calls.push_back("focus " + std::to_string(row) + ":" + std::to_string(item));
    }
    std::string Take()
    {
        std::string out;
        for (const std::string& c : calls)
            out += (out.empty() ? "" : " ") + c;
        calls.clear();
        return out;
    }

    int m_Items;
    int m_RowNodes;
    std::vector<std::string> calls;
};

constexpr int kListId = 4;
// A button the list does not use: the first one shows the focus.
constexpr Qv::u32 kShowFocusBit = 1u << 2;

class ListBoxTest : public widgettest::WidgetScreenTest {
protected:
    void SetUp() override
    {
        WidgetScreenTest::SetUp();
        WriteModel("listbox_model.txt", "listbox_model.qvm");
        WriteAnimation("listbox_rowscroll.txt", "listbox_rowscroll.qva");
        WriteMovie("listbox_screen.cfg", "listbox_screen.cfg");
        m_Screen = AddMovieScreen("Lists", "listbox_screen.cfg");
    }
    // The list with the handler, focused by the screen's navigation.
    // With a scroll bar on the list when asked.
    void Start(FakeRows* rows, cGUIListBox::sDescriptor descriptor = {}, bool bar = false)
    {
        m_Rows = cGUIListBox::HandlerPtr(rows);
        StartScreens("Lists", [&] {
            m_List = new cGUIListBox(&m_Screen->GetComponentGroup(), descriptor, m_Rows, m_Screen->GetMovie(),
                                     Qv::PureString("Root.List"), kListId);
            m_Screen->GetNavigationLayout().SetDefaultNode(&m_List->GetNavNode());
            if (bar) {
                m_Bar = new cGUIScrollBar(&m_Screen->GetComponentGroup(), m_Screen->GetMovie(),
                                          Qv::PureString("Root.Bar"), kListId + 1);
                m_Bar->SetTarget(m_List->GetScrollBarTarget());
            }
        });
    }
    FakeRows& Rows() { return *static_cast<FakeRows*>(m_Rows.get()); }
    // A button pressed for one frame and let go for one.
    void Press(Qv::u32 bit)
    {
        Frame({}, bit);
        Frame();
    }
    // The list's component events since the last take, as "<event>".
    std::vector<int> Events()
    {
        std::vector<int> events;
        const std::string prefix = "Lists.Event";
        for (const std::string& call : screentest::TakeCalls()) {
            if (call.compare(0, prefix.size(), prefix) != 0)
                continue;
            const size_t comma = call.find(',');
            if (std::stoi(call.substr(comma + 1)) == kListId)
                events.push_back(std::stoi(call.substr(prefix.size(), comma - prefix.size())));
        }
        return events;
    }
    // The centre of the window's visible row (0 at the top).
    static float RowY(int row) { return 2.0f - float(row); }

    GUI::cGUIScreen* m_Screen = nullptr;
    cGUIListBox* m_List = nullptr;
    cGUIScrollBar* m_Bar = nullptr;
    cGUIListBox::HandlerPtr m_Rows;
};

} // namespace

TEST_F(ListBoxTest, SetSelectionPlacesTheItemInTheMiddleWhereTheListAllows)
{
    Start(new FakeRows(10));
    ASSERT_EQ(m_List->GetVisibleRows(), 5);
    struct Case {
        int item, top, cursor;
    };
    const Case cases[] = {{7, 5, 2}, {0, 0, 0}, {9, 5, 4}, {4, 2, 2}, {2, 0, 2}, {-3, 0, 0}, {12, 5, 4}, {6, 4, 2}};
    for (const Case& c : cases) {
        m_List->SetSelection(c.item);
        EXPECT_EQ(m_List->GetTop(), c.top) << c.item;
        EXPECT_EQ(m_List->GetCursor(), c.cursor) << c.item;
    }
    // The selector stands on the window's top.
    EXPECT_EQ(m_List->GetSelector().GetSelection(), m_List->GetTop() + 1);
}

TEST_F(ListBoxTest, NextAndPreviousAtTheEndsWrapOnlyOnAPress)
{
    struct Case {
        const char* what;
        bool wrap;
        int start;
        Qv::u32 button;
        int frames; // held this long (repeats after 0.5 s)
        int selected;
    };
    const Case cases[] = {
        {"next pressed on the last item wraps", true, 9, kDownBit, 1, 0},
        {"next pressed on the last item without wrap stays", false, 9, kDownBit, 1, 9},
        {"next held onto the last item stays there", true, 7, kDownBit, 90, 9},
        {"previous pressed on the first item wraps", true, 0, kUpBit, 1, 9},
        {"previous held onto the first item stays there", true, 2, kUpBit, 90, 0},
        {"next pressed in the window moves the cursor", true, 3, kDownBit, 1, 4},
        {"next pressed at the window's bottom moves the window", true, 4, kDownBit, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cGUIListBox::sDescriptor descriptor;
        descriptor.m_Wrap = c.wrap;
        Start(new FakeRows(10), descriptor);
        // The first button shows the focus.
        Press(kShowFocusBit);
        m_List->SetSelection(0);
        m_List->SetSelection(c.start == 4 ? 0 : c.start);
        if (c.start == 4)
            m_List->MoveSelection(4);
        ASSERT_EQ(m_List->GetSelectedItem(), c.start);
        Frames(c.frames, {}, c.button);
        Frame();
        EXPECT_EQ(m_List->GetSelectedItem(), c.selected);
        EXPECT_GE(m_List->GetCursor(), 0);
        EXPECT_LT(m_List->GetCursor(), 5);
        TearDown();
        SetUp();
    }
}

TEST_F(ListBoxTest, AListOfOneItemIgnoresNextAndPrevious)
{
    Start(new FakeRows(1));
    Press(kShowFocusBit);
    screentest::TakeCalls();
    for (Qv::u32 bit : {kDownBit, kUpBit}) {
        Press(bit);
        EXPECT_EQ(m_List->GetSelectedItem(), 0);
    }
    EXPECT_TRUE(Events().empty());
}

TEST_F(ListBoxTest, AClickMovesTheCursorToItsRowAndASecondClickConfirms)
{
    Start(new FakeRows(10));
    m_List->SetSelection(0);
    Events();
    // A tap on the third visible row.
    Frame({{1, 0.0f, RowY(2)}});
    Frames(3);
    EXPECT_EQ(m_List->GetCursor(), 2);
    EXPECT_EQ(Events(), std::vector<int>{3});
    Frame({{2, 0.0f, RowY(2)}});
    Frames(3);
    EXPECT_EQ(m_List->GetCursor(), 2);
    EXPECT_EQ(Events(), std::vector<int>{0});
    // A row beyond the last item is ignored: with 3 items the fourth row is
    // empty.
    Rows().m_Items = 3;
    ++Rows().m_DataVersion;
    Frame();
    Events();
    Frame({{3, 0.0f, RowY(3)}});
    Frames(3);
    EXPECT_EQ(m_List->GetCursor(), 2);
    EXPECT_TRUE(Events().empty());
}

TEST_F(ListBoxTest, RowEventsOfChoiceAndHoverAndAnUnknownEventStops)
{
    Start(new FakeRows(10));
    m_List->SetSelection(0);
    Events();
    struct Case {
        int event, row; // the row component's index (one above the window)
        int cursor;
        std::vector<int> events;
    };
    const Case cases[] = {
        {1001, 3, 2, {3, 0}}, {1001, 3, 2, {0}}, {1, 4, 3, {3}}, {1, 4, 3, {3}},
        // The extra rows above and below the window take no cursor.
        {0, 0, 3, {}}, {0, 6, 3, {}}, {1001, 6, 3, {}},
    };
    for (const Case& c : cases) {
        m_List->OnComponentEvent(c.event, c.row);
        EXPECT_EQ(m_List->GetCursor(), c.cursor) << c.event << " on " << c.row;
        EXPECT_EQ(Events(), c.events) << c.event << " on " << c.row;
    }
    EXPECT_DEATH(m_List->OnComponentEvent(7, 2), "unknown event 7");
}

TEST_F(ListBoxTest, TheRowsAreFilledWithTheWindowsItemsAndAgainForANewVersion)
{
    Start(new FakeRows(10));
    // Not focused: no row is marked selected. The extra rows show items -1
    // and 5.
    EXPECT_EQ(Rows().Take(), "0:-1 1:0 2:1 3:2 4:3 5:4 6:5");
    // Focused (the first button shows the focus), the cursor's row is.
    Press(kShowFocusBit);
    EXPECT_TRUE(m_List->IsFocused());
    Rows().Take();
    m_List->SetSelection(7);
    EXPECT_EQ(Rows().Take(), "0:4 1:5 2:6 3:7* 4:8 5:9 6:10");
    // A new version: set up again at the next update, selection kept.
    ++Rows().m_DataVersion;
    Frame();
    EXPECT_EQ(Rows().Take(), "0:4 1:5 2:6 3:7* 4:8 5:9 6:10");
    Frame();
    EXPECT_EQ(Rows().Take(), "");
    // A new data set starts again at the first item.
    ++Rows().m_DataVersion;
    ++Rows().m_DataIdentity;
    Frame();
    EXPECT_EQ(m_List->GetSelectedItem(), 0);
    EXPECT_EQ(m_List->GetTop(), 0);
    // Fewer items than the selection reaches: back to the first item.
    m_List->SetSelection(9);
    Rows().m_Items = 6;
    ++Rows().m_DataVersion;
    Frame();
    EXPECT_EQ(m_List->GetSelectedItem(), 0);
}

TEST_F(ListBoxTest, TheScrollBarTargetFollowsTheWindow)
{
    struct Case {
        int items, rowNodes;
        float rangeSize;
        bool enabled;
        float posAtStart;
    };
    const Case cases[] = {
        {10, 7, 2.0f, true, 0.0f},
        {4, 7, 0.8f, false, 0.5f},
        {5, 7, 1.0f, false, 0.5f},
        {0, 7, 0.0f, false, 0.5f},
        {10, 2, 0.0f, false, 0.0f}, // no visible rows
        {10, 0, 0.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items, " << c.rowNodes << " rows");
        Start(new FakeRows(c.items, c.rowNodes));
        cGUIScrollBar::cScrollableInterface* target = m_List->GetScrollBarTarget();
        EXPECT_FLOAT_EQ(target->GetScrollRangeSize(), c.rangeSize);
        EXPECT_EQ(target->IsEnabled(), c.enabled);
        EXPECT_FLOAT_EQ(target->GetScrollPos(), c.posAtStart);
        // Positions never move the window beyond the list.
        for (float p : {1.0f, 2.0f, -1.0f, 0.5f}) {
            target->SetScrollPos(p);
            EXPECT_GE(m_List->GetTop(), 0);
            EXPECT_LE(m_List->GetTop(), std::max(0, c.items - m_List->GetVisibleRows()));
        }
        TearDown();
        SetUp();
    }
    // 10 items in 5 rows: the window's top over the 5 it can take.
    Start(new FakeRows(10));
    cGUIScrollBar::cScrollableInterface* target = m_List->GetScrollBarTarget();
    const struct {
        float pos;
        int top;
        float back;
    } positions[] = {{1.0f, 5, 1.0f}, {0.5f, 3, 0.6f}, {0.29f, 1, 0.2f}, {0.31f, 2, 0.4f}, {0.0f, 0, 0.0f}};
    for (const auto& p : positions) {
        target->SetScrollPos(p.pos);
        EXPECT_EQ(m_List->GetTop(), p.top) << p.pos;
        EXPECT_FLOAT_EQ(target->GetScrollPos(), p.back) << p.pos;
    }
    // The bar's buttons step the cursor as a repeat does: no wrap.
    m_List->SetSelection(9);
    target->OnNext();
    EXPECT_EQ(m_List->GetSelectedItem(), 9);
    target->OnPrev();
    EXPECT_EQ(m_List->GetSelectedItem(), 8);
}

TEST_F(ListBoxTest, HeldButtonsAndOtherCodesDoNothing)
{
    Start(new FakeRows(10));
    m_List->SetSelection(3);
    Events();
    struct Case {
        Qv::s16 type;
        Qv::u32 button;
        bool taken;
        int selected;
    };
    const Case cases[] = {
        {GUI::sButtonEventData::Held, 4, false, 3},   {GUI::sButtonEventData::Held, 7, false, 3},
        {GUI::sButtonEventData::Held, 0, false, 3},   {GUI::sButtonEventData::Pressed, 5, false, 3},
        {GUI::sButtonEventData::Repeat, 0, false, 3}, {GUI::sButtonEventData::Pressed, 4, true, 4},
    };
    for (const Case& c : cases) {
        GUI::sButtonEventData event;
        event.m_Type = c.type;
        event.m_Button = c.button;
        EXPECT_EQ(m_List->OnButtonEvent(event), c.taken) << c.type << "/" << c.button;
        EXPECT_EQ(m_List->GetSelectedItem(), c.selected) << c.type << "/" << c.button;
    }
    // One handled event a frame: a second press in the same frame is not.
    GUI::sButtonEventData again;
    again.m_Button = 4;
    EXPECT_FALSE(m_List->OnButtonEvent(again));
    Frame();
    EXPECT_TRUE(m_List->OnButtonEvent(again));
    EXPECT_EQ(m_List->GetSelectedItem(), 5);
    // A disabled list takes nothing.
    m_List->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    Frame();
    EXPECT_FALSE(m_List->OnButtonEvent(again));
}

TEST_F(ListBoxTest, ADragMovesTheWindowAndAFlickCoastsOn)
{
    Start(new FakeRows(30));
    m_List->SetSelection(0);
    Events();
    // Dragged up by two rows, slowly, and held: the window's top moves two
    // items on; the selected item has left the window, the cursor stays on
    // its first row.
    Drag(1, 0.0f, -1.0f, 0.0f, 1.0f, 40);
    Frames(10, {{1, 0.0f, 1.0f}});
    EXPECT_EQ(m_List->GetTop(), 2);
    EXPECT_EQ(m_List->GetCursor(), 0);
    EXPECT_FLOAT_EQ(m_List->GetSelector().GetFraction(), 0.0f);
    const std::vector<int> moved = Events();
    EXPECT_EQ(moved, std::vector<int>(moved.size(), 3));
    EXPECT_GE(moved.size(), 1u);
    Frames(30);
    EXPECT_EQ(m_List->GetTop(), 2) << "a held drag does not coast";
    EXPECT_FALSE(m_List->GetSelector().IsProcessing());
    // Half a row: the rows stand half-way through their scroll.
    Drag(2, 0.0f, 0.0f, 0.0f, 0.5f, 10);
    EXPECT_EQ(m_List->GetTop(), 2);
    EXPECT_NEAR(m_List->GetSelector().GetFraction(), 0.5f, 0.02f);
    cGameGUIQVAnim* anim = m_List->GetRowScrollAnim().AsAnim();
    ASSERT_NE(anim, nullptr);
    EXPECT_NEAR(anim->GetTime(), 0.5f, 0.02f) << "half of the one-second clip";
    Frames(30);
    // A flick up coasts on past the finger, within the list.
    Drag(3, 0.0f, -2.0f, 0.0f, 2.0f, 4);
    Frames(1);
    const int afterFlick = m_List->GetTop();
    Frames(180);
    EXPECT_GT(m_List->GetTop(), afterFlick);
    EXPECT_LE(m_List->GetTop(), 25);
    EXPECT_FALSE(m_List->GetSelector().IsProcessing());
    // Dragged down far beyond the first item: the window stops at the top.
    Drag(4, 0.0f, -2.4f, 0.0f, 2.4f, 4);
    Frames(5);
    Drag(5, 0.0f, 2.4f, 0.0f, -2.4f, 40);
    Drag(6, 0.0f, 2.4f, 0.0f, -2.4f, 40);
    Drag(7, 0.0f, 2.4f, 0.0f, -2.4f, 40);
    Drag(8, 0.0f, 2.4f, 0.0f, -2.4f, 40);
    Drag(9, 0.0f, 2.4f, 0.0f, -2.4f, 40);
    Drag(10, 0.0f, 2.4f, 0.0f, -2.4f, 40);
    Frames(120);
    EXPECT_EQ(m_List->GetTop(), 0);
    EXPECT_GE(m_List->GetCursor(), 0);
}

TEST_F(ListBoxTest, AScrollBarDraggedOverAHundredItemsMovesTheWindowAndFollowsIt)
{
    Start(new FakeRows(100), {}, true);
    EXPECT_TRUE(m_Bar->IsBarEnabled());
    // The track runs from y 2.5 (position 0) to -2.5 (position 1); the
    // window's top is the position's share of the 95 it can take.
    struct Step {
        float y;
        int top;
    };
    const Step steps[] = {{0.0f, 48}, {1.26f, 24}, {-2.0f, 86}, {4.0f, 0}, {-4.0f, 95}, {-1.0f, 67}};
    m_List->SetSelection(0);
    m_List->MoveSelection(3);
    for (const Step& s : steps) {
        Frames(2, {{1, 4.0f, s.y}});
        EXPECT_EQ(m_List->GetTop(), s.top) << s.y;
        EXPECT_EQ(m_List->GetCursor(), 3) << "the cursor keeps its row";
        EXPECT_EQ(m_Bar->GetDragState(), cGUIScrollBar::DragDragging);
    }
    Frames(3);
    EXPECT_EQ(m_Bar->GetDragState(), cGUIScrollBar::DragIdle);
    // The list moved by a button: the thumb follows (at the bottom for the
    // last window).
    auto thumbY = [this] { return m_Bar->GetThumb().AsArea()->GetRectangle()->getWorldMatrix()[13]; };
    m_List->SetSelection(99);
    Frames(2);
    EXPECT_NEAR(thumbY(), -2.5f, 1e-4f);
    m_List->SetSelection(0);
    Frames(2);
    EXPECT_NEAR(thumbY(), 2.5f, 1e-4f);
    // Fewer items than rows: the bar disables itself.
    Rows().m_Items = 4;
    ++Rows().m_DataVersion;
    Frames(2);
    EXPECT_FALSE(m_Bar->IsBarEnabled());
}

TEST_F(ListBoxTest, PagingMovesTheWindowWithoutACursor)
{
    cGUIListBox::sDescriptor descriptor;
    descriptor.m_NoHighlight = true;
    Start(new FakeRows(10), descriptor);
    Press(kShowFocusBit);
    Rows().Take();
    struct Step {
        bool next, repeat;
        int top;
    };
    // Down to the last window, round by a press, not by a repeat; up stops
    // at the first window.
    const Step steps[] = {{true, false, 1}, {true, false, 2}, {true, true, 3}, {true, false, 4},
                          {true, false, 5}, {true, true, 5},  {true, false, 0}, {false, false, 0},
                          {false, true, 0}, {true, false, 1}, {false, false, 0}};
    for (const Step& s : steps) {
        if (s.next)
            m_List->OnNext(s.repeat);
        else
            m_List->OnPrev(s.repeat);
        EXPECT_EQ(m_List->GetTop(), s.top) << (s.next ? "next" : "prev") << (s.repeat ? " repeat" : "");
        EXPECT_EQ(Rows().Take().find('*'), std::string::npos) << "no row is marked";
    }
}

TEST_F(ListBoxTest, AListWithoutAnimationHasNoExtraRowsAndTakesClicksDirectly)
{
    cGUIListBox::sDescriptor descriptor;
    descriptor.m_Animated = false;
    descriptor.m_HighlightOnlyWhenFocused = false;
    Start(new FakeRows(10, 5), descriptor);
    EXPECT_EQ(m_List->GetVisibleRows(), 5);
    EXPECT_FALSE(m_List->GetRowScrollAnim().IsValid());
    // The first refresh meets a new data set: the selection goes to the
    // first item.
    EXPECT_EQ(Rows().Take(), "0:0* 1:1 2:2 3:3 4:4 focus 0:0");
    m_List->SetSelection(7);
    EXPECT_EQ(Rows().Take(), "0:5 1:6 2:7* 3:8 4:9");
    // The component rows 0..4 are the window's rows; the first row is
    // "Root.List.Row0" at y 3, one above the animated list's first.
    Events();
    Frame({{1, 0.0f, 3.0f}});
    Frames(3);
    EXPECT_EQ(m_List->GetCursor(), 0);
    EXPECT_EQ(m_List->GetSelectedItem(), 5);
    EXPECT_EQ(Events(), std::vector<int>{3});
}

// Automatic focus navigation over synthetic rectangles on a 1024 x 768
// display (10.24 x 7.68 GUI units): the neighbour search's wrap-around,
// overlap, gap and tie rules, the plain step, artificial groups entered,
// crossed and left, and lists that would overflow.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TOV_GUI/Components/TOVAutoNav.h"
#include "display_manager.h"
#include "scene/transformablekinds.h"

namespace {

// Always open to navigation, takes no button, and keeps the last focus callback in m_Focused, so
// the tests exercise only the search and the layouts and no widget code. Its address is what a
// step returns and what the tests compare.
class FakeNode : public GUI::cGUINavigationNode {
public:
    bool IsNavigationActive() const override { return true; }
    bool IsFocused() const override { return m_Focused; }
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }
    void OnFocused() override { m_Focused = true; }
    void OnFocusLost() override { m_Focused = false; }
    bool m_Focused = false;
};

// The scale goes on the x and y diagonal and the place into elements 12 and 13, the translation of
// a column-major 4 x 4 matrix.
Qv::Matrix_float Placed(float x, float y, float scale = 1.0f)
{
    Qv::Matrix_float m = Qv::Matrix_float::identity;
    m[0] = scale;
    m[5] = scale;
    m[12] = x;
    m[13] = y;
    return m;
}

// A widget's interface: a rectangle of the given size at a place that the
// test may change between steps.
class FakeNav : public cTOVAutoNavInterfaceBase {
public:
    // The default 1.5 by 0.5 rectangle reaches 0.75 to each side and 0.25 up and down from its
    // place, which is its centre; these half extents decide what overlaps.
    FakeNav(std::string name, float x, float y, float w = 1.5f, float h = 0.5f)
        : m_Name(std::move(name)), m_Matrix(Placed(x, y)), m_Size(w, h)
    {
    }
    // The node is a member, so its address is unique to this interface and NameOfNode() can map it
    // back to a name.
    GUI::cGUINavigationNode* GetNavNode() const override { return const_cast<FakeNode*>(&m_Node); }
    // Adds this interface as one entry. The list keeps the pointer, so it must not be used after
    // the interface is gone.
    void AddTo(tTOVAutoNavList& list) override { Append(list, this); }
    void SetNavigationLayout(GUI::cGUINavigationLayout* layout) override { m_Node.m_Layout = layout; }
    Qv::Matrix_float GetWorldMatrix() const override { return m_Matrix; }
    Qv::Point2_float GetSize() const override { return m_Size; }

    std::string m_Name;
    Qv::Matrix_float m_Matrix;
    Qv::Point2_float m_Size;
    FakeNode m_Node;
};

const Qv::Point2_float Up(0.0f, 1.0f);
const Qv::Point2_float Down(0.0f, -1.0f);
const Qv::Point2_float Left(-1.0f, 0.0f);
const Qv::Point2_float Right(1.0f, 0.0f);

class AutoNavTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The display manager is global to the test program, so its size is saved here and put
        // back in TearDown() for the tests that follow.
        m_SavedWidth = displayManager.m_Width;
        m_SavedHeight = displayManager.m_Height;
        displayManager.m_Width = 1024;
        displayManager.m_Height = 768;
    }
    void TearDown() override
    {
        displayManager.m_Width = m_SavedWidth;
        displayManager.m_Height = m_SavedHeight;
    }

    FakeNav* Add(const std::string& name, float x, float y, float w = 1.5f, float h = 0.5f)
    {
        // Each FakeNav has its own allocation, so the pointers returned earlier stay valid when
        // the vector grows.
        m_Navs.push_back(std::make_unique<FakeNav>(name, x, y, w, h));
        return m_Navs.back().get();
    }
    FakeNav* Find(const std::string& name) const
    {
        for (const auto& nav : m_Navs)
            if (nav->m_Name == name)
                return nav.get();
        return nullptr;
    }
    // Entries follow the order of Add(), which matters to the search: equal candidates are decided
    // by their place in the list.
    tTOVAutoNavList All() const
    {
        tTOVAutoNavList list;
        for (const auto& nav : m_Navs)
            nav->AddTo(list);
        return list;
    }
    // The name of the interface whose node a step returns ("" for none).
    std::string NameOfNode(const GUI::cGUINavigationNode* node) const
    {
        for (const auto& nav : m_Navs)
            if (nav->GetNavNode() == node)
                return nav->m_Name;
        // A node that belongs to no FakeNav, such as a group's, gives "?", so it can't be mistaken
        // for "no step".
        return node ? "?" : "";
    }
    static std::string NameOf(const cTOVAutoNavInterfaceBase* found)
    {
        const auto* nav = dynamic_cast<const FakeNav*>(found);
        return nav ? nav->m_Name : (found ? "?" : "");
    }

    std::vector<std::unique_ptr<FakeNav>> m_Navs;

private:
    int m_SavedWidth = 0;
    int m_SavedHeight = 0;
};

// --- the neighbour search and the plain step on layouts of rectangles

struct StepCase {
    // Also a key: the loop in the test compares it with one fixed text to double the scale of
    // "wide", since the rectangles have no column for scale. A new wording of that case must be
    // matched there.
    const char* what;
    // name, x, y, width, height
    std::vector<std::tuple<const char*, float, float, float, float>> rects;
    const char* source;
    Qv::Point2_float direction;
    const char* expected; // "" for none
};

TEST_F(AutoNavTest, PlainStepsOverLayoutsOfRectangles)
{
    // The numbers show the limits. Half extent: "wide" is 4 wide and reaches 2.0, so "inside" at
    // 1.5 is skipped and "beyond" at 3.0 is taken. Scale: a width of 2 reaches 1.0, but doubled it
    // reaches 2.0, so "near" at 1.5 is skipped. Tie: "offline" is 2.0 ahead and 0.2 off the line,
    // "online" 2.05 ahead and on it; the 0.05 is small enough for the line to decide, whereas 3
    // against 2 is not. At equal distance the order of the rectangles decides, so those cases come
    // in both orders.
    const std::vector<StepCase> cases = {
        {"right moves to the next of a row",
         {{"a", -3, 0, 1.5f, 0.5f}, {"b", -1, 0, 1.5f, 0.5f}, {"c", 1, 0, 1.5f, 0.5f}, {"d", 3, 0, 1.5f, 0.5f}},
         "b", Right, "c"},
        {"right on the right-most wraps to the left-most",
         {{"a", -3, 0, 1.5f, 0.5f}, {"b", -1, 0, 1.5f, 0.5f}, {"c", 1, 0, 1.5f, 0.5f}, {"d", 3, 0, 1.5f, 0.5f}},
         "d", Right, "a"},
        {"left on the left-most wraps to the right-most",
         {{"a", -3, 0, 1.5f, 0.5f}, {"b", -1, 0, 1.5f, 0.5f}, {"c", 1, 0, 1.5f, 0.5f}, {"d", 3, 0, 1.5f, 0.5f}},
         "a", Left, "d"},
        {"an overlapping candidate ahead beats the wrap",
         {{"a", -3, 0, 1.5f, 0.5f}, {"d", 3, 0, 1.5f, 0.5f}, {"e", 4.5f, 0.3f, 1.5f, 0.5f}}, "d", Right, "e"},
        {"down in a column wraps to the top",
         {{"top", 0, 2, 1.5f, 0.5f}, {"mid", 0, 0, 1.5f, 0.5f}, {"bottom", 0, -2, 1.5f, 0.5f}}, "bottom", Down,
         "top"},
        {"a candidate within the source's half extent is never chosen",
         {{"wide", 0, 0, 4.0f, 0.5f}, {"inside", 1.5f, 0, 1.0f, 0.5f}, {"beyond", 3.0f, 0, 1.0f, 0.5f}}, "wide",
         Right, "beyond"},
        {"nothing but a candidate within the half extent: no step",
         {{"wide", 0, 0, 4.0f, 0.5f}, {"inside", 1.5f, 0, 1.0f, 0.5f}}, "wide", Right, ""},
        {"a scaled source's half extent counts its scale",
         {{"wide", 0, 0, 2.0f, 0.5f}, {"near", 1.5f, 0, 1.0f, 0.5f}}, "wide", Right, ""},
        {"another row with a gap only when nothing overlaps",
         {{"src", 0, 0, 1.5f, 0.5f}, {"offrow", 3, -2, 1.5f, 0.5f}}, "src", Down, "offrow"},
        {"an overlapping candidate behind beats one ahead on another row",
         {{"src", 0, 0, 1.5f, 0.5f}, {"offrow", 3, -2, 1.5f, 0.5f}, {"above", 0.5f, 2, 1.5f, 0.5f}}, "src", Down,
         "above"},
        {"a gap within 0.05 still overlaps",
         {{"src", 0, 0, 1.5f, 0.5f}, {"edge", 1.46f, -2, 1.5f, 0.5f}, {"above", 0, 2, 1.5f, 0.5f}}, "src", Down,
         "edge"},
        {"a near tie goes to the candidate nearer the source's line",
         {{"src", 0, 0, 1.0f, 1.0f}, {"offline", 2, 0.2f, 1.0f, 1.0f}, {"online", 2.05f, 0, 1.0f, 1.0f}}, "src",
         Right, "online"},
        {"... in either order",
         {{"src", 0, 0, 1.0f, 1.0f}, {"online", 2.05f, 0, 1.0f, 1.0f}, {"offline", 2, 0.2f, 1.0f, 1.0f}}, "src",
         Right, "online"},
        {"a tie at equal distance goes to the later one",
         {{"src", 0, 0, 1.0f, 1.0f}, {"first", 2, 0.2f, 1.0f, 1.0f}, {"second", 2, -0.2f, 1.0f, 1.0f}}, "src",
         Right, "second"},
        {"... whichever it is",
         {{"src", 0, 0, 1.0f, 1.0f}, {"second", 2, -0.2f, 1.0f, 1.0f}, {"first", 2, 0.2f, 1.0f, 1.0f}}, "src",
         Right, "first"},
        {"a clear score difference is no tie",
         {{"src", 0, 0, 1.0f, 1.0f}, {"nearer", 2, 0.2f, 1.0f, 1.0f}, {"online", 3, 0, 1.0f, 1.0f}}, "src", Right,
         "nearer"},
        {"a diagonal counts as vertical",
         {{"src", 0, 0, 1.0f, 1.0f}, {"above", 0, 2, 1.0f, 1.0f}, {"right", 2, 0, 1.0f, 1.0f}}, "src",
         Qv::Point2_float(1.0f, 1.0f), "above"},
        {"mostly sideways counts as horizontal",
         {{"src", 0, 0, 1.0f, 1.0f}, {"above", 0, 2, 1.0f, 1.0f}, {"right", 2, 0, 1.0f, 1.0f}}, "src",
         Qv::Point2_float(1.0f, 0.99f), "right"},
        {"a level candidate is in no direction",
         {{"src", 0, 0, 1.0f, 1.0f}, {"level", 0, 0.5f, 1.0f, 1.0f}}, "src", Right, ""},
        {"alone: no step", {{"src", 0, 0, 1.0f, 1.0f}}, "src", Up, ""},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_Navs.clear();
        for (const auto& [name, x, y, w, h] : c.rects)
            Add(name, x, y, w, h);
        if (std::string(c.what) == "a scaled source's half extent counts its scale")
            Find("wide")->m_Matrix = Placed(0, 0, 2.0f);
        const tTOVAutoNavList list = All();
        // The two-argument form returns a node and falls back by itself: first an overlapping
        // candidate ahead, then an overlapping one behind, then another row.
        EXPECT_EQ(NameOfNode(Find(c.source)->DoNavigation(list, c.direction)), c.expected);
    }
}

TEST_F(AutoNavTest, SearchSwitchesLimitWhatCounts)
{
    FakeNav* src = Add("src", 0, 0);
    Add("behind", -3, 0);
    Add("offrow", 3, 1.5f);
    const tTOVAutoNavList list = All();
    // The first switch asks for overlap across the direction, the second allows candidates behind.
    // "behind" shares the source's row but lies at -3; "offrow" lies ahead at 3, yet spans 1.25 to
    // 1.75 in height against the source's -0.25 to 0.25. So overlap with wrap finds "behind",
    // neither switch finds "offrow", and overlap without wrap finds nothing.
    EXPECT_EQ(NameOf(src->DoNavigation(list, Right, true, true)), "behind");
    EXPECT_EQ(NameOf(src->DoNavigation(list, Right, false, false)), "offrow");
    EXPECT_EQ(NameOf(src->DoNavigation(list, Right, true, false)), "");
    EXPECT_EQ(NameOf(src->DoNavigation(tTOVAutoNavList(), Right, false, true)), "");
}

TEST_F(AutoNavTest, AMovedWidgetIsFoundAtItsNewPlace)
{
    FakeNav* src = Add("src", 0, 0);
    FakeNav* moving = Add("moving", 2, 0);
    Add("still", 4, 0);
    const tTOVAutoNavList list = All();
    EXPECT_EQ(NameOfNode(src->DoNavigation(list, Right)), "moving");
    // Only the matrix changes and the list stays the same: a step reads the positions afresh. With
    // "moving" gone from 2 to 6, "still" at 4 is the nearer one.
    moving->m_Matrix = Placed(6, 0);
    EXPECT_EQ(NameOfNode(src->DoNavigation(list, Right)), "still");
}

// --- artificial groups

class AutoNavGroupTest : public AutoNavTest {
protected:
    void SetUp() override
    {
        AutoNavTest::SetUp();
        // "left" and "right" outside a 3 x 3 block centred at (5, 0).
        Add("left", 0, 0, 1.0f, 0.8f);
        // Row 0 is the top one: "m" plus row plus column stands at (4 + column, 1 - row), so m12
        // is at (6, 0) and the middle row is level with "left" and "right".
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                m_Members.push_back(Add(MemberName(row, col), 4.0f + col, 1.0f - row, 0.8f, 0.8f));
        Add("right", 9, 0, 1.0f, 0.8f);
        m_Area.setMatrix(Placed(5, 0));
        m_Area.m_extentX = 3.0f;
        m_Area.m_extentY = 3.0f;
        // Called once m_Members is filled, since the array points at the vector's data and a later
        // push_back could move it. The members' nodes go into m_Inner; the group's own node joins
        // m_Outer by the call after it.
        m_Group.Setup(&m_Inner, &m_GroupNode, &m_Area,
                      Qv::StaticArray<cTOVAutoNavInterfaceBase*>(m_Members.data(), static_cast<int>(m_Members.size())));
        m_Group.SetNavigationLayout(&m_Outer);
    }
    static std::string MemberName(int row, int col) { return "m" + std::to_string(row) + std::to_string(col); }
    // What the screen gathers: the group stands for its members.
    tTOVAutoNavList Screen() const
    {
        tTOVAutoNavList list;
        Find("left")->AddTo(list);
        // The group adds itself as a single entry and not its members, so a plain source meets the
        // whole block as one rectangle. The const_cast is needed because AddTo() isn't const.
        const_cast<cTOVArtificalAutoNavGroupNode&>(m_Group).AddTo(list);
        Find("right")->AddTo(list);
        return list;
    }
    std::string InnerFocus() const { return NameOfNode(m_Inner.GetFocusedNode()); }

    std::vector<cTOVAutoNavInterfaceBase*> m_Members;
    GUI::cGUINavigationLayout m_Outer;
    GUI::cGUINavigationLayout m_Inner;
    FakeNode m_GroupNode;
    Qv::Fp::Transformable_MaxRectangle m_Area;
    // Declared last, so it is destroyed before the layouts, the node and the area it was given
    // pointers to.
    cTOVArtificalAutoNavGroupNode m_Group;
};

TEST_F(AutoNavGroupTest, SetupPlacesNodesInTheirLayouts)
{
    EXPECT_EQ(m_GroupNode.GetLayout(), &m_Outer);
    for (cTOVAutoNavInterfaceBase* member : m_Members)
        EXPECT_EQ(member->GetNavNode()->GetLayout(), &m_Inner);
    tTOVAutoNavList list;
    m_Group.AddTo(list);
    ASSERT_EQ(list.getCount(), 1);
    EXPECT_EQ(list[0], &m_Group);
    EXPECT_TRUE(m_Group.IsGroup());
    EXPECT_FALSE(Find("left")->IsGroup());

    // Setting up again detaches the old node and keeps only the new members.
    FakeNode other;
    m_Group.Setup(&m_Inner, &other, &m_Area, Qv::StaticArray<cTOVAutoNavInterfaceBase*>(m_Members.data(), 2));
    EXPECT_EQ(m_GroupNode.GetLayout(), nullptr);
    tTOVAutoNavList members;
    m_Group.GetSubNodes(members, true);
    EXPECT_EQ(members.getCount(), 2);
}

TEST_F(AutoNavGroupTest, EnteringFocusesTheNearestMemberInTheDirection)
{
    const tTOVAutoNavList screen = Screen();
    // The step returns the group's node for the outer layout and, on the way, focuses a member in
    // the inner one. From "left" at (0, 0) the nearest is m10 at (4, 0); from "right" it is m12 at
    // (6, 0).
    EXPECT_EQ(Find("left")->DoNavigation(screen, Right), &m_GroupNode);
    EXPECT_EQ(InnerFocus(), "m10");
    m_Inner.SetFocused(nullptr);
    EXPECT_EQ(Find("right")->DoNavigation(screen, Left), &m_GroupNode);
    EXPECT_EQ(InnerFocus(), "m12");
}

TEST_F(AutoNavGroupTest, MovesInsideReturnTheGroupsNodeAndLeavingReturnsTheNeighbour)
{
    const tTOVAutoNavList screen = Screen();
    m_Inner.SetFocused(Find("m10")->GetNavNode());
    struct Move {
        Qv::Point2_float direction;
        const char* node;  // what the step returns
        const char* inner; // the group's focused member after it
    };
    // The moves form one path, each starting from the member the last one left focused. At m12
    // there is no member to the right and the search inside doesn't wrap to m10, so the step
    // leaves the group and m12 stays focused inside; the following Left therefore goes from m12 to
    // m11.
    const std::vector<Move> moves = {
        {Right, "group", "m11"}, {Up, "group", "m01"},    {Right, "group", "m02"},
        {Down, "group", "m12"},  {Right, "right", "m12"}, {Left, "group", "m11"},
        {Left, "group", "m10"},  {Left, "left", "m10"},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(std::string(move.node) + " / " + move.inner);
        GUI::cGUINavigationNode* node = m_Group.DoNavigation(screen, move.direction);
        EXPECT_EQ(node == &m_GroupNode ? std::string("group") : NameOfNode(node), move.node);
        EXPECT_EQ(InnerFocus(), move.inner);
    }
}

TEST_F(AutoNavGroupTest, FocusedMemberAndSubNodes)
{
    EXPECT_EQ(m_Group.GetFocused(Right), nullptr);
    tTOVAutoNavList all;
    m_Group.GetSubNodes(all, false);
    EXPECT_EQ(all.getCount(), 9);

    m_Group.SetFocused(Find("m21")->GetNavNode());
    EXPECT_EQ(m_Group.GetFocused(Up), Find("m21"));
    tTOVAutoNavList others;
    m_Group.GetSubNodes(others, false);
    ASSERT_EQ(others.getCount(), 8);
    for (cTOVAutoNavInterfaceBase* member : others)
        EXPECT_NE(member, Find("m21"));
    tTOVAutoNavList everyone;
    m_Group.GetSubNodes(everyone, true);
    EXPECT_EQ(everyone.getCount(), 9);

    // A focused node that is no member: nothing focused inside.
    FakeNode stranger;
    m_Inner.SetFocused(&stranger);
    EXPECT_EQ(m_Group.GetFocused(Up), nullptr);
}

TEST_F(AutoNavGroupTest, WithoutAFocusedMemberTheGroupStepsPlainly)
{
    const tTOVAutoNavList screen = Screen();
    // With nothing focused inside, the group acts as one rectangle, its 3 x 3 area at (5, 0), and
    // steps to its outer neighbours without focusing a member.
    EXPECT_EQ(NameOfNode(m_Group.DoNavigation(screen, Right)), "right");
    EXPECT_EQ(NameOfNode(m_Group.DoNavigation(screen, Left)), "left");
    EXPECT_EQ(InnerFocus(), "");
}

TEST_F(AutoNavGroupTest, AnEmptyGroupIsEnteredWithoutAMember)
{
    m_Group.Setup(&m_Inner, &m_GroupNode, &m_Area, Qv::StaticArray<cTOVAutoNavInterfaceBase*>());
    m_Group.SetNavigationLayout(&m_Outer);
    EXPECT_EQ(Find("left")->DoNavigation(Screen(), Right), &m_GroupNode);
    EXPECT_EQ(InnerFocus(), "");
}

// --- full lists

TEST_F(AutoNavTest, ThreeHundredCandidatesWriteNothingPastTheList)
{
    // Fifteen rows of twenty: columns are 0.02 apart, far less than the width of 1.5, and rows 0.5
    // apart. c0 is at (0, 0) and c20 straight above it at (0, 0.5).
    for (int i = 0; i < 300; ++i)
        Add("c" + std::to_string(i), 0.02f * static_cast<float>(i % 20), 0.5f * static_cast<float>(i / 20));
    const tTOVAutoNavList list = All();
    EXPECT_EQ(list.getCount(), tTOVAutoNavList::getCapacity());
    EXPECT_EQ(list[255], Find("c255"));

    std::vector<cTOVAutoNavInterfaceBase*> members;
    for (const auto& nav : m_Navs)
        members.push_back(nav.get());
    GUI::cGUINavigationLayout inner;
    FakeNode groupNode;
    Qv::Fp::Transformable_MaxRectangle area;
    area.m_extentX = 1.0f;
    area.m_extentY = 1.0f;
    cTOVArtificalAutoNavGroupNode group;
    group.Setup(&inner, &groupNode, &area,
                Qv::StaticArray<cTOVAutoNavInterfaceBase*>(members.data(), static_cast<int>(members.size())));
    tTOVAutoNavList subNodes;
    group.GetSubNodes(subNodes, true);
    EXPECT_EQ(subNodes.getCount(), tTOVAutoNavList::getCapacity());

    // The group step puts its inner candidate in front of a full outer
    // list; the last outer entry gives way.
    inner.SetFocused(Find("c0")->GetNavNode());
    // c20 is 0.5 above, beyond the half height of 0.25, and directly on c0's line, so it wins over
    // its neighbours in the same row.
    EXPECT_EQ(group.DoNavigation(list, Up), &groupNode);
    EXPECT_EQ(NameOfNode(inner.GetFocusedNode()), "c20");
}

} // namespace

namespace {

// A widget with members (a grid, a switch) through the group template: the
// template forwards to the widget, and a plain source enters it at the
// nearest member.
class FakeGridWidget {
public:
    GUI::cGUINavigationNode* GetAutoNavNode() const { return const_cast<FakeNode*>(&m_Node); }
    const Qv::Fp::Transformable_MaxRectangle* GetAutoNavArea() const { return &m_Area; }
    // Leaving out the focused cell keeps a search that starts at it from finding itself.
    void GetSubNodes(tTOVAutoNavList& list, bool all)
    {
        for (FakeNav* cell : m_Cells)
            if (all || cell != m_Focused)
                cTOVAutoNavInterfaceBase::Append(list, cell);
    }
    void SetFocused(GUI::cGUINavigationNode* node)
    {
        m_Focused = nullptr;
        for (FakeNav* cell : m_Cells)
            if (cell->GetNavNode() == node)
                m_Focused = cell;
    }
    cTOVAutoNavInterfaceBase* GetFocused(const Qv::Point2_float&) const { return m_Focused; }

    FakeNode m_Node;
    Qv::Fp::Transformable_MaxRectangle m_Area;
    std::vector<FakeNav*> m_Cells;
    FakeNav* m_Focused = nullptr;
    // Keeps a pointer to this widget, so the widget must stay where it is and not be copied.
    tTOVAutoNavGroupInterface<FakeGridWidget> m_AutoNav{this};
};

} // namespace

TEST_F(AutoNavTest, TheGroupTemplateForwardsToItsWidget)
{
    FakeGridWidget grid;
    grid.m_Area.setMatrix(Placed(4, 0));
    grid.m_Area.m_extentX = 2.0f;
    grid.m_Area.m_extentY = 1.0f;
    grid.m_Cells = {Add("top", 4, 0.3f, 1.5f, 0.4f), Add("bottom", 4, -0.3f, 1.5f, 0.4f)};
    FakeNav* outside = Add("outside", 0, -0.3f);
    EXPECT_TRUE(grid.m_AutoNav.IsGroup());
    EXPECT_FLOAT_EQ(grid.m_AutoNav.GetSize().x, 2.0f);
    EXPECT_FLOAT_EQ(grid.m_AutoNav.GetWorldMatrix()[12], 4.0f);
    GUI::cGUINavigationLayout layout;
    grid.m_AutoNav.SetNavigationLayout(&layout);
    EXPECT_EQ(grid.m_Node.GetLayout(), &layout);

    tTOVAutoNavList screen;
    outside->AddTo(screen);
    grid.m_AutoNav.AddTo(screen);
    EXPECT_EQ(outside->DoNavigation(screen, Right), &grid.m_Node);
    // "outside" lies at -0.3, level with "bottom", so that cell is nearest; "top" at 0.3 is off
    // its line.
    EXPECT_EQ(grid.m_Focused, Find("bottom"));
    // Inside: up moves to the other cell and keeps the grid's node.
    EXPECT_EQ(grid.m_AutoNav.DoNavigation(screen, Up), &grid.m_Node);
    EXPECT_EQ(grid.m_Focused, Find("top"));
    // Both cells stand at x = 4, so neither is to the left of the other and the step leaves the
    // grid.
    EXPECT_EQ(NameOfNode(grid.m_AutoNav.DoNavigation(screen, Left)), "outside");
}

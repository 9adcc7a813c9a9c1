// The layout-button table switch on the sample rows: the ring of buttons,
// selection by keys, stepping, taps and code, the events it reports, which
// children become buttons, the laid-out row, automatic navigation and the
// picker interface that screens drive it through.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIInputData.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/SPTableSwitchComponent.h"
#include "TOV_GUI/Components/TOVAutoNav.h"
#include "buttontest.h"
#include "tovwidgets.h"

namespace {

// (event, id, the switch's selection when the event came).
using SwitchEvents = std::vector<std::tuple<int, int, int>>;

class SwitchOwnerGroup : public GUI::cGUIComponentGroup {
public:
    void OnComponentEvent(int event, int id) override
    {
        events.emplace_back(event, id, sw ? sw->GetSelectedTable() : -2);
    }
    cSPTableSwitchComponent* sw = nullptr;
    SwitchEvents events;
};

class SwitchRow : public buttontest::ButtonTest {
public:
    const char* MovieFile() const override { return "tableswitch_row.cfg"; }

    // The switch on the movie's root with id 7, started, settled and
    // focused (its ring shows the focus); the events so far are dropped.
    void Make()
    {
        m_Switch = new cSPTableSwitchComponent(&m_Owner, m_Movie, Qv::PureString("Root"), 7);
        m_Owner.sw = m_Switch;
        m_Owner.Initialize();
        m_Owner.PostInitialize();
        m_Switch->AddTo(&m_Touch);
        m_Owner.Activate();
        m_Movie->Process(0.0f);
        Settle();
        m_Switch->GetNavNode().OnFocused();
        Settle();
        m_Owner.events.clear();
    }
    void Step(float dt = 1.0f / 60.0f)
    {
        m_Touch.Update(dt);
        m_Owner.Update(dt);
        m_Movie->Process(dt);
    }
    void Settle()
    {
        for (int i = 0; i < 180; ++i) {
            Step();
            if (!m_Switch->IsProcessing() || !m_Switch->IsActive())
                return;
            bool busy = false;
            for (int c = 0; c < m_Switch->GetButtons().GetComponentCount(); ++c) {
                GUI::cGUIComponent* b = m_Switch->GetButtons().GetComponentByIndex(c);
                busy = busy || (b->IsProcessing() && b->GetId() != cSPTableSwitchComponent::LayoutComponentId);
            }
            if (!busy)
                return;
        }
    }
    bool Press(Qv::u32 button)
    {
        GUI::sButtonEventData event;
        event.m_Button = button;
        return m_Switch->OnButtonEvent(event);
    }
    cButtonSetButton* Button(int table)
    {
        return dynamic_cast<cButtonSetButton*>(m_Switch->GetButtons().GetComponent(table));
    }
    // The centre of a button's hit area in the row.
    Qv::Point3_float CentreOf(int table)
    {
        return TOVAutoNav::WorldMatrixOf(TOVAutoNav::AreaOf(Button(table)->m_Area)).getTranslation();
    }
    int Focused()
    {
        for (int table : {3, 5, 9, 12}) {
            if (Button(table) && Button(table)->IsFocused())
                return table;
        }
        return -1;
    }
    void TapTable(int table)
    {
        const Qv::Point3_float c = CentreOf(table);
        Touch(1, GUI::sTouchEventData::Begin, c.x, c.y);
        Gesture(1, GUI::GESTURE_DOWN);
        Step();
        Touch(1, GUI::sTouchEventData::Move, c.x, c.y);
        Gesture(1, GUI::GESTURE_TAP);
        Touch(1, GUI::sTouchEventData::End, c.x, c.y);
        Settle();
    }
    void TearDown() override
    {
        m_Owner.sw = nullptr;
        for (int i = 0; i < m_Owner.GetComponentCount(); ++i)
            delete m_Owner.m_Members[i];
        m_Owner.m_Members.destroy();
        buttontest::ButtonTest::TearDown();
    }

    SwitchOwnerGroup m_Owner;
    cSPTableSwitchComponent* m_Switch = nullptr;
};

class SwitchSingle : public SwitchRow {
public:
    const char* MovieFile() const override { return "tableswitch_single.cfg"; }
};

TEST_F(SwitchRow, RightOnTheLastButtonWrapsToTheFirst)
{
    Make();
    m_Switch->SetSelectedTable(9);
    EXPECT_EQ(Focused(), 9);
    EXPECT_EQ(m_Owner.events, (SwitchEvents{{4, 7, 9}}));
    m_Owner.events.clear();
    EXPECT_TRUE(Press(GUI::GUI_BUTTON_RIGHT));
    EXPECT_EQ(Focused(), 3);
    EXPECT_EQ(m_Switch->GetSelectedTable(), 3);
    EXPECT_EQ(m_Owner.events, (SwitchEvents{{4, 7, 3}}));
    // Stepping in code goes the same way round, both ways.
    EXPECT_TRUE(m_Switch->Next());
    EXPECT_EQ(m_Switch->GetSelectedTable(), 5);
    EXPECT_TRUE(m_Switch->Prev());
    EXPECT_TRUE(m_Switch->Prev());
    EXPECT_EQ(m_Switch->GetSelectedTable(), 9);
    EXPECT_EQ(Focused(), 9);
}

TEST_F(SwitchRow, UpAndDownAreLeftToTheScreen)
{
    Make();
    m_Switch->SetSelectedTable(5);
    m_Owner.events.clear();
    EXPECT_FALSE(Press(GUI::GUI_BUTTON_UP));
    EXPECT_FALSE(Press(GUI::GUI_BUTTON_DOWN));
    EXPECT_EQ(m_Switch->GetSelectedTable(), 5);
    EXPECT_TRUE(m_Owner.events.empty());
}

TEST_F(SwitchRow, PressingTheSelectedButtonOnlyReportsThePress)
{
    Make();
    m_Switch->SetSelectedTable(5);
    Settle();
    m_Owner.events.clear();
    EXPECT_TRUE(Press(GUI::GUI_BUTTON_CONFIRM));
    Settle();
    EXPECT_EQ(m_Owner.events, (SwitchEvents{{1002, 7, 5}}));
}

TEST_F(SwitchRow, TappingAnotherButtonSelectsItBeforeThePress)
{
    Make();
    m_Switch->SetSelectedTable(5);
    Settle();
    m_Owner.events.clear();
    TapTable(9);
    EXPECT_EQ(m_Owner.events, (SwitchEvents{{4, 7, 9}, {1002, 7, 9}}));
    EXPECT_EQ(Focused(), 9);
}

TEST_F(SwitchRow, SetSelectedTableClearsSilentlyAndIgnoresUnknownTables)
{
    Make();
    m_Switch->SetSelectedTable(3);
    m_Owner.events.clear();
    m_Switch->SetSelectedTable(3);
    m_Switch->SetSelectedTable(-1);
    EXPECT_EQ(m_Switch->GetSelectedTable(), -1);
    EXPECT_EQ(Focused(), 3);
    m_Switch->SetSelectedTable(3);
    m_Switch->SetSelectedTable(4); // no button for table 4
    EXPECT_EQ(m_Switch->GetSelectedTable(), -1);
    EXPECT_EQ(Focused(), 3);
    EXPECT_TRUE(m_Owner.events.empty());
}

TEST_F(SwitchRow, ReportsFocusAndEveryActivation)
{
    Make();
    m_Switch->GetNavNode().OnFocusLost();
    m_Switch->GetNavNode().OnFocused();
    m_Owner.Deactivate();
    Settle();
    m_Owner.Deactivated();
    m_Owner.Activate();
    EXPECT_EQ(m_Owner.events, (SwitchEvents{{2, 7, -1}, {1, 7, -1}, {4, 7, -1}}));
}

TEST_F(SwitchRow, LaysTheButtonsOutInOneCentredRow)
{
    Make();
    ASSERT_NE(m_Switch->GetRowLayout(), nullptr);
    EXPECT_EQ(m_Switch->GetRowLayout()->GetObjectCount(), 3);
    const Qv::Point3_float a = CentreOf(3), b = CentreOf(5), c = CentreOf(9);
    const float width = Button(3)->GetWidth();
    // The movie puts them off a line at uneven spacing; the row does not.
    EXPECT_NEAR(b.x - a.x, width + 0.5f, 0.02f);
    EXPECT_NEAR(c.x - b.x, width + 0.5f, 0.02f);
    EXPECT_NEAR(a.x + c.x, 0.0f, 0.02f);
    EXPECT_NEAR(a.y, 0.0f, 0.02f);
    EXPECT_NEAR(b.y, 0.0f, 0.02f);
    EXPECT_NEAR(c.y, 0.0f, 0.02f);
}

TEST_F(SwitchSingle, OnlyNumberedButtonChildrenAreButtons)
{
    Make();
    // "Butto", "ButtonX", "Button", "Area" are not; "Button12" is table 12.
    EXPECT_EQ(m_Switch->GetButtons().GetComponentCount(), 1);
    ASSERT_NE(Button(12), nullptr);
    EXPECT_EQ(m_Switch->GetRowLayout(), nullptr);
    // One button: no links, so stepping moves nothing.
    EXPECT_EQ(Button(12)->GetNavNode().GetLeft(), nullptr);
    EXPECT_EQ(Button(12)->GetNavNode().GetRight(), nullptr);
    m_Switch->SetSelectedTable(12);
    m_Switch->Next();
    EXPECT_EQ(m_Switch->GetSelectedTable(), 12);
    // Without a row layout the button stays where the movie has it.
    const Qv::Point3_float c = CentreOf(12);
    EXPECT_NEAR(c.x, 0.0f, 0.02f);
    EXPECT_NEAR(c.y, -1.2f, 0.02f);
}

// A plain interface standing left of the row, as the screen's source.
class LeftOfRow : public cTOVAutoNavInterfaceBase {
public:
    GUI::cGUINavigationNode* GetNavNode() const override { return nullptr; }
    void AddTo(tTOVAutoNavList& list) override { Append(list, this); }
    void SetNavigationLayout(GUI::cGUINavigationLayout*) override {}
    Qv::Matrix_float GetWorldMatrix() const override
    {
        Qv::Matrix_float m = Qv::Matrix_float::identity;
        m.setTranslation(Qv::Tuple3_float{-6.0f, 0.0f, 0.0f});
        return m;
    }
    Qv::Point2_float GetSize() const override { return {1.0f, 1.0f}; }
};

TEST_F(SwitchRow, AutomaticNavigationEntersAtTheNearestButton)
{
    Make();
    auto* face = m_Switch->GetInterface<cTOVAutoNavInterfaceBase>();
    ASSERT_EQ(face, &m_Switch->m_AutoNav);
    EXPECT_TRUE(face->IsGroup());
    EXPECT_EQ(face->GetNavNode(), &m_Switch->GetNavNode());
    tTOVAutoNavList members;
    face->GetSubNodes(members, true);
    EXPECT_EQ(members.getCount(), 3);
    m_Switch->SetSelectedTable(5);
    tTOVAutoNavList others;
    face->GetSubNodes(others, false);
    EXPECT_EQ(others.getCount(), 2);
    EXPECT_EQ(static_cast<cTOVAutoNavInterfaceGroupBase*>(face)->GetFocused({1.0f, 0.0f}), &Button(5)->m_AutoNav);

    // Coming from the left, the focus enters at the nearest button, which
    // the selection follows; the screen focuses the switch's node.
    LeftOfRow source;
    tTOVAutoNavList list;
    m_Switch->m_AutoNav.AddTo(list);
    source.AddTo(list);
    EXPECT_EQ(source.DoNavigation(list, {1.0f, 0.0f}), &m_Switch->GetNavNode());
    EXPECT_EQ(Focused(), 3);
    EXPECT_EQ(m_Switch->GetSelectedTable(), 3);
}

TEST_F(SwitchRow, ScreensDriveItThroughThePickerInterface)
{
    Make();
    auto* picker = m_Switch->GetInterface<cTableSwitchInterface>();
    ASSERT_EQ(picker, &m_Switch->m_SwitchInterface);
    EXPECT_TRUE(picker->IsActive());
    EXPECT_EQ(picker->GetNavNode(), &m_Switch->GetNavNode());
    picker->SetSelectedTable(9); // at once
    EXPECT_EQ(picker->GetSelectedTable(), 9);
    picker->Next();
    EXPECT_EQ(picker->GetSelectedTable(), 3);
    picker->RefreshList();
    picker->RefreshSelection();
    EXPECT_EQ(picker->GetSelectedTable(), 3);

    // Made by class name and bound afterwards, it finds its buttons.
    cClassRTIBase* rti = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString("cSPTableSwitchComponent"));
    ASSERT_NE(rti, nullptr);
    cObjectPtr made = rti->CreateObject();
    auto* sw = static_cast<cSPTableSwitchComponent*>(made.m_Object);
    ASSERT_NE(sw, nullptr);
    sw->SetNode(m_Movie, Qv::PureString("Root"));
    EXPECT_EQ(sw->GetButtons().GetComponentCount(), 4); // three buttons and the row's layout
    made.Delete();
}

} // namespace

#pragma once
// cSPTableSwitchComponent: the table picker of screens that draw their
// tables into the movie as a fixed set of buttons. Every child of the
// component's node named "Button<n>" becomes a button-set button with the
// component id n, a table's catalogue context id ("Button7" is table 7).
// The buttons form a horizontal ring of focus; with a "LayoutArea" child
// they are laid out in one centred row inside it. The focused button's table
// is the selection: focus moves by keys, Next/Prev and taps all select.
//
// Events to the owner, with the switch's id: 1 the switch took the focus,
// 2 it lost it, 4 the selection changed (and on every activation), 1002 a
// button was pressed (after the selection followed it).
#include <memory>

#include "GUI/Components/BasicNavComponent.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Components/TOVAutoNav.h"
#include "TOV_GUI/Components/TableSwitchInterface.h"

class cSPTableSwitchComponent : public cBasicNavComponent {
    RTI_DECLARE_CLASS(cSPTableSwitchComponent)
public:
    enum : int {
        eEvent_Focused = 1,
        eEvent_FocusLost = 2,
        eEvent_SelectionChanged = 4,
        eEvent_Pressed = 1002,
    };
    // The component id of the row's layout component.
    static constexpr int LayoutComponentId = 256;
    // Hundredths of a unit between neighbours in the laid-out row.
    static constexpr int RowPadding = 50;

    // Bound later with SetNode.
    cSPTableSwitchComponent();
    cSPTableSwitchComponent(GUI::cGUIComponentGroup* group, Qv::SharedPointer<cGUIQVMovie>& movie,
                            const Qv::PureString& path, int id);
    ~cSPTableSwitchComponent() override;

    void Initialize() override;
    void PostInitialize() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie) override;
    using cBasicNavComponent::SetNode;
    void SetNode(const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path) override;
    void SetupNodes() override;
    bool IsNavigationActive() const override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    void OnGesture(GUI::sGestureData&) override {}
    // Each button takes its own taps.
    void AddTo(GUI::cGUITouchHandler* handler) override;

    // Move the focus one button right or left along the ring; the inner
    // layout's answer.
    virtual bool Next();
    virtual bool Prev();
    virtual void RefreshSelection() {}

    int GetSelectedTable() const { return m_SelectedTable; }
    // -1 clears the selection silently; a table with a button is selected
    // and focused at once (event 4); an unknown table changes nothing.
    void SetSelectedTable(int table);
    // The buttons are fixed: nothing to rebuild.
    void RefreshList() {}

    GUI::cGUIComponentGroup& GetButtons() { return m_Buttons; }
    GUI::cGUINavigationLayout& GetInnerLayout() { return m_Layout; }
    // The row's layout, null without "LayoutArea".
    GUI::cGUILayoutLinear* GetRowLayout() const { return m_RowLayout.get(); }

    // Automatic navigation: the switch as a group over its buttons.
    GUI::cGUINavigationNode* GetAutoNavNode() const { return const_cast<cNavNode*>(&m_NavNode); }
    const Qv::Fp::Transformable_MaxRectangle* GetAutoNavArea() const { return TOVAutoNav::AreaOf(m_Area); }
    void GetSubNodes(tTOVAutoNavList& list, bool all);
    void SetFocused(GUI::cGUINavigationNode* node) { m_Layout.SetFocused(node); }
    cTOVAutoNavInterfaceBase* GetFocused(const Qv::Point2_float& direction) const;

    // Kept ahead of the buttons: the layout component points at them.
    std::unique_ptr<GUI::cGUILayoutParam> m_RowParams;
    std::unique_ptr<GUI::cGUILayoutLinear> m_RowLayout;

    cGUIQVMovieNodeOwner m_Area;
    GUI::cGUIComponentGroup m_Buttons;
    GUI::cGUINavigationLayout m_Layout;
    tTOVAutoNavGroupInterface<cSPTableSwitchComponent> m_AutoNav{this};
    tTableSwitchInterface<cSPTableSwitchComponent> m_SwitchInterface{this};
    int m_SelectedTable = -1;

protected:
    // The buttons (and the row layout) from the node's children.
    void CreateComponents();
    void OnComponentEvent(int event, int id);
    // The switch's own node takes the focus when it may.
    void TakeFocus();
    bool Step(Qv::u32 button);
};

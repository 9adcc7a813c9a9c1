#pragma once
// Focus navigation without touch: a screen's layout keeps a graph of
// navigation nodes linked up, down, left and right and one focused node,
// and moves the focus with the direction buttons (4 down, 5 right, 6 left,
// 7 up), skipping nodes that are not navigable now (at most 10 links) and
// playing the step sound of the node it reaches. Focus may be hidden: then
// no focus callbacks are made, and the first button other than 12 shows it.
//
// An embedded layout is a node holding an inner layout, so that a group of
// nodes is one stop of the outer graph: directions the inner graph serves
// move inside it, the others move on in the outer graph.
//
// Links are plain pointers; neither nodes nor layouts own one another.
#include "base/delegate.h"
#include "base/point2_float.h"

#include "GUI/GUI.h"
#include "GUI/RTISystem/ClassRTI.h"

namespace GUI {

class cGUINavigationLayout;

class cGUINavigationNode {
    RTI_DECLARE_ABSTRACT_CLASS(cGUINavigationNode)
public:
    cGUINavigationNode() = default;
    virtual ~cGUINavigationNode();
    cGUINavigationNode(const cGUINavigationNode&) = delete;
    cGUINavigationNode& operator=(const cGUINavigationNode&) = delete;

    // May the focus stop here now.
    virtual bool IsNavigationActive() const = 0;
    virtual bool IsFocused() const = 0;
    // The focused node sees buttons before the layout navigates.
    virtual bool OnButtonEvent(sButtonEventData& event) = 0;
    virtual void OnFocused() = 0;
    virtual void OnFocusLost() = 0;

    cGUINavigationNode* GetUp() const { return m_Up; }
    cGUINavigationNode* GetDown() const { return m_Down; }
    cGUINavigationNode* GetLeft() const { return m_Left; }
    cGUINavigationNode* GetRight() const { return m_Right; }
    cGUINavigationLayout* GetLayout() const { return m_Layout; }
    // The sound played when the focus steps onto this node (-1: the default
    // step sound).
    void SetStepSFX(int id) { m_StepSFX = id; }
    int GetStepSFX() const { return m_StepSFX; }
    // Asks the layout that linked this node to focus it (nothing without one).
    void SetFocused();

    cGUINavigationNode* m_Up = nullptr;
    cGUINavigationNode* m_Down = nullptr;
    cGUINavigationNode* m_Left = nullptr;
    cGUINavigationNode* m_Right = nullptr;
    cGUINavigationLayout* m_Layout = nullptr;
    int m_StepSFX = -1;
};

class cGUINavigationLayout {
public:
    // The direction buttons.
    enum : Qv::u32 {
        eButton_Down = GUI_BUTTON_DOWN,
        eButton_Right = GUI_BUTTON_RIGHT,
        eButton_Left = GUI_BUTTON_LEFT,
        eButton_Up = GUI_BUTTON_UP
    };
    // A button that never reveals hidden focus.
    static constexpr Qv::u32 SilentButton = GUI_BUTTON_12;
    // The most links followed in search of a navigable node.
    static constexpr int MaxLinks = 10;

    // Answers the node to move to from the focused node in a direction
    // (x to the right, y up), or null.
    using NavigationFunction = Qv::Delegate<cGUINavigationNode*(cGUINavigationNode*, const Qv::Point2_float&)>;
    using LinkGetter = cGUINavigationNode* (cGUINavigationNode::*)() const;

    // No nodes; focus shown on a TV device.
    cGUINavigationLayout();
    cGUINavigationLayout(const cGUINavigationLayout&) = delete;
    cGUINavigationLayout& operator=(const cGUINavigationLayout&) = delete;

    // a above b; both nodes join this layout.
    void SetVLink(cGUINavigationNode* a, cGUINavigationNode* b);
    // a left of b; both nodes join this layout.
    void SetHLink(cGUINavigationNode* a, cGUINavigationNode* b);
    // b's up is a and its down is c (one way; the layouts stay).
    void SetVPath(cGUINavigationNode* a, cGUINavigationNode* b, cGUINavigationNode* c);

    // Focuses the node (again when it says it is not focused), then checks
    // the focused object.
    void SetFocused(cGUINavigationNode* node);
    // Checks with the default node as the preferred one.
    void CheckFocusedObject(bool force = false);
    // Keeps the focused node when it is navigable; otherwise moves away
    // from it down, up, right or left; otherwise focuses the preferred node
    // when that is navigable; otherwise nothing is focused.
    void CheckFocusedObject(cGUINavigationNode* preferred, bool force);

    void OnActivate();
    void OnDeactivate();
    void Enable();
    void Disable();
    void OnFocused();
    void OnFocusLost();
    // The focused node first; then the direction buttons navigate.
    bool OnButtonEvent(sButtonEventData& event);
    // Moves the focus along the link (or by the navigation function); true
    // when handled, also when the focus stays where it is.
    bool DoNavigation(LinkGetter link, const Qv::Point2_float& direction);

    void SetDefaultNode(cGUINavigationNode* node) { m_Default = node; }
    cGUINavigationNode* GetDefaultNode() const { return m_Default; }
    cGUINavigationNode* GetFocusedNode() const { return m_Focused; }
    void SetNavigationFunction(const NavigationFunction& function) { m_Navigate = function; }
    const NavigationFunction& GetNavigationFunction() const { return m_Navigate; }
    bool IsFocusShown() const { return m_FocusShown; }

    cGUINavigationNode* m_Default = nullptr;
    cGUINavigationNode* m_Focused = nullptr;
    NavigationFunction m_Navigate;
    bool m_FocusShown = false;

protected:
    // The focus change: the old node loses and the new one gains focus
    // while focus is shown.
    void SetFocusedComponent_(cGUINavigationNode* node);
};

class cGUIEmbeddedNavigationLayout : public cGUINavigationNode {
public:
    cGUIEmbeddedNavigationLayout() = default;

    void OnActivate();
    // Also forgets that it is focused.
    void OnDeactivate();

    bool IsNavigationActive() const override;
    bool IsFocused() const override { return m_IsFocused; }
    bool OnButtonEvent(sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;

    cGUINavigationLayout& GetInnerLayout() { return m_Inner; }
    const cGUINavigationLayout& GetInnerLayout() const { return m_Inner; }

    cGUINavigationLayout m_Inner;
    bool m_IsFocused = false;
};

} // namespace GUI

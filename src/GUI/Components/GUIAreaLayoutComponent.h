#pragma once
// cGUIAreaLayoutComponent: lays a layout tree out inside a rectangle area
// node of a UI movie, each time it is activated (or UpdateLayout is called):
// the tree is measured with both axes at most the area's size and placed
// from the area's lower left corner, in hundredths of movie units around
// the area's centre. Without a layout or an area node it does nothing.
#include "GUI/Components/BasicGUIComponent.h"
#include "GUI/Layout/GUILayout.h"

class cGUIAreaLayoutComponent : public cBasicGUIComponent {
    RTI_DECLARE_CLASS(cGUIAreaLayoutComponent)
public:
    cGUIAreaLayoutComponent() = default;
    // A layout given here stays its caller's.
    cGUIAreaLayoutComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                            const Qv::PureString& path, int id, GUI::cGUILayoutContainer* layout);
    ~cGUIAreaLayoutComponent() override = default;

    void Activate() override { UpdateLayout(); }
    void Deactivate() override {}
    void Deactivated() override {}
    void SetupNodes() override {}

    // Binds the component to another area node.
    void SetArea(const cGUIQVMovieNodeOwner& area) { m_Owner = area; }
    void SetLayout(GUI::cGUILayoutContainer* layout) { m_Layout = layout; }
    GUI::cGUILayoutContainer* GetLayout() const { return m_Layout; }
    void UpdateLayout();

    GUI::cGUILayoutContainer* m_Layout = nullptr;
    GUI::cGUILayoutOwnedObjects m_Owned;
};

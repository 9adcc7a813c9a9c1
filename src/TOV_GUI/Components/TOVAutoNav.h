#pragma once
// Automatic focus navigation: every navigable widget embeds an interface
// that says where on screen the widget lies and how large it is; a direction
// key moves the focus to the candidate that lies best in that direction.
//
// A screen gathers the interfaces of its navigable widgets into a candidate
// list (a fixed array on the stack, never more than Capacity entries: appends
// beyond that are dropped) and asks the interface of the focused node for one
// navigation step. The search scores each candidate by its distance along
// the pressed axis and its gap across it; candidates behind the source score
// better the farther they are, so the focus wraps around a row or column.
//
// A group interface stands for a widget (or a block of widgets) that holds
// several focusable members: the focus enters it at the member nearest in
// the direction of travel, moves between its members while the group's own
// node keeps the screen's focus, and leaves it for the outer neighbour.
//
// Positions and sizes are read afresh for every step, so animated or moved
// widgets are found where they are now. Nothing here allocates.
#include "base/dynamicarray.h"
#include "base/fixedarrays.h"
#include "base/matrix.h"
#include "base/point2_float.h"
#include "base/staticarray.h"

#include "GUI/GUINavigationLayout.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"

namespace Qv::Fp {
class Transformable_MaxRectangle;
}

class cTOVAutoNavInterfaceBase;

// The candidate list of one navigation step.
using tTOVAutoNavList = Qv::EmbeddedFenceArray<cTOVAutoNavInterfaceBase*, 256>;

class cTOVAutoNavInterfaceBase {
    RTI_DECLARE_ABSTRACT_CLASS(cTOVAutoNavInterfaceBase)
public:
    cTOVAutoNavInterfaceBase();
    virtual ~cTOVAutoNavInterfaceBase();
    cTOVAutoNavInterfaceBase(const cTOVAutoNavInterfaceBase&) = delete;
    cTOVAutoNavInterfaceBase& operator=(const cTOVAutoNavInterfaceBase&) = delete;

    // The focus-graph node this interface stands for.
    virtual GUI::cGUINavigationNode* GetNavNode() const = 0;
    // Appends this interface to a list.
    virtual void AddTo(tTOVAutoNavList& list) = 0;
    // Puts the interface's node into a navigation layout.
    virtual void SetNavigationLayout(GUI::cGUINavigationLayout* layout) = 0;
    // One navigation step from here over the list in the direction (x to the
    // right, y up): the node to focus, or null to keep the focus.
    virtual GUI::cGUINavigationNode* DoNavigation(const tTOVAutoNavList& list, const Qv::Point2_float& direction);
    // The neighbour search: the best candidate of the list in the direction,
    // or null. strictOverlap keeps only candidates that overlap this one
    // across the axis; allowBackward lets candidates behind count (they make
    // the focus wrap around).
    virtual cTOVAutoNavInterfaceBase* DoNavigation(const tTOVAutoNavList& list, const Qv::Point2_float& direction,
                                                   bool strictOverlap, bool allowBackward);
    virtual bool IsGroup() const { return false; }
    // Appends a group's members; with all false the focused member is left
    // out. Plain interfaces have none.
    virtual void GetSubNodes(tTOVAutoNavList&, bool) {}
    // Moves a group's inner focus. Plain interfaces ignore it.
    virtual void SetFocused(GUI::cGUINavigationNode*) {}
    // The world transform of the interface's area and its unscaled size.
    virtual Qv::Matrix_float GetWorldMatrix() const = 0;
    virtual Qv::Point2_float GetSize() const = 0;

    // Appends to a list while it has room; false when the entry was dropped.
    static bool Append(tTOVAutoNavList& list, cTOVAutoNavInterfaceBase* entry);

protected:
    // The plain step with this interface as the source.
    GUI::cGUINavigationNode* DoPlainNavigation(const tTOVAutoNavList& list, const Qv::Point2_float& direction);
};

class cTOVAutoNavInterfaceGroupBase : public cTOVAutoNavInterfaceBase {
    RTI_DECLARE_ABSTRACT_CLASS(cTOVAutoNavInterfaceGroupBase)
public:
    cTOVAutoNavInterfaceGroupBase() = default;

    // The group step: inside the group while a member holds the focus and a
    // member lies best in the direction, else out to the outer list.
    GUI::cGUINavigationNode* DoNavigation(const tTOVAutoNavList& list, const Qv::Point2_float& direction) override;
    using cTOVAutoNavInterfaceBase::DoNavigation;
    bool IsGroup() const override { return true; }
    // The member that holds the focus inside the group, or null.
    virtual cTOVAutoNavInterfaceBase* GetFocused(const Qv::Point2_float& direction) const = 0;
};

namespace TOVAutoNav {
// The world matrix of an area rectangle, brought up to date first; identity
// for none.
Qv::Matrix_float WorldMatrixOf(const Qv::Fp::Transformable_MaxRectangle* rectangle);
// Its width and height (zero for none).
Qv::Point2_float SizeOf(const Qv::Fp::Transformable_MaxRectangle* rectangle);
// The rectangle of an area node (a widget's touch rectangle); null for an
// unbound owner or a node of another kind.
const Qv::Fp::Transformable_MaxRectangle* AreaOf(const cGUIQVMovieNodeOwner& area);
// The rectangle of a text node's box; null likewise.
const Qv::Fp::Transformable_MaxRectangle* TextBoxOf(const cGUIQVMovieNodeOwner& text);

template<class C>
cObjectPtr CastToInterface(cObjectPtr object)
{
    if (!object.m_Object)
        return cObjectPtr();
    cTOVAutoNavInterfaceBase* nav = &static_cast<C*>(object.m_Object)->m_AutoNav;
    return cObjectPtr(nav, &cTOVAutoNavInterfaceBase::s_ClassRTI);
}

// The interface definition a widget class C adds to its class information
// so that GetInterface<cTOVAutoNavInterfaceBase>() finds its member m_AutoNav.
template<class C>
cInterfaceDefinitionBase* Interface(C* probe)
{
    return new cInterfaceDefinitionBase(cTOVAutoNavInterfaceBase::s_ClassRTI, &CastToInterface<C>,
                                        cClassRTIBase::MemberOffset(probe));
}
} // namespace TOVAutoNav

// The five operations of an interface that a widget T embeds as a member,
// over either base. T provides
//   GUI::cGUINavigationNode* GetAutoNavNode() const;
//   const Qv::Fp::Transformable_MaxRectangle* GetAutoNavArea() const;
template<class T, class Base>
class tTOVAutoNavOwned : public Base {
public:
    explicit tTOVAutoNavOwned(T* owner) : m_Owner(owner) {}

    GUI::cGUINavigationNode* GetNavNode() const override { return m_Owner->GetAutoNavNode(); }
    void AddTo(tTOVAutoNavList& list) override { cTOVAutoNavInterfaceBase::Append(list, this); }
    void SetNavigationLayout(GUI::cGUINavigationLayout* layout) override
    {
        if (GUI::cGUINavigationNode* node = GetNavNode())
            node->m_Layout = layout;
    }
    Qv::Matrix_float GetWorldMatrix() const override { return TOVAutoNav::WorldMatrixOf(m_Owner->GetAutoNavArea()); }
    Qv::Point2_float GetSize() const override { return TOVAutoNav::SizeOf(m_Owner->GetAutoNavArea()); }

    T* m_Owner;
};

// The interface of a plain widget.
template<class T>
class tTOVAutoNavInterface : public tTOVAutoNavOwned<T, cTOVAutoNavInterfaceBase> {
public:
    explicit tTOVAutoNavInterface(T* owner) : tTOVAutoNavOwned<T, cTOVAutoNavInterfaceBase>(owner) {}
};

// The interface of a widget with members; besides the two functions above T
// provides GetSubNodes(tTOVAutoNavList&, bool),
// SetFocused(GUI::cGUINavigationNode*) and
// GetFocused(const Qv::Point2_float&) const with the group's contract.
template<class T>
class tTOVAutoNavGroupInterface : public tTOVAutoNavOwned<T, cTOVAutoNavInterfaceGroupBase> {
public:
    explicit tTOVAutoNavGroupInterface(T* owner) : tTOVAutoNavOwned<T, cTOVAutoNavInterfaceGroupBase>(owner) {}

    void GetSubNodes(tTOVAutoNavList& list, bool all) override { this->m_Owner->GetSubNodes(list, all); }
    void SetFocused(GUI::cGUINavigationNode* node) override { this->m_Owner->SetFocused(node); }
    cTOVAutoNavInterfaceBase* GetFocused(const Qv::Point2_float& direction) const override
    {
        return this->m_Owner->GetFocused(direction);
    }
};

// A group a screen forms over several widgets, entered and left as one. It
// owns none of what it is given; the screen keeps them alive.
class cTOVArtificalAutoNavGroupNode : public cTOVAutoNavInterfaceGroupBase {
public:
    cTOVArtificalAutoNavGroupNode() = default;
    ~cTOVArtificalAutoNavGroupNode() override = default;

    // (Re)builds the group: a node set before leaves its layout; then the
    // members' inner layout, the group's own node in the screen's layout,
    // the rectangle standing for the whole group and the members in order.
    void Setup(GUI::cGUINavigationLayout* innerLayout, GUI::cGUINavigationNode* node,
               Qv::Fp::Transformable_MaxRectangle* area, Qv::StaticArray<cTOVAutoNavInterfaceBase*> members);

    GUI::cGUINavigationNode* GetNavNode() const override { return m_Node; }
    // The group itself, one entry.
    void AddTo(tTOVAutoNavList& list) override { Append(list, this); }
    // The group's node joins the layout; the members join the inner layout.
    void SetNavigationLayout(GUI::cGUINavigationLayout* layout) override;
    void GetSubNodes(tTOVAutoNavList& list, bool all) override;
    void SetFocused(GUI::cGUINavigationNode* node) override;
    cTOVAutoNavInterfaceBase* GetFocused(const Qv::Point2_float& direction) const override;
    Qv::Matrix_float GetWorldMatrix() const override { return TOVAutoNav::WorldMatrixOf(m_Area); }
    Qv::Point2_float GetSize() const override { return TOVAutoNav::SizeOf(m_Area); }

    GUI::cGUINavigationLayout* m_InnerLayout = nullptr;
    GUI::cGUINavigationNode* m_Node = nullptr;
    Qv::Fp::Transformable_MaxRectangle* m_Area = nullptr;
    Qv::DynamicArray<cTOVAutoNavInterfaceBase*> m_Members;
};

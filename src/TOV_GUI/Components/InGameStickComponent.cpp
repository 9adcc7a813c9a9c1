/*
 * An analog stick that takes over a touch on a running table and writes its value into the active
 * controller node. Activation measures the stick from the width of its movie nodes, and each
 * update refreshes the blank area registered under the component's id. The base class handles the
 * emulation, while this class locks the touch at the start and gives it back at the finish or on
 * deactivation, so every lock kept in m_HeldTouch has a matching release.
 */
#include "TOV_GUI/Components/InGameStickComponent.h"

#include "base/matrix.h"
#include "scene/space.h"
#include "scene/transformablekinds.h"

#include "GUI/Movie/GUIQVPlaneNode.h"
#include "TOV_GUI/Components/InGamePlaneButton.h"
#include "TOV_GUI/Components/MovieNodeBinding.h"
#include "CFrond/WYN/Input/controller.h"

namespace {

// Half the area's width, or 0 when the node is no rectangle area.
float HalfWidth(const cGUIQVMovieNodeOwner& owner)
{
    const cGUIQVRectangleAreaNode* area = owner.AsArea();
    return area ? area->GetWidth() * 0.5f : 0.0f;
}

} // namespace

RTI_DEFINE_CLASS(cInGameStickComponent)

void cInGameStickComponent::InitClass(cClassRTIBase* rti, cInGameStickComponent* p)
{
    rti->AddParent<cOnScreenStickBaseComponent>(p);
}

cInGameStickComponent::cInGameStickComponent() : cOnScreenStickBaseComponent(nullptr, {}, Qv::PureString(), 0) {}

cInGameStickComponent::cInGameStickComponent(GUI::cGUIComponentGroup* group,
                                             const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path,
                                             int id)
    : cOnScreenStickBaseComponent(group, movie, path, id)
{
}

void cInGameStickComponent::SetupNodes()
{
    // The nodes declared here are bound before the base class runs its own setup.
    TOVMovieNodes::BindChild(m_Owner, m_Size, "Size");
    TOVMovieNodes::BindChild(m_Owner, m_Stick, "Stick");
    cOnScreenStickBaseComponent::SetupNodes();
}

void cInGameStickComponent::Activate()
{
    cOnScreenStickBaseComponent::Activate();
    // Radii come before the knob is placed, because MoveStickToPosition scales by their
    // difference.
    SetRadii(HalfWidth(m_Area), HalfWidth(m_Size));
    MoveStickToPosition();
    SetupBlankArea();
    m_HeldTouch = -1;
}

void cInGameStickComponent::SetupBlankArea()
{
    TOVSetTouchBlankArea(m_Area, GetId());
}

void cInGameStickComponent::Update(float dt)
{
    cOnScreenStickBaseComponent::Update(dt);
    SetupBlankArea();
}

void cInGameStickComponent::StartEmulation()
{
    cOnScreenStickBaseComponent::StartEmulation();
    // A touch still held from an earlier start is released before its id is overwritten; otherwise
    // its lock could no longer be undone.
    ReleaseHeldTouch();
    m_HeldTouch = m_TouchArea.GetTouchId();
    if (m_HeldTouch >= 0)
        controller.lockTouch(m_HeldTouch);
    else
        m_HeldTouch = -1;
}

void cInGameStickComponent::Emulate(const Qv::Point2_float& position)
{
    cOnScreenStickBaseComponent::Emulate(position);
}

void cInGameStickComponent::OnStickPositionChanged()
{
    MoveStickToPosition();
    Controller::Node& node = *controller.activeNode;
    node.sticks[0] = m_StickValue.x;
    if (m_StickValue.y > 0.0f)
        node.sticks[1] = -m_StickValue.y;
}

void cInGameStickComponent::MoveStickToPosition()
{
    Qv::Fp::Space* space = m_Stick.AsSpace();
    auto* knob = space ? dynamic_cast<Qv::Fp::Transformable*>(space) : nullptr;
    if (!knob)
        return;
    // The knob's centre stops one knob radius short of the area's edge, so its rim stays inside.
    // With an area 4 wide and a knob 1 wide the radii are 2 and 0.5, the reach is 1.5, and a stick
    // value of 0.5 moves the knob by 0.75.
    const float reach = m_OuterRadius - m_InnerRadius;
    knob->m_matrix.m[12] = reach * m_StickValue.x;
    // The stick's y goes into the third translation element, not the second; the matrix is written
    // directly, so the dirty flag below has to follow.
    knob->m_matrix.m[14] = reach * m_StickValue.y;
    knob->setDirty_(Qv::Fp::Space::dirtyTransform);
}

void cInGameStickComponent::FinishEmulation()
{
    cOnScreenStickBaseComponent::FinishEmulation();
    ReleaseHeldTouch();
}

// Safe to call repeatedly: -1 means no touch is held, and the id is reset after the release.
void cInGameStickComponent::ReleaseHeldTouch()
{
    if (m_HeldTouch != -1)
        controller.releaseTouch(m_HeldTouch);
    m_HeldTouch = -1;
}

void cInGameStickComponent::Deactivated()
{
    controller.removeTouchBlankArea(GetId());
    cOnScreenStickBaseComponent::Deactivated();
    ReleaseHeldTouch();
}

/*
 * Turns a drag on a touch area into a stick value, or takes that value from the program. Update
 * polls the area and moves between idle and emulating; driven mode is entered and left only by
 * StartDrivenMode and FinishDrivenMode, or dropped by PostInitialize and Activate. Both ways write
 * m_StickValue and m_SecondPosition first and then call the derived class's hook, so the hook can
 * read the new state.
 */
#include "GUI/Components/OnScreenStickBaseComponent.h"

#include <cmath>

#include "GUI/Movie/GUIQVMovieNode.h"

tSelfInitAbstractClassRTI<cOnScreenStickBaseComponent> cOnScreenStickBaseComponent::s_ClassRTI(
    Qv::PureString("cOnScreenStickBaseComponent"));
cClassRTIBase* cOnScreenStickBaseComponent::GetClass() const { return &s_ClassRTI; }

void cOnScreenStickBaseComponent::InitClass(cClassRTIBase* rti, cOnScreenStickBaseComponent* p)
{
    rti->AddParent<cBasicGUIComponent>(p);
    rti->AddInterface(TouchInterface(p));
}

cOnScreenStickBaseComponent::cOnScreenStickBaseComponent(GUI::cGUIComponentGroup* group,
                                                         const Qv::SharedPointer<cGUIQVMovie>& movie,
                                                         const Qv::PureString& path, int id)
    : tBasicTouchComponent(group, movie, path, id)
{
}

void cOnScreenStickBaseComponent::PostInitialize()
{
    m_Mode = Mode_Idle;
    SetupNodes();
}

void cOnScreenStickBaseComponent::SetupNodes()
{
    m_Area.Set(m_Owner.GetMovie(), m_Owner.FindNodeByName(Qv::PureString("Area")));
    m_TouchArea.Init(m_Owner.GetMovie(), m_Area.GetNode(), cGUITouchAreaBase::eFilter_Any,
                     cGUITouchAreaBase::eType_Position);
    // The node stays hidden until Activate shows it.
    m_Owner.Hide();
    if (cGUIQVMovieNode* node = m_Owner.GetNode())
        node->SetFlag(eGUIMovieNodeFlag_OwnVisibility, true);
}

void cOnScreenStickBaseComponent::Activate()
{
    m_Flags |= FlagActive;
    m_Owner.Show();
    m_StickValue = Qv::Point2_float();
    m_SecondPosition = Qv::Point2_float();
    m_TouchArea.Activate();
    m_Mode = Mode_Idle;
}

void cOnScreenStickBaseComponent::Update(float)
{
    switch (m_Mode) {
    case Mode_Idle:
        // A touch that is not yet a drag leaves the stick idle and at its centre.
        if (m_TouchArea.IsDragging())
            StartEmulation();
        break;
    case Mode_Emulating:
        if (m_TouchArea.IsDragging())
            Emulate(m_TouchArea.GetValue());
        else
            FinishEmulation();
        break;
    // In driven mode Update leaves the value alone, so it stays as last set by SetDrivenStickPos.
    case Mode_Driven:
    default:
        break;
    }
}

void cOnScreenStickBaseComponent::Deactivate()
{
    // The mode and the value are kept here; Activate is what resets them.
    m_Flags &= ~(FlagActive | FlagProcessing);
    m_TouchArea.Deactivate();
}

void cOnScreenStickBaseComponent::Deactivated()
{
    m_Flags &= ~(FlagActive | FlagProcessing);
    m_TouchArea.Deactivate();
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Owner.GetMovie();
    if (movie && movie->IsShown())
        m_Owner.Hide();
}

void cOnScreenStickBaseComponent::StartDrivenMode()
{
    m_Mode = Mode_Driven;
    m_TouchArea.InvalidateTouch();
    m_TouchArea.Deactivate();
}

void cOnScreenStickBaseComponent::SetDrivenStickPos(const Qv::Point2_float& value, const Qv::Point2_float& second)
{
    m_StickValue = value;
    m_SecondPosition = second;
    MoveStickToPosition();
}

void cOnScreenStickBaseComponent::FinishDrivenMode()
{
    m_Mode = Mode_Idle;
    m_TouchArea.InvalidateTouch();
    m_TouchArea.Activate();
    m_StickValue = Qv::Point2_float();
    m_SecondPosition = Qv::Point2_float();
    MoveStickToPosition();
}

void cOnScreenStickBaseComponent::StartEmulation()
{
    m_Mode = Mode_Emulating;
    // The first position is applied in the same update, so the stick does not lag one frame behind
    // the drag.
    Emulate(m_TouchArea.GetValue());
}

void cOnScreenStickBaseComponent::Emulate(const Qv::Point2_float& position)
{
    SetStickPos(position);
    OnStickPositionChanged();
}

void cOnScreenStickBaseComponent::FinishEmulation()
{
    m_Mode = Mode_Idle;
    // The value is cleared before the hook runs, so the derived class sees the centre and not the
    // last drag position.
    m_StickValue = Qv::Point2_float();
    m_SecondPosition = Qv::Point2_float();
    OnStickPositionChanged();
}

// With radii 1 and 0.2 the range is 0.8: position (0.4, 0) gives (0.5, 0), while (3, 4) lies
// outside and is divided by its length 5, giving (0.6, 0.8).
void cOnScreenStickBaseComponent::SetStickPos(const Qv::Point2_float& position)
{
    const float range = m_OuterRadius - m_InnerRadius;
    // The squared length is enough for the range test, so the root is taken only outside the
    // range. It is also not finite when a coordinate is NaN or infinite, or so large that its
    // square overflows.
    const float lengthSquared = position.x * position.x + position.y * position.y;
    // Without a range (radii equal, or set the wrong way round) no position
    // means anything, and a position without a length has no direction: the
    // stick stays at the centre.
    if (!(range > 0.0f) || !std::isfinite(lengthSquared)) {
        m_StickValue = Qv::Point2_float();
    } else {
        if (lengthSquared > range * range) {
            const float length = std::sqrt(lengthSquared);
            m_StickValue = Qv::Point2_float(position.x / length, position.y / length);
        } else {
            m_StickValue = Qv::Point2_float(position.x / range, position.y / range);
        }
    }
    m_SecondPosition = m_StickValue;
}

/*
 * Moves an option strip that has two ends, straight from a drag in UpdateDialAnim or through
 * m_Scroller in UpdateSwitchAnim, and calls OnDialPositionChanged after either. StartButtonSwitch
 * must load the scroller before StepButtonSwitch can judge whether the strip is close enough to
 * its target for another step. Until m_FixedTarget is set, an update that does not arrive runs
 * FinishTouchSwitch again.
 */
#include "GUI/Components/LinearSwitchBaseComponent.h"

#include <algorithm>
#include <cmath>

#include "GUI/Components/ComponentMotion.h"

namespace {

using GUIComponents::ArrivalDistance;

} // namespace

tSelfInitAbstractClassRTI<cLinearSwitchBaseComponent>
    cLinearSwitchBaseComponent::s_ClassRTI(Qv::PureString("cLinearSwitchBaseComponent"));
cClassRTIBase* cLinearSwitchBaseComponent::GetClass() const { return &s_ClassRTI; }

void cLinearSwitchBaseComponent::InitClass(cClassRTIBase* rti, cLinearSwitchBaseComponent* p)
{
    rti->AddParent<cDialSwitchBaseComponent>(p);
}

float cLinearSwitchBaseComponent::Clamp(float value, float minimum, float maximum)
{
    // The negated tests also catch NaN, which becomes the minimum.
    if (!(value > minimum))
        value = minimum;
    if (!(value < maximum))
        value = maximum;
    return value;
}

void cLinearSwitchBaseComponent::StartButtonSwitch(float speed)
{
    OnSwitchAnimStart();
    float target = m_Position;
    const int nearest = FindNearestTarget(target);
    // FindNearestTarget yields an index into m_VisibleOptions, not an option number; a negative
    // one leaves no target option.
    m_TargetOption = nearest >= 0 ? m_VisibleOptions[nearest].m_Option : -1;
    m_Scroller.m_Position = m_Position;
    m_Scroller.m_Target = Clamp(target, m_TargetMin, m_TargetMax);
    m_Scroller.m_Speed = speed;
    m_State = eState_Button;
}

void cLinearSwitchBaseComponent::StepButtonSwitch(int option)
{
    // A step is dropped while the strip is still farther than m_ArrivalTolerance from its previous
    // target.
    if (std::fabs(m_Scroller.m_Target - m_Scroller.m_Position) > m_ArrivalTolerance)
        return;
    option = std::min(std::max(option, static_cast<int>(m_FirstOption)), static_cast<int>(m_LastOption));
    if (option < 0 || option >= GetOptionNum())
        return;
    m_TargetOption = option;
    m_Scroller.m_Target = Clamp(GetOptionInfo(option).x, m_TargetMin, m_TargetMax);
    m_FixedTarget = true;
}

void cLinearSwitchBaseComponent::FinishTouchSwitch()
{
    cDialSwitchBaseComponent::FinishTouchSwitch();
    m_Scroller.m_Target = Clamp(m_Scroller.m_Target, m_TargetMin, m_TargetMax);
}

void cLinearSwitchBaseComponent::UpdateDialAnim(const Qv::Point2_float& value)
{
    // The strip runs against the drag: start 2, drag 0.25 and length 4 give 1.
    m_Position = Clamp(m_DragStart - AlongStrip(value) * AreaLength(), m_DragMin, m_DragMax);
    OnDialPositionChanged();
}

void cLinearSwitchBaseComponent::UpdateSwitchAnim(float dt)
{
    m_Scroller.Update(dt);
    // With m_DragMax 3, position 3.05 passes, while 3.2 is put back to 3 and stopped.
    if (m_Scroller.m_Position < m_DragMin - OvershootLimit) {
        m_Scroller.m_Position = m_DragMin;
        m_Scroller.m_Speed = 0.0f;
    } else if (m_Scroller.m_Position > m_DragMax + OvershootLimit) {
        m_Scroller.m_Position = m_DragMax;
        m_Scroller.m_Speed = 0.0f;
    }
    m_Position = m_Scroller.m_Position;
    OnDialPositionChanged();
    if (std::fabs(m_Scroller.m_Position - m_Scroller.m_Target) < ArrivalDistance) {
        m_Position = m_Scroller.m_Target;
        ArriveAtTarget();
    } else if (!m_FixedTarget) {
        FinishTouchSwitch();
    }
}

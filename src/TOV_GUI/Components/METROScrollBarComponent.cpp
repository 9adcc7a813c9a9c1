/*
 * Keeps a scroll bar's thumb in step with a scroll target. SetupNodes binds the movie nodes;
 * Activate then resets the state and goes through Enable or Disable, depending on the target.
 * Enable and SetScrollPos both lead to SetPosition, which sizes and places the thumb and stores
 * the length that GetTouchPosFromArea needs to turn a drag back into a scroll share.
 */
#include "TOV_GUI/Components/METROScrollBarComponent.h"

#include <algorithm>
#include <cmath>

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "base/format.h"
#include "TOV_GUI/Components/IndicatorComponents.h"

namespace {

constexpr int ClipShow = 0;
constexpr int ClipHide = 2;

} // namespace

RTI_DEFINE_CLASS(cMETROScrollBarComponent)
void cMETROScrollBarComponent::InitClass(cClassRTIBase* rti, cMETROScrollBarComponent* p)
{
    rti->AddParent<cGUIScrollBar>(p);
}

void cMETROScrollBarComponent::SetupNodes()
{
    IndicatorNodes::Bind(m_Owner, m_Area, "Area", true, GetNodePath());
    // A node of another type is dropped, so AreaHeight reports 0 for it later.
    if (m_Area.IsValid() && !m_Area.AsArea()) {
        GUI::log_gui.log_(Qv::LogError, "GUI scroll bar at \"%n\": \"Area\" is no area, the bar stays inert",
                          GetNodePath());
        m_Area.Invalidate();
    }
    IndicatorNodes::Bind(m_Owner, m_Indicator, "Indicator", true, GetNodePath());
    IndicatorNodes::Bind(m_Indicator, m_BarAnim, "Anim", false, GetNodePath());
    IndicatorNodes::Bind(m_Indicator, m_SizeAnim, "SizeAnim", false, GetNodePath());
    m_Track = m_Area;
    m_TrackTouch = m_Area;
}

float cMETROScrollBarComponent::AreaHeight() const
{
    const cGUIQVRectangleAreaNode* area = m_Area.IsValid() ? m_Area.AsArea() : nullptr;
    return area ? area->GetHeight() : 0.0f;
}

void cMETROScrollBarComponent::Activate()
{
    m_LastScrollPos = 0.0f;
    m_ThumbLength = 0.0f;
    m_Flags |= FlagActive;
    float start = 0.0f;
    float end = 0.0f;
    if (IndicatorNodes::ClipRange(m_BarAnim, ClipHide, start, end) && IndicatorNodes::IsPlaying(m_BarAnim)) {
        if (cGameGUIQVAnim* player = m_BarAnim.AsAnim())
            player->InvertClip(ClipHide, ClipShow);
    } else {
        IndicatorNodes::Play(m_BarAnim, ClipShow, false);
    }
    m_DragState = DragIdle;
    if (m_Target && m_Target->IsEnabled())
        Enable(true);
    else
        Disable(true);
}

void cMETROScrollBarComponent::Enable(bool)
{
    m_Flags |= FlagBarEnabled;
    m_Flags |= FlagProcessing;
    if (m_Indicator.IsValid())
        m_Indicator.Show();
    m_TouchArea.Activate();
    // This comes after Show because SetPosition hides the thumb again when the content fits. A
    // range of 1 makes the position itself the share.
    if (m_Target)
        SetPosition(m_Target->GetScrollPos(), 1.0f);
}

void cMETROScrollBarComponent::Disable(bool)
{
    m_Flags &= ~FlagBarEnabled;
    m_Flags |= FlagProcessing;
    if (m_Indicator.IsValid())
        m_Indicator.Hide();
    m_TouchArea.Deactivate();
}

void cMETROScrollBarComponent::SetTarget(cScrollableInterface* target)
{
    // Stored even while inactive, since Activate looks at the target to choose between Enable and
    // Disable.
    m_Target = target;
    if (!IsActive())
        return;
    if (!target) {
        if (IsBarEnabled())
            Disable(false);
    } else if (target->IsEnabled() && !IsBarEnabled()) {
        Enable(false);
    }
}

void cMETROScrollBarComponent::SetScrollPos(float pos)
{
    // The test is against the last position applied, so small steps add up: from 0.5, 0.5006 is
    // skipped but 0.5012 moves the thumb. Written as a negation, it also rejects NaN.
    if (!m_Target || !(std::fabs(pos - m_LastScrollPos) > PositionEpsilon))
        return;
    m_LastScrollPos = pos;
    SetPosition(pos, 1.0f);
}

void cMETROScrollBarComponent::SetPosition(float position, float range)
{
    if (!m_Indicator.IsValid())
        return;
    m_Indicator.Show();
    const float k = m_Target ? m_Target->GetScrollRangeSize() : 0.0f;
    if (!(k > 1.0f)) {
        // The content fits: no thumb.
        m_Indicator.Hide();
        return;
    }
    const float h = AreaHeight();
    const float s = std::min(h / k, LongestThumb);
    const float drawn = std::max(s, ShortestDrawnThumb);
    IndicatorNodes::SetTime(m_SizeAnim, drawn * 100.0f / 30.0f);
    m_ThumbLength = drawn;
    const float share = range > 0.0f ? position / range : 0.0f;
    Qv::Matrix_float offset = Qv::Matrix_float::identity;
    // With h 4 and k 2 the thumb is 2 long, and its centre runs from 1 at share 0 to -1 at share
    // 1, measured from the area's middle.
    offset[13] = h * 0.5f - (h - s) * share - s * 0.5f;
    IndicatorNodes::SetOffset(m_Indicator, offset);
}

float cMETROScrollBarComponent::GetTouchPosFromArea()
{
    const float travel = m_TouchArea.GetAreaHeight() - m_ThumbLength;
    // No room to travel gives 0 and avoids a division by zero. With height 4 and thumb 2 the
    // travel is 2, so a y of -1, 0 and 1 gives 0, 0.5 and 1.
    if (!(travel > 0.0f))
        return 0.0f;
    return std::clamp((m_TouchArea.GetValue().y + travel * 0.5f) / travel, 0.0f, 1.0f);
}

void cMETROScrollBarComponent::Update(float dt)
{
    cGUIScrollBar::Update(dt);
    if (!IndicatorNodes::IsPlaying(m_BarAnim))
        m_Flags &= ~FlagProcessing;
}

void cMETROScrollBarComponent::Deactivate()
{
    m_Flags &= ~FlagActive;
    // Processing stays on so that Update can go on until the bar's clip has stopped; Deactivated
    // ends it at once.
    m_Flags |= FlagProcessing;
    m_TouchArea.Deactivate();
}

void cMETROScrollBarComponent::Deactivated()
{
    m_Flags &= ~(FlagActive | FlagProcessing);
    m_TouchArea.Deactivate();
    if (m_Indicator.IsValid())
        m_Indicator.Hide();
}

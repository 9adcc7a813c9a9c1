/*
 * Shows and hides a tooltip through a small state machine fed by touches, gestures and time. A
 * finger resting on the hit node starts a countdown, and its leaving cancels the wait or hides the
 * tooltip; a tap can show it at once for a fixed time. The handlers start these changes, while
 * UpdateTooltip runs the countdowns and notices when a clip has ended, so it must be called
 * regularly for the tooltip to appear or go. SetupNodes has to bind the nodes before Activate,
 * which refuses without them.
 */
#include "TOV_GUI/Components/GUIComponentTooltip.h"

#include "base/format.h"

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUISFX.h"

namespace {

using TOVGUIHelpers::ClipCount;
using TOVGUIHelpers::HitLimit;

} // namespace

cGUIComponentTooltip::~cGUIComponentTooltip() = default;

// The delay is counted down by UpdateTooltip, so it is in the same unit as its dt. showOnTap only
// opens the tap path in OnGesture; resting a finger works either way.
void cGUIComponentTooltip::Init(bool showOnTap, float delay)
{
    m_TapSwitch = showOnTap;
    m_ShowDelay = delay;
}

void cGUIComponentTooltip::SetupNodes(const cGUIQVMovieNodeOwner& root, const cGUIQVMovieNodeOwner& hitNode)
{
    // Clearing the old nodes first means that each early return below leaves the tooltip inert
    // instead of bound to an earlier movie's nodes.
    m_Root.Invalidate();
    m_Text.Invalidate();
    m_Anim.Invalidate();
    m_HitNode = hitNode;
    cGUIQVMovieNode* tooltip = root.IsValid() ? root.FindNodeByName(Qv::PureString("Tooltip")) : nullptr;
    if (!tooltip)
        return;
    cGUIQVMovieNodeOwner candidate;
    candidate.Set(root.GetMovie(), tooltip);
    cGUIQVMovieNode* anim = candidate.FindNodeByName(Qv::PureString("Anim"));
    cGUIQVMovieNode* text = candidate.FindNodeByName(Qv::PureString("Text"));
    // m_Root is set only after both children are found, so a valid m_Root means that m_Anim and
    // m_Text were bound too. A missing "Tooltip" node is accepted silently above, but an
    // incomplete one is logged.
    if (!anim || !text) {
        const cGUIQVMovie* movie = root.GetMovie().get();
        GUI::log_gui.log_(Qv::LogWarning, "GUI tooltip: no node \"Tooltip.%n\" in %n, the tooltip stays inert",
                          Qv::PureString(anim ? "Text" : "Anim"),
                          movie ? movie->GetPath() : Qv::PureString("(no movie)"));
        return;
    }
    m_Root = candidate;
    m_Anim.Set(root.GetMovie(), anim);
    m_Text.Set(root.GetMovie(), text);
    m_Root.InvalidateWorldMatrix();
    // Seen only while it runs, whatever its component shows.
    tooltip->SetFlag(eGUIMovieNodeFlag_OwnVisibility, true);
}

bool cGUIComponentTooltip::Activate()
{
    m_State = eState_Hidden;
    m_ShownByTap = false;
    // Show uses m_Root unchecked, so a tooltip without nodes is refused here before the base
    // handler is activated.
    if (!m_Root.IsValid())
        return false;
    m_Root.Hide();
    return GUI::cGUITouchInputHandler::Activate();
}

bool cGUIComponentTooltip::Deactivate()
{
    if (!m_Root.IsValid())
        return false;
    // The tooltip vanishes at once, with no out clip. m_State is left as it was; the next Activate
    // resets it.
    if (m_Root.IsVisible())
        m_Root.Hide();
    return GUI::cGUITouchInputHandler::Deactivate();
}

void cGUIComponentTooltip::SetText(const Qv::PureUcs2& text)
{
    if (!m_Text.IsValid())
        return;
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    // An empty text is replaced by the parameter holder's empty text when there is a holder.
    const Qv::PureUcs2 shown = text.length() == 0 && holder ? holder->GetEmptyText() : text;
    m_Text.SetScaleText(shown, -1.0f, 12.0f);
    m_Text.Hide();
}

// Without an anim this answers false, so the Showing and Hiding states end at the next update
// instead of waiting for a clip.
bool cGUIComponentTooltip::AnimPlaying() const
{
    const cGameGUIQVAnim* anim = m_Anim.AsAnim();
    return anim && anim->m_Playing;
}

void cGUIComponentTooltip::Show()
{
    m_State = eState_Showing;
    m_Root.Show();
    cGameGUIQVAnim* anim = m_Anim.AsAnim();
    // Clip 0 brings the tooltip in. Without clips the root is simply visible and the state still
    // moves on.
    if (anim && ClipCount(anim) > 0) {
        anim->ActivateClip(0);
        anim->m_Playing = true;
    }
    gGUISFX.PlaySFX(gGUISFX.GetSFX(cGUISFX::Popup));
}

// Only starts the hiding: the root stays visible until UpdateTooltip finds the anim stopped.
void cGUIComponentTooltip::Hide()
{
    cGameGUIQVAnim* anim = m_Anim.AsAnim();
    if (anim && ClipCount(anim) > 1)
        anim->InvertClip(0, 1);
    m_State = eState_Hiding;
}

// A touch during Waiting, Showing or Shown changes nothing, so a second finger does not restart
// the countdown.
void cGUIComponentTooltip::Start()
{
    switch (m_State) {
    case eState_Hidden:
        m_Countdown = m_ShowDelay;
        m_State = eState_Waiting;
        break;
    case eState_Hiding: {
        cGameGUIQVAnim* anim = m_Anim.AsAnim();
        if (anim && ClipCount(anim) > 1)
            anim->InvertClip(1);
        // It shows again once the finger has rested as long as at first.
        m_Countdown = m_ShowDelay;
        m_State = eState_Waiting;
        break;
    }
    // A finger on a tooltip opened by a tap turns it into a held one: the timed closing no longer
    // applies, and Finish hides it when the finger leaves.
    case eState_TapShown:
        m_Countdown = 0.0f;
        m_State = eState_Shown;
        m_ShownByTap = false;
        break;
    default:
        break;
    }
}

void cGUIComponentTooltip::Finish()
{
    switch (m_State) {
    case eState_Waiting:
        m_State = eState_Hidden;
        break;
    case eState_Showing:
        // A tap's tooltip outlives the finger that tapped; it closes by its own timer or by a
        // press elsewhere.
        if (!m_ShownByTap)
            Hide();
        break;
    case eState_Shown:
        Hide();
        break;
    default:
        break;
    }
}

void cGUIComponentTooltip::UpdateTooltip(float dt)
{
    switch (m_State) {
    case eState_Waiting:
        m_Countdown -= dt;
        // The test is strict: with a delay of 0.5 and steps of 0.25 the countdown reads 0.25, 0.0
        // and -0.25, so the third update shows the tooltip.
        if (m_Countdown < 0.0f)
            Show();
        break;
    case eState_Showing:
        if (!AnimPlaying()) {
            if (m_ShownByTap) {
                m_State = eState_TapShown;
                // The time starts when the in clip has ended, not at the tap, so the clip's length
                // does not shorten it.
                m_Countdown = TapShowTime;
            } else {
                m_State = eState_Shown;
            }
        }
        break;
    case eState_Hiding:
        if (!AnimPlaying()) {
            m_Root.Hide();
            m_State = eState_Hidden;
            m_ShownByTap = false;
        }
        break;
    case eState_TapShown:
        m_Countdown -= dt;
        if (m_Countdown < 0.0f)
            Hide();
        break;
    default:
        break;
    }
}

// The base handler's answer is dropped and false returned, so the tooltip does not report the
// touch as taken.
bool cGUIComponentTooltip::OnTouchEvent(GUI::sTouchEventData& event)
{
    GUI::cGUITouchInputHandler::OnTouchEvent(event);
    return false;
}

void cGUIComponentTooltip::OnTouchEnter(int) { Start(); }

void cGUIComponentTooltip::OnTouchLeave(int) { Finish(); }

void cGUIComponentTooltip::OnGesture(GUI::sGestureData& event)
{
    const bool over = IsTouchOver(static_cast<int>(event.m_TouchId));
    // Waiting is accepted beside Hidden because the tapping finger may already have started the
    // countdown through OnTouchEnter. Claiming the gesture keeps a handler that checks the flag,
    // as this one does, from acting on it again.
    if ((event.m_Flags & GUI::sGestureData::FlagClaimed) == 0 &&
        (event.m_Type == GUI::GESTURE_TAP || event.m_Type == GUI::GESTURE_SCROLL_END) && over &&
        (m_State == eState_Hidden || m_State == eState_Waiting) && m_TapSwitch) {
        event.m_Flags |= GUI::sGestureData::FlagClaimed;
        Show();
        m_ShownByTap = true;
        return;
    }
    // A press outside the hit node closes a tooltip opened by a tap, even while its in clip is
    // running. One opened by resting is left to Finish.
    if (event.m_Type == GUI::GESTURE_DOWN && !over && m_Root.IsValid() &&
        (m_State == eState_Showing || m_State == eState_TapShown) && m_ShownByTap)
        Hide();
}

// The touch area is the hit node given to SetupNodes, not the tooltip's own nodes; without one, no
// touch hits.
bool cGUIComponentTooltip::CheckTouch(const GUI::sTouchEventData& event) const
{
    if (!m_HitNode.IsValid())
        return false;
    const Qv::Point3_float origin{event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]};
    const Qv::Vector3_float direction{event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2]};
    return m_HitNode.IntersectSegmentMin(origin, direction) < HitLimit;
}

/*
 * Turns gestures of a held touch into clicks on a target, and decides by ray intersection whether
 * a touch lands on a button. A touch event passes the enabled check and then the base handler;
 * gestures of the held touch either click on press and arm a repeat timer, or click on release.
 * The fired flag ties this together: a press sets it, the per-frame update repeats clicks while it
 * is set, and a leave or an invalidation clears it. Node-bound buttons take no touch until their
 * nodes are bound.
 */
#include "GUI/Components/GUITouchButton.h"

#include <algorithm>

#include "base/format.h"

#include "scene/animation.h"
#include "scene/renderable.h"
#include "scene/space.h"
#include "scene/transformablekinds.h"
#include "scene/typeids.h"

#include "GUI/Components/TouchHit.h"
#include "GUI/Movie/GUIQVModelPartNodes.h"
#include "GUI/Movie/GameGUIQVAnim.h"

namespace {

using GUIComponents::GestureClaimed;

using GUIComponents::HitLimit;

// Whether the node owner can hit-test the node type.
bool IsHitTestable(const cGUIQVMovieNode* node)
{
    // SetupNode refuses an area of another type, so CheckTouch intersects a ray just with the
    // kinds listed here.
    switch (node->GetType()) {
    case eGUIMovieNode_SpaceOwner:
    case eGUIMovieNode_Plane:
    case eGUIMovieNode_Text:
    case eGUIMovieNode_RectangleArea:
    case eGUIMovieNode_ClipArea:
        return true;
    default:
        return false;
    }
}

// Accepts null because SetAnimation logs the node it was given even when there is none.
Qv::PureString NameOf(const cGUIQVMovieNode* node)
{
    return node ? Qv::PureString(node->GetName()) : Qv::PureString("(no node)");
}

} // namespace

// ---------------------------------------------------------------------------
// cGUIBasicTouchButton

void cGUIBasicTouchButton::Click()
{
    if (m_Target)
        m_Target->OnClick(m_ButtonId);
}

void cGUIBasicTouchButton::Update(float dt)
{
    GUI::cGUITouchInputHandler::Update(dt);
    if (!m_Fired || m_ClickOnRelease)
        return;
    // With the press at 0 s and short frames, the gaps between clicks are 0.5, 0.5, 0.3, 0.18,
    // 0.108 and then 0.08 s, since 0.108 times 0.6 falls below the shortest interval.
    m_RepeatCountdown -= dt;
    if (m_RepeatCountdown <= 0.0f) {
        // The countdown is set anew rather than added to, so a long frame gives one click and its
        // overshoot is dropped. Both timers are updated before the click, so the target's callback
        // finds them ready for the next repeat.
        m_RepeatCountdown = m_RepeatInterval;
        m_RepeatInterval = std::max(m_RepeatInterval * RepeatFactor, ShortestRepeat);
        Click();
    }
}

bool cGUIBasicTouchButton::OnTouchEvent(GUI::sTouchEventData& event)
{
    // The target is asked at every event, so enabling or disabling it takes effect without telling
    // the button.
    if (!m_Target || !m_Target->IsEnabled())
        return false;
    return GUI::cGUITouchInputHandler::OnTouchEvent(event);
}

void cGUIBasicTouchButton::InvalidateTouch()
{
    GUI::cGUITouchInputHandler::InvalidateTouch();
    m_Fired = false;
}

void cGUIBasicTouchButton::OnTouchEnter(int touchId)
{
    if (m_Target)
        m_Target->OnTouchOver(m_ButtonId, touchId);
}

void cGUIBasicTouchButton::OnTouchLeave(int touchId)
{
    if (m_Target)
        m_Target->OnTouchLeave(m_ButtonId, touchId);
    // Ends the repeat; another press gesture is needed to start it again.
    m_Fired = false;
}

void cGUIBasicTouchButton::OnGesture(GUI::sGestureData& event)
{
    // The test for -1 stands apart so that an event id that converts to -1 cannot match a button
    // that holds no touch.
    if (m_TouchId == -1 || static_cast<int>(event.m_TouchId) != m_TouchId)
        return;
    if (!m_ClickOnRelease) {
        // While fired, a further press gesture of the same touch neither clicks again nor restarts
        // the repeat timer.
        if (event.m_Type != GUI::GESTURE_DOWN || m_Fired)
            return;
        m_RepeatCountdown = FirstRepeat;
        m_RepeatInterval = FirstRepeat;
        // Fired before the click: a target that deactivates the button
        // from its click leaves it unfired.
        m_Fired = true;
        Click();
        return;
    }
    if ((event.m_Type == GUI::GESTURE_TAP || event.m_Type == GUI::GESTURE_SCROLL_END) && (event.m_Flags & GestureClaimed) == 0) {
        // Claimed before the click, so receivers that get the event later and check the flag leave
        // this release alone.
        event.m_Flags |= GestureClaimed;
        Click();
    }
}

// ---------------------------------------------------------------------------
// cGUITouchButton

cGUITouchButton::cGUITouchButton(const Qv::SharedPointer<cGUIQVMovie>& movie, cGUIQVMovieNode* node, int buttonId,
                                 bool clickOnRelease)
{
    // The id is set before the nodes are bound because SetupNode prints it in its log lines.
    m_ButtonId = buttonId;
    m_ClickOnRelease = clickOnRelease;
    SetupNode(movie, node);
}

void cGUITouchButton::SetupNode(const Qv::SharedPointer<cGUIQVMovie>& movie, cGUIQVMovieNode* node)
{
    // Both bindings are dropped first, so a failed rebind cannot leave the old area touchable.
    // When just the area is missing, the button node stays bound while CheckTouch refuses touches.
    m_Button.Invalidate();
    m_Area.Invalidate();
    if (!node) {
        GUI::log_gui.log_(Qv::LogError, "GUI touch button %n: no button node, the button takes no touch", m_ButtonId);
        return;
    }
    m_Button.Set(movie, node);
    cGUIQVMovieNode* area = m_Button.FindNodeByName(Qv::PureString("Area"));
    if (!area || !IsHitTestable(area)) {
        GUI::log_gui.log_(Qv::LogError, "GUI touch button %n: %n has no Area node to touch, the button takes no touch",
                          m_ButtonId, NameOf(node));
        return;
    }
    m_Area.Set(movie, area);
}

bool cGUITouchButton::CheckTouch(const GUI::sTouchEventData& event) const
{
    if (!m_Area.IsValid())
        return false;
    return m_Area.IntersectSegmentMin(
               Qv::Point3_float(event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]),
               Qv::Vector3_float(event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2])) <
           HitLimit;
}

// ---------------------------------------------------------------------------
// cGUIAnimatedTouchButton

namespace {

// The clip player of a bound animation node while it can play.
cGameGUIQVAnim* Player(const cGUIQVMovieNodeOwner& owner)
{
    // Validity is tested before the node is read. A hidden node gives no player, so Activate and
    // Flash leave its animation as it is.
    if (!owner.IsValid() || !owner.GetNode()->IsShown())
        return nullptr;
    cGameGUIQVAnim* player = owner.AsAnim();
    return player->m_Animation && player->m_Iterator.m_instance ? player : nullptr;
}

} // namespace

void cGUIAnimatedTouchButton::SetAnimation(const Qv::SharedPointer<cGUIQVMovie>& movie, cGUIQVMovieNode* animationNode)
{
    // Dropped before the checks, so a refused node also removes the animation bound earlier.
    m_Animation.Invalidate();
    if (!animationNode || animationNode->GetType() != eGUIMovieNode_Anim) {
        GUI::log_gui.log_(Qv::LogError, "GUI touch button %n: %n is no animation node, the button does not animate",
                          m_ButtonId, NameOf(animationNode));
        return;
    }
    m_Animation.Set(movie, animationNode);
}

bool cGUIAnimatedTouchButton::Activate()
{
    // The base result is returned whether or not there is an animation to rewind.
    const bool result = cGUITouchButton::Activate();
    if (cGameGUIQVAnim* player = Player(m_Animation))
        player->m_Iterator.setToAndApply(0.0f);
    return result;
}

void cGUIAnimatedTouchButton::Flash()
{
    cGameGUIQVAnim* player = Player(m_Animation);
    if (!player)
        return;
    // The clip is looked up by name at each call; a negative index means the animation has no such
    // clip and the flash is skipped.
    const Qv::s32 clip = player->m_Animation->findClipIndexByName(Qv::PureString("hit"));
    if (clip < 0)
        return;
    player->ActivateClip(clip);
    player->m_Playing = true;
}

// ---------------------------------------------------------------------------
// cGUIQVSpaceTouchButton

bool cGUIQVSpaceTouchButton::CheckTouch(const GUI::sTouchEventData& event) const
{
    if (!m_Node)
        return false;
    const Qv::Point3_float start(event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]);
    const Qv::Vector3_float vector(event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2]);
    // The cast below relies on this type id, and a rectangle is intersected directly, without
    // asking for a renderable.
    if (m_Node->getTypeId() == Qv::Fp::kTypeTransformable_MaxRectangle)
        return static_cast<const Qv::Fp::Transformable_MaxRectangle*>(m_Node)->intersectSegmentMin(start, vector) <
               HitLimit;
    const Qv::Fp::Renderable* renderable = m_Node->getRenderable();
    const Qv::Fp::RenderableSurface* hit = nullptr;
    // A node without a renderable cannot be hit. The surface pointer is there because the call
    // needs it; the distance alone decides.
    return renderable && renderable->intersectSegmentMin(*m_Node, start, vector, hit) < HitLimit;
}

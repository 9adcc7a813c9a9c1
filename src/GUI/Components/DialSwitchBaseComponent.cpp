/*
 * Drives a strip of options that repeats every m_Period and is moved by dragging, button steps or
 * a snap. Update runs a state machine: a drag computes m_Position straight from the finger, while
 * snaps and button steps let m_Scroller move and copy its position back. Both report through
 * OnDialPositionChanged; DefaultOnDialPositionChanged is the handling that keeps the position
 * within one turn and refreshes the list of visible options. Nearest targets are searched in that
 * list, so it has to match the position. Activate comes before any motion, since it measures the
 * dial length and prepares the options and the touch area.
 */
#include "GUI/Components/DialSwitchBaseComponent.h"

#include <cassert>
#include <cmath>

#include "base/format.h"

#include "GUI/Components/ComponentMotion.h"
#include "GUI/GUI.h"
#include "GUI/GUIInput.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/Movie/GUIQVPlaneNode.h"

namespace {

using GUIComponents::ArrivalDistance;
// Nearest-target search: a candidate must be closer than this.
constexpr float FarAway = 1000.0f;
// Options that only touch the window's edges by this much are not in it.
constexpr float EdgeSlack = 0.01f;

// Gives an event without a ray one through the switch movie's camera.
template<class Event>
void EnsureRay(Event& event, const cDialSwitchBaseComponent* dialSwitch)
{
    // An event that already has a ray keeps it. Without a movie camera or a parameter holder the
    // event goes on without one, as the conversion needs both the camera and the display size.
    if ((event.m_Flags & Event::FlagRayValid) != 0 || !dialSwitch)
        return;
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    const Qv::SharedPointer<cGUIQVMovie>& movie = dialSwitch->GetOwner().GetMovie();
    Qv::Fp::Camera* camera = GUI::cGUIScreenCollection::SceneCamera(movie ? movie->GetScene() : nullptr);
    if (camera && holder)
        GUI::cGUIInput::ConvertTouchTo(event, *camera, holder->GetDisplayWidth(), holder->GetDisplayHeight());
}

} // namespace

// ---------------------------------------------------------------------------
// cGUIDialSwitchTouchArea

bool cGUIDialSwitchTouchArea::OnTouchEvent(GUI::sTouchEventData& event)
{
    EnsureRay(event, m_Switch);
    // Sampled before the base class handles the event, which may change the drag state. The event
    // that starts a drag is therefore not reported as taken; later ones are, if the base class
    // takes them.
    const bool wasDragging = IsProcessing() && IsDragging();
    const bool taken = cGUITouchArea::OnTouchEvent(event);
    return wasDragging && taken;
}

void cGUIDialSwitchTouchArea::OnTouchEnter(int touchId)
{
    if (m_Switch)
        m_Switch->OnTouchEnter(touchId);
    cGUITouchArea::OnTouchEnter(touchId);
}

void cGUIDialSwitchTouchArea::OnGesture(GUI::sGestureData& event)
{
    EnsureRay(event, m_Switch);
    // The area sees the gesture before the switch does, because the switch's OnGesture asks the
    // area whether the touch is over it.
    cGUITouchArea::OnGesture(event);
    if (m_Switch)
        m_Switch->OnGesture(event);
}

void cGUIDialSwitchTouchArea::AddTo(GUI::cGUITouchHandler* handler)
{
    if (m_Switch)
        m_Switch->AddTo(handler);
}

// ---------------------------------------------------------------------------
// class information

namespace {

cObjectPtr CastToSwitchArea(cObjectPtr object)
{
    if (!object.m_Object)
        return cObjectPtr();
    GUI::cGUITouchInputHandler* area = &static_cast<cDialSwitchBaseComponent*>(object.m_Object)->m_TouchNode;
    return cObjectPtr(area, &GUI::cGUITouchInputHandler::s_ClassRTI);
}

} // namespace

tSelfInitAbstractClassRTI<cDialSwitchBaseComponent>
    cDialSwitchBaseComponent::s_ClassRTI(Qv::PureString("cDialSwitchBaseComponent"));
tAbstractClassRTI cDialSwitchBaseComponent::s_DialSwitchComponentRTI(Qv::PureString("cDialSwitchComponent"));
cClassRTIBase* cDialSwitchBaseComponent::GetClass() const { return &s_ClassRTI; }

void cDialSwitchBaseComponent::InitClass(cClassRTIBase* rti, cDialSwitchBaseComponent* p)
{
    rti->AddParent<cBasicGUIComponent>(p);
    rti->AddInterface(new cInterfaceDefinitionBase(GUI::cGUITouchInputHandler::s_ClassRTI, &CastToSwitchArea,
                                                   cClassRTIBase::MemberOffset(p)));
}

// ---------------------------------------------------------------------------
// cDialSwitchBaseComponent: life cycle

cDialSwitchBaseComponent::cDialSwitchBaseComponent() { Construct(); }

cDialSwitchBaseComponent::cDialSwitchBaseComponent(GUI::cGUIComponentGroup* group,
                                                   const Qv::SharedPointer<cGUIQVMovie>& movie,
                                                   const Qv::PureString& path, int id)
    : Base(group, movie, path, id)
{
    Construct();
}

// The touch node is destroyed after this body, so it must lose its pointer to the switch first;
// its handlers test that pointer for null.
cDialSwitchBaseComponent::~cDialSwitchBaseComponent() { m_TouchNode.SetSwitch(nullptr); }

void cDialSwitchBaseComponent::Construct() { m_TouchNode.SetSwitch(this); }

void cDialSwitchBaseComponent::PostInitialize()
{
    m_Position = 0.0f;
    m_State = eState_Idle;
    // Makes the next Activate place the dial on option 0; later activations keep the position the
    // dial had.
    m_FirstActivation = true;
    SetupNodes();
}

void cDialSwitchBaseComponent::SetupNodes()
{
    cGUIQVMovieNode* area = m_Owner.IsValid() ? m_Owner.GetNodeByName(Qv::PureString("Area")) : nullptr;
    if (area) {
        m_AreaOwner.Set(m_Owner.GetMovie(), area);
        return;
    }
    m_AreaOwner.Invalidate();
    // An unbound component has said so already.
    if (m_Owner.IsValid())
        GUI::log_gui.log_(Qv::LogError, "GUI dial switch: no \"Area\" below %n, the switch takes no touch",
                          Qv::PureString(m_Owner.GetNode()->GetName()));
}

bool cDialSwitchBaseComponent::HasArea() const
{
    // The type test matters because AreaLength reads the node as a rectangle area; a node named
    // "Area" of another type gives length 0.
    return m_AreaOwner.IsValid() && m_AreaOwner.GetNode()->GetType() == eGUIMovieNode_RectangleArea;
}

float cDialSwitchBaseComponent::AreaLength() const
{
    if (!HasArea())
        return 0.0f;
    const cGUIQVRectangleAreaNode* area = m_AreaOwner.AsArea();
    return m_Axis == cGUITouchAreaBase::eFilter_Horizontal ? area->GetWidth() : area->GetHeight();
}

float cDialSwitchBaseComponent::AlongStrip(const Qv::Point2_float& value) const
{
    return m_Axis == cGUITouchAreaBase::eFilter_Horizontal ? value.x : value.y;
}

void cDialSwitchBaseComponent::CheckOptions() const
{
#ifndef NDEBUG
    // Checks the layout the window code relies on, in debug builds only. Three options of size 1
    // centred at 0.5, 1.5 and 2.5 span 0 to 3, so the period must be at least 3, less a small
    // rounding allowance. The first centre must lie above -1.
    const int count = GetOptionNum();
    assert(m_Period > 0.0f && "a switch's period must be positive");
    float previous = -1.0f;
    float low = 0.0f;
    float high = 0.0f;
    for (int i = 0; i < count; ++i) {
        const Qv::Point2_float info = GetOptionInfo(i);
        assert(info.x > previous && "a switch's option centres must ascend");
        previous = info.x;
        low = i == 0 ? info.x - info.y * 0.5f : std::fmin(low, info.x - info.y * 0.5f);
        high = i == 0 ? info.x + info.y * 0.5f : std::fmax(high, info.x + info.y * 0.5f);
    }
    assert((count == 0 || high - low <= m_Period * 1.0001f) && "a switch's period must hold all its options");
    assert((!m_FirstActivation || count > 0) && "a switch needs an option when it is first activated");
#endif
}

void cDialSwitchBaseComponent::Activate()
{
    m_FixedTarget = false;
    m_TargetOption = -1;
    m_Flags |= FlagActive;
    // Measured before OnDialPositionChanged below, because the window of visible options is built
    // from this length.
    m_DialLength = AreaLength();
    m_ArrivalTolerance = 1e-4f;
    InitOptions();
    // Runs after InitOptions, so that it sees the prepared options, and before m_FirstActivation
    // is cleared, because one of its checks depends on that flag.
    CheckOptions();
    if (m_FirstActivation) {
        m_FirstActivation = false;
        if (GetOptionNum() > 0)
            m_Position = GetOptionInfo(0).x;
    }
    if (m_AreaOwner.IsValid()) {
        // A filter of -1 means that the touch area follows the switch's own axis.
        const int filter = m_TouchFilter == -1 ? static_cast<int>(m_Axis) : m_TouchFilter;
        m_TouchNode.Init(m_AreaOwner.GetMovie(), m_AreaOwner.GetNode(), static_cast<cGUITouchAreaBase::eFilters>(filter),
                         m_TouchType);
        m_TouchNode.Activate();
    }
    m_DragStart = m_Position;
    OnDialPositionChanged();
    m_State = eState_Idle;
    OnScrollFinished();
}

void cDialSwitchBaseComponent::Deactivate()
{
    // Unlike Deactivated, this leaves the visible options listed and active, so they can still be
    // shown after input has stopped.
    m_Flags &= ~(FlagActive | FlagProcessing | FlagFocused);
    m_TouchNode.Deactivate();
}

void cDialSwitchBaseComponent::Deactivated()
{
    m_Flags &= ~(FlagActive | FlagProcessing | FlagFocused);
    // The options are deactivated while their entries still exist; the list is emptied afterwards.
    DeactivateVisibleOptions(true);
    m_VisibleOptions.removeAll();
    m_TouchNode.Deactivate();
}

// ---------------------------------------------------------------------------
// per frame

void cDialSwitchBaseComponent::Update(float dt)
{
    const bool touching = m_TouchNode.IsProcessing();
    switch (m_State) {
    case eState_Idle:
        if (touching && m_TouchNode.IsDragging() && !m_TouchLocked)
            StartTouchSwitch();
        break;
    case eState_Touch:
        if (touching) {
            // A screen runs one update of no time when it is activated
            // again; the finger's speed cannot be taken from it.
            if (dt > 0.0f)
                UpdateScrollerSpeedFromTouch(dt);
            UpdateDialAnim(m_TouchNode.GetValue());
        } else {
            // The finger has gone: the drag turns into a snap to the nearest option, and the
            // scroller keeps the speed taken from the last frames of the drag.
            FinishTouchSwitch();
        }
        break;
    case eState_Linked:
        OnProcessLinkedSwitch(dt);
        break;
    case eState_Snap:
    case eState_Flick:
    case eState_Button:
        // A finger that rests on the dial without dragging satisfies neither branch, so the motion
        // pauses until it lifts or drags. With m_TouchLocked set the finger is ignored and the
        // motion runs on.
        if (m_TouchLocked || !touching) {
            if (m_State == eState_Flick)
                UpdateFlickSwitch(dt);
            else
                UpdateSwitchAnim(dt);
        } else if (m_TouchNode.IsDragging()) {
            StartTouchSwitch();
        }
        break;
    case eState_SizeChange:
        // The touch state is not consulted here, so a drag cannot interrupt a size change.
        UpdateSwitchAnim(dt);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// buttons and gestures

void cDialSwitchBaseComponent::Next()
{
    // While a button motion runs, the step is counted from the option being approached, not from
    // the one under the dial. In the touch, snap, flick, linked and size-change states the call
    // does nothing.
    if (m_State == eState_Button && m_TargetOption != -1)
        StepButtonSwitch(m_TargetOption + 1);
    else if (m_State == eState_Idle)
        StartButtonSwitch(m_ButtonSpeed);
}

void cDialSwitchBaseComponent::Prev()
{
    if (m_State == eState_Button && m_TargetOption != -1)
        StepButtonSwitch(m_TargetOption - 1);
    else if (m_State == eState_Idle)
        StartButtonSwitch(-m_ButtonSpeed);
}

void cDialSwitchBaseComponent::OnGesture(GUI::sGestureData& event)
{
    // The touch must be over the area and the gesture not yet claimed. A flick across the strip is
    // dropped: a horizontal one on a vertical switch, and the reverse.
    if (!m_TouchNode.IsTouchOver(static_cast<int>(event.m_TouchId)) ||
        (event.m_Flags & GUI::sGestureData::FlagClaimed) != 0)
        return;
    if (event.m_Type == GUI::GESTURE_FLICK_H && m_Axis != cGUITouchAreaBase::eFilter_Vertical)
        OnFlick(event);
    else if (event.m_Type == GUI::GESTURE_FLICK_V && m_Axis != cGUITouchAreaBase::eFilter_Horizontal)
        OnFlick(event);
}

void cDialSwitchBaseComponent::OnFlick(GUI::sGestureData& event)
{
    // Acts only for the finger the area is tracking and only in the flick state. Claiming the
    // event then keeps a later receiver that honours the flag from using it too.
    if (m_TouchNode.GetTouchId() != -1 && m_TouchNode.GetTouchId() == static_cast<int>(event.m_TouchId) &&
        m_State == eState_Flick) {
        FinishTouchSwitch();
        event.m_Flags |= GUI::sGestureData::FlagClaimed;
    }
}

void cDialSwitchBaseComponent::AddTo(GUI::cGUITouchHandler* handler)
{
    if (handler)
        handler->AddEventHandler(&m_TouchNode);
}

// ---------------------------------------------------------------------------
// motion

void cDialSwitchBaseComponent::StartTouchSwitch()
{
    m_State = eState_Touch;
    m_SwitchedByTouch = true;
    // The drag chooses the option anew, whatever a step had chosen.
    m_FixedTarget = false;
    // UpdateDialAnim measures the whole drag from this position, so it must be stored before the
    // first call below.
    m_DragStart = m_Position;
    if (m_LinkedSwitch)
        m_LinkedSwitch->StartLinkedSwitch();
    OnScrollStarted();
    UpdateDialAnim(m_TouchNode.GetValue());
}

void cDialSwitchBaseComponent::UpdateDialAnim(const Qv::Point2_float& value)
{
    // The dial moves against the sign of the drag value: from a start of 2 on an area of length 4,
    // a value of 0.25 gives 2 - 0.25 * 4 = 1. Since the start stays fixed, the result is computed
    // afresh each frame and wrapping m_Position in between adds no error.
    m_Position = m_DragStart - AlongStrip(value) * AreaLength();
    OnDialPositionChanged();
}

void cDialSwitchBaseComponent::UpdateScrollerSpeedFromTouch(float dt)
{
    // Uses the same sign as UpdateDialAnim. A touch speed of 0.01 on a length of 4 with dt 0.02
    // gives -2 per second. dt must be above zero.
    m_Scroller.m_Speed = -(AlongStrip(m_TouchNode.GetSpeed()) * m_DialLength / dt);
}

void cDialSwitchBaseComponent::FinishTouchSwitch()
{
    // Starts out as the current position, so if no option is visible the scroller is already at
    // its target.
    float target = m_Position;
    FindNearestTarget(target);
    m_Scroller.m_Position = m_Position;
    m_Scroller.m_Target = target;
    // UpdateSwitchAnim calls this again on each frame without a fixed target, so a snap or button
    // motion already under way only gets its target refreshed and does not announce another start.
    if (m_State != eState_Snap && m_State != eState_Button) {
        m_State = eState_Snap;
        OnSwitchAnimStart();
    }
}

int cDialSwitchBaseComponent::FindNearestTarget(float& target) const
{
    float best = FarAway;
    int found = -1;
    for (int i = 0; i < m_VisibleOptions.getCount(); ++i) {
        const float centre = m_VisibleOptions[i].m_Position;
        // Each centre is also tried one turn back and one turn ahead, so the search works across
        // the seam. With period 4 and position 3.9, an option centred at 0 is found at 4, only 0.1
        // away. The result is an index into m_VisibleOptions, not an option number; on a tie the
        // earlier candidate wins.
        const float candidates[3] = {centre, centre - m_Period, centre + m_Period};
        for (float candidate : candidates) {
            const float distance = std::fabs(candidate - m_Position);
            if (distance < best) {
                best = distance;
                target = candidate;
                found = i;
            }
        }
    }
    return found;
}

void cDialSwitchBaseComponent::StartButtonSwitch(float speed)
{
    float target = m_Position;
    const int nearest = FindNearestTarget(target);
    m_TargetOption = nearest >= 0 ? m_VisibleOptions[nearest].m_Option : -1;
    m_Scroller.m_Speed = speed;
    m_State = eState_Button;
    m_Scroller.m_Position = m_Position;
    // Target equals position at the start, so a Next or Prev that comes before the next update
    // passes the distance test in StepButtonSwitch.
    m_Scroller.m_Target = m_Position;
    OnScrollStarted();
    OnSwitchAnimStart();
}

void cDialSwitchBaseComponent::StepButtonSwitch(int option)
{
    // A step is refused while the previous one is still travelling, so quick presses do not pile
    // up.
    if (std::fabs(m_Scroller.m_Target - m_Scroller.m_Position) > m_ArrivalTolerance)
        return;
    const int count = GetOptionNum();
    // Without a current target there is nothing to step from.
    if (m_TargetOption < 0 || m_TargetOption >= count)
        return;
    // The part of the target that is not the option's own centre, which includes its turn. With
    // period 4 and centres 0 to 3, stepping on from option 3 at 3 wraps to option 0 with base 4,
    // so the target is 4 and the dial goes forward one place instead of back three.
    float base = m_Scroller.m_Target - GetOptionInfo(m_TargetOption).x;
    if (option < 0) {
        option = count - 1;
        base -= m_Period;
    } else if (option >= count) {
        option = 0;
        base += m_Period;
    }
    m_TargetOption = option;
    m_Scroller.m_Target = base + GetOptionInfo(option).x;
    // Without this UpdateSwitchAnim would pick the nearest option again, which at the start of a
    // step is still the old one, and pull the dial back.
    m_FixedTarget = true;
}

void cDialSwitchBaseComponent::ArriveAtTarget()
{
    if (m_LinkedSwitch)
        m_LinkedSwitch->LinkedSwitchFinished();
    // Tested before the state becomes idle, or a finished size change would go unnoticed.
    if (m_State == eState_SizeChange)
        OnSizeChangeFinished(true);
    m_State = eState_Idle;
    // A step's target holds only for the motion that took it.
    m_FixedTarget = false;
    OnScrollFinished();
    // Cleared after OnScrollFinished, so its handler can still tell a drag from a button step.
    m_SwitchedByTouch = false;
}

void cDialSwitchBaseComponent::UpdateSwitchAnim(float dt)
{
    m_Scroller.Update(dt);
    m_Position = m_Scroller.m_Position;
    OnDialPositionChanged();
    // OnDialPositionChanged may have shifted the scroller by whole turns, but it shifts position
    // and target alike, so this distance still holds.
    if (std::fabs(m_Scroller.m_Position - m_Scroller.m_Target) < ArrivalDistance) {
        ArriveAtTarget();
    } else if (!m_FixedTarget) {
        FinishTouchSwitch();
    }
}

// ---------------------------------------------------------------------------
// the visible window

void cDialSwitchBaseComponent::DefaultOnDialPositionChanged()
{
    const float period = m_Period;
    const float length = m_DialLength;
    float position = m_Position;
    // Keep the position within one turn; the scroller moves with it, so a
    // snap under way goes on without a jump.
    if (period > 0.0f && std::isfinite(position)) {
        // Both ends of the range 0 to period are allowed. With period 4, -0.5 is shifted by 4 to
        // 3.5, 9 by -8 to 1, and 8 by -4 to 4.
        float shift = 0.0f;
        if (position < 0.0f)
            shift = std::ceil(-position / period) * period;
        else if (position > period)
            shift = -(std::ceil(position / period) - 1.0f) * period;
        // Rounding may leave the result a hair outside.
        if (position + shift < 0.0f)
            shift += period;
        else if (position + shift > period)
            shift -= period;
        if (shift != 0.0f) {
            position += shift;
            m_Scroller.m_Position += shift;
            m_Scroller.m_Target += shift;
        }
    }
    m_Position = position;

    // The window is centred on the position and its start is kept at or above zero. With position
    // 0.5, length 3 and period 4 the start is -1, moved to 3, and the end is 6, so entries beyond
    // the seam belong to the next turn.
    float start = position - length * 0.5f;
    if (start < 0.0f)
        start += period;
    const float end = start + length;

    // Entries still inside the window are kept and only the ends are trimmed or filled. The walk
    // relies on ascending order. If no entry overlaps, as can happen when the window jumps by a
    // turn, the list is built anew.
    bool rebuild = m_VisibleOptions.getCount() == 0;
    if (!rebuild) {
        int first = -1;
        int last = -1;
        for (int i = 0; i < m_VisibleOptions.getCount(); ++i) {
            const sVisibleOption& entry = m_VisibleOptions[i];
            if (entry.m_Position + entry.m_Size * 0.5f <= start)
                continue;
            if (entry.m_Position - entry.m_Size * 0.5f > end)
                break;
            if (first == -1)
                first = i;
            last = i;
        }
        if (first == -1) {
            rebuild = true;
        } else {
            // The tail is cut before the front, because removing from the front would move the
            // index held in last.
            if (last + 1 < m_VisibleOptions.getCount())
                RemoveVisibleOptions(last + 1, m_VisibleOptions.getCount() - last - 1);
            if (first > 0)
                RemoveVisibleOptions(0, first);
            const sVisibleOption& head = m_VisibleOptions[0];
            const float nearEdge = head.m_Position - head.m_Size * 0.5f;
            if (start < nearEdge) {
                AddOptionsTo(m_ScratchList, start, nearEdge - start);
                for (int i = 0; i < m_ScratchList.getCount() && m_VisibleOptions.getCount() < MaxVisibleOptions; ++i)
                    m_VisibleOptions.addAt(i, m_ScratchList[i]);
            }
            // Fetched only after the front has been filled, as those insertions change the index
            // of the last entry.
            const sVisibleOption& tail = m_VisibleOptions[m_VisibleOptions.getCount() - 1];
            const float farEdge = tail.m_Position + tail.m_Size * 0.5f;
            if (end > farEdge) {
                AddOptionsTo(m_ScratchList, farEdge, end - farEdge);
                for (int i = 0; i < m_ScratchList.getCount() && m_VisibleOptions.getCount() < MaxVisibleOptions; ++i)
                    m_VisibleOptions.add(m_ScratchList[i]);
            }
        }
    }
    if (rebuild) {
        // Must come before AddOptionsTo, which empties the list it is given.
        DeactivateVisibleOptions(false);
        AddOptionsTo(m_VisibleOptions, start, length);
    }
    for (int i = 0; i < m_VisibleOptions.getCount(); ++i) {
        const sVisibleOption& entry = m_VisibleOptions[i];
        // Passes the distance from the window's centre: with start 3 and length 3, an entry at 4
        // gets 4 - 3 - 1.5 = -0.5.
        UpdateVisibleOption(entry, entry.m_Position - start - length * 0.5f, position);
    }
}

void cDialSwitchBaseComponent::AddOptionsTo(VisibleOptionList& list, float from, float length)
{
    list.removeAll();
    const int count = GetOptionNum();
    // The last loop below ends because each turn moves the options a positive period closer to a
    // finite limit; these tests guarantee both. Writing the period test as a negation also rejects
    // NaN.
    if (count <= 0 || !(m_Period > 0.0f) || !std::isfinite(from) || !std::isfinite(length))
        return;
    // Count the turns from the one that holds from, so that a window
    // reaching into the next turn lists each option once.
    const int baseTurn = static_cast<int>(std::floor(from / m_Period));
    const float local = from - static_cast<float>(baseTurn) * m_Period;
    const float limit = local + length;
    int option = 0;
    while (option < count) {
        const Qv::Point2_float info = GetOptionInfo(option);
        // Skips options that end before the window. The slack matters when filling from the edge
        // of an entry already listed: rounding could otherwise list that neighbour a second time.
        if (info.x + info.y * 0.5f - EdgeSlack > local)
            break;
        ++option;
    }
    for (; option < count; ++option) {
        const Qv::Point2_float info = GetOptionInfo(option);
        if (info.x - info.y * 0.5f + EdgeSlack >= limit)
            return;
        if (list.getCount() >= MaxVisibleOptions)
            return;
        AddVisibleOptionTo(list, option, baseTurn);
    }
    // Continues into the following turns. With period 4, centres 0 to 3 of size 1, from 3 and
    // length 3, option 3 comes from the loop above; turn 1 adds options 0, 1 and 2, and stops at
    // option 3, whose edge at 6.5 is past the limit 6.
    for (int turn = 1;; ++turn) {
        for (int j = 0; j < count; ++j) {
            const Qv::Point2_float info = GetOptionInfo(j);
            if (info.x - info.y * 0.5f + static_cast<float>(turn) * m_Period >= limit)
                return;
            if (list.getCount() >= MaxVisibleOptions)
                return;
            AddVisibleOptionTo(list, j, baseTurn + turn);
        }
    }
}

void cDialSwitchBaseComponent::AddVisibleOptionTo(VisibleOptionList& list, int option, int turn)
{
    sVisibleOption& entry = list.add();
    entry.m_Option = option;
    // The turn becomes an offset along the strip: turn 2 with period 4 gives 8.
    SetupVisibleOption(entry, static_cast<float>(turn) * m_Period);
}

void cDialSwitchBaseComponent::RemoveVisibleOptions(int index, int count)
{
    // A range that does not fit entirely is ignored as a whole. Otherwise each option is
    // deactivated while its index is still valid, and then the entries are removed together.
    if (index < 0 || count <= 0 || index + count > m_VisibleOptions.getCount())
        return;
    for (int i = 0; i < count; ++i)
        DeactivateVisibleOption(index + i);
    m_VisibleOptions.removeArrayAt(index, count);
}

void cDialSwitchBaseComponent::AddVisibleOption(int option, float offset, int turn, float position)
{
    // Appends at the end, so callers have to add options in ascending order for the window walk to
    // work.
    sVisibleOption& entry = m_VisibleOptions.add();
    entry.m_Option = option;
    SetupVisibleOption(entry, static_cast<float>(turn) * m_Period);
    UpdateVisibleOption(entry, static_cast<float>(turn) * m_Period + offset, position);
}

void cDialSwitchBaseComponent::UpdateDialPosToReference(int option, float value, const Qv::Point2_float& reference)
{
    if (option < 0 || option >= GetOptionNum() || reference.y == 0.0f)
        return;
    const Qv::Point2_float info = GetOptionInfo(option);
    // Puts the dial at the same relative place in this option as value has in the reference, given
    // as centre and size. With reference (2, 1) and value 1.75, a quarter of a size before the
    // centre, an option centred at 6 with size 2 gives 5.5. The visible options are not refreshed
    // here.
    m_Position = info.x - ((reference.x - value) / reference.y) * info.y;
}

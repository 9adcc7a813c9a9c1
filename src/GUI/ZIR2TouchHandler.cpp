/*
 * Turns the touches the gamepad reports each frame into touch events and gesture events for the
 * GUI. Update matches reports to tracked touches by id, feeds each position into a small state
 * machine (undecided, then scroll or flick) and ends whatever was not reported. Touches and
 * gestures sit in two arrays joined by index, so entries are added and removed in pairs. Events go
 * to an owner if one is set, otherwise to the layer list, which is held only while Update runs.
 */
#include "GUI/ZIR2TouchHandler.h"

#include <cmath>

#include "base/bigtime.h"

#include "GUI/GUI.h"
#include "GUI/GUITouchInputHandler.h"

namespace GUI {

// The two start thresholds are compared with the distance from where the touch began, the other
// two with the step from the last accepted position.
float gScrollStartTreshold = 0.001f;
float gFlickStartTreshold = 0.007f;
float gScrollTreshold = 0.001f;
float gFlickTreshold = 0.001f;

namespace {

// Locks: a scroll takes a direction when one axis moved this much more than
// the other, a flick when it moved twice as much.
constexpr float kScrollLockRatio = 1.01f;
constexpr float kFlickLockRatio = 2.0f;
// A flick that lasts longer than this becomes a scroll.
constexpr float kFlickMaxMilliseconds = 1000.0f;
// A shorter step counts as no movement: it neither changes the stored position nor ends a flick.
constexpr float kFlickMinMove = 1e-10f;

float UptimeMilliseconds()
{
    Qv::BigTime now;
    now.setToUptime();
    return float(now.toDoubleSeconds() * 1000.0);
}

cZIR2TouchHandler::ClockFunction s_Clock = nullptr;

// A normalised position in whole display pixels (truncated); a position the
// display layer could never report stays within the int range.
Qv::s32 ToPixels(float normalised, int size)
{
    // For example, 0.5 of a width of 1279 is 639.5 and becomes 639.
    const double pixels = double(normalised) * double(size);
    // The comparison is negated so that NaN, which fails it, lands here as well and never reaches
    // the integer conversion.
    if (!(pixels > -2147483648.0))
        return pixels < 0.0 ? -2147483647 - 1 : 0; // -inf, or NaN
    if (pixels >= 2147483647.0)
        return 2147483647;
    return Qv::s32(pixels);
}

bool LocksHorizontally(float dx, float dy, float ratio)
{
    // The zero test avoids the division. A step of 0.006 across and 0.004 down has the ratio 1.5,
    // which locks a scroll (1.01) but not a flick (2).
    return dy == 0.0f || std::fabs(dx) / std::fabs(dy) > ratio;
}

bool LocksVertically(float dx, float dy, float ratio)
{
    return dx == 0.0f || std::fabs(dy) / std::fabs(dx) > ratio;
}

} // namespace

cZIR2TouchHandler::cZIR2TouchHandler() = default;

void cZIR2TouchHandler::SetClock(ClockFunction clock)
{
    s_Clock = clock;
}

float cZIR2TouchHandler::Now()
{
    return s_Clock ? s_Clock() : UptimeMilliseconds();
}

void cZIR2TouchHandler::Clear()
{
    m_Touches.removeAll();
    m_Gestures.removeAll();
}

void cZIR2TouchHandler::Update(const Qv::Gamepad& pad, cGUIParamHolder* holder, const LayerList& activeLayers)
{
    // Without a holder the size is 0, which puts finite positions at pixel 0, and the orientation
    // keeps its last value.
    m_Width = holder ? holder->GetDisplayWidth() : 0;
    m_Height = holder ? holder->GetDisplayHeight() : 0;
    if (holder)
        m_Orientation = holder->GetOrientation();
    m_Layers = &activeLayers;

    // Whether a touch is primary is decided against the touches of the
    // frame's start: two that begin together while none is primary both are.
    int tracked = m_Touches.getCount();
    // The flag is fixed when a touch begins: no other touch is promoted when the primary one ends.
    bool hadPrimary = false;
    for (const sTouchInfo& t : m_Touches)
        hadPrimary = hadPrimary || t.m_Primary;

    int reported = pad.getTouchCount();
    if (reported < 0)
        reported = 0;
    if (reported > Qv::Gamepad::maxTouches)
        reported = Qv::Gamepad::maxTouches;
    for (int i = 0; i < reported; ++i) {
        const Qv::Gamepad::Touch& engine = pad.getTouch(i);
        int found = -1;
        for (int j = 0; j < m_Touches.getCount(); ++j) {
            if (m_Touches[j].m_Touch.id == engine.id) {
                found = j;
                break;
            }
        }
        if (found >= 0) {
            sTouchInfo& touch = m_Touches[found];
            touch.m_Seen = true;
            touch.m_Touch = engine;
            SendTouchEvent(touch, sTouchEventData::Move);
            UpdateGesture(found, engine.x, engine.y);
            continue;
        }
        sTouchInfo& touch = m_Touches.add();
        touch.m_Touch = engine;
        // New touches lie beyond the tracked count, so the ending loop below does not reach them;
        // the flag starts clear for the next frame.
        touch.m_Seen = false;
        touch.m_Primary = !hadPrimary;
        touch.m_Owner = nullptr;
        // The touch has no gesture yet while this event is handled, so SetTouchInputOwner still
        // refuses it. The first event during which it can be owned is GESTURE_DOWN.
        SendTouchEvent(m_Touches.last(), sTouchEventData::Begin);
        OnGestureStart(engine);
    }

    // Touches not marked above have been lifted. After a removal the index stays, since another
    // entry has taken that place.
    for (int i = 0; i < tracked;) {
        sTouchInfo& touch = m_Touches[i];
        if (touch.m_Seen) {
            touch.m_Seen = false;
            ++i;
            continue;
        }
        // Removes the gesture at this index, which the removal of the touch below has to match.
        OnGestureEnd(i);
        SendTouchEvent(m_Touches[i], sTouchEventData::End);
        m_Touches.removeAt(i);
        --tracked;
    }
    m_Layers = nullptr;
}

// Gives a touch and its gesture to one receiver. It fails and changes nothing when the id lacks
// either of them or when either already has an owner.
bool cZIR2TouchHandler::SetTouchInputOwner(int touchId, cGUITouchInputHandler* owner)
{
    int touch = -1;
    for (int i = 0; i < m_Touches.getCount(); ++i) {
        if (m_Touches[i].m_Touch.id == touchId) {
            touch = i;
            break;
        }
    }
    if (touch < 0 || m_Touches[touch].m_Owner)
        return false;
    int gesture = -1;
    for (int i = 0; i < m_Gestures.getCount(); ++i) {
        if (m_Gestures[i].m_TouchId == touchId) {
            gesture = i;
            break;
        }
    }
    if (gesture < 0 || m_Gestures[gesture].m_Owner)
        return false;
    m_Touches[touch].m_Owner = owner;
    m_Gestures[gesture].m_Owner = owner;
    return true;
}

// Owners are raw pointers, so a receiver has to be removed here before it is destroyed. Its
// touches stay tracked, and their later events are offered to the layers.
void cZIR2TouchHandler::RemoveTouchInputOwner(cGUITouchInputHandler* owner)
{
    for (sTouchInfo& t : m_Touches)
        if (t.m_Owner == owner)
            t.m_Owner = nullptr;
    for (sGestureInfo& g : m_Gestures)
        if (g.m_Owner == owner)
            g.m_Owner = nullptr;
}

void cZIR2TouchHandler::SendTouchEvent(const sTouchInfo& touch, Qv::u32 type)
{
    sTouchEventData event;
    event.m_Flags = touch.m_Primary ? 0 : sTouchEventData::FlagNotPrimary;
    event.m_TouchId = Qv::u32(touch.m_Touch.id);
    event.m_Type = type;
    event.m_X = ToPixels(touch.m_Touch.x, m_Width);
    event.m_Y = ToPixels(touch.m_Touch.y, m_Height);
    if (touch.m_Owner) {
        touch.m_Owner->OnTouchEvent(event);
        return;
    }
    if (!m_Layers)
        return;
    // The last layer has the highest priority, and the first one to return true keeps the event
    // from the rest.
    for (int i = m_Layers->getCount() - 1; i >= 0; --i) {
        cGUILayer* layer = (*m_Layers)[i].get();
        if (layer && layer->HandleInput() && layer->OnTouchEvent(event))
            return;
    }
}

// Returns whether a receiver set FlagClaimed in the event. Unlike a touch event, a gesture without
// an owner goes to every layer that handles input, even after one has claimed it.
bool cZIR2TouchHandler::SendGesture(const sGestureInfo& gesture, Qv::u32 type, Qv::u32 flags)
{
    sGestureData event;
    event.m_TouchId = Qv::u32(gesture.m_TouchId);
    event.m_Type = type;
    event.m_Reserved = gesture.m_Reserved;
    event.m_Flags = flags;
    event.m_X = ToPixels(gesture.m_X, m_Width);
    event.m_Y = ToPixels(gesture.m_Y, m_Height);
    event.m_DeltaX = gesture.m_DeltaX;
    event.m_DeltaY = gesture.m_DeltaY;
    if (gesture.m_Owner) {
        gesture.m_Owner->OnGesture(event);
    } else if (m_Layers) {
        for (int i = m_Layers->getCount() - 1; i >= 0; --i) {
            cGUILayer* layer = (*m_Layers)[i].get();
            if (layer && layer->HandleInput())
                layer->OnGestureEvent(event);
        }
    }
    return (event.m_Flags & sGestureData::FlagClaimed) != 0;
}

void cZIR2TouchHandler::SendDirectional(const sGestureInfo& gesture, Qv::u32 type)
{
    if (!SendGesture(gesture, type))
        SendGesture(gesture, GESTURE_MOVE);
}

void cZIR2TouchHandler::OnGestureStart(const Qv::Gamepad::Touch& touch)
{
    sGestureInfo& gesture = m_Gestures.add();
    gesture = sGestureInfo();
    gesture.m_TouchId = touch.id;
    gesture.m_X = gesture.m_StartX = touch.x;
    gesture.m_Y = gesture.m_StartY = touch.y;
    gesture.m_StartTime = Now();
    SendGesture(m_Gestures.last(), GESTURE_DOWN);
}

void cZIR2TouchHandler::UpdateGesture(int index, float x, float y)
{
    if (index < 0 || index >= m_Gestures.getCount())
        return;
    sGestureInfo& gesture = m_Gestures[index];
    switch (gesture.m_State) {
    case StateScroll:
        UpdateScrollGesture(gesture, x, y);
        return;
    case StateFlick:
        UpdateFlickGesture(gesture, x, y);
        return;
    default:
        break;
    }
    // Measured from the start point, not the last frame, so a slow drag also leaves the undecided
    // state. With the initial thresholds a distance of 0.003 gives a scroll and 0.02 a flick.
    const float d = std::hypot(x - gesture.m_StartX, y - gesture.m_StartY);
    if (d > gFlickStartTreshold) {
        // The stored position is still the start point, so the first flick delta covers the whole
        // way moved.
        gesture.m_State = StateFlick;
        gesture.m_Kind = 5;
        UpdateFlickGesture(gesture, x, y);
    } else if (d > gScrollStartTreshold) {
        gesture.m_State = StateScroll;
        gesture.m_Kind = 2;
        // The scroll counts from here: its first delta is zero, and the way covered so far is not
        // sent.
        gesture.m_X = x;
        gesture.m_Y = y;
        UpdateScrollGesture(gesture, x, y);
    }
}

void cZIR2TouchHandler::UpdateScrollGesture(sGestureInfo& gesture, float x, float y)
{
    // Old minus new: a finger moving right from 0.50 to 0.52 gives -0.02.
    const float dx = gesture.m_X - x;
    const float dy = gesture.m_Y - y;
    if (std::hypot(dx, dy) < gScrollTreshold) {
        // The accepted position stays, so slow movement adds up.
        SendGesture(gesture, GESTURE_HOLD);
        return;
    }
    gesture.m_X = x;
    gesture.m_Y = y;
    gesture.m_DeltaX = dx;
    gesture.m_DeltaY = dy;
    SendMove(gesture, dx, dy, 2, kScrollLockRatio, gScrollTreshold);
}

void cZIR2TouchHandler::UpdateFlickGesture(sGestureInfo& gesture, float x, float y)
{
    const float dx = gesture.m_X - x;
    const float dy = gesture.m_Y - y;
    const float d = std::hypot(dx, dy);
    if (d < gScrollTreshold && (gesture.m_Kind == 6 || gesture.m_Kind == 7))
        SendGesture(gesture, GESTURE_HOLD);
    if (d > kFlickMinMove) {
        if (d < gFlickTreshold || Now() - gesture.m_StartTime > kFlickMaxMilliseconds) {
            // Too slow for a flick: it goes on as a scroll with its lock.
            gesture.m_State = StateScroll;
            // Kinds 5, 6 and 7 become 2, 3 and 4. The stored position is left alone so that
            // UpdateScrollGesture measures this same step.
            gesture.m_Kind = gesture.m_Kind == 6 ? 3 : gesture.m_Kind == 7 ? 4 : 2;
            UpdateScrollGesture(gesture, x, y);
            return;
        }
        gesture.m_X = x;
        gesture.m_Y = y;
        gesture.m_DeltaX = dx;
        gesture.m_DeltaY = dy;
    }
    SendMove(gesture, dx, dy, 5, kFlickLockRatio, gFlickTreshold);
}

void cZIR2TouchHandler::SendMove(sGestureInfo& gesture, float dx, float dy, Qv::s16 freeKind, float ratio,
                                 float threshold)
{
    // The kinds follow each other: free, horizontal, vertical.
    switch (gesture.m_Kind - freeKind) {
    // Only a free gesture can take a direction here; once locked, it keeps its axis even if the
    // finger turns.
    case 0:
        if (LocksHorizontally(dx, dy, ratio)) {
            gesture.m_Kind = Qv::s16(freeKind + 1);
            SendDirectional(gesture, GESTURE_MOVE_H);
        } else if (LocksVertically(dx, dy, ratio)) {
            gesture.m_Kind = Qv::s16(freeKind + 2);
            SendDirectional(gesture, GESTURE_MOVE_V);
        } else {
            SendGesture(gesture, GESTURE_MOVE);
        }
        return;
    case 1:
        if (std::fabs(dx) > threshold)
            SendDirectional(gesture, GESTURE_MOVE_H);
        else
            SendGesture(gesture, GESTURE_MOVE);
        return;
    case 2:
        if (std::fabs(dy) > threshold)
            SendDirectional(gesture, GESTURE_MOVE_V);
        else
            SendGesture(gesture, GESTURE_MOVE);
        return;
    default:
        return;
    }
}

void cZIR2TouchHandler::OnGestureEnd(int index)
{
    if (index < 0 || index >= m_Gestures.getCount())
        return;
    const sGestureInfo& gesture = m_Gestures[index];
    // A touch that never left the undecided state is a tap, however long it was held. A flick
    // sends its kind (5, 6 or 7) as the event type.
    Qv::u32 type = GESTURE_TAP;
    if (gesture.m_State == StateScroll)
        type = GESTURE_SCROLL_END;
    else if (gesture.m_State == StateFlick)
        type = Qv::u32(gesture.m_Kind);
    SendGesture(gesture, type, sGestureData::FlagFinal);
    m_Gestures.removeAt(index);
}

} // namespace GUI

/*
 * Follows one touch over an area and turns it into a value and a speed. The base class holds the
 * tracking: a gesture's down stores the start, a move that passes the filter makes it a drag and
 * claims the event, and a flick or scroll end clears it. The derived classes supply the hit tests:
 * cGUITouchArea crosses the event's ray with a movie node's plane, cGUISimpleTouchArea compares
 * pixels. The handler must already hold the touch in m_TouchId when the down arrives, or its moves
 * are ignored.
 */
#include "GUI/Components/GUITouchArea.h"

#include <algorithm>
#include <cmath>

#include "base/format.h"

#include "GUI/Components/ComponentMotion.h"
#include "GUI/Components/TouchHit.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "scene/transformablekinds.h"

namespace {

using GUIComponents::GestureClaimed;

// The share of its speed a drag keeps when the finger holds still, and the
// speed below which it stops.
constexpr float HoldDamping = 0.3f;
constexpr float StillSpeed = 1e-5f;

// Parallel within this, a ray does not cross an area's plane.
constexpr float PlaneEpsilon = 1e-5f;

using GUIComponents::HitLimit;

// Size 0 stands for an area without a usable rectangle; the share is then 0 instead of a division
// by zero.
float Ratio(float value, float size) { return size > 0.0f ? value / size : 0.0f; }

using GUIComponents::Clamp01;

} // namespace

// ---------------------------------------------------------------------------
// cGUITouchAreaBase

cGUITouchAreaBase::~cGUITouchAreaBase()
{
    // The lock may have been switched off during the drag: whatever the
    // setting now, a dragging area may still be a touch's owner.
    if (m_Dragging)
        GUI::gGUI.GetInput().RemoveTouchInputOwner(this);
}

// Ends the tracking and gives the touch free. m_Value goes back to zero, but m_Speed is kept until
// the next StartTracking and can still be read after the drag.
void cGUITouchAreaBase::InvalidateTouch()
{
    if (m_LockTouch)
        GUI::gGUI.GetInput().RemoveTouchInputOwner(this);
    m_Dragging = false;
    m_GestureTouchId = -1;
    m_Value = Qv::Point2_float();
    GUI::cGUITouchInputHandler::InvalidateTouch();
}

void cGUITouchAreaBase::OnTouchEnter(int) {}

void cGUITouchAreaBase::OnTouchLeave(int touchId)
{
    if (touchId == m_GestureTouchId && touchId != -1)
        InvalidateTouch();
}

void cGUITouchAreaBase::OnGesture(GUI::sGestureData& event)
{
    const int id = static_cast<int>(event.m_TouchId);
    switch (event.m_Type) {
    case GUI::GESTURE_DOWN:
        // A second finger cannot take over while one gesture is tracked.
        if (m_GestureTouchId == -1 && m_TouchId != -1 && id == m_TouchId)
            StartTracking(event);
        break;
    // The move must belong to the tracked touch. One that another receiver has claimed is skipped,
    // so that one finger does not drag two areas.
    case GUI::GESTURE_MOVE:
    case GUI::GESTURE_MOVE_H:
    case GUI::GESTURE_MOVE_V:
        // Filter 0 follows event 2, filter 1 event 3, filter 2 event 4.
        if (event.m_Type == static_cast<Qv::u32>(m_Filter) + GUI::GESTURE_MOVE && (event.m_Flags & GestureClaimed) == 0 &&
            m_TouchId != -1 && id == m_TouchId && id == m_GestureTouchId)
            UpdateTracking(event);
        break;
    case GUI::GESTURE_FLICK:
    case GUI::GESTURE_SCROLL_END:
        if (m_GestureTouchId != -1 && id == m_GestureTouchId) {
            // Tested before InvalidateTouch clears m_Dragging. A touch that did not become a drag
            // leaves the gesture unclaimed for other receivers.
            if (m_Dragging)
                event.m_Flags |= GestureClaimed;
            InvalidateTouch();
            OnTouchLeave(id);
        }
        break;
    case GUI::GESTURE_HOLD:
        if (m_Dragging) {
            // Each hold event keeps 0.3 of the speed: 0.01 becomes 0.003, then 0.0009. Once a
            // component is at or below 1e-5, the next hold sets it to exactly 0.
            m_Speed.x = std::fabs(m_Speed.x) <= StillSpeed ? 0.0f : m_Speed.x * HoldDamping;
            m_Speed.y = std::fabs(m_Speed.y) <= StillSpeed ? 0.0f : m_Speed.y * HoldDamping;
        }
        break;
    default:
        break;
    }
}

bool cGUITouchAreaBase::HitTest(const GUI::sGestureData& event, Qv::Point2_float& local) const
{
    if (m_3DCheck) {
        Qv::Point3_float world;
        if (!CheckTouch(event, world))
            return false;
        local = Qv::Point2_float(world.x, world.y);
        return true;
    }
    return CheckTouch(event, local);
}

Qv::Point2_float cGUITouchAreaBase::ValueAt(const Qv::Point2_float& local, bool start) const
{
    // On an area of 200 by 100, a drag from (-50, 0) to (50, 25) gives (0.5, 0.25) as relative,
    // (100, 25) as offset, (50, 25) as position and (150 / 200, 75 / 100) = (0.75, 0.75) as
    // normalized. Relative and offset values are not clamped and can be negative.
    const float w = GetAreaWidth();
    const float h = GetAreaHeight();
    switch (m_Type) {
    case eType_Relative:
        if (start)
            return Qv::Point2_float();
        return Qv::Point2_float(Ratio(local.x - m_Start.x, w), Ratio(local.y - m_Start.y, h));
    case eType_Normalized:
        // Kept within 0..1 from the start on: a gesture's hit is the area's
        // plane, which reaches beyond the area.
        return Qv::Point2_float(Clamp01(Ratio(local.x + w * 0.5f, w)), Clamp01(Ratio(local.y + h * 0.5f, h)));
    case eType_Offset:
        if (start)
            return Qv::Point2_float();
        return local - m_Start;
    case eType_Position:
    default:
        return local;
    }
}

void cGUITouchAreaBase::StartTracking(GUI::sGestureData& event)
{
    Qv::Point2_float local;
    if (!HitTest(event, local))
        return;
    // Reached just after a hit: a down that misses leaves the id at -1, and its moves are ignored.
    // Dragging begins with the first accepted move.
    m_GestureTouchId = static_cast<int>(event.m_TouchId);
    m_Start = local;
    m_Value = ValueAt(local, true);
    m_Speed = Qv::Point2_float();
    m_Dragging = false;
}

void cGUITouchAreaBase::UpdateTracking(GUI::sGestureData& event)
{
    Qv::Point2_float local;
    if (!HitTest(event, local))
        return;
    // Tested before m_Dragging is set, so that ownership is taken once, at the start of the drag.
    if (!m_Dragging && m_LockTouch)
        GUI::gGUI.GetInput().SetTouchInputOwner(static_cast<int>(event.m_TouchId), this);
    m_Dragging = true;
    const Qv::Point2_float old = m_Value;
    m_Value = ValueAt(local, false);
    // The change per move event, not per second, in the units of the value.
    m_Speed = m_Value - old;
    event.m_Flags |= GestureClaimed;
}

float cGUITouchAreaBase::IntersectSegmentPlane(const Qv::Point3_float& origin, const Qv::Vector3_float& vector,
                                               const Qv::Point3_float& planePoint, const Qv::Vector3_float& normal,
                                               float epsilon)
{
    // Solves origin + t * vector for the plane. From z = 10 with vector z = -20 to the plane z = 0
    // with normal z = 1, along is -20 and distance -10, so t = 0.5. The result 2 means a miss,
    // since hits lie in 0..1. The normal's length cancels out of t but scales the epsilon test.
    const float along = vector.x * normal.x + vector.y * normal.y + vector.z * normal.z;
    if (!(std::fabs(along) >= epsilon))
        return 2.0f;
    const float distance = (planePoint.x - origin.x) * normal.x + (planePoint.y - origin.y) * normal.y +
                           (planePoint.z - origin.z) * normal.z;
    const float t = distance / along;
    if (!(t >= 0.0f && t <= 1.0f))
        return 2.0f;
    return t;
}

// ---------------------------------------------------------------------------
// cGUITouchArea

namespace {

// The rectangle an area node takes touches on: a rectangle area's, or the
// rectangle a clip area clips to (a scrolling text takes its drags on the
// box that clips it). Null for other nodes, and while the node is hidden.
const Qv::Fp::Transformable_MaxRectangle* AreaRectangle(const cGUIQVMovieNodeOwner& area)
{
    const cGUIQVMovieNode* node = area.IsValid() ? area.GetNode() : nullptr;
    if (!node)
        return nullptr;
    switch (node->GetType()) {
    case eGUIMovieNode_RectangleArea:
        return static_cast<const cGUIQVRectangleAreaNode*>(node)->GetRectangle();
    case eGUIMovieNode_ClipArea:
        return static_cast<const cGUIQVClipAreaNode*>(node)->GetRectangle();
    default:
        return nullptr;
    }
}

bool TakesTouches(const cGUIQVMovieNode* node)
{
    // Must accept the same node types as AreaRectangle, or Init would bind a node that has no
    // rectangle to hit.
    return node && (node->GetType() == eGUIMovieNode_RectangleArea || node->GetType() == eGUIMovieNode_ClipArea);
}

} // namespace

void cGUITouchArea::Init(const Qv::SharedPointer<cGUIQVMovie>& movie, cGUIQVMovieNode* areaNode, eFilters filter,
                         eTypes type)
{
    m_Filter = filter;
    m_Type = type;
    if (!TakesTouches(areaNode)) {
        GUI::log_gui.log_(Qv::LogError, "GUI touch area: %n is no rectangle area or clip area node, the area takes no touch",
                          areaNode ? Qv::PureString(areaNode->GetName()) : Qv::PureString("(no node)"));
        m_Area.Invalidate();
        return;
    }
    m_Area.Set(movie, areaNode);
}

float cGUITouchArea::GetAreaWidth() const
{
    const Qv::Fp::Transformable_MaxRectangle* rectangle = AreaRectangle(m_Area);
    // The extent before the world matrix is applied, in the same units as the local hit from
    // CheckTouch.
    return rectangle ? rectangle->m_extentX : 0.0f;
}

float cGUITouchArea::GetAreaHeight() const
{
    const Qv::Fp::Transformable_MaxRectangle* rectangle = AreaRectangle(m_Area);
    return rectangle ? rectangle->m_extentY : 0.0f;
}

float cGUITouchArea::PlaneHit(const float origin[3], const float direction[3]) const
{
    const Qv::Fp::Transformable_MaxRectangle* rectangle = AreaRectangle(m_Area);
    if (!rectangle)
        return 2.0f;
    const Qv::Matrix_float& world = rectangle->getWorldMatrix();
    // The two axes span the plane and their cross product is its normal; elements 12 to 14 are a
    // point on it. The plane has no edges, so a hit may lie outside the rectangle.
    const Qv::Vector3_float axisX(world[0], world[1], world[2]);
    const Qv::Vector3_float axisY(world[4], world[5], world[6]);
    return IntersectSegmentPlane(Qv::Point3_float(origin[0], origin[1], origin[2]),
                                 Qv::Vector3_float(direction[0], direction[1], direction[2]),
                                 Qv::Point3_float(world[12], world[13], world[14]), axisX.cross(axisY), PlaneEpsilon);
}

bool cGUITouchArea::CheckTouch(const GUI::sTouchEventData& event) const
{
    const Qv::Fp::Transformable_MaxRectangle* rectangle = AreaRectangle(m_Area);
    if (!rectangle)
        return false;
    // A drag that owns its touch goes on wherever the finger is over the
    // area's plane.
    if (m_LockTouch && m_TouchId != -1 && static_cast<int>(event.m_TouchId) == m_TouchId &&
        event.m_Type != TouchProbe)
        return PlaneHit(event.m_RayOrigin, event.m_RayDirection) <= 1.0f;
    // A touch not held yet, a probe, or an area without the lock must hit the rectangle itself.
    return rectangle->intersectSegmentMin(
               Qv::Point3_float(event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]),
               Qv::Vector3_float(event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2])) <
           HitLimit;
}

bool cGUITouchArea::CheckTouch(const GUI::sGestureData& event, Qv::Point2_float& local) const
{
    // Tests the plane and not the rectangle, so a drag past the edge keeps giving positions, for
    // instance x = 120 on an area 200 wide.
    const float t = PlaneHit(event.m_RayOrigin, event.m_RayDirection);
    if (t > 1.0f)
        return false;
    // PlaneHit found the rectangle.
    Qv::Matrix_float inverse;
    AreaRectangle(m_Area)->getWorldMatrix().getInverse(inverse);
    const Qv::Point3_float at = inverse.transformPoint(Qv::Point3_float(event.m_RayOrigin[0] + t * event.m_RayDirection[0],
                                                                        event.m_RayOrigin[1] + t * event.m_RayDirection[1],
                                                                        event.m_RayOrigin[2] + t * event.m_RayDirection[2]));
    // A mirrored area turns the hit by 180 degrees: (30, -10) becomes (-30, 10).
    local = m_Mirrored ? Qv::Point2_float(-at.x, -at.y) : Qv::Point2_float(at.x, at.y);
    return true;
}

bool cGUITouchArea::CheckTouch(const GUI::sGestureData& event, Qv::Point3_float& world) const
{
    const float t = PlaneHit(event.m_RayOrigin, event.m_RayDirection);
    if (t > 1.0f)
        return false;
    world = Qv::Point3_float(event.m_RayOrigin[0] + t * event.m_RayDirection[0],
                             event.m_RayOrigin[1] + t * event.m_RayDirection[1],
                             event.m_RayOrigin[2] + t * event.m_RayDirection[2]);
    return true;
}

// ---------------------------------------------------------------------------
// cGUISimpleTouchArea

void cGUISimpleTouchArea::Init(int left, int top, int width, int height, eFilters filter, eTypes type)
{
    m_Left = left;
    m_Top = top;
    m_Width = width;
    m_Height = height;
    m_Filter = filter;
    m_Type = type;
}

namespace {

// Inside the pixel rectangle, edges included; the offsets are computed wide
// so that no position overflows.
bool InsideRectangle(long long x, long long y, long long left, long long top, long long width, long long height)
{
    const long long dx = x - left;
    const long long dy = y - top;
    // With left 10 and width 100, x from 10 to 110 is inside, which is 101 columns. A negative
    // size contains no point.
    return dx >= 0 && dx <= width && dy >= 0 && dy <= height;
}

} // namespace

bool cGUISimpleTouchArea::CheckTouch(const GUI::sTouchEventData& event) const
{
    return InsideRectangle(event.m_X, event.m_Y, m_Left, m_Top, m_Width, m_Height);
}

bool cGUISimpleTouchArea::CheckTouch(const GUI::sGestureData& event, Qv::Point2_float& local) const
{
    // Outside the rectangle UpdateTracking gets no hit, so the value stands still until the finger
    // returns, even with the lock set.
    if (!InsideRectangle(event.m_X, event.m_Y, m_Left, m_Top, m_Width, m_Height))
        return false;
    // Measured from the centre, as for node areas: with left 100 and width 200, x = 250 gives 250
    // - 100 - 100 = 50. The y axis keeps the direction of the pixel rows.
    local = Qv::Point2_float(static_cast<float>(static_cast<double>(event.m_X) - m_Left - m_Width * 0.5),
                             static_cast<float>(static_cast<double>(event.m_Y) - m_Top - m_Height * 0.5));
    return true;
}

// A pixel rectangle has no world position, so with m_3DCheck set HitTest fails and no tracking
// starts.
bool cGUISimpleTouchArea::CheckTouch(const GUI::sGestureData&, Qv::Point3_float&) const { return false; }

/*
 * Moves a content block vertically behind a window by writing a vertical offset into its model
 * node. Button, touch and gesture callbacks mostly set up a state, a speed and a target, and
 * Update then moves the content frame by frame as it is dragged, scrolled by a button or coasting.
 * SetupNodes has to bind the nodes before Activate, which measures the heights and fixes the range
 * from m_Top to m_Bottom. A larger offset shows content further down. Each change of position ends
 * in SetScrollPos, and a content that fits leaves the state machine untouched.
 */
#include "TOV_GUI/Components/ScrollableScreenComponent.h"

#include <algorithm>
#include <cmath>

#include "base/format.h"

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "TOV_GUI/GUIHelpers.h"

namespace {

// A coast is at rest this close to its target or its speed.
constexpr float RestTolerance = 0.001f;
// A touch ray hits the window below this segment parameter.
using TOVGUIHelpers::HitLimit;

// The touch handler is a member of the component, so the cast has to yield that member's address.
// Null is answered first, because taking a member's address from a null component would give a bad
// pointer that is not null.
cObjectPtr CastToTouchArea(cObjectPtr object)
{
    if (!object.m_Object)
        return cObjectPtr();
    GUI::cGUITouchInputHandler* area = &static_cast<cScrollableScreenComponent*>(object.m_Object)->m_TouchNode;
    return cObjectPtr(area, &GUI::cGUITouchInputHandler::s_ClassRTI);
}

// The node type is tested before the static_cast, so an unbound owner or another kind of node
// gives null, which callers take as nothing to move.
cGUIQVModelNode* ModelOf(const cGUIQVMovieNodeOwner& owner)
{
    return owner.IsValid() && owner.GetNode()->GetType() == eGUIMovieNode_Model
               ? static_cast<cGUIQVModelNode*>(owner.GetNode())
               : nullptr;
}

float AreaHeight(const cGUIQVMovieNodeOwner& owner)
{
    const cGUIQVRectangleAreaNode* area = owner.IsValid() ? owner.AsArea() : nullptr;
    return area ? area->GetHeight() : 0.0f;
}

} // namespace

// ---------------------------------------------------------------------------
// cScrollableScreenTouchArea

bool cScrollableScreenTouchArea::OnTouchEvent(GUI::sTouchEventData& event)
{
    // Both calls run before their results are joined; a single || expression would skip the area's
    // tracking whenever the window answered true. The window goes first, so its IsDragging test
    // sees the state left by earlier events.
    const bool window = m_Component && m_Component->OnTouchEvent(event);
    const bool area = cGUITouchArea::OnTouchEvent(event);
    return window || area;
}

void cScrollableScreenTouchArea::OnTouchEnter(int touchId)
{
    cGUITouchArea::OnTouchEnter(touchId);
    if (m_Component)
        m_Component->OnFocused();
}

void cScrollableScreenTouchArea::OnGesture(GUI::sGestureData& event)
{
    cGUITouchArea::OnGesture(event);
    if (m_Component)
        m_Component->OnGesture(event);
}

// ---------------------------------------------------------------------------
// cScrollableScreenComponent

RTI_DEFINE_CLASS_NAMED(cScrollableScreenComponent, "cScrollableScreenComponent", tClassRTI)

void cScrollableScreenComponent::InitClass(cClassRTIBase* rti, cScrollableScreenComponent* p)
{
    rti->AddParent<cBasicGUIComponent>(p);
    rti->AddInterface(new cInterfaceDefinitionBase(GUI::cGUITouchInputHandler::s_ClassRTI, &CastToTouchArea,
                                                   cClassRTIBase::MemberOffset(p)));
}

cScrollableScreenComponent::cScrollableScreenComponent() : m_ScrollBarTarget(this) { m_TouchNode.SetComponent(this); }

cScrollableScreenComponent::cScrollableScreenComponent(GUI::cGUIComponentGroup* group,
                                                       const Qv::SharedPointer<cGUIQVMovie>& movie,
                                                       const Qv::PureString& path, int id)
    : tBasicNavComponent(group, movie, path, id), m_ScrollBarTarget(this)
{
    m_TouchNode.SetComponent(this);
}

cScrollableScreenComponent::~cScrollableScreenComponent() = default;

// --- nodes -------------------------------------------------------------------

void cScrollableScreenComponent::InitTouchArea()
{
    // The filter limits tracking to vertical movement. Without a window the area is invalidated,
    // so it keeps no hold on a node bound earlier.
    if (m_Window.IsValid())
        m_TouchNode.Init(m_Window.GetMovie(), m_Window.GetNode(), cGUITouchAreaBase::eFilter_Vertical,
                         cGUITouchAreaBase::eType_Relative);
    else
        m_TouchNode.m_Area.Invalidate();
}

void cScrollableScreenComponent::PostInitialize()
{
    m_Scroller.SetAcceleration(Acceleration);
    m_Scroller.SetDeceleration(Deceleration);
    m_Scrollable = false;
    m_Range = 0.0f;
    m_Bottom = 0.0f;
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    // Activate measures against m_Top, so it has to be set by then. Without a parameter holder the
    // top is 0.
    m_Top = holder && holder->IsRunningOnTVDevice() ? TVTop : 0.0f;
    SetupNodes();
}

void cScrollableScreenComponent::SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    tBasicNavComponent::SetMovie(movie);
    InitTouchArea();
}

void cScrollableScreenComponent::SetupNodes()
{
    const auto bind = [this](cGUIQVMovieNodeOwner& owner, const char* name) {
        // Clearing first means a failed lookup leaves the owner unbound instead of pointing at its
        // former node.
        owner.Invalidate();
        if (cGUIQVMovieNode* node = m_Owner.IsValid() ? m_Owner.FindNodeByName(Qv::PureString(name)) : nullptr)
            owner.Set(m_Owner.GetMovie(), node);
        return owner.IsValid();
    };
    m_Spare.Invalidate();
    const char* missing = nullptr;
    // Any node type will do here, since SetScrollPos tests the type itself. Later checks overwrite
    // the name, so with both "ClipArea" and "Content" missing the log names "Content".
    if (!bind(m_ClipArea, "ClipArea"))
        missing = "ClipArea";
    if (!bind(m_Window, "ContentWindow") || m_Window.GetNode()->GetType() != eGUIMovieNode_RectangleArea)
        missing = "ContentWindow";
    if (!bind(m_ContentArea, "Content.Area") || m_ContentArea.GetNode()->GetType() != eGUIMovieNode_RectangleArea)
        missing = "Content.Area";
    if (!bind(m_Content, "Content") || !ModelOf(m_Content))
        missing = "Content";
    m_Usable = missing == nullptr;
    if (!m_Usable) {
        if (m_Owner.IsValid())
            GUI::log_gui.log_(Qv::LogWarning,
                              "GUI scrollable window at \"%n\": no usable node \"%n\", the window stays inert",
                              GetNodePath(), Qv::PureString(missing));
        // The four nodes are kept together or not at all. Once they are dropped, the heights read
        // 0, ModelOf gives null and InitTouchArea lets go of the window.
        m_ClipArea.Invalidate();
        m_Window.Invalidate();
        m_ContentArea.Invalidate();
        m_Content.Invalidate();
    }
    InitTouchArea();
}

// --- life cycle ----------------------------------------------------------------

float cScrollableScreenComponent::WindowHeight() const { return AreaHeight(m_Window); }

float cScrollableScreenComponent::ContentHeight() const { return AreaHeight(m_ContentArea); }

float cScrollableScreenComponent::GetPosition() const
{
    // Element 13 of the matrix is the vertical translation, the same one SetScrollPos writes.
    const cGUIQVModelNode* content = ModelOf(m_Content);
    return content && content->HasOffset() ? content->GetOffsetMatrix().m[13] : m_Top;
}

void cScrollableScreenComponent::ClearButtonScroll()
{
    m_Direction = eDirection_None;
    m_StepPending = false;
    m_HeldButton = -1;
}

void cScrollableScreenComponent::Activate()
{
    m_Flags |= FlagActive;
    if (!m_Usable)
        return;
    m_TouchNode.Activate();
    ClearButtonScroll();
    m_State = eState_Idle;
    m_Scroller.SetPosition(GetPosition());
    const float content = ContentHeight();
    const float window = WindowHeight();
    // With a window of 5 and a content of 8, a top of 0 gives range 3 and bottom 3. A top of 1.8
    // gives range 1.2 and again bottom 3, as the bottom is always content minus window. A content
    // of 5.04 at top 0 stays within the excess and does not scroll.
    if (content - m_Top > window + ScrollableExcess) {
        m_Scrollable = true;
        m_Range = content - m_Top - window;
        m_Bottom = m_Range + m_Top;
    } else {
        m_Scrollable = false;
        m_Range = 0.0f;
        m_Bottom = 0.0f;
    }
    // Each activation starts at the top again, wherever the content stood before.
    SetScrollPos(m_Top);
}

void cScrollableScreenComponent::Deactivate()
{
    m_Flags &= ~FlagActive;
    m_TouchNode.Deactivate();
}

void cScrollableScreenComponent::Deactivated()
{
    m_Flags &= ~(FlagActive | FlagFocused);
    m_TouchNode.Deactivate();
}

void cScrollableScreenComponent::SetScrollPos(float position)
{
    cGUIQVModelNode* content = ModelOf(m_Content);
    if (!content)
        return;
    Qv::Matrix_float offset = Qv::Matrix_float::identity;
    offset.m[13] = position;
    content->SetOffsetMatrix(offset);
    content->ValidateWorldMatrix();
    // The clip area needs no validity check: SetupNodes binds all four nodes or none, so a bound
    // content implies a bound clip area. A node of another type still lets the content move, but
    // sets no border.
    if (m_ClipArea.GetNode()->GetType() == eGUIMovieNode_ClipArea) {
        static_cast<cGUIQVClipAreaNode*>(m_ClipArea.GetNode())->OnWorldMatrixChanged();
        m_Content.SetWorldBorder(m_ClipArea, 0);
    }
}

// --- scrolling -------------------------------------------------------------------

void cScrollableScreenComponent::AimAtEnd()
{
    // A maximum speed of 0 is what makes the scroller brake. The target follows the sign of the
    // speed, so m_Speed has to be set before this call; a speed of 0 picks the top.
    m_Scroller.m_MaxSpeed = 0.0f;
    m_Scroller.m_Target = m_Scroller.m_Speed > 0.0f ? m_Bottom : m_Top;
}

void cScrollableScreenComponent::StartDrag()
{
    // The start is the offset actually shown, so a touch that catches a coast takes over without a
    // jump. The first touch value is only a reference for the next DragStep.
    m_DragPosition = GetPosition();
    m_LastTouch = m_TouchNode.GetValue().y;
    m_State = eState_Dragging;
}

void cScrollableScreenComponent::DragStep()
{
    const float value = m_TouchNode.GetValue().y;
    // The touch value is scaled to the window: from 0.2 to 0.3 in a window of 5 moves the content
    // by 0.5 at top 0, and by 0.32 at top 1.8.
    m_DragPosition += (WindowHeight() - m_Top) * (value - m_LastTouch);
    m_LastTouch = value;
    // The stored position itself is clamped, so pulling past an end builds up no excess and
    // turning back moves the content at once.
    m_DragPosition = std::clamp(m_DragPosition, m_Top, m_Bottom);
    SetScrollPos(m_DragPosition);
}

void cScrollableScreenComponent::Fling()
{
    // Dragging bypasses the scroller, so it is loaded with the drag's position here. In a window
    // of 5, a touch speed of 0.01 becomes 5 * 0.01 * 33 = 1.65.
    m_Scroller.m_Position = m_DragPosition;
    m_Scroller.m_Speed = WindowHeight() * m_TouchNode.GetSpeed().y * FlingFactor;
    AimAtEnd();
    m_State = eState_Coasting;
}

void cScrollableScreenComponent::CoastStep(float dt, bool stopWhenSlow)
{
    m_Scroller.Update(dt);
    // Running past an end stops the coast there instead of leaving speed that would push further
    // out.
    if (m_Scroller.m_Position < m_Top || m_Scroller.m_Position > m_Bottom) {
        m_Scroller.m_Position = std::clamp(m_Scroller.m_Position, m_Top, m_Bottom);
        m_Scroller.m_Speed = 0.0f;
    }
    // AimAtEnd has set m_MaxSpeed to 0, so the second test means nearly standing still. The state
    // turns idle before the last position is written; idle frames write nothing.
    if (std::fabs(m_Scroller.m_Position - m_Scroller.m_Target) < RestTolerance ||
        (stopWhenSlow && std::fabs(m_Scroller.m_Speed - m_Scroller.m_MaxSpeed) < RestTolerance))
        m_State = eState_Idle;
    SetScrollPos(m_Scroller.m_Position);
}

void cScrollableScreenComponent::ButtonStep(float dt)
{
    // The flag is the sign that the button is still held: OnButtonEvent sets it on each held event
    // and it is used up here. An update with no such event since the previous one counts as a
    // release, so held events have to arrive at least once per update.
    if (m_StepPending) {
        m_StepPending = false;
        m_Scroller.m_Target = m_Direction == eDirection_Up ? m_Top : m_Bottom;
    } else {
        // Let go: it brakes to rest from here.
        ClearButtonScroll();
        m_State = eState_Coasting;
        AimAtEnd();
    }
    m_Scroller.Update(dt);
    SetScrollPos(m_Scroller.m_Position);
}

void cScrollableScreenComponent::Update(float dt)
{
    // This comes before the scrollable test, so components inside a content that fits still get
    // their touch updates.
    m_InnerTouch.Update(dt);
    if (!m_Scrollable)
        return;
    const bool held = m_TouchNode.IsProcessing();
    switch (m_State) {
    case eState_Idle:
        if (held)
            StartDrag();
        break;
    case eState_Dragging:
        if (held) {
            DragStep();
        } else {
            // The coast takes its first step in the same update as the release, so the content
            // does not stand still for a frame.
            Fling();
            CoastStep(dt, true);
        }
        break;
    case eState_ButtonScrolling:
        if (held) {
            // A touch overrides the button. With the direction cleared, a button still held after
            // the release is taken as a new scroll.
            ClearButtonScroll();
            AimAtEnd();
            StartDrag();
        } else {
            ButtonStep(dt);
        }
        break;
    case eState_Coasting:
        if (held)
            StartDrag();
        else
            CoastStep(dt, true);
        break;
    default:
        m_State = eState_Idle;
        break;
    }
}

// --- input -----------------------------------------------------------------------

bool cScrollableScreenComponent::OnButtonEvent(GUI::sButtonEventData& event)
{
    if ((event.m_Type & GUI::sButtonEventData::Held) == 0 || m_State == eState_Dragging || !m_Scrollable)
        return false;
    const int button = static_cast<int>(event.m_Button);
    // While one button scrolls, only that button renews the step; the opposite one is refused
    // until ButtonStep has noticed the release.
    if (m_Direction != eDirection_None) {
        if (button != m_HeldButton)
            return false;
        m_StepPending = true;
        return true;
    }
    if (button == GUI::GUI_BUTTON_DOWN)
        m_Direction = eDirection_Down;
    else if (button == GUI::GUI_BUTTON_UP)
        m_Direction = eDirection_Up;
    else
        return false;
    m_HeldButton = button;
    m_State = eState_ButtonScrolling;
    m_StepPending = true;
    // The position is taken from the content because a drag or coast may have moved it. m_Speed is
    // left as it is, so pressing during a coast starts from the coast's speed.
    m_Scroller.m_Position = GetPosition();
    m_Scroller.m_MaxSpeed = ButtonSpeed;
    return true;
}

bool cScrollableScreenComponent::OnTouchEvent(GUI::sTouchEventData& event)
{
    if (CheckTouch(event) && !m_TouchNode.IsDragging())
        m_InnerTouch.OnTouch(event);
    return false;
}

void cScrollableScreenComponent::OnGesture(GUI::sGestureData& event)
{
    m_InnerTouch.OnGesture(event);
    if (event.m_Type != ScrollGesture || (event.m_Flags & GUI::sGestureData::FlagClaimed) != 0 ||
        !m_TouchNode.IsTouchOver(static_cast<int>(event.m_TouchId)))
        return;
    // Claimed before the state is tested, so a gesture over this window is used up even if the
    // content fits or is already moving. Another window of this class that sees the same event
    // later ignores it.
    event.m_Flags |= GUI::sGestureData::FlagClaimed;
    if (m_State != eState_Idle || !m_Scrollable)
        return;
    m_Scroller.m_Position = GetPosition();
    // The factor is negative: a movement of 1 gives speed -6 and aims at the top, while -0.5 gives
    // 3 and aims at the bottom.
    m_Scroller.m_Speed = GestureSpeed * event.m_DeltaY;
    AimAtEnd();
    m_State = eState_Coasting;
}

bool cScrollableScreenComponent::CheckTouch(const GUI::sTouchEventData& event) const
{
    if (!m_Window.IsValid())
        return false;
    const Qv::Point3_float origin{event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]};
    const Qv::Vector3_float direction{event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2]};
    return m_Window.IntersectSegmentMin(origin, direction) < HitLimit;
}

void cScrollableScreenComponent::OnFocused()
{
    // Every entering touch calls this, but only the first one sends the event. The flag is set
    // before the event goes out, so a nested call returns here.
    if (IsFocused())
        return;
    m_Flags |= FlagFocused;
    GenerateEvent(1);
}

void cScrollableScreenComponent::OnFocusLost() { m_Flags &= ~FlagFocused; }

void cScrollableScreenComponent::AddTo(GUI::cGUITouchHandler* handler)
{
    if (handler)
        handler->AddEventHandler(&m_TouchNode);
}

// --- the scroll bar's face -----------------------------------------------------------

void cScrollableScreenComponent::ScrollBar_SetScrollPos(float fraction)
{
    // Expects a fraction from 0 to 1: with top 1.8 and range 1.2, 0.5 gives 2.4. For a content
    // that fits the range is 0, which leaves it at the top.
    const float position = m_Top + fraction * m_Range;
    // The scroller stands there too, so that a coast does not pull back.
    m_Scroller.SetPosition(position);
    SetScrollPos(position);
}

float cScrollableScreenComponent::ScrollBar_GetScrollPos() const
{
    // This test also keeps the division below from meeting a range of 0.
    if (!m_Scrollable || !(m_Range > 0.0f))
        return 0.5f;
    const float p = GetPosition() - m_Top;
    if (p > m_Range)
        return 1.0f;
    if (p < 0.0f)
        return 0.0f;
    return p / m_Range;
}

float cScrollableScreenComponent::ScrollBar_GetScrollRangeSize() const
{
    const float window = WindowHeight();
    if (!m_Scrollable || !(window > 0.0f))
        return 0.0f;
    // With a window of 5 and a range of 3 this gives 1.6.
    return (window + m_Range) / window;
}

/*
 * Lays a text out in its box, works out how far it can scroll, and moves it by drag, held buttons,
 * coasting or scroll bar. SetText measures the text and sets m_Scrollable and m_MaxOffset, on
 * which the scrolling code depends. Update runs one state per frame: drags add up in m_DragOffset,
 * while buttons and coasts move m_Scroller. These paths all end in SetTextOffset, which records
 * m_Offset and places the text. Button events only leave marks that the next Update consumes.
 */
#include "GUI/Components/ScrollableTextComponent.h"

#include <algorithm>
#include <cmath>

#include "base/format.h"
#include "scene/transformablekinds.h"

#include "GUI/GUI.h"
#include "GUI/GUITextCreator.h"
#include "GUI/Components/TouchHit.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"

namespace {

constexpr float ScrollerAcceleration = 15.0f;
constexpr float ScrollerDeceleration = 30.0f;
// The step of the scroll bar's buttons, in GUI units.
constexpr float ButtonStep = 0.4f;
// A release hands the drag's speed per frame over as speed per second.
constexpr float ReleaseSpeedFactor = 33.0f;
// A coast is at rest this close to its target or its speed.
constexpr float RestTolerance = 0.001f;
using GUIComponents::HitLimit;

// Checks the node type before the cast, so an unbound owner or a node of another kind gives null.
// Callers take null as having no text to lay out or move.
cGUIQVTextNode* TextNodeOf(const cGUIQVMovieNodeOwner& owner)
{
    return owner.IsValid() && owner.GetNode()->GetType() == eGUIMovieNode_Text ? owner.AsTextNode() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// cScrollableTextTouchArea

void cScrollableTextTouchArea::OnTouchEnter(int touchId)
{
    cGUITouchArea::OnTouchEnter(touchId);
    if (m_Component)
        m_Component->OnTouchEnter(touchId);
}

void cScrollableTextTouchArea::OnGesture(GUI::sGestureData& event)
{
    cGUITouchArea::OnGesture(event);
    if (m_Component)
        m_Component->OnGesture(event);
}

// ---------------------------------------------------------------------------
// cScrollableTextComponent

namespace {

// The touch handler is a member of the component and not a base class, so the class information
// needs this function to get from one to the other. A null object stays null; otherwise a member
// address would be formed from it.
cObjectPtr CastToTouchArea(cObjectPtr object)
{
    if (!object.m_Object)
        return cObjectPtr();
    GUI::cGUITouchInputHandler* area = &static_cast<cScrollableTextComponent*>(object.m_Object)->m_TouchNode;
    return cObjectPtr(area, &GUI::cGUITouchInputHandler::s_ClassRTI);
}

} // namespace

RTI_DEFINE_CLASS_NAMED(cScrollableTextComponent, "cScrollableTextComponent", tClassRTI)

void cScrollableTextComponent::InitClass(cClassRTIBase* rti, cScrollableTextComponent* p)
{
    rti->AddParent<cBasicGUIComponent>(p);
    rti->AddInterface(new cInterfaceDefinitionBase(GUI::cGUITouchInputHandler::s_ClassRTI, &CastToTouchArea,
                                                   cClassRTIBase::MemberOffset(p)));
}

cScrollableTextComponent::cScrollableTextComponent() : m_ScrollBarTarget(this) { m_TouchNode.SetComponent(this); }

cScrollableTextComponent::cScrollableTextComponent(GUI::cGUIComponentGroup* group,
                                                   const Qv::SharedPointer<cGUIQVMovie>& movie,
                                                   const Qv::PureString& path, const sDescriptor& descriptor, int id)
    : tBasicNavComponent(group, movie, path, id), m_Descriptor(descriptor), m_ScrollBarTarget(this)
{
    // The touch area keeps a plain pointer to this component and forwards touches through it.
    m_TouchNode.SetComponent(this);
}

cScrollableTextComponent::~cScrollableTextComponent() = default;

void cScrollableTextComponent::InitTouchArea()
{
    m_TouchNode.Init(m_ScrollArea.GetMovie(), m_ScrollArea.GetNode(), cGUITouchAreaBase::eFilter_Vertical,
                     cGUITouchAreaBase::eType_Relative);
}

void cScrollableTextComponent::PostInitialize()
{
    m_Scroller.SetAcceleration(ScrollerAcceleration);
    m_Scroller.SetDeceleration(ScrollerDeceleration);
    m_MaxOffset = 0.0f;
    m_TargetMaxOffset = 0.0f;
    m_Scrollable = false;
    SetupNodes();
    // SetupNodes returns before its own InitTouchArea call when the nodes are external, so this
    // call covers that case.
    InitTouchArea();
}

void cScrollableTextComponent::SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    tBasicNavComponent::SetMovie(movie);
    // The touch area was bound with the movie and node of m_ScrollArea, so it is bound again after
    // a movie change.
    InitTouchArea();
}

void cScrollableTextComponent::SetupNodes()
{
    const auto bind = [this](cGUIQVMovieNodeOwner& owner, const char* name) {
        // Clearing first means that a failed lookup leaves the owner empty and not bound to a node
        // from an earlier setup.
        owner.Invalidate();
        if (cGUIQVMovieNode* node = m_Owner.IsValid() ? m_Owner.FindNodeByName(Qv::PureString(name)) : nullptr)
            owner.Set(m_Owner.GetMovie(), node);
        else
            GUI::log_gui.log_(Qv::LogError, "GUI scrollable text at \"%n\": no node \"%n\", the text stays inert",
                              GetNodePath(), Qv::PureString(name));
    };
    bind(m_TextOwner, "Text");
    if (m_TextOwner.IsValid() && !TextNodeOf(m_TextOwner)) {
        GUI::log_gui.log_(Qv::LogError, "GUI scrollable text at \"%n\": \"Text\" is no text node, the text stays inert",
                          GetNodePath());
        // With the owner emptied, TextNodeOf returns null and SetText and SetTextOffset leave the
        // layout alone.
        m_TextOwner.Invalidate();
    }
    // Areas handed over through Init must survive a later SetupNodes, so they are neither cleared
    // nor looked up by name.
    if (m_Descriptor.m_ExternalNodes)
        return;
    bind(m_ClipArea, "ClipArea");
    bind(m_ScrollArea, "ScrollArea");
    InitTouchArea();
}

void cScrollableTextComponent::Init(const cGUIQVMovieNodeOwner& clipArea, const cGUIQVMovieNodeOwner& scrollArea)
{
    m_ClipArea = clipArea;
    m_ScrollArea = scrollArea;
    InitTouchArea();
}

void cScrollableTextComponent::SetText(const Qv::PureString& key, int horizontal, int vertical)
{
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    // Without a parameter holder the text becomes empty, and the old one does not stay on screen.
    SetText(holder ? holder->GetText(key) : Qv::PureUcs2(), horizontal, vertical);
}

void cScrollableTextComponent::SetText(const Qv::PureUcs2& text, int horizontal, int vertical)
{
    // Scrolling ends before the early return below, so a drag, button or coast under way for the
    // old text does not carry on with the new one.
    m_Direction = DirectionNone;
    m_State = StateIdle;
    cGUIQVTextNode* node = TextNodeOf(m_TextOwner);
    cRenderableTextObject* object = node ? node->GetTextObject() : nullptr;
    const Qv::Fp::Transformable_MaxRectangle* rectangle = node ? node->GetRectangle() : nullptr;
    if (!object || !rectangle)
        return;
    if (horizontal == 0)
        horizontal = node->m_HAlign;
    if (vertical == 0)
        vertical = node->m_VAlign;

    // The text is copied because the node may ask for upper case; measuring and drawing then both
    // use this same working copy.
    Qv::u16 buffer[TextCapacity];
    Qv::StaticUcs2 working(buffer, TextCapacity);
    if (node->m_ToUpperCase) {
        GUI::cGUITextCreator::MakeUpper(text, working);
    } else {
        const int count = std::min(text.length(), TextCapacity);
        std::copy(text.units(), text.units() + count, buffer);
        working.setLength(count);
    }

    GUI::cGUITextCreator::sTextInfo info;
    // Measuring comes before the layout because the height decides whether the vertical alignment
    // has to be replaced.
    GUI::gGUI.GetTextCreator().GetTextInfo(
        info, working, node->GetFont(), static_cast<int>(node->GetShownFontSize(node->GetFont())), rectangle->m_extentX,
        rectangle->m_extentY, static_cast<GUI::cGUITextCreator::eAlign>(vertical),
        static_cast<GUI::cGUITextCreator::eAlign>(horizontal), 1.0f, true, node->m_LineSpacing, false);
    const float boxHeight = object->GetBoxHeight();
    // With a box of height 2, a text of height 2.04 counts as fitting, while one of height 3.5
    // scrolls with a maximum offset of 1.5.
    if (info.m_Height > boxHeight + ScrollableExcess) {
        m_Scrollable = true;
        // Offset 0 has to show the first line; centred or bottom alignment would start a tall text
        // elsewhere.
        vertical = GUI::cGUITextCreator::ALIGN_TOP;
        m_MaxOffset = info.m_Height - boxHeight;
    } else {
        m_Scrollable = false;
        m_MaxOffset = 0.0f;
    }
    m_TargetMaxOffset = m_MaxOffset;
    object->SetText(working, static_cast<GUI::cGUITextCreator::eAlign>(vertical),
                    static_cast<GUI::cGUITextCreator::eAlign>(horizontal), 1.0f, true, 0.0f);
    SetTextOffset(0.0f);
    if (m_ClipArea.IsValid() && m_ClipArea.GetNode()->GetType() == eGUIMovieNode_ClipArea)
        static_cast<cGUIQVClipAreaNode*>(m_ClipArea.GetNode())->OnWorldMatrixChanged();
}

void cScrollableTextComponent::SetTextOffset(float offset)
{
    // The offset is recorded even when there is no text node to move, so GetOffset and the scroll
    // bar still follow it. It is not clamped here; callers that need a limit apply it themselves.
    m_Offset = offset;
    cGUIQVTextNode* node = TextNodeOf(m_TextOwner);
    cRenderableTextObject* object = node ? node->GetTextObject() : nullptr;
    const Qv::Fp::Transformable_MaxRectangle* rectangle = node ? node->GetRectangle() : nullptr;
    if (!object || !rectangle)
        return;
    // Half the rectangle's Y extent is added to the scroll offset: extent 2 and offset 0.5 give
    // 1.5.
    object->SetBoxOffsetY(offset + rectangle->m_extentY * 0.5f);
    object->SetWorldMatrix(rectangle->getWorldMatrix());
    // The border is set again after every move, as the text has shifted relative to the clip area.
    if (m_ClipArea.IsValid())
        m_TextOwner.SetWorldBorder(m_ClipArea, 0);
}

void cScrollableTextComponent::Activate()
{
    m_Flags |= FlagActive;
    m_TouchNode.Activate();
    m_HeldButton = -1;
    m_Direction = DirectionNone;
    m_State = StateIdle;
    // The scroller starts at rest where the text is shown, so no speed or target from an earlier
    // activation moves it.
    m_Scroller.m_Position = m_Offset;
    m_Scroller.m_Target = m_Offset;
    m_Scroller.m_Speed = 0.0f;
}

void cScrollableTextComponent::Deactivate()
{
    m_Flags &= ~FlagActive;
    m_TouchNode.Deactivate();
}

void cScrollableTextComponent::Deactivated()
{
    // Focus is dropped here as well, whereas Deactivate keeps it.
    m_Flags &= ~(FlagActive | FlagFocused);
    m_TouchNode.Deactivate();
}

// Returns 0 unless the scroll area is a rectangle area. Drags then move nothing and a release
// carries no speed.
float cScrollableTextComponent::ScrollAreaHeight() const
{
    return m_ScrollArea.IsValid() && m_ScrollArea.GetNode()->GetType() == eGUIMovieNode_RectangleArea
               ? m_ScrollArea.AsArea()->GetHeight()
               : 0.0f;
}

void cScrollableTextComponent::StartDrag()
{
    // The current touch value is the baseline, so the first UpdateDrag adds nothing and the text
    // does not jump when touched.
    m_LastDragValue = m_TouchNode.GetValue().y;
    m_DragOffset = m_Offset;
    m_State = StateDragging;
    UpdateDrag();
}

void cScrollableTextComponent::UpdateDrag()
{
    const float value = m_TouchNode.GetValue().y;
    // Only the change since the last frame counts, scaled by the area's height: height 4 and a
    // value going from 0.25 to 0.5 move the text by 1 unit.
    m_DragOffset += ScrollAreaHeight() * (value - m_LastDragValue);
    m_LastDragValue = value;
    // The running sum itself is clamped, so after pulling past an end the text follows at once
    // when the finger turns back.
    m_DragOffset = std::clamp(m_DragOffset, 0.0f, m_MaxOffset);
    SetTextOffset(m_DragOffset);
}

void cScrollableTextComponent::FinishDrag()
{
    m_State = StateCoasting;
    // UpdateScroll compares the speed with m_MaxSpeed, so a maximum of 0 makes standing still the
    // condition for rest.
    m_Scroller.m_MaxSpeed = 0.0f;
    m_Scroller.m_Position = m_DragOffset;
    // An area of height 4 and a drag speed of 0.01 per frame give 4 * 0.01 * 33 = 1.32 units per
    // second.
    m_Scroller.m_Speed = ScrollAreaHeight() * m_TouchNode.GetSpeed().y * ReleaseSpeedFactor;
    // The target is the end of the text that lies in the direction of the release.
    m_Scroller.m_Target = m_Scroller.m_Speed > 0.0f ? m_MaxOffset : 0.0f;
}

void cScrollableTextComponent::UpdateScroll(float dt)
{
    m_Scroller.Update(dt);
    if (m_Scroller.m_Position < 0.0f || m_Scroller.m_Position > m_MaxOffset) {
        m_Scroller.m_Position = std::clamp(m_Scroller.m_Position, 0.0f, m_MaxOffset);
        // Speed is removed at an end, so a coast with m_MaxSpeed 0 also passes the rest test
        // below.
        m_Scroller.m_Speed = 0.0f;
    }
    if (std::fabs(m_Scroller.m_Position - m_Scroller.m_Target) < RestTolerance ||
        std::fabs(m_Scroller.m_Speed - m_Scroller.m_MaxSpeed) < RestTolerance)
        m_State = StateIdle;
    // The offset is applied even when the state has just become idle, so the final position is
    // shown.
    SetTextOffset(m_Scroller.m_Position);
}

// Ends button scrolling but keeps the scroller's speed, so the text coasts on in the same
// direction. Clearing m_Direction lets OnButtonEvent accept a new button.
void cScrollableTextComponent::StopButtons()
{
    m_HeldButton = -1;
    m_Direction = DirectionNone;
    m_HeldThisFrame = false;
    m_State = StateCoasting;
    m_Scroller.m_MaxSpeed = 0.0f;
    m_Scroller.m_Target = m_Scroller.m_Speed > 0.0f ? m_MaxOffset : 0.0f;
}

void cScrollableTextComponent::UpdateButtons(float dt)
{
    switch (m_Direction) {
    case DirectionNone:
        return;
    case DirectionUp:
    case DirectionDown:
        break;
    default:
        GUI::log_gui.log_(Qv::LogError, "GUI scrollable text at \"%n\": scroll direction %n, the buttons stop",
                          GetNodePath(), static_cast<int>(m_Direction));
        StopButtons();
        return;
    }
    // OnButtonEvent sets this mark for each accepted held event and it is used up here. An update
    // with no such event since the last one therefore counts as the release.
    if (m_HeldThisFrame) {
        m_HeldThisFrame = false;
        m_Scroller.m_Target = m_Direction == DirectionUp ? 0.0f : m_MaxOffset;
    } else {
        // Released: the following coasting steps clamp and come to rest.
        StopButtons();
    }
    // This step also runs in the frame of the release, so the movement has no gap before coasting
    // takes over.
    m_Scroller.Update(dt);
    SetTextOffset(m_Scroller.m_Position);
}

void cScrollableTextComponent::Update(float dt)
{
    if (!m_Scrollable)
        return;
    const bool dragHeld = m_TouchNode.IsProcessing();
    switch (m_State) {
    case StateIdle:
        if (dragHeld)
            StartDrag();
        return;
    case StateDragging:
        if (dragHeld) {
            UpdateDrag();
            return;
        }
        FinishDrag();
        // The first coasting step follows in the same frame, so the text does not stand still for
        // a frame on release.
        UpdateScroll(dt);
        return;
    case StateButtonScrolling:
        if (dragHeld) {
            // A touch takes over from the buttons. The order matters: StopButtons sets the state
            // to coasting, and StartDrag must then replace it with dragging.
            StopButtons();
            StartDrag();
            return;
        }
        UpdateButtons(dt);
        return;
    case StateCoasting:
        if (dragHeld) {
            // Touching a coasting text catches it, since the drag starts from the offset shown at
            // that moment.
            StartDrag();
            return;
        }
        UpdateScroll(dt);
        return;
    default:
        GUI::log_gui.log_(Qv::LogError, "GUI scrollable text at \"%n\": state %n, back to idle", GetNodePath(),
                          static_cast<int>(m_State));
        m_State = StateIdle;
        return;
    }
}

bool cScrollableTextComponent::OnButtonEvent(GUI::sButtonEventData& event)
{
    if (event.m_Type != GUI::sButtonEventData::Held || m_State == StateDragging || !m_Scrollable)
        return false;
    const int button = static_cast<int>(event.m_Button);
    if (m_Direction != DirectionNone) {
        // The button that began the scroll owns it until its release; the other one is reported as
        // not handled meanwhile.
        if (button != m_HeldButton)
            return false;
        m_HeldThisFrame = true;
        return true;
    }
    // Up is tested first, so it wins if the descriptor gives both directions the same button.
    if (button == m_Descriptor.m_ScrollUpButton)
        m_Direction = DirectionUp;
    else if (button == m_Descriptor.m_ScrollDownButton)
        m_Direction = DirectionDown;
    else
        return false;
    m_HeldButton = button;
    m_State = StateButtonScrolling;
    m_HeldThisFrame = true;
    m_Scroller.m_MaxSpeed = m_Descriptor.m_ScrollSpeed;
    // SetText moves the text without moving the scroller, so the scroll has to start from the
    // offset actually shown.
    m_Scroller.m_Position = m_Offset;
    return true;
}

void cScrollableTextComponent::OnFocused()
{
    // Event 1 is generated only when focus is gained, not when OnFocused is repeated.
    if (IsFocused())
        return;
    m_Flags |= FlagFocused;
    GenerateEvent(1);
}

void cScrollableTextComponent::OnFocusLost() { m_Flags &= ~FlagFocused; }

bool cScrollableTextComponent::CheckTouch(const GUI::sTouchEventData& event) const
{
    return m_ScrollArea.IsValid() &&
           m_ScrollArea.IntersectSegmentMin(
               Qv::Point3_float(event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]),
               Qv::Vector3_float(event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2])) <
               HitLimit;
}

void cScrollableTextComponent::ScrollBar_OnNext()
{
    m_Scroller.m_Position += ButtonStep;
    // A zero time step reuses the clamping and display: with a maximum of 1.5, a scroller at 1.3
    // goes to 1.7 and is put back to 1.5.
    UpdateScroll(0.0f);
}

void cScrollableTextComponent::ScrollBar_OnPrev()
{
    m_Scroller.m_Position -= ButtonStep;
    UpdateScroll(0.0f);
}

void cScrollableTextComponent::ScrollBar_SetScrollPos(float pos)
{
    // Position 0.25 with a maximum offset of 6 gives offset 1.5; values outside 0 to 1 go to the
    // nearer end.
    const float offset = std::clamp(pos, 0.0f, 1.0f) * m_MaxOffset;
    // The scroller stands there too, so that a coast does not pull back.
    m_Scroller.SetPosition(offset);
    SetTextOffset(offset);
}

float cScrollableTextComponent::ScrollBar_GetScrollPos() const
{
    // A text that cannot scroll reports the middle, which also keeps the division below away from
    // a zero maximum.
    if (!m_Scrollable || !(m_MaxOffset > 0.0f))
        return 0.5f;
    // SetTextOffset does not clamp, so an offset beyond either end is possible and is reported as
    // that end.
    if (m_Offset > m_MaxOffset)
        return 1.0f;
    if (m_Offset < 0.0f)
        return 0.0f;
    return m_Offset / m_MaxOffset;
}

float cScrollableTextComponent::ScrollBar_GetScrollRangeSize() const
{
    if (!m_Scrollable)
        return 0.0f;
    const cGUIQVTextNode* node = TextNodeOf(m_TextOwner);
    const cRenderableTextObject* object = node ? node->GetTextObject() : nullptr;
    const float boxHeight = object ? object->GetBoxHeight() : 0.0f;
    if (!(boxHeight > 0.0f))
        return 0.0f;
    // The ratio is the whole text height to the box height: box 2 and maximum offset 6 give 4. A
    // result of 0 means that there is nothing to scroll or no box to measure against.
    return (boxHeight + m_MaxOffset) / boxHeight;
}

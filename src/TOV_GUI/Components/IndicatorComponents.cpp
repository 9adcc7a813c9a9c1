/*
 * Shows the current page of paged content as a sliding bar segment or a turned arc. Owners reach
 * either component through the interface registered with its class, whose embedded forwarder
 * passes calls on to the component. While a component is inactive, page count and page are merely
 * stored, and Activate applies them. Setters start clips and change m_State, and Update waits for
 * a clip to end before taking the next step. The node helpers tolerate missing optional nodes, so
 * a movie without animations still gets through the same states.
 */
#include "TOV_GUI/Components/IndicatorComponents.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "base/format.h"
#include "scene/animation.h"

// ---------------------------------------------------------------------------
// Shared node helpers

namespace IndicatorNodes {

namespace {

using TOVGUIHelpers::HasClip;
using TOVScreenClips::Player;

} // namespace

void Bind(const cGUIQVMovieNodeOwner& parent, cGUIQVMovieNodeOwner& owner, const char* path, bool required,
          const Qv::PureString& component)
{
    // Clearing first means a failed lookup leaves the owner invalid instead of pointing at a node
    // from an earlier binding. An invalid parent counts as a missing node, so children of a
    // missing node end up invalid too.
    owner.Invalidate();
    cGUIQVMovieNode* node = parent.IsValid() ? parent.FindNodeByName(Qv::PureString(path)) : nullptr;
    if (node) {
        owner.Set(parent.GetMovie(), node);
        return;
    }
    if (required)
        GUI::log_gui.log_(Qv::LogError, "GUI component at \"%n\": no node \"%n\", it stays inert", component,
                          Qv::PureString(path));
}

void Play(const cGUIQVMovieNodeOwner& anim, int clip, bool loop)
{
    cGameGUIQVAnim* player = Player(anim);
    // Without the clip the player is left as it was, including whatever it is playing.
    if (!HasClip(player, clip))
        return;
    player->ActivateClip(clip);
    player->m_Loop = loop;
    player->m_Playing = true;
}

bool IsPlaying(const cGUIQVMovieNodeOwner& anim)
{
    const cGameGUIQVAnim* player = Player(anim);
    return player && player->m_Playing;
}

void Stop(const cGUIQVMovieNodeOwner& anim)
{
    if (cGameGUIQVAnim* player = Player(anim))
        player->m_Playing = false;
}

void SetTime(const cGUIQVMovieNodeOwner& anim, float time, int clip)
{
    cGameGUIQVAnim* player = Player(anim);
    if (!player)
        return;
    // A clip the player lacks leaves its current clip in place, but the time is still applied.
    if (HasClip(player, clip))
        player->ActivateClip(clip);
    player->m_Playing = false;
    player->m_Iterator.setToAndApply(time);
}

bool ClipRange(const cGUIQVMovieNodeOwner& anim, int clip, float& start, float& end)
{
    const cGameGUIQVAnim* player = Player(anim);
    if (!HasClip(player, clip))
        return false;
    start = player->ClipStart(clip);
    end = player->ClipEnd(clip);
    return true;
}

float Length(const cGUIQVMovieNodeOwner& anim)
{
    const cGameGUIQVAnim* player = Player(anim);
    // Written as a negated comparison so that a rate of zero, a negative one or NaN gives 0
    // instead of reaching the division. A length of 60 at a rate of 30 gives 2 seconds.
    if (!player || !(player->m_Animation->m_rate > 0.0f))
        return 0.0f;
    return player->m_Animation->m_length / player->m_Animation->m_rate;
}

// Nodes that are not model nodes are skipped, since the offset matrix belongs to the model node
// type.
void SetOffset(const cGUIQVMovieNodeOwner& node, const Qv::Matrix_float& offset)
{
    auto* model = node.IsValid() ? dynamic_cast<cGUIQVModelNode*>(node.GetNode()) : nullptr;
    if (!model)
        return;
    model->SetOffsetMatrix(offset);
    model->ValidateWorldMatrix();
}

} // namespace IndicatorNodes

namespace {

// The indicator interface of a component: the embedded forwarder.
template<class C>
cObjectPtr CastToIndicator(cObjectPtr object)
{
    if (!object.m_Object)
        return cObjectPtr();
    // The cast is unchecked, so the object must really be a C. The result points at the forwarder
    // embedded in the component and is valid only as long as the component lives.
    cIndicatorInterface* indicator = &static_cast<C*>(object.m_Object)->m_Interface;
    return cObjectPtr(indicator, &cIndicatorInterface::s_ClassRTI);
}

// Pairs the interface's class with the cast for C; the probe pointer serves to work out the member
// offset.
template<class C>
cInterfaceDefinitionBase* IndicatorInterface(C* probe)
{
    return new cInterfaceDefinitionBase(cIndicatorInterface::s_ClassRTI, &CastToIndicator<C>,
                                        cClassRTIBase::MemberOffset(probe));
}

Qv::Matrix_float Translation(float x, float y)
{
    Qv::Matrix_float m = Qv::Matrix_float::identity;
    // Elements 12 and 13 hold the x and y translation.
    m[12] = x;
    m[13] = y;
    return m;
}

} // namespace

RTI_DEFINE_ABSTRACT_CLASS(cIndicatorInterface)
void cIndicatorInterface::InitClass(cClassRTIBase*, cIndicatorInterface*) {}

// ---------------------------------------------------------------------------
// cIndicatorHandlerComponent

RTI_DEFINE_CLASS(cIndicatorHandlerComponent)
void cIndicatorHandlerComponent::InitClass(cClassRTIBase* rti, cIndicatorHandlerComponent* p)
{
    rti->AddParent<cBasicGUIComponent>(p);
    rti->AddInterface(IndicatorInterface(p));
}

// The forwarder keeps a raw pointer to this component, so both constructors have to hand it over.
cIndicatorHandlerComponent::cIndicatorHandlerComponent() : m_Interface(this) {}

cIndicatorHandlerComponent::cIndicatorHandlerComponent(GUI::cGUIComponentGroup* group,
                                                       const Qv::SharedPointer<cGUIQVMovie>& movie,
                                                       const Qv::PureString& path, int id)
    : cBasicGUIComponent(group, movie, path, id), m_Interface(this)
{
}

// Indicator has to be bound before Anim and SizeAnim, which are looked up below it. The whole
// component ends up hidden, and Activate shows it once there are at least two pages.
void cIndicatorHandlerComponent::SetupNodes()
{
    IndicatorNodes::Bind(m_Owner, m_Area, "Area", true, GetNodePath());
    IndicatorNodes::Bind(m_Owner, m_Indicator, "Indicator", true, GetNodePath());
    IndicatorNodes::Bind(m_Indicator, m_Anim, "Anim", false, GetNodePath());
    IndicatorNodes::Bind(m_Indicator, m_SizeAnim, "SizeAnim", false, GetNodePath());
    if (m_Area.IsValid() && !m_Area.AsArea()) {
        GUI::log_gui.log_(Qv::LogError, "GUI indicator at \"%n\": \"Area\" is no area, it stays inert", GetNodePath());
        // With the owner invalid, AreaWidth reports 0 instead of working on a node of the wrong
        // kind.
        m_Area.Invalidate();
    }
    if (m_Owner.IsValid()) {
        m_Owner.GetNode()->SetFlag(eGUIMovieNodeFlag_OwnVisibility, true);
        m_Owner.Hide();
    }
}

void cIndicatorHandlerComponent::PostInitialize()
{
    m_State = StateIdle;
    SetupNodes();
}

float cIndicatorHandlerComponent::AreaWidth() const
{
    const cGUIQVRectangleAreaNode* area = m_Area.IsValid() ? m_Area.AsArea() : nullptr;
    return area ? area->GetWidth() : 0.0f;
}

// With fewer than two pages there is no position to tell, so the whole bar is hidden.
void cIndicatorHandlerComponent::ShowBySize()
{
    if (!m_Owner.IsValid())
        return;
    if (m_Size >= 2)
        m_Owner.Show();
    else
        m_Owner.Hide();
}

void cIndicatorHandlerComponent::PlaceSegment(float x, float width)
{
    IndicatorNodes::SetOffset(m_Indicator, Translation(x, 0.0f));
    // Turns a width into a time on the stretch animation, never below the size limit. A width of
    // 0.5 gives 50 / 30, about 1.67 seconds; a width of 0.2 under the default limit is raised to
    // 0.34 and gives about 1.13 seconds.
    IndicatorNodes::SetTime(m_SizeAnim, std::max(width, m_SizeLimit) * 100.0f / 30.0f);
}

void cIndicatorHandlerComponent::SetIndicatorPosSize()
{
    if (m_Size < 2 || !m_Indicator.IsValid())
        return;
    // A page outside the count, such as the initial -1, hides the segment but leaves the rest of
    // the bar visible.
    if (m_Selected < 0 || m_Selected >= m_Size) {
        m_Indicator.Hide();
        return;
    }
    m_Indicator.Show();
    const float w = AreaWidth();
    const float seg = w / static_cast<float>(m_Size);
    // Offsets run from the area's centre, hence the half width taken off. In an area 3 wide with 3
    // pages, page 0 lands at 0.5 - 1.5 = -1 and page 2 at 2.5 - 1.5 = 1.
    PlaceSegment(seg * (static_cast<float>(m_Selected) + 0.5f) - w * 0.5f, seg);
}

// Applies the size and page stored while inactive and drops any transition that was under way.
void cIndicatorHandlerComponent::Activate()
{
    m_State = StateIdle;
    m_Flags |= FlagActive;
    ShowBySize();
    if (m_Size >= 2) {
        SetIndicatorPosSize();
        IndicatorNodes::Play(m_Anim, ClipIdle, true);
    }
}

void cIndicatorHandlerComponent::SetSelected(Qv::s8 selected)
{
    if (!IsActive()) {
        m_Selected = selected;
        return;
    }
    // A drag shows the position itself; the same page plays nothing again.
    if (m_State == StateDragged || selected == m_Selected)
        return;
    m_Selected = selected;
    if (m_Size >= 2) {
        // The segment stays at the old page while the hide clip plays; Update moves it when that
        // clip has ended.
        m_State = StateHiding;
        m_Indicator.Show();
        IndicatorNodes::Play(m_Anim, ClipHide, false);
    }
}

void cIndicatorHandlerComponent::Update(float)
{
    switch (m_State) {
    case StateHiding:
        // The move happens here, between hide and show, so that the jump to the new page is not
        // seen. It reads m_Selected at this moment, so a page chosen during the hide clip is the
        // one shown. With no animation bound, nothing counts as playing and the states simply
        // advance on successive updates.
        if (!IndicatorNodes::IsPlaying(m_Anim)) {
            m_State = StateShowing;
            SetIndicatorPosSize();
            IndicatorNodes::Play(m_Anim, ClipShow, false);
        }
        break;
    case StateShowing:
        if (!IndicatorNodes::IsPlaying(m_Anim)) {
            IndicatorNodes::Play(m_Anim, ClipIdle, true);
            m_State = StateIdle;
        }
        break;
    default:
        break;
    }
}

// While active, a new count shows or hides the bar and moves the segment at once, without the hide
// and show clips.
void cIndicatorHandlerComponent::SetSize(Qv::u8 size)
{
    if (!IsActive()) {
        m_Size = size;
        return;
    }
    if (size == m_Size)
        return;
    m_Size = size;
    ShowBySize();
    if (m_Size >= 2)
        SetIndicatorPosSize();
}

void cIndicatorHandlerComponent::SetPosition(float position, float range)
{
    if (m_Size < 2)
        return;
    // The running clip is stopped just on the first call of a drag, so that later calls do not cut
    // off the idle loop started below.
    if (m_State != StateDragged) {
        m_State = StateDragged;
        IndicatorNodes::Stop(m_Anim);
    }
    m_Indicator.Show();
    const float w = AreaWidth();
    // With many pages the segment stops shrinking at the limit. An area 4 wide with 20 pages would
    // give 0.2, so 0.34 is used, and the edge tests below work with that drawn width.
    const float seg = std::max(w / static_cast<float>(m_Size), m_SizeLimit);
    // A range of nothing holds the content at its start.
    const float c = range > 0.0f ? w * position / range : 0.0f;
    float x;
    float start = 0.0f;
    float end = 0.0f;
    if (c < seg * 0.5f) {
        // Pulled past the start: the show clip runs backwards as it grows.
        x = seg * 0.5f - w * 0.5f;
        // The overshoot as a share of the segment's width. With a segment of 1 and a centre of
        // 0.25 it is 0.25, so the show clip stands at 75% of its length; from a full segment on it
        // holds at the clip's start.
        const float f = (seg * 0.5f - c) / seg;
        if (IndicatorNodes::ClipRange(m_Anim, ClipShow, start, end))
            IndicatorNodes::SetTime(m_Anim, start + (1.0f - std::min(f, 1.0f)) * (end - start), ClipShow);
    } else if (c + seg * 0.5f > w) {
        // Pulled past the end: the hide clip runs forwards as it grows.
        x = w * 0.5f - seg * 0.5f;
        // The same share at the far end: in an area 4 wide, a centre of 3.75 with a segment of 1
        // gives 0.25, a quarter into the hide clip.
        const float f = (c + seg * 0.5f - w) / seg;
        if (IndicatorNodes::ClipRange(m_Anim, ClipHide, start, end))
            IndicatorNodes::SetTime(m_Anim, start + std::min(f, 1.0f) * (end - start), ClipHide);
    } else {
        x = c - w * 0.5f;
        // SetTime leaves the player stopped, so coming back from an edge restarts the idle loop
        // here, while a loop already running is not restarted on each call.
        if (!IndicatorNodes::IsPlaying(m_Anim))
            IndicatorNodes::Play(m_Anim, ClipIdle, true);
    }
    PlaceSegment(x, seg);
}

void cIndicatorHandlerComponent::OnScrollFinished()
{
    // Leaving the dragged state lets SetSelected take pages again. The segment stays where the
    // last SetPosition put it.
    m_State = StateIdle;
    if (!IndicatorNodes::IsPlaying(m_Anim))
        IndicatorNodes::Play(m_Anim, ClipIdle, true);
}

// Clearing the flag makes SetSize and SetSelected store their values without touching the nodes;
// the bar itself stays visible until Deactivated.
void cIndicatorHandlerComponent::Deactivate() { m_Flags &= ~FlagActive; }

void cIndicatorHandlerComponent::Deactivated()
{
    m_Flags &= ~FlagActive;
    // The node is hidden only while its movie is still shown.
    if (m_Owner.IsValid() && m_Owner.GetMovie() && m_Owner.GetMovie()->IsShown())
        m_Owner.Hide();
}

// ---------------------------------------------------------------------------
// cCircleIndicatorHandlerComponent

RTI_DEFINE_CLASS(cCircleIndicatorHandlerComponent)
void cCircleIndicatorHandlerComponent::InitClass(cClassRTIBase* rti, cCircleIndicatorHandlerComponent* p)
{
    rti->AddParent<cBasicGUIComponent>(p);
    rti->AddInterface(IndicatorInterface(p));
}

cCircleIndicatorHandlerComponent::cCircleIndicatorHandlerComponent() : m_Interface(this) {}

cCircleIndicatorHandlerComponent::cCircleIndicatorHandlerComponent(GUI::cGUIComponentGroup* group,
                                                                   const Qv::SharedPointer<cGUIQVMovie>& movie,
                                                                   const Qv::PureString& path, int id)
    : cBasicGUIComponent(group, movie, path, id), m_Interface(this)
{
}

// Each path starts at the component's own node, so the order of these bindings does not matter.
void cCircleIndicatorHandlerComponent::SetupNodes()
{
    IndicatorNodes::Bind(m_Owner, m_Indicator, "Indicator", true, GetNodePath());
    IndicatorNodes::Bind(m_Owner, m_IndicatorAnim, "Indicator.Anim", false, GetNodePath());
    IndicatorNodes::Bind(m_Owner, m_Loading, "Loading", false, GetNodePath());
    IndicatorNodes::Bind(m_Owner, m_LoadingAnim, "Loading.Anim", false, GetNodePath());
}

void cCircleIndicatorHandlerComponent::PostInitialize()
{
    m_State = StatePage;
    m_LoadingOn = false;
    SetupNodes();
}

void cCircleIndicatorHandlerComponent::SetIndicatorPos(float degrees)
{
    if (m_Size < 2)
        return;
    // Starting from identity makes the angle absolute, so repeated calls do not add up.
    Qv::Matrix_float m = Qv::Matrix_float::identity;
    // Negated to turn clockwise, and converted to radians: 90 degrees becomes about -1.57.
    m.rotate_float(Qv::Vector3_float{0.0f, 0.0f, 1.0f}, -degrees * std::numbers::pi_v<float> / 180.0f);
    IndicatorNodes::SetOffset(m_Indicator, m);
}

void cCircleIndicatorHandlerComponent::SetIndicatorPosSize()
{
    if (m_Loading.IsValid())
        m_Loading.Hide();
    if (!m_Indicator.IsValid())
        return;
    if (m_Size < 2 || m_Selected < 0 || m_Selected >= m_Size) {
        m_Indicator.Hide();
        return;
    }
    m_Indicator.Show();
    const float size = static_cast<float>(m_Size);
    // The animation's time sets how much of the circle the arc covers, one share per page. With 4
    // pages and a 2 second animation it stands at 0.5 seconds, and page 1 is turned by 90 degrees.
    IndicatorNodes::SetTime(m_IndicatorAnim, IndicatorNodes::Length(m_IndicatorAnim) / size);
    SetIndicatorPos(static_cast<float>(m_Selected) * 360.0f / size);
}

void cCircleIndicatorHandlerComponent::SetLoading(bool loading)
{
    // Remembered even while inactive, because Activate starts the loading animation from this
    // value.
    m_LoadingOn = loading;
    if (!IsActive())
        return;
    if (loading) {
        // A repeated request must not restart the animation. One that arrives during the out clip
        // does pass, and plays the in clip again.
        if (m_State == StateLoadingIn || m_State == StateLoading)
            return;
        if (m_Indicator.IsValid())
            m_Indicator.Hide();
        if (m_Loading.IsValid())
            m_Loading.Show();
        IndicatorNodes::Play(m_LoadingAnim, ClipIn, false);
        m_State = StateLoadingIn;
    } else if (m_State == StateLoadingIn || m_State == StateLoading) {
        IndicatorNodes::Play(m_LoadingAnim, ClipOut, false);
        m_State = StateLoadingOut;
    }
}

// Moves from the in clip to the loop, and from the out clip back to the page. The arc is redrawn
// at that last step, which also brings in a size or page stored during loading.
void cCircleIndicatorHandlerComponent::Update(float)
{
    if (m_State == StateLoadingIn && !IndicatorNodes::IsPlaying(m_LoadingAnim)) {
        IndicatorNodes::Play(m_LoadingAnim, ClipLoop, true);
        m_State = StateLoading;
    } else if (m_State == StateLoadingOut && !IndicatorNodes::IsPlaying(m_LoadingAnim)) {
        if (m_Loading.IsValid())
            m_Loading.Hide();
        m_State = StatePage;
        SetIndicatorPosSize();
    }
}

void cCircleIndicatorHandlerComponent::Activate()
{
    // The state is reset and the flag set before SetLoading, which returns early when inactive or
    // already in a loading state.
    m_State = StatePage;
    m_Flags |= FlagActive;
    if (m_LoadingOn)
        SetLoading(true);
    else
        SetIndicatorPosSize();
}

void cCircleIndicatorHandlerComponent::SetSize(Qv::u8 size)
{
    // During loading the count is just stored, so that the arc does not reappear over the loading
    // animation; Update draws it afterwards.
    if (!IsActive() || m_State != StatePage) {
        m_Size = size;
        return;
    }
    if (size == m_Size)
        return;
    m_Size = size;
    SetIndicatorPosSize();
}

void cCircleIndicatorHandlerComponent::SetSelected(Qv::s8 selected)
{
    // Pages chosen while inactive or loading are kept the same way.
    if (!IsActive() || m_State != StatePage) {
        m_Selected = selected;
        return;
    }
    if (selected == m_Selected)
        return;
    m_Selected = selected;
    SetIndicatorPosSize();
}

void cCircleIndicatorHandlerComponent::SetPosition(float position, float range)
{
    if (!IsActive() || m_State != StatePage)
        return;
    // Follows the content continuously instead of snapping to pages: position 1 of range 4 turns
    // the arc to 90 degrees. m_Selected is not changed by this.
    SetIndicatorPos(range > 0.0f ? position / range * 360.0f : 0.0f);
}

// From here on the setters store their values and SetPosition is ignored, while the nodes keep
// their present look.
void cCircleIndicatorHandlerComponent::Deactivate() { m_Flags &= ~FlagActive; }

void cCircleIndicatorHandlerComponent::Deactivated() { m_Flags &= ~FlagActive; }

/*
 * Runs a slider whose value stays between 0 and 1 and follows a dragging finger, two held buttons
 * or a step gesture. Each of these inputs ends in SetValue_, which clamps the value, moves the
 * scroll clip and sends EventValueChanged. EventValueCommitted follows when the change is over: at
 * the end of a drag, when a button is no longer held, or some time after the last gesture. Update
 * carries the slider through waiting, in clip, active, dragging and out clip, and both the waits
 * and the button release depend on its regular calls. PostInitialize has to bind the nodes before
 * Activate.
 */
#include "TOV_GUI/Components/GUISlider.h"

#include <cmath>

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/Components/GUIChooser.h"
#include "TOV_GUI/GUIHelpers.h"
#include "base/config.h"
#include "base/format.h"
#include "scene/animation.h"
#include "string_table.h"

namespace {

constexpr float EnabledAlpha = 1.0f;
constexpr float DisabledAlpha = 0.4f;
// The caption's text shrinks down to this size to fit its box.
constexpr float SmallestCaptionSize = 12.0f;

using TOVGUIHelpers::NoText;
using TOVGUIHelpers::TableText;

} // namespace

// ---------------------------------------------------------------------------

namespace SliderMath {

float Clamp01(float value)
{
    // Written as a negated comparison so that NaN also ends up as 0.
    if (!(value > 0.0f))
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

// Cuts a dead stretch of the margin's length off both ends and spreads the rest over 0 to 1. With
// a margin of 0.1, position 0.05 gives 0, 0.3 gives 0.2 / 0.8 = 0.25 and 0.95 gives 1.
float FromPosition(float position, float margin)
{
    position = Clamp01(position);
    if (!(margin > 0.0f))
        return position;
    // From 0.5 on, the two margins leave no stretch between them and the divisor below would be
    // zero or negative, so each half simply picks its end.
    if (!(margin < 0.5f))
        return position < 0.5f ? 0.0f : 1.0f;
    if (position < margin)
        return 0.0f;
    if (position > 1.0f - margin)
        return 1.0f;
    return Clamp01((position - margin) / (1.0f - 2.0f * margin));
}

} // namespace SliderMath

// ---------------------------------------------------------------------------
// cGUISliderTouchArea

void cGUISliderTouchArea::OnTouchEnter(int touchId)
{
    cGUITouchArea::OnTouchEnter(touchId);
    if (m_Slider)
        m_Slider->AreaEntered();
}

void cGUISliderTouchArea::OnTouchLeave(int touchId) { cGUITouchArea::OnTouchLeave(touchId); }

void cGUISliderTouchArea::OnGesture(GUI::sGestureData& event)
{
    // The slider sees the step gesture before the area's tracking claims it.
    if (m_Slider)
        m_Slider->AreaGesture(event);
    cGUITouchArea::OnGesture(event);
}

// ---------------------------------------------------------------------------
// cGUISlider

RTI_DEFINE_CLASS(cGUISlider)
void cGUISlider::InitClass(cClassRTIBase* rti, cGUISlider* p)
{
    rti->AddParent<cBasicNavComponent>(p);
    rti->AddInterface(TOVAutoNav::Interface(p));
}

cGUISlider::cGUISlider() { m_SlideArea.SetSlider(this); }

cGUISlider::cGUISlider(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                       const Qv::PureString& path, const sDescriptor& descriptor, int id, float delay)
    : cBasicNavComponent(group, movie, path, id), m_Descriptor(descriptor), m_Delay(delay)
{
    // The area reaches the slider through this pointer; without it a touch would neither focus the
    // slider nor step it.
    m_SlideArea.SetSlider(this);
    // A step that is zero, negative, NaN or infinite is replaced by the descriptor's default, as
    // it could not move the value sensibly.
    if (!(m_Descriptor.m_Step > 0.0f) || !std::isfinite(m_Descriptor.m_Step))
        m_Descriptor.m_Step = sDescriptor().m_Step;
    if (!std::isfinite(m_Descriptor.m_Margin) || m_Descriptor.m_Margin < 0.0f)
        m_Descriptor.m_Margin = 0.0f;
    // Any value not above NoDelay means no delay, so an unusable one is moved below that limit.
    if (!std::isfinite(m_Delay))
        m_Delay = NoDelay - 0.5f;
}

cGUISlider::~cGUISlider() = default;

void cGUISlider::BindChild(cGUIQVMovieNodeOwner& owner, const char* name, bool required)
{
    // Cleared first, so that binding again does not keep a node of the former movie when the new
    // one lacks it.
    owner.Invalidate();
    cGUIQVMovieNode* node = m_Owner.IsValid() ? m_Owner.FindNodeByName(Qv::PureString(name)) : nullptr;
    if (node) {
        owner.Set(m_Owner.GetMovie(), node);
        return;
    }
    // The first missing node sets m_Inert, which silences the later ones: one log line for each
    // setup. A missing root has already set it before the children are bound.
    if (required && !m_Inert) {
        GUI::log_gui.log_(Qv::LogError, "GUI slider at \"%n\": no node \"%n\", it stays inert", GetNodePath(),
                          Qv::PureString(name));
        m_Inert = true;
    }
}

void cGUISlider::SetupNodes()
{
    m_Inert = false;
    if (!m_Owner.IsValid()) {
        GUI::log_gui.log_(Qv::LogError, "GUI slider at \"%n\": no node, it stays inert", GetNodePath());
        m_Inert = true;
    }
    BindChild(m_Anim, "Anim", false);
    BindChild(m_ScrollAnim, "ScrollAnim", true);
    BindChild(m_Caption, "Caption", false);
    BindChild(m_SlideAreaNode, "SlideArea", true);
    BindChild(m_Data, "Data", false);
    if (m_Caption.IsValid() && !m_Caption.AsTextNode())
        m_Caption.Invalidate();
    if (m_Owner.IsValid())
        m_Owner.GetNode()->SetFlag(eGUIMovieNodeFlag_OwnVisibility, true);
}

// Needs SetupNodes to have run, since it passes on the node bound there, or null when there is
// none.
void cGUISlider::BindArea()
{
    m_SlideArea.Init(m_Owner.GetMovie(), m_SlideAreaNode.IsValid() ? m_SlideAreaNode.GetNode() : nullptr,
                     static_cast<cGUITouchAreaBase::eFilters>(m_Descriptor.m_TouchFilter),
                     cGUITouchAreaBase::eType_Normalized);
}

void cGUISlider::PostInitialize()
{
    SetupNodes();
    BindArea();
}

void cGUISlider::SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    // The area was initialised with the former movie, so it is bound again once the base class has
    // taken the new one.
    cBasicNavComponent::SetMovie(movie);
    BindArea();
}

// Starts a clip without looping. When the player, its animation or the clip is missing it returns
// false and leaves everything as it was, so a movie may leave out clips.
bool cGUISlider::PlayClip(const char* name)
{
    cGameGUIQVAnim* player = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
    if (!player || !player->m_Animation || !player->m_Iterator.m_instance)
        return false;
    const int clip = player->m_Animation->findClipIndexByName(Qv::PureString(name));
    if (clip < 0)
        return false;
    player->ActivateClip(clip);
    player->m_Loop = false;
    player->m_Playing = true;
    return true;
}

bool cGUISlider::AnimPlaying() const
{
    const cGameGUIQVAnim* player = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
    return player && player->m_Playing;
}

float cGUISlider::GetScrollTime() const
{
    const cGameGUIQVAnim* player = m_ScrollAnim.IsValid() ? m_ScrollAnim.AsAnim() : nullptr;
    if (!player || !player->m_Animation || !player->m_Iterator.m_instance)
        return -1.0f;
    return player->GetTime();
}

void cGUISlider::ShowScroll()
{
    cGameGUIQVAnim* player = m_ScrollAnim.IsValid() ? m_ScrollAnim.AsAnim() : nullptr;
    if (!player || !player->m_Animation || !player->m_Iterator.m_instance)
        return;
    // The player's time is in seconds; the length is in key-time units.
    const Qv::Fp::Animation& animation = *player->m_Animation;
    // A length of 60 at a rate of 30 lasts 2 seconds, so a value of 0.25 sets the clip to 0.5
    // seconds.
    const float seconds = animation.m_rate > 0.0f ? animation.m_length / animation.m_rate : animation.m_length;
    const float time = m_Value * seconds;
    // The active state calls this on each update, so a clip already in place is not applied again.
    if (player->GetTime() != time)
        player->m_Iterator.setToAndApply(time);
}

void cGUISlider::CaptionAlpha(float alpha) { ChooserText::SetAlpha(m_Caption, alpha); }

void cGUISlider::ClearSlide()
{
    m_SlideDirection = 0;
    m_StepPending = false;
    m_HeldButton = -1;
}

void cGUISlider::Activate()
{
    // The slider takes no input yet: Update has to bring it through the in clip to StateActive
    // first.
    m_State = StateWaiting;
    m_Flags |= FlagActive;
    m_Countdown = 0.0f;
    if (const cGUIQVTextNode* text = m_Caption.IsValid() ? m_Caption.AsTextNode() : nullptr) {
        CaptionAlpha(m_Disabled ? DisabledAlpha : EnabledAlpha);
        m_Caption.SetDefaultTextColor(false);
        if (!m_CaptionKey.isEmpty())
            ChooserText::Fit(m_Caption, TableText(m_CaptionKey.view()), text->m_VAlign, text->m_HAlign, -1.0f,
                             SmallestCaptionSize);
    }
    m_InClip = -1;
    if (cGameGUIQVAnim* player = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr) {
        if (player->m_Animation && player->m_Iterator.m_instance) {
            m_InClip = player->m_Animation->findClipIndexByName(Qv::PureString("in"));
            if (m_InClip >= 0) {
                player->ActivateClip(m_InClip);
                player->m_Loop = false;
                player->m_Playing = false;
            }
        }
        // The delay and the hiding apply only with an Anim node. Without one the countdown stays 0
        // and the first Update shows the slider.
        if (m_Delay > NoDelay) {
            m_Countdown = m_Delay;
            m_Owner.Hide();
        } else if (m_InClip >= 0) {
            // Without a delay the in clip jumps to its end, so that Update finds nothing left to
            // play.
            player->m_Iterator.setToAndApply(player->m_End);
        }
    }
    ClearSlide();
    m_CommitCountdown = -1.0f;
}

void cGUISlider::Update(float dt)
{
    // A negative or non-finite step would spoil the countdowns, so it counts as no time passed.
    if (!std::isfinite(dt) || dt < 0.0f)
        dt = 0.0f;
    switch (m_State) {
    case StateWaiting:
        // With 0.5 left and steps of 0.2, two updates leave 0.1; the third finds less than its
        // step and ends the wait.
        if (m_Countdown >= dt && m_Countdown > 0.0f) {
            m_Countdown -= dt;
            break;
        }
        m_Owner.Show();
        if (cGameGUIQVAnim* player = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr)
            player->m_Playing = player->m_Clip >= 0 && player->GetTime() != player->m_End;
        // Activate and Deactivate share the waiting state; the active flag tells which of the two
        // clips was prepared.
        m_State = IsActive() ? StateIn : StateOut;
        ShowScroll();
        break;
    case StateIn:
        if (AnimPlaying())
            break;
        // Reached after a Deactivate that found no out clip, or one that came while waiting had
        // just ended.
        if (!IsActive()) {
            m_State = StateOut;
            break;
        }
        m_State = StateActive;
        if (!m_Disabled && !m_Inert)
            m_SlideArea.Activate();
        if (IsFocused()) {
            PlayClip("select");
            m_Caption.SetSelectionTextColor(false);
        }
        break;
    case StateActive:
        if (m_Inert)
            break;
        UpdateButtonSlide();
        if (m_SlideArea.IsProcessing()) {
            // The drag takes over: a waiting gesture commit and a held button are dropped, because
            // the end of the drag sends its own commit.
            m_CommitCountdown = -1.0f;
            m_State = StateDragging;
            ClearSlide();
            SetValueFromPosition(m_SlideArea.GetValue().y);
        } else {
            ShowScroll();
        }
        // Fires when less than 0.01 would remain after this step, so the subtraction below cannot
        // reach zero and miss the test. With 0.02 left and a step of 0.016 it fires now; with 0.1
        // left, 0.084 remains.
        if (m_CommitCountdown > 0.0f && m_CommitCountdown < dt + 0.01f) {
            m_CommitCountdown = -1.0f;
            GenerateEvent(EventValueCommitted);
        } else if (m_CommitCountdown > 0.0f) {
            m_CommitCountdown -= dt;
        }
        break;
    case StateDragging:
        if (m_SlideArea.IsProcessing()) {
            SetValueFromPosition(m_SlideArea.GetValue().y);
        } else {
            m_State = StateActive;
            GenerateEvent(EventValueCommitted);
        }
        break;
    case StateOut:
        if (AnimPlaying())
            break;
        m_State = StateInactive;
        // Deactivate set this flag to keep the slider processing through its closing; that is
        // finished here.
        m_Flags &= ~FlagProcessing;
        break;
    default:
        break;
    }
}

void cGUISlider::UpdateButtonSlide()
{
    if (m_SlideDirection == 0)
        return;
    // At most one step is made per update, however many held events came in between. An update
    // without a held event counts as the release, so held events must arrive between updates.
    if (m_StepPending) {
        m_StepPending = false;
        SetValue_(m_Value + (m_SlideDirection == 1 ? m_Descriptor.m_Step : -m_Descriptor.m_Step));
        return;
    }
    // No held event since the last update: the button was let go.
    ClearSlide();
    GenerateEvent(EventValueCommitted);
}

// Sends no event and does not move the scroll clip; an active slider's next Update does that.
// During a drag the finger's position overwrites the value.
void cGUISlider::SetValue(float value) { m_Value = SliderMath::Clamp01(value); }

void cGUISlider::SetValue_(float value)
{
    m_Value = SliderMath::Clamp01(value);
    ShowScroll();
    GenerateEvent(EventValueChanged);
}

void cGUISlider::SetValueFromPosition(float position)
{
    const float along = SliderMath::Clamp01(position);
    // Without m_Invert the position runs against the value: 0.25 becomes 0.75, and a margin of 0.1
    // turns that into 0.65 / 0.8 = 0.8125.
    const float raw = m_Descriptor.m_Invert ? along : 1.0f - along;
    SetValue_(SliderMath::FromPosition(raw, m_Descriptor.m_Margin));
}

bool cGUISlider::OnButtonEvent(GUI::sButtonEventData& event)
{
    const int code = static_cast<int>(event.m_Button);
    const bool increase = code == m_Descriptor.m_IncreaseButton;
    const bool decrease = code == m_Descriptor.m_DecreaseButton;
    if (!increase && !decrease)
        return false;
    if (m_State == StateActive && !m_Inert && event.m_Type == GUI::sButtonEventData::Held) {
        // The first button held keeps the slide; the other one is ignored until UpdateButtonSlide
        // has seen the release.
        if (m_SlideDirection != 0 && code == m_HeldButton) {
            m_StepPending = true;
        } else if (m_SlideDirection == 0) {
            m_SlideDirection = increase ? 1 : 2;
            m_HeldButton = code;
            m_StepPending = true;
            // The release of the button will commit, so a commit still waiting from a gesture is
            // cancelled.
            m_CommitCountdown = -1.0f;
        }
    }
    // Both buttons always count as handled: the focus never moves sideways
    // away from a slider.
    return true;
}

void cGUISlider::OnGesture(GUI::sGestureData& event) { m_SlideArea.OnGesture(event); }

void cGUISlider::AreaGesture(GUI::sGestureData& event)
{
    if (m_State != StateActive || m_SlideDirection != 0 || event.m_Type != StepGesture ||
        (event.m_Flags & GUI::sGestureData::FlagClaimed) != 0 || m_SlideArea.GetTouchId() != -2)
        return;
    if (!std::isfinite(event.m_DeltaY))
        return;
    event.m_Flags |= GUI::sGestureData::FlagClaimed;
    // One unit of the gesture counts as three steps: with a step of 0.05, a delta of 2 raises the
    // value by 0.3.
    SetValue_(m_Value + 3.0f * m_Descriptor.m_Step * event.m_DeltaY);
    // Each gesture starts the delay again, so a quick series of them is committed once, after the
    // last.
    m_CommitCountdown = GestureCommitDelay;
}

bool cGUISlider::OnTouchEvent(GUI::sTouchEventData& event) { return m_SlideArea.OnTouchEvent(event); }

bool cGUISlider::CheckTouch(const GUI::sTouchEventData& event) const { return m_SlideArea.CheckTouch(event); }

void cGUISlider::OnTouchEnter(int touchId) { m_SlideArea.OnTouchEnter(touchId); }

void cGUISlider::OnTouchLeave(int touchId) { m_SlideArea.OnTouchLeave(touchId); }

void cGUISlider::AreaEntered() { OnFocused(); }

void cGUISlider::AddTo(GUI::cGUITouchHandler* handler)
{
    // The area itself is registered, not the slider, which hears of touches through AreaEntered
    // and AreaGesture.
    if (handler)
        handler->AddEventHandler(&m_SlideArea);
}

void cGUISlider::OnFocused()
{
    const bool was = IsFocused();
    m_Flags |= FlagFocused;
    // Before StateActive just the flag is set, and Update plays the clip on arrival there.
    if (m_State == StateActive) {
        PlayClip("select");
        m_Caption.SetSelectionTextColor(false);
    }
    // A finger entering the area of a focused slider comes through here again, and must not send a
    // second event.
    if (!was)
        GenerateEvent(EventFocused);
}

void cGUISlider::OnFocusLost()
{
    m_Flags &= ~FlagFocused;
    m_Caption.SetDefaultTextColor(false);
    PlayClip("default");
}

void cGUISlider::Disable()
{
    // An inactive slider gets its caption alpha from m_Disabled at the next Activate.
    if (IsActive())
        CaptionAlpha(DisabledAlpha);
    m_Disabled = true;
    m_SlideArea.Deactivate();
}

void cGUISlider::Enable()
{
    if (IsActive())
        CaptionAlpha(EnabledAlpha);
    m_Disabled = false;
    // This compares the states by their order, so their values must keep it. In earlier states
    // Update switches the area on when it reaches StateActive.
    if (m_State >= StateActive && !m_Inert)
        m_SlideArea.Activate();
}

// Prepares the closing, which Update then carries out. A drag or button slide cut off here sends
// no EventValueCommitted, since the state changes and the slide is cleared.
void cGUISlider::Deactivate()
{
    m_Flags &= ~FlagActive;
    bool out = false;
    if (cGameGUIQVAnim* player = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr) {
        player->m_Playing = false;
        const int clip = player->m_Animation && player->m_Iterator.m_instance
                             ? player->m_Animation->findClipIndexByName(Qv::PureString("out"))
                             : -1;
        if (clip >= 0) {
            player->ActivateClip(clip);
            player->m_Loop = false;
            player->m_Playing = false;
            out = true;
        }
    }
    if (out) {
        m_Countdown = m_Delay > NoDelay ? m_Delay : 0.0f;
        m_State = StateWaiting;
    } else {
        // With no out clip the next update moves from StateIn to StateOut, and the one after that
        // ends in StateInactive.
        m_State = StateIn;
    }
    ClearSlide();
    m_SlideArea.Deactivate();
    m_Flags |= FlagProcessing;
}

// Ends at once, with no clip and no further updates, and drops the focus flag without an event.
void cGUISlider::Deactivated()
{
    m_State = StateInactive;
    m_Flags &= ~(FlagActive | FlagProcessing | FlagFocused);
    m_SlideArea.Deactivate();
    if (m_Owner.IsValid())
        m_Owner.Hide();
}

Qv::PureUcs2 cGUISlider::GetTooltip() { return WidgetData::Tooltip(m_TooltipKey.view(), m_Data); }

Qv::PureString cGUISlider::GetDMDClip() const { return WidgetData::DMDClip(m_Data); }

/*
 * Implements four focusable menu widgets: a button, a stepper that fades from one option to the
 * next, a two-sided switch built on that stepper, and a slider. SetupNodes binds the child nodes
 * and settles m_Usable, so it has to run before Activate, which shows the stored state and opens
 * touch input only for a usable widget. Key, touch and gesture input ends in a stored choice or
 * value and an event to the group. The stepper shows a new choice over several Update calls, while
 * the slider collects held keys and drags and applies them in Update.
 */
#include "TOV_GUI/Components/MenuSetWidgets.h"

#include <cmath>

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVModelPartNodes.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "TOV_GUI/Components/GUIChooser.h"
#include "TOV_GUI/Components/GUISlider.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUISFX.h"
#include "base/format.h"
#include "scene/animation.h"
#include "scene/space.h"

namespace {

using TOVGUIHelpers::ConfirmButton;
constexpr int FocusClip = 0;
constexpr int UnfocusClip = 1;
// Five steps of 0.2 leave a rounding rest; the fade ends there.
constexpr float FadeSlack = 1e-4f;

// Null unless the owner is bound to an animation node with a live instance and the clip index
// exists, so a caller needs no check beyond the null test.
cGameGUIQVAnim* PlayerOf(const cGUIQVMovieNodeOwner& owner, int clip)
{
    cGameGUIQVAnim* player = owner.IsValid() ? owner.AsAnim() : nullptr;
    if (!player || !player->m_Animation || !player->m_Iterator.m_instance)
        return nullptr;
    return clip >= 0 && clip < player->m_Animation->m_clips.getCount() ? player : nullptr;
}

void PlayFocusClip(const cGUIQVMovieNodeOwner& owner, int clip)
{
    if (cGameGUIQVAnim* player = PlayerOf(owner, clip)) {
        player->ActivateClip(clip);
        player->m_Loop = false;
        player->m_Playing = true;
    }
}

using TOVGUIHelpers::JumpToEnd;

} // namespace

// The focus look shared by the button and the stepper: clip 0 on focus,
// clip 1 on its loss, while active.
struct MenuSetFocus {
    // Whether the focus was newly gained while active (the caller's event 1).
    static bool Gain(cMenuSetBasicComponent& widget, const cGUIQVMovieNodeOwner& anim)
    {
        // The flag is set even while inactive, but then neither clip nor event follows. A repeated
        // gain returns false, so the caller reports focus once until Lose clears the flag.
        if (widget.IsFocused())
            return false;
        widget.SetFlags(GUI::cGUIComponent::FlagFocused);
        if (!widget.IsActive())
            return false;
        PlayFocusClip(anim, FocusClip);
        return true;
    }
    static void Lose(cMenuSetBasicComponent& widget, const cGUIQVMovieNodeOwner& anim)
    {
        // The clip plays only while the widget is active. A caller that deactivates and still
        // wants the unfocus clip must therefore call this before it clears FlagActive.
        widget.ClearFlags(GUI::cGUIComponent::FlagFocused);
        if (widget.IsActive())
            PlayFocusClip(anim, UnfocusClip);
    }
};

namespace {

using TOVGUIHelpers::IsTap;

} // namespace

// ---------------------------------------------------------------------------
// cMenuSetButtonComponent

RTI_DEFINE_CLASS(cMenuSetButtonComponent)
void cMenuSetButtonComponent::InitClass(cClassRTIBase* rti, cMenuSetButtonComponent* p)
{
    rti->AddParent<cMenuSetBasicComponent>(p);
    rti->AddInterface(TOVAutoNav::Interface(p));
}

void cMenuSetButtonComponent::SetupNodes()
{
    BindChild(m_Area, "Area");
    BindChild(m_Anim, "Anim");
    // Both results are taken before they are combined, so RequireNode runs for the second node
    // even when the first is missing.
    const bool area = RequireNode(m_Area, "Area");
    const bool anim = RequireNode(m_Anim, "Anim");
    m_Usable = area && anim;
}

const Qv::Fp::Transformable_MaxRectangle* cMenuSetButtonComponent::GetAutoNavArea() const
{
    return TOVAutoNav::AreaOf(m_Area);
}

void cMenuSetButtonComponent::Activate()
{
    m_Flags |= FlagActive;
    // Puts the look straight at the end of the unfocus clip, so the button appears at rest instead
    // of playing the loss of a focus it never had.
    JumpToEnd(m_Anim, UnfocusClip);
    if (m_Usable)
        m_TouchNode.Activate();
}

void cMenuSetButtonComponent::Deactivate()
{
    // Must come before FlagActive is cleared: the focus helper plays the unfocus clip only while
    // the flag is still set.
    OnFocusLost();
    m_Flags &= ~FlagActive;
    m_TouchNode.Deactivate();
}

void cMenuSetButtonComponent::Deactivated()
{
    // Drops activity and focus together without playing a clip, unlike Deactivate.
    m_Flags &= ~(FlagActive | FlagFocused);
    m_TouchNode.Deactivate();
}

// Common end of a confirm press and a tap. A negative sound slot means a silent button; the event
// is sent either way.
void cMenuSetButtonComponent::Select()
{
    if (m_SelectionSound >= 0)
        gGUISFX.PlaySlot(m_SelectionSound);
    GenerateEvent(EventSelected);
}

bool cMenuSetButtonComponent::OnButtonEvent(GUI::sButtonEventData& event)
{
    if (!m_Usable || event.m_Button != ConfirmButton || event.m_Type != GUI::sButtonEventData::Pressed)
        return false;
    Select();
    return true;
}

void cMenuSetButtonComponent::OnGesture(GUI::sGestureData& event)
{
    // The tap must belong to the touch that this button's own touch node is tracking, and no other
    // handler may have claimed it. Claiming it below keeps later handlers that test the flag from
    // acting on the same tap.
    if (!m_Usable || (event.m_Flags & GUI::sGestureData::FlagClaimed) != 0 || !IsTap(event.m_Type) ||
        static_cast<int>(event.m_TouchId) != m_TouchNode.GetTouchId())
        return;
    event.m_Flags |= GUI::sGestureData::FlagClaimed;
    Select();
}

void cMenuSetButtonComponent::OnFocused()
{
    if (MenuSetFocus::Gain(*this, m_Anim))
        GenerateEvent(EventFocused);
}

void cMenuSetButtonComponent::OnFocusLost() { MenuSetFocus::Lose(*this, m_Anim); }

// ---------------------------------------------------------------------------
// cMenuSetChooserBaseComponent

RTI_DEFINE_ABSTRACT_CLASS(cMenuSetChooserBaseComponent)
void cMenuSetChooserBaseComponent::InitClass(cClassRTIBase* rti, cMenuSetChooserBaseComponent* p)
{
    rti->AddParent<cMenuSetBasicComponent>(p);
}

cMenuSetChooserBaseComponent::cMenuSetChooserBaseComponent()
    : m_ButtonTarget(this, &cMenuSetChooserBaseComponent::OnClicked)
{
}

cMenuSetChooserBaseComponent::cMenuSetChooserBaseComponent(GUI::cGUIComponentGroup* group,
                                                           const Qv::SharedPointer<cGUIQVMovie>& movie,
                                                           const Qv::PureString& path, int id)
    : cMenuSetBasicComponent(group, movie, path, id), m_ButtonTarget(this, &cMenuSetChooserBaseComponent::OnClicked)
{
}

cMenuSetChooserBaseComponent::~cMenuSetChooserBaseComponent() = default;

// Takes ownership of both buttons and routes their clicks to OnClicked. Either may be null, as
// each use tests for it. Hand them over before Activate, since that is where they are activated.
void cMenuSetChooserBaseComponent::SetTouchButtons(std::unique_ptr<cGUIBasicTouchButton> previous,
                                                   std::unique_ptr<cGUIBasicTouchButton> next)
{
    m_PrevButton = std::move(previous);
    m_NextButton = std::move(next);
    for (cGUIBasicTouchButton* button : {m_PrevButton.get(), m_NextButton.get()})
        if (button)
            button->SetTarget(&m_ButtonTarget);
}

void cMenuSetChooserBaseComponent::PostInitialize()
{
    // -1 stands for "nothing chosen yet". Activate turns it into option 0, while a choice stored
    // by SetSelected in between is kept.
    m_Selected = -1;
    SetupNodes();
}

void cMenuSetChooserBaseComponent::SetupNodes()
{
    BindChild(m_Name, "Name");
    BindChild(m_Area, "Area");
    BindChild(m_Anim, "Anim");
    bool usable = RequireNode(m_Name, "Name");
    // RequireNode stands left of && so that it runs for each node; the other way round, the first
    // missing node would skip the checks after it.
    usable = RequireNode(m_Area, "Area") && usable;
    usable = RequireNode(m_Anim, "Anim") && usable;
    m_Usable = usable;
}

void cMenuSetChooserBaseComponent::Activate()
{
    m_Flags |= FlagActive;
    // The name text is shown opaque; the option fades up to the same.
    m_TargetAlpha = 1.0f;
    m_Alpha = m_TargetAlpha;
    m_Fade = FadeIdle;
    // Has to be settled before SetOption below, which draws whatever m_Selected names.
    if (m_Selected == -1)
        m_Selected = 0;
    if (m_Usable) {
        SetOptionPos();
        SetOption();
        SetOptionAlpha(m_Alpha);
        m_TouchNode.Activate();
    }
    JumpToEnd(m_Anim, UnfocusClip);
    for (cGUIBasicTouchButton* button : {m_PrevButton.get(), m_NextButton.get()})
        if (button)
            button->Activate();
}

// Steps past either end wrap round: with three options, -1 becomes 2 and 3 becomes 0. This is no
// modulo; an index far out of range also lands on the nearest wrap, so 5 becomes 0.
void cMenuSetChooserBaseComponent::SetSelected(int index)
{
    if (index < 0)
        index = m_OptionCount - 1;
    else if (index >= m_OptionCount)
        index = 0;
    // Without a visible option there is nothing to fade: the index is stored without an event, and
    // the next Activate of a usable stepper shows it.
    if (!IsActive() || !m_Usable) {
        m_Selected = index;
        return;
    }
    if (index == m_Selected)
        return;
    // The option on show stands at full alpha before it fades out.
    SetOption();
    SetOptionAlpha(m_TargetAlpha);
    m_Alpha = m_TargetAlpha;
    // Changed only after SetOption has drawn the old option, which is the one that fades out. The
    // event goes out at once, so the new choice counts before it can be seen.
    m_Selected = index;
    m_Fade = FadeOut;
    GenerateEvent(EventValueChanged);
}

// The fade counts calls, not seconds; dt only reaches the touch buttons. With a step of 0.2 the
// alpha runs 1.0, 0.8, 0.6, 0.4, 0.2 and reaches zero on the fifth call, where the option is
// swapped; the tenth call ends the fade at full alpha.
void cMenuSetChooserBaseComponent::Update(float dt)
{
    if (m_Fade == FadeOut) {
        m_Alpha -= FadeStep;
        if (m_Alpha <= FadeSlack) {
            m_Alpha = 0.0f;
            m_Fade = FadeIn;
            // Swapped exactly at alpha zero, so the change of content itself is not seen.
            SetOption();
        }
        SetOptionAlpha(m_Alpha);
    } else if (m_Fade == FadeIn) {
        m_Alpha += FadeStep;
        if (m_Alpha >= m_TargetAlpha - FadeSlack) {
            m_Alpha = m_TargetAlpha;
            m_Fade = FadeIdle;
        }
        SetOptionAlpha(m_Alpha);
    }
    for (cGUIBasicTouchButton* button : {m_PrevButton.get(), m_NextButton.get()})
        if (button)
            button->Update(dt);
}

// The sound plays for each step, even when a single option wraps onto itself and SetSelected
// returns without an event.
void cMenuSetChooserBaseComponent::Step(int step)
{
    gGUISFX.PlaySlot(cGUISFX::SettingsOnOff);
    SetSelected(m_Selected + step);
}

// Confirm steps forward just like the next button. The result is false even after a step, so a
// caller cannot tell from it whether the stepper reacted.
bool cMenuSetChooserBaseComponent::OnButtonEvent(GUI::sButtonEventData& event)
{
    if ((event.m_Type & 2) != 0)
        return false;
    const int code = static_cast<int>(event.m_Button);
    if (code == static_cast<int>(ConfirmButton) || code == m_NextId)
        Step(1);
    else if (code == m_PrevId)
        Step(-1);
    return false;
}

void cMenuSetChooserBaseComponent::OnClicked(int buttonId)
{
    // m_NextId and m_PrevId serve twice: as key codes in OnButtonEvent and as the ids of the touch
    // buttons here. The touch buttons must be created with the same two ids.
    if (buttonId != m_NextId && buttonId != m_PrevId) {
        GUI::log_gui.log_(Qv::LogError, "Menu stepper at \"%n\": a touch button with id %n, ignored", GetNodePath(),
                          buttonId);
        return;
    }
    Step(buttonId == m_NextId ? 1 : -1);
}

bool cMenuSetChooserBaseComponent::OnTouchEvent(GUI::sTouchEventData& event)
{
    // The first button to take the touch keeps it from the other, whereas gestures are passed on
    // to both.
    if (m_PrevButton && m_PrevButton->OnTouchEvent(event))
        return true;
    return m_NextButton && m_NextButton->OnTouchEvent(event);
}

void cMenuSetChooserBaseComponent::OnGesture(GUI::sGestureData& event)
{
    for (cGUIBasicTouchButton* button : {m_PrevButton.get(), m_NextButton.get()})
        if (button)
            button->OnGesture(event);
}

bool cMenuSetChooserBaseComponent::CheckTouch(const GUI::sTouchEventData& event) const
{
    if (cGUIButtonComponent::CheckTouch(event))
        return true;
    // A touch held by one of the step buttons also counts as the stepper's own, even outside its
    // area. A negative id means that the button holds no touch, and the test keeps it from
    // matching an event id that converts to a negative number.
    for (const cGUIBasicTouchButton* button : {m_PrevButton.get(), m_NextButton.get()})
        if (button && button->GetTouchId() >= 0 && button->GetTouchId() == static_cast<int>(event.m_TouchId))
            return true;
    return false;
}

void cMenuSetChooserBaseComponent::OnFocused()
{
    if (MenuSetFocus::Gain(*this, m_Anim))
        GenerateEvent(EventFocused);
}

void cMenuSetChooserBaseComponent::OnFocusLost() { MenuSetFocus::Lose(*this, m_Anim); }

void cMenuSetChooserBaseComponent::Deactivate()
{
    // A fade cut off here loses nothing: m_Selected already holds the new choice, and Activate
    // draws it at full alpha.
    m_Fade = FadeIdle;
    OnFocusLost();
    m_Flags &= ~FlagActive;
    m_TouchNode.Deactivate();
    for (cGUIBasicTouchButton* button : {m_PrevButton.get(), m_NextButton.get()})
        if (button)
            button->Deactivate();
}

void cMenuSetChooserBaseComponent::Deactivated()
{
    m_Fade = FadeIdle;
    m_Flags &= ~(FlagActive | FlagFocused);
    m_TouchNode.Deactivate();
    for (cGUIBasicTouchButton* button : {m_PrevButton.get(), m_NextButton.get()})
        if (button)
            button->Deactivate();
}

// ---------------------------------------------------------------------------
// cMenuSetSwitchComponent

RTI_DEFINE_CLASS(cMenuSetSwitchComponent)
void cMenuSetSwitchComponent::InitClass(cClassRTIBase* rti, cMenuSetSwitchComponent* p)
{
    rti->AddParent<cMenuSetChooserBaseComponent>(p);
    rti->AddInterface(TOVAutoNav::Interface(p));
}

const Qv::Fp::Transformable_MaxRectangle* cMenuSetSwitchComponent::GetAutoNavArea() const
{
    return TOVAutoNav::AreaOf(m_Area);
}

void cMenuSetSwitchComponent::SetupNodes()
{
    // The base sets m_Usable afresh, so it goes first; the loop below can only take usability
    // away.
    cMenuSetChooserBaseComponent::SetupNodes();
    const char* sides[2] = {"PrevButton", "NextButton"};
    for (int side = 0; side < 2; ++side) {
        // Cleared before the search, so a failed rebind leaves no pointers from an earlier
        // binding.
        m_Spaces[side][0] = m_Spaces[side][1] = nullptr;
        cGUIQVMovieNode* node = m_Owner.IsValid() ? m_Owner.FindNodeByName(Qv::PureString(sides[side])) : nullptr;
        // A missing node and a node that is not a model both give null here and end in the same
        // log line below.
        auto* model = dynamic_cast<cGUIQVModelNode*>(node);
        if (model) {
            m_Spaces[side][0] = model->FindSpaceByName(Qv::PureString("gui_choser_on"));
            m_Spaces[side][1] = model->FindSpaceByName(Qv::PureString("gui_choser_off"));
        }
        if (!m_Spaces[side][0] || !m_Spaces[side][1]) {
            GUI::log_gui.log_(Qv::LogError, "Menu switch at \"%n\": \"%n\" lacks its on and off looks, it stays inert",
                              GetNodePath(), Qv::PureString(sides[side]));
            m_Usable = false;
        }
    }
}

// Option 0 lights the PrevButton side, another index the NextButton side. Exactly one of the two
// looks of a side is visible at a time.
void cMenuSetSwitchComponent::SetOption()
{
    const bool first = m_Selected == 0;
    for (int side = 0; side < 2; ++side) {
        const bool on = side == 0 ? first : !first;
        if (m_Spaces[side][0])
            m_Spaces[side][0]->setVisible(on);
        if (m_Spaces[side][1])
            m_Spaces[side][1]->setVisible(!on);
    }
}

// Reads the scene, not m_Selected, so during a fade-out it still answers for the old option.
bool cMenuSetSwitchComponent::IsOnShown(int side) const
{
    if (side < 0 || side > 1 || !m_Spaces[side][0])
        return false;
    return m_Spaces[side][0]->getVisible();
}

// ---------------------------------------------------------------------------
// cMenuSetSliderComponent

RTI_DEFINE_CLASS(cMenuSetSliderComponent)
void cMenuSetSliderComponent::InitClass(cClassRTIBase* rti, cMenuSetSliderComponent* p)
{
    rti->AddParent<cMenuSetBasicComponent>(p);
    rti->AddInterface(TOVAutoNav::Interface(p));
}

const Qv::Fp::Transformable_MaxRectangle* cMenuSetSliderComponent::GetAutoNavArea() const
{
    return TOVAutoNav::AreaOf(m_Area);
}

void cMenuSetSliderComponent::Initialize()
{
    m_Value = 0.0f;
    m_ShownValue = 0.0f;
}

void cMenuSetSliderComponent::SetStep(float step)
{
    // Zero, negative, infinite and NaN steps are refused, and the former step stays in force.
    if (step > 0.0f && std::isfinite(step))
        m_Step = step;
}

void cMenuSetSliderComponent::SetMargin(float margin)
{
    if (margin >= 0.0f && margin < 0.5f)
        m_Margin = margin;
}

void cMenuSetSliderComponent::SetupNodes()
{
    struct Binding {
        cGUIQVMovieNodeOwner* owner;
        const char* name;
    };
    const Binding bindings[] = {{&m_Caption, "Caption"}, {&m_SlideArea, "SlideArea"}, {&m_SlideBar, "SlideBar"},
                                {&m_Thumb, "Thumb"},     {&m_Selection, "Selection"}, {&m_Area, "Area"},
                                {&m_Anim, "Anim"}};
    bool usable = true;
    for (const Binding& b : bindings) {
        BindChild(*b.owner, b.name);
        usable = RequireNode(*b.owner, b.name) && usable;
    }
    m_Usable = usable;
}

void cMenuSetSliderComponent::BindArea()
{
    // Needs m_SlideArea to be bound already, which is why PostInitialize calls SetupNodes first.
    // An unbound area is passed on as a null node.
    m_SlideTouch.Init(m_Owner.GetMovie(), m_SlideArea.IsValid() ? m_SlideArea.GetNode() : nullptr,
                      static_cast<cGUITouchAreaBase::eFilters>(m_TouchFilter), cGUITouchAreaBase::eType_Normalized);
}

void cMenuSetSliderComponent::PostInitialize()
{
    SetupNodes();
    BindArea();
}

void cMenuSetSliderComponent::SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    // The base goes first, as BindArea takes the movie from m_Owner.
    cMenuSetBasicComponent::SetMovie(movie);
    BindArea();
}

// Forgets a held key: direction 0 is none, 1 increases and 2 decreases, and -1 stands for no
// button.
void cMenuSetSliderComponent::ClearSlide()
{
    m_SlideDirection = 0;
    m_StepPending = false;
    m_HeldButton = -1;
}

void cMenuSetSliderComponent::Activate()
{
    m_State = StateIdle;
    m_Flags |= FlagActive;
    ChooserText::SetAlpha(m_Caption, 1.0f);
    m_Caption.SetDefaultTextColor(false);
    if (m_Usable) {
        m_TouchNode.Activate();
        m_SlideTouch.Activate();
    }
    UpdateThumbPosition();
    // Deactivate leaves a held key recorded; without this, the first Update after reactivation
    // would act on it.
    ClearSlide();
}

void cMenuSetSliderComponent::UpdateThumbPosition()
{
    // Noted before the early return, so a slider without bar or thumb does not try again on each
    // Update.
    m_ShownValue = m_Value;
    const Qv::Fp::Transformable_MaxRectangle* bar = TOVAutoNav::AreaOf(m_SlideBar);
    if (!bar || !m_Thumb.IsValid())
        return;
    Qv::Matrix_float world = TOVAutoNav::WorldMatrixOf(bar);
    const float width = TOVAutoNav::SizeOf(bar).x;
    // The bar's origin counts as value 0.5. On a bar 200 wide, the value 0.75 gives 200 * 0.25 =
    // 50 units along the bar's own x axis. Going through its world matrix lets the thumb follow a
    // turned or scaled bar.
    const Qv::Vector3_float along = world.transformVector(Qv::Tuple3_float{width * (m_Value - 0.5f), 0.0f, 0.0f});
    const Qv::Point3_float at = world.getTranslation();
    world.setTranslation(Qv::Tuple3_float{at.x + along.x, at.y + along.y, at.z + along.z});
    m_Thumb.SetWorldMatrix(world);
}

// For values set by the program: no event is sent, and while inactive the thumb waits for
// Activate. User input goes through SetValue_, which moves the thumb and reports the change.
void cMenuSetSliderComponent::SetValue(float value)
{
    m_Value = SliderMath::Clamp01(value);
    if (IsActive())
        UpdateThumbPosition();
}

void cMenuSetSliderComponent::SetValue_(float value)
{
    m_Value = SliderMath::Clamp01(value);
    UpdateThumbPosition();
    GenerateEvent(EventValueChanged);
}

void cMenuSetSliderComponent::SetValueFromPosition(float position)
{
    SetValue_(SliderMath::FromPosition(position, m_Margin));
}

void cMenuSetSliderComponent::Update(float dt)
{
    // Runs before the tests below, so that they see the touch state of this call.
    m_SlideTouch.Update(dt);
    if (!m_Usable)
        return;
    if (m_State == StateIdle) {
        if (m_SlideDirection != 0) {
            // Each Update uses up one pending step, and a Held event must renew it. With value 0.5
            // and step 0.1, two rounds of Held and Update give 0.6 and 0.7; the next Update
            // without a Held event takes the key as released and commits.
            if (m_StepPending) {
                m_StepPending = false;
                SetValue_(m_Value + (m_SlideDirection == 1 ? m_Step : -m_Step));
            } else {
                ClearSlide();
                GenerateEvent(EventValueCommitted);
            }
        }
        if (m_SlideTouch.IsProcessing()) {
            m_State = StateDragging;
            // A drag takes over from a held key. The key's slide is dropped without a commit of
            // its own; the one at the end of the drag covers both.
            ClearSlide();
            SetValueFromPosition(m_SlideTouch.GetValue().x);
        } else if (m_Value != m_ShownValue) {
            UpdateThumbPosition();
        }
    } else if (m_State == StateDragging) {
        if (m_SlideTouch.IsProcessing()) {
            SetValueFromPosition(m_SlideTouch.GetValue().x);
        } else {
            GenerateEvent(EventValueCommitted);
            m_State = StateIdle;
        }
    }
}

bool cMenuSetSliderComponent::OnButtonEvent(GUI::sButtonEventData& event)
{
    if (event.m_Type != GUI::sButtonEventData::Held || m_State != StateIdle || !m_Usable)
        return false;
    const int code = static_cast<int>(event.m_Button);
    // The first key held owns the slide until it is released; the opposite key is ignored
    // meanwhile. Several Held events between two updates still make a single step, as they only
    // set the flag.
    if (m_SlideDirection != 0) {
        if (code != m_HeldButton)
            return false;
        m_StepPending = true;
        return true;
    }
    if (code != m_IncreaseButton && code != m_DecreaseButton)
        return false;
    m_SlideDirection = code == m_IncreaseButton ? 1 : 2;
    m_HeldButton = code;
    m_StepPending = true;
    return true;
}

bool cMenuSetSliderComponent::OnTouchEvent(GUI::sTouchEventData& event) { return m_SlideTouch.OnTouchEvent(event); }

void cMenuSetSliderComponent::OnGesture(GUI::sGestureData& event) { m_SlideTouch.OnGesture(event); }

// Unlike the button and the stepper, this tests neither activity nor existing focus: each call
// plays the clip and sends the event.
void cMenuSetSliderComponent::OnFocused()
{
    m_Flags |= FlagFocused;
    PlayFocusClip(m_Anim, FocusClip);
    GenerateEvent(EventFocused);
}

void cMenuSetSliderComponent::OnFocusLost()
{
    m_Flags &= ~FlagFocused;
    PlayFocusClip(m_Anim, UnfocusClip);
}

void cMenuSetSliderComponent::Deactivate()
{
    m_Flags &= ~FlagActive;
    m_TouchNode.Deactivate();
    m_SlideTouch.Deactivate();
    // Stops stepping and dragging in Update and makes OnButtonEvent refuse keys until Activate.
    // The focus flag stays set here; Deactivated clears it too.
    m_State = StateInactive;
}

void cMenuSetSliderComponent::Deactivated()
{
    m_Flags &= ~(FlagActive | FlagFocused);
    m_TouchNode.Deactivate();
    m_SlideTouch.Deactivate();
    m_State = StateInactive;
}

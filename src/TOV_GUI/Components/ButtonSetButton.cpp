/*
 * Runs a menu button through its delay, "in" clip, idle, selected, pressed and "out" clip, raising
 * event 0 for a click, 1 when focus is gained and 2 when it is lost. SetupNodes binds the movie
 * nodes and must come before Activate. The input handlers set flags and request states through
 * SetFocusState, while Update moves the timed states on and finishes what Deactivate began. A
 * second state machine with its own timer drives the tooltip from the same Update. One derived
 * button takes focus through a screen's navigation node, the other repeats event 0 while a finger
 * holds it.
 */
#include "TOV_GUI/Components/ButtonSetButton.h"

#include "base/config.h"
#include "render/particleemitter.h"
#include "scene/space.h"
#include "render/effectmaterial.h"

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUISFX.h"

RTI_DEFINE_CLASS(cButtonSetButton)
RTI_DEFINE_CLASS(cGUIMultiScreenButton)
RTI_DEFINE_CLASS(cPressableGUIButton)

void cButtonSetButton::InitClass(cClassRTIBase* rti, cButtonSetButton* p)
{
    rti->AddParent<cGUIButtonComponent>(p);
    rti->AddInterface(TOVAutoNav::Interface(p));
}

void cGUIMultiScreenButton::InitClass(cClassRTIBase* rti, cGUIMultiScreenButton* p)
{
    rti->AddParent<cButtonSetButton>(p);
}

void cPressableGUIButton::InitClass(cClassRTIBase* rti, cPressableGUIButton* p)
{
    rti->AddParent<cButtonSetButton>(p);
}

namespace {

using TOVGUIHelpers::ClipCount;
using TOVGUIHelpers::FindClip;

// From the clip's first frame, playing.
void PlayFromStart(cGameGUIQVAnim* anim, int clip)
{
    // A missing animation or an index outside the movie's clips is ignored, so callers can pass
    // the result of a clip lookup without testing it.
    if (!anim || clip < 0 || clip >= ClipCount(anim))
        return;
    anim->ActivateClip(clip);
    anim->m_Playing = true;
}

// Standing on the clip's last frame, not playing.
void PoseAtEnd(cGameGUIQVAnim* anim, int clip)
{
    if (!anim || clip < 0 || clip >= ClipCount(anim))
        return;
    anim->ActivateClip(clip);
    anim->m_Iterator.setToAndApply(anim->ClipEnd(clip));
    anim->m_Playing = false;
}

// An emitter keeps its running particles when its space is hidden or shown, so it is reset around
// each change; a space that draws anything else is left alone.
void RestartEmitter(Qv::Fp::Space* space)
{
    if (auto* emitter = dynamic_cast<Qv::Fp::ParticleEmitter*>(space->getRenderable()))
        emitter->reset();
}

// A parameter written in place does not show in the material's stored instance hash, so the hash
// has to be flagged as stale after the write.
void MarkChanged(Qv::Material& material) { material.m_flags |= Qv::Material::flagInstanceHashStale; }

} // namespace

// Both constructors raise FlagPressSound, so a click plays the press sound unless the flag is
// cleared afterwards.
cButtonSetButton::cButtonSetButton() { m_Flags |= FlagPressSound; }

cButtonSetButton::cButtonSetButton(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                   const Qv::PureString& path, int id, float activationDelay)
    : cGUIButtonComponent(group, movie, path, id), m_ActivationDelay(activationDelay)
{
    m_Flags |= FlagPressSound;
}

cButtonSetButton::~cButtonSetButton() = default;

// --- nodes --------------------------------------------------------------------

void cButtonSetButton::SetupNodes()
{
    BindChild(m_LogoFader, "AnimLogoFader.Anim");
    BindChild(m_Icon, "Icon");
    BindChild(m_Anim, "Anim");
    BindChild(m_Area, "Area");
    BindChild(m_Selection, "Selection");
    BindChild(m_Caption, "Caption");
    BindChild(m_Tooltip, "Tooltip");
    // Dropped first so that a rebind to a movie without a tooltip animation does not keep the node
    // of the previous one.
    m_TooltipAnim.Invalidate();
    if (m_Tooltip.IsValid()) {
        if (cGUIQVMovieNode* anim = m_Tooltip.FindNodeByName(Qv::PureString("Anim")))
            m_TooltipAnim.Set(m_Tooltip.GetMovie(), anim);
        m_Tooltip.InvalidateWorldMatrix();
        // Seen only while the tooltip runs, whatever the button shows.
        m_Tooltip.Hide();
        m_Tooltip.GetNode()->SetFlag(eGUIMovieNodeFlag_OwnVisibility, true);
    }
    BindChild(m_Data, "Data");
    // Stays false unless both Anim and Area are found, and Activate then refuses to run, so the
    // later code can count on those two nodes.
    m_Usable = false;
    if (!m_Owner.IsValid())
        return; // the component said so when it was bound
    const bool anim = RequireNode(m_Anim, "Anim");
    const bool area = RequireNode(m_Area, "Area");
    m_Usable = anim && area;
    HideRootAndKeepOwnVisibility();
}

// The Data node's "Tooltip" entry is a key into the parameter holder, not the text itself. Missing
// data, a missing entry or one that is not text gives the holder's empty text; without a holder
// the result is a default view.
Qv::PureUcs2 cButtonSetButton::GetTooltip()
{
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    if (!holder)
        return Qv::PureUcs2();
    const Qv::Config* data = m_Data.AsData();
    if (!data)
        return holder->GetEmptyText();
    const Qv::ConfigValue* key = data->findConfigValue(Qv::PureString("Tooltip"));
    if (!key || !key->isText())
        return holder->GetEmptyText();
    return holder->GetText(key->getText());
}

void cButtonSetButton::SetText(const Qv::Ucs2& text)
{
    if (m_Caption.IsValid())
        m_Caption.SetScaleText(text, -1.0f, 12.0f);
}

void cButtonSetButton::SetColor(unsigned int color)
{
    if (m_Icon.GetMovie() && m_Icon.GetMovie()->IsShown())
        SetMaterialColor(m_Icon, color);
}

void cButtonSetButton::SetSaturation(float saturation)
{
    Qv::Material* material = nullptr;
    Qv::EffectMaterial::Parameter* parameter = TOVGUIHelpers::ShownEffectParameter(m_Icon, "textureSaturation", &material);
    // An unchanged value returns early, so the material's hash is flagged only when the saturation
    // really differs.
    if (!parameter || parameter->floatAt(0) == saturation)
        return;
    parameter->setFloatAt(0, saturation);
    MarkChanged(*material);
}

// --- life cycle -----------------------------------------------------------------

void cButtonSetButton::Activate()
{
    // A second call while active is ignored. Deactivate clears FlagActive at once, so a button
    // still playing its "out" clip can be activated again.
    if (IsActive() || !m_Usable)
        return;
    m_DelayTimer = m_ActivationDelay;
    m_Owner.Show();
    m_Selection.Hide();

    cGameGUIQVAnim* anim = m_Anim.AsAnim();
    // Clip indices are held in signed 8 bits, so they must not exceed 127; a negative one means
    // the movie has no such clip.
    m_HitClip = static_cast<Qv::s8>(FindClip(anim, "hit"));
    m_DefaultClip = static_cast<Qv::s8>(FindClip(anim, "default"));
    m_SelectClip = static_cast<Qv::s8>(FindClip(anim, "select"));
    // The rest pose is the last frame of "default", or of "hit" when there is no "default".
    // OnActivate may replace it with the first frame of "in".
    PoseAtEnd(anim, m_DefaultClip >= 0 ? m_DefaultClip : m_HitClip);

    m_ParticleSpace = nullptr;
    // The node type is tested first because the static cast is valid only for a model node. The
    // particles found here stay hidden until the button is selected.
    if (cGUIQVMovieNode* root = m_Owner.GetNode(); root && root->GetType() == eGUIMovieNode_Model)
        m_ParticleSpace = static_cast<cGUIQVModelNode*>(root)->FindSpaceByName(Qv::PureString("gui_particle_menu_select"));
    if (m_ParticleSpace) {
        RestartEmitter(m_ParticleSpace);
        if (m_ParticleSpace->getVisible())
            m_ParticleSpace->setVisible(false);
    }

    m_TouchNode.Activate();
    m_TooltipState = eTooltip_Hidden;
    m_Flags |= FlagActive | FlagNavigable;
    OnActivate();
}

void cButtonSetButton::OnActivate()
{
    cGameGUIQVAnim* fader = m_LogoFader.AsAnim();
    PlayFromStart(fader, FindClip(fader, "off"));
    cGameGUIQVAnim* anim = m_Anim.AsAnim();
    const int in = FindClip(anim, "in");
    // A delay of NoInClipDelay or more turns the "in" clip off. Otherwise the clip is held on its
    // first frame, not playing, until Update has run the delay down.
    if (m_PlayInOut && in >= 0 && m_DelayTimer < NoInClipDelay) {
        anim->ActivateClip(in);
        anim->m_Playing = false;
        ChangeState(eState_Delay);
    } else {
        ChangeState(eState_InOut);
    }
}

void cButtonSetButton::Update(float dt)
{
    cGameGUIQVAnim* anim = m_Anim.AsAnim();
    // Sampled before the switch, so a clip started by the Delay case counts as playing only from
    // the next Update, when InOut begins to wait for its end.
    const bool playing = anim && anim->m_Playing;
    if (playing)
        m_Flags |= FlagProcessing;
    else
        m_Flags &= ~FlagProcessing;

    switch (m_State) {
    case eState_Delay:
        m_Flags |= FlagProcessing;
        // The clip starts once the timer is below zero, not at zero: a delay of 0.5 with steps of
        // 0.25 gives 0.25, 0.0 and -0.25, and so starts on the third update.
        m_DelayTimer -= dt;
        if (m_DelayTimer < 0.0f) {
            if (anim && anim->m_Clip >= 0)
                anim->m_Playing = true;
            ChangeState(eState_InOut);
        }
        break;
    case eState_InOut:
        m_Flags |= FlagProcessing;
        if (!playing && !IsActive()) {
            // A button put away on its own (a screen's Home or Back) ends
            // hidden once its "out" clip is done; its group stays active
            // and would not finish it.
            Deactivated();
            ChangeState(eState_Idle);
        } else if (!playing) {
            // Focus gained during Delay or InOut only set the flag; the matching state and clip
            // are caught up here.
            if (IsFocused())
                SetFocusState(HoldsTouch() ? eState_TouchPressed : eState_Selected);
            else
                ChangeState(eState_Idle);
        }
        break;
    case eState_Selected:
        break;
    case eState_ClickPending:
        if (IsClickPending() && IsPressSoundPlaying()) {
            // Kept in the group's updates until the sound has ended.
            m_Flags |= FlagProcessing;
            break;
        }
        if (IsClickPending()) {
            // Cleared before the event is raised, so that a handler does not find the click still
            // pending and the event goes out once per click.
            m_Flags &= ~FlagClickPending;
            GenerateEvent(0);
        }
        ChangeState(eState_Idle);
        break;
    default:
        m_Flags &= ~FlagProcessing;
        break;
    }
    if (m_Tooltip.IsValid())
        AdvanceTooltip(dt);
}

void cButtonSetButton::Deactivate()
{
    if (!IsActive())
        return;
    // Cleared before anything else, because Update tells an ending "out" clip from an ending "in"
    // clip by whether the button is still active.
    m_Flags &= ~FlagActive;
    OnFocusLost();
    if (m_Tooltip.IsValid())
        FinishTooltip();
    m_TouchNode.Deactivate();
    m_Flags |= FlagProcessing;
    // OnFocusLost may just have started the "default" clip. Left playing, it would hold the InOut
    // state until its end when there is no "out" clip.
    if (cGameGUIQVAnim* anim = m_Anim.AsAnim())
        anim->m_Playing = false;
    OnDeactivate();
}

void cButtonSetButton::OnDeactivate()
{
    if (cGameGUIQVAnim* fader = m_LogoFader.AsAnim()) {
        fader->m_Playing = false;
        PlayFromStart(fader, FindClip(fader, "on"));
    }
    cGameGUIQVAnim* anim = m_Anim.AsAnim();
    const int out = FindClip(anim, "out");
    // The "out" clip waits for the same activation delay as the "in" clip. A timer of exactly -1
    // skips it, and InOut then ends at the next Update that finds nothing playing.
    if (m_PlayInOut && out >= 0 && m_DelayTimer != -1.0f) {
        anim->ActivateClip(out);
        anim->m_Playing = false;
        m_DelayTimer = m_ActivationDelay;
        ChangeState(eState_Delay);
    } else {
        ChangeState(eState_InOut);
    }
}

// Final step of a deactivation, reached from Update or from outside. It drops a click that still
// waits for its sound, and touches the icon, owner and animation only while the movie is shown.
void cButtonSetButton::Deactivated()
{
    const bool shown = m_Owner.GetMovie() && m_Owner.GetMovie()->IsShown();
    if (m_LogoFader.IsValid() && m_Owner.IsValid() && shown) {
        cGameGUIQVAnim* fader = m_LogoFader.AsAnim();
        // PoseAtEnd does nothing when there is no "on" clip, so the fader is also stopped
        // separately below.
        PoseAtEnd(fader, FindClip(fader, "on"));
        if (fader)
            fader->m_Playing = false;
    }
    m_Flags &= ~(FlagActive | FlagProcessing | FlagFocused | FlagClickPending);
    m_Flags |= FlagNavigable;
    m_TouchNode.Deactivate();
    if (shown) {
        m_UserValue = 0;
        if (cGUIQVPlaneNode* icon = m_Icon.AsPlane())
            icon->SetDefaultTexture(true);
        m_Owner.Hide();
        if (cGameGUIQVAnim* anim = m_Anim.AsAnim())
            anim->m_Iterator.setToAndApply(0.0f);
    }
}

void cButtonSetButton::Enable()
{
    // Activate and Deactivated raise the same flag, so the rest runs only if it has been cleared
    // since.
    if (m_Flags & FlagNavigable)
        return;
    m_UserValue = 0;
    if (cGUIQVPlaneNode* icon = m_Icon.AsPlane())
        icon->SetDefaultTexture(false);
    m_Flags |= FlagNavigable;
}

void cButtonSetButton::ChangeState(int state) { m_State = state; }

// --- states -----------------------------------------------------------------------

void cButtonSetButton::PlayClip(int clip) { PlayFromStart(m_Anim.AsAnim(), clip); }

// Moves between the focus states and starts the clip that belongs to each. Asking for the current
// state does nothing, so a clip is not restarted by repeated calls.
void cButtonSetButton::SetFocusState(int state)
{
    if (state == m_State)
        return;
    m_Flags |= FlagProcessing;
    // A press can only follow Selected. From Idle, a request for TouchPressed ends in Selected
    // with the "select" clip; a second request then reaches TouchPressed and plays "hit".
    if ((state == eState_TouchPressed || state == eState_ButtonPressed) && m_State != eState_Selected)
        state = eState_Selected;
    cGameGUIQVAnim* anim = m_Anim.AsAnim();
    switch (state) {
    case eState_TouchPressed:
    case eState_ButtonPressed:
        PlayClip(m_HitClip);
        ChangeState(state);
        break;
    case eState_Selected:
        // Leaving a press runs the "hit" clip backwards instead of playing "select", so the button
        // eases back from its pressed look.
        if (m_State == eState_TouchPressed || m_State == eState_ButtonPressed) {
            if (anim && m_HitClip >= 0 && m_HitClip < ClipCount(anim)) {
                anim->ActivateClipReverted(m_HitClip);
                anim->m_Playing = true;
            }
        } else {
            PlayClip(m_SelectClip);
        }
        m_Selection.Show();
        if (m_ParticleSpace && !m_ParticleSpace->getVisible()) {
            RestartEmitter(m_ParticleSpace);
            m_ParticleSpace->setVisible(true);
        }
        ChangeState(eState_Selected);
        break;
    case eState_Idle:
        PlayClip(m_DefaultClip);
        m_Selection.Hide();
        if (m_ParticleSpace) {
            RestartEmitter(m_ParticleSpace);
            if (m_ParticleSpace->getVisible())
                m_ParticleSpace->setVisible(false);
        }
        ChangeState(eState_Idle);
        break;
    default:
        ChangeState(state);
        break;
    }
}

bool cButtonSetButton::HoldsTouch() const { return m_TouchNode.IsTouchOver(-1); }

void cButtonSetButton::PlayPressSound() { gGUISFX.PlaySFX(gGUISFX.GetSFX(cGUISFX::Press)); }

// Asks about the shared Press effect, not about a playback belonging to this button.
bool cButtonSetButton::IsPressSoundPlaying() const { return gGUISFX.IsSFXPlaying(gGUISFX.GetSFX(cGUISFX::Press)); }

// --- focus and input ----------------------------------------------------------------

void cButtonSetButton::OnFocused()
{
    if (IsFocused())
        return;
    m_Flags |= FlagFocused;
    // During Delay and InOut the running clip must not be replaced, so only the flag changes and
    // Update sets the state later. Without a "hit" clip a touch asks for Selected directly.
    if (m_State != eState_Delay && m_State != eState_InOut)
        SetFocusState(HoldsTouch() && m_HitClip >= 0 ? eState_TouchPressed : eState_Selected);
    GenerateEvent(1);
}

void cButtonSetButton::OnFocusLost()
{
    if (!IsFocused())
        return;
    m_Flags &= ~FlagFocused;
    if (m_State != eState_Delay && m_State != eState_InOut)
        SetFocusState(eState_Idle);
    GenerateEvent(2);
    // SetFocusState has just put the button in Idle, where Update would not raise the click. Going
    // to ClickPending keeps it alive until the sound ends.
    if (m_ClickAfterSound && IsPressSoundPlaying() && IsClickPending())
        ChangeState(eState_ClickPending);
}

void cButtonSetButton::OnTouchEnter(int)
{
    FocusByTouch(&m_NavNode);
    if (m_Tooltip.IsValid())
        StartTooltip();
}

void cButtonSetButton::OnTouchLeave(int touchId)
{
    // -2 stands for the pointer, which only hovers.
    if (touchId != -2) {
        // This comparison depends on the order of the state enum: TouchPressed and everything
        // after it returns to Selected. Below that, focus is given up unless the layout shows it.
        if (m_State >= eState_TouchPressed)
            SetFocusState(eState_Selected);
        else if (!LayoutShowsFocus())
            OnFocusLost();
    }
    if (m_Tooltip.IsValid())
        FinishTooltip();
}

void cButtonSetButton::OnGesture(GUI::sGestureData& event)
{
    if (!IsClickGesture(event))
        return;
    // Claimed before the tooltip test, so a click swallowed because the tooltip was open still
    // counts as handled.
    event.m_Flags |= GUI::sGestureData::FlagClaimed;
    if (!GetNavLayout())
        OnFocusLost();
    // A finger that rested long enough to read the tooltip was not a click.
    if (m_Tooltip.IsValid() && m_TooltipState > eTooltip_Waiting)
        return;
    if (m_Flags & FlagPressSound) {
        PlayPressSound();
        if (m_ClickAfterSound) {
            // Only the flag is set here; OnFocusLost moves the state to ClickPending while the
            // sound plays, and Update then raises event 0.
            m_Flags |= FlagClickPending;
            return;
        }
    }
    GenerateEvent(0);
}

bool cButtonSetButton::OnButtonEvent(GUI::sButtonEventData& event)
{
    // Update keeps FlagProcessing raised during Delay and InOut, so a confirm press is refused
    // while the button is still coming or going.
    if (!IsActive() || IsProcessing() || event.m_Type != GUI::sButtonEventData::Pressed ||
        event.m_Button != GUI::GUI_BUTTON_CONFIRM)
        return false;
    if (m_Flags & FlagPressSound) {
        // The sound has to start before the state becomes ClickPending, since Update raises the
        // click as soon as it finds the sound not playing.
        PlayPressSound();
        SetFocusState(eState_ButtonPressed);
        if (m_ClickAfterSound) {
            ChangeState(eState_ClickPending);
            m_Flags |= FlagClickPending;
            return true;
        }
    } else {
        SetFocusState(eState_ButtonPressed);
    }
    GenerateEvent(0);
    return true;
}

// --- tooltip --------------------------------------------------------------------------

void cButtonSetButton::StartTooltip()
{
    if (m_TooltipState == eTooltip_Hidden) {
        m_TooltipState = eTooltip_Waiting;
        m_TooltipTimer = TooltipDelay;
    } else if (m_TooltipState == eTooltip_Disappearing) {
        // The timer is left as it is. It fell below zero before the tooltip first appeared, so a
        // touch that returns during the fade-out brings it back at the next update without a new
        // delay.
        cGameGUIQVAnim* anim = m_TooltipAnim.AsAnim();
        if (anim && ClipCount(anim) > 1)
            anim->InvertClip(1);
        m_TooltipState = eTooltip_Waiting;
    }
}

void cButtonSetButton::AdvanceTooltip(float dt)
{
    // Clip 0 brings the tooltip in and clip 1 takes it out. Without an animation nothing ever
    // counts as playing, so each of those phases ends at the next update.
    cGameGUIQVAnim* anim = m_TooltipAnim.AsAnim();
    const bool playing = anim && anim->m_Playing;
    switch (m_TooltipState) {
    case eTooltip_Waiting:
        m_TooltipTimer -= dt;
        if (m_TooltipTimer < 0.0f) {
            m_TooltipState = eTooltip_Appearing;
            m_Tooltip.Show();
            PlayFromStart(anim, 0);
            gGUISFX.PlaySFX(gGUISFX.GetSFX(cGUISFX::Popup));
        }
        break;
    case eTooltip_Appearing:
        if (!playing)
            m_TooltipState = eTooltip_Shown;
        break;
    case eTooltip_Disappearing:
        if (!playing) {
            m_Tooltip.Hide();
            m_TooltipState = eTooltip_Hidden;
        }
        break;
    default:
        break;
    }
}

void cButtonSetButton::FinishTooltip()
{
    cGameGUIQVAnim* anim = m_TooltipAnim.AsAnim();
    switch (m_TooltipState) {
    case eTooltip_Waiting:
        m_TooltipState = eTooltip_Hidden;
        break;
    case eTooltip_Appearing:
        // Still on its way in, so clip 0 is turned round from where it stands; starting clip 1
        // would jump to the fully shown pose.
        if (anim && ClipCount(anim) > 0)
            anim->InvertClip(0);
        m_TooltipState = eTooltip_Disappearing;
        break;
    case eTooltip_Shown:
        PlayFromStart(anim, 1);
        m_TooltipState = eTooltip_Disappearing;
        break;
    default:
        break;
    }
}

// --- multi-screen button ------------------------------------------------------------------

cGUIMultiScreenButton::cScreenNavNode::~cScreenNavNode()
{
    // A button that outlives its screen's node must not reach it.
    if (m_Button && m_Button->m_ScreenNavNode == this)
        m_Button->m_ScreenNavNode = nullptr;
}

// A node with no button reports itself inactive and unfocused and handles no input, so it can stay
// in a layout before a button is set and after the button is gone.
bool cGUIMultiScreenButton::cScreenNavNode::IsNavigationActive() const
{
    return m_Enabled && m_Button && m_Button->IsNavigationActive();
}

bool cGUIMultiScreenButton::cScreenNavNode::IsFocused() const { return m_Button && m_Button->IsFocused(); }

bool cGUIMultiScreenButton::cScreenNavNode::OnButtonEvent(GUI::sButtonEventData& event)
{
    return m_Button && m_Button->OnButtonEvent(event);
}

void cGUIMultiScreenButton::cScreenNavNode::OnFocused()
{
    if (m_Button)
        m_Button->OnFocused();
}

void cGUIMultiScreenButton::cScreenNavNode::OnFocusLost()
{
    if (m_Button)
        m_Button->OnFocusLost();
}

cGUIMultiScreenButton::cGUIMultiScreenButton() = default;

cGUIMultiScreenButton::cGUIMultiScreenButton(GUI::cGUIComponentGroup* group,
                                             const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path,
                                             int id, float activationDelay)
    : cButtonSetButton(group, movie, path, id, activationDelay)
{
}

cGUIMultiScreenButton::~cGUIMultiScreenButton()
{
    // A node that outlives the button must not reach it.
    if (m_ScreenNavNode && m_ScreenNavNode->m_Button == this)
        m_ScreenNavNode->m_Button = nullptr;
}

// Makes this node the one through which touches give focus, and drops the present focus so that it
// does not carry over to another screen. With null, a leaving touch always ends the focus.
void cGUIMultiScreenButton::SetScreenNavNode(cScreenNavNode* node)
{
    m_ScreenNavNode = node;
    if (node)
        node->m_Button = this;
    OnFocusLost();
}

void cGUIMultiScreenButton::OnTouchEnter(int)
{
    FocusByTouch(m_ScreenNavNode);
    if (m_Tooltip.IsValid())
        StartTooltip();
}

// Unlike the base class, it does not look at the touch id, so the hovering pointer leaving ends
// focus too, unless the screen's layout is showing it.
void cGUIMultiScreenButton::OnTouchLeave(int)
{
    GUI::cGUINavigationLayout* layout = m_ScreenNavNode ? m_ScreenNavNode->GetLayout() : nullptr;
    if (!layout || !layout->IsFocusShown())
        OnFocusLost();
    if (m_Tooltip.IsValid())
        FinishTooltip();
}

// --- pressable button ----------------------------------------------------------------------

cPressableGUIButton::cPressableGUIButton() = default;

cPressableGUIButton::cPressableGUIButton(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                         const Qv::PureString& path, int id, float activationDelay)
    : cButtonSetButton(group, movie, path, id, activationDelay)
{
}

cPressableGUIButton::~cPressableGUIButton() = default;

// Acts on the finger going down rather than on a finished click, and does not call the base, so no
// press sound or tooltip test applies. While one finger holds the button, a second is ignored.
void cPressableGUIButton::OnGesture(GUI::sGestureData& event)
{
    if (m_Pressed || event.m_Type != GUI::GESTURE_DOWN || !m_TouchNode.IsTouchOver(static_cast<int>(event.m_TouchId)))
        return;
    m_RepeatInterval = FirstRepeat;
    m_RepeatTimer = FirstRepeat;
    m_Pressed = true;
    m_HeldTouchId = static_cast<Qv::s32>(event.m_TouchId);
    GenerateEvent(0);
}

void cPressableGUIButton::Update(float dt)
{
    // Runs first because it may finish a deactivation through Deactivated, which releases the
    // press and so stops the repeats below.
    cButtonSetButton::Update(dt);
    if (!m_Pressed || !IsActive())
        return;
    if (m_State != eState_Idle && m_State < eState_Selected)
        return;
    m_RepeatTimer -= dt;
    if (m_RepeatTimer > 0.0f)
        return;
    // The timer takes the interval before it shrinks, so the first two gaps are equal. If
    // FirstRepeat and RepeatFactor were both 0.5 and ShortestRepeat 0.2, the gaps would be 0.5,
    // 0.5, 0.25, 0.2, 0.2. At most one event is raised per update, however long dt is.
    m_RepeatTimer = m_RepeatInterval;
    m_RepeatInterval = m_RepeatInterval * RepeatFactor;
    if (m_RepeatInterval < ShortestRepeat)
        m_RepeatInterval = ShortestRepeat;
    GenerateEvent(0);
}

void cPressableGUIButton::OnTouchLeave(int touchId)
{
    // Only the finger that began the press can end it; -1 marks that none is held. The base still
    // hears of each leaving touch, for focus and tooltip.
    if (touchId == m_HeldTouchId) {
        m_Pressed = false;
        m_HeldTouchId = -1;
    }
    cButtonSetButton::OnTouchLeave(touchId);
}

void cPressableGUIButton::Deactivated()
{
    // The press is released before the base hides the button, so a later activation does not go on
    // repeating for a finger from before.
    m_TouchNode.InvalidateTouch();
    m_Pressed = false;
    m_HeldTouchId = -1;
    cButtonSetButton::Deactivated();
}

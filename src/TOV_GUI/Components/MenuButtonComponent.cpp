/*
 * Runs two kinds of menu button through entry, focus, press and exit. SetupNodes must first find
 * the required nodes; until then a button is inert and its visual work is skipped. Activate starts
 * the entry, either after a countdown or at the clip's end, and Update moves the phase on until
 * the clip has stopped and touch is switched on. Focus and press calls set flags, play clips and
 * raise events, but the focus clips wait until the entry is done. The first class adds icon
 * captions, saturation and a tooltip with its own states, while the second has separate phases for
 * leaving.
 */
#include "TOV_GUI/Components/MenuButtonComponent.h"

#include "base/config.h"
#include "base/format.h"
#include "render/effectmaterial.h"
#include "scene/animation.h"

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVModelPartNodes.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/Components/MovieNodeBinding.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUISFX.h"

namespace {

// Touch rays meet an area closer than this.
using TOVGUIHelpers::HitLimit;
// Entry delays not above this mean none.
constexpr float NoDelay = -0.5f;
// The smallest font size a fitted caption shrinks to.
constexpr float MinimumCaptionSize = 12.0f;

// The confirm button.
using TOVGUIHelpers::ConfirmButton;
// The tooltip animation's clips.
constexpr int TooltipAppear = 0;
constexpr int TooltipDisappear = 1;

using TOVGUIHelpers::HasClip;
using TOVGUIHelpers::IsTap;
using TOVGUIHelpers::KeepOwnVisibility;
using TOVGUIHelpers::ShownPlayer;
using TOVMovieNodes::BindChild;
using TOVMovieNodes::MovieName;

// Reports a missing node and returns whether it was found, so callers can go on checking the
// others.
bool RequireNode(const cGUIQVMovieNodeOwner& root, const cGUIQVMovieNodeOwner& node, const char* name)
{
    if (node.IsValid())
        return true;
    GUI::log_gui.log_(Qv::LogError, "Menu button: movie %n has no node \"%n\", the button stays inert",
                      MovieName(root), Qv::PureString(name));
    return false;
}

// Gives -1 when there is no player; the helpers below check the clip with HasClip before they use
// it.
int ShownClipIndex(const cGUIQVMovieNodeOwner& owner, const char* name)
{
    cGameGUIQVAnim* player = ShownPlayer(owner);
    return player ? player->m_Animation->findClipIndexByName(Qv::PureString(name)) : -1;
}

// The clip made current, standing at its start, not playing.
void StandAtStart(const cGUIQVMovieNodeOwner& owner, int clip)
{
    cGameGUIQVAnim* player = ShownPlayer(owner);
    if (!HasClip(player, clip))
        return;
    // Activating the clip sets up its start, and clearing the flag keeps it there until something
    // plays it.
    player->ActivateClip(clip);
    player->m_Playing = false;
}

void PlayShown(const cGUIQVMovieNodeOwner& owner, int clip)
{
    cGameGUIQVAnim* player = ShownPlayer(owner);
    if (!HasClip(player, clip))
        return;
    player->ActivateClip(clip);
    player->m_Playing = true;
}

void JumpShownToEnd(const cGUIQVMovieNodeOwner& owner, int clip)
{
    cGameGUIQVAnim* player = ShownPlayer(owner);
    if (!HasClip(player, clip))
        return;
    player->ActivateClip(clip);
    // Applies the end pose at once. Because the player is then stopped, the clip phase ends at the
    // next update.
    player->m_Iterator.setToAndApply(player->ClipEnd(clip));
    player->m_Playing = false;
}

// The entry of a button after its activation: with a delay the button
// waits hidden (phase 0), else it stands shown at the end of its entry clip
// (phase 1, done at the next update).
void StartEntry(cGUIQVMovieNodeOwner& root, const cGUIQVMovieNodeOwner& anim, int clip, float delay,
                float& countdown, int& phase)
{
    // A delay of 0 counts as a delay: the button is hidden now and appears at the first update
    // with a positive dt. A value such as -1 means none.
    if (delay > NoDelay) {
        countdown = delay;
        phase = 0;
        root.Hide();
    } else {
        phase = 1;
        JumpShownToEnd(anim, clip);
        root.Show();
    }
}

// Phase 0: the delay runs out in this frame (the button shows and plays its
// clip, phase 1) or counts down.
void CountDownEntry(cGUIQVMovieNodeOwner& root, const cGUIQVMovieNodeOwner& anim, int clip, float dt,
                    float& countdown, int& phase)
{
    // With 0.05 left and frames of 0.02, the countdown goes to 0.03 and then 0.01, and the button
    // appears on the third frame. What is left over is not carried into the clip.
    if (countdown < dt) {
        root.Show();
        PlayShown(anim, clip);
        phase = 1;
    } else {
        countdown -= dt;
    }
}

// A player that cannot play counts as stopped.
bool Stopped(const cGUIQVMovieNodeOwner& owner)
{
    // Treating a missing player as stopped keeps the phases from waiting for a clip that cannot
    // end.
    const cGameGUIQVAnim* player = ShownPlayer(owner);
    return !player || !player->m_Playing;
}

void SetTextAlpha(const cGUIQVMovieNodeOwner& owner, float alpha)
{
    // The type is checked before the text object is asked for, so a caption node of another type
    // is left as it is.
    if (!owner.IsValid() || owner.GetNode()->GetType() != eGUIMovieNode_Text)
        return;
    if (cRenderableTextObject* text = owner.AsText())
        text->SetAlpha(alpha);
}

// The gesture belongs to the receiver's touch; one without a touch id
// counts as the receiver's when it holds one.
bool BelongsTo(const GUI::sGestureData& event, int touchId)
{
    const int id = static_cast<int>(event.m_TouchId);
    return id == touchId || (id == -1 && touchId != -1);
}

// Returns how far along the touch ray the node is met; callers compare this with HitLimit to
// decide on a hit.
float SegmentHit(const cGUIQVMovieNodeOwner& owner, const GUI::sTouchEventData& event)
{
    const Qv::Point3_float start(event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]);
    const Qv::Vector3_float vector(event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2]);
    return owner.IntersectSegmentMin(start, vector);
}

} // namespace

// ---------------------------------------------------------------------------
// cMenuButtonComponent

RTI_DEFINE_CLASS(cMenuButtonComponent)

void cMenuButtonComponent::InitClass(cClassRTIBase* rti, cMenuButtonComponent* p)
{
    rti->AddParent<cBasicNavComponent>(p);
    rti->AddInterface(TOVAutoNav::Interface(p));
    using KeySetter = void (cMenuButtonComponent::*)(const Qv::PureString&);
    // SetCaption is overloaded, so the cast is needed to pick the version that takes a key.
    rti->AddProperty(RTIFunctionProperty<static_cast<KeySetter>(&cMenuButtonComponent::SetCaption)>("SetCaption", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuButtonComponent::SetTooltip>("SetTooltip", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuButtonComponent::SetIcon>("SetIcon", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuButtonComponent::SetAnimDelay>("SetAnimDelay", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuButtonComponent::Enable>("Enable", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuButtonComponent::Disable>("Disable", p));
}

cMenuButtonComponent::cMenuButtonComponent() : m_AutoNav(this) {}

cMenuButtonComponent::cMenuButtonComponent(GUI::cGUIComponentGroup* group, Qv::SharedPointer<cGUIQVMovie>& movie,
                                           const Qv::PureString& path, int id, float delay,
                                           cGUIQVMovieNodeOwner* owner, bool withGroup)
    : cBasicNavComponent(group, movie, path, id), m_AutoNav(this), m_EntryDelay(delay), m_NodeOwner(owner)
{
    // SetupNodes runs from the constructor, so it is this class's version that binds the nodes,
    // even for a derived type.
    if (!withGroup)
        ClearFlags(FlagEnabled);
    SetupNodes();
}

cMenuButtonComponent::~cMenuButtonComponent() = default;

void cMenuButtonComponent::SetupNodes()
{
    BindChild(m_Owner, m_Caption, "Caption");
    BindChild(m_Owner, m_CaptionForIcon, "CaptionForIcon");
    BindChild(m_Owner, m_Anim, "Anim");
    BindChild(m_Owner, m_Btn, "Btn");
    BindChild(m_Owner, m_Data, "Data");
    BindChild(m_Owner, m_Area, "Area");
    BindChild(m_Owner, m_Touch, "Touch");
    BindChild(m_Owner, m_Saturation, "Saturation");
    BindChild(m_Owner, m_Tooltip, "Tooltip");
    BindChild(m_Owner, m_Icon, "Icon");
    BindChild(m_Tooltip, m_TooltipAnim, "Anim");
    // Set before the checks, so each early return below leaves the button inert.
    m_Inert = true;
    if (!m_Owner.IsValid())
        return;
    bool complete = RequireNode(m_Owner, m_Caption, "Caption");
    // RequireNode stands on the left of the && so that it runs even after an earlier failure and
    // every missing node is logged.
    complete = RequireNode(m_Owner, m_Anim, "Anim") && complete;
    // The tooltip is optional, but one that exists must have its animation.
    if (m_Tooltip.IsValid())
        complete = RequireNode(m_Tooltip, m_TooltipAnim, "Anim") && complete;
    if (!complete)
        return;
    m_Inert = false;

    m_Tooltip.InvalidateWorldMatrix();
    // Only the tooltip's own states show the bubble: the root showing its
    // children passes over it.
    KeepOwnVisibility(m_Tooltip);
    m_Tooltip.Hide();
    m_Btn.Hide();
    m_CaptionForIcon.Hide();
    m_Owner.Hide();
    KeepOwnVisibility(m_Owner);
    KeepOwnVisibility(m_Btn);
}

void cMenuButtonComponent::StoreKey(Qv::EmbeddedString<KeyCapacity + 1>& key, const Qv::PureString& value,
                                    const char* what)
{
    // The buffer holds one byte more than KeyCapacity. A longer key is logged and cut to its first
    // KeyCapacity bytes.
    if (value.length() > KeyCapacity) {
        GUI::log_gui.log_(Qv::LogError, "Menu button: the %n key \"%n\" is longer than 64 bytes and is cut",
                          Qv::PureString(what), value);
        key.set(Qv::PureString(value.chars(), KeyCapacity));
        return;
    }
    key.set(value);
}

Qv::PureUcs2 cMenuButtonComponent::Localised(const Qv::PureString& key) const
{
    // Without a parameter holder the result is an empty text, not the key.
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    if (!holder)
        return Qv::PureUcs2();
    return holder->GetText(key);
}

void cMenuButtonComponent::SetCaption(const Qv::PureString& key)
{
    // The key is kept even when the button is inactive or inert; Activate turns it into text
    // later, in the language then in use.
    StoreKey(m_CaptionKey, key, "caption");
    if (m_Inert || !IsActive())
        return;
    SetCaption(Localised(m_CaptionKey.view()), false);
    // Setting the text can show the icon caption, which must not appear while the button is still
    // waiting out its delay.
    if (m_Phase == PhaseDelay) {
        m_Caption.Hide();
        m_CaptionForIcon.Hide();
    }
}

void cMenuButtonComponent::SetCaption(const Qv::PureUcs2& text, bool forgetKey)
{
    // Dropping the key keeps the next Activate from replacing this text with the localised one. It
    // happens for an inert button as well.
    if (forgetKey)
        m_CaptionKey.set(Qv::PureString());
    if (m_Inert)
        return;
    m_Caption.SetScaleText(text, 0.0f, MinimumCaptionSize);
    // Both captions receive the text, so SetIcon can swap them later without setting it again.
    if (m_CaptionForIcon.IsValid()) {
        m_CaptionForIcon.SetScaleText(text, 0.0f, MinimumCaptionSize);
        m_Caption.Hide();
        KeepOwnVisibility(m_Caption);
        m_CaptionForIcon.Show();
    }
}

void cMenuButtonComponent::SetTooltip(const Qv::PureString& key) { StoreKey(m_TooltipKey, key, "tooltip"); }

// Chooses which caption is visible along with the icon. With an icon it is the icon caption if the
// movie has one, otherwise the normal caption; without an icon it is the normal one.
void cMenuButtonComponent::SetIcon(bool icon)
{
    if (m_Inert || !m_Icon.IsValid())
        return;
    if (icon) {
        if (m_CaptionForIcon.IsValid()) {
            m_Caption.Hide();
            KeepOwnVisibility(m_Caption);
            m_CaptionForIcon.Show();
        } else {
            m_Caption.Show();
        }
        KeepOwnVisibility(m_Icon);
        m_Icon.Show();
    } else {
        m_Caption.Show();
        m_CaptionForIcon.Hide();
        KeepOwnVisibility(m_Icon);
        m_Icon.Hide();
    }
}

void cMenuButtonComponent::SetSaturation(float saturation)
{
    if (!m_Saturation.IsValid() || !m_Saturation.IsVisible())
        return;
    // The node may carry another kind of material, or one without this parameter; in both cases
    // nothing is changed.
    auto* material = dynamic_cast<Qv::EffectMaterial*>(m_Saturation.AsMaterial(0));
    if (!material)
        return;
    const Qv::s32 index = material->findParameterIndexByName(Qv::PureString("saturation"));
    if (index < 0)
        return;
    // An unchanged value returns early, so the material is not marked stale for nothing.
    if (material->m_parameters[index].floatAt(0) == saturation)
        return;
    material->m_parameters[index].setFloatAt(0, saturation);
    // The parameter is part of what the instance hash covers, so the old hash must not be used
    // again after the write.
    material->m_flags |= Qv::Material::flagInstanceHashStale;
}

void cMenuButtonComponent::SetCaptionLook(bool enabled)
{
    const float alpha = enabled ? 1.0f : DisabledAlpha;
    SetTextAlpha(m_Caption, alpha);
    SetTextAlpha(m_CaptionForIcon, alpha);
}

void cMenuButtonComponent::SetCaptionColors(bool selected)
{
    // Both captions are coloured, including the hidden one, so that a swap by SetIcon shows the
    // right colour.
    for (cGUIQVMovieNodeOwner* caption : {&m_Caption, &m_CaptionForIcon}) {
        if (!caption->IsValid() || caption->GetNode()->GetType() != eGUIMovieNode_Text)
            continue;
        if (selected)
            caption->SetSelectionTextColor(false);
        else
            caption->SetDefaultTextColor(false);
    }
}

int cMenuButtonComponent::MakeClipCurrent(const char* name)
{
    // The index is kept because Update needs it when a countdown ends, for the entry as well as
    // for the exit.
    m_Clip = ShownClipIndex(m_Anim, name);
    StandAtStart(m_Anim, m_Clip);
    return m_Clip;
}


void cMenuButtonComponent::PlayNamedClip(const char* name) { PlayShown(m_Anim, ShownClipIndex(m_Anim, name)); }

bool cMenuButtonComponent::ClipStopped() const { return Stopped(m_Anim); }

void cMenuButtonComponent::ActivateTouch() { m_TouchNode.Activate(); }

void cMenuButtonComponent::DeactivateTouch() { m_TouchNode.Deactivate(); }

void cMenuButtonComponent::Activate()
{
    if (IsActive() || m_Inert)
        return;
    SetFlags(FlagActive);
    // A caption set while the button was inactive exists only as a key until this point. An empty
    // key leaves a directly set text alone.
    if (m_CaptionKey.length() > 0)
        SetCaption(Localised(m_CaptionKey.view()), false);
    m_Owner.Show();
    m_TooltipState = TooltipHidden;
    m_Tooltip.Hide();
    // The navigable flag also stands for enabled: Enable and Disable set it while the button is
    // inactive, and the look is taken from it here.
    const bool enabled = HasFlags(FlagNavigable);
    SetCaptionLook(enabled);
    SetCaptionColors(false);
    SetSaturation(enabled ? 1.0f : 0.0f);
    // The clip has to be current before StartEntry, which jumps to its end or leaves it at its
    // start behind a countdown.
    MakeClipCurrent("in");
    StartEntry(m_Owner, m_Anim, m_Clip, m_EntryDelay, m_Countdown, m_Phase);
    // Processing blocks button events until Update has finished the entry.
    SetFlags(FlagProcessing);
}

void cMenuButtonComponent::Update(float dt)
{
    if (m_Inert)
        return;
    switch (m_Phase) {
    case PhaseDelay:
        SetFlags(FlagProcessing);
        // After Deactivate the same countdown runs with the "out" clip in m_Clip.
        CountDownEntry(m_Owner, m_Anim, m_Clip, dt, m_Countdown, m_Phase);
        break;
    case PhaseClip:
        if (ClipStopped()) {
            m_Owner.InvalidateWorldMatrix();
            ClearFlags(FlagProcessing);
            m_Phase = PhaseDone;
            // An exit also passes through this phase, and then the button is no longer active and
            // must not take touches.
            if (IsActive()) {
                ActivateTouch();
                // Focus gained during the entry only set the flag, so its clip and colours are
                // applied now.
                if (IsFocused()) {
                    PlayNamedClip("select");
                    SetCaptionColors(true);
                }
            }
        }
        break;
    default:
        ClearFlags(FlagProcessing);
        break;
    }
    // The tooltip has its own states and is updated in whichever phase the button is.
    if (m_Tooltip.IsValid())
        UpdateTooltip(dt);
}

void cMenuButtonComponent::Deactivate()
{
    if (!IsActive() || m_Inert)
        return;
    ClearFlags(FlagActive);
    // Called while the phase is still the old one, so a finished button gets its default colours
    // back before the exit clip is made current.
    OnFocusLost();
    DeactivateTouch();
    MakeClipCurrent("out");
    // With an entry delay the exit waits just as long: for a delay of 0.3 the "out" clip starts
    // about 0.3 seconds later. Without one the button jumps to the clip's end and is hidden at
    // once.
    if (m_EntryDelay > NoDelay) {
        m_Countdown = m_EntryDelay;
        m_Phase = PhaseDelay;
    } else {
        m_Phase = PhaseClip;
        JumpShownToEnd(m_Anim, m_Clip);
        m_Owner.Hide();
    }
    SetFlags(FlagProcessing);
}

void cMenuButtonComponent::Deactivated()
{
    // Flags and touch are cleared for an inert button too; only the node work below needs the
    // bindings.
    ClearFlags(FlagActive | FlagProcessing | FlagFocused);
    DeactivateTouch();
    if (m_Inert)
        return;
    // Done before the owner is hidden, since SetSaturation does nothing on a node that is not
    // visible.
    if (m_Saturation.IsVisible())
        SetSaturation(1.0f);
    m_TooltipState = TooltipHidden;
    m_Tooltip.Hide();
    m_Owner.Hide();
}

void cMenuButtonComponent::Enable()
{
    // The look changes at once only on an active button. The flag is set in either case, and the
    // next Activate reads it.
    if (IsActive() && !m_Inert) {
        SetCaptionLook(true);
        SetSaturation(1.0f);
    }
    SetFlags(FlagNavigable);
}

void cMenuButtonComponent::Disable()
{
    if (IsActive() && !m_Inert) {
        SetCaptionLook(false);
        SetSaturation(0.0f);
    }
    ClearFlags(FlagNavigable);
}

void cMenuButtonComponent::OnFocused()
{
    // A repeated call ends here, so the clip is not restarted and the event is raised once for
    // each gain of focus.
    if (IsFocused())
        return;
    SetFlags(FlagFocused);
    // During the entry the "select" clip would replace the "in" clip, so Update plays it once the
    // entry is over.
    if (m_Phase == PhaseDone && !m_Inert) {
        PlayNamedClip("select");
        SetCaptionColors(true);
    }
    GenerateEvent(EventFocused);
}

// Unlike gaining focus, losing it raises no event. During the entry only the flag is cleared,
// which also cancels the "select" clip that Update would have played.
void cMenuButtonComponent::OnFocusLost()
{
    if (!IsFocused())
        return;
    ClearFlags(FlagFocused);
    if (m_Phase == PhaseDone && !m_Inert) {
        PlayNamedClip("default");
        SetCaptionColors(false);
    }
}

// Gives the selected look without setting the focus flag or raising an event, so a later
// OnFocusLost returns early and does not undo it.
void cMenuButtonComponent::Select()
{
    if (m_Inert)
        return;
    PlayNamedClip("select");
    SetCaptionColors(true);
}

bool cMenuButtonComponent::OnButtonEvent(GUI::sButtonEventData& event)
{
    // While an entry or exit is being processed the event is passed on as not handled.
    if (!IsActive() || IsProcessing() || event.m_Button != ConfirmButton)
        return false;
    // Only the press acts, but other confirm events are reported as handled as well, so a release
    // does not travel on to someone else.
    if (event.m_Type == GUI::sButtonEventData::Pressed) {
        gGUISFX.PlaySlot(cGUISFX::Press);
        GenerateEvent(EventSelected);
    }
    return true;
}

void cMenuButtonComponent::OnGesture(GUI::sGestureData& event)
{
    if (event.m_Flags & GUI::sGestureData::FlagClaimed)
        return;
    if (!IsTap(event.m_Type) || !BelongsTo(event, m_TouchNode.GetTouchId()))
        return;
    // A tap while the bubble is on screen selects nothing and stays unclaimed. One during the
    // waiting time still selects.
    if (m_TooltipState == TooltipAppearing || m_TooltipState == TooltipShown ||
        m_TooltipState == TooltipDisappearing)
        return;
    event.m_Flags |= GUI::sGestureData::FlagClaimed;
    gGUISFX.PlaySlot(cGUISFX::Press);
    GenerateEvent(EventSelected);
}

void cMenuButtonComponent::OnTouchEnter(int)
{
    // Touch goes straight to the focus handling here, and the tooltip's wait begins alongside it.
    OnFocused();
    if (m_Tooltip.IsValid())
        StartTooltip();
}

void cMenuButtonComponent::OnTouchLeave(int)
{
    OnFocusLost();
    if (m_Tooltip.IsValid())
        EndTooltip();
}

// The touch node takes precedence: if it exists and is missed, the area is not tried. With neither
// node nothing can be hit.
bool cMenuButtonComponent::CheckTouch(const GUI::sTouchEventData& event) const
{
    if (m_Touch.IsValid())
        return SegmentHit(m_Touch, event) < HitLimit;
    if (m_Area.IsValid())
        return SegmentHit(m_Area, event) < HitLimit;
    return false;
}

void cMenuButtonComponent::StartTooltip()
{
    if (m_TooltipState == TooltipHidden) {
        m_TooltipState = TooltipWaiting;
        m_TooltipCountdown = TooltipDelay;
    } else if (m_TooltipState == TooltipDisappearing) {
        // The countdown is not set again on this path. It is still below zero from the earlier
        // wait, so the next UpdateTooltip moves straight on to appearing.
        if (cGameGUIQVAnim* player = ShownPlayer(m_TooltipAnim))
            if (HasClip(player, TooltipDisappear))
                player->InvertClip(TooltipDisappear);
        m_TooltipState = TooltipWaiting;
    }
}

// Leaves each state by its own way: a wait is dropped without showing anything, a half-open bubble
// runs its clip back, and an open one plays the closing clip.
void cMenuButtonComponent::EndTooltip()
{
    switch (m_TooltipState) {
    case TooltipWaiting:
        m_TooltipState = TooltipHidden;
        break;
    case TooltipAppearing:
        // Inverting the running clip lets the bubble close from where it stands instead of from
        // fully open.
        if (cGameGUIQVAnim* player = ShownPlayer(m_TooltipAnim))
            if (HasClip(player, TooltipAppear))
                player->InvertClip(TooltipAppear);
        m_TooltipState = TooltipDisappearing;
        break;
    case TooltipShown:
        PlayShown(m_TooltipAnim, TooltipDisappear);
        m_TooltipState = TooltipDisappearing;
        break;
    default:
        break;
    }
}

void cMenuButtonComponent::UpdateTooltip(float dt)
{
    switch (m_TooltipState) {
    case TooltipWaiting:
        m_TooltipCountdown -= dt;
        // The sound and the clip start together in the frame that takes the wait below zero; the
        // state change keeps them from repeating.
        if (m_TooltipCountdown < 0.0f) {
            m_Tooltip.Show();
            PlayShown(m_TooltipAnim, TooltipAppear);
            gGUISFX.PlaySlot(cGUISFX::Popup);
            m_TooltipState = TooltipAppearing;
        }
        break;
    case TooltipAppearing:
        // A tooltip whose player cannot play counts as stopped, so this state still moves on.
        if (Stopped(m_TooltipAnim))
            m_TooltipState = TooltipShown;
        break;
    case TooltipDisappearing:
        // The bubble is hidden only after its closing clip has ended, and the state returns to one
        // from which StartTooltip waits the full delay again.
        if (Stopped(m_TooltipAnim)) {
            m_Tooltip.Hide();
            m_TooltipState = TooltipHidden;
        }
        break;
    default:
        break;
    }
}

Qv::PureUcs2 cMenuButtonComponent::GetTooltip()
{
    // A key set by SetTooltip wins over the entry in the movie's data node.
    if (m_TooltipKey.length() > 0)
        return Localised(m_TooltipKey.view());
    if (m_Data.IsValid()) {
        const Qv::Config* data = m_Data.AsData();
        return Localised(data ? data->findValue(Qv::PureString("Tooltip")) : Qv::PureString());
    }
    // The empty key is in no table: the missing-text marker.
    return Localised(Qv::PureString());
}

// A button without a data node returns an empty string quietly; a data node without the entry also
// logs an error.
Qv::PureString cMenuButtonComponent::GetDMDClip() const
{
    if (!m_Data.IsValid())
        return Qv::PureString();
    const Qv::Config* data = m_Data.AsData();
    const Qv::ConfigValue* value = data ? data->findConfigValue(Qv::PureString("DMD")) : nullptr;
    if (!value) {
        GUI::log_gui.log_(Qv::LogError, "Menu button: the \"Data\" node of movie %n has no \"DMD\" entry",
                          MovieName(m_Owner));
        return Qv::PureString();
    }
    return value->getText();
}

const Qv::Fp::Transformable_MaxRectangle* cMenuButtonComponent::GetAutoNavArea() const
{
    // Navigation uses the box of the caption that is on screen, and SetIcon can change which one
    // that is.
    if (m_CaptionForIcon.IsValid() && m_CaptionForIcon.IsVisible())
        return TOVAutoNav::TextBoxOf(m_CaptionForIcon);
    return TOVAutoNav::TextBoxOf(m_Caption);
}

// ---------------------------------------------------------------------------
// cMETROMenuButtonComponent

RTI_DEFINE_CLASS(cMETROMenuButtonComponent)

void cMETROMenuButtonComponent::InitClass(cClassRTIBase* rti, cMETROMenuButtonComponent* p)
{
    rti->AddParent<cBasicNavComponent>(p);
    rti->AddInterface(TOVAutoNav::Interface(p));
}

// The tile starts as if its entry were done, with no delay pending.
cMETROMenuButtonComponent::cMETROMenuButtonComponent() : m_AutoNav(this) {}

cMETROMenuButtonComponent::~cMETROMenuButtonComponent() = default;

// Here all four nodes are required, and unlike the other button nothing is hidden during setup.
void cMETROMenuButtonComponent::SetupNodes()
{
    BindChild(m_Owner, m_Caption, "Caption");
    BindChild(m_Owner, m_Area, "Area");
    BindChild(m_Owner, m_Anim, "Anim");
    BindChild(m_Owner, m_Icon, "Icon");
    m_Inert = true;
    if (!m_Owner.IsValid())
        return;
    bool complete = RequireNode(m_Owner, m_Caption, "Caption");
    complete = RequireNode(m_Owner, m_Area, "Area") && complete;
    complete = RequireNode(m_Owner, m_Anim, "Anim") && complete;
    complete = RequireNode(m_Owner, m_Icon, "Icon") && complete;
    m_Inert = !complete;
}

void cMETROMenuButtonComponent::Activate()
{
    if (IsActive() || m_Inert)
        return;
    SetFlags(FlagActive);
    // StartEntry hides the owner again if there is a delay.
    m_Owner.Show();
    SetTextAlpha(m_Caption, HasFlags(FlagNavigable) ? 1.0f : cMenuButtonComponent::DisabledAlpha);
    const int clip = ShownClipIndex(m_Anim, "in");
    // Puts the tile at the start of its clip, so a delayed entry does not first show a pose left
    // by an earlier clip.
    StandAtStart(m_Anim, clip);
    StartEntry(m_Owner, m_Anim, clip, m_EntryDelay, m_Countdown, m_Phase);
    SetFlags(FlagProcessing);
}

void cMETROMenuButtonComponent::Update(float dt)
{
    if (m_Inert)
        return;
    switch (m_Phase) {
    case PhaseDelay:
        SetFlags(FlagProcessing);
        // The clip is looked up by name in each frame, as this class keeps no index of it.
        CountDownEntry(m_Owner, m_Anim, ShownClipIndex(m_Anim, "in"), dt, m_Countdown, m_Phase);
        break;
    case PhaseClip:
        if (Stopped(m_Anim)) {
            // Marks the delay as used up. A rest such as 0.01 is above NoDelay and would make
            // Deactivate choose the pending exit, which plays no "out" clip.
            m_Countdown = -1.0f;
            m_Owner.InvalidateWorldMatrix();
            ClearFlags(FlagProcessing);
            m_Phase = PhaseDone;
            if (IsActive()) {
                m_TouchNode.Activate();
                // Focus that arrived during the entry is shown only now.
                if (IsFocused())
                    PlayShown(m_Anim, ShownClipIndex(m_Anim, "select"));
            } else {
                m_Owner.Hide();
            }
        }
        break;
    case PhaseOut:
        // The owner stays visible until the "out" clip has stopped.
        if (Stopped(m_Anim)) {
            m_Owner.Hide();
            m_Phase = PhaseOutDone;
            ClearFlags(FlagProcessing);
        }
        break;
    // Reached when the tile is deactivated before its entry was finished. The rest of the
    // countdown runs down, then the tile is hidden without an "out" clip.
    case PhasePendingOut:
        if (m_Countdown < dt) {
            m_Countdown = -1.0f;
            m_Owner.Hide();
            m_Phase = PhasePendingOutDone;
            ClearFlags(FlagProcessing);
        } else {
            m_Countdown -= dt;
        }
        break;
    default:
        ClearFlags(FlagProcessing);
        break;
    }
}

void cMETROMenuButtonComponent::Deactivate()
{
    if (!IsActive() || m_Inert)
        return;
    m_TouchNode.Deactivate();
    // The focus flag is cleared directly instead of through OnFocusLost, so no "default" clip
    // starts just before the exit.
    ClearFlags(FlagActive | FlagProcessing | FlagFocused);
    SetFlags(FlagProcessing);
    // A countdown at or below NoDelay means that no entry delay is pending, so the exit clip can
    // play.
    if (m_Countdown <= NoDelay) {
        PlayShown(m_Anim, ShownClipIndex(m_Anim, "out"));
        m_Phase = PhaseOut;
    } else {
        m_Phase = PhasePendingOut;
    }
}

void cMETROMenuButtonComponent::Deactivated()
{
    // Ends processing at once, so an exit clip still running is not followed to its end by Update.
    ClearFlags(FlagActive | FlagProcessing | FlagFocused);
    m_TouchNode.Deactivate();
    // Nothing ever puts a texture of its own on the icon plane, so the plane
    // keeps its default one.
}

void cMETROMenuButtonComponent::Enable()
{
    // As with the other button, the caption changes now only if active, while the flag below is
    // kept for the next Activate.
    if (IsActive() && !m_Inert)
        SetTextAlpha(m_Caption, 1.0f);
    SetFlags(FlagNavigable);
}

void cMETROMenuButtonComponent::Disable()
{
    if (IsActive() && !m_Inert)
        SetTextAlpha(m_Caption, cMenuButtonComponent::DisabledAlpha);
    ClearFlags(FlagNavigable);
}

void cMETROMenuButtonComponent::OnFocused()
{
    if (IsFocused())
        return;
    SetFlags(FlagFocused);
    // Before the entry is done only the flag and the event take effect; Update plays the clip
    // afterwards.
    if (!m_Inert && EntryDone())
        PlayShown(m_Anim, ShownClipIndex(m_Anim, "select"));
    GenerateEvent(cMenuButtonComponent::EventFocused);
}

void cMETROMenuButtonComponent::OnFocusLost()
{
    if (!IsFocused())
        return;
    // Clearing the flag during the entry is enough, since Update checks it before it plays
    // "select".
    ClearFlags(FlagFocused);
    if (!m_Inert && EntryDone())
        PlayShown(m_Anim, ShownClipIndex(m_Anim, "default"));
}

void cMETROMenuButtonComponent::OnTouchEnter(int touchId)
{
    // In a navigation layout the focus is handed to the layout instead of being taken directly.
    // Without a layout the tile focuses itself.
    GUI::cGUINavigationLayout* layout = m_NavNode.GetLayout();
    if (!layout) {
        OnFocused();
        return;
    }
    // The sound is tested before SetFocused, while the focus flag still tells whether this is a
    // change.
    if (touchId == -2 && !IsFocused())
        gGUISFX.PlaySlot(2);
    layout->SetFocused(&m_NavNode);
}

void cMETROMenuButtonComponent::OnTouchLeave(int)
{
    // In a layout the focus stays on the tile after the touch has left.
    if (!m_NavNode.GetLayout())
        OnFocusLost();
}

void cMETROMenuButtonComponent::Selected(int source)
{
    // Stored before the event is raised, so a handler can already read where the press came from.
    // A source of -2 is recorded as -1, the value taps use.
    m_LastSource = source == -2 ? -1 : source;
    gGUISFX.PlaySlot(cGUISFX::Press);
    GenerateEvent(cMenuButtonComponent::EventSelected);
}

bool cMETROMenuButtonComponent::OnButtonEvent(GUI::sButtonEventData& event)
{
    // Confirm is refused until the entry is over, and also while the tile is leaving.
    if (!IsActive() || IsProcessing() || event.m_Button != ConfirmButton)
        return false;
    if (event.m_Type == GUI::sButtonEventData::Pressed)
        Selected(event.m_Device);
    return true;
}

void cMETROMenuButtonComponent::OnGesture(GUI::sGestureData& event)
{
    if (event.m_Flags & GUI::sGestureData::FlagClaimed)
        return;
    // Another gesture, or a touch held by someone else, leaves the event unclaimed.
    if (!IsTap(event.m_Type) || !BelongsTo(event, m_TouchNode.GetTouchId()))
        return;
    event.m_Flags |= GUI::sGestureData::FlagClaimed;
    Selected(-1);
}

bool cMETROMenuButtonComponent::CheckTouch(const GUI::sTouchEventData& event) const
{
    // The validity test comes first, so the ray is not tried against an unbound node.
    return m_Area.IsValid() && SegmentHit(m_Area, event) < HitLimit;
}

const Qv::Fp::Transformable_MaxRectangle* cMETROMenuButtonComponent::GetAutoNavArea() const
{
    return TOVAutoNav::TextBoxOf(m_Caption);
}

/*
 * Runs a booster tile with a count, a state icon, a tooltip and a focus animation. Type, count and
 * state are stored whenever they are set, but reach the movie only while the tile's root node is
 * visible; Activate shows the root and then applies the stored values. SetupNodes decides whether
 * the tile is usable, and Activate does nothing when it is not. Touch and navigation share the
 * same focus handlers, which switch between the default and select clips.
 */
#include "TOV_GUI/Screens/MEK/MEKBoosterComponent.h"

#include "GUI/GUI.h"
#include "GUI/GraphicsLib.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "base/format.h"
#include "base/log.h"

RTI_DEFINE_CLASS(cMEKBoosterComponent)

void cMEKBoosterComponent::InitClass(cClassRTIBase* rti, cMEKBoosterComponent* p)
{
    rti->AddParent<cGUIButtonComponent>(p);
    rti->AddInterface(TOVAutoNav::Interface(p));
}

cMEKBoosterComponent::cMEKBoosterComponent() { m_Flags |= FlagTileEnabled; }

cMEKBoosterComponent::cMEKBoosterComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                           const Qv::PureString& path, int id, float tooltipDelay,
                                           bool tooltipAutoHide)
    : cGUIButtonComponent(group, movie, path, id)
{
    m_Flags |= FlagTileEnabled;
    m_Tooltip.Init(tooltipAutoHide, tooltipDelay);
}

cMEKBoosterComponent::~cMEKBoosterComponent() = default;

void cMEKBoosterComponent::PostInitialize()
{
    // -1 means the clip is not known yet. Activate looks both up, and PlayFocusClip ignores
    // negative numbers until then.
    m_SelectClip = -1;
    m_DefaultClip = -1;
    m_State = StatePlain;
    m_BoosterType = -1;
    m_Count = 0;
    SetupNodes();
}

void cMEKBoosterComponent::SetupNodes()
{
    BindChild(m_Area, "Area");
    BindChild(m_Anim, "Anim");
    BindChild(m_TypeIcon, "TypeIcon");
    BindChild(m_Number, "Number");
    // Cleared first because the value node is bound by hand: if the new movie has no such child,
    // the binding to the old one must not survive.
    m_NumberValue.Invalidate();
    if (cGUIQVMovieNode* value = m_Number.IsValid() ? m_Number.FindNodeByName(Qv::PureString("Value")) : nullptr)
        m_NumberValue.Set(m_Owner.GetMovie(), value);
    BindChild(m_BoosterIcon, "BoosterIcon");
    BindChild(m_Time, "Time");
    BindChild(m_TimeBackground, "TimeBackground");
    m_Tooltip.SetupNodes(m_Owner, m_Area);
    // Set before the early return, so a tile that lost its node cannot be activated on the result
    // of an earlier binding.
    m_Usable = false;
    if (!m_Owner.IsValid())
        return; // the component said so when it was bound
    // The tile cannot do without its touch area and its type icon.
    m_Usable = RequireNode(m_Area, "Area") && RequireNode(m_TypeIcon, "TypeIcon");
    HideRootAndKeepOwnVisibility();
}

bool cMEKBoosterComponent::NodeVisible() const
{
    // Looks at the flag of the tile's own root node; a tile without a node counts as hidden.
    const cGUIQVMovieNode* node = m_Owner.GetNode();
    return node && node->HasFlag(eGUIMovieNodeFlag_Visible);
}

void cMEKBoosterComponent::Activate()
{
    // A second call while active is ignored, so it cannot throw a focused tile back to its default
    // clip.
    if (IsActive() || !m_Usable)
        return;
    m_Flags |= FlagActive;
    // Must come before SetupBooster and SetState, which return without touching the movie while
    // the root is hidden.
    m_Owner.Show();
    TOVGUIHelpers::Show(m_TimeBackground, false);
    cGameGUIQVAnim* anim = m_Anim.AsAnim();
    m_SelectClip = TOVGUIHelpers::FindClip(anim, "select");
    m_DefaultClip = TOVGUIHelpers::FindClip(anim, "default");
    // Going straight to the end of the default clip opens the tile in its unfocused look without
    // playing a transition.
    TOVGUIHelpers::JumpToEnd(m_Anim, m_DefaultClip);
    SetupBooster(m_BoosterType, m_Count);
    SetState(m_State);
    m_Tooltip.Activate();
    m_TouchNode.Activate();
}

void cMEKBoosterComponent::Update(float dt) { m_Tooltip.UpdateTooltip(dt); }

void cMEKBoosterComponent::SetupBooster(Qv::s8 type, Qv::s16 count)
{
    // Stored before the visibility test: a count of 3 set on a hidden tile is kept and appears at
    // the next Activate.
    m_BoosterType = type;
    m_Count = count;
    if (!NodeVisible())
        return;
    // Zero and negative counts hide the number instead of printing it.
    if (count < 1) {
        TOVGUIHelpers::Show(m_Number, false);
    } else {
        // Sixteen characters are ample, since a positive 16-bit count has at most five digits, as
        // in 32767.
        Qv::EmbeddedUcs2<16> text;
        text.format("%n", Qv::fs32(count));
        if (m_NumberValue.IsValid() && m_NumberValue.AsTextNode())
            m_NumberValue.SetScaleText(text.view(), -1.0f, MinimumFontSize);
        TOVGUIHelpers::Show(m_Number, true);
    }
    // Only the buy-in type writes a tooltip; other types leave the previous text in place.
    if (type == TypeBuyIn) {
        // The configuration is asked for only if it already exists, and the effect is given as 0
        // otherwise.
        cKOROnlineConfig* config = cKOROnlineConfig::GetIfCreated();
        const int effect = config ? config->GetBoosterEffect(Qv::PureString("buyin")) : 0;
        Qv::EmbeddedUcs2<256> text;
        text.format(TOVGUIHelpers::TableText(Qv::PureString("BOOSTER_BUYIN_DESC")), Qv::fs32(effect));
        // The formatted text sits in a local buffer, so it is kept in a member that lasts as long
        // as the tile.
        m_TooltipText = Qv::Ucs2(text.view());
        m_Tooltip.SetText(m_TooltipText);
    }
}

void cMEKBoosterComponent::SetState(Qv::s8 state)
{
    m_State = state;
    if (!NodeVisible())
        return;
    cGUIQVPlaneNode* plane = m_TypeIcon.IsValid() ? m_TypeIcon.AsPlane() : nullptr;
    // A state other than add or chosen has no icon, which takes the branch that restores the
    // default texture and hides the node.
    const char* icon = state == StateAdd ? AddIcon : state == StateChosen ? ChosenIcon : nullptr;
    if (!icon) {
        if (plane)
            plane->SetDefaultTexture(true);
        TOVGUIHelpers::Show(m_TypeIcon, false);
        return;
    }
    if (plane)
        plane->SetTexture(InfoPaneParts::PreloadedPicture(Qv::PureString(icon)));
    TOVGUIHelpers::Show(m_TypeIcon, true);
}

void cMEKBoosterComponent::PlayFocusClip(int from, int to)
{
    cGameGUIQVAnim* anim = m_Anim.AsAnim();
    if (anim && from >= 0 && to >= 0)
        anim->InvertClip(from, to);
}

bool cMEKBoosterComponent::IsNavigationActive() const
{
    // A disabled tile drops out of navigation even when the base class would accept it.
    return cBasicNavComponent::IsNavigationActive() && IsTileEnabled();
}

void cMEKBoosterComponent::OnFocused()
{
    // Touch and navigation can both report the focus, so the guard keeps the clip and event 1 to
    // one per gain.
    if (IsFocused())
        return;
    m_Flags |= FlagFocused;
    PlayFocusClip(m_DefaultClip, m_SelectClip);
    GenerateEvent(1);
}

void cMEKBoosterComponent::OnFocusLost()
{
    m_Flags &= ~FlagFocused;
    PlayFocusClip(m_SelectClip, m_DefaultClip);
}

void cMEKBoosterComponent::OnTouchEnter(int)
{
    // This sound belongs to touch alone; focus that arrives by navigation goes directly to
    // OnFocused.
    gGUISFX.PlaySFX(gGUISFX.GetSFX(cGUISFX::Navigate));
    OnFocused();
}

void cMEKBoosterComponent::OnTouchLeave(int) { OnFocusLost(); }

void cMEKBoosterComponent::AddTo(GUI::cGUITouchHandler* handler)
{
    if (!handler)
        return;
    if (m_Tooltip.HasTooltip())
        handler->AddEventHandler(&m_Tooltip);
    handler->AddEventHandler(&m_TouchNode);
}

// Changes the flag only: nothing is redrawn, and the navigation sees the difference when it next
// asks.
void cMEKBoosterComponent::Enable() { m_Flags |= FlagTileEnabled; }

void cMEKBoosterComponent::Disable() { m_Flags &= ~FlagTileEnabled; }

// The first half of closing: touch and tooltip stop, but the tile stays visible and keeps its
// focus flag until Deactivated.
void cMEKBoosterComponent::Deactivate()
{
    m_Flags &= ~FlagActive;
    m_TouchNode.Deactivate();
    m_Tooltip.Deactivate();
}

void cMEKBoosterComponent::Deactivated()
{
    // The focus flag has to go too, or OnFocused would return early after the next activation and
    // the select clip would not play.
    m_Flags &= ~(FlagActive | FlagProcessing | FlagFocused | FlagClickPending);
    if (m_Owner.GetMovie() && m_Owner.GetMovie()->IsShown()) {
        if (cGUIQVPlaneNode* plane = m_TypeIcon.IsValid() ? m_TypeIcon.AsPlane() : nullptr)
            plane->SetDefaultTexture(true);
    }
    m_TouchNode.Deactivate();
    m_Tooltip.Deactivate();
    // From here on the setters only store their values, until Activate shows the root again.
    m_Owner.Hide();
}

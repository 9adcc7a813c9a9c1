/*
 * Implements two flat buttons whose looks change at once, without clips. The main one shows its
 * focus with a selection node and its disabled state with a tint; the back button inherits the
 * click and touch handling but shows its focus by swapping the icon's texture. In both, Activate
 * does nothing until SetupNodes has found the required nodes. A focus change while the movie is
 * hidden only alters the flag, and the next Activate brings the look in line with it. The confirm
 * button and a tap both lead to the press sound and event 0.
 */
#include "TOV_GUI/Components/METROButtonComponent.h"

#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/GUISFX.h"

RTI_DEFINE_CLASS(cMETROButtonComponent)
RTI_DEFINE_CLASS(cMETROBackButton)

void cMETROButtonComponent::InitClass(cClassRTIBase* rti, cMETROButtonComponent* p)
{
    rti->AddParent<cGUIButtonComponent>(p);
    rti->AddInterface(TOVAutoNav::Interface(p));
}

void cMETROBackButton::InitClass(cClassRTIBase* rti, cMETROBackButton* p) { rti->AddParent<cMETROButtonComponent>(p); }

namespace {

bool MovieShown(const cGUIQVMovieNodeOwner& owner) { return owner.GetMovie() && owner.GetMovie()->IsShown(); }

} // namespace

cMETROButtonComponent::cMETROButtonComponent() { m_Flags |= FlagPressSound; }

cMETROButtonComponent::~cMETROButtonComponent() = default;

void cMETROButtonComponent::SetupNodes()
{
    BindChild(m_Selection, "Selection");
    BindChild(m_Caption, "Caption");
    BindChild(m_Icon, "Icon");
    BindChild(m_Area, "Area");
    m_Usable = false;
    if (!m_Owner.IsValid())
        return;
    // The two calls are made separately so that a movie lacking both nodes has both reported;
    // joining the calls with && would stop at the first. The caption and icon are not required.
    const bool selection = RequireNode(m_Selection, "Selection");
    const bool area = RequireNode(m_Area, "Area");
    m_Usable = selection && area;
}

void cMETROButtonComponent::SetColor(int color)
{
    // Unsigned, so that the shifts below work on plain bits even for a colour with the top bit
    // set. For ColorGrey each channel is 0x88, which is 136, and 136 / 255 gives about 0.53.
    const auto bits = static_cast<unsigned int>(color);
    SetMaterialColor(m_Icon, bits);
    if (cRenderableTextObject* text = m_Caption.IsValid() ? m_Caption.AsText() : nullptr)
        text->SetColor(Qv::ColorRgb3f(static_cast<float>((bits >> 16) & 0xFF) / 255.0f,
                                      static_cast<float>((bits >> 8) & 0xFF) / 255.0f,
                                      static_cast<float>(bits & 0xFF) / 255.0f));
}

void cMETROButtonComponent::Activate()
{
    if (IsActive() || !m_Usable)
        return;
    m_Owner.Show();
    SetColor(static_cast<int>(ColorWhite));
    m_TouchNode.Activate();
    // The focus can arrive before activation, when OnFocused may have set only the flag, so the
    // selection is matched to the flag here.
    if (IsFocused())
        m_Selection.Show();
    else
        m_Selection.Hide();
    m_Flags |= FlagActive;
}

void cMETROButtonComponent::Deactivate()
{
    if (!IsActive())
        return;
    m_Flags &= ~FlagActive;
    // The node stays shown after this call, so the focus is dropped here to take the selection
    // away; hiding the node is left to Deactivated.
    OnFocusLost();
    m_TouchNode.Deactivate();
}

void cMETROButtonComponent::Deactivated()
{
    // Also works without a Deactivate before it, as the active flag and touch node are reset here
    // too. The focus flag is kept in that case, and the next Activate shows the selection again.
    m_Flags &= ~(FlagActive | FlagProcessing);
    m_TouchNode.Deactivate();
    if (MovieShown(m_Owner)) {
        SetColor(static_cast<int>(ColorWhite));
        m_Owner.Hide();
    }
}

void cMETROButtonComponent::Enable()
{
    if (IsActive())
        SetColor(static_cast<int>(ColorWhite));
    m_Flags |= FlagNavigable;
}

void cMETROButtonComponent::Disable()
{
    // Only an active button turns grey. Since Activate sets white whatever the flags say, an owner
    // that wants a grey button calls this after activating it.
    if (IsActive())
        SetColor(static_cast<int>(ColorGrey));
    m_Flags &= ~FlagNavigable;
}

void cMETROButtonComponent::OnFocused()
{
    // The guard makes event 1 go out once for each gain of the focus, even when the movie is
    // hidden and the selection is not touched.
    if (IsFocused())
        return;
    m_Flags |= FlagFocused;
    if (MovieShown(m_Owner))
        m_Selection.Show();
    GenerateEvent(1);
}

void cMETROButtonComponent::OnFocusLost()
{
    if (!IsFocused())
        return;
    m_Flags &= ~FlagFocused;
    if (MovieShown(m_Owner))
        m_Selection.Hide();
}

void cMETROButtonComponent::PlayPressSound()
{
    if (m_Flags & FlagPressSound)
        gGUISFX.PlaySFX(gGUISFX.GetSFX(cGUISFX::Press));
}

bool cMETROButtonComponent::OnButtonEvent(GUI::sButtonEventData& event)
{
    // Only the press of the confirm button is handled; its release and other buttons are reported
    // as not handled.
    if (event.m_Type != GUI::sButtonEventData::Pressed || event.m_Button != GUI::GUI_BUTTON_CONFIRM)
        return false;
    PlayPressSound();
    GenerateEvent(0);
    return true;
}

void cMETROButtonComponent::OnGesture(GUI::sGestureData& event)
{
    if (!IsClickGesture(event))
        return;
    event.m_Flags |= GUI::sGestureData::FlagClaimed;
    // Outside a layout the focus goes with the finished tap; inside one the button keeps it, so
    // navigation can go on from there.
    if (!GetNavLayout())
        OnFocusLost();
    PlayPressSound();
    GenerateEvent(0);
}

void cMETROButtonComponent::OnTouchEnter(int touchId)
{
    // -2 stands for the pointer: its arrival in a layout is heard once.
    if (GetNavLayout() && touchId == -2 && !IsFocused())
        gGUISFX.PlaySFX(gGUISFX.GetSFX(cGUISFX::Navigate));
    // Comes after the sound, whose test needs the focus state from before this touch.
    FocusByTouch(&m_NavNode);
}

void cMETROButtonComponent::OnTouchLeave(int)
{
    // A layout that shows the focus keeps it on the button after the touch has left.
    if (!LayoutShowsFocus())
        OnFocusLost();
}

// --- back button -------------------------------------------------------------------

cMETROBackButton::cMETROBackButton() = default;

cMETROBackButton::~cMETROBackButton() = default;

void cMETROBackButton::SetupNodes()
{
    // The base version is not called, so the inherited selection, caption and icon owners stay
    // unbound. The focus look goes through m_BackIcon in the overrides below.
    BindChild(m_BackIcon, "Icon");
    BindChild(m_Area, "Area");
    m_Usable = false;
    if (!m_Owner.IsValid())
        return;
    const bool icon = RequireNode(m_BackIcon, "Icon");
    const bool area = RequireNode(m_Area, "Area");
    m_Usable = icon && area;
}

void cMETROBackButton::ShowFocusTexture(bool focused, bool force)
{
    cGUIQVPlaneNode* plane = m_BackIcon.AsPlane();
    if (!plane)
        return;
    if (focused)
        plane->SetDefaultTexture(force);
    else
        plane->SetOriginalTexture(force);
}

void cMETROBackButton::Activate()
{
    if (IsActive() || !m_Usable)
        return;
    m_Owner.Show();
    m_TouchNode.Activate();
    // The texture follows the flag and not a fixed start state, because the focus may have changed
    // while the movie was hidden.
    ShowFocusTexture(IsFocused(), true);
    m_Flags |= FlagActive;
}

void cMETROBackButton::Deactivate() { Deactivated(); }

void cMETROBackButton::Deactivated()
{
    m_Flags &= ~(FlagActive | FlagProcessing);
    m_TouchNode.Deactivate();
    cGUIQVMovieNode* root = m_Owner.GetNode();
    // Deactivate and Deactivated both end up here, so this can run twice in a row. The second time
    // the root is already hidden, and the texture and the node are left alone.
    if (root && root->IsVisible() && MovieShown(m_Owner)) {
        ShowFocusTexture(false, true);
        m_Owner.Hide();
    }
}

void cMETROBackButton::OnFocused()
{
    if (IsFocused())
        return;
    m_Flags |= FlagFocused;
    if (MovieShown(m_Owner))
        ShowFocusTexture(true, false);
    GenerateEvent(1);
}

// Clears the flag even while the movie is hidden; only the texture change is skipped then, and the
// next Activate makes up for it.
void cMETROBackButton::OnFocusLost()
{
    if (!IsFocused())
        return;
    m_Flags &= ~FlagFocused;
    if (MovieShown(m_Owner))
        ShowFocusTexture(false, false);
}

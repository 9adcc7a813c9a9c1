/*
 * Drives one message-box button on the nodes of a movie. Initialize binds the nodes, Set chooses
 * style, label and place, SetCountdown may add a waiting time, and Show makes the button visible
 * and active. Update counts down and puts the label back at zero; until then CheckTouch refuses
 * touches. Taps and the confirm code meet in Click, which reports the button's id to m_Target.
 * Touch and focus navigation share OnFocused and OnFocusLost, where m_Focused keeps a change from
 * being applied twice.
 */
#include "TOV_GUI/Layers/GUIMsgBoxButton.h"

#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/ucs2.h"
#include "base/syserror.h"
#include "scene/animation.h"

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/GUIHelpers.h"

namespace {

using TOVGUIHelpers::HitLimit;
using TOVGUIHelpers::Holder;
using TOVGUIHelpers::PressSound;

Qv::PureUcs2 LabelText(const Qv::String& key)
{
    GUI::cGUIParamHolder* holder = Holder();
    if (holder)
        return holder->GetText(key);
    // Static because the returned view points at this array after the function has ended.
    static const Qv::u16 empty[1] = {0};
    return Qv::PureUcs2(empty, 0);
}

void PlayPress()
{
    if (GUI::cGUIParamHolder* holder = Holder())
        holder->PlaySFX(PressSound);
}

void Bind(cGUIQVMovieNodeOwner& part, const cGUIQVMovieNodeOwner& button, cGUIQVMovieNode* node)
{
    // Unbinding first means that a second Initialize on a movie lacking this part does not keep
    // the old node.
    part.Invalidate();
    if (node)
        part.Set(button.GetMovie(), node);
}

void ShowNode(const cGUIQVMovieNodeOwner& owner, bool show)
{
    if (!owner.IsValid())
        return;
    // The owner is const, so Show and Hide are called on a copy, which refers to the same node.
    cGUIQVMovieNodeOwner copy = owner;
    if (show)
        copy.Show();
    else
        copy.Hide();
}

} // namespace

void cGUIMsgBoxButton::Initialize(const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path)
{
    m_Button.Invalidate();
    if (movie)
        m_Button.Set(movie, path);
    const bool bound = m_Button.IsValid();
    Bind(m_Caption, m_Button, bound ? m_Button.GetNodeByName(Qv::PureString("Caption")) : nullptr);
    Bind(m_Area, m_Button, bound ? m_Button.FindNodeByName(Qv::PureString("Area")) : nullptr);
    Bind(m_Anim, m_Button, bound ? m_Button.FindNodeByName(Qv::PureString("Anim")) : nullptr);
    Bind(m_ButtonBG, m_Button, bound ? m_Button.FindNodeByName(Qv::PureString("ButtonBG")) : nullptr);
    Bind(m_FBText, m_Button, bound ? m_Button.FindNodeByName(Qv::PureString("FBText")) : nullptr);
    Bind(m_FB, m_Button, bound ? m_Button.FindNodeByName(Qv::PureString("FB")) : nullptr);
}

const cGUIQVMovieNodeOwner& cGUIMsgBoxButton::LabelNode() const
{
    return (m_FBText.IsValid() && m_Style == StyleSocial) ? m_FBText : m_Caption;
}

void cGUIMsgBoxButton::ShowText(const Qv::PureUcs2& text)
{
    cGUIQVMovieNodeOwner node = LabelNode();
    if (node.IsValid() && node.AsText())
        node.SetScaleText(text, -1.0f, 12.0f);
}

void cGUIMsgBoxButton::ShowCountdownText()
{
    if (!m_Caption.IsValid() || !m_Caption.AsText())
        return;
    Qv::EmbeddedUcs2<256> text;
    // The cast cuts off the fraction: 3.9 seconds shows 3, and during the last second the text
    // shows 0 while touches are still refused.
    text.format(LabelText(m_CountdownKey), static_cast<int>(m_Countdown));
    cGUIQVMovieNodeOwner caption = m_Caption;
    caption.SetScaleText(text.view(), -1.0f, 12.0f);
}

void cGUIMsgBoxButton::Set(int type, Qv::u8 style, cGUIQVTexture*, const Qv::PureString& labelKey, int index,
                           int count)
{
    // The style must be stored before LabelNode is called below, since it selects the node that
    // receives the label.
    m_Style = style;
    SetButtonId(type);
    m_LabelKey = Qv::String(labelKey);
    if (count > 2)
        Qv::fatalStop("message box: more than two buttons");
    if (auto* node = dynamic_cast<cGUIQVModelNode*>(m_Button.GetNode())) {
        // A single button takes dummy_button02. Of two, index 0 takes dummy_button01 and index 1
        // dummy_button03. A node that is not a model node keeps its position.
        const char* place = count == 1 ? "dummy_button02" : (index == 0 ? "dummy_button01" : "dummy_button03");
        node->SetPositionDummyName(Qv::PureString(place));
    }
    cGUIQVMovieNodeOwner label = LabelNode();
    // A focused button keeps its selection colour; only an unfocused one returns to the default.
    if (label.IsValid() && label.AsTextNode() && !m_Focused)
        label.SetDefaultTextColor(true);
    ShowText(LabelText(m_LabelKey));
    ShowNode(m_FB, m_Style == StyleSocial);
}

// Call this after Set: the test needs the new style, and Set would write the label over the
// countdown text.
void cGUIMsgBoxButton::SetCountdown(float seconds, const Qv::PureString& countdownKey)
{
    m_Countdown = seconds;
    m_CountdownKey = Qv::String(countdownKey);
    if (m_Style == StyleCountdown && m_Countdown > 0.0f)
        ShowCountdownText();
}

// A null name means clip 0. An unknown name or an animation without clips changes nothing.
void cGUIMsgBoxButton::AnimClip(const char* name, bool play)
{
    if (!m_Anim.IsValid() || !m_Anim.GetNode()->IsShown())
        return;
    cGameGUIQVAnim* player = m_Anim.AsAnim();
    if (!player || !player->m_Animation || !player->m_Iterator.m_instance)
        return;
    const int clip = name ? player->m_Animation->findClipIndexByName(Qv::PureString(name)) : 0;
    if (clip < 0 || clip >= player->m_Animation->m_clips.getCount())
        return;
    player->ActivateClip(clip);
    if (play) {
        player->m_Playing = true;
        return;
    }
    // Without play, the animation jumps to the clip's end pose and stops there, so no transition
    // is seen.
    player->m_Iterator.setToAndApply(player->ClipEnd(clip));
    player->m_Playing = false;
}

void cGUIMsgBoxButton::Show()
{
    m_Shown = true;
    ShowNode(m_Button, true);
    AnimClip(m_Focused ? "select" : nullptr, false);
    ShowNode(m_FB, m_Style == StyleSocial);
    // The two labels are swapped only when the movie has "FBText"; otherwise "Caption" serves
    // every style and must stay visible.
    if (m_FBText.IsValid()) {
        ShowNode(m_FBText, m_Style == StyleSocial);
        ShowNode(m_Caption, m_Style != StyleSocial);
    }
    if (m_Button.IsValid()) {
        cGUIQVMovieNodeOwner button = m_Button;
        // Set may have moved the node, so its world matrix is recomputed at once instead of being
        // left stale.
        button.InvalidateWorldMatrix();
        m_Button.GetNode()->ValidateWorldMatrix();
    }
    Activate();
}

void cGUIMsgBoxButton::PutAway()
{
    m_Shown = false;
    ShowNode(m_Button, false);
    // Focus is cleared directly, without the "default" clip or colour change of OnFocusLost. The
    // next Show starts from clip 0, and the next Set restores the label colour.
    m_Focused = false;
    Deactivate();
}

void cGUIMsgBoxButton::Update(float dt)
{
    if (!IsActive())
        return;
    cGUITouchButton::Update(dt);
    if (m_Style != StyleCountdown || m_Countdown <= 0.0f)
        return;
    // The last step can pass zero: 0.010 left and a dt of 0.016 give -0.006. The value is then set
    // to 0, which brings the label back and lets CheckTouch accept touches again.
    m_Countdown -= dt;
    if (m_Countdown > 0.0f) {
        ShowCountdownText();
        return;
    }
    m_Countdown = 0.0f;
    ShowText(LabelText(m_LabelKey));
}

void cGUIMsgBoxButton::OnTouchEnter(int touchId)
{
    // Touch id -2 leaves the focus alone. For other ids the layout is told first; OnFocused is
    // called directly when there is no layout or it shows no focus. Should both paths reach it,
    // the m_Focused test makes the second call do nothing.
    if (touchId != -2) {
        GUI::cGUINavigationLayout* layout = m_NavNode.GetLayout();
        if (layout)
            m_NavNode.SetFocused();
        if (!layout || !layout->IsFocusShown())
            OnFocused();
    }
    cGUITouchButton::OnTouchEnter(touchId);
}

void cGUIMsgBoxButton::OnTouchLeave(int touchId)
{
    GUI::cGUINavigationLayout* layout = m_NavNode.GetLayout();
    // While the layout shows its focus, a leaving touch does not take the focus away.
    if (touchId != -2 && (!layout || !layout->IsFocusShown()))
        OnFocusLost();
    cGUITouchButton::OnTouchLeave(touchId);
}

void cGUIMsgBoxButton::Click()
{
    PlayPress();
    if (m_Target)
        m_Target->OnClick(m_ButtonId);
}

void cGUIMsgBoxButton::OnGesture(GUI::sGestureData& event)
{
    const bool clicking = event.m_Type == GUI::GESTURE_TAP || event.m_Type == GUI::GESTURE_SCROLL_END;
    // A gesture already claimed elsewhere is ignored, and this button claims the one it uses, so a
    // tap does not click twice among handlers that respect the flag.
    if (!clicking || (event.m_Flags & GUI::sGestureData::FlagClaimed) || !IsTouchOver(int(event.m_TouchId)))
        return;
    event.m_Flags |= GUI::sGestureData::FlagClaimed;
    Click();
}

bool cGUIMsgBoxButton::CheckTouch(const GUI::sTouchEventData& event) const
{
    if (m_Style == StyleCountdown && m_Countdown > 0.0f)
        return false;
    const Qv::Point3_float start(event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]);
    const Qv::Vector3_float vector(event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2]);
    if (m_ButtonBG.IsValid() && m_ButtonBG.IntersectSegmentMin(start, vector) < HitLimit)
        return true;
    return m_Area.IsValid() && m_Area.IntersectSegmentMin(start, vector) <= HitLimit;
}

bool cGUIMsgBoxButton::OnButtonEvent(GUI::sButtonEventData& event)
{
    if (event.m_Type != GUI::sButtonEventData::Pressed || event.m_Button != GUI::GUI_BUTTON_CONFIRM)
        return false;
    Click();
    return true;
}

void cGUIMsgBoxButton::OnFocused()
{
    if (m_Focused)
        return;
    // Recorded even when the button is not visible: Show reads it later and stands the animation
    // at the end of "select".
    m_Focused = true;
    if (!m_Button.IsVisible())
        return;
    AnimClip("select", true);
    if (cGUIQVTextNode* node = m_Caption.IsValid() ? m_Caption.AsTextNode() : nullptr)
        if (cRenderableTextObject* text = node->GetTextObject())
            text->SetColor(GUIUnpackColor(node->GetSelectionColor()));
}

// Reverses OnFocused: plays "default" and returns the caption from the node's selection colour to
// its normal colour. On an invisible button only the flag changes.
void cGUIMsgBoxButton::OnFocusLost()
{
    if (!m_Focused)
        return;
    m_Focused = false;
    if (!m_Button.IsVisible())
        return;
    AnimClip("default", true);
    if (cGUIQVTextNode* node = m_Caption.IsValid() ? m_Caption.AsTextNode() : nullptr)
        if (cRenderableTextObject* text = node->GetTextObject())
            text->SetColor(GUIUnpackColor(node->GetColor()));
}

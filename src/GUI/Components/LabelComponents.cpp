/*
 * Puts texts on movie text nodes and drives their alpha and visibility as components are
 * activated, updated and deactivated. The simple label just fits its text, and the blinking one
 * derives its alpha from the time since activation. The dynamic one is a small state machine: a
 * new text is stored at once but laid out when the old one has faded to zero, then faded in to the
 * node's own alpha. Its fade state and the active and processing flags together decide whether a
 * fade-out ends in a text swap or in rest. Nodes must be set up before a text can show.
 */
#include "GUI/Components/LabelComponents.h"

#include <cmath>

#include "base/format.h"

#include "GUI/GUI.h"

#include "GUI/Components/ComponentClips.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"

namespace {

// Fitted texts shrink down to this size.
constexpr float MinimumFontSize = 12.0f;
// The fade's step per frame.
constexpr float FadeStep = 0.1f;
// The background plate's margin round the text, left and right, above and
// below.
constexpr float MarginX = 0.3f;
constexpr float MarginY = 0.1f;

// Clips are addressed by index, not by name, so the in/out animation must hold its in clip first
// and its out clip second.
constexpr int ClipIn = 0;
constexpr int ClipOut = 1;

// Does nothing for an owner without a node.
void KeepOwnVisibility(const cGUIQVMovieNodeOwner& owner)
{
    if (cGUIQVMovieNode* node = owner.GetNode())
        node->SetFlag(eGUIMovieNodeFlag_OwnVisibility, true);
}

// The text fitted into the text node's box at its font size, down to the
// smallest size.
void FitText(cGUIQVMovieNodeOwner& owner, const Qv::PureUcs2& text)
{
    const cGUIQVTextNode* node = owner.IsValid() ? owner.AsTextNode() : nullptr;
    if (!node)
        return;
    owner.SetScaleText(text, node->m_FontSize, MinimumFontSize);
}

// Null when the owner is unbound or has no text node, so callers must test the result before use.
cRenderableTextObject* TextObject(const cGUIQVMovieNodeOwner& owner)
{
    const cGUIQVTextNode* node = owner.IsValid() ? owner.AsTextNode() : nullptr;
    return node ? node->GetTextObject() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// cSimpleLabelComponent

cSimpleLabelComponent::cSimpleLabelComponent(GUI::cGUIComponentGroup* group,
                                             const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path,
                                             int id, bool ownVisibility)
    : cBasicGUIComponent(group, movie, path, id), m_OwnVisibility(ownVisibility)
{
}

void cSimpleLabelComponent::SetupNodes()
{
    // Activate sets just the active flag and does not undo this hide, so showing the node is left
    // to others.
    m_Owner.Hide();
    if (m_OwnVisibility)
        KeepOwnVisibility(m_Owner);
}

void cSimpleLabelComponent::SetText(const Qv::PureUcs2& text) { FitText(m_Owner, text); }

// ---------------------------------------------------------------------------
// cBlinkingLabelComponent

cBlinkingLabelComponent::cBlinkingLabelComponent(GUI::cGUIComponentGroup* group,
                                                 const Qv::SharedPointer<cGUIQVMovie>& movie,
                                                 const Qv::PureString& path, const sDescriptor& descriptor, int id)
    : cBasicGUIComponent(group, movie, path, id), m_StartAlpha(descriptor.m_StartAlpha),
      m_PeakAlpha(descriptor.m_PeakAlpha), m_PulseSpeed(descriptor.m_PulseSpeed)
{
}

void cBlinkingLabelComponent::SetText(const Qv::PureUcs2& text)
{
    const cGUIQVTextNode* node = m_Owner.IsValid() ? m_Owner.AsTextNode() : nullptr;
    // A text object can come only from a node that exists, which is why the alignments can be read
    // from the node in the call below.
    if (cRenderableTextObject* object = node ? node->GetTextObject() : nullptr)
        object->SetText(text, static_cast<cRenderableTextObject::eAlign>(node->m_VAlign),
                        static_cast<cRenderableTextObject::eAlign>(node->m_HAlign), 1.0f, true, 0.0f);
}

void cBlinkingLabelComponent::ApplyAlpha()
{
    if (cRenderableTextObject* object = TextObject(m_Owner))
        object->SetAlpha(m_Alpha);
}

void cBlinkingLabelComponent::Activate()
{
    // A second activation must not restart a running pulse.
    if (IsActive())
        return;
    m_Time = 0.0f;
    m_Flags |= FlagActive;
    m_Alpha = m_StartAlpha;
    // The start alpha is applied before the node is shown, so the label does not appear with the
    // alpha left from its last use.
    ApplyAlpha();
    m_Owner.Show();
}

void cBlinkingLabelComponent::Update(float dt)
{
    m_Time += dt;
    // The absolute value makes two pulses per sine period. With start 0.2, peak 1 and speed 2,
    // alpha reaches 1 after about 0.785 s and is back at 0.2 after about 1.571 s. A speed of 0
    // holds the start alpha.
    m_Alpha = m_StartAlpha + (m_PeakAlpha - m_StartAlpha) * std::fabs(std::sin(m_Time * m_PulseSpeed));
    ApplyAlpha();
}

void cBlinkingLabelComponent::Deactivated()
{
    m_Flags &= ~FlagActive;
    if (m_Owner.IsValid() && m_Owner.GetMovie() && m_Owner.GetMovie()->IsShown())
        m_Owner.Hide();
}

// ---------------------------------------------------------------------------
// cDynamicTextComponent

cDynamicTextComponent::cDynamicTextComponent(GUI::cGUIComponentGroup* group,
                                             const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path,
                                             int id)
    : cBasicGUIComponent(group, movie, path, id)
{
}

void cDynamicTextComponent::SetupNodes()
{
    // Cleared first so that a repeated setup keeps no child of an earlier node; without a valid
    // owner all three stay unbound and the text calls have no effect.
    m_TextOwner.Invalidate();
    m_Background.Invalidate();
    m_Anim.Invalidate();
    if (!m_Owner.IsValid())
        return;
    if (m_Owner.GetNode()->GetType() == eGUIMovieNode_Group) {
        if (cGUIQVMovieNode* text = m_Owner.FindNodeByName(Qv::PureString("Text")))
            m_TextOwner.Set(m_Owner.GetMovie(), text);
        else
            GUI::log_gui.log_(Qv::LogError, "GUI dynamic text at \"%n\": no node \"Text\", the text stays empty",
                              GetNodePath());
        // The plate and the animation are optional, so their absence is not logged, unlike a
        // missing text node or an animation node of the wrong type.
        if (cGUIQVMovieNode* background = m_Owner.FindNodeByName(Qv::PureString("Background")))
            m_Background.Set(m_Owner.GetMovie(), background);
        cGUIQVMovieNode* anim = m_Owner.FindNodeByName(Qv::PureString("InOutAnim"));
        if (anim && anim->GetType() == eGUIMovieNode_Anim)
            m_Anim.Set(m_Owner.GetMovie(), anim);
        else if (anim)
            GUI::log_gui.log_(Qv::LogError, "GUI dynamic text at \"%n\": \"InOutAnim\" is no animation node",
                              GetNodePath());
    } else {
        // A plain text node serves as its own text owner and has neither plate nor animation.
        m_TextOwner = m_Owner;
    }
    m_Owner.Hide();
    KeepOwnVisibility(m_Owner);
}

bool cDynamicTextComponent::SetText(const Qv::PureUcs2& text)
{
    if (text == static_cast<const Qv::PureUcs2&>(m_Text))
        return false;
    // The screen keeps the old text until Update swaps it at alpha 0. A further text set during
    // the fade-out just replaces the stored one, and one set during a fade-in turns the fade round
    // from the current alpha. While inactive the text waits for Activate.
    m_Text = text;
    if (IsActive())
        m_FadeState = FadeOut;
    return true;
}

void cDynamicTextComponent::ForceText(const Qv::PureUcs2& text)
{
    m_Text = text;
    if (!IsActive())
        return;
    ApplyText();
    // Drops a fade in progress, which would otherwise go on changing the alpha of the text just
    // shown.
    m_FadeState = FadeIdle;
    m_Alpha = m_TargetAlpha;
    ApplyAlpha();
}

void cDynamicTextComponent::ApplyText()
{
    // The text is laid out first because the plate is sized from the measurements of that layout.
    FitText(m_TextOwner, static_cast<const Qv::PureUcs2&>(m_Text));
    if (!m_Background.IsValid())
        return;
    const cRenderableTextObject* object = TextObject(m_TextOwner);
    if (!object || object->GetTextInfo().m_LineCount == 0) {
        m_Background.Hide();
        return;
    }
    // An earlier empty text may have hidden the plate.
    m_Background.Show();
    const cRenderableTextObject::sTextInfo& info = object->GetTextInfo();
    const float hw = info.m_Width * 0.5f;
    const float hh = info.m_Height * 0.5f;
    // The text's centre relative to the centre of its box. In a box 10 wide, a text 4 wide at
    // offset 0 has its centre at 2 - 5 = -3, so the inner edges lie at -5 and -1 and the outer
    // ones at -5.3 and -0.7.
    const float cx = hw + info.m_X - object->GetBoxWidth() * 0.5f;
    const float cy = hh + info.m_Y - object->GetBoxHeight() * 0.5f;
    m_Background.SetBorder(m_Background.GetNode(), Qv::Point2_float(cx - hw - MarginX, cy - hh - MarginY),
                           Qv::Point2_float(cx - hw, cy - hh), Qv::Point2_float(cx + hw, cy + hh),
                           Qv::Point2_float(cx + hw + MarginX, cy + hh + MarginY), 0);
}

void cDynamicTextComponent::ApplyAlpha()
{
    if (cRenderableTextObject* object = TextObject(m_TextOwner))
        object->SetAlpha(m_Alpha);
}

void cDynamicTextComponent::Activate()
{
    const cGUIQVTextNode* node = m_TextOwner.IsValid() ? m_TextOwner.AsTextNode() : nullptr;
    // Read anew at each activation; later fade-ins and forced texts end at this value, or at 1
    // when there is no text node.
    m_TargetAlpha = node ? node->m_Alpha : 1.0f;
    m_Alpha = m_TargetAlpha;
    m_Flags |= FlagActive;
    m_Owner.Show();
    ApplyText();
    ApplyAlpha();
    // The clip to play is the last argument and its opposite comes before it; Deactivate passes
    // them the other way round.
    GUIComponentClips::PlayFrom(m_Anim, ClipOut, ClipIn);
    m_FadeState = FadeIdle;
}

void cDynamicTextComponent::Update(float)
{
    switch (m_FadeState) {
    case FadeIdle:
        return;
    case FadeOut:
        // The step ignores the frame time, so a fade from alpha 1 takes about ten calls whatever
        // the frame rate.
        m_Alpha -= FadeStep;
        if (m_Alpha <= 0.0f) {
            m_Alpha = 0.0f;
            // At zero the active flag tells the two fade-outs apart: an active component swaps in
            // the stored text unseen and fades it in, while a deactivated one is finished and
            // stops processing.
            if (IsActive()) {
                m_FadeState = FadeIn;
                ApplyText();
            } else {
                m_Flags &= ~FlagProcessing;
            }
        } else {
            m_Flags |= FlagProcessing;
        }
        ApplyAlpha();
        return;
    case FadeIn:
        m_Alpha += FadeStep;
        // Clamped because the steps need not land on the target: for 0.75, the eighth step would
        // reach about 0.8.
        if (m_Alpha >= m_TargetAlpha) {
            m_Alpha = m_TargetAlpha;
            m_FadeState = FadeIdle;
        }
        ApplyAlpha();
        m_Flags |= FlagProcessing;
        return;
    // The state is a plain int, so a value outside the enum is possible; going idle keeps the
    // message from repeating every frame.
    default:
        GUI::log_gui.log_(Qv::LogError, "GUI dynamic text at \"%n\": fade state %n, back to idle", GetNodePath(),
                          m_FadeState);
        m_FadeState = FadeIdle;
        return;
    }
}

void cDynamicTextComponent::Deactivate()
{
    // The fade starts from the current alpha, even in the middle of a fade-in. Clearing the active
    // flag makes Update end at zero instead of swapping texts, and the processing flag marks the
    // component as still busy until then.
    m_FadeState = FadeOut;
    m_Flags &= ~FlagActive;
    m_Flags |= FlagProcessing;
    GUIComponentClips::PlayFrom(m_Anim, ClipIn, ClipOut);
}

void cDynamicTextComponent::Deactivated()
{
    // Cuts short whatever fade is left. The stored text is kept, so the next activation shows it
    // again.
    m_Alpha = 0.0f;
    m_Flags &= ~(FlagActive | FlagProcessing);
    // The zero alpha and the end pose of the out clip are applied just to a visible node, and
    // before it is hidden below.
    if (m_Owner.IsVisible()) {
        ApplyAlpha();
        GUIComponentClips::SetToEnd(m_Anim, ClipOut);
    }
    m_Owner.Hide();
    m_FadeState = FadeIdle;
}

#pragma once
// Components that show text on a movie text node through its text object:
//
// - cSimpleLabelComponent: fits its text into the node's box (the font
//   shrinks down to size 12).
// - cBlinkingLabelComponent: its alpha pulses between a start and a peak
//   value while it is active.
// - cDynamicTextComponent: fades the old text out and the new one in when
//   the text changes (0.1 of alpha per frame), with an optional background
//   plate fitted round the text ("Background") and an optional in/out
//   animation ("InOutAnim"), both children of a group node whose text node
//   is "Text".
//
// Screens create them in code and give them localised or formatted texts;
// the node's "FontSize", "VAlign", "HAlign", "ToUpperCase" and "Alpha" set
// the layout. Texts longer than the text object's limits are cut by it.
#include "base/ucs2.h"

#include "GUI/Components/BasicGUIComponent.h"

class cSimpleLabelComponent : public cBasicGUIComponent {
public:
    cSimpleLabelComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                          const Qv::PureString& path, int id, bool ownVisibility);

    // Hides the node; with own visibility the node keeps out of the movie's
    // show-all and hide-all.
    void SetupNodes() override;
    // The text fitted into the node's box (upper-cased when the node asks).
    void SetText(const Qv::PureUcs2& text);
    void Activate() override { m_Flags |= FlagActive; }
    void Deactivate() override { m_Flags &= ~FlagActive; }
    void Deactivated() override { m_Flags &= ~FlagActive; }

    bool m_OwnVisibility;
};

class cBlinkingLabelComponent : public cBasicGUIComponent {
public:
    struct sDescriptor {
        float m_StartAlpha = 0.0f;
        float m_PeakAlpha = 1.0f;
        // Radians per second.
        float m_PulseSpeed = 0.0f;
    };

    cBlinkingLabelComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                            const Qv::PureString& path, const sDescriptor& descriptor, int id);

    void SetupNodes() override {}
    // The text as it is (no fitting, no upper-casing).
    void SetText(const Qv::PureUcs2& text);
    // When not active: time 0, start alpha, the node shown.
    void Activate() override;
    // alpha = start + (peak - start) |sin(time speed)|.
    void Update(float dt) override;
    void Deactivate() override { m_Flags &= ~FlagActive; }
    // Hides the node while its movie is shown.
    void Deactivated() override;

    float GetAlpha() const { return m_Alpha; }
    float GetTime() const { return m_Time; }

    float m_Time = 0.0f;
    float m_StartAlpha;
    float m_PeakAlpha;
    float m_PulseSpeed;
    float m_Alpha = 0.0f;

private:
    void ApplyAlpha();
};

class cDynamicTextComponent : public cBasicGUIComponent {
public:
    enum eFadeState { FadeIdle = 0, FadeOut = 1, FadeIn = 2 };

    // Empty text, idle.
    cDynamicTextComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                          const Qv::PureString& path, int id);

    // A group node gives its children "Text" (required), "Background" and
    // "InOutAnim"; any other node is the text node itself. The node is
    // hidden and keeps out of the movie's show-all and hide-all.
    void SetupNodes() override;
    // False for the text already held (nothing happens); otherwise the text
    // is kept and, while active, the old one fades out first.
    bool SetText(const Qv::PureUcs2& text);
    // Keeps the text and, while active, shows it at once at full alpha.
    void ForceText(const Qv::PureUcs2& text);
    // Shows the node with the text at the node's alpha, without a fade; the
    // in animation plays.
    void Activate() override;
    // The fade, one step of 0.1 per call.
    void Update(float dt) override;
    // Fades out; the out animation plays.
    void Deactivate() override;
    // Alpha 0, the node hidden, idle.
    void Deactivated() override;

    Qv::PureUcs2 GetText() const { return m_Text; }
    int GetFadeState() const { return m_FadeState; }
    float GetAlpha() const { return m_Alpha; }
    float GetTargetAlpha() const { return m_TargetAlpha; }
    const cGUIQVMovieNodeOwner& GetBackground() const { return m_Background; }
    const cGUIQVMovieNodeOwner& GetTextOwner() const { return m_TextOwner; }
    const cGUIQVMovieNodeOwner& GetAnim() const { return m_Anim; }

    Qv::Ucs2 m_Text;
    int m_FadeState = FadeIdle;
    float m_Alpha = 0.0f;
    float m_TargetAlpha = 0.0f;
    cGUIQVMovieNodeOwner m_Background;
    cGUIQVMovieNodeOwner m_TextOwner;
    cGUIQVMovieNodeOwner m_Anim;

private:
    // Lays the text out and fits the background round it.
    void ApplyText();
    void ApplyAlpha();
};

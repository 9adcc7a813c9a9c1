#pragma once
// cMETROTextSwitch: a horizontal strip of option texts sliding under a fixed
// window (the "Area" node). The option under the window's left edge (the
// one holding the dial position plus 0.05) is the current one and shows
// fully opaque, the others at half alpha. A tap on another option slides
// the strip to it with the press sound; the strip can also follow another
// switch that shows options of the same user data ("linked switch").
//
// The dial position is the window's left edge along the strip; an option's
// position is its start, so the strip rests with an option's start under
// the window's edge. Texts take the font, size, line spacing and pixel
// correction of the hidden "Sample" text node and are as wide as they
// measure plus 0.3.
#include "GUI/Components/LinearSwitchBaseComponent.h"
#include "base/embeddedstring.h"
#include "base/ucs2.h"

class cRenderableTextObject;

class cMETROTextSwitch : public cLinearSwitchBaseComponent {
    RTI_DECLARE_CLASS(cMETROTextSwitch)
public:
    struct sOption {
        float m_Position = 0.0f;
        float m_Width = 0.0f;
        // A string-table key; empty for a plain text.
        Qv::EmbeddedString<32> m_Key;
        Qv::EmbeddedUcs2<64> m_Text;
        int m_UserData = 0;
    };

    // Space added to a measured text.
    static constexpr float TextMargin = 0.3f;
    // The reference is the option holding the dial position plus this.
    static constexpr float ReferenceProbe = 0.05f;
    // Texts start this share of the window's width from their option's start.
    static constexpr float TextInset = 0.03f;
    static constexpr float OtherAlpha = 0.5f;
    // The button and slide speed (units a second).
    static constexpr float SlideSpeed = 6.0f;
    // Options beyond this many are not taken (the switch's limits are bytes).
    static constexpr int MaxOptions = 127;

    cMETROTextSwitch();
    cMETROTextSwitch(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                     const Qv::PureString& path, int id);
    ~cMETROTextSwitch() override;

    // Options are added before the switch is activated: a string-table key
    // (at most 32 bytes) or a ready text, each with its user data.
    void AddOption(const Qv::PureString& key, int userData);
    void AddTextOption(const Qv::PureUcs2& text, int userData);

    void Activate() override;
    void Update(float dt) override;
    void Deactivated() override;
    void SetupNodes() override;
    void OnGesture(GUI::sGestureData& event) override;
    int GetReferenceOptionIndex() const override { return m_ReferenceIndex; }
    // The option's user data; -1 outside the list.
    int GetUserData(int option) const override;
    void StartLinkedSwitch() override;
    void LinkedSwitchFinished() override;
    void OnProcessLinkedSwitch(float dt) override;
    void OnDialPositionChanged() override;
    void InitOptions() override;
    void DeactivateVisibleOptions(bool deactivated) override;
    void DeactivateVisibleOption(int index) override;
    void SetupVisibleOption(sVisibleOption& entry, float offset) override;
    void UpdateVisibleOption(const sVisibleOption& entry, float relative, float position) override;
    int GetOptionNum() const override { return m_Options.getCount(); }
    // x: the option's start, y: its width.
    Qv::Point2_float GetOptionInfo(int option) const override;
    // While idle: slides to the option (no sound), the current one too.
    virtual void GoToIndex(int option);

    // The alpha the visible entry's text was given last.
    float GetVisibleAlpha(int index) const;

    Qv::DynamicArray<sOption> m_Options;
    int m_ReferenceIndex = -1;
    cGUIQVMovieNodeOwner m_Sample;

private:
    // The option's display text.
    Qv::PureUcs2 OptionText(int option) const;
    float AreaWidth() const;
    Qv::Matrix_float AreaWorld() const;
    void SlideTo(int option);

    // The text objects of the visible entries, index for index, and the
    // alphas they were given.
    Qv::DynamicArray<cRenderableTextObject*> m_Texts;
    Qv::DynamicArray<float> m_Alphas;
};

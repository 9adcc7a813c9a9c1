#pragma once
// Option choosers: a navigable component showing one option of a list and
// stepping through it with its two arrow buttons ("NextButton",
// "PrevButton"), with two button codes, with the step gesture, or at its
// owner's call. An option is a string-table key (or a ready text) with an
// integer user data. A change while the chooser is shown fades the option
// out, swaps it and fades it in (0.1 a frame), and tells the owner through
// component event 4; gaining the focus raises event 1.
//
// cGUIChooserBase holds everything but the option's look; cGUIChooser shows
// the option as a text beside the chooser's name ("Name", whose rectangle is
// the chooser's touch and layout area; "Option"), with an optional pulsing
// hint line ("TopText"). "Anim" plays "in", "out", "select" and "default".
//
// States: 0 waiting for the in or out clip's delay, 1 in clip, 2 idle,
// 3 fading out, 4 fading in, 5 out clip.
#include <memory>

#include "GUI/Components/BasicNavComponent.h"
#include "GUI/Components/GUITouchButton.h"
#include "TOV_GUI/Components/TOVAutoNav.h"
#include "base/delegate.h"
#include "base/dynamicarray.h"
#include "base/embeddedstring.h"
#include "base/ucs2.h"

class cGUIChooserBase : public cBasicNavComponent {
    RTI_DECLARE_ABSTRACT_CLASS(cGUIChooserBase)
public:
    // Given the current index, the step and the chooser: the new index.
    using StepDelegate = Qv::DelegateBase3<int, int, int, cGUIChooserBase*>;

    struct sDescriptor {
        int m_NextCode = 5;
        int m_PrevCode = 6;
        StepDelegate m_StepDelegate;
        // Set: only the next code steps forward; clear: code 0 does too.
        bool m_Flag = false;
    };

    struct sOption {
        // The key itself, or a display text the owner wrote.
        Qv::EmbeddedUcs2<64> m_Text;
        // The key's index in the string table; -1 when it is no key there.
        int m_StringIndex = -1;
        int m_UserData = 0;
    };

    enum eState { StateWaiting = 0, StateIn = 1, StateIdle = 2, StateFadeOut = 3, StateFadeIn = 4, StateOut = 5 };
    static constexpr float EnabledAlpha = 1.0f;
    static constexpr float DisabledAlpha = 0.4f;
    // The fade moves this much each update.
    static constexpr float FadeStep = 0.1f;
    // An in delay at or below this plays no clip through.
    static constexpr float NoClipDelay = -0.5f;
    // The step gesture: its signed step travels in the gesture's x delta.
    static constexpr Qv::u32 StepGesture = 8;
    static constexpr int ComponentEventFocused = 1;
    static constexpr int ComponentEventSelectionChanged = 4;

    // Created by class name: next 5, previous 6, no second next code, no in
    // delay (-1.0), state 0, no arrows.
    cGUIChooserBase();
    // Group, movie, path of the chooser's node, descriptor, id, in delay.
    cGUIChooserBase(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                    const Qv::PureString& path, const sDescriptor& descriptor, int id, float inDelay);
    ~cGUIChooserBase() override;

    // --- component
    void Initialize() override {}
    void PostInitialize() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void Disable() override;
    void Enable() override;
    void SetupNodes() override;
    Qv::PureUcs2 GetTooltip() override;
    Qv::PureString GetDMDClip() const override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnTouchEnter(int touchId) override;
    void OnGesture(GUI::sGestureData& event) override;
    bool CheckTouch(const GUI::sTouchEventData& event) const override;
    void AddTo(GUI::cGUITouchHandler* handler) override;
    // --- the chooser's own
    // Recolours the texts for the focus state.
    virtual void OnFocusChange();
    // Shows the current option.
    virtual void SetOption() = 0;
    virtual void SetOptionAlpha(float alpha) = 0;
    // Lays out the name and the option.
    virtual void SetOptionPos() = 0;

    // Appends an option: the key (kept as its text) with its string index.
    void AddOption(const Qv::PureString& key, int userData);
    // Selects the index; below 0 the last, at or past the end the first.
    void SetSelected(int index);
    // Selects the first option with the user data; nothing when none has it.
    void SetSelectedByData(int userData);
    // Steps from the current index (through the step delegate when set).
    void Step(int step);
    // An arrow's click.
    void OnClicked(int buttonId);

    // The name's text: the name key's, else the Name node's own key's.
    Qv::PureUcs2 GetNameText() const;
    // The option's display text: the string table's for a key, else its text.
    Qv::PureUcs2 GetOptionName(int index) const;

    int GetState() const { return m_State; }
    int GetSelected() const { return m_Selected; }
    int GetOptionCount() const { return m_Options.getCount(); }
    // The selected option's user data; -1 without a selection.
    int GetSelectedData() const;
    float GetAlpha() const { return m_Alpha; }
    float GetTargetAlpha() const { return m_TargetAlpha; }
    bool IsInert() const { return m_Inert; }
    // Disable's dim look and refused input; apart from FlagEnabled, which
    // says whether the group activates the chooser.
    bool IsDisabled() const { return m_Disabled; }
    cGUIAnimatedTouchButton* GetNextArrow() const { return m_NextArrow.get(); }
    cGUIAnimatedTouchButton* GetPrevArrow() const { return m_PrevArrow.get(); }

    int m_State = StateWaiting;
    int m_NextCode = 5;
    int m_PrevCode = 6;
    int m_SecondNextCode = -1;
    float m_Alpha = 0.0f;
    float m_TargetAlpha = EnabledAlpha;
    bool m_Disabled = false;
    float m_DelayTimer = 0.0f;
    float m_InDelay = -1.0f;
    StepDelegate m_StepDelegate;
    Qv::DynamicArray<sOption> m_Options;
    int m_Selected = -1;
    cGUIQVMovieNodeOwner m_Name;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_Btn;
    cGUIQVMovieNodeOwner m_Data;
    tSimpleGUITouchButtonTarget<cGUIChooserBase> m_ButtonTarget;
    std::unique_ptr<cGUIAnimatedTouchButton> m_PrevArrow;
    std::unique_ptr<cGUIAnimatedTouchButton> m_NextArrow;
    Qv::EmbeddedString<64> m_NameKey;
    Qv::EmbeddedString<64> m_TooltipKey;

    // Automatic focus navigation: the chooser's node, over its Name box.
    GUI::cGUINavigationNode* GetAutoNavNode() const { return const_cast<cNavNode*>(&m_NavNode); }
    const Qv::Fp::Transformable_MaxRectangle* GetAutoNavArea() const { return TOVAutoNav::TextBoxOf(m_Name); }
    tTOVAutoNavInterface<cGUIChooserBase> m_AutoNav{this};

protected:
    // The text of the Name node's own key (the name key aside).
    Qv::PureUcs2 NodeNameText() const;
    // The string table's empty text.
    static Qv::PureUcs2 EmptyText();
    // Binds a child of the chooser's node; a required one missing makes the
    // chooser inert (one log line).
    void BindChild(cGUIQVMovieNodeOwner& owner, const char* name, bool required);
    // The name text as shown (upper-cased when the node asks for it).
    Qv::PureUcs2 ShownName(Qv::PureUcs2 text, Qv::StaticUcs2& upper) const;
    // Fits the name's text into a box of the given size whose left edge is
    // the Name rectangle's and whose centre line stands at y; answers the
    // laid-out width, or the height.
    float FitName(const Qv::PureUcs2& text, float boxWidth, float boxHeight, float y, int vAlign, float smallest,
                  bool measureHeight);
    // The world matrix of the Name rectangle, brought up to date.
    Qv::Matrix_float NameWorld() const;
    float NameWidth() const;
    float NameHeight() const;
    // Stands Anim at the start of the named clip, not playing and not
    // looping; the player, or null without the clip.
    cGameGUIQVAnim* SelectClip(const char* name);
    // Plays a named clip on Anim from its start; false without it.
    bool PlayClip(const char* name);
    bool AnimPlaying() const;
    void PlayStepSound();
    void MarkInert(const Qv::PureString& why);

    bool m_Inert = false;

private:
    // The look of Enable and Disable: the target alpha, and at once while
    // shown and idle.
    void ApplyEnabledLook(float alpha);
    void CreateArrows(const Qv::SharedPointer<cGUIQVMovie>& movie);
    void ActivateArrows(bool on);
};

class cGUIChooser : public cGUIChooserBase {
    RTI_DECLARE_CLASS(cGUIChooser)
public:
    cGUIChooser() = default;
    cGUIChooser(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                const Qv::PureString& path, const sDescriptor& descriptor, int id, float inDelay)
        : cGUIChooserBase(group, movie, path, descriptor, id, inDelay)
    {
    }
    ~cGUIChooser() override = default;

    void Update(float dt) override;
    void SetupNodes() override;
    void OnFocusChange() override;
    void SetOption() override;
    void SetOptionAlpha(float alpha) override;
    void SetOptionPos() override;

    // Shows or hides the pulsing top text.
    void SetTopTextVisibility(bool visible) { m_TopTextVisible = visible; }

    // Where the last layout put the name and the option (their boxes' left
    // edges from the Name rectangle's centre) and how wide they were.
    float GetNameX() const { return m_NameX; }
    float GetOptionX() const { return m_OptionX; }
    float GetNameWidth() const { return m_NameTextWidth; }
    float GetOptionWidth() const { return m_OptionTextWidth; }
    float GetOptionAlphaShown() const { return m_OptionAlphaShown; }
    float GetTopTextAlpha() const { return m_TopTextAlpha; }

    cGUIQVMovieNodeOwner m_Option;
    cGUIQVMovieNodeOwner m_TopText;
    float m_PulseTime = 0.0f;
    bool m_TopTextVisible = false;

private:
    // Places the laid-out name and option on the Name rectangle's world.
    void PlaceTexts(const Qv::Matrix_float& world);

    float m_NameX = 0.0f;
    float m_OptionX = 0.0f;
    // SetOptionPos has laid the texts out (their x above stand).
    bool m_Placed = false;
    float m_NameTextWidth = 0.0f;
    float m_OptionTextWidth = 0.0f;
    float m_OptionAlphaShown = 0.0f;
    float m_TopTextAlpha = 0.0f;
};

// Text boxes of the chooser family: a text node's object given a box of its
// own size at an x offset (the box's left edge from the rectangle's centre)
// on a world matrix, the text fitted into it, and its laid-out size.
namespace ChooserText {

// Gives the node's text object a box width x height whose left edge stands
// at x and whose centre line is at y from the world matrix's origin; keeps
// the text's colour and alpha.
void SetBox(const cGUIQVMovieNodeOwner& node, float x, float y, float width, float height,
            const Qv::Matrix_float& world);
// Fits the text (from the start size down to the smallest) with the given
// alignments.
void Fit(const cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text, int vAlign, int hAlign, float startSize,
         float smallest);
float LaidWidth(const cGUIQVMovieNodeOwner& node);
float LaidHeight(const cGUIQVMovieNodeOwner& node);
void SetAlpha(const cGUIQVMovieNodeOwner& node, float alpha);

} // namespace ChooserText

// The texts a widget takes from its optional "Data" node.
namespace WidgetData {
// The string-table text of the tooltip key when it is not empty, else of the
// key under "Tooltip" in the data node, else the empty text.
Qv::PureUcs2 Tooltip(const Qv::PureString& tooltipKey, const cGUIQVMovieNodeOwner& data);
// The data node's "DMD" value, or an empty string.
Qv::PureString DMDClip(const cGUIQVMovieNodeOwner& data);
} // namespace WidgetData

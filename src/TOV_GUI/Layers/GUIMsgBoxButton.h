#pragma once
// cGUIMsgBoxButton: a button of a message box, a touch button on a button
// node of a UI movie ("Caption", "Area", "Anim", "ButtonBG", and for the
// social-network style "FB" and "FBText" below it). Its click code is the
// GUI button code that also triggers it (0 confirm, 1 back).
//
// Styles: 0 plain, 1 social network (the "FB" mark, the label on "FBText"
// when the movie has it), 2 countdown (it cannot be tapped while its
// countdown runs and shows the countdown text with the remaining whole
// seconds; at 0 it shows its label).
//
// The message-box layer places it on the window's button places; a screen
// may also keep one of its own and show it with Show().
#include "base/qvstring.h"

#include "GUI/Components/GUITouchButton.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"

class cGUIQVTexture;

class cGUIMsgBoxButton : public cGUITouchButton {
public:
    enum eStyle : Qv::u8 { StylePlain = 0, StyleSocial = 1, StyleCountdown = 2 };

    // The button as a node of focus navigation.
    class cNavNode : public GUI::cGUINavigationNode {
    public:
        explicit cNavNode(cGUIMsgBoxButton* button) : m_Button(button) {}
        bool IsNavigationActive() const override { return m_Button->m_Shown; }
        bool IsFocused() const override { return m_Button->m_Focused; }
        bool OnButtonEvent(GUI::sButtonEventData& event) override { return m_Button->OnButtonEvent(event); }
        void OnFocused() override { m_Button->OnFocused(); }
        void OnFocusLost() override { m_Button->OnFocusLost(); }

        cGUIMsgBoxButton* m_Button;
    };

    cGUIMsgBoxButton() = default;
    cGUIMsgBoxButton(const cGUIMsgBoxButton&) = delete;
    cGUIMsgBoxButton& operator=(const cGUIMsgBoxButton&) = delete;

    // Binds the button to the node of the path in the movie, and its parts
    // below it; a part the movie lacks stays unbound and is passed over.
    void Initialize(const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path);
    // Dresses the button: click code = type, the style, the label (a key
    // of the string table) and its place among count buttons (1: the
    // middle place, 2: index 0 left and 1 right). A count above 2 stops the
    // program: the message box never lays out more. The texture is the
    // layer's (the button does not draw it).
    void Set(int type, Qv::u8 style, cGUIQVTexture* texture, const Qv::PureString& labelKey, int index, int count);
    // The countdown of a style-2 button: seconds and a key whose text holds
    // one %n for the remaining whole seconds.
    void SetCountdown(float seconds, const Qv::PureString& countdownKey);
    // Shows the button and lets it take touches.
    void Show();
    // Hides the button, drops its focus and stops its touches.
    void PutAway();

    // Counts a style-2 countdown down and shows its text.
    void Update(float dt) override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;
    // A tap (or the end of a scroll) over the button clicks it with the
    // press sound.
    void OnGesture(GUI::sGestureData& event) override;
    // Never while a countdown runs; else the ray meets the background, or
    // else the area.
    bool CheckTouch(const GUI::sTouchEventData& event) const override;

    // A press of the confirm code clicks the button (focus navigation).
    bool OnButtonEvent(GUI::sButtonEventData& event);
    void OnFocused();
    void OnFocusLost();

    bool IsShown() const { return m_Shown; }
    bool IsFocused() const { return m_Focused; }
    Qv::u8 GetStyle() const { return m_Style; }
    float GetCountdown() const { return m_Countdown; }
    const Qv::String& GetLabelKey() const { return m_LabelKey; }
    cNavNode& GetNavNode() { return m_NavNode; }
    const cGUIQVMovieNodeOwner& GetCaption() const { return m_Caption; }
    const cGUIQVMovieNodeOwner& GetFB() const { return m_FB; }
    // The text node the label goes to: "FBText" for style 1 when there is
    // one, else "Caption".
    const cGUIQVMovieNodeOwner& LabelNode() const;

    cGUIQVMovieNodeOwner m_Caption;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_ButtonBG;
    cGUIQVMovieNodeOwner m_FB;
    cGUIQVMovieNodeOwner m_FBText;
    Qv::String m_LabelKey;
    Qv::String m_CountdownKey;
    bool m_Shown = false;
    Qv::u8 m_Style = StylePlain;
    float m_Countdown = 0.0f;
    cNavNode m_NavNode{this};
    bool m_Focused = false;

private:
    void Click();
    void ShowText(const Qv::PureUcs2& text);
    void ShowCountdownText();
    // Stands the "Anim" node at the end of a clip, or plays it.
    void AnimClip(const char* clip, bool play);
};

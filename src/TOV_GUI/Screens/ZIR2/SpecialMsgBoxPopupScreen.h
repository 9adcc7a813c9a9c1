#pragma once
// The special message box "SpecialMsgBoxPopup": a text, up to two normal
// buttons below it and up to four list buttons stacked in a button area.
// Each button has a caption, an optional icon, an optional callback and a
// GUI button code that also triggers it.
//
// Whoever needs such a choice makes a cSpecialMsgBoxInstance, sets its text
// (m_Text) and priority, adds its buttons and opens it (Open(): channel 1,
// with the standard boxes). A pressed button first asks its callback: false
// keeps the box open. Otherwise the box closes with the button's code as
// its result; the back action closes it with 8.
//
// The popup's movie: "Root.Window.Msg" (the text), the buttons
// "Root.Window.NormalButton00" and "01" (placed at the dummies
// "dummy_button01" and "dummy_button02" of the window), the list buttons
// "Root.Window.ListButton00" to "03" and their area "Root.Window.ButtonArea",
// besides the popup's own "Root.Anim" and "Root.DarkenAnim".
#include "base/delegate.h"
#include "base/purestring.h"
#include "base/qvtypes.h"

#include "GUI/GUIQVTexture.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Screens/ZIR2/PopupScreenBase.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "buffered_string.h"

class cEULAPopupScreenButton;
class cGUIAreaLayoutComponent;
namespace GUI {
class cGUILayoutLinear;
} // namespace GUI

class cSpecialMsgBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    static constexpr const char* ScreenName = "SpecialMsgBoxPopup";
    static constexpr Qv::s8 BoxChannel = 1;
    static constexpr Qv::u32 BoxValue = 4;
    static constexpr int MaxNormalButtons = 2;
    static constexpr int MaxListButtons = 4;

    struct sButton {
        // Answers whether the box may close; an empty callback lets it.
        using Callback = Qv::Delegate<bool(cSpecialMsgBoxInstance*)>;

        sButton() = default;
        sButton(const sButton&) = delete;
        sButton& operator=(const sButton&) = delete;

        // The code (the GUI button code that triggers the button and the
        // box's result when it closes through it), the caption from the
        // string table by key, and the callback (may be empty).
        void Setup(int code, const Qv::PureString& key, Callback callback);

        Qv::s32 m_Code = -1;
        BufferedUcs2 m_Caption;
        // Unloaded unless the creator loads a picture into it.
        cGUIQVTexture m_Icon;
        Callback m_Callback;
    };

    cSpecialMsgBoxInstance();
    ~cSpecialMsgBoxInstance() override;

    // The next free entry (the count grows by one), or null with one log
    // line when the row is full.
    sButton* AddNormalButton();
    sButton* AddListButton();
    // The same, set up at once; false when the row is full.
    bool AddNormalButton(int code, const Qv::PureString& key, sButton::Callback callback = sButton::Callback());
    bool AddListButton(int code, const Qv::PureString& key, sButton::Callback callback = sButton::Callback());

    int GetNormalButtonCount() const { return m_NormalButtonCount; }
    int GetListButtonCount() const { return m_ListButtonCount; }

    sButton m_NormalButtons[MaxNormalButtons];
    Qv::s32 m_NormalButtonCount = 0;
    sButton m_ListButtons[MaxListButtons];
    Qv::s32 m_ListButtonCount = 0;
};

class cSpecialMsgBoxPopupScreen : public cPopupScreenBase {
    RTI_DECLARE_CLASS(cSpecialMsgBoxPopupScreen)
public:
    static constexpr int AreaId = 0;
    static constexpr int FirstNormalId = 1;
    static constexpr int FirstListId = 3;
    static constexpr int DefaultPadding = 5;
    static constexpr float MinimumFontSize = 12.0f;

    cSpecialMsgBoxPopupScreen();
    ~cSpecialMsgBoxPopupScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;
    void Deactivated() override;
    void OnComponentEvent(int event, int id) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnDefaultBack() override;

    virtual void SetupMsgBox();
    virtual void SetupButton(cEULAPopupScreenButton* button, cSpecialMsgBoxInstance::sButton& entry);

    cSpecialMsgBoxInstance* GetInstance() const { return m_Instance.Get(); }
    cEULAPopupScreenButton* GetNormalButton(int index) const;
    cEULAPopupScreenButton* GetListButton(int index) const;
    cGUIAreaLayoutComponent* GetButtonArea() const { return m_ButtonArea; }
    GUI::cGUILayoutLinear* GetButtonLayout() const { return m_Layout; }
    const cGUIQVMovieNodeOwner& GetMsgNode() const { return m_Msg; }
    int GetPadding() const { return m_Padding; }

    cGUIQVMovieNodeOwner m_Msg;
    cEULAPopupScreenButton* m_NormalButtons[cSpecialMsgBoxInstance::MaxNormalButtons] = {};
    cEULAPopupScreenButton* m_ListButtons[cSpecialMsgBoxInstance::MaxListButtons] = {};
    cGUIAreaLayoutComponent* m_ButtonArea = nullptr;
    int m_Padding = DefaultPadding;
    PlatformLib::PPtr<cSpecialMsgBoxInstance> m_Instance;

private:
    // Runs the entry's callback (the instance is kept alive meanwhile) and
    // closes with the result unless the callback says no.
    void Choose(cSpecialMsgBoxInstance::sButton& entry, int result);
    // Puts normal button 0 at the window's dummy for the normal count.
    void PlaceFirstNormalButton(int normalCount);

    GUI::cGUILayoutLinear* m_Layout = nullptr;
};

#pragma once
// The legal-terms popups. Whoever shows the terms opens the instance on
// channel 0 of the message-box handler and acts on the result the popup
// closes with.
//
// The start popup "ShowEULAStartPopup" (cShowEULAStartMBoxInstance):
// Continue ("Root.Window.Continue") closes with 0, Info ("Root.Window.Info")
// with 1 and Exit ("Root.Window.Exit", only where the movie has it) with 2.
//
// The licence popup "ShowEULAPopup" (cShowEULAMBoxInstance): the agreement
// button ("Root.Window.ButtonEULA") shows the licence text, Code of Conduct
// ("Root.Window.ButtonCodeOfConduct") and Privacy Policy
// ("Root.Window.ButtonPrivacyPolicy") open the remote data's addresses in the
// browser; the popup stays for all three. Accept ("Root.Window.Accept")
// closes with 6. Back never closes it: the box "EULA_ENFORCE" tells the
// player that the terms must be accepted.
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Screens/ZIR2/PopupScreenBase.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"

class cEULAPopupScreenButton;
class cGUIMsgBoxProcess;

class cShowEULAStartMBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    static constexpr const char* ScreenName = "ShowEULAStartPopup";
    enum eResult : Qv::s8 { ResultContinue = 0, ResultInfo = 1, ResultExit = 2 };

    cShowEULAStartMBoxInstance();
    ~cShowEULAStartMBoxInstance() override;
};

class cShowEULAMBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    static constexpr const char* ScreenName = "ShowEULAPopup";
    enum eResult : Qv::s8 { ResultAccept = 6 };

    cShowEULAMBoxInstance();
    ~cShowEULAMBoxInstance() override;
};

class cShowEULAStartPopupScreen : public cPopupScreenBase {
    RTI_DECLARE_CLASS(cShowEULAStartPopupScreen)
public:
    enum eButton { ButtonContinue = 0, ButtonInfo = 1, ButtonExit = 2 };

    cShowEULAStartPopupScreen();
    ~cShowEULAStartPopupScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void StartActivation() override;
    void OnComponentEvent(int event, int id) override;

    cShowEULAStartMBoxInstance* GetInstance() const { return m_Instance.Get(); }
    // The button of that id, or null (Exit in a movie without it).
    cEULAPopupScreenButton* GetButton(int id) const;

    PlatformLib::PPtr<cShowEULAStartMBoxInstance> m_Instance;
};

class cShowEULAPopupScreen : public cPopupScreenBase {
    RTI_DECLARE_CLASS(cShowEULAPopupScreen)
public:
    enum eButton { ButtonAccept = 0, ButtonCodeOfConduct = 1, ButtonPrivacyPolicy = 2, ButtonEULA = 3 };

    cShowEULAPopupScreen();
    ~cShowEULAPopupScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void StartActivation() override;
    void OnComponentEvent(int event, int id) override;
    // The terms must be accepted: the popup stays and says so.
    void OnDefaultBack() override;

    cShowEULAMBoxInstance* GetInstance() const { return m_Instance.Get(); }
    cEULAPopupScreenButton* GetButton(int id) const;
    // The box telling that the terms must be accepted, while it is up.
    cGUIMsgBoxProcess* GetEnforceBox() const { return m_EnforceBox.Get(); }

    PlatformLib::PPtr<cShowEULAMBoxInstance> m_Instance;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_EnforceBox;
};

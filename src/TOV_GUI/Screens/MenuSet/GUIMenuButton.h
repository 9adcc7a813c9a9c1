#pragma once
// The button options of menu sets, shown on menu button components:
//
// - cGUIMenuButtonBase: caption and tooltip keys, the handlers only.
// - cGUIMenuButton: one of ten fixed commands of the host ("Command" 0-9:
//   NavToScreen with "TargetScreen" and "Param", NavBack, StartPurchase,
//   StartGame, none, OpenEula, OpenPrivacyPolicy, OpenCodeOfConduct,
//   RestorePurchases, ManagePersonalData). A command outside 0-9 runs
//   nothing (one log line when read).
// - cComplexGUIMenuButton: functions of the target called by name: on
//   selection ("OnSelected" with "Param"), for its caption ("GetCaptionText"),
//   its disabled look ("IsDisabled") and its presence ("IsActive"); the three
//   queries take the OnSelected name.
// - cScriptedGUIMenuButton: snippets for the same four purposes
//   ("OnSelected", "OnRefresh", "IsActive", "CheckComponent"), run with the
//   button as `this`: its "Interface" field holds the target, its "Button"
//   field the bound component.
//
// Selection (event 0) first asks the host when "OnlineCheck" or "TableCheck"
// is set; a refusal drops the event, handlers of event 0 included.
// "UpperCase" chooses components by their caption's drawing: 2 any, 0 only
// captions drawn as typed, any other value only upper-cased captions. Only
// menu button components (and classes derived from them) carry button
// options.
#include "TOV_GUI/Screens/MenuSet/GUIMenuSet.h"

class cMenuButtonComponent;

class cGUIMenuButtonBase : public cGUIMenuOption {
    RTI_DECLARE_CLASS_WITH(cGUIMenuButtonBase, tGUIMenuOptionClassRTI)
public:
    cGUIMenuButtonBase();
    ~cGUIMenuButtonBase() override;

    void SetupOption(int index, cBasicGUIComponent* component, cGUIMenuInterface* menuInterface,
                     int orientation) override;
    void Refresh(cGUIMenuInterface*) override {}
    int CheckComponent(cBasicGUIComponent* component) override;

    // The host's checks of a selection; false drops it.
    bool PassesChecks(cGUIMenuInterface* menuInterface);
    cMenuButtonComponent* GetButton() const { return m_Button; }
    // Does the component's caption draw upper-cased?
    static bool DrawsUpperCase(const cMenuButtonComponent* button);

    bool m_OnlineCheck = false;
    bool m_TableCheck = false;
    signed char m_UpperCase = 2;
    // The last bound component (kept over Reset).
    cMenuButtonComponent* m_Button = nullptr;

protected:
    // Entry delay and binding (steps the kinds share).
    void BindButton(int index, cBasicGUIComponent* component);
};

class cGUIMenuButton : public cGUIMenuButtonBase {
    RTI_DECLARE_CLASS_WITH(cGUIMenuButton, tGUIMenuOptionClassRTI)
public:
    enum eCommand {
        NavToScreen = 0,
        NavBack = 1,
        StartPurchase = 2,
        StartGame = 3,
        HandlersOnly = 4,
        OpenEula = 5,
        OpenPrivacyPolicy = 6,
        OpenCodeOfConduct = 7,
        RestorePurchases = 8,
        ManagePersonalData = 9
    };
    static constexpr int ScreenCapacity = 64;

    void OnEvent(cGUIMenuInterface* menuInterface, int event) override;
    // Runs the command (nothing for 4 and values outside 0-9).
    void RunCommand(cGUIMenuInterface* menuInterface);
    static bool IsKnownCommand(int command) { return command >= NavToScreen && command <= ManagePersonalData; }

    signed char m_Command = 0;
    signed char m_Param = 0;
    sGUIMenuName<ScreenCapacity> m_TargetScreen;
};

class cComplexGUIMenuButton : public cGUIMenuButtonBase {
    RTI_DECLARE_CLASS_WITH(cComplexGUIMenuButton, tGUIMenuOptionClassRTI)
public:
    static constexpr int NameCapacity = 64;

    void SetupOption(int index, cBasicGUIComponent* component, cGUIMenuInterface* menuInterface,
                     int orientation) override;
    // The enabled look and the caption.
    void Refresh(cGUIMenuInterface* menuInterface) override;
    void OnEvent(cGUIMenuInterface* menuInterface, int event) override;
    int IsActive(cGUIMenuInterface* menuInterface) const override;

    sGUIMenuName<NameCapacity> m_OnSelected;
    sGUIMenuName<NameCapacity> m_GetCaptionText;
    sGUIMenuName<NameCapacity> m_IsDisabled;
    sGUIMenuName<NameCapacity> m_IsActive;
    int m_Param = 0;
    sGUIMenuClass m_Target;
};

class cScriptedGUIMenuButton : public cGUIMenuButtonBase {
    RTI_DECLARE_CLASS_WITH(cScriptedGUIMenuButton, tGUIMenuOptionClassRTI)
public:
    cScriptedGUIMenuButton();
    ~cScriptedGUIMenuButton() override;

    void SetupOption(int index, cBasicGUIComponent* component, cGUIMenuInterface* menuInterface,
                     int orientation) override;
    // OnRefresh, when a component is bound.
    void Refresh(cGUIMenuInterface* menuInterface) override;
    void OnEvent(cGUIMenuInterface* menuInterface, int event) override;
    // The base check, then the CheckComponent snippet with the candidate in
    // "Button".
    int CheckComponent(cBasicGUIComponent* component) override;
    // True without the snippet; a failed run counts as true.
    int IsActive(cGUIMenuInterface* menuInterface) const override;
    // The target object into "Interface".
    void SetInterface(cGUIMenuInterface* menuInterface) override;

    cGUIMenuSnippet m_OnSelected;
    cGUIMenuSnippet m_OnRefresh;
    cGUIMenuSnippet m_IsActiveSnippet;
    cGUIMenuSnippet m_CheckComponent;
    sGUIMenuClass m_Target;
    cObjectPtr m_Interface;
    cSQRef m_Self;
};

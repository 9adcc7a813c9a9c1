#pragma once
// The in-game GUI over a running table: cInGameGUILayer2 draws the table and
// then the HUD movie, and offers the in-game UI interface (the layer name
// "InGameGUI"); cInGameGUIHandler, its handler, builds the HUD's components
// (the launch button, the touch plunger, the HUD layout), runs the timed notification window
// and the competition text, and takes the table logic's on-screen-button
// states ("OSBInterface": only the launch button, component 2).
//
// Notification kinds: 0 none, 1 or 2 a timed message (3 s), 3 the
// competition text. Window states: 0 closed, 1 opening, 2 open, 3 closing.
// Operator-menu modes: 0 none, 1 and 2 the operator menu (the window goes at
// once, the launch button and touch input are taken away), 3 dot-matrix
// placing (both kept).
#include "CFrond/WYN/WYN.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/InGameUIInterface.h"
#include "TOV_GUI/Layers/BasicGUILayer.h"

class cInGamePlaneButton;
class cSimpleInGamePlunger;
class cTableGUILayoutComponent;
class cInGameHudTable;

class cInGameGUIHandler : public cBasicGUILayerHandler, public OSBInterface {
    RTI_DECLARE_CLASS(cInGameGUIHandler)
public:
    // A notification text keeps at most this many characters.
    static constexpr int MaxNotifyLength = 1024;
    static constexpr float MessageTime = 3.0f;
    static constexpr int LaunchComponent = 2;
    enum eWindow { WindowClosed = 0, WindowOpening = 1, WindowOpen = 2, WindowClosing = 3 };

    // Registers the on-screen-button interface with the table logic's host.
    cInGameGUIHandler();
    ~cInGameGUIHandler() override;

    void CreateComponents(GUI::cGUIComponentGroup& group, const Qv::SharedPointer<cGUIQVMovie>& movie) override;
    void PostInitialize() override;
    void SetupNodes(const Qv::SharedPointer<cGUIQVMovie>& movie) override;
    void Destroy() override;
    void Activate() override;
    void StartActivation() override;
    void Update(float dt) override;
    void Deactivate() override {}
    void Deactivated() override;
    bool OnTouchEvent(GUI::sTouchEventData&) override { return false; }
    void OnResolutionChanged() override;

    void SetOSBComponentState(FREngine* engine, int component, const OSBState& state) override;

    // A message (kind 1 or 2); nothing while notifications are off. The text
    // is cut at MaxNotifyLength characters.
    void SetNotify(const Qv::PureUcs2& text, int kind);
    void ResetNotify();
    void OnResetTable();

    int GetWindowState() const { return m_WindowState; }
    int GetNotifyKind() const { return m_NotifyKind; }
    bool AreNotificationsDisabled() const { return m_NotifyDisabled; }
    float GetMessageTime() const { return m_MessageTime; }
    Qv::PureUcs2 GetNotifyText() const { return Qv::PureUcs2(m_NotifyText, m_NotifyLength); }
    int GetLastMode() const { return m_LastMode; }
    bool IsLargeDisplay() const { return m_LargeDisplay; }
    const OSBState& GetLaunchState() const { return m_LaunchState; }
    bool IsLaunchStateChanged() const { return m_LaunchStateChanged; }
    cInGamePlaneButton* GetLaunchButton() const { return m_LaunchButton; }
    cSimpleInGamePlunger* GetPlunger() const { return m_Plunger; }
    cTableGUILayoutComponent* GetHudLayout() const { return m_HudLayout; }

    cGUIQVMovieNodeOwner m_PlungerHelp;
    cGUIQVMovieNodeOwner m_NotifyWindow, m_NotifyWindowAnim, m_NotifyWindowText, m_MultiText, m_TimerAnim,
        m_TimerGlow, m_TimesUp, m_TimesUpAnim, m_RaceOver, m_RaceOverAnim;

private:
    void ProcessNotify(int mode, float dt);
    void ProcessNotifyNode(float dt);
    void ProcessNotifyWindow();
    void ProcessLaunchButtonState(int mode, bool gameRunning);
    void DisableNotifyWindow(bool keepWindow);
    void EnableNotifyWindow();
    void HideNotifyWindow();
    void UpdateScoreCounter(bool force);
    void SetWindowText(cGUIQVMovieNodeOwner& node);
    void FollowTextNode();
    void PlayWindowClip(int clip);
    void WindowFirstFrame();
    bool WindowClipPlaying() const;
    void HideTimers();
    static bool CompetitionNotifyWanted();

    cSimpleInGamePlunger* m_Plunger = nullptr;
    OSBState m_LaunchState;
    bool m_LaunchStateChanged = false;
    cInGamePlaneButton* m_LaunchButton = nullptr;
    cTableGUILayoutComponent* m_HudLayout = nullptr;
    Qv::u8 m_NotifyKind = 0;
    Qv::s32 m_NotifyLength = 0;
    Qv::u16 m_NotifyText[MaxNotifyLength] = {};
    float m_MessageTime = 0.0f;
    Qv::s32 m_CounterUpdatesShown = 0;
    bool m_NotifyDisabled = false;
    Qv::s32 m_WindowState = WindowClosed;
    bool m_LargeDisplay = false;
    Qv::s32 m_LastMode = -1;
};

class cInGameGUILayer2 : public cBasicGUILayer {
    RTI_DECLARE_CLASS_WITH(cInGameGUILayer2, GUI::tGUILayerClassRTI)
public:
    cInGameGUILayer2() = default;

    void PreRender() override;
    void Render() override;
    void Render(int flags) override;
    void SetRenderCamera(int orientation) override;

    // The interface's operations.
    void Show() { m_ShowHUD = true; }
    void Hide() { m_ShowHUD = false; }
    bool IsShowingHUD() const { return m_ShowHUD; }
    bool IsNotifyWindowRdy() const;
    bool IsNotifyCounterActive() const;
    void SetNotify(const Qv::PureUcs2& text);
    void ResetNotify();
    void OnResetTable();
    bool UseDefaultTableRender() const { return false; }

    cInGameGUIHandler* GetInGameHandler() const;

    tInGameUIInterface<cInGameGUILayer2> m_Interface{this};
    bool m_ShowHUD = true;
};

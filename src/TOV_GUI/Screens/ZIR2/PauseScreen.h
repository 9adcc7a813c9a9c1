#pragma once
// The pause menu over a paused table: the screens of the pause-menu layer.
//
// cPauseScreen is the fixed menu built from named movie nodes. Its menu
// buttons follow the configured game type ("GameType"): 1 (online) Resume
// and Statistics; -1 (split play) Resume, Restart and Statistics; any other
// the rule sheet, Resume, Restart, the operator menu (when its node is
// there), the avatar chooser (likewise) and Statistics. A row of shortcut
// buttons (Home, Options, Trophy, Leaderboards, Help, DashBoard, and the
// feedback mail outside the row) comes in one after the other, each 0.05 s
// after the last one made; the row is laid out inside "Root.Shortcuts.Area"
// ("UseLayout"), in portrait orientations only with "UsePortraitLayout".
//
// cScriptedPauseScreen is a menu screen whose options are configured and
// call its script functions ("IsMultiplayLike", "IsOnlineMultiplay",
// "OnResume", "OnRestart", "OnRuleSheet", "OnStatistics", "OnStartOpMenu",
// "OnExitToMainMenu"); only its shortcut row is built here.
//
// Both: Back resumes the game (sound 0, the pause menu closes, the resume
// event fires) unless Home was chosen in the same frame; buttons 1 and 12
// resume, 3 goes home.
//
// Keys: GameType (0, fixed screen only)  UseLayout (1)  UsePortraitLayout (0)
//       Padding (0)  HAlign (1)
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "TOV_GUI/Screens/ZIR2/MenuScreen.h"

class cGUIMsgBoxProcess;
class cMenuButtonComponent;
class cGUIAreaLayoutComponent;
namespace GUI {
class cGUILayoutLinear;
}

// What the pause menus ask of the platform: whether a mail can be sent
// (default: the title has a feedback address) and the system's version
// number (a setting of the desktop layer, 6.0 unless set).
struct sPauseMenuPlatform {
    bool (*canSendMail)() = nullptr;
    float systemVersion = 6.0f;
    // Fires the dashboard's menu event (the start-up installs it).
    void (*dashboardOpened)() = nullptr;
    static sPauseMenuPlatform& Get();
    bool CanSendMail() const;
    // The system version a setting's text gives: a number from 0 to 1000
    // ("5.1", "6"); unset or empty gives 6.0, anything else 6.0 with one
    // log line.
    static float SystemVersionFrom(const char* setting);
    // The name of that setting in the environment.
    static constexpr const char* SystemVersionSetting = "ZORUZOZ_SYSTEM_VERSION";
};

// A shortcut of the pause screens (the row's and the feedback mail): its
// area spans its icon and its caption's box, and it takes a touch only from
// the area's left edge to the end of the caption's text, so that a touch
// beside a short caption, between two shortcuts, selects neither.
class cPauseShortcutButton : public cButtonSetButton {
public:
    using cButtonSetButton::cButtonSetButton;
    bool CheckTouch(const GUI::sTouchEventData& event) const override;
    // Where the caption's text ends, in the area's own frame (x from its
    // centre); the area's right edge without a laid-out caption.
    float GetCaptionEnd() const;
};

// The shortcut row both pause screens share.
class cPauseShortcutRow {
public:
    static constexpr float Stagger = 0.05f;
    ~cPauseShortcutRow();
    // Creates a shortcut button on the node with the running delay, which
    // then grows by the stagger; nothing (delay unchanged) without the node.
    cButtonSetButton* CreateButton(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                   const char* path, int id);
    // The linear layout of the row and its area component on
    // "Root.Shortcuts.Area"; every shortcut button of the group but the
    // excluded id joins it in component order.
    void MakeLayout(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie, int areaId,
                    int excludedId, Qv::s8 hAlign, Qv::s8 padding);
    // The row's area activates in landscape, or in portrait when allowed.
    void Activate(int orientation, bool portraitToo);
    float m_Delay = Stagger;
    // The row was laid out at the last activation.
    bool m_Shown = false;
    cGUIAreaLayoutComponent* m_Area = nullptr;
    GUI::cGUILayoutLinear* m_Layout = nullptr;
};

class cPauseScreen : public cDelayedActivationScreen {
    RTI_DECLARE_CLASS(cPauseScreen)
public:
    enum {
        ResumeId = 0,
        RestartId = 1,
        RuleSheetId = 2,
        StatisticsId = 3,
        OpMenuId = 4,
        HomeId = 5,
        AvatarId = 6,
        ShortcutAreaId = 7,
        HomeShortcutId = 8,
        OptionsId = 9,
        TrophyId = 10,
        LeaderboardsId = 11,
        DashBoardId = 12,
        HelpId = 13,
        FeedbackId = 14,
        StoreId = 15,
    };

    cPauseScreen() = default;
    ~cPauseScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void OnPostInitialize() override;
    void SetupNodes() override;
    void Activate(int param) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void OnUpdate(float dt) override;
    void Deactivate(int param) override;
    bool OnDeactivate(float dt) override;
    void OnComponentEvent(int event, int id) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnDefaultBack() override;
    void OnDefaultHome() override;

    // A shortcut button on the node with the running delay (see the row).
    cButtonSetButton* CreateButton(const char* path, int id);
    // A new game of the table: the event, the frame statistics flushed,
    // then the start-game process.
    void OnRestartTable(cGUIMsgBoxProcess* box = nullptr);
    void OnStartOpMenuYes(cGUIMsgBoxProcess* box = nullptr);

    // The actions (also the scripted screen's). Restart: without a warning
    // in place (the scripted screen) or the screen's own restart; with one
    // the question, whose "YES" runs the screen's restart.
    template<class T>
    static void RestartAction(T& screen, bool inPlace);
    static void RuleSheetAction(cDelayedActivationScreen& screen);
    static void StatisticsAction(cDelayedActivationScreen& screen);
    template<class T>
    static void OpMenuAction(T& screen);
    // Navigates forward at once when signed in, else after a sign-in that
    // succeeds.
    static void SignedInNavigation(cDelayedActivationScreen& screen, const char* target);
    static void OpenDashboard();
    // The resume and button actions, shared with the scripted screen.
    static void Resume(cDelayedActivationScreen& screen, bool leaving);
    static bool ButtonAction(cDelayedActivationScreen& screen, bool leaving, GUI::sButtonEventData& event);

    bool IsLeaving() const { return m_Leaving; }
    int GetGameType() const { return m_GameType; }
    float GetEntryDelay(int id) const;
    const cPauseShortcutRow& GetRow() const { return m_Row; }

    int m_GameType = 0;
    bool m_UseLayout = true;
    bool m_UsePortraitLayout = false;
    Qv::s8 m_Padding = 0;
    Qv::s8 m_HAlign = 1;

private:
    void CreateMenuButton(const char* path, int id, float delay);

    cPauseShortcutRow m_Row;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_AnimPanel;
    cGUIQVMovieNodeOwner m_ClipArea;
    bool m_Leaving = false;
};

class cScriptedPauseScreen : public cMenuScreen {
    RTI_DECLARE_CLASS(cScriptedPauseScreen)
public:
    enum {
        ShortcutAreaId = 10,
        OptionsId = 11,
        TrophyId = 12,
        LeaderboardsId = 13,
        DashBoardId = 14,
        HelpId = 15,
    };

    cScriptedPauseScreen() = default;
    ~cScriptedPauseScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void Activate(int param) override;
    void StartActivation() override;
    void OnUpdate(float dt) override;
    void OnComponentEvent(int event, int id) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnDefaultBack() override;
    void OnDefaultHome() override;

    cButtonSetButton* CreateButton(const char* path, int id);
    // Reports the restart and starts a new game (no event, no flush).
    void OnRestartTable(cGUIMsgBoxProcess* box = nullptr);
    void OnStartOpMenuYes(cGUIMsgBoxProcess* box = nullptr);

    // ---- Script functions.
    bool IsMultiplayLike();
    bool IsOnlineMultiplay();
    void OnResume(int unused);
    void OnRestart();
    void OnRuleSheet();
    void OnStatistics(int unused);
    void OnStartOpMenu();
    void OnExitToMainMenu();

    bool IsLeaving() const { return m_Leaving; }
    const cPauseShortcutRow& GetRow() const { return m_Row; }

    bool m_UseLayout = true;
    bool m_UsePortraitLayout = false;
    Qv::s8 m_Padding = 0;
    Qv::s8 m_HAlign = 1;

protected:
    cGUIMenuInterface* CreateMenuInterface() override;

private:
    cPauseShortcutRow m_Row;
    bool m_Leaving = false;
};

GUI_MENU_INTERFACE_DECLARE(cScriptedPauseScreen)

// The custom interface "cPauseMenuScreenInterface": yields its owner screen
// to scripted options whose target class is cScriptedPauseScreen.
class cPauseMenuScreenInterface : public tGUIMenuInterface<cScriptedPauseScreen> {
    RTI_DECLARE_CLASS(cPauseMenuScreenInterface)
public:
    explicit cPauseMenuScreenInterface(cScriptedPauseScreen* screen = nullptr)
        : tGUIMenuInterface<cScriptedPauseScreen>(screen)
    {
    }
};

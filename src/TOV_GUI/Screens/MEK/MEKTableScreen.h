#pragma once
// The screens around a single table.
//
// cMEKTableScreen ("TableScreen"): the product's screen of the active table.
// Its menu set shows one menu per state of the table in the catalogue:
//
//   availability 3: menu 5 in a purchase group of several tables, else 4
//   availability 4: menu 3 in such a group, else 2
//   availability 5: menu 6
//   availability 6: menu 1 with an update available, else 0
//   otherwise, or not in the catalogue: -1 (no menu)
//
// A base table is shown through its active skin's entry. Around the menu it
// lays out a button row in "Root.ButtonPanel.Area" (options, help and, when
// the movie has them, trophies and leaderboards; the game-centre dashboard
// from system version 6.0), and adds the store button ("Root.Store", no
// internet check) and an optional sign-in button ("Root.GoogleSignIn").
// While it shows it counts as the main menu's root screen (the root-screen
// opened and closed events). The movie must have "Root.Anim" with the clip
// "in" and "Root.ButtonPanel.Anim" with "in" and "out".
//
// cMEKPreGameTableSelectorScreen: a table switch ("Root.Window.TableSwitch",
// id 0); pressing a table starts a game of the type the screen was opened
// with (types other than 0 and 2 to 4 start a single game, 0).
//
// cMEKStartupScreen: one download button ("Root.Window.Download") that starts
// the start-up download of the base tables unless one runs; the button has
// the focus, shown, once the screen stands.
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "TOV_GUI/Screens/ZIR2/MenuScreen.h"
#include "base/embeddedstring.h"
#include "base/ucs2.h"

class cButtonSetButton;
class cGUIAreaLayoutComponent;
class cTableInfoBase;

class cMEKTableScreen : public cMenuScreen {
    RTI_DECLARE_CLASS(cMEKTableScreen)
public:
    enum eId {
        IdOptions = 256,
        IdTrophy = 257,
        IdLeaderboards = 258,
        IdHelp = 259,
        IdDashboard = 260,
        IdSocialPage = 261,
        IdMicroBlog = 262,
        IdFeedback = 263,
        IdStore = 264,
        IdSignIn = 265,
        IdButtonArea = 266,
    };
    static constexpr int EntryActivation = 128;
    static constexpr int DefaultTable = 2;
    static constexpr int KeyCapacity = 64;

    cMEKTableScreen() = default;
    ~cMEKTableScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void Activate(int param) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void OnUpdate(float dt) override;
    void Deactivate(int param) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    void OnComponentEvent(int event, int id) override;
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }
    void SetupNodes() override;
    void TriggerActivationEvent() const override;

    // Reads the table's state; true when it changed (and stores it).
    virtual bool CheckTableState();
    // Shows the menu of the stored state: at once during the start of an
    // activation, otherwise after the shown menu's exit.
    virtual void OnTableStateChanged();

    // The menu index of the entry shown (-1: none fits).
    int GetTableState() const;
    static int TableStateOf(const cTableInfoBase* entry);
    // The catalogue changed: only an active screen in its active phase
    // follows it.
    void OnTIHDataStampEvent();
    void SigninCB_Leaderboard(bool success);

    // Script functions.
    bool IsSkinnedTable(const Qv::PureString& unused);
    bool IsFreeTable(const Qv::PureString& unused);
    Qv::Ucs2 GetSkinSelectorCaption(const Qv::PureString& unused);
    void NavToSkinSelection(int unused);
    void OpenAchiScreen(int unused);
    void ExportTables() {}

    int GetShownTableState() const { return m_TableState; }
    int GetTableID() const { return m_TableID; }
    Qv::PureString GetSkinCaptionKey() const { return m_SkinCaptionKey.view(); }
    cButtonSetButton* GetButton(int id) const;
    cGUIAreaLayoutComponent* GetButtonArea() const { return m_ButtonArea; }
    cButtonSetButton* GetSignInButton() const { return m_GoogleSignInButton; }

    Qv::s8 m_Padding = 0;
    Qv::s8 m_HAlign = 1;

protected:
    cGUIMenuInterface* CreateMenuInterface() override;

private:
    void Forward(const char* screen);

    int m_TableState = -1;
    int m_TableID = -1;
    bool m_IsSkinnedTable = false;
    bool m_IsFreeTable = false;
    Qv::EmbeddedString<KeyCapacity> m_SkinCaptionKey;
    cGUIQVMovieNodeOwner m_ButtonPanelAnim;
    cButtonSetButton* m_GoogleSignInButton = nullptr;
    cGUIAreaLayoutComponent* m_ButtonArea = nullptr;
    PlatformLib::EventHandler<void()> m_TablesChanged;
};

GUI_MENU_INTERFACE_DECLARE(cMEKTableScreen)

// The menu interface of the table screen's options ("cMEKTableScreen" as
// their target class).
class cMEKTableScreenMenuInterface : public tGUIMenuInterface<cMEKTableScreen> {
    RTI_DECLARE_CLASS(cMEKTableScreenMenuInterface)
public:
    explicit cMEKTableScreenMenuInterface(cMEKTableScreen* screen = nullptr) : tGUIMenuInterface<cMEKTableScreen>(screen)
    {
    }
};

class cMEKPreGameTableSelectorScreen : public cDelayedActivationScreen {
    RTI_DECLARE_CLASS(cMEKPreGameTableSelectorScreen)
public:
    static constexpr int SwitchId = 0;
    // The switch's confirmation: the player pressed a table.
    static constexpr int TableConfirmedEvent = 1002;

    cMEKPreGameTableSelectorScreen() = default;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void Deactivate(int param) override;
    bool OnDeactivate(float dt) override;
    void OnComponentEvent(int event, int id) override;
    void SetupNodes() override;

    // The game type that the start is given for an opening argument.
    static int GameTypeOf(int param);
    int GetGameType() const { return m_GameType; }

private:
    int m_GameType = 0;
    cGUIQVMovieNodeOwner m_Anim;
};

// The store reaches the start-up download through its own interface class of
// this name (it lives below the screens); the screen handler is registered
// under the same class name and lives in this namespace.
namespace MEKScreens {

class cMEKStartupScreen : public cDelayedActivationScreen {
    RTI_DECLARE_CLASS(cMEKStartupScreen)
public:
    static constexpr int DownloadId = 0;

    cMEKStartupScreen() = default;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void Deactivate(int param) override;
    bool OnDeactivate(float dt) override;
    void OnComponentEvent(int event, int id) override;
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }
    void SetupNodes() override;

    PlatformLib::Process* GetStartupProcess() const { return m_StartupProcess.Get(); }

private:
    cGUIQVMovieNodeOwner m_Anim;
    GUI::cGUINavigationNode* m_DownloadNode = nullptr;
    PlatformLib::PPtr<PlatformLib::Process> m_StartupProcess;
};

} // namespace MEKScreens

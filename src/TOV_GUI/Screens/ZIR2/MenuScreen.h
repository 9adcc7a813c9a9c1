#pragma once
// cMenuScreen: the handler of every menu screen whose options come from a
// configured menu set.
//
// On initialisation it makes the pool of components on the movie's numbered
// nodes: menu buttons on "Root.Buttons.Menu0%n" (n = 1, 2, ... up to the
// first missing node; the tenth is "Menu010") with ids n - 1 and entry delays
// (n - 1) x 0.05 s, then choosers on "Chooser0%n" and sliders on
// "Slider0%n", numbered on after the buttons, their delays starting at 0
// again. The menu set gets the custom interface ("CustomInterface") or the
// embedded one. Each activation lays out menu 0 at once; ActivateMenu(n)
// waits until the shown components have finished their exit (the last of
// several calls counts).
//
// Its script functions (called by scripted menu options whose target class
// is cMenuScreen, see cMenuScreenInterface) navigate, start games (through
// the tutorial offer, which calls back StartGame()), start the table's
// purchase, update and deletion, show the table's features and trailer, open
// the legal links and the personal-data page.
//
// Keys: MenuSet (object), ForceDefaultFocused (0), CustomInterface (class
// name, write-only), ForceSide (int, stored only).
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Events/ScreenEvents.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuInterface.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuSetHost.h"
#include "base/embeddedstring.h"
#include "base/qvstring.h"

// The argument of "NavToBookScreen": which book, its page-key prefix, title
// and alignments. "Prefix" and "Title" keep at most 32 bytes (a longer value
// is cut at the last whole UTF-8 character, one log line).
class cBookScreenOpenParams {
    RTI_DECLARE_CLASS(cBookScreenOpenParams)
public:
    static constexpr int TextCapacity = 32;

    cBookScreenOpenParams() = default;
    virtual ~cBookScreenOpenParams() = default;

    void SetPrefix(const Qv::String& prefix);
    void SetTitle(const Qv::String& title);
    Qv::PureString GetPrefix() const { return m_Prefix.view(); }
    Qv::PureString GetTitle() const { return m_Title.view(); }

    // "TableGuide": the running table's guide instead of the book screen.
    bool m_TableGuide = false;
    Qv::s8 m_HAlign = 4;
    Qv::s8 m_VAlign = 1;

private:
    Qv::EmbeddedString<TextCapacity + 1> m_Prefix;
    Qv::EmbeddedString<TextCapacity + 1> m_Title;
};

// The player looked at a table's feature list: a store event with the
// table's id.
class cZoruzozViewTableFeaturesEvent : public cZoruzozStoreEvent {
    RTI_DECLARE_CLASS_WITH(cZoruzozViewTableFeaturesEvent, tEventEmitterRTIClass)
public:
    explicit cZoruzozViewTableFeaturesEvent(int table = -1) : cZoruzozStoreEvent(table), tableId(table) {}
    int tableId;
};

class cMenuScreen : public cDelayedActivationScreen {
    RTI_DECLARE_CLASS(cMenuScreen)
public:
    // The things the screen starts that live above the GUI shell; the
    // program's start-up installs them, until then each does nothing (one log
    // line).
    struct sActions {
        // The address in the system browser (http and https only).
        void (*openLink)(const Qv::PureString& address) = nullptr;
        // The trailer of a table (-1: the active table).
        void (*watchTrailer)(int tableId) = nullptr;
        // The feedback mail.
        void (*startFeedbackMail)() = nullptr;
        // The agreement's local viewer.
        void (*startEulaViewer)() = nullptr;
        // The personal-data page; the process it started (the screen holds it).
        PlatformLib::PPtr<PlatformLib::Process> (*startPersonalDataDashboard)() = nullptr;
    };
    static sActions& Actions();

    static constexpr float ComponentStagger = 0.05f;

    cMenuScreen() = default;
    ~cMenuScreen() override;

    // The screen steps: the pool and the interface; "Root.Anim"; menu 0; the
    // pending menu change; events to the menu set.
    void OnInitialize(Qv::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;
    void OnUpdate(float dt) override;
    void OnComponentEvent(int event, int id) override;

    // Changes the menu once the shown components have finished their exit
    // (the last of several calls before that counts).
    void ActivateMenu(int menu);

    // ---- Script functions (in their registration order).
    void NavToScreen(const Qv::PureString& screen, int flags);
    void NavToBookScreen(cBookScreenOpenParams* params);
    void NavToLegalResourcesScreen();
    bool IsTutorialEnabled();
    bool IsLegalScreenEnabled();
    void NavToTutorialScreen();
    void NavToHTPScreen();
    void NavToControlScreen();
    bool IsCommSettingsEnabled();
    void NavToCommSettingsScreen();
    void FeedbackMail();
    void TableFeatures(int unused);
    void WatchTrailer(int unused);
    // Stores the game type and creates the tutorial offer for this screen
    // (types other than 0 and 2-4 start nothing, one log line).
    void StartGame(int gameType);
    void StartPurchase(int flag);
    void UpdateTable(int unused);
    void OpenPrivacyPolicy();
    bool IsManagePersonalDataEnabled();
    void ManagePersonalData();
    bool IsSideChangeDisabled(const Qv::PureString& unused);
    void StartSingleGame();
    void DeleteTable();
    void StartOfflineGame();
    void StartLocalMultiGame(int gameType);

    // ---- The menu interface's operations (besides those above).
    void SetDefaultFocused(cBasicGUIComponent* component);
    int CheckOnline(cGUIMenuOption* option);
    int CheckTable();
    void NavBack(int unused);
    void OpenEula();
    void OpenCodeOfConduct();
    void RestorePurchases();

    // The tutorial offer's call-back: the start-game process for the active
    // table with the stored type (offline while the game server is not
    // connected).
    void StartGame();

    // Takes the interface object (owned) as the menu set's interface, its
    // owner this screen.
    void SetCustomInterface(cGUIMenuInterface* menuInterface);
    cGUIMenuInterface* GetCustomInterface() const { return m_CustomInterface; }
    // "CustomInterface": a class derived from cGUIMenuInterface (another
    // name is ignored with one log line).
    void SetCustomInterfaceClass(const Qv::String& className);

    int GetGameType() const { return m_GameType; }
    bool IsActivating() const { return m_Activating; }
    bool IsMenuChangePending() const { return m_MenuHost.HasPendingMenu(); }

    // "MenuSet": the screen owns it.
    void SetMenuSet(cGUIMenuSet* set) { m_MenuHost.SetMenuSet(set); }
    cGUIMenuSet* GetMenuSet() const { return m_MenuHost.GetMenuSet(); }
    cGUIMenuSetHost& GetMenuHost() { return m_MenuHost; }
    const Qv::DynamicArray<cBasicGUIComponent*>& GetComponents() const { return m_MenuHost.GetPool(); }
    cBasicGUIComponent* GetDefaultFocused() const { return m_DefaultFocused; }
    // Up and Down while an option of the menu has the focus move it to the
    // nearest option of the menu that way (showing the focus first, as the
    // screen's navigation does); past the menu's edge they are left to the
    // screen's navigation (the layer's Back and Home among others), so that
    // a button of another layer placed near the options never takes the
    // focus from within the menu. Left and Right stay the options' own.
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void SetForceDefaultFocused(bool force) { m_ForceDefaultFocused = force; }
    int GetForceSide() const { return m_ForceSide; }
    void SetForceSide(int side) { m_ForceSide = side; }
    PlatformLib::Process* GetPersonalDataProcess() const { return m_PersonalDataProcess.Get(); }

protected:
    // The embedded interface object of the screen's class (screens derived
    // from this one give their own, so that options can target their class).
    virtual cGUIMenuInterface* CreateMenuInterface();
    // Opens a link through the installed browser action (only http and
    // https addresses of printable ASCII; anything else one log line).
    static void OpenCheckedLink(const Qv::PureString& address, const char* what);
    // The start of every activation before the menu: the button layer and
    // "Root.Anim" at the start of its clip "in".
    void PrepareActivation();
    // Clears the navigation focus.
    void ClearFocus();

    cGUIQVMovieNodeOwner m_Anim;
    bool m_ForceDefaultFocused = false;
    bool m_Activating = false;

private:
    cGUIMenuSetHost m_MenuHost;
    cGUIMenuInterface* m_CustomInterface = nullptr;
    cBasicGUIComponent* m_DefaultFocused = nullptr;
    PlatformLib::PPtr<PlatformLib::Process> m_PersonalDataProcess;
    int m_GameType = 0;
    int m_ForceSide = 0;
};

GUI_MENU_INTERFACE_DECLARE(cMenuScreen)

// The custom interface "cMenuScreenInterface": yields its owner screen to
// scripted options whose target class is cMenuScreen.
class cMenuScreenInterface : public tGUIMenuInterface<cMenuScreen> {
    RTI_DECLARE_CLASS(cMenuScreenInterface)
public:
    explicit cMenuScreenInterface(cMenuScreen* screen = nullptr) : tGUIMenuInterface<cMenuScreen>(screen) {}
};

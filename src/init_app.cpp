#include "init_app.h"

#include <string>

#include "GUI/GUI.h"
#include "Events/MetricSystem.h"
#include "Process/PopUpMessageBoxAtStartUpProcess.h"
#include "Process/QP/OpenDashboardMenuEvent.h"
#include "Process/QP/SendFeedbackMailProcess.h"
#include "Process/QanGameServer/AccountServices.h"
#include "Process/MetagameServices.h"
#include "Process/Store/StoreServices.h"
#include "Process/ScoresServices.h"
#include "Process/ZoruzozAchievementHandler.h"
#include "Process/Store/StoreDownloadServices.h"
#include "Process/MEK/MEKBoosterPurchaseServices.h"
#include "Process/Store/StoreTableServices.h"
#include "Process/QanGameServer/OpenManageYourPersonalDataDashboardProcess.h"
#include "Process/QP/SendFeedbackMailProcess.h"
#include "Process/QP/iOSViewEULAProcess.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Game/TOVGame.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "TOV_GUI/Screens/ZIR2/Collection/TableRestore.h"
#include "TOV_GUI/Screens/StartGameProcess.h"
#include "TOV_GUI/Screens/StorePurchases.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/Screens/ZIR2/MenuScreen.h"
#include "TOV_GUI/GUIStarterObject.h"
#include "TOV_GUI/Screens/ZIR2/MenuScreen.h"
#include "TOV_GUI/Screens/ZIR2/PauseScreen.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/syserror.h"
#include "CFrond/WYN/Input/controller.h"
#include "direct_table_start.h"
#include "game_center.h"
#include "game_config.h"
#include "TOV_GUI/gui_skin.h"
#include "host_startup.h"
#include "net.h"
#include "platform_glue.h"
#include "score_text.h"
#include "shell_utils.h"
#include "sfx_manager.h"
#include "string_table.h"
#include "table_info_holder.h"
#include "user_profile.h"
#include "voz_handler.h"

InitAppObject* InitAppObject::Create()
{
    return new IphoneInitAppObject;
}

InitAppObject::InitAppObject() : m_ErrorHandler(*this) {}

InitAppObject::~InitAppObject() = default;

Qv::s32 InitAppObject::addTo(Qv::LoadRepository&)
{
    return 0;
}

void InitAppObject::destroy()
{
    if (Qv::fileSystem && Qv::fileSystem->getErrorHandler() == &m_ErrorHandler)
        Qv::fileSystem->setErrorHandler(&Qv::nullInputStreamErrorHandler);
}

void InitAppObject::process(float)
{
    switch (m_State) {
    case 0:
        PreInit();
        break;
    case 1:
        ObtainGameDataPath();
        break;
    case 2:
        ApplyPatchData();
        break;
    case 3:
        InitGame();
        break;
    case 4:
        ApplyLanguageSettings();
        break;
    case 5:
        InitPlatform();
        break;
    case 6:
        LoadGameData();
        break;
    case 7:
        ChangeGameFlow();
        break;
    default:
        Qv::fatalStop("start-up: no such state");
    }
}

void InitAppObject::render(Qv::Graphics& graphics)
{
    clearDisplayFrame(graphics);
}

void InitAppObject::PreInit()
{
    m_State = 1;
}

// The program's own packages ("txt.qvp", and the GUI, sound and
// configuration packages) lie in its "data" folder, beside the tables.
void InitAppObject::ObtainGameDataPath()
{
    const std::string folder = programDataFolder();
    gApplet.SetGameDataPath(Qv::PureString(folder.c_str()));
    m_State = 2;
}

void InitAppObject::ApplyPatchData()
{
    m_State = 3;
}

void InitAppObject::InitGame()
{
    if (Qv::fileSystem)
        Qv::fileSystem->setErrorHandler(&m_ErrorHandler);
    gGameConfig.Init();
    cTOVGame::Get().InitGameConfig();
    gMetricSystem.Init();
    gMetricSystem.SessionStart();
    m_State = 4;
}

void InitAppObject::loadLanguage()
{
    StringTable::createInstance();
    m_State = 5;
    // The telemetry tells the player's language with its events.
    PlatformLib::GameServerTelemetryStates::StateLanguage().Set(gApplet.GetLanguageCode());
}

void InitAppObject::ApplyLanguageSettings()
{
    gApplet.SetLanguageCode(Qv::PureString("eng"));
    loadLanguage();
}

void InitAppObject::InitPlatform()
{
    controller.padIndex[0] = 0;
    controller.platformReady = 1;
    m_State = 6;
}

void InitAppObject::LoadGameData()
{
    const Qv::String& dataPath = gApplet.GetGameDataPath();
    const std::string sounds = std::string(dataPath.chars() ? dataPath.chars() : "", size_t(dataPath.length())) +
                               "sfx.qvp|";
    sfxManager.addSearchPath(Qv::PureString(sounds.c_str()));
    // The menu sounds, in the program's interface sound package.
    const std::string menuSounds = std::string(dataPath.chars() ? dataPath.chars() : "", size_t(dataPath.length())) +
                                   "gui_sfx.qvp|";
    sfxManager.addSearchPath(Qv::PureString(menuSounds.c_str()));
    Qv::LoadRepository& repository = gameFlow.getLoadRepository();
    repository.addSearchPath(gApplet.GetGameDataPath());
    repository.addSearchPath(Qv::PureString(""));
    // The GUI root on the application's GUI environment; the root keeps
    // the holder for the rest of the run.
    GUI::gGUI.Initialize(new cTOVGUIParamHolder);
    // The models of the program's own GUI package load now: a damaged one
    // stops here, naming its file, never later when a screen first shows
    // it (the pause screens' models after Play).
    GUI::gGUI.GetGraphicsLib().LoadBundledModels();
    gGUISFX.Initialize();
    guiSkinInitialize();
    // The message-box channels start working on their first update; made
    // now, they work before the menus' first box (a box opened on a channel
    // that does not work yet would close unseen).
    cGUIMsgBoxHandler::Get();
    // The start tip's trailer button plays the table's trailer; its buy
    // button starts the table's purchase.
    cPopUpMessageBoxAtStartUpProcess::sActions startTipActions;
    startTipActions.watchTrailer = &watchTrailer;
    startTipActions.buyTable = [](int tableId) { cBuyTableProcess::Create(tableId, false, false, true); };
    cPopUpMessageBoxAtStartUpProcess::SetActions(startTipActions);
    // The menu screens open links in the browser, play trailers, write the
    // feedback mail, show the agreement offline and open the personal-data
    // page.
    cMenuScreen::sActions menuActions;
    menuActions.openLink = &openLink;
    menuActions.watchTrailer = &watchTrailer;
    menuActions.startFeedbackMail = [] { new cSendFeedbackMailProcess(); };
    menuActions.startEulaViewer = [] { new ciOSViewEULAProcess(); };
    menuActions.startPersonalDataDashboard = []() -> PlatformLib::PPtr<PlatformLib::Process> {
        return PlatformLib::PPtr<PlatformLib::Process>(new cOpenManageYourPersonalDataDashboardProcess());
    };
    cMenuScreen::Actions() = menuActions;
    // The direct table start starts its game through the start-game process.
    DirectTableStartObject::s_GameStart = [](int table, int gameType, bool offline,
                                             void (*tableCreated)(GameFlowObject_Table*)) {
        cMEKStartGameBaseProcess::SetTableCreatedHook(tableCreated);
        return cMEKStartGameBaseProcess::Create(table, gameType, offline, false) != nullptr;
    };
    // The pause menu's game-centre button reports its menu event; its
    // feedback button asks before the mail opens.
    sPauseMenuPlatform::Get().dashboardOpened = &cOpenDashboardMenuEvent::Trigger;
    if (!cMenuScreen::Actions().startFeedbackMail)
        cMenuScreen::Actions().startFeedbackMail = [] { new cSendFeedbackMailProcess; };
    // The remote data package: the one of the game data, or the cached
    // download; the frames check for a newer one when its address is set.
    gVOZHandler.Init();
    // The tables of the library folder, their catalogue and the profile's
    // services; the catalogue is printed as the program's first report.
    startTableHost();
    printTableCatalogue(stdout);
    gTableInfoHolder.Init();
    cImportableTablesHandler::Get().Init();
    gRankingSystem.Init();
    // The player's profile, read to its end before any table takes its data
    // from it.
    if (!userProfile.isLoaded())
        userProfile.loadNow();
    // The account services answer the online questions from here on, and
    // the internet check starts with them.
    AccountServices::Start();
    // The menus' leaderboard queries and viewer read the game server's boards.
    ScoresServices::Start();
    // Keeps the game-centre player signed in above.
    net.Init();
    // The online configuration, the boosters and the played games (the
    // advertisement gates) from here on.
    MetagameServices::Start();
    // The store: prices behind the catalogue, verified purchases behind the
    // table scan, and the delivery of purchases left unfinished.
    StoreServices::Start();
    // Table packages come through the mirror download from here on.
    StoreDownloadServices::Start();
    // The menus update and delete downloaded tables through the store.
    StoreTableServices::Start();
    // Paid booster and token packs are credited on the game server before
    // the store forgets them, also when left unfinished by an earlier run.
    MEKBoosterPurchaseServices::Start();
    // The game object's last start-up step: the game-server connection and
    // facade, the achievements service, the friends' services and the
    // removal of an old downloaded copy of a table that now comes with the
    // application.
    cTOVGame::Get().OnGameDataLoaded();
    m_State = 7;
}

void InitAppObject::ChangeGameFlow()
{
    // Asked each frame until the flow manager has taken the starter: a
    // frame that finds the change under way makes none.
    if (gameFlow.isQuitting() || gameFlow.getFlowManager().isChanging())
        return;
    if (s_StartMenus)
        gameFlow.changeTo(new cGUIStarterObject);
    else
        gameFlow.changeTo(new DirectTableStartObject);
}

void IphoneInitAppObject::ObtainGameDataPath()
{
    InitAppObject::ObtainGameDataPath();
}

void IphoneInitAppObject::ApplyLanguageSettings()
{
    const Qv::PureString code(appleLanguage());
    gApplet.SetLanguageCode(code);
    // "Mil" for Italian; every other language keeps its measure text.
    if (code == Qv::PureString("ita"))
        setMillionMeasureTextFor(code);
    loadLanguage();
}

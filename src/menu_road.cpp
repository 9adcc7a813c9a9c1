#include "menu_road.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/Launcher.h"
#include "CFrond/WYN/Sensor.h"
#include "CFrond/WYN/WYN.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "TOV_GUI/GUIMainMenuObject.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUIPauseMenuObject.h"
#include "TOV_GUI/Layers/SplashLayer.h"
#include "TOV_GUI/Layers/TabletDuskSkinLayer.h"
#include "TOV_GUI/Layers/TabletScreenLayerHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Components/InGamePlunger.h"
#include "TOV_GUI/Components/SimpleGUIButtonComponent.h"
#include "TOV_GUI/InGameUIInterface.h"
#include "TOV_GUI/Layers/InGameGUILayer.h"
#include "CFrond/WYN/Input/controller.h"
#include "TOV_GUI/Screens/MEK/KORSingleResultScreen.h"
#include "TOV_GUI/Screens/MEK/KORConfirmStorePopupScreen.h"
#include "TOV_GUI/Screens/MEK/KORStoreScreen.h"
#include "TOV_GUI/Screens/MEK/KORTableLayer.h"
#include "TOV_GUI/Screens/MEK/MEKTableScreen.h"
#include "TOV_GUI/Screens/ZIR2/ResultEventHandler.h"
#include "TOV_GUI/Screens/ZIR2/HSResultScreen.h"
#include "TOV_GUI/Screens/ZIR2/SingleResultScreen.h"
#include "TOV_GUI/Screens/ZIR2/TableGuideScreen.h"
#include "display_manager.h"
#include "scene/camera.h"
#include "game_flow.h"
#include "headless_game.h"
#include "play_table.h"
#include "table_flow.h"
#include "TOV_GUI/TableFlowScreens.h"

namespace {

// Frames a step's look is given to settle (clips, fades) before its picture
// and before the driver acts.
constexpr int kSettleFrames = 45;
// The time into the splash's animation for its picture (seconds): in its
// last clip, once every piece shows and the ball has come to rest.
constexpr float kSplashPictureTime = 2.85f;
// Table frames the program's player plays before it pauses.
constexpr int kTableFrames = 120;
// Frames each page of the table guide is given before the next.
constexpr int kGuidePageFrames = 60;
// The sample table's guide pages.
constexpr int kGuidePages = 3;
// Frames the mouse button is held for a click.
constexpr int kClickFrames = 4;
// The drag on the touch plunger: frames a ball waits at the plunger before
// the finger goes down, frames of the pull from the zone's top to the
// window's bottom edge, frames held there, and frames after the release
// within which the lane must report the ball.
constexpr int kDragWait = 30;
constexpr int kDragSteps = 12;
constexpr int kDragHold = 20;
constexpr int kDragPatience = 120;
// Where the finger goes down: this fraction of the zone's height below its
// top.
constexpr float kDragStart = 0.1f;
// The roll-over wire of the sample table's plunger lane.
constexpr const char* kLaneSensor = "LaneWire";

GUI::cGUIScreenCollection* ScreensOf(GUI::cGUILayer* layer)
{
    return dynamic_cast<GUI::cGUIScreenCollection*>(layer);
}

// The name of the current screen of a screen layer that is active, or "".
Qv::PureString CurrentScreenName(GUI::cGUILayer* layer)
{
    GUI::cGUIScreenCollection* screens = ScreensOf(layer);
    if (!screens || !screens->IsActive() || !screens->GetCurrentScreen())
        return Qv::PureString("");
    return screens->GetCurrentScreen()->GetName();
}

// The main menu's screen layer, while it is active.
GUI::cGUIScreenCollection* MainMenuScreens()
{
    if (!dynamic_cast<cGUIMainMenuGameFlowObject*>(gameFlow.getCurrent()) || gameFlow.isChanging())
        return nullptr;
    const Qv::SharedPointer<GUI::cGUILayer> layer = GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens"));
    GUI::cGUIScreenCollection* screens = ScreensOf(layer.get());
    return screens && screens->IsActive() ? screens : nullptr;
}

bool MainMenuShows()
{
    GUI::cGUIScreenCollection* screens = MainMenuScreens();
    return screens && CurrentScreenName(screens) == Qv::PureString("KORTableCollectionScreen") &&
           !cGUIMsgBoxHandler::IsAnyActive();
}

GameFlowObject_Table* CurrentTable()
{
    GameFlowObject_Table* table = GameFlowObject_Table::m_Instance;
    return table && gameFlow.getCurrent() == table && !gameFlow.isChanging() ? table : nullptr;
}

// The pause screen shows over the current table.
bool PauseShows()
{
    GameFlowObject_Table* table = CurrentTable();
    if (!table)
        return false;
    const cGUIPauseMenuObject* menu = TableFlowPauseMenu(table);
    return menu && menu->IsPauseMenuActive() &&
           CurrentScreenName(menu->GetPauseScreenLayer()) != Qv::PureString("LoadingScreen");
}

// The pause layer of the current table, while the pause menu shows.
GUI::cGUIScreenCollection* PauseScreens()
{
    GameFlowObject_Table* table = CurrentTable();
    return table && PauseShows() ? ScreensOf(TableFlowPauseMenu(table)->GetPauseScreenLayer()) : nullptr;
}

// The pause layer shows the named screen.
bool PauseScreenIs(const char* name)
{
    GUI::cGUIScreenCollection* screens = PauseScreens();
    return screens && screens->GetCurrentScreen() && screens->GetCurrentScreen()->GetName() == Qv::PureString(name);
}

// The pause layer's own buttons (Home, Back) and title stand still: a
// screen reached from the pause screen brings them in with its own clips.
bool PauseLayerSettled()
{
    auto* layer = dynamic_cast<cTOVScreenLayer*>(PauseScreens());
    if (!layer)
        return true;
    GUI::cGUIComponentGroup& components = layer->GetComponents();
    for (int i = 0; i < components.GetComponentCount(); ++i)
        if (components.GetComponentByIndex(i)->IsProcessing())
            return false;
    return true;
}

// The menus' skinned board stands still: no change of the table's skin is
// sliding it out and in (the main menu asks for the active table's skin as
// it opens).
bool SkinSettled()
{
    const cTabletDuskSkinLayer* skin = cTabletDuskScreenLayerHandler::FindSkinLayer();
    return !skin || skin->GetChangeState() == cTabletDuskSkinLayer::ChangeIdle;
}

// The table guide while the pause layer shows it.
cTableGuideScreen* ShownGuide()
{
    GUI::cGUIScreenCollection* screens = PauseScreens();
    if (!screens || !screens->GetCurrentScreen() || !PauseScreenIs("TableGuide"))
        return nullptr;
    return dynamic_cast<cTableGuideScreen*>(screens->GetCurrentScreen()->GetHandler());
}

// Where a node of the current pause screen's movie (a button's hit area) is
// on the window: its centre through the layer's camera; false while none
// shows.
bool PauseNodePixel(const char* path, int& x, int& y)
{
    GUI::cGUIScreenCollection* screens = PauseScreens();
    GUI::cGUIScreen* screen = screens ? screens->GetCurrentScreen() : nullptr;
    if (!screen)
        return false;
    cGUIQVMovieNodeOwner node;
    node.Set(screen->GetMovie(), Qv::PureString(path));
    Qv::Fp::Camera* camera = screens->GetCamera();
    Qv::Fp::Space* area = node.IsValid() ? node.AsSpace() : nullptr;
    if (!camera || !area || displayManager.m_Width <= 0 || displayManager.m_Height <= 0)
        return false;
    const Qv::Point3_float ndc = camera->project(area->getWorldMatrix().getTranslation());
    x = int((ndc.x + 1.0f) * 0.5f * float(displayManager.m_Width));
    y = int((1.0f - ndc.y) * 0.5f * float(displayManager.m_Height));
    return x >= 0 && y >= 0 && x < displayManager.m_Width && y < displayManager.m_Height;
}

// A label's text for the road's report (characters outside ASCII as '?').
std::string Printable(const Qv::PureUcs2& text)
{
    std::string out;
    for (Qv::s32 i = 0; i < text.length(); ++i)
        out += text[i] >= 32 && text[i] < 127 ? char(text[i]) : '?';
    return out;
}

// The result screen the pause layer shows, or null.
cSingleResultScreen* ShownResult()
{
    GUI::cGUIScreenCollection* screens = PauseScreens();
    GUI::cGUIScreen* screen = screens ? screens->GetCurrentScreen() : nullptr;
    return screen ? dynamic_cast<cSingleResultScreen*>(screen->GetHandler()) : nullptr;
}

// The product's result screen the pause layer shows, or null.
cKORSingleResultScreen* ShownProductResult()
{
    GUI::cGUIScreenCollection* screens = PauseScreens();
    GUI::cGUIScreen* screen = screens ? screens->GetCurrentScreen() : nullptr;
    return screen ? dynamic_cast<cKORSingleResultScreen*>(screen->GetHandler()) : nullptr;
}

// The hot-seat game's result the pause layer shows, or null.
cHSResultScreen* ShownHotSeatResult()
{
    GUI::cGUIScreenCollection* screens = PauseScreens();
    GUI::cGUIScreen* screen = screens ? screens->GetCurrentScreen() : nullptr;
    return screen ? dynamic_cast<cHSResultScreen*>(screen->GetHandler()) : nullptr;
}

// The pause layer shows a game's result: a single game's (with the tables'
// unlock progress or without) or a hot-seat game's.
bool ResultShows()
{
    return PauseScreenIs("ResultScreen") || PauseScreenIs("ResultScreenEggs") || PauseScreenIs("HSResultScreen");
}

// The touch plunger of the in-game layer, when its launcher is known.
cInGamePlungerBase* ActivePlunger()
{
    const Qv::SharedPointer<GUI::cGUILayer> layer =
        GUI::gGUI.GetGUILayerByName(Qv::PureString(cInGameUIInterface::LayerName));
    auto* inGame = dynamic_cast<cInGameGUILayer2*>(layer.get());
    cInGameGUIHandler* handler = inGame && inGame->IsActive() ? inGame->GetInGameHandler() : nullptr;
    cInGamePlungerBase* plunger = handler ? handler->GetPlunger() : nullptr;
    return plunger && plunger->GetActiveLauncher() < plunger->GetLauncherCount() ? plunger : nullptr;
}

// The active launcher's zone on the window: the column of its centre, the
// row where a finger goes down (near the zone's top) and the window's
// bottom row; false without a zone.
bool PlungerZonePixels(int& x, int& top, int& bottom)
{
    const cInGamePlungerBase* plunger = ActivePlunger();
    const int width = displayManager.m_Width, height = displayManager.m_Height;
    if (!plunger || width <= 0 || height <= 0)
        return false;
    const float* rect = plunger->GetLauncher(plunger->GetActiveLauncher()).rect;
    x = int((rect[0] + rect[2] * 0.5f) * float(width));
    top = int((rect[1] + rect[3] * kDragStart) * float(height));
    bottom = height - 1;
    return x >= 0 && x < width && top >= 0 && top < bottom;
}

// A ball waits at the plunger for the player.
bool BallWaitsAtPlunger(FRTable& host)
{
    LauncherBase* launcher = host.ballManager ? host.ballManager->GetLauncher() : nullptr;
    return launcher && launcher->LaunchSequenceInitiated == LauncherBase::kPrepared;
}

// The balls the lane's sensor saw come onto it in the last frame.
Qv::u32 LaneEntered(FRTable& host)
{
    const auto* sensor = dynamic_cast<const FRSensor*>(host.FindObjectByID(Qv::PureString(kLaneSensor)));
    return sensor ? sensor->GetEntered() : 0;
}


// The tour's stops: the picture's name and the main-menu screen (the
// how-to-play book is the root's "HelpScreen"), opened as
// the root screen's own buttons open it, and the frames it is given to come
// in before its picture (0: kTourSettleFrames).
struct TourStop {
    const char* picture;
    const char* screen;
    int settleFrames = 0;
    // The picture shows the purchase confirmation of table 3, opened over
    // the screen (the store) as a click on that item opens it.
    bool confirmation = false;
};
constexpr TourStop kTourStops[] = {
    {"14_tables", "CollectionScreen"},
    {"15_table", "TableScreen"},
    // The board's query ends before its picture: without a link it waits
    // two seconds for one, then the board says why it shows nothing.
    {"16_leaderboards", "LBScreen", 400},
    {"17_controls", "ControlsScreen"},
    {"18_how_to_play", "HelpScreen"},
    {"19_options", "OptionsScreen"},
    {"20_audio_settings", "AudioSettingsScreen"},
    {"21_visual_settings", "VisualSettingsScreen"},
    {"22_effects_settings", "EffectsSettingsScreen"},
    {"23_trophies", "TrophyScreen"},
    {"25_store", "KORStoreScreen"},
    {"26_store_item", "KORStoreItemScreen"},
    {"27_purchase_confirmation", "KORStoreScreen", 0, true},
};
constexpr int kTourStopCount = int(sizeof(kTourStops) / sizeof(kTourStops[0]));
// Frames a tour's screen is given to come in before its picture, and frames
// the driver waits for a screen or for the way back before it gives up on
// the stop.
constexpr int kTourSettleFrames = 90;
constexpr int kTourPatience = 600;

// Opens a tour's screen from the root screen, as its buttons and the table
// screen's menu do.
bool OpenFromRoot(const char* screen)
{
    GUI::cGUIScreenCollection* screens = MainMenuScreens();
    if (!screens || !screens->GetCurrentScreen())
        return false;
    screens->NavForward(Qv::PureString(screen), 0, 0);
    return true;
}

// The popup layer's screen (the purchase confirmation) while it shows.
GUI::cGUIScreen* ShownPopup()
{
    const Qv::SharedPointer<GUI::cGUILayer> layer = GUI::gGUI.GetGUILayerByName(Qv::PureString("PopupScreens"));
    GUI::cGUIScreenCollection* popups = ScreensOf(layer.get());
    GUI::cGUIScreen* current = popups ? popups->GetCurrentScreen() : nullptr;
    return current && current->GetState() == GUI::cGUIScreen::StateActive ? current : nullptr;
}

// The main menu shows the named screen with no box over it.
bool MainScreenIs(const char* name)
{
    GUI::cGUIScreenCollection* screens = MainMenuScreens();
    return screens && CurrentScreenName(screens) == Qv::PureString(name) && !cGUIMsgBoxHandler::IsAnyActive();
}

// The product's table screen, while the main menu shows it with no box over
// it.
cMEKTableScreen* MainTableScreen()
{
    GUI::cGUIScreenCollection* screens = MainMenuScreens();
    GUI::cGUIScreen* screen = screens ? screens->GetCurrentScreen() : nullptr;
    if (!screen || !MainScreenIs("TableScreen"))
        return nullptr;
    return dynamic_cast<cMEKTableScreen*>(screen->GetHandler());
}

// Where a world point is on the window through the camera; false outside.
bool WindowPixel(const Qv::Fp::Camera& camera, const Qv::Point3_float& point, int& x, int& y)
{
    if (displayManager.m_Width <= 0 || displayManager.m_Height <= 0)
        return false;
    const Qv::Point3_float ndc = camera.project(point);
    x = int((ndc.x + 1.0f) * 0.5f * float(displayManager.m_Width));
    y = int((1.0f - ndc.y) * 0.5f * float(displayManager.m_Height));
    return x >= 0 && y >= 0 && x < displayManager.m_Width && y < displayManager.m_Height;
}

// Where the carousel shows a table's icon (its hit area's centre), while the
// carousel is active.
bool CarouselIconPixel(int table, int& x, int& y)
{
    const Qv::SharedPointer<GUI::cGUILayer> layer = GUI::gGUI.GetGUILayerByName(Qv::PureString("KORTableLayer"));
    auto* carousel = dynamic_cast<cKORTableLayer*>(layer.get());
    if (!carousel || carousel->GetState() != cKORTableLayer::StateActive || !carousel->GetCamera())
        return false;
    char path[64];
    std::snprintf(path, sizeof path, "Root.Tables.Button%02d.Area", table);
    cGUIQVMovieNodeOwner node;
    node.Set(carousel->m_BackgroundMovie, Qv::PureString(path));
    Qv::Fp::Space* area = node.IsValid() ? node.AsSpace() : nullptr;
    return area && WindowPixel(*carousel->GetCamera(), area->getWorldMatrix().getTranslation(), x, y);
}

// Where a node of the main menu's current screen is on the window.
bool MainNodePixel(const char* path, int& x, int& y)
{
    GUI::cGUIScreenCollection* screens = MainMenuScreens();
    GUI::cGUIScreen* screen = screens ? screens->GetCurrentScreen() : nullptr;
    Qv::Fp::Camera* camera = screens ? screens->GetCamera() : nullptr;
    if (!screen || !camera)
        return false;
    cGUIQVMovieNodeOwner node;
    node.Set(screen->GetMovie(), Qv::PureString(path));
    Qv::Fp::Space* area = node.IsValid() ? node.AsSpace() : nullptr;
    return area && WindowPixel(*camera, area->getWorldMatrix().getTranslation(), x, y);
}

} // namespace

MenuRoad::MenuRoad(bool drive, EventSink events, bool tour, int players, bool leaveAtPause)
    : m_Drive(drive), m_Events(std::move(events)), m_Tour(tour && drive), m_LeaveAtPause(leaveAtPause && drive),
      m_Players(players < 2 ? 1 : std::min(players, 4))
{
}

MenuRoad::~MenuRoad() { delete m_Player; }

const char* MenuRoad::stepName(eStep step)
{
    static const char* const names[] = {"starting",
                                        "splash",
                                        "main menu",
                                        "tutorial offer",
                                        "loading",
                                        "table",
                                        "pause screen",
                                        "table guide",
                                        "back on the pause screen",
                                        "resumed",
                                        "pause screen again",
                                        "statistics",
                                        "back on the pause screen from the statistics",
                                        "options",
                                        "audio settings",
                                        "back on the pause screen from the options",
                                        "playing on to the game's end",
                                        "result screen",
                                        "leaving",
                                        "main menu again",
                                        "the tour of the menu screens",
                                        "done"};
    static_assert(sizeof(names) / sizeof(names[0]) == StepDone + 1, "a name for each step");
    return step >= StepStarting && step <= StepDone ? names[step] : "?";
}

std::string MenuRoad::takePicture()
{
    std::string picture;
    picture.swap(m_Picture);
    return picture;
}

void MenuRoad::enter(eStep step)
{
    if (step == StepTable || step == StepMainMenuAgain)
        std::printf("road: after %d frames\n", m_Frame);
    m_Step = step;
    m_StepFrames = 0;
    m_StepPictured = false;
    m_Keys = 0;
    std::printf("road: %s\n", stepName(step));
}

void MenuRoad::key(Qv::s32 sym, bool down)
{
    if (!m_Events)
        return;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    m_Events(event);
}

void MenuRoad::mouse(int x, int y, bool down)
{
    if (!m_Events)
        return;
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    m_Events(event);
}

void MenuRoad::motion(int x, int y)
{
    if (!m_Events)
        return;
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.state = SDL_BUTTON_LMASK;
    event.motion.x = x;
    event.motion.y = y;
    m_Events(event);
}

void MenuRoad::click(int x, int y)
{
    mouse(x, y, true);
    m_ClickFrames = 0;
    m_ClickX = x;
    m_ClickY = y;
    m_Clicked = true;
    ++m_Keys;
}

void MenuRoad::tap(Qv::s32 sym)
{
    key(sym, true);
    m_Held = sym;
    ++m_Keys;
}

void MenuRoad::afterFrame(int frame, float dt)
{
    if (m_Held) {
        key(m_Held, false);
        m_Held = 0;
    }
    // A click is held a few frames, as a finger's tap.
    if (m_Clicked && ++m_ClickFrames >= kClickFrames) {
        mouse(m_ClickX, m_ClickY, false);
        m_Clicked = false;
    }
    ++m_StepFrames;
    m_Frame = frame;
    watchPauseScreen();
    // Where the program is; a step's picture follows once it has settled.
    switch (m_Step) {
    case StepStarting: {
        const Qv::SharedPointer<GUI::cGUILayer> splash =
            GUI::gGUI.GetGUILayerByName(Qv::PureString(cSplashLayer::LayerName));
        if (splash && splash->IsActive())
            enter(StepSplash);
        else if (MainMenuShows())
            enter(StepMainMenu);
        break;
    }
    case StepSplash: {
        // The splash's picture at a fixed point of its animation: the same
        // look however long the start-up's loading beside it takes (or its
        // last frame, should its clips end before that point).
        const Qv::SharedPointer<GUI::cGUILayer> layer =
            GUI::gGUI.GetGUILayerByName(Qv::PureString(cSplashLayer::LayerName));
        const auto* splash = dynamic_cast<const cSplashLayer*>(layer.get());
        if (!m_SplashPictured && splash &&
            (splash->GetClipIndex() >= splash->GetClipCount() ||
             splash->GetPlayer().GetTime() >= kSplashPictureTime)) {
            m_SplashPictured = true;
            m_Picture = "01_splash";
        }
        if (MainMenuShows())
            enter(StepMainMenu);
        break;
    }
    case StepMainMenu:
        if (m_StepFrames >= kSettleFrames && !m_StepPictured && SkinSettled()) {
            m_Picture = "02_main_menu";
            m_StepPictured = true;
        }
        // The carousel's tap opened the product's table screen, whose "Play"
        // starts the game.
        if (!m_TableScreenSeen && MainTableScreen()) {
            m_TableScreenSeen = true;
            std::printf("road: table screen\n");
        }
        if (cGUIMsgBoxHandler::IsAnyActive() && m_Keys > 0)
            enter(StepTutorialOffer);
        else if (gameFlow.isChanging() || GameFlowObject_Table::m_Instance)
            enter(StepLoading);
        break;
    case StepTutorialOffer:
        if (m_StepFrames == kSettleFrames)
            m_Picture = "03_tutorial_offer";
        if (!cGUIMsgBoxHandler::IsAnyActive())
            enter(StepLoading);
        break;
    case StepLoading:
        // With the table-unlock progress on, the game loads under the eggs
        // loading screen, which waits for the player once the table has
        // loaded.
        if (!m_EggsLoadingSeen && MainScreenIs("EggsLoadingScreen")) {
            m_EggsLoadingSeen = true;
            m_EggsLoadingFrame = m_StepFrames;
            std::printf("road: eggs loading screen\n");
        }
        if (m_EggsLoadingSeen && m_StepFrames == m_EggsLoadingFrame + kSettleFrames)
            m_Picture = "03_eggs_loading";
        if (CurrentTable())
            enter(StepTable);
        break;
    case StepTable:
        if (PauseShows())
            enter(StepPause);
        break;
    case StepPause:
        if (m_StepFrames == kSettleFrames)
            m_Picture = "05_pause";
        if (ShownGuide()) {
            m_GuidePage = -1;
            enter(StepGuide);
        } else if (!CurrentTable() || !PauseShows()) {
            enter(StepLeaving);
        }
        break;
    case StepGuide:
        watchGuide();
        if (PauseScreenIs("PauseScreen"))
            enter(StepPauseAfterGuide);
        else if (!PauseShows())
            enter(StepLeaving);
        break;
    case StepPauseAfterGuide:
        // The guide put the game back as it was when the guide opened.
        if (m_StepFrames == 1) {
            GUI::cGUIScreenCollection* screens = PauseScreens();
            GUI::cGUIScreen* guide = screens ? screens->GetScreenByName(Qv::PureString("TableGuide")) : nullptr;
            auto* handler = guide ? dynamic_cast<cTableGuideScreen*>(guide->GetHandler()) : nullptr;
            if (handler)
                std::printf("road: the guide saved the game %d time(s) and put it back %d time(s)\n",
                            handler->GetSaveCount(), handler->GetRestoreCount());
        }
        if (CurrentTable() && !PauseShows())
            enter(StepResumed);
        break;
    case StepResumed:
        if (PauseShows())
            enter(StepPauseAgain);
        break;
    case StepPauseAgain:
        if (PauseScreenIs("StatisticsScreen"))
            enter(StepStatistics);
        else if (!CurrentTable() || !PauseShows())
            enter(StepLeaving);
        break;
    case StepStatistics:
        if (m_StepFrames >= kSettleFrames && !m_StepPictured && PauseLayerSettled()) {
            m_Picture = "09_statistics";
            m_StepPictured = true;
        }
        if (PauseScreenIs("PauseScreen"))
            enter(StepPauseAfterStatistics);
        else if (!CurrentTable() || !PauseShows())
            enter(StepLeaving);
        break;
    case StepPauseAfterStatistics:
        if (PauseScreenIs("OptionsScreen"))
            enter(StepOptions);
        else if (!CurrentTable() || !PauseShows())
            enter(StepLeaving);
        break;
    case StepOptions:
        if (m_StepFrames >= kSettleFrames && !m_StepPictured && PauseLayerSettled()) {
            m_Picture = "10_options";
            m_StepPictured = true;
        }
        if (PauseScreenIs("AudioSettingsScreen"))
            enter(StepAudioSettings);
        else if (!CurrentTable() || !PauseShows())
            enter(StepLeaving);
        break;
    case StepAudioSettings:
        if (m_StepFrames >= kSettleFrames && !m_StepPictured && PauseLayerSettled()) {
            m_Picture = "11_audio_settings";
            m_StepPictured = true;
        }
        if (PauseScreenIs("PauseScreen"))
            enter(StepPauseAfterOptions);
        else if (!CurrentTable() || !PauseShows())
            enter(StepLeaving);
        break;
    case StepPauseAfterOptions:
        if (!CurrentTable())
            enter(StepLeaving);
        else if (!PauseShows())
            enter(m_LeaveAtPause ? StepLeaving : StepPlayingOn);
        break;
    case StepPlayingOn:
        // The game's end opens the result over the table once the initials
        // (if the score asked for them) are in.
        if (ResultShows()) {
            m_ResultDoneFrames = -1;
            enter(StepResult);
        }
        break;
    case StepResult:
        if (m_ResultDoneFrames < 0 && resultEventsDone()) {
            m_ResultDoneFrames = 0;
            std::printf("road: the result's events are done after %d frames\n", m_StepFrames);
            if (cSingleResultScreen* result = ShownResult())
                std::printf("road: the result shows \"%s\"\n",
                            Printable(result->GetShownText(cSingleResultScreen::ScoreLabel)).c_str());
            else if (cKORSingleResultScreen* product = ShownProductResult())
                std::printf("road: the result shows \"%s\"\n",
                            Printable(product->GetLabelText(cKORSingleResultScreen::Score)).c_str());
        } else if (m_ResultDoneFrames >= 0) {
            ++m_ResultDoneFrames;
        }
        if (m_ResultDoneFrames == kSettleFrames)
            m_Picture = m_Players > 1 ? "12_hot_seat_result" : "12_result";
        if (!CurrentTable() || !PauseShows())
            enter(StepLeaving);
        break;
    case StepLeaving:
        if (MainMenuShows())
            enter(StepMainMenuAgain);
        break;
    case StepMainMenuAgain:
        if (m_StepFrames == kSettleFrames)
            m_Picture = "13_main_menu_again";
        break;
    case StepTour:
        break;
    case StepDone:
        break;
    }
    if (m_Drive)
        drive(frame, dt);
}

void MenuRoad::drive(int, float dt)
{
    // Keys are given once the step's look has settled (after its picture),
    // one a few frames apart.
    const bool ready = m_StepFrames > kSettleFrames && m_StepFrames % 20 == 0 && !m_Held && !m_Clicked;
    switch (m_Step) {
    case StepMainMenu: {
        // A click on table 2 of the carousel (the table the program
        // carries), then on the table screen's "Play", its menu's first
        // button; for a hot-seat game on its second, "Hot seat", and then
        // on the players' count (the menu's first button two players).
        int x = 0, y = 0;
        char players[48];
        std::snprintf(players, sizeof players, "Root.Buttons.Menu%02d.Area", m_Players - 1);
        if (ready && m_StepPictured && m_Keys < 6 &&
            ((MainMenuShows() && CarouselIconPixel(2, x, y)) ||
             (MainTableScreen() &&
              MainNodePixel(m_Players > 1 ? "Root.Buttons.Menu02.Area" : "Root.Buttons.Menu01.Area", x, y)) ||
             (m_Players > 1 && MainScreenIs("HotSeatScreen") && MainNodePixel(players, x, y))))
            click(x, y);
        break;
    }
    case StepTutorialOffer:
        // The offer's "GUI_NO" answers the back key (Backspace).
        if (ready && m_Keys < 3)
            tap(SDLK_BACKSPACE);
        break;
    case StepLoading:
        // The eggs loading screen swallows keys until the table has loaded;
        // then Return confirms on its focused continue button.
        if (ready && m_Keys < 100 && MainScreenIs("EggsLoadingScreen"))
            tap(SDLK_RETURN);
        break;
    case StepTable: {
        if (!playTable(dt))
            break;
        if (m_StepFrames == kTableFrames)
            m_Picture = "04_table";
        // Escape is the HUD's pause icon, once the plunger has fired a ball;
        // a hot-seat game is played on to its end without the pause's
        // screens.
        if (m_StepFrames > kTableFrames && m_Drag == DragFired && m_Players > 1)
            enter(StepPlayingOn);
        else if (m_StepFrames > kTableFrames && m_Drag == DragFired && m_StepFrames % 30 == 0 && !m_Held)
            tap(SDLK_ESCAPE);
        break;
    }
    case StepPause: {
        // A click on the rule sheet.
        int x = 0, y = 0;
        if (ready && m_Keys < 3 && !cGUIMsgBoxHandler::IsAnyActive() &&
            PauseNodePixel("Root.Buttons.RuleSheet.Area", x, y))
            click(x, y);
        break;
    }
    case StepGuide: {
        // Each page is given its time (the first also the window's way in),
        // then Right turns to the next; after the last, Backspace goes back.
        const int frames = m_StepFrames - m_GuidePageFrame;
        if (m_GuidePage == 0 && frames == kGuidePageFrames / 2)
            m_Picture = "06_guide";
        if (m_GuidePage < 0 || m_Held || frames < kGuidePageFrames)
            break;
        if (m_GuidePage + 1 < kGuidePages) {
            if (frames % 20 == 0 && m_Keys < 2 * kGuidePages)
                tap(SDLK_RIGHT);
        } else if (frames == kGuidePageFrames) {
            m_Picture = "07_guide_last_page";
        } else if (frames > kGuidePageFrames + 1 && frames % 20 == 0 && m_Keys < 3 * kGuidePages) {
            tap(SDLK_BACKSPACE);
        }
        break;
    }
    case StepPauseAfterGuide:
        // Escape resumes the game.
        if (ready && m_Keys < 3)
            tap(SDLK_ESCAPE);
        break;
    case StepResumed:
        if (!playTable(dt))
            break;
        if (m_StepFrames == kSettleFrames)
            m_Picture = "08_resumed";
        // Escape pauses again.
        if (m_StepFrames > kTableFrames && m_StepFrames % 30 == 0 && !m_Held)
            tap(SDLK_ESCAPE);
        break;
    case StepPauseAgain: {
        // A click on "Statistics".
        int x = 0, y = 0;
        if (pauseScreenReady() && m_Keys < 3 && PauseScreenIs("PauseScreen") &&
            PauseNodePixel("Root.Buttons.Statistics.Area", x, y))
            click(x, y);
        break;
    }
    case StepStatistics:
        // Backspace goes back to the pause screen.
        if (pauseScreenReady() && m_Keys < 3 && PauseScreenIs("StatisticsScreen"))
            tap(SDLK_BACKSPACE);
        break;
    case StepPauseAfterStatistics: {
        // A click on the Options shortcut.
        int x = 0, y = 0;
        if (pauseScreenReady() && m_Keys < 3 && PauseScreenIs("PauseScreen") &&
            PauseNodePixel("Root.Shortcuts.Options.Area", x, y))
            click(x, y);
        break;
    }
    case StepOptions: {
        // A click on the first option, "Audio".
        int x = 0, y = 0;
        if (pauseScreenReady() && m_Keys < 3 && PauseScreenIs("OptionsScreen") &&
            PauseNodePixel("Root.Buttons.Menu01.Area", x, y))
            click(x, y);
        break;
    }
    case StepAudioSettings:
        // Backspace back to the options, and again to the pause screen;
        // each once its screen has settled.
        if (pauseScreenReady() && m_Keys < 6 &&
            (PauseScreenIs("AudioSettingsScreen") || PauseScreenIs("OptionsScreen")))
            tap(SDLK_BACKSPACE);
        break;
    case StepPauseAfterOptions:
        if (!m_LeaveAtPause) {
            // Escape resumes the game.
            if (pauseScreenReady() && m_Keys < 3 && PauseScreenIs("PauseScreen"))
                tap(SDLK_ESCAPE);
        } else if (cGUIMsgBoxHandler::IsAnyActive()) {
            // A question on the way out is taken with Enter.
            if (m_StepFrames % 20 == 0 && !m_Held)
                tap(SDLK_RETURN);
        } else {
            // A click on the Home shortcut leaves the game for the main menu.
            int x = 0, y = 0;
            if (pauseScreenReady() && m_Keys < 3 && PauseScreenIs("PauseScreen") &&
                PauseNodePixel("Root.Shortcuts.Home.Area", x, y))
                click(x, y);
        }
        break;
    case StepPlayingOn:
        // The player plays the game to its end without a pause; it lets the
        // balls go, so that the end comes soon.
        if (m_Player && m_StepFrames == 1) {
            m_Player->holdFlippers(true);
            std::printf("road: the player lets the balls go\n");
        }
        playTable(dt);
        break;
    case StepResult:
        // Once the events are done and pictured, a click on "Main menu";
        // a question on the way is taken with Enter.
        if (m_ResultDoneFrames <= kSettleFrames) {
            break;
        } else if (cGUIMsgBoxHandler::IsAnyActive()) {
            if (m_StepFrames % 20 == 0 && !m_Held)
                tap(SDLK_RETURN);
        } else if (pauseScreenReady() && m_Keys < 3 && ResultShows()) {
            int x = 0, y = 0;
            if (PauseNodePixel("Root.Buttons.Home.Area", x, y) || PauseNodePixel("Root.Home.Area", x, y))
                click(x, y);
        }
        break;
    case StepMainMenuAgain:
        if (m_StepFrames > kSettleFrames + 1)
            enter(m_Tour ? StepTour : StepDone);
        break;
    case StepTour:
        driveTour();
        break;
    default:
        break;
    }
}

bool MenuRoad::playTable(float dt)
{
    GameFlowObject_Table* table = CurrentTable();
    if (!table || !table->getHost())
        return false;
    if (!m_Player) {
        m_Player = new HeadlessGame(kHeadlessGameStartFrame, stdout, m_Events);
        // The first waiting ball is the touch plunger's.
        m_Player->holdLaunches(true);
    }
    ++m_TableFrame;
    m_TableSeconds += double(dt);
    m_Player->step(*table->getHost(), m_TableFrame, float(m_TableSeconds));
    drivePlunger(*table->getHost());
    return true;
}

void MenuRoad::watchGuide()
{
    const cTableGuideScreen* guide = ShownGuide();
    // The table plays a page once it is in its guide mode.
    const int page = guide && guide->IsStarted() ? guide->GetGuidePage() : -1;
    if (page < 0 || page == m_GuidePage)
        return;
    m_GuidePage = page;
    m_GuidePageFrame = m_StepFrames;
    std::printf("road: the table plays guide page %d of %d\n", page + 1, kGuidePages);
}

void MenuRoad::watchPauseScreen()
{
    GUI::cGUIScreenCollection* screens = PauseScreens();
    const void* current = screens ? screens->GetCurrentScreen() : nullptr;
    if (current != m_PauseScreen) {
        m_PauseScreen = current;
        m_PauseScreenFrames = 0;
    }
    ++m_PauseScreenFrames;
}

bool MenuRoad::pauseScreenReady() const
{
    return m_StepFrames > kSettleFrames && m_PauseScreenFrames > kSettleFrames && m_StepFrames % 20 == 0 &&
           !m_Held && !m_Clicked && !cGUIMsgBoxHandler::IsAnyActive() && PauseLayerSettled();
}

bool MenuRoad::resultEventsDone()
{
    // The hot-seat result is done once every player's card has flown in.
    if (cHSResultScreen* hotSeat = ShownHotSeatResult()) {
        if (hotSeat->GetPlayerCount() <= 0)
            return false;
        for (int rank = 0; rank < hotSeat->GetPlayerCount(); ++rank) {
            const cHSPlayerResultComponent* card = hotSeat->GetCard(rank);
            if (!card || card->GetPhase() != cHSPlayerResultComponent::PhaseDone)
                return false;
        }
        return true;
    }
    if (cKORSingleResultScreen* product = ShownProductResult())
        return product->GetSetupPhase() == 1 && !product->GetEvents().HasCurrentEvent();
    cSingleResultScreen* result = ShownResult();
    return result && result->IsSetupDone() && !result->GetEvents().HasCurrentEvent();
}

void MenuRoad::drivePlunger(FRTable& host)
{
    switch (m_Drag) {
    case DragWaiting: {
        // A person looks at the waiting ball a moment, then pulls.
        if (!m_Player || !m_Player->started() || !BallWaitsAtPlunger(host)) {
            m_DragFrames = 0;
            break;
        }
        int top = 0;
        if (++m_DragFrames < kDragWait || m_Clicked || !PlungerZonePixels(m_DragX, top, m_DragBottom))
            break;
        m_DragY = top;
        m_DragStep = std::max(1, (m_DragBottom - top + kDragSteps - 1) / kDragSteps);
        mouse(m_DragX, m_DragY, true);
        std::printf("road: plunger drag from (%d, %d) to the bottom edge\n", m_DragX, m_DragY);
        m_Drag = DragPulling;
        m_DragFrames = 0;
        break;
    }
    case DragPulling:
        m_DragY = std::min(m_DragBottom, m_DragY + m_DragStep);
        motion(m_DragX, m_DragY);
        if (m_DragY >= m_DragBottom) {
            m_Drag = DragHeld;
            m_DragFrames = 0;
        }
        break;
    case DragHeld:
        if (++m_DragFrames < kDragHold)
            break;
        std::printf("road: plunger pulled to %.2f%s\n", double(controller.nodes[0].launchPull),
                    BallWaitsAtPlunger(host) ? ", the ball waits" : "");
        m_Picture = "04_plunger_pulled";
        mouse(m_DragX, m_DragY, false);
        m_Drag = DragReleased;
        m_DragFrames = 0;
        break;
    case DragReleased:
        if (const Qv::u32 entered = LaneEntered(host)) {
            int ball = 0;
            while (!(entered & (1u << ball)))
                ++ball;
            std::printf("road: plunger fired ball %d: %s reported it after %d frames\n", ball, kLaneSensor,
                        m_DragFrames);
            m_Drag = DragFired;
            m_Player->holdLaunches(false);
        } else if (++m_DragFrames > kDragPatience) {
            std::printf("road: the plunger drag fired no ball (%s reported nothing)\n", kLaneSensor);
            m_Drag = DragFailed;
            m_Player->holdLaunches(false);
        }
        break;
    case DragFired:
    case DragFailed:
        break;
    }
}

void MenuRoad::driveTour()
{
    if (m_TourStop >= kTourStopCount) {
        enter(StepDone);
        return;
    }
    const TourStop& stop = kTourStops[m_TourStop];
    GUI::cGUIScreenCollection* screens = MainMenuScreens();
    const bool menuShows = MainMenuShows();
    if (m_TourFrames == -1) {
        // On the main menu, once it has settled: open the stop's screen.
        if (menuShows && m_StepFrames > kSettleFrames && !m_Held) {
            if (!OpenFromRoot(stop.screen)) {
                std::printf("road: the tour cannot open %s\n", stop.screen);
                enter(StepDone);
                return;
            }
            m_TourFrames = 0;
            m_StepFrames = 0;
        }
        return;
    }
    if (m_TourFrames >= 0) {
        const bool shows = screens && CurrentScreenName(screens) == Qv::PureString(stop.screen);
        if (!shows) {
            if (m_StepFrames > kTourPatience) {
                std::printf("road: the tour's %s did not open\n", stop.screen);
                enter(StepDone);
            }
            return;
        }
        const int settle = stop.settleFrames > 0 ? stop.settleFrames : kTourSettleFrames;
        // The confirmation's stop opens it once the store has settled and
        // takes its picture once the popup has come in.
        const int pictureAt = stop.confirmation ? settle + kTourSettleFrames : settle;
        if (stop.confirmation && m_TourFrames + 1 == settle) {
            GUI::cGUIScreen* current = screens->GetCurrentScreen();
            auto* store = current ? dynamic_cast<cKORStoreScreen*>(current->GetHandler()) : nullptr;
            if (store)
                store->OnComponentEvent(0, cKORStoreScreen::IdTable3);
        }
        if (++m_TourFrames == pictureAt) {
            if (stop.confirmation && !ShownPopup()) {
                std::printf("road: the tour's purchase confirmation did not open\n");
                enter(StepDone);
                return;
            }
            std::printf("road: tour: %s%s\n", stop.screen, stop.confirmation ? " (purchase confirmation)" : "");
            m_Picture = stop.picture;
        } else if (m_TourFrames > pictureAt + 1 && !m_Held) {
            // The confirmation (a box of its own) closes through its
            // Cancel, then Backspace goes back as a person goes back.
            if (GUI::cGUIScreen* popup = ShownPopup()) {
                if (auto* confirm = dynamic_cast<cKORConfirmStorePopupScreen*>(popup->GetHandler()))
                    confirm->OnComponentEvent(0, cKORConfirmStorePopupScreen::IdCancel);
                if (m_TourFrames > pictureAt + kTourPatience) {
                    std::printf("road: the tour's purchase confirmation did not close\n");
                    enter(StepDone);
                }
                return;
            }
            if (cGUIMsgBoxHandler::IsAnyActive())
                return;
            tap(SDLK_BACKSPACE);
            m_TourFrames = -2;
            m_StepFrames = 0;
        }
        return;
    }
    // Gone back: the next stop once the main menu shows again.
    if (menuShows) {
        ++m_TourStop;
        m_TourFrames = -1;
        m_StepFrames = 0;
    } else if (m_StepFrames > kTourPatience) {
        std::printf("road: Backspace did not lead back from %s to the main menu\n", stop.screen);
        enter(StepDone);
    }
}

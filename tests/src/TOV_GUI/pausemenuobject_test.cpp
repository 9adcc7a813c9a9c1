// The pause menu object over a stub in-game GUI: the pause screen of each
// game mode, pausing again as an entry point, the skin-only screen and the
// table shown behind the menu, the frame's render flags, leaving for the main
// menu through the loading screen, the in-game GUI handed over with its two
// events, the notices forwarded, and what it answers without its layers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "TOV_GUI/Events/MetricStatistics.h"
#include "Events/Vocabulary/TableEvents.h"
#include "TOV_GUI/Screens/ZIR2/LoadingScreen.h"
#include "TOV_GUI/Screens/ZIR2/PauseScreen.h"
#include "support/callrecord.h"
#include "TOV_GUI/GUIMainMenuObject.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/GUIPauseMenuObject.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "tovguiengine.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/guipackages.h"
#include "support/gui/ingamestub.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenfixtures.h"
#include "support/logcapture.h"
#include "support/msgbox/msgboxfake.h"

// A loading screen that keeps the flow object it is given (the program's
// hands it to the game flow) and notes how it was activated.
class cHoldingLoadingScreen : public cLoadingScreen {
    // The configuration below names this class as the handler of LoadingScreen, so it needs
    // run-time class information as well as its C++ base.
    RTI_DECLARE_CLASS(cHoldingLoadingScreen)
public:
    // This and OnUpdate are left empty so that the base class's steps do not run. The flow object
    // then stays with the screen, where a test can fetch it with GetGFObject.
    void StartActivation() override {}
    void OnUpdate(float) override {}
    void Activate(int flags) override
    {
        // The flags are noted before the base class acts on them. One entry per call lets a test
        // check both how often the screen was activated and with what.
        activations.push_back(flags);
        cLoadingScreen::Activate(flags);
    }
    std::vector<int> activations;
};
RTI_DEFINE_CLASS(cHoldingLoadingScreen)
void cHoldingLoadingScreen::InitClass(cClassRTIBase* rti, cHoldingLoadingScreen* p)
{
    rti->AddParent<cLoadingScreen>(p);
}

namespace {

const char* const kPauseMenu = R"(
Pause = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler } PauseMenu = 1 Priority = 10
  PauseScreen = { Movie = pm_plain.cfg Handler = { Class = cPauseScreen } }
  MultiPauseScreen = { Movie = pm_plain.cfg }
  SSPauseScreen = { Movie = pm_plain.cfg }
  AvatarScreen = { Movie = pm_plain.cfg }
  SkinOnlyScreen = { Movie = pm_plain.cfg }
  LoadingScreen = { Movie = pm_plain.cfg Handler = { Class = cHoldingLoadingScreen } } }
InGameGUI = { Class = cStubInGameLayer Priority = 2 }
Boxes = { Class = cFakeMsgBoxLayer Priority = 20 }
)";

// Only the boxes: no pause screens, no in-game GUI, no panes.
const char* const kBare = R"(
Boxes = { Class = cFakeMsgBoxLayer Priority = 20 }
)";

// Builds the packages on the first call and shares them between the tests of this fixture. The
// object is never deleted, so the reference stays good for the whole run. The fixture classes are
// set up before the packages are written, and so before a menu is created from a configuration
// that names them.
zzgui::GuiPackages& PauseMenuPackages()
{
    static zzgui::GuiPackages* packages = [] {
        zzgui::useScreenFixtures();
        zzgui::useInGameStub();
        auto* p = new zzgui::GuiPackages;
        p->config["pm_plain.cfg"] = "Root = { Class = cGUIQVGroupNode }\n";
        p->config["pm_menu.cfg"] = kPauseMenu;
        p->config["pm_bare.cfg"] = kBare;
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

class PauseMenuObjectTest : public ::testing::Test {
protected:
    // Brings up the driver, the menu and the listeners in that order, then runs one frame. The
    // holder's events can be reached only once the driver has started, so an activation raised
    // during the start is not counted.
    void Start(const char* config)
    {
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(PauseMenuPackages());
        m_Menu = new cGUIPauseMenuObject;
        // The result is kept and checked only after the driver has been given the menu, so a
        // failed creation still goes through the driver's start.
        const bool created = m_Menu->CreateFrom(Qv::PureString(config));
        ASSERT_TRUE(m_Driver->start(m_Menu));
        ASSERT_TRUE(created);
        cGUIMsgBoxHandler::Get();
        m_Activated.Register(m_Driver->holder().GetInGameGUIActivatedEvent(),
                             Qv::Delegate<void()>::create<&PauseMenuObjectTest::OnActivated>(this));
        m_Deactivated.Register(m_Driver->holder().GetInGameGUIDeactivatedEvent(),
                               Qv::Delegate<void()>::create<&PauseMenuObjectTest::OnDeactivated>(this));
        m_Driver->frame();
    }
    void TearDown() override
    {
        // The listeners go first, while the holder that owns their events still exists. Open boxes
        // are then ended while the driver can still run frames, and the driver goes last. It is
        // null if Start was not called.
        m_Activated.Unregister();
        m_Deactivated.Unregister();
        if (m_Driver)
            zzgui::endAllBoxes(*m_Driver);
        m_Driver.reset();
    }

    void OnActivated() { ++activatedEvents; }
    void OnDeactivated() { ++deactivatedEvents; }

    // Looks the layer up by name on each call, so no pointer is kept beyond the layer's life. The
    // result is null if the configuration has no such layer or it is of another type, as with
    // "pm_bare.cfg".
    cTOVScreenLayer* Pause() const
    {
        return dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Pause")).get());
    }
    cStubInGameLayer* InGame() const
    {
        return dynamic_cast<cStubInGameLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("InGameGUI")).get());
    }
    // Gives an empty string when there is no pause layer or no current screen, so a comparison
    // fails cleanly instead of reading through null. The name is copied by its length.
    std::string Current() const
    {
        const GUI::cGUIScreen* screen = Pause() ? Pause()->GetCurrentScreen() : nullptr;
        return screen ? std::string(screen->GetName().chars(), size_t(screen->GetName().length())) : std::string();
    }
    // Frames until the named screen is current and active; false after two
    // seconds.
    bool UntilActive(const char* name)
    {
        // The state is tested before a frame is run, so a screen that is already active costs no
        // frame. Being current is not enough, because a screen can be current while it is still
        // opening. The pause layer must exist.
        for (int i = 0; i < 120; ++i) {
            const GUI::cGUIScreen* screen = Pause()->GetCurrentScreen();
            if (screen && screen->GetName() == Qv::PureString(name) &&
                screen->GetState() == GUI::cGUIScreen::StateActive)
                return true;
            m_Driver->frame();
        }
        return false;
    }
    bool UntilClosed()
    {
        // The limit is 120 frames, as in UntilActive. The layer is asked once more after the loop,
        // so a menu that closes on the last frame still counts as closed.
        for (int i = 0; i < 120 && Pause()->IsActive(); ++i)
            m_Driver->frame();
        return !Pause()->IsActive();
    }
    // Counts the recorded calls that equal the given name exactly. The record is shared and keeps
    // growing, so a test clears it just before the step it wants to count.
    static int Recorded(const char* call)
    {
        int n = 0;
        for (const Qv::String& recorded : zztest::recordedCalls())
            n += recorded == Qv::PureString(call) ? 1 : 0;
        return n;
    }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    // The driver is handed this object in Start. The fixture only borrows it and does not delete
    // it.
    cGUIPauseMenuObject* m_Menu = nullptr;
    PlatformLib::EventHandler<void()> m_Activated;
    PlatformLib::EventHandler<void()> m_Deactivated;
    int activatedEvents = 0;
    int deactivatedEvents = 0;
};

TEST_F(PauseMenuObjectTest, FindsItsLayersAndShowsTheInGameGUIOnceReady)
{
    Start("pm_menu.cfg");
    EXPECT_TRUE(m_Menu->IsGUIReady());
    EXPECT_EQ(m_Menu->GetPauseScreenLayer(), Pause());
    ASSERT_NE(InGame(), nullptr);
    // The menu hands out the interface object inside the stub layer, not the layer itself.
    EXPECT_EQ(m_Menu->GetInGameInterface(), &InGame()->m_InGame);
    ASSERT_NE(m_Menu->GetSkinOnlyScreen(), nullptr);
    EXPECT_EQ(m_Menu->GetSkinOnlyScreen()->GetName(), Qv::PureString("SkinOnlyScreen"));
    EXPECT_TRUE(InGame()->m_Active);
    EXPECT_EQ(activatedEvents, 0) << "postInitialize ran before the test listened";
    EXPECT_FALSE(m_Menu->IsPauseMenuActive());
    EXPECT_FALSE(m_Menu->IsTablePaused());
    EXPECT_TRUE(m_Menu->RenderTable());
    EXPECT_TRUE(m_Menu->IsActive());
}

// Each game mode's pause screen; the in-game GUI is handed over both ways,
// one frame after the menu comes and goes, with the environment's events.
TEST_F(PauseMenuObjectTest, EachGameModeOpensItsPauseScreen)
{
    Start("pm_menu.cfg");
    const struct {
        int mode;
        // Mode -1 and mode 1 have screens of their own. Modes 0 and 2 both lead to PauseScreen,
        // which shows it to be the screen for more than one mode.
        const char* screen;
    } cases[] = {{-1, "SSPauseScreen"}, {1, "MultiPauseScreen"}, {0, "PauseScreen"}, {2, "PauseScreen"}};
    for (const auto& c : cases) {
        // A new recorder for each round keeps the sounds of earlier rounds out, so exactly one
        // sound per pause can be expected.
        zzgui::RecordingMenuSounds sounds;
        zztest::clearRecordedCalls();
        // The flush counter is not reset between rounds, so its value is taken before the pause
        // and one more is expected after it.
        const int flushes = cMetricStat::Get().flushes;
        activatedEvents = deactivatedEvents = 0;
        m_Menu->SetGameMode(c.mode);
        m_Menu->OnPause();
        ASSERT_TRUE(UntilActive(c.screen)) << c.mode;
        // The in-game GUI follows on the next frame.
        m_Driver->frame();
        EXPECT_TRUE(m_Menu->IsPauseMenuActive()) << c.mode;
        EXPECT_TRUE(m_Menu->IsTablePaused()) << c.mode;
        EXPECT_FALSE(m_Menu->RenderTable()) << c.mode;
        EXPECT_FALSE(InGame()->m_Active) << c.mode;
        EXPECT_EQ(deactivatedEvents, 1) << c.mode;
        EXPECT_EQ(activatedEvents, 0) << c.mode;
        EXPECT_EQ(sounds.plays, std::vector<std::string>{"gomb_megnyomas"}) << c.mode;
        EXPECT_EQ(Recorded("cZoruzozPauseGameEvent"), 1) << c.mode;
        EXPECT_EQ(cMetricStat::Get().flushes, flushes + 1) << c.mode;

        m_Menu->OnDeactivatePauseMenu();
        ASSERT_TRUE(UntilClosed()) << c.mode;
        // The in-game GUI comes back one frame after the layer has closed, so checking straight
        // after UntilClosed would be too early.
        m_Driver->frame();
        EXPECT_FALSE(m_Menu->IsPauseMenuActive()) << c.mode;
        EXPECT_TRUE(InGame()->m_Active) << c.mode;
        EXPECT_EQ(activatedEvents, 1) << c.mode;
        // The count is still 1 from the opening: closing the menu raises the activation event and
        // no second deactivation.
        EXPECT_EQ(deactivatedEvents, 1) << c.mode;
    }
}

TEST_F(PauseMenuObjectTest, PausingWhileTheMenuIsUpGoesToTheScreenAsAnEntryPoint)
{
    Start("pm_menu.cfg");
    m_Menu->OnPause();
    ASSERT_TRUE(UntilActive("PauseScreen"));
    // Going forward stacks the second screen on the first, which gives the depth of 2 checked
    // below. Without that depth, the later count of 1 would not show that the stack was replaced.
    Pause()->NavForward(Qv::PureString("MultiPauseScreen"), 0, 0);
    ASSERT_TRUE(UntilActive("MultiPauseScreen"));
    ASSERT_EQ(Pause()->GetStack().getCount(), 2);
    m_Menu->OnPauseToAvatar();
    ASSERT_TRUE(UntilActive("AvatarScreen"));
    // The screen is the entry point now: the only one on the stack.
    EXPECT_EQ(Pause()->GetStack().getCount(), 1);
    EXPECT_TRUE(m_Menu->IsPauseMenuActive());
}

TEST_F(PauseMenuObjectTest, TheSkinOnlyScreenAndTheTableBehindKeepTheTableRunning)
{
    Start("pm_menu.cfg");
    m_Menu->Activate(Qv::PureString("SkinOnlyScreen"), 0);
    ASSERT_TRUE(UntilActive("SkinOnlyScreen"));
    // The in-game GUI would be handed over a frame after the screen opens. These frames give a
    // wrong hand-over time to happen before the checks that nothing changed.
    m_Driver->frames(2);
    EXPECT_FALSE(m_Menu->IsPauseMenuActive());
    EXPECT_FALSE(m_Menu->IsTablePaused());
    EXPECT_TRUE(m_Menu->RenderTable());
    EXPECT_TRUE(InGame()->m_Active);
    EXPECT_EQ(deactivatedEvents, 0);
    m_Menu->OnDeactivatePauseMenu();
    ASSERT_TRUE(UntilClosed());

    // With this set, the menu counts as active but neither pauses the table nor stops its drawing.
    // IsPauseMenuActive and IsTablePaused therefore have to be asked separately.
    m_Menu->SetRenderTableBehind(true);
    m_Menu->OnPause();
    ASSERT_TRUE(UntilActive("PauseScreen"));
    EXPECT_TRUE(m_Menu->IsPauseMenuActive());
    EXPECT_FALSE(m_Menu->IsTablePaused());
    EXPECT_TRUE(m_Menu->RenderTable());
    // The in-game GUI decides while no menu is up.
    m_Menu->OnDeactivatePauseMenu();
    ASSERT_TRUE(UntilClosed());
    // With the menu closed, RenderTable passes on the in-game GUI's own answer. Turning that
    // answer to false shows that the result is not a fixed true.
    InGame()->m_DefaultTableRender = false;
    EXPECT_FALSE(m_Menu->RenderTable());
}

TEST_F(PauseMenuObjectTest, TheRenderFlagsFollowTheMenuAndAnOpenBox)
{
    Start("pm_menu.cfg");
    // The idle value is 0x0001. An open box adds 0x2000, giving 0x2001, and the pause menu adds
    // 0x1004, so both together give 0x3005. Once the box is answered 0x1005 is left, and closing
    // the menu brings back 0x0001. Each part comes and goes without disturbing the other.
    EXPECT_EQ(m_Menu->GetRenderTargetFlags(), 0x0001u);
    auto* box = new cGUIMsgBoxProcess(Qv::PureString("MBOK"), 0, 1, 0);
    box->AddFunction(Qv::PureString("MBOK"), 0);
    auto* boxes = dynamic_cast<cFakeMsgBoxLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Boxes")).get());
    ASSERT_NE(boxes, nullptr);
    // The box is shown by the frame loop, not by its constructor, so the test runs up to 60 frames
    // until the fake layer reports it.
    for (int i = 0; i < 60 && !boxes->m_Shown; ++i)
        m_Driver->frame();
    ASSERT_TRUE(boxes->m_Shown);
    EXPECT_EQ(m_Menu->GetRenderTargetFlags(), 0x2001u);
    m_Menu->OnPause();
    ASSERT_TRUE(UntilActive("PauseScreen"));
    EXPECT_EQ(m_Menu->GetRenderTargetFlags(), 0x3005u);
    boxes->Answer(0);
    // An answer takes effect over the following frames, so the flags are read only once no box is
    // active.
    for (int i = 0; i < 60 && cGUIMsgBoxHandler::IsAnyActive(); ++i)
        m_Driver->frame();
    EXPECT_EQ(m_Menu->GetRenderTargetFlags(), 0x1005u);
    m_Menu->OnDeactivatePauseMenu();
    ASSERT_TRUE(UntilClosed());
    EXPECT_EQ(m_Menu->GetRenderTargetFlags(), 0x0001u);
}

TEST_F(PauseMenuObjectTest, LeavingShowsTheLoadingScreenWithANewMainMenuOnce)
{
    Start("pm_menu.cfg");
    m_Menu->OnPause();
    ASSERT_TRUE(UntilActive("PauseScreen"));
    // Clearing here means that only exit events from the two requests below are counted.
    zztest::clearRecordedCalls();
    m_Menu->ChangeToMainMenu();
    ASSERT_TRUE(UntilActive("LoadingScreen"));
    // The table asks every frame until the flow changes: one way out.
    m_Menu->ChangeToMainMenu();
    m_Driver->frames(2);
    auto* loading = dynamic_cast<cHoldingLoadingScreen*>(Pause()->GetScreenByName(Qv::PureString("LoadingScreen"))
                                                             ->GetHandler());
    ASSERT_NE(loading, nullptr);
    // A single entry shows that the second request did not activate the loading screen again, and
    // 3 is the flag value it was activated with.
    EXPECT_EQ(loading->activations, std::vector<int>{3});
    // The cast also checks that the object waiting in the loading screen is the main menu's flow
    // object, and not merely that some object is there.
    auto* next = dynamic_cast<cGUIMainMenuGameFlowObject*>(loading->GetGFObject());
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->LoadsItself());
    ASSERT_NE(next->GetMenu(), nullptr);
    EXPECT_FALSE(next->GetMenu()->IsFirstStart());
    EXPECT_EQ(Recorded("cZoruzozExitSessionEvent"), 1);
}

TEST_F(PauseMenuObjectTest, NoticesAndTheTableGUIGoToTheInGameGUI)
{
    Start("pm_menu.cfg");
    cStubInGameLayer& inGame = *InGame();
    // The array has no terminator, so the length of 3 has to be passed with it.
    const Qv::u16 text[] = {'G', 'o', '!'};
    m_Menu->SetNotify(Qv::PureUcs2(text, 3));
    m_Menu->ResetNotify();
    m_Menu->OnResetTable();
    EXPECT_EQ(inGame.m_Notices, std::vector<std::string>{"Go!"});
    EXPECT_EQ(inGame.m_NotifyResets, 1);
    EXPECT_EQ(inGame.m_TableResets, 1);
    // The two answers are opposite in each round. If the menu mixed up the two questions, or gave
    // a fixed answer, a round would fail.
    for (bool ready : {true, false}) {
        inGame.m_NotifyReady = ready;
        inGame.m_CounterActive = !ready;
        EXPECT_EQ(m_Menu->IsNotifyWindowRdy(), ready);
        EXPECT_EQ(m_Menu->IsNotifyCounterActive(), !ready);
    }
    m_Menu->HideTableGUI();
    EXPECT_FALSE(inGame.m_Shown);
    m_Menu->ShowTableGUI();
    EXPECT_TRUE(inGame.m_Shown);
}

// The pause screen's Resume closes the menu, its Home shortcut leaves
// the table.
TEST_F(PauseMenuObjectTest, ThePauseScreensButtonsResumeOrLeave)
{
    Start("pm_menu.cfg");
    // Makes this menu the current one for the pause screen's buttons. It is set back to null at
    // the end of the test, because the menu does not live past the fixture's teardown.
    cTablePauseMenuInterface::SetCurrent(m_Menu);
    m_Menu->OnPause();
    ASSERT_TRUE(UntilActive("PauseScreen"));
    auto* screen = dynamic_cast<cPauseScreen*>(Pause()->GetScreenByName(Qv::PureString("PauseScreen"))->GetHandler());
    ASSERT_NE(screen, nullptr);
    screen->OnComponentEvent(0, cPauseScreen::ResumeId);
    ASSERT_TRUE(UntilClosed());
    EXPECT_FALSE(m_Menu->IsPauseMenuActive());

    // Home leaves the running game (none in progress: no question).
    struct IdleTable : cRunningTableGame {
        // The table registers itself for as long as it is in scope, so the global pointer is
        // cleared when the test ends and does not reach the next one.
        IdleTable() { Set(this); }
        ~IdleTable() override { Set(nullptr); }
        int GetRunningGameType() const override { return 0; }
        bool HasActiveBooster() const override { return false; }
        bool HasPlayTable() const override { return true; }
        bool IsGameInProgress() const override { return false; }
        bool HasTableGuideState() const override { return false; }
    } table;
    // The menu was closed by Resume and has to be opened again. The screen handler fetched earlier
    // belongs to the same layer and is used again.
    m_Menu->OnPause();
    ASSERT_TRUE(UntilActive("PauseScreen"));
    zztest::clearRecordedCalls();
    screen->OnComponentEvent(1, cPauseScreen::HomeShortcutId);
    // Leaving would take a few frames to show, so the test waits before it checks that event 1
    // changed nothing. Event 0 on the same component then leaves.
    m_Driver->frames(3);
    EXPECT_EQ(Current(), "PauseScreen") << "only a click leaves";
    screen->OnComponentEvent(0, cPauseScreen::HomeShortcutId);
    EXPECT_TRUE(UntilActive("LoadingScreen"));
    EXPECT_EQ(Recorded("cZoruzozExitSessionEvent"), 1);
    cTablePauseMenuInterface::SetCurrent(nullptr);
}

// Without its layers it answers as if nothing were over the table, and
// pausing opens nothing (said once).
TEST_F(PauseMenuObjectTest, WithoutItsLayersNothingPausesAndNoNoticeIsShown)
{
    // The capture has to exist before Start, since the message about the missing layer is logged
    // during creation.
    zztest::LogCapture log(GUI::log_gui);
    Start("pm_bare.cfg");
    EXPECT_TRUE(m_Menu->IsGUIReady());
    EXPECT_EQ(log.count("pause menu: pm_bare.cfg defines no main screen layer"), 0)
        << "the file name is the pause menu's own";
    EXPECT_EQ(log.count("pause menu: pause_menu.cfg defines no main screen layer"), 1);
    EXPECT_EQ(m_Menu->GetInGameInterface(), nullptr);
    m_Menu->OnPause();
    m_Menu->OnPauseToAvatar();
    m_Driver->frames(3);
    EXPECT_FALSE(m_Menu->IsPauseMenuActive());
    EXPECT_FALSE(m_Menu->IsTablePaused());
    EXPECT_TRUE(m_Menu->RenderTable());
    EXPECT_FALSE(m_Menu->IsNotifyWindowRdy());
    EXPECT_FALSE(m_Menu->IsNotifyCounterActive());
    const Qv::u16 text[] = {'x'};
    // This call and those after it have no in-game GUI or pause layer to go to. They must return
    // without touching a null layer, and no notice is kept for later.
    m_Menu->SetNotify(Qv::PureUcs2(text, 1));
    m_Menu->ResetNotify();
    m_Menu->OnResetTable();
    m_Menu->HideTableGUI();
    m_Menu->OnDeactivatePauseMenu();
    EXPECT_EQ(m_Menu->GetRenderTargetFlags(), 0x0001u);
    // The total is still 1 at the end, so neither the two pause requests nor the forwarded calls
    // logged the message again.
    EXPECT_EQ(log.count("pause menu:"), 1);
}

} // namespace

namespace {
// A running table game whose pause menu is the menu object under test.
class PausedTableGame : public cRunningTableGame {
public:
    // The running game is registered for the life of this object, which is how the screen under
    // test finds both the game and its pause menu. The menu is borrowed and must outlive this
    // object.
    explicit PausedTableGame(cGUIPauseMenuObject* menu) : m_Menu(menu) { Set(this); }
    ~PausedTableGame() override { Set(nullptr); }
    int GetRunningGameType() const override { return 0; }
    bool HasActiveBooster() const override { return false; }
    bool HasPlayTable() const override { return true; }
    bool IsGameInProgress() const override { return true; }
    bool HasTableGuideState() const override { return false; }
    cGUIPauseMenuObject* GetRunningPauseMenu() override { return m_Menu; }
    void OpenRunningOperatorMenu() override { ++opened; }
    cGUIPauseMenuObject* m_Menu;
    int opened = 0;
};
} // namespace

// The menu screens' way to the operator menu closes the pause menu; the
// table guide hides the in-game GUI while it runs.
TEST_F(PauseMenuObjectTest, TheOperatorMenuAndTheGuideFromAMenuScreen)
{
    Start("pm_menu.cfg");
    PausedTableGame game(m_Menu);
    // This screen belongs to no layer. It reaches the menu only through the registered running
    // game.
    cDelayedActivationScreen screen;
    m_Menu->SetGameMode(0);
    m_Menu->OnPause();
    ASSERT_TRUE(UntilActive("PauseScreen"));
    screen.StartOpMenu();
    // The operator menu is opened within the call, before another frame runs, while the pause menu
    // needs frames to close.
    EXPECT_EQ(game.opened, 1);
    ASSERT_TRUE(UntilClosed());
    m_Driver->frame();
    EXPECT_FALSE(m_Menu->IsPauseMenuActive());

    // The pause menu is already closed here, so hiding the in-game GUI is the guide's doing and
    // not left over from the pause.
    screen.StartTableGuide();
    m_Driver->frames(2);
    EXPECT_FALSE(InGame()->m_Shown);
    screen.StopTableGuide();
    m_Driver->frames(2);
    EXPECT_TRUE(InGame()->m_Shown);
}

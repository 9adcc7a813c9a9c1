// The main menu's root screen on the program's own movie: the active table
// at the entry point, the root-screen events, the top row by system
// version, where each button leads (the leaderboards after a sign-in, the
// store only online), and the connection check's states with and without
// an owned base table.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "Process/MEK/KORDeepLinkProcess.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/QGSOnlineOperationBaseProcess.h"
#include "support/callrecord.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/MEK/KORTableCollectionScreen.h"
#include "TOV_GUI/Screens/ZIR2/PauseScreen.h"
#include "net.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenfixtures.h"
#include "support/msgbox/msgboxfake.h"
#include "support/online/fakeonlineservices.h"
#include "table_info_holder.h"
#include "producttestkit.h"

namespace {

// Reads the file in binary, so line endings arrive unchanged. A file that cannot be opened yields
// an empty string rather than an error here.
std::string ReadSource(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The root screen has its real handler; the five target screens share its movie but use a plain
// fixture handler, because the tests only check which screen becomes active. The screen names must
// match those the root screen activates, and "Boxes" and "Screens" are looked up by name in Start.
const char* const kRootMenu = R"(
Boxes = { Class = cFakeMsgBoxLayer Priority = 100 }
Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler }
  KORTableCollectionScreen = { Movie = kor_root_screen.cfg Handler = { Class = cKORTableCollectionScreen } }
  OptionsScreen = { Movie = kor_root_screen.cfg Handler = { Class = cDelayedActivationScreen } }
  TrophyScreen = { Movie = kor_root_screen.cfg Handler = { Class = cDelayedActivationScreen } }
  LBScreen = { Movie = kor_root_screen.cfg Handler = { Class = cDelayedActivationScreen } }
  HelpScreen = { Movie = kor_root_screen.cfg Handler = { Class = cDelayedActivationScreen } }
  KORStoreScreen = { Movie = kor_root_screen.cfg Handler = { Class = cDelayedActivationScreen } }
}
)";

// The root-screen events with their reasons.
struct RootListener {
    // Both delegates keep the address of this object, so a listener must stay where it was built.
    // It hears only what is sent after its construction, which is why tests create it before the
    // opening they want to observe.
    RootListener()
    {
        opened.Register(cTOVMainMenuRootScreenOpened::s_ClassRTI.GetEvent(),
                        Qv::Delegate<void(cObjectPtr)>::create<&RootListener::Opened>(this));
        closed.Register(cTOVMainMenuRootScreenClosed::s_ClassRTI.GetEvent(),
                        Qv::Delegate<void(cObjectPtr)>::create<&RootListener::Closed>(this));
    }
    void Opened(cObjectPtr o)
    {
        // The cast is unchecked and relies on this method being registered for this one event
        // class only.
        heard.push_back("opened " + std::to_string(static_cast<cTOVMainMenuRootScreenOpened*>(o.m_Object)->m_Reason));
    }
    void Closed(cObjectPtr o)
    {
        heard.push_back("closed " + std::to_string(static_cast<cTOVMainMenuRootScreenClosed*>(o.m_Object)->m_Reason));
    }
    PlatformLib::EventHandler<void(cObjectPtr)> opened;
    PlatformLib::EventHandler<void(cObjectPtr)> closed;
    // Both events append to the same list, so it also proves the order in which they came.
    std::vector<std::string> heard;
};

class RootScreenTest : public ::testing::Test {
protected:
    // Builds and writes the GUI data on the first call and hands the same object to later tests.
    // It is never deleted. The lambda returns a value, so it can only use EXPECT_TRUE, as
    // ASSERT_TRUE needs a function returning void.
    static zzgui::GuiPackages& Packages()
    {
        static zzgui::GuiPackages* packages = [] {
            zzgui::useScreenFixtures();
            auto* p = new zzgui::GuiPackages;
            zzgui::addProgramGui(*p, std::string(ZZ_PROGRAM_DATA_DIR) + "gui/");
            p->config["kor_root_screen.cfg"] = ReadSource(std::string(ZZ_GUI_SOURCE_DIR) + "configs/kor_root_screen.cfg");
            p->config["kor_root_menu.cfg"] = kRootMenu;
            EXPECT_TRUE(p->write());
            return p;
        }();
        return *packages;
    }

    // The table list, the active table and the string table are globals that outlive a test, so
    // each test begins with no tables, no active table (-1) and a fresh string table. Internet is
    // on by default here; the store route depends on that.
    void SetUp() override
    {
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        gActiveTableID = -1;
        StringTable::createInstance();
        m_Online.SetInternet(true);
        zztest::clearRecordedCalls();
    }
    // The driver goes first, while the string table and the table list it ran with still exist.
    // The rest undoes what single tests change: the version test ends on 5.1, and the leaderboard
    // test leaves a signed-in user.
    void TearDown() override
    {
        m_Driver.reset();
        sPauseMenuPlatform::Get().systemVersion = 6.0f;
        net.m_GameServerUser.SetInvalid();
        gQANGameServer.m_State = 0;
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        gActiveTableID = -1;
        StringTable::destroyInstance();
    }

    void Start()
    {
        // The boxes' channels of an earlier driver's run are over: a new
        // handler starts its own.
        delete cGUIMsgBoxHandler::GetIfCreated();
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        auto* menu = new zzgui::TestMenuObject;
        // The result is kept and asserted only after the driver has been given the menu, since a
        // failing ASSERT returns from Start at once.
        const bool created = menu->CreateFrom(Qv::PureString("kor_root_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        // The casts give null for a missing layer as well as for one of another class, so the two
        // asserts below cover both mistakes in the menu text.
        m_Screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        m_Boxes = dynamic_cast<cFakeMsgBoxLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Boxes")).get());
        ASSERT_NE(m_Screens, nullptr);
        ASSERT_NE(m_Boxes, nullptr);
    }
    // The parameter comes back as the reason in the opened event: Activate with 128 is heard as
    // "opened 128".
    void OpenRoot(int param)
    {
        m_Screens->Activate(Qv::PureString("KORTableCollectionScreen"), param);
        ASSERT_TRUE(Until("KORTableCollectionScreen"));
    }
    // Steps frames until the named screen is both current and fully active; being current is not
    // enough while it is still opening. The check comes before the frame, so a screen that is
    // already active costs no frame. The limit of 200 turns a screen that never arrives into a
    // false result instead of an endless loop.
    bool Until(const char* name)
    {
        for (int i = 0; i < 200; ++i) {
            GUI::cGUIScreen* current = m_Screens->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                return true;
            m_Driver->frame();
        }
        return false;
    }
    // Finds the handler by screen name, so it does not depend on which screen is current. Tests
    // call its OnComponentEvent directly instead of simulating a press in the movie.
    cKORTableCollectionScreen* Root() const
    {
        GUI::cGUIScreen* screen = m_Screens->GetScreenByName(Qv::PureString("KORTableCollectionScreen"));
        return screen ? dynamic_cast<cKORTableCollectionScreen*>(screen->GetHandler()) : nullptr;
    }
    std::string Current() const
    {
        GUI::cGUIScreen* current = m_Screens->GetCurrentScreen();
        return current ? std::string(current->GetName().chars(), size_t(current->GetName().length())) : "";
    }

    zztest::FakeOnlineServices m_Online;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    // Borrowed from the running GUI and looked up again by each Start; not to be used once the
    // driver has been reset.
    cTOVScreenLayer* m_Screens = nullptr;
    cFakeMsgBoxLayer* m_Boxes = nullptr;
};

TEST_F(RootScreenTest, TheEntryPointMakesTableTwoActiveAndTellsTheRootIsOpen)
{
    Start();
    RootListener root;
    // Neither the -1 from SetUp nor the expected 2, so the 2 below can only come from opening the
    // screen.
    gActiveTableID = 3;
    OpenRoot(128);
    EXPECT_EQ(gActiveTableID, 2);
    EXPECT_EQ(root.heard, std::vector<std::string>{"opened 128"});
    // The root screen makes the deep-link process, which runs from then on.
    ASSERT_NE(cKORDeepLinkProcess::GetIfCreated(), nullptr);
    EXPECT_FALSE(cKORDeepLinkProcess::GetIfCreated()->IsEnded());

    // A later visit keeps the active table.
    root.heard.clear();
    Root()->OnComponentEvent(0, cKORTableCollectionScreen::IdOptions);
    ASSERT_TRUE(Until("OptionsScreen"));
    // One departure is heard as two closed events, first with reason 0 and then with the 128 the
    // screen was opened with. The list was cleared above, so the earlier opening is not in it.
    EXPECT_EQ(root.heard, (std::vector<std::string>{"closed 0", "closed 128"}));
    // Set to 3 again, because a 2 could not be told apart from the entry point choosing table two
    // once more.
    gActiveTableID = 3;
    m_Screens->NavBack(1, 0, 0);
    ASSERT_TRUE(Until("KORTableCollectionScreen"));
    EXPECT_EQ(gActiveTableID, 3);
}

// The main menu wears the active table's skin from its first opening on,
// as it does when it comes back from a game of that table.
TEST_F(RootScreenTest, TheRootAsksForTheSkinOfTheActiveTable)
{
    // Both tables get the same state, so the active id is the only thing that differs between the
    // two requests.
    for (int id : {2, 3})
        gTableInfoHolder.GetCreateTableInfo(id)->state = 6;
    gGUISkinHandler.Initialize(Qv::PureString("no_such_skin_handlers.cfg"));
    Start();
    OpenRoot(128);
    // SetUp left no active table; opening with 128 makes table 2 active, and the requested skin
    // must already follow that choice rather than the value from before.
    EXPECT_EQ(gGUISkinHandler.GetRequestedSkin(), 2);
    Root()->OnComponentEvent(0, cKORTableCollectionScreen::IdOptions);
    ASSERT_TRUE(Until("OptionsScreen"));
    gActiveTableID = 3;
    m_Screens->NavBack(1, 0, 0);
    ASSERT_TRUE(Until("KORTableCollectionScreen"));
    EXPECT_EQ(gGUISkinHandler.GetRequestedSkin(), 3);
    // The skin handler is a global that TearDown does not touch, so the test that initialized it
    // also shuts it down.
    gGUISkinHandler.Shutdown();
}

TEST_F(RootScreenTest, TheTopRowHasTheDashboardFromVersionSix)
{
    for (float version : {6.0f, 5.1f}) {
        SCOPED_TRACE(version);
        // Set before Start, so the menu is built and opened under this version.
        sPauseMenuPlatform::Get().systemVersion = version;
        Start();
        OpenRoot(128);
        cKORTableCollectionScreen* root = Root();
        ASSERT_NE(root, nullptr);
        int row = 0;
        // Each button that exists adds one: 6.0 must give 5 and 5.1 must give 4.
        for (int id : {256, 259, 257, 258, 260})
            row += root->GetButton(id) != nullptr;
        EXPECT_EQ(row, version >= 6.0f ? 5 : 4);
        ASSERT_NE(root->GetButtonArea(), nullptr);
        EXPECT_NE(root->GetButton(cKORTableCollectionScreen::IdStore), nullptr);
        // This movie has no cross promotion: no button, and the catalogue's
        // changes change nothing.
        EXPECT_EQ(root->GetButton(cKORTableCollectionScreen::IdPromotion), nullptr);
        gTableInfoHolder.OnTablesChanged();
        // Start builds the new driver before the assignment destroys the old one, so without this
        // reset two drivers would exist at once in the second round.
        m_Driver.reset();
    }
}

TEST_F(RootScreenTest, TheButtonsLeadToTheirScreens)
{
    Start();
    OpenRoot(128);
    // The leaderboards are left out because they need a sign-in first and have their own test. The
    // store is reached directly only because SetUp turned the internet on.
    const struct {
        int id;
        const char* screen;
    } routes[] = {{256, "OptionsScreen"}, {257, "TrophyScreen"}, {259, "HelpScreen"}, {264, "KORStoreScreen"}};
    for (const auto& route : routes) {
        SCOPED_TRACE(route.screen);
        Root()->OnComponentEvent(0, route.id);
        ASSERT_TRUE(Until(route.screen));
        m_Screens->NavBack(1, 0, 0);
        ASSERT_TRUE(Until("KORTableCollectionScreen"));
    }
    // Other events and ids change nothing.
    for (auto [event, id] : {std::pair{1, 256}, std::pair{0, 265}, std::pair{0, 999}}) {
        // The first pair is a valid button id with an event other than 0; the other two are event
        // 0 with ids that lead nowhere. The five frames give a wrongly started change of screen or
        // a box time to show.
        Root()->OnComponentEvent(event, id);
        m_Driver->frames(5);
        EXPECT_EQ(Current(), "KORTableCollectionScreen");
        EXPECT_FALSE(m_Boxes->m_Shown);
    }
}

TEST_F(RootScreenTest, TheLeaderboardsWaitForASuccessfulSignIn)
{
    Start();
    OpenRoot(128);
    // Signed out: only after the sign-in, and not after a failed one.
    Root()->OnComponentEvent(0, cKORTableCollectionScreen::IdLeaderboards);
    m_Driver->frames(5);
    EXPECT_EQ(Current(), "KORTableCollectionScreen");
    // The press started exactly one online operation, and it stays open until the test finishes
    // it.
    ASSERT_EQ(m_Online.Started().size(), 1u);
    m_Online.FinishAll(false);
    m_Driver->frames(5);
    EXPECT_EQ(Current(), "KORTableCollectionScreen");
    // The failed sign-in must not leave the request pending, so a second press is needed to ask
    // again.
    Root()->OnComponentEvent(0, cKORTableCollectionScreen::IdLeaderboards);
    m_Online.FinishAll(true);
    ASSERT_TRUE(Until("LBScreen"));
    m_Screens->NavBack(1, 0, 0);
    ASSERT_TRUE(Until("KORTableCollectionScreen"));
    // Signed in: at once.
    net.m_GameServerUser = PlatformLib::OnlineID(Qv::PureString("7"), 7);
    Root()->OnComponentEvent(0, cKORTableCollectionScreen::IdLeaderboards);
    // The operations finished above are gone from this list, so an empty list means that this
    // press started no new sign-in.
    EXPECT_TRUE(m_Online.Started().empty());
    ASSERT_TRUE(Until("LBScreen"));
}

// --- The connection check, step by step on a screen of its own ---------------

// A connection that ends when told, with or without an error, and that may
// have shown its own error.
class FakeConnect : public cQGSOnlineOperationBaseProcess {
public:
    FakeConnect() : cQGSOnlineOperationBaseProcess(Qv::PureString("FakeConnect"), Config()) {}
    static sConfig Config()
    {
        sConfig config;
        config.NoWaitMsgBox = true;
        config.NoErrorMsgBox = true;
        config.Silent = true;
        return config;
    }
    // Asked while the process runs; returning true ends it. Until a test sets done, the screen
    // stays in its waiting state.
    bool OnWork(double) override { return done; }
    bool done = false;
};

struct ConnectRecord {
    // One entry for each connection made, in order, so the length shows how often the screen
    // connected and the values show at which level.
    std::vector<int> levels;
    PlatformLib::PPtr<FakeConnect> last;
};
// The factory lambda captures nothing and so cannot reach the fixture; this static record is how
// the tests get at the processes it makes.
ConnectRecord& Connects()
{
    static ConnectRecord record;
    return record;
}

// Steps a root screen object without menu or movie. The check states seen below are 0 waiting for
// the next round, 1 looking at internet and tables, 2 looking at the game server, 3 waiting on the
// go-online box, 4 waiting for a connection and 5 waiting on the failed-connection box.
class ConnectionCheckTest : public MsgBoxFixture {
protected:
    void SetUp() override
    {
        MsgBoxFixture::SetUp();
        // The factory is shared by every screen object, so the previous one is kept and put back
        // in TearDown.
        m_SavedFactory = cKORTableCollectionScreen::ConnectFactory();
        cKORTableCollectionScreen::ConnectFactory() =
            [](const cTOVConnectToQGSProcess::sConfig& config) -> PlatformLib::Process* {
            EXPECT_TRUE(config.NoWaitMsgBox && config.NoErrorMsgBox && config.Silent && !config.ErrorBreaksSilence);
            EXPECT_EQ(config.UserID, ~Qv::u64(0));
            Connects().levels.push_back(config.ConnectionLevel);
            Connects().last = PlatformLib::PPtr<FakeConnect>(new FakeConnect);
            return Connects().last.Get();
        };
        Connects() = ConnectRecord();
        // This flag is static and turns false after the first reconnection, so without the reset
        // the outcome would depend on which test ran before.
        cKORTableCollectionScreen::m_SignInOrConnect = true;
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        m_Online.SetInternet(true);
        // With the server in state 4 the check finds nothing to do. Tests that want a connection
        // set 0 instead.
        gQANGameServer.m_State = 4;
    }
    void TearDown() override
    {
        m_Screen.reset();
        Connects() = ConnectRecord();
        cKORTableCollectionScreen::ConnectFactory() = m_SavedFactory;
        cKORTableCollectionScreen::m_SignInOrConnect = true;
        gQANGameServer.m_State = 0;
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        MsgBoxFixture::TearDown();
    }

    // Frames of the processes and the box layer with the screen's check
    // stepped by dt each; the states the check passed through.
    std::vector<int> Run(int frames, float dt = 1.0f)
    {
        // A state is recorded only when it differs from the one before, so frames 0, 0, 1, 2, 0
        // give {0, 1, 2, 0}. The first entry is the state after the first step, not the one before
        // it.
        std::vector<int> states;
        for (int i = 0; i < frames; ++i) {
            m_Screen->OnUpdate(dt);
            Frame();
            if (states.empty() || states.back() != m_Screen->GetCheckState())
                states.push_back(m_Screen->GetCheckState());
        }
        return states;
    }
    void OwnBaseTable()
    {
        cTableInfoBase* table = gTableInfoHolder.GetCreateTableInfo(2).get();
        table->state = cTableInfoBase::kInstalled;
        table->owned = true;
    }

    zztest::FakeOnlineServices m_Online;
    // Built together with the fixture, before SetUp runs, so its constructor cannot see the
    // replaced factory or the reset flag.
    std::unique_ptr<cKORTableCollectionScreen> m_Screen = std::make_unique<cKORTableCollectionScreen>();
    cKORTableCollectionScreen::tConnectFactory m_SavedFactory = nullptr;
};

TEST_F(ConnectionCheckTest, SignedInItChecksEveryThreeSecondsAndOpensNothing)
{
    // With one second a frame, the third frame reaches the three-second mark and enters 1, the
    // fourth enters 2 and the fifth returns to 0. Two more seconds are too short for a second
    // round.
    EXPECT_EQ(Run(7, 1.0f), (std::vector<int>{0, 1, 2, 0}));
    EXPECT_TRUE(Connects().levels.empty());
    EXPECT_FALSE(m_Layer->m_Shown);
    EXPECT_FALSE(m_Screen->GetMsgBox());
}

TEST_F(ConnectionCheckTest, OfflineWithoutAnOwnedTableAsksToRetryOnceAtATime)
{
    m_Online.SetInternet(false);
    EXPECT_EQ(Run(4), (std::vector<int>{0, 1, 3}));
    ASSERT_TRUE(m_Layer->m_Shown);
    EXPECT_EQ(m_Layer->m_Text, "GO_ONLINE");
    EXPECT_EQ(m_Layer->m_Buttons, std::vector<std::string>{"MBRETRY:0"});
    // It waits on the box: no second box.
    const auto box = m_Screen->GetMsgBox();
    Run(10);
    EXPECT_EQ(m_Screen->GetCheckState(), 3);
    EXPECT_EQ(m_Screen->GetMsgBox(), box);
    // Retry: the tables again, and offline the box again.
    m_Layer->Answer(0);
    // The answer takes effect a step later, hence the leading 3. Retry then goes straight to 1
    // without the three-second wait of state 0.
    EXPECT_EQ(Run(4), (std::vector<int>{3, 1, 3}));
    EXPECT_NE(m_Screen->GetMsgBox(), box);
    Frames(3);
    EXPECT_TRUE(m_Layer->m_Shown);
    m_Layer->Answer(0);
    // Online by now: on to the game server, which signs in.
    m_Online.SetInternet(true);
    EXPECT_EQ(Run(5), (std::vector<int>{3, 1, 2, 0}));
}

TEST_F(ConnectionCheckTest, ABundledTableCountsAsOwnedAndKeepsTheCheckQuietOffline)
{
    cTableInfoBase* table = gTableInfoHolder.GetCreateTableInfo(2).get();
    table->state = cTableInfoBase::kInstalled;
    table->hasLocalData = true;
    // Checks the premise: if the entry were already marked as owned, the local data would prove
    // nothing.
    ASSERT_FALSE(table->owned);
    m_Online.SetInternet(false);
    gQANGameServer.m_State = 0;
    // The same four frames that bring up the box in the offline test without a table.
    Run(4);
    EXPECT_TRUE(m_Screen->HasOwnedBaseTable());
    EXPECT_FALSE(m_Screen->GetMsgBox());
    EXPECT_FALSE(m_Layer->m_Shown);
}

TEST_F(ConnectionCheckTest, TheFirstReconnectionSignsInAndLaterOnesOnlyConnect)
{
    OwnBaseTable();
    gQANGameServer.m_State = 0;
    Run(5);
    // Five one-second frames pass through 0, 0, 1, 2 and 4, so the first connection has just been
    // made, at level 2. The later one is made at level 0.
    ASSERT_EQ(Connects().levels, std::vector<int>{2});
    EXPECT_EQ(m_Screen->GetCheckState(), 4);
    // It ends without a signed-in player: the next reconnection connects.
    Connects().last->done = true;
    Run(2);
    EXPECT_EQ(m_Screen->GetCheckState(), 0);
    EXPECT_FALSE(cKORTableCollectionScreen::m_SignInOrConnect);
    Run(5);
    EXPECT_EQ(Connects().levels, (std::vector<int>{2, 0}));
    // Connected but signed out is then left alone.
    Connects().last->done = true;
    gQANGameServer.m_State = 2;
    // A round takes five frames, so eight leave room for another check that could have connected
    // again.
    Run(8);
    EXPECT_EQ(Connects().levels, (std::vector<int>{2, 0}));
    EXPECT_FALSE(m_Layer->m_Shown);
}

TEST_F(ConnectionCheckTest, AFailedConnectionIsQuietWithAnOwnedTableAndAsksWithoutOne)
{
    struct Case {
        const char* name;
        bool owned;
        // Copied to the process as its mark that the player has already seen the error; the screen
        // then returns to 2 without a box of its own.
        bool errorShown;
        int state;
        bool box;
    };
    const Case cases[] = {
        {"owned table", true, false, 0, false},
        {"no owned table", false, false, 5, true},
        {"no owned table, the process told the player", false, true, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new screen starts its check from 0, whatever state the previous case ended in.
        m_Screen = std::make_unique<cKORTableCollectionScreen>();
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        if (c.owned)
            OwnBaseTable();
        gQANGameServer.m_State = 0;
        Run(5);
        ASSERT_EQ(m_Screen->GetCheckState(), 4);
        FakeConnect& connect = *Connects().last;
        connect.SetError(-21);
        connect.m_ErrorMsgShown = c.errorShown;
        connect.done = true;
        // The state right after the process finished.
        for (int i = 0; i < 5 && m_Screen->GetCheckState() == 4; ++i) {
            // The process runs before the screen here, the reverse of Run, so its end is noticed
            // in the same pass. The zero time step keeps a screen that is back in state 0 from
            // moving on to its next round.
            Frame();
            m_Screen->OnUpdate(0.0f);
        }
        EXPECT_EQ(m_Screen->GetCheckState(), c.state);
        Frames(3);
        EXPECT_EQ(m_Layer->m_Shown && m_Layer->m_Text == "QGS_SIGNIN_ERROR", c.box);
        if (c.box) {
            EXPECT_EQ(m_Layer->m_Buttons, std::vector<std::string>{"MBRETRY:0"});
            m_Layer->Answer(0);
            Frames(3);
            // No OnUpdate has run since the answer, so the box's answer itself moves the state. It
            // returns to 2, the game server step, and not to 1 as the go-online box does.
            EXPECT_EQ(m_Screen->GetCheckState(), 2);
            Frames(4);
        }
    }
}

TEST_F(ConnectionCheckTest, TheStoreWithoutInternetAsksToGoOnline)
{
    m_Online.SetInternet(false);
    // OnUpdate is never called in this test, so the box comes from the button and not from the
    // connection check. The text is the same, but the button is MBOK instead of MBRETRY.
    m_Screen->OnComponentEvent(0, cKORTableCollectionScreen::IdStore);
    Frames(3);
    ASSERT_TRUE(m_Layer->m_Shown);
    EXPECT_EQ(m_Layer->m_Text, "GO_ONLINE");
    EXPECT_EQ(m_Layer->m_Buttons, std::vector<std::string>{"MBOK:0"});
    m_Layer->Answer(0);
    Frames(4);
}

} // namespace

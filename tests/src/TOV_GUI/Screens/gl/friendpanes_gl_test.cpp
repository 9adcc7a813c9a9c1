// The challenge pane, the king pane and the unlock-progress pane drawn
// headless through the frame step on the program's own pane movies, each as
// the screen of a screen layer, against reference images: a friend to beat
// with an arrived avatar, the player as king with the badge, and the unlock
// steps of a table with the first step done and a single game running.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GUI/GUIScreen.h"
#include "Process/FriendsLBInfoHolder.h"
#include "Process/TextureManager.h"
#include "Process/ZoruzozKingInfoHolder.h"
#include "Process/TextureManager.h"
#include "TOV_GUI/EggUnlockProgress.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "TOV_GUI/InfoPane/ChallengePane.h"
#include "TOV_GUI/InfoPane/MEK/KOREggsUnlockProgressPane.h"
#include "TOV_GUI/InfoPane/ZoruzozKingPane.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "base/memoryinputstream.h"
#include "screendrawingkit.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/screenfixtures.h"
#include "support/gui/screenservices.h"
#include "support/testsupport.h"
#include "table_info_holder.h"

namespace {

// The player's online id for the whole fixture: the challenge list's own entry, the king reading
// and the king's avatar use it, so all of them mean the same person.
constexpr long long kOwn = 4711;

using zzscreensgl::readFile;
using zzscreensgl::U;

zzgui::GuiPackages& FriendPanesPackages()
{
    // Built on the first call and kept for the rest of the run, so the tests share one set of
    // written packages.
    static zzgui::GuiPackages* packages = [] {
        zzgui::useScreenFixtures();
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR)) {
            const std::string bytes = readFile(entry.path());
            // Each data file goes into both packages under its bare file name, so it is found
            // whether it is asked for as a configuration or as graphics.
            p->config[entry.path().filename().string()] = bytes;
            p->graphics[entry.path().filename().string()] = bytes;
        }
        // These come after the directory loop, so the source text replaces a data file of the same
        // name. An empty text is reported here by name rather than later as a pane that fails to
        // show.
        for (const char* name : {"friendpane.cfg", "eggpane.cfg"}) {
            p->config[name] = readFile(std::filesystem::path(ZZ_GUI_SOURCE_DIR) / "configs" / name);
            EXPECT_FALSE(p->config[name].empty()) << name;
        }
        // The aspect of 1.333 matches the 320 by 240 frame that the tests open; change one and the
        // other has to follow, along with the reference images.
        p->graphics["friendpane_shot.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 0.95\n");
        p->config["friendpane_shot_bg.cfg"] = "Root = { Class = cGUIQVModelNode File = friendpane_shot.qvm }\n";
        // The screen names are what ShowPane is given. Challenge and King share one movie and
        // differ only in their handler, so an edit to friendpane.cfg can move both of their
        // images.
        p->config["friendpane_shot.cfg"] =
            "Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler }\n"
            "  RenderToPrimary = 1 BackgroundMovie = friendpane_shot_bg.cfg\n"
            "  Challenge = { Movie = friendpane.cfg Handler = { Class = cChallengePane UseQVA = 1 } }\n"
            "  King = { Movie = friendpane.cfg Handler = { Class = cZoruzozKingPane UseQVA = 1 } }\n"
            "  Eggs = { Movie = eggpane.cfg Handler = { Class = cKOREggsUnlockProgressPane UseQVA = 1 } } }\n";
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // lambda has to return the packages.
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// Fixed texts keep the images independent of the program's own language files. Changing a word
// here changes what the panes draw, so the references must be made anew.
const char* const kFriendPanesTexts = "<UTF-8>\n"
                                      "[IAP_02_NAME]{Sample Table}\n"
                                      "[LB_CONNECT]{Connect}\n"
                                      "[CHALLENGER_NEED_SCORE]{To pass %n: %n more points}\n"
                                      "[CHALLENGER_NEED_SCORE_01_PART1]{Beat %n}\n"
                                      "[CHALLENGER_NEED_SCORE_01_PART2]{%n scored %n on %n}\n"
                                      "[KING_NEED_SCORE_02]{You are king with %n}\n"
                                      "[EGG_CONDITION_COMPLETE]{Done!}\n"
                                      "[EGG_INFO_PANEL_1_SESSION]{Score %n in one game}\n"
                                      "[EGG_UNLOCK_2ND_EGG_FIRST]{Open the second egg first}\n";

// A single game under the menus with a score.
class RunningGame : public cRunningTableGame {
public:
    int GetRunningGameType() const override { return 0; }
    bool HasActiveBooster() const override { return false; }
    bool HasPlayTable() const override { return true; }
    bool IsGameInProgress() const override { return true; }
    bool HasTableGuideState() const override { return false; }
    // Lies between the 1,000,000 for one ball and the 5,000,000 for one game that the unlock test
    // asks for, so the single-game goal is still 3,000,000 away.
    long long GetRunningGameScore() const override { return 2000000; }
};

// Puts the panes' global sources (strings, table record, Facebook state, avatars, king reading)
// into a known state before each test and undoes it afterwards, since the next test in the process
// would otherwise inherit it.
class FriendPaneDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        Qv::MemoryInputStream stream(kFriendPanesTexts, static_cast<Qv::s32>(std::strlen(kFriendPanesTexts)));
        m_Strings.readList(stream);
        m_Strings.addFile(Qv::PureString("/nonexistent/none"), true, false);
        // The global pointer is borrowed for the test. It has to be put back in TearDown, because
        // m_Strings dies with the fixture.
        m_SavedStrings = StringTable::sInstance;
        StringTable::sInstance = &m_Strings;
        // A reference, so the catalogue's own record is edited. The result is dereferenced
        // unchecked and relies on m_Catalogue, which is constructed before SetUp runs. The id 40
        // is the one the challenge test gives its leaderboard node.
        cTableInfoBase& table = *gTableInfoHolder.FindTableInfoPtrByContextID(zzgui::TestCatalogue::ActiveTable);
        table.leaderboardIdAllTime = 40;
        table.local.name = U("Sample Table");
        cFacebookHandler::Get()->SetStateForTest(true, 1);
        TextureManager::Get()->ResetForTest();
        // The holder starts (offline: reset) with the first frames, before a
        // test sets its reading.
        ZoruzozKingInfoHolder::Get();
    }
    // Runs after a skipped or failed body as well, when the body's local frame driver is already
    // gone.
    void TearDown() override
    {
        FriendsLBInfoHolder::SetLBDataForTest(Qv::SharedPointer<FriendsLBNode>());
        cFacebookHandler::Get()->SetStateForTest(false, 0);
        ZoruzozKingInfoHolder::Get()->ResetForTest();
        TextureManager::Get()->ResetForTest();
        EggUnlockProgressHandler().ClearProgressForTest();
        // Repeated here for a body that an ASSERT left early: the game is a local of that body,
        // and the pointer must not outlive it into the next test.
        cRunningTableGame::Set(nullptr);
        StringTable::sInstance = m_SavedStrings;
    }

    bool Start(zzgui::GuiFrameDriver& driver)
    {
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("friendpane_shot.cfg"));
        // The driver is started first, so the menu reaches it even when its configuration failed
        // to load; the failure still makes the result false.
        return driver.start(menu) && created;
    }
    // The named pane shown and processed for the table for a few frames.
    bool ShowPane(zzgui::GuiFrameDriver& driver, const char* name)
    {
        auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        if (!screens)
            return false;
        screens->Activate(Qv::PureString(name), 0);
        GUI::cGUIScreen* screen = screens->GetScreenByName(Qv::PureString(name));
        // A missing screen and a handler that is no info pane both end as null, so one check
        // covers the two.
        auto* pane = screen ? dynamic_cast<cInfoPane*>(screen->GetHandler()) : nullptr;
        if (!pane)
            return false;
        const int table = zzgui::TestCatalogue::ActiveTable;
        for (int i = 0; i < 40; ++i) {
            // The test calls the pane's processing itself before every frame, so data set before
            // ShowPane is read from the first pass on. The 40 frames leave time for the screen to
            // become active.
            pane->ProcessPane(true, table, gTableInfoHolder.FindTableInfoByContextID(table));
            driver.frame();
        }
        return screen->GetState() == GUI::cGUIScreen::StateActive;
    }

    // Members are built before SetUp and destroyed after TearDown, so the catalogue, the profile
    // and the strings are there for both.
    zzgui::TestCatalogue m_Catalogue;
    zzgui::FreshProfile m_Profile;
    StringTable m_Strings;
    StringTable* m_SavedStrings = nullptr;
};

TEST_F(FriendPaneDrawing, TheChallengeShowsTheFriendToBeatWithTheirAvatar)
{
    zzgui::GuiFrameDriver driver(FriendPanesPackages(), 320, 240, false, true);
    if (!driver.ok())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_TRUE(Start(driver));
    // The same id as the table's leaderboardIdAllTime in SetUp, which ties these scores to the
    // active table.
    Qv::SharedPointer<FriendsLBNode> node(new FriendsLBNode(40));
    node->m_Data = Qv::SharedPointer<FriendsLBData>(new FriendsLBData());
    node->m_Data->Add(PlatformLib::OnlineID(55), 1250000, U("Ann"));
    node->m_Data->Add(PlatformLib::OnlineID(kOwn), 980000, U("Me"));
    // Counts from zero: Ann is entry 0 with 1,250,000 and the player entry 1 with 980,000, which
    // leaves 270,000 to catch up.
    node->m_Data->m_OwnIndex = 1;
    node->m_UpdateTime = 1.0f;
    FriendsLBInfoHolder::SetLBDataForTest(node);
    // The id is Ann's, so only the friend has an avatar that has arrived.
    TextureManager::Get()->ArriveForTest(PlatformLib::OnlineID(55), 0xD04848);
    ASSERT_TRUE(ShowPane(driver, "Challenge"));
    EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), "tov_infopane_challenge"));
}

TEST_F(FriendPaneDrawing, TheKingPaneCrownsThePlayer)
{
    zzgui::GuiFrameDriver driver(FriendPanesPackages(), 320, 240, false, true);
    if (!driver.ok())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_TRUE(Start(driver));
    // The holder's own start (offline: a reset) runs in the first frames;
    // the reading the test sets comes after it.
    for (int i = 0; i < 10; ++i)
        driver.frame();
    TextureManager::Get()->ArriveForTest(PlatformLib::OnlineID(kOwn), 0x48A048);
    // The king's id is the player's own, in keeping with StatePlayerKing, and the leaderboard node
    // is left empty.
    ZoruzozKingInfoHolder::Get()->SetForTest(ZoruzozKingInfoHolder::StatePlayerKing, PlatformLib::OnlineID(kOwn),
                                             U("Me"), 3400000, Qv::SharedPointer<FriendsLBNode>());
    ASSERT_TRUE(ShowPane(driver, "King"));
    EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), "tov_infopane_king"));
}

TEST_F(FriendPaneDrawing, TheUnlockStepsShowTheGameInProgress)
{
    zzgui::GuiFrameDriver driver(FriendPanesPackages(), 320, 240, false, true);
    if (!driver.ok())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_TRUE(Start(driver));
    cKOREggUnlockProgressHandler::sTableProgress progress;
    // Only the lowest bit is set: the first step is done and the later ones are open. The
    // cumulative score agrees with it, 10,000,000 out of 10,000,000.
    progress.m_Bits = 1;
    progress.m_RequiredCumulative = 10000000;
    progress.m_Cumulative = 10000000;
    progress.m_RequiredOneGame = 5000000;
    progress.m_RequiredOneBall = 1000000;
    EggUnlockProgressHandler().SetProgressForTest(zzgui::TestCatalogue::ActiveTable, progress);
    RunningGame game;
    // Set before ShowPane, whose processing passes should already find the game.
    cRunningTableGame::Set(&game);
    ASSERT_TRUE(ShowPane(driver, "Eggs"));
    EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), "tov_infopane_unlock_progress"));
    // Locals die in reverse order, so the game goes before the driver; the global pointer is
    // cleared while the game still exists.
    cRunningTableGame::Set(nullptr);
}

} // namespace

// The reused screen set's two result screens bound to "ResultScreen" in a
// test configuration (the program's main menu and layers, read from the
// sources, with that one binding changed) on test movies of ours, ended by
// the game object's single-game end and drawn headless once every event has
// run: the lean screen with the friends' list after the player's climb, and
// the detailed screen's count lines offline and with the friends' data
// validated, against reference images.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "GUI/GUIScreen.h"
#include "Process/FriendsLBInfoHolder.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "Game/TOVGame.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/MEK/MEKDetailedSingleResultScreen.h"
#include "TOV_GUI/Screens/MEK/MEKSingleResultScreen.h"
#include "TOV_GUI/Screens/ZIR2/SingleResultLBDesc.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "TOV_GUI/gui_skin.h"
#include "net.h"
#include "render/bitmaprepository.h"
#include "string_table.h"
#include "support/engineenvironment.h"
#include "support/gui/guiframedriver.h"
#include "support/online/fakeonlineservices.h"
#include "table_info.h"
#include "user_profile.h"

namespace zzmekresultgl {

::testing::Environment* const engine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());

// A file that cannot be opened gives an empty string and no error, so a caller that depends on the
// content has to check for it. Binary mode keeps the bytes as stored, which the model and graphics
// files need.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Cuts the last four characters off the GUI data path, so "x/data/gui/" gives "x/data/". The path
// has to end in "gui/", as the ending itself is not compared.
std::string ProgramData()
{
    const std::string gui = ZZ_GUI_DATA_DIR;
    return gui.substr(0, gui.size() - std::string("gui/").size());
}

// The program's main menu with "ResultScreen" bound to the class on the
// movie; every other binding as the program has it.
std::string MenuWith(const std::string& handlerClass, const std::string& movie)
{
    std::string menu = ReadFile(std::string(ZZ_GUI_SOURCE_DIR) + "configs/main_menu.cfg");
    // The " = {" belongs to the search text: without it the longer name ResultScreenEggs, which
    // the menu also binds, could match instead.
    const std::string entry = "Screens.ResultScreen = {";
    const size_t at = menu.find(entry);
    // With no entry found, this search starts at npos and finds nothing either, so the check below
    // covers both cases.
    const size_t end = menu.find("} }\n", at);
    if (at == std::string::npos || end == std::string::npos) {
        ADD_FAILURE() << "main_menu.cfg has no ResultScreen entry";
        return menu;
    }
    // The 4 is the length of the closing "} }\n", so the old entry goes as a whole: with at = 100
    // and end = 180, 84 characters are replaced. The new text ends in the same closing, which
    // leaves the entries after it intact.
    menu.replace(at, end + 4 - at,
                 entry + " Movie = " + movie + " MovieP = " + movie + "\n  Handler = { Class = " + handlerClass +
                     " UseBackButton = 0 UseHomeButton = 0 LockInfoPaneSpot = 1 ShowTop = 2 } }\n");
    return ReadFile(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg") + "\n" + menu;
}

zzgui::GuiPackages& Packages()
{
    // Built on the first call and kept until the program ends, so the tests share one set of
    // packages and the files are read and written once.
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR))
            p->graphics[entry.path().filename().string()] = ReadFile(entry.path());
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        // The size is raised only when it is below 16; a larger one set earlier stays.
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            p->config[entry.path().filename().string()] = ReadFile(entry.path());
        // Has to come after the loop over the source configs: the assignment replaces a
        // preinit.cfg taken from there with the one from the data directory.
        p->config["preinit.cfg"] = ReadFile(std::string(ZZ_GUI_DATA_DIR) + "preinit.cfg");
        const std::string data = std::string(ZZ_TEST_DATA_DIR) + "/gui/";
        for (const char* movie : {"mek_result_screen.cfg", "mek_detailed_result_screen.cfg"}) {
            p->config[movie] = ReadFile(data + movie);
            // ReadFile is silent about a missing file, so an absent movie is reported here by name
            // and not later as an odd picture.
            EXPECT_FALSE(p->config[movie].empty()) << movie;
        }
        p->graphics["mek_result_panel.qvm"] = zzgui::modelBytes(ReadFile(data + "mek_result_panel.txt"));
        p->graphics["mek_result_buttons.qvm"] = zzgui::modelBytes(ReadFile(data + "mek_result_buttons.txt"));
        // Both menus go into the same packages under names of their own, and a test picks its
        // screen by the name it passes to Open.
        p->config["mek_result_menu.cfg"] = MenuWith("cMEKSingleResultScreen", "mek_result_screen.cfg");
        p->config["mek_detailed_result_menu.cfg"] =
            MenuWith("cMEKDetailedSingleResultScreen", "mek_detailed_result_screen.cfg");
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

Qv::Ucs2 Name(const char* text)
{
    Qv::Ucs2 out;
    out.set(text, static_cast<Qv::s32>(std::strlen(text)));
    return out;
}

// A test calls Open first, then sets up the sign-in, friends and best scores it needs, ends a game
// through cTOVGame and waits in RunToTheEnd before it looks at the screen. Profile, friends'
// boards and social login are global, so they are reset both before and after a test.
class MEKResultDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        gApplet.SetGameDataPath(Qv::PureString(ProgramData().c_str()));
        StringTable::createInstance();
        userProfile.setDefaultValues();
        // Not a game whose count asks for a rating: the screen alone.
        userProfile.m_AdSystem.gamesStarted = 1;
        FriendsLBInfoHolder::ResetForTest();
        cFacebookHandler::Get()->ResetForTest();
    }
    void TearDown() override
    {
        // Undoes the set-up backwards: the skin was initialised after the driver started and goes
        // before it, while the string table was created before the driver and outlives it. This
        // also runs after a skipped test, where Open returned before guiSkinInitialize.
        gGUISkinHandler.Shutdown();
        m_Driver.reset();
        Qv::bitmapRepository.cleanup();
        StringTable::destroyInstance();
        FriendsLBInfoHolder::ResetForTest();
        cFacebookHandler::Get()->ResetForTest();
        net.m_GameServerUser.SetInvalid();
        net.SetUserOnlineName(Qv::PureUcs2());
        m_Online.SetInternet(false);
        // Run after the fake service went offline, so that net does not carry the signed-in state
        // into the next test.
        net.Update();
        userProfile.setDefaultValues();
    }
    // The menu of the configuration; the handler bound to "ResultScreen".
    template<class T>
    T* Open(const char* config)
    {
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages(), 320, 240, false, true);
        // Null is returned here as well as for a missing or wrong screen, so callers ask
        // m_Driver->ok() first to tell a skip from a failure.
        if (!m_Driver->ok())
            return nullptr;
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString(config));
        EXPECT_TRUE(m_Driver->start(menu));
        EXPECT_TRUE(created);
        guiSkinInitialize();
        auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        GUI::cGUIScreen* screen = screens ? screens->GetScreenByName(Qv::PureString("ResultScreen")) : nullptr;
        EXPECT_NE(screen, nullptr);
        // The cast gives null when another class is bound to the screen, so the tests' null check
        // also proves the binding.
        return screen ? dynamic_cast<T*>(screen->GetHandler()) : nullptr;
    }
    template<class T>
    bool RunToTheEnd(T& result)
    {
        // Phase and events are asked together, since having no current event could also mean that
        // none has been queued yet. The limit of 1500 frames turns a screen that never finishes
        // into a failed test instead of a hang.
        for (int i = 0; i < 1500 && !(result.GetSetupPhase() == 1 && !result.GetEvents().HasCurrentEvent()); ++i)
            m_Driver->frame();
        m_Driver->frames(10);
        // Asked again after the ten extra frames: an event that began during them makes the result
        // false.
        return result.GetSetupPhase() == 1 && !result.GetEvents().HasCurrentEvent();
    }

    // Signed in to the game server as 500 ("You") and connected to the
    // social network.
    void SignIn()
    {
        m_Online.SetInternet(true);
        m_Online.m_UserID = 500;
        m_Online.SetState(4);
        net.Update();
        net.m_GameServerUser = PlatformLib::OnlineID(Qv::PureString("500"), 500);
        net.SetUserOnlineName(Name("You"));
        cFacebookHandler::Get()->SetLoginForTest(Qv::PureString("55"), Qv::PureString("You"), Qv::PureString("t"));
    }
    // Three friends on the board, the player not yet on it.
    static void Friends(int board, long long top)
    {
        Qv::SharedPointer<FriendsLBData> data(new FriendsLBData());
        data->Add(PlatformLib::OnlineID(1), top, 1, Name("Ada"));
        // Multiplied before it is divided, as 2 / 3 alone would be 0 in integers. A top of 30000
        // gives the friends 30000, 20000 and 10000; a top of 90 gives 90, 60 and 30.
        data->Add(PlatformLib::OnlineID(2), top * 2 / 3, 2, Name("Bela"));
        data->Add(PlatformLib::OnlineID(3), top / 3, 3, Name("Cili"));
        FriendsLBInfoHolder::FindOrCreateNode(board)->SetData(data);
    }

    zztest::FakeOnlineServices m_Online;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
};

// Works on the source text alone, without the fixture, so it also runs where there is no OpenGL ES
// context.
TEST(MEKResultConfiguration, TheProgramKeepsItsOwnResultScreen)
{
    const std::string menu = ReadFile(std::string(ZZ_GUI_SOURCE_DIR) + "configs/main_menu.cfg");
    for (const char* name : {"Screens.ResultScreen = {", "Screens.ResultScreenEggs = {"}) {
        const size_t at = menu.find(name);
        ASSERT_NE(at, std::string::npos) << name;
        const std::string entry = menu.substr(at, menu.find("} }\n", at) - at);
        // The space after the class name keeps a longer name with the same beginning from
        // matching.
        EXPECT_NE(entry.find("Class = cKORSingleResultScreen "), std::string::npos) << entry;
    }
}

TEST_F(MEKResultDrawing, TheLeanScreenShowsTheFriendsListAfterThePlayersClimb)
{
    auto* result = Open<cMEKSingleResultScreen>("mek_result_menu.cfg");
    if (!m_Driver->ok())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_NE(result, nullptr) << "the test configuration binds the lean screen";

    SignIn();
    constexpr int kBoard = 1010;
    Friends(kBoard, 30000);

    TableInfo table{};
    table.name = Name("Sample table");
    table.contextId = 2;
    table.leaderboardIdAllTime = kBoard;
    // 45000 is above the best friend's 30000, so the player ends at the top of the list.
    cTOVGame::Create()->OnSingleGameEnd(&table, 45000, 0, 0, 0);
    ASSERT_TRUE(RunToTheEnd(*result)) << "the finish process reached the screen and its events ran";
    EXPECT_EQ(result->GetDescription()->GetBoard(), kBoard);
    EXPECT_TRUE(result->IsListShown());
    EXPECT_EQ(result->GetShareKind(), MEKResult::ShareFriendsFirst);
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "mek_result_screen_friends"));
}

TEST_F(MEKResultDrawing, TheDetailedScreenCountsItsLinesOffline)
{
    auto* result = Open<cMEKDetailedSingleResultScreen>("mek_detailed_result_menu.cfg");
    if (!m_Driver->ok())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_NE(result, nullptr) << "the test configuration binds the detailed screen";
    userProfile.tableNode(1).bestScore = 60000000;
    userProfile.tableNode(3).bestScore = 7000000;

    TableInfo table{};
    table.name = Name("Sample table");
    table.contextId = 2;
    // No board for this table, and the test neither signs in nor adds friends, so the screen has
    // no friends' data to count.
    table.leaderboardIdAllTime = -1;
    cTOVGame::Create()->OnSingleGameEnd(&table, 123456, 0, 0, 0);
    ASSERT_TRUE(RunToTheEnd(*result)) << "the finish process reached the screen and its events ran";
    // Exactly four events here, against at least eight in the signed-in test below.
    EXPECT_EQ(result->GetEvents().GetEventCount(), 4);
    const Qv::PureString team = result->GetLabelKey(cMEKDetailedSingleResultScreen::DisabledWizardScore);
    EXPECT_EQ(std::string(team.chars(), size_t(team.length())), "SR_OFFLINE_TEAMFORCE");
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "mek_detailed_result_screen_offline"));
}

TEST_F(MEKResultDrawing, TheDetailedScreenCountsTheTeamScoreWithTheFriendsDataValidated)
{
    auto* result = Open<cMEKDetailedSingleResultScreen>("mek_detailed_result_menu.cfg");
    if (!m_Driver->ok())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_NE(result, nullptr);
    SignIn();
    userProfile.tableNode(1).bestScore = 60000000;
    userProfile.tableNode(3).bestScore = 7000000;
    // The friends' super scores fetched: the team score counts them.
    Friends(SingleResultLBDesc::SuperScoreBoard, 90);
    constexpr int kBoard = 1010;
    // Scores of 300000, 200000 and 100000: the player's 123456 passes the last friend and stays
    // below the second.
    Friends(kBoard, 300000);

    TableInfo table{};
    table.name = Name("Sample table");
    table.contextId = 2;
    table.leaderboardIdAllTime = kBoard;
    cTOVGame::Create()->OnSingleGameEnd(&table, 123456, 0, 0, 0);
    ASSERT_TRUE(RunToTheEnd(*result));
    // A lower bound, because the climb may add events of its own after the lines.
    EXPECT_GE(result->GetEvents().GetEventCount(), 8) << "eight lines, then the climb";
    const Qv::PureString team = result->GetLabelKey(cMEKDetailedSingleResultScreen::DisabledWizardScore);
    // An empty key means the offline text, which the test above expects on this same line, is not
    // set.
    EXPECT_EQ(team.length(), 0);
    EXPECT_TRUE(result->IsListShown());
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "mek_detailed_result_screen_friends"));
}

} // namespace zzmekresultgl

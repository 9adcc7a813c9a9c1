// The product's single result screen as the program's main menu binds it
// ("main_menu.cfg" and the program's layers, read from the sources), drawn
// headless after a finished single game once all its events have run:
// the three tables' bests, the sum and the super score in whole millions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <SDL2/SDL_keycode.h>

#include "GUI/Components/LabelComponents.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "Process/Facebook/Session/FBPublishProcesses.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "Process/MEK/KOREggUnlockProgressMetaGame.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "Process/ZoruzozFinishSingleGameProcess.h"
#include "TOV_GUI/EggUnlockProgress.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/BasicGUILayer.h"
#include "TOV_GUI/Layers/EggRewardLayerHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/MEK/KORSingleResultScreen.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "Game/TOVGame.h"
#include "render/bitmaprepository.h"
#include "TOV_GUI/gui_skin.h"
#include "net.h"
#include "support/online/fakeonlineservices.h"
#include "scene/camera.h"
#include "scene/model.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "table_info.h"
#include "user_profile.h"
#include "screendrawingkit.h"

namespace {

using zzscreensgl::programData;
using zzscreensgl::readFile;

// The string is built from pointer and length, giving the comparisons below a plain std::string
// that also prints readably when they fail.
std::string Key(const Qv::PureString& key) { return std::string(key.chars(), size_t(key.length())); }

// The node's own visibility flag (the label's show or hide).
bool NodeVisible(const cSimpleLabelComponent* label)
{
    // A null label or a label without a node counts as hidden. This flag is separate from the
    // label's IsActive, which is why the tests ask for both.
    return label && label->GetOwner().GetNode() && label->GetOwner().GetNode()->IsVisible();
}

// The visibility flag of a node of the screen's movie (false without it).
bool PathVisible(const GUI::cGUIScreen* screen, const char* path)
{
    // A mistyped path also yields false, so an expectation of false cannot tell a hidden node from
    // an absent one. The signed-in test expects true for the same captions path and so proves that
    // the path exists.
    const cGUIQVMovieNode* node = screen && screen->GetMovie() ? screen->GetMovie()->GetNode(Qv::PureString(path)) : nullptr;
    return node && node->IsVisible();
}

// These name nodes of the result panel's movie directly, since the captions are checked through
// the movie and not through the screen's labels.
const char* const kRightCaptions = "Root.ResultPanel.Panel.RightPanelLoggedIn.Captions.FriendsProScoreCaption";
const char* const kTeamCaption = "Root.ResultPanel.Panel.RightPanelLoggedIn.TeamScoreCaption";

// Setting the variable to whatever value, even an empty one, gives 960 by 720 instead of 320 by
// 240. Both sizes have the ratio 4 to 3. The values are fixed during static initialisation, so a
// change of the environment inside a test has no effect.
const int kKorShotWidth = std::getenv("ZZ_KOR_RESULT_WIDE") ? 960 : 320;
const int kKorShotHeight = std::getenv("ZZ_KOR_RESULT_WIDE") ? 720 : 240;

zzgui::GuiPackages& KorResultPackages()
{
    // Built on the first call and held for the rest of the process, so the five tests share one
    // set of packages. Nothing here may depend on the state that a single test sets up.
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        // Graphics come from the built data while the configurations below come from the sources,
        // so an edited configuration shows in these tests without a new build of the data.
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR))
            p->graphics[entry.path().filename().string()] = readFile(entry.path());
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        // The size is raised to 16 only when it is smaller, so a larger setting made elsewhere is
        // kept.
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            p->config[entry.path().filename().string()] = readFile(entry.path());
        // This one is taken from the built data and is set after the loop, so it wins over an
        // entry of the same name from the source configurations.
        p->config["preinit.cfg"] = readFile(std::string(ZZ_GUI_DATA_DIR) + "preinit.cfg");
        // The layers and the main menu are joined into one configuration, as the tests need the
        // program's layers and its screens in a single menu. The line break keeps the last line of
        // the first text from running into the first line of the second. The main menu's text is
        // there only once the loop above has run.
        p->config["kor_result_menu_gl.cfg"] =
            readFile(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg") + "\n" + p->config["main_menu.cfg"];
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// Drives the screen by the program's own route: the end of the game is reported to the game object
// and the screen is not activated by the test. It then checks the signed-out layout flag by flag
// before it compares the picture.
TEST(KORResultScreenDrawing, AFinishedGameCountsTheTablesAndTheSuperScoreToTheirEnd)
{
    gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
    StringTable::createInstance();
    userProfile.setDefaultValues();
    // Tables 1 and 3 get stored bests of 60000000 and 7000000. Table 2 is left at its default, and
    // the game reported below ends on it with 60000000, so each of the three has something to
    // count.
    userProfile.tableNode(1).bestScore = 60000000;
    userProfile.tableNode(3).bestScore = 7000000;
    // Not a game whose count asks for a rating: the screen alone.
    userProfile.m_AdSystem.gamesStarted = 1;
    // The driver is held by a pointer so that it can be destroyed at a chosen moment in the
    // closing steps, while the string table still exists.
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(KorResultPackages(), kKorShotWidth, kKorShotHeight, false, true);
    // The skip leaves before the menu and the skins are made, so only the string table has to be
    // undone here.
    if (!driver->ok()) {
        StringTable::destroyInstance();
        GTEST_SKIP() << "no OpenGL ES context";
    }
    auto* menu = new zzgui::TestMenuObject;
    const bool created = menu->CreateFrom(Qv::PureString("kor_result_menu_gl.cfg"));
    ASSERT_TRUE(driver->start(menu));
    ASSERT_TRUE(created);
    // This pairs with the Shutdown of the skin handler in the closing steps, which comes before
    // the driver goes.
    guiSkinInitialize();
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    GUI::cGUIScreen* screen = screens->GetScreenByName(Qv::PureString("ResultScreen"));
    ASSERT_NE(screen, nullptr);
    auto* result = dynamic_cast<cKORSingleResultScreen*>(screen->GetHandler());
    ASSERT_NE(result, nullptr) << "the program binds the product's result screen";

    TableInfo table{};
    table.name = Qv::Ucs2(Qv::PureUcs2());
    table.contextId = 2;
    table.leaderboardIdAllTime = -1;
    // The table record is a local that is passed by address, so it is kept in scope until the test
    // ends.
    cTOVGame::Create()->OnSingleGameEnd(&table, 60000000, 0, 0, 0);
    // Both conditions are needed. Before the setup phase reaches 1 the queue may simply hold
    // nothing yet, and an empty queue alone would end the wait too early. The limit of 1200 frames
    // turns a stuck screen into the failures below instead of an endless loop.
    for (int i = 0; i < 1200 && !(result->GetSetupPhase() == 1 && !result->GetEvents().HasCurrentEvent()); ++i)
        driver->frame();
    EXPECT_EQ(result->GetSetupPhase(), 1);
    EXPECT_FALSE(result->GetEvents().HasCurrentEvent()) << "every event ran";
    // A few more frames after the last event let the screen settle before its flags and its
    // picture are read.
    driver->frames(10);
    // Signed out: the friends' totals make way for the sign-in text; the
    // social button offers to connect.
    for (int id : {cKORSingleResultScreen::RightProScore, cKORSingleResultScreen::FriendsProScore,
                   cKORSingleResultScreen::TablesPlayed}) {
        ASSERT_NE(result->GetLabel(id), nullptr) << id;
        // An inactive label and a hidden node are two separate facts: a label could stop being
        // processed and still leave its last text on the screen.
        EXPECT_FALSE(result->GetLabel(id)->IsActive()) << id;
        EXPECT_FALSE(NodeVisible(result->GetLabel(id))) << id;
    }
    ASSERT_NE(result->GetLabel(cKORSingleResultScreen::OfflineText), nullptr);
    EXPECT_TRUE(NodeVisible(result->GetLabel(cKORSingleResultScreen::OfflineText)));
    // Their captions go with them; the team total keeps its own.
    EXPECT_FALSE(PathVisible(screen, kRightCaptions));
    // The two flags are compared with each other and not with a fixed value, so the rule tested is
    // that the caption and its total appear or vanish together, whichever of the two holds.
    EXPECT_EQ(PathVisible(screen, kTeamCaption), NodeVisible(result->GetLabel(cKORSingleResultScreen::TeamScore)));
    ASSERT_NE(result->GetSocialButton(), nullptr);
    EXPECT_TRUE(result->GetSocialButton()->IsActive());
    EXPECT_EQ(Key(result->GetSocialButton()->GetCaptionKey()), "FACEBOOK_CONNECT");
    EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "kor_result_screen"));

    // The closing order is the same in each test here: skins, driver, bitmaps, string table, then
    // the shared profile. The profile is global, so its defaults are put back for whichever test
    // runs next.
    gGUISkinHandler.Shutdown();
    driver.reset();
    Qv::bitmapRepository.cleanup();
    StringTable::destroyInstance();
    userProfile.setDefaultValues();
}

// Only the egg switch differs from the base configuration. The tests install a local object of
// this class by address, so SetCurrent(nullptr) has to come before that object goes out of scope.
class EggsOn : public cQGSOnlineConfigBase {
public:
    bool IsEggUnlockEnabled() const override { return true; }
};

// The progress before and after the game is set by hand, and the screen is told of the game
// directly, without the game object of the test above. What is under test is how the screen shows
// the one step that changed.
TEST(KORResultScreenDrawing, TheEggVariantCracksTheEggOfTheStepTheGameCompleted)
{
    gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
    StringTable::createInstance();
    userProfile.setDefaultValues();
    userProfile.m_AdSystem.gamesStarted = 1;
    EggsOn eggs;
    // The switch is set before the driver and the menu are made, so whatever asks for it while
    // they are built already gets the egg variant.
    cQGSOnlineConfigBase::SetCurrent(&eggs);
    cKOREggUnlockProgressHandler::sTableProgress progress;
    // The cumulative count stands at 40000000 of 100000000, so that goal is still open and the
    // picture shows an egg that is partly on its way beside the completed step.
    progress.m_RequiredCumulative = 100000000;
    progress.m_Cumulative = 40000000;
    progress.m_RequiredOneGame = 30000000;
    progress.m_RequiredOneBall = 10000000;
    EggUnlockProgressHandler().SetProgressForTest(2, progress);
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(KorResultPackages(), kKorShotWidth, kKorShotHeight, false, true);
    if (!driver->ok()) {
        // The configuration is withdrawn here too, because the object it points to ends with the
        // test body.
        cQGSOnlineConfigBase::SetCurrent(nullptr);
        StringTable::destroyInstance();
        GTEST_SKIP() << "no OpenGL ES context";
    }
    auto* menu = new zzgui::TestMenuObject;
    const bool created = menu->CreateFrom(Qv::PureString("kor_result_menu_gl.cfg"));
    ASSERT_TRUE(driver->start(menu));
    ASSERT_TRUE(created);
    guiSkinInitialize();
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    GUI::cGUIScreen* screen = screens->GetScreenByName(Qv::PureString("ResultScreenEggs"));
    ASSERT_NE(screen, nullptr);
    auto* result = dynamic_cast<cKORSingleResultScreen*>(screen->GetHandler());
    ASSERT_NE(result, nullptr);
    {
        // The game started with no step and completed the first.
        cKOREggUnlockProgressMetaGame game(2);
        // Restart has to come before the new bit is set. It marks the start of the game with no
        // step done, so the bit 0x01 set next counts as gained in this game. In the opposite order
        // the step would already be there at the start and nothing would be newly completed.
        game.Restart();
        progress.m_Bits = 0x01;
        // The changed record is handed over again, since the handler is given its progress through
        // this call.
        EggUnlockProgressHandler().SetProgressForTest(2, progress);
        TableInfo table{};
        table.contextId = 2;
        table.leaderboardIdAllTime = -1;
        // The smart pointer holds the process for the whole block, while the screen is passed the
        // plain pointer.
        PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> process =
            cZoruzozFinishSingleGameProcess::Create(2, 40000000, 0, true);
        // The result is handed over first and the screen activated after it, so the activation
        // with NewResult finds a finished game to count.
        result->GetResultInterface().OnGameEnd(process.Get(), &table);
        screens->Activate(Qv::PureString("ResultScreenEggs"), cKORSingleResultScreen::NewResult);
        for (int i = 0; i < 1500 && !(result->GetSetupPhase() == 1 && !result->GetEvents().HasCurrentEvent()); ++i)
            driver->frame();
        EXPECT_FALSE(result->GetEvents().HasCurrentEvent()) << "every event ran";
        // Text 0 belongs to the step whose bit was set, so its key must have moved to the
        // completed wording by the time the queue is empty.
        EXPECT_EQ(std::string(result->GetEggTextKey(0).chars(), size_t(result->GetEggTextKey(0).length())),
                  "EGG_CONDITION_COMPLETE");
        driver->frames(10);
        EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "kor_result_screen_eggs"));
    }
    gGUISkinHandler.Shutdown();
    driver.reset();
    Qv::bitmapRepository.cleanup();
    StringTable::destroyInstance();
    // The progress handler is shared by the tests, so table 2's progress is removed before the
    // next one starts.
    EggUnlockProgressHandler().ClearProgressForTest();
    cQGSOnlineConfigBase::SetCurrent(nullptr);
    userProfile.setDefaultValues();
}

// Follows the reward through three stages: a confirm press that skips the counts but not the
// reward, the open layer that holds up the queue, and a return from another screen that must
// replay nothing.
TEST(KORResultScreenDrawing, TheEggRewardComesLastOutlastsASkipAndComingBackShowsTheFinalValues)
{
    gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
    StringTable::createInstance();
    userProfile.setDefaultValues();
    userProfile.m_AdSystem.gamesStarted = 1;
    EggsOn eggs;
    cQGSOnlineConfigBase::SetCurrent(&eggs);
    cKOREggUnlockProgressHandler::sTableProgress progress;
    progress.m_RequiredCumulative = 100000000;
    progress.m_Cumulative = 40000000;
    progress.m_RequiredOneGame = 30000000;
    progress.m_RequiredOneBall = 10000000;
    EggUnlockProgressHandler().SetProgressForTest(2, progress);
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(KorResultPackages(), kKorShotWidth, kKorShotHeight, false, true);
    if (!driver->ok()) {
        cQGSOnlineConfigBase::SetCurrent(nullptr);
        StringTable::destroyInstance();
        GTEST_SKIP() << "no OpenGL ES context";
    }
    auto* menu = new zzgui::TestMenuObject;
    const bool created = menu->CreateFrom(Qv::PureString("kor_result_menu_gl.cfg"));
    ASSERT_TRUE(driver->start(menu));
    ASSERT_TRUE(created);
    guiSkinInitialize();
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    // The reward is shown on a layer of its own and not as a screen of the Screens layer, so it is
    // fetched separately and its activity can be watched on its own.
    auto* rewardLayer =
        dynamic_cast<cBasicGUILayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("EggRewardLayer")).get());
    ASSERT_NE(screens, nullptr);
    ASSERT_NE(rewardLayer, nullptr);
    GUI::cGUIScreen* screen = screens->GetScreenByName(Qv::PureString("ResultScreenEggs"));
    ASSERT_NE(screen, nullptr);
    auto* result = dynamic_cast<cKORSingleResultScreen*>(screen->GetHandler());
    ASSERT_NE(result, nullptr);
    {
        cKOREggUnlockProgressMetaGame game(2);
        game.Restart();
        progress.m_Bits = 0x01;
        EggUnlockProgressHandler().SetProgressForTest(2, progress);
        // An amount waiting in the handler gives the queue a reward to show. The value 5 is looked
        // for again on the opened layer, and it is set back to 0 at the end.
        EggUnlockProgressHandler().m_AvailableReward = 5;
        TableInfo table{};
        table.contextId = 2;
        table.leaderboardIdAllTime = -1;
        PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> process =
            cZoruzozFinishSingleGameProcess::Create(2, 40000000, 0, true);
        result->GetResultInterface().OnGameEnd(process.Get(), &table);
        screens->Activate(Qv::PureString("ResultScreenEggs"), cKORSingleResultScreen::NewResult);
        // Unlike the test above, the wait stops as soon as the setup phase is 1 and leaves the
        // queue unfinished, because the confirm press needs counts that are still running.
        for (int i = 0; i < 600 && result->GetSetupPhase() != 1; ++i)
            driver->frame();
        ASSERT_EQ(result->GetSetupPhase(), 1);
        cResultEventHandler& events = result->GetEvents();
        const int last = events.GetEventCount() - 1;
        // The address is compared, so the last entry must be the screen's own egg event and not
        // merely one of the same kind.
        ASSERT_EQ(events.GetEvent(last).m_Custom, &result->GetEggEvent()) << "the reward comes last";
        EXPECT_FALSE(rewardLayer->IsActive());

        // A confirm press puts every count in its final state; the reward
        // stays to run and opens its layer.
        GUI::sButtonEventData confirm{};
        confirm.m_Type = 0;
        confirm.m_Button = 0;
        // The true result says that the screen took the press for itself.
        EXPECT_TRUE(result->OnButtonEvent(confirm));
        // The press moves the queue to its last entry and not past it. With four events, for
        // example, the index would be 3 and the reward would still be to come.
        EXPECT_EQ(events.GetCurrentIndex(), last);
        // The egg's text is already final although the frames that would have led up to it were
        // skipped.
        EXPECT_EQ(Key(result->GetEggTextKey(0)), "EGG_CONDITION_COMPLETE");
        // (After the queue's usual pause between two events.)
        for (int i = 0; i < 60 && !rewardLayer->IsActive(); ++i)
            driver->frame();
        EXPECT_TRUE(rewardLayer->IsActive());
        auto* reward = dynamic_cast<cKOREggRewardLayerHandler*>(rewardLayer->GetHandler());
        ASSERT_NE(reward, nullptr);
        EXPECT_EQ(reward->GetReward(), 5);
        // It holds the queue while it is open, however long.
        driver->frames(120);
        EXPECT_TRUE(rewardLayer->IsActive());
        EXPECT_EQ(events.GetCurrentIndex(), last);
        // Closed by the player: the queue has run.
        rewardLayer->Deactivate(0);
        // Closing may take several frames, so the layer is followed until it is inactive before
        // the queue is looked at.
        for (int i = 0; i < 200 && rewardLayer->IsActive(); ++i)
            driver->frame();
        // The queue learns of the closed layer while frames are run, so it gets two of them before
        // it is expected to be empty.
        driver->frames(2);
        EXPECT_FALSE(events.HasCurrentEvent());
        EXPECT_TRUE(result->GetEggEvent().m_Done);

        // Away to the leaderboards and back (activation 0): everything stands
        // final at once, no prompt, no reward again.
        screens->NavForward(Qv::PureString("LBScreen"), 0, 1);
        // The loop waits until the result screen is no longer the current one. Going back before
        // that would not test a real return.
        for (int i = 0; i < 300 && screens->GetCurrentScreen() == screen; ++i)
            driver->frame();
        driver->frames(30);
        screens->NavBack(1, 0, 0);
        // Being current is not enough, as a screen can be current while it is still opening. The
        // checks below need it active.
        for (int i = 0; i < 300 && !(screens->GetCurrentScreen() == screen &&
                                     screen->GetState() == GUI::cGUIScreen::StateActive);
             ++i)
            driver->frame();
        ASSERT_EQ(screens->GetCurrentScreen(), screen);
        EXPECT_FALSE(result->DidOpenRateUs());
        EXPECT_FALSE(events.HasCurrentEvent());
        EXPECT_FALSE(rewardLayer->IsActive());
        std::string superScore;
        // The text is narrowed one unit at a time, which loses nothing here because the expected
        // text is made of plain digits.
        for (int i = 0; i < result->GetSuperScoreEvent().GetFinalText().length(); ++i)
            superScore += char(result->GetSuperScoreEvent().GetFinalText().units()[i]);
        // The profile began at its defaults and the game brought 40000000, which in whole millions
        // is 40. The text must stand there without the count having run again.
        EXPECT_EQ(superScore, "40");
    }
    gGUISkinHandler.Shutdown();
    driver.reset();
    Qv::bitmapRepository.cleanup();
    StringTable::destroyInstance();
    EggUnlockProgressHandler().ClearProgressForTest();
    // ClearProgressForTest is followed by an explicit reset of the amount, so no later test finds
    // a reward waiting.
    EggUnlockProgressHandler().m_AvailableReward = 0;
    cQGSOnlineConfigBase::SetCurrent(nullptr);
    userProfile.setDefaultValues();
}

// Asks for the label, its activity and its node's flag together. A false result therefore means
// that at least one of them is missing, not that each of them is off.
bool Visible(cKORSingleResultScreen& screen, int id)
{
    cSimpleLabelComponent* label = screen.GetLabel(id);
    return label && label->IsActive() && NodeVisible(label);
}

// Takes the social button through its states in one session: connect, a failed login, posting, and
// gone. The order matters, as each step starts from the state the one before has left.
TEST(KORResultScreenDrawing, SignedInTheFriendsTotalsShowUntilTheShareIsPostedAndTheSocialButtonFollowsTheAccount)
{
    gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
    StringTable::createInstance();
    userProfile.setDefaultValues();
    userProfile.m_AdSystem.gamesStarted = 1;
    // The login state and the record of posts outlive a single test, so both are reset at the
    // start and once more at the end. The post counts checked below start from zero for that
    // reason.
    cFacebookHandler::Get()->ResetForTest();
    cZoruzozFBPublishProcess::ResetRecordForTest();
    zztest::FakeOnlineServices online;
    online.SetInternet(true);
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(KorResultPackages(), kKorShotWidth, kKorShotHeight, false, true);
    if (!driver->ok()) {
        StringTable::destroyInstance();
        GTEST_SKIP() << "no OpenGL ES context";
    }
    auto* menu = new zzgui::TestMenuObject;
    const bool created = menu->CreateFrom(Qv::PureString("kor_result_menu_gl.cfg"));
    ASSERT_TRUE(driver->start(menu));
    ASSERT_TRUE(created);
    guiSkinInitialize();
    net.Update();
    net.m_GameServerUser = PlatformLib::OnlineID(Qv::PureString("7"), 7);
    // The whole test rests on this: for a user who is signed out the same labels are hidden, as
    // the first test shows.
    ASSERT_TRUE(net.IsUserOnline());
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    GUI::cGUIScreen* screen = screens->GetScreenByName(Qv::PureString("ResultScreenEggs"));
    ASSERT_NE(screen, nullptr);
    auto* result = dynamic_cast<cKORSingleResultScreen*>(screen->GetHandler());
    ASSERT_NE(result, nullptr);
    {
        TableInfo table{};
        table.contextId = 2;
        table.leaderboardIdAllTime = -1;
        PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> process =
            cZoruzozFinishSingleGameProcess::Create(2, 40000000, 0, true);
        result->GetResultInterface().OnGameEnd(process.Get(), &table);
        screens->Activate(Qv::PureString("ResultScreenEggs"), cKORSingleResultScreen::NewResult);
        for (int i = 0; i < 1500 && !(result->GetSetupPhase() == 1 && !result->GetEvents().HasCurrentEvent()); ++i)
            driver->frame();
        ASSERT_EQ(result->GetSetupPhase(), 1);
        // These are the three labels that the first test expects to be hidden, so the two tests
        // together cover both sides of the rule.
        const int labels[] = {cKORSingleResultScreen::RightProScore, cKORSingleResultScreen::FriendsProScore,
                              cKORSingleResultScreen::TablesPlayed};
        // Signed in, no social account: the totals show with their captions,
        // the button connects.
        for (int id : labels)
            EXPECT_TRUE(Visible(*result, id)) << id;
        EXPECT_TRUE(PathVisible(screen, kRightCaptions));
        EXPECT_FALSE(NodeVisible(result->GetLabel(cKORSingleResultScreen::OfflineText)));
        cMenuButtonComponent* social = result->GetSocialButton();
        ASSERT_NE(social, nullptr);
        EXPECT_TRUE(social->IsActive());
        EXPECT_EQ(Key(social->GetCaptionKey()), "FACEBOOK_CONNECT");

        // A login that fails is let go; the button stays to try again.
        const int requests = cFacebookHandler::Get()->GetConnectRequests();
        // The component event is sent straight to the screen, which tests its reaction without
        // depending on focus or on the button's place.
        result->OnComponentEvent(0, cKORSingleResultScreen::SocialButton);
        // The count is compared with a reading taken just before the press, so exactly one request
        // must come from it.
        EXPECT_EQ(cFacebookHandler::Get()->GetConnectRequests(), requests + 1);
        EXPECT_TRUE(result->IsAwaitingLogin());
        // The failure arrives while frames run. Ten are allowed, and a wait that goes on longer is
        // reported by the check that follows.
        for (int i = 0; i < 10 && result->IsAwaitingLogin(); ++i)
            driver->frame();
        EXPECT_FALSE(result->IsAwaitingLogin());
        EXPECT_TRUE(social->IsActive());
        // A login that failed must not have led to a post.
        EXPECT_EQ(cZoruzozFBPublishProcess::GetPostCount(), 0);

        // Connected with a new best pending: the button posts it.
        cFacebookHandler::Get()->SetLoginForTest(Qv::PureString("55"), Qv::PureString("Ann"), Qv::PureString("t"));
        // The account is filled in before the state changes to signed in, so a screen that reacts
        // to the state finds the user already there.
        cFacebookHandler::Get()->SetStateForTest(true, cFacebookHandler::SignedIn);
        // The kind of share decides the caption and what a press does, so it is asserted first:
        // the finished game's 40000000 is a new best on a profile set to its defaults.
        ASSERT_EQ(result->GetShareKind(), cKORSingleResultScreen::ShareBest);
        EXPECT_TRUE(social->IsActive());
        EXPECT_EQ(Key(social->GetCaptionKey()), "PUBLISH");
        for (int id : labels)
            EXPECT_TRUE(Visible(*result, id)) << id;
        result->OnComponentEvent(0, cKORSingleResultScreen::SocialButton);
        // The post is counted at once, before another frame has run. The share kind, by contrast,
        // is given up to ten frames to fall to ShareNone.
        EXPECT_EQ(cZoruzozFBPublishProcess::GetPostCount(), 1);
        for (int i = 0; i < 10 && result->GetShareKind() != cKORSingleResultScreen::ShareNone; ++i)
            driver->frame();
        // Posted: nothing left to share, the button and the totals go.
        EXPECT_EQ(result->GetShareKind(), cKORSingleResultScreen::ShareNone);
        EXPECT_FALSE(social->IsActive());
        for (int id : labels)
            EXPECT_FALSE(Visible(*result, id)) << id;

        // The resolution markers stand on the view's corners.
        const Qv::SharedPointer<cGUIQVMovie> movie = screen->GetMovie();
        Qv::Fp::Camera* camera = GUI::cGUIScreenCollection::SceneCamera(movie->GetScene());
        cGUIQVMovieNodeOwner panel;
        // The panel is reached through its path in the movie, and its model is then searched for
        // the two markers by name.
        panel.Set(movie, Qv::PureString("Root.ResultPanel.Panel"));
        Qv::Fp::Model* model = panel.AsModel();
        ASSERT_NE(camera, nullptr);
        ASSERT_NE(model, nullptr);
        // The markers are placed by this call, so it has to come before their matrices are read.
        result->OnResolutionChanged();
        struct Marker {
            const char* name;
            // The first two numbers are the corner in view coordinates from -1 to 1, and the third
            // is a factor applied to the expected x.
            float x, y, negateX;
        } const markers[] = {{"dummy_resolution_top", -1.0f, 1.0f, 1.0f},
                             {"dummy_resolution_bottom", 1.0f, -1.0f, -1.0f}};
        for (const Marker& m : markers) {
            auto* space = static_cast<Qv::Fp::Transformable*>(model->findSpaceByName(Qv::PureString(m.name)));
            ASSERT_NE(space, nullptr) << m.name;
            // The corner is carried from view coordinates back to the camera's world, so the
            // expected place follows the camera and needs no fixed numbers for a window size.
            const Qv::Point3_float corner = camera->unproject(Qv::Point3_float(m.x, m.y, -1.0f));
            const Qv::Matrix_float world = space->getWorldMatrix();
            // Elements 12 and 13 of the matrix are the translation in x and y. For the bottom
            // marker, an unprojected x of 2 would mean an expected x of -2.
            EXPECT_NEAR(world.m[12], corner.x * m.negateX, 1e-4f) << m.name;
            EXPECT_NEAR(world.m[13], corner.y, 1e-4f) << m.name;
        }
    }
    // The network object is global, so the user set by hand is made invalid again and later tests
    // start signed out.
    net.m_GameServerUser.SetInvalid();
    cFacebookHandler::Get()->ResetForTest();
    cZoruzozFBPublishProcess::ResetRecordForTest();
    gGUISkinHandler.Shutdown();
    driver.reset();
    Qv::bitmapRepository.cleanup();
    StringTable::destroyInstance();
    userProfile.setDefaultValues();
}

// The arrows on the finished game's result, its events run: Left and Right
// go round the row of Play again, Leaderboards and Main menu both ways (the
// far end's neighbour past the edge is the other end), and Up and Down both
// go between the row and Connect, the one button above it, at the program's
// window and in a portrait window.
TEST(KORResultScreenDrawing, TheArrowsGoRoundTheButtonsAlikeInEachDirection)
{
    // The whole setup is repeated for 800 by 480 and for 480 by 800, so no focus or layout is
    // carried over from one window to the other.
    for (const auto& [width, height] : {std::pair{800, 480}, std::pair{480, 800}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
        StringTable::createInstance();
        userProfile.setDefaultValues();
        userProfile.m_AdSystem.gamesStarted = 1;
        auto driver = std::make_unique<zzgui::GuiFrameDriver>(KorResultPackages(), width, height, false, true);
        if (!driver->ok()) {
            StringTable::destroyInstance();
            GTEST_SKIP() << "no OpenGL ES context";
        }
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("kor_result_menu_gl.cfg"));
        ASSERT_TRUE(driver->start(menu));
        ASSERT_TRUE(created);
        guiSkinInitialize();
        auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(screens, nullptr);
        GUI::cGUIScreen* screen = screens->GetScreenByName(Qv::PureString("ResultScreen"));
        ASSERT_NE(screen, nullptr);
        auto* result = dynamic_cast<cKORSingleResultScreen*>(screen->GetHandler());
        ASSERT_NE(result, nullptr);
        TableInfo table{};
        table.name = Qv::Ucs2(Qv::PureUcs2());
        table.contextId = 2;
        table.leaderboardIdAllTime = -1;
        // As in the first test, the screen comes up through the report of the game's end and not
        // by an activation.
        cTOVGame::Create()->OnSingleGameEnd(&table, 60000000, 0, 0, 0);
        for (int i = 0; i < 1200 && !(result->GetSetupPhase() == 1 && !result->GetEvents().HasCurrentEvent()); ++i)
            driver->frame();
        driver->frames(10);
        ASSERT_NE(result->GetSocialButton(), nullptr);
        // Connect is part of the expected route for Up and Down, so without it the steps below
        // would have no meaning.
        ASSERT_TRUE(result->GetSocialButton()->IsActive()) << "signed out, Connect stands above the row";

        // The captions are names for the steps and the failure messages only and need not match
        // the texts on the buttons. Each is tied to the navigation node on which the focus is set
        // and read.
        const std::pair<const char*, GUI::cGUINavigationNode*> buttons[] = {
            {"Play again", result->GetButton(cKORSingleResultScreen::RestartButton)->GetAutoNavNode()},
            {"Leaderboards", result->GetButton(cKORSingleResultScreen::LeaderboardsButton)->GetAutoNavNode()},
            {"Main menu", result->GetButton(cKORSingleResultScreen::HomeButton)->GetAutoNavNode()},
            {"Connect", result->GetSocialButton()->GetAutoNavNode()},
        };
        // The name is taken as a std::string so that the comparison goes by characters and not by
        // the addresses of two literals. An unknown name gives null.
        auto node = [&](const std::string& name) -> GUI::cGUINavigationNode* {
            for (const auto& [caption, n] : buttons)
                if (name == caption)
                    return n;
            return nullptr;
        };
        // The reverse lookup keeps two failures apart in the message: focus on a node outside the
        // four, and no focus at all.
        auto name = [&](GUI::cGUINavigationNode* focused) -> std::string {
            for (const auto& [caption, n] : buttons)
                if (n == focused)
                    return caption;
            return focused ? "another node" : "nothing";
        };
        // From, the key, and where the focus goes.
        const struct {
            // Three presses of Right from Play again pass Leaderboards and Main menu and end on
            // Play again, and Left runs the same ring backwards. The three buttons of the row lead
            // to Connect by either vertical key, but Connect leads back to Main menu alone,
            // wherever the focus came from.
            const char* from;
            SDL_Keycode key;
            const char* to;
        } steps[] = {
            {"Play again", SDLK_RIGHT, "Leaderboards"}, {"Leaderboards", SDLK_RIGHT, "Main menu"},
            {"Main menu", SDLK_RIGHT, "Play again"},    {"Play again", SDLK_LEFT, "Main menu"},
            {"Main menu", SDLK_LEFT, "Leaderboards"},   {"Leaderboards", SDLK_LEFT, "Play again"},
            {"Play again", SDLK_UP, "Connect"},         {"Play again", SDLK_DOWN, "Connect"},
            {"Leaderboards", SDLK_UP, "Connect"},       {"Leaderboards", SDLK_DOWN, "Connect"},
            {"Main menu", SDLK_UP, "Connect"},          {"Main menu", SDLK_DOWN, "Connect"},
            {"Connect", SDLK_UP, "Main menu"},          {"Connect", SDLK_DOWN, "Main menu"},
        };
        for (const auto& step : steps) {
            // The focus is set anew for each step, so one wrong move does not spoil the steps
            // after it.
            screen->GetNavigationLayout().SetFocused(node(step.from));
            // One frame runs between setting the focus and the key, so the press meets a screen
            // that has already been updated with it.
            driver->frame();
            driver->pressKey(step.key);
            EXPECT_EQ(name(screen->GetNavigationLayout().GetFocusedNode()), step.to)
                << "from " << step.from << " with the key " << step.key;
        }
        // The teardown is inside the loop, because the next window size builds its own string
        // table, driver and skins.
        gGUISkinHandler.Shutdown();
        driver.reset();
        Qv::bitmapRepository.cleanup();
        StringTable::destroyInstance();
        userProfile.setDefaultValues();
    }
}

} // namespace

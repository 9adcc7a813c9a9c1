// The product's single result screen as the program's main menu binds it
// ("main_menu.cfg" and the program's layers, read from the sources), drawn
// headless after a finished single game once all its events have run:
// the three tables' bests, the sum and the super score in whole millions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "GUI/GUIScreen.h"
#include "Process/MEK/KOREggUnlockProgressMetaGame.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "Process/ZoruzozFinishSingleGameProcess.h"
#include "Standins/EggUnlockProgress.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/MEK/KORSingleResultScreen.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "Standins/GameShell.h"
#include "render/bitmaprepository.h"
#include "gui_skin.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "table_info.h"
#include "user_profile.h"
#include "screendrawingkit.h"

namespace {

using zzscreensgl::programData;
using zzscreensgl::readFile;

const int kKorShotWidth = std::getenv("ZZ_KOR_RESULT_WIDE") ? 960 : 320;
const int kKorShotHeight = std::getenv("ZZ_KOR_RESULT_WIDE") ? 720 : 240;

zzgui::GuiPackages& KorResultPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR))
            p->graphics[entry.path().filename().string()] = readFile(entry.path());
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            p->config[entry.path().filename().string()] = readFile(entry.path());
        p->config["preinit.cfg"] = readFile(std::string(ZZ_GUI_DATA_DIR) + "preinit.cfg");
        p->config["kor_result_menu_gl.cfg"] =
            readFile(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg") + "\n" + p->config["main_menu.cfg"];
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

TEST(KORResultScreenDrawing, AFinishedGameCountsTheTablesAndTheSuperScoreToTheirEnd)
{
    gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
    StringTable::createInstance();
    userProfile.setDefaultValues();
    userProfile.tableNode(1).bestScore = 60000000;
    userProfile.tableNode(3).bestScore = 7000000;
    // Not a game whose count asks for a rating: the screen alone.
    userProfile.m_AdSystem.gamesStarted = 1;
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
    cTOVGame::Create()->OnSingleGameEnd(&table, 60000000, 0, 0, 0);
    for (int i = 0; i < 1200 && !(result->GetSetupPhase() == 1 && !result->GetEvents().HasCurrentEvent()); ++i)
        driver->frame();
    EXPECT_EQ(result->GetSetupPhase(), 1);
    EXPECT_FALSE(result->GetEvents().HasCurrentEvent()) << "every event ran";
    driver->frames(10);
    EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "kor_result_screen"));

    gGUISkinHandler.Shutdown();
    driver.reset();
    Qv::bitmapRepository.cleanup();
    StringTable::destroyInstance();
    userProfile.setDefaultValues();
}

class EggsOn : public cQGSOnlineConfigBase {
public:
    bool IsEggUnlockEnabled() const override { return true; }
};

TEST(KORResultScreenDrawing, TheEggVariantCracksTheEggOfTheStepTheGameCompleted)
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
    ASSERT_NE(screens, nullptr);
    GUI::cGUIScreen* screen = screens->GetScreenByName(Qv::PureString("ResultScreenEggs"));
    ASSERT_NE(screen, nullptr);
    auto* result = dynamic_cast<cKORSingleResultScreen*>(screen->GetHandler());
    ASSERT_NE(result, nullptr);
    {
        // The game started with no step and completed the first.
        cKOREggUnlockProgressMetaGame game(2);
        game.Restart();
        progress.m_Bits = 0x01;
        EggUnlockProgressHandler().SetProgressForTest(2, progress);
        TableInfo table{};
        table.contextId = 2;
        table.leaderboardIdAllTime = -1;
        PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> process =
            cZoruzozFinishSingleGameProcess::Create(2, 40000000, 0, true);
        result->GetResultInterface().OnGameEnd(process.Get(), &table);
        screens->Activate(Qv::PureString("ResultScreenEggs"), cKORSingleResultScreen::NewResult);
        for (int i = 0; i < 1500 && !(result->GetSetupPhase() == 1 && !result->GetEvents().HasCurrentEvent()); ++i)
            driver->frame();
        EXPECT_FALSE(result->GetEvents().HasCurrentEvent()) << "every event ran";
        EXPECT_EQ(std::string(result->GetEggTextKey(0).chars(), size_t(result->GetEggTextKey(0).length())),
                  "EGG_CONDITION_COMPLETE");
        driver->frames(10);
        EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "kor_result_screen_eggs"));
    }
    gGUISkinHandler.Shutdown();
    driver.reset();
    Qv::bitmapRepository.cleanup();
    StringTable::destroyInstance();
    EggUnlockProgressHandler().ClearProgressForTest();
    cQGSOnlineConfigBase::SetCurrent(nullptr);
    userProfile.setDefaultValues();
}

} // namespace

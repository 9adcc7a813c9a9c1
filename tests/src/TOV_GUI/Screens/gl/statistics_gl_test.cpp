// The statistics screen drawn headless on a pause-menu screen layer with the
// program's layers and texts, over the sample table's logic after
// one played game of three balls: the all-time view of its six audits with
// the table's own names, against a reference image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "CFrond/WYN/Host/TableAudits.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/BallSaver.h"
#include "CFrond/WYN/Balls/Launcher.h"
#include "CFrond/WYN/Sensor.h"
#include "CFrond/WYN/WYN.h"
#include "GUI/GUIScreen.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "TOV_GUI/Screens/ZIR2/StatisticsScreen.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "TOV_GUI/gui_skin.h"
#include "play_table.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/table/hosttable.h"
#include "support/testsupport.h"
#include "screendrawingkit.h"

namespace {

using zzscreensgl::programData;
using zzscreensgl::readFile;

// The statistics screen on a screen layer of the pause menu's kind, over
// its backdrop.
const char* const kScreens = R"(
Screens = { Class = cTOVScreenLayer Handler = { Class = cTabletScreenLayerHandler } PauseMenu = 1
  Priority = 10 RenderToPrimary = 1 BackgroundMovie = pause_menu_bg.cfg
  StatisticsScreen = { Movie = statistics_screen.cfg MovieP = statistics_screen.cfg
    Handler = { Class = cStatisticsScreen TitleKey = "STATISTICS_TITLE" } } }
)";

zzgui::GuiPackages& StatisticsPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, ZZ_GUI_DATA_DIR);
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            p->config[entry.path().filename().string()] = readFile(entry.path());
        p->config["layers.cfg"] = readFile(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg");
        p->config["statistics_gl_menu.cfg"] = std::string(kScreens);
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// The sample table's logic with one game of three balls played through:
// each ball drains a second and a half into play, then the game ends.
class PlayedSample : public cRunningTableGame {
public:
    PlayedSample()
    {
        folder.addFile("game/FR/skeleton_00.py",
                       zztest::readFile(std::string(ZZ_SAMPLE_TABLE_DIR) + "/game/FR/skeleton_00.py"));
        host = zztest::makeHost(folder);
        Set(this);
    }
    ~PlayedSample() override
    {
        Set(nullptr);
        host->Shutdown();
    }
    bool PlayOneGame()
    {
        if (!host->logicLoaded || !host->ballManager)
            return false;
        Frame();
        // (No ball saver: each launch would start it.)
        static_cast<BallSaverBase*>(host->FindObjectByShortID(Qv::PureString("ballSaver")))->defaultTime = 0.0f;
        host->ballManager->OnstartGame(1);
        for (int ball = 0; ball < 3; ++ball) {
            for (int frame = 0; frame < 90; ++frame)
                Frame();
            // (This host has no model: no ball reaches the plunger.)
            static_cast<PlungerLauncher*>(host->FindObjectByShortID(Qv::PureString("launcher")))->OnballLaunched();
            host->FindObjectByShortID(Qv::PureString("drain"))->EmitSignal(FRSensor::s_enteredList, Qv::s64(0));
        }
        for (int frame = 0; frame < 200; ++frame)
            Frame();
        return host->IsGameOver();
    }
    int GetRunningGameType() const override { return 0; }
    bool HasActiveBooster() const override { return false; }
    bool HasPlayTable() const override { return true; }
    bool IsGameInProgress() const override { return false; }
    bool HasTableGuideState() const override { return false; }
    int GetRunningTableID() const override { return -1; }
    cRunningTableAudits* GetRunningAudits() override
    {
        audits.SetTable(host.get());
        return &audits;
    }

    zztest::TableFolder folder;
    std::unique_ptr<FRTable> host;
    FRTableAudits audits;

private:
    void Frame()
    {
        host->Process(1.0f / 60.0f);
        bool physicsRan = false;
        bool paused = false;
        host->scene->Table::process(1.0f / 60.0f, false, physicsRan, paused);
    }
};

// The statistics screen open and settled in a window of the size over the
// sample table's audits after one played game; `look` sees it. Skipped
// (false) without an OpenGL ES context.
template<class Look>
bool WithStatisticsScreen(int width, int height, Look look)
{
    gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
    StringTable::createInstance();
    // The table's own texts name its audits.
    FRInterface* const earlier = FRInterface::m_Instance;
    FRInterface::m_Instance = nullptr;
    FRInterface::CreateInterface<WYNInterface>();
    const std::string tableTexts = std::string(ZZ_SAMPLE_TABLE_DIR) + "/table_txt";
    tableStringTable.initialize();
    tableStringTable.addFile(Qv::PureString(tableTexts.c_str()), true, true);
    bool drawn = true;
    [&] {
        PlayedSample sample;
        ASSERT_TRUE(sample.PlayOneGame());
        ASSERT_EQ(sample.host->GetStatsNum(), 6);
        auto driver = std::make_unique<zzgui::GuiFrameDriver>(StatisticsPackages(), width, height, false, true);
        if (!driver->ok()) {
            drawn = false;
            return;
        }
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("statistics_gl_menu.cfg"));
        ASSERT_TRUE(driver->start(menu));
        ASSERT_TRUE(created);
        guiSkinInitialize();
        auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(screens, nullptr);
        screens->Activate(Qv::PureString("StatisticsScreen"), 0);
        for (int i = 0; i < 120; ++i) {
            GUI::cGUIScreen* current = screens->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString("StatisticsScreen") &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                break;
            driver->frame();
        }
        GUI::cGUIScreen* current = screens->GetCurrentScreen();
        ASSERT_NE(current, nullptr);
        ASSERT_EQ(current->GetName(), Qv::PureString("StatisticsScreen"));
        auto* screen = dynamic_cast<cStatisticsScreen*>(current->GetHandler());
        ASSERT_NE(screen, nullptr);
        driver->frames(10);
        look(*driver, *screen);
        gGUISkinHandler.Shutdown();
        driver.reset();
    }();
    StringTable::destroyInstance();
    tableStringTable.initialize();
    delete FRInterface::m_Instance;
    FRInterface::m_Instance = earlier;
    return drawn;
}

TEST(StatisticsDrawing, TheSampleTablesAuditsAfterOnePlayedGame)
{
    const bool drawn = WithStatisticsScreen(320, 240, [](zzgui::GuiFrameDriver& driver, cStatisticsScreen& screen) {
        EXPECT_TRUE(screen.IsAllTime());
        EXPECT_EQ(screen.GetData()->GetDataSize(), 6);
        // The list's extra rows above and below its box are not drawn (as
        // each frame's drawing finds them).
        cStatisticsData& data = *screen.GetData();
        data.UpdateClipArea();
        for (int row = 0; row < data.GetRowCount(); ++row)
            EXPECT_EQ(data.IsRowShown(row), row > 0 && row + 1 < data.GetRowCount()) << row;
        EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), "tov_statistics_screen"));
    });
    if (!drawn)
        GTEST_SKIP() << "no OpenGL ES context";
}

// Each audit's name and value stand on one line inside their own boxes of
// the row (which lie side by side), so no text runs into its neighbour or
// into the row above, in the program's window, a wide one and a portrait
// one. ("HIGH SCORE GAMES" is the longest of the sample table's names.)
TEST(StatisticsDrawing, EachAuditsNameAndValueFitTheirBoxesInEveryWindow)
{
    for (const auto& size : {std::pair{800, 480}, std::pair{1280, 720}, std::pair{480, 800}}) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        const bool drawn = WithStatisticsScreen(size.first, size.second, [](zzgui::GuiFrameDriver&,
                                                                            cStatisticsScreen& screen) {
            const cStatisticsData& data = *screen.GetData();
            int names = 0;
            for (int row = 0; row < data.GetRowCount(); ++row) {
                if (data.GetShownName(row).isEmpty())
                    continue;
                ++names;
                for (const auto node : {cStatisticsData::NodeName, cStatisticsData::NodeValue}) {
                    const cRenderableTextObject* text = data.GetRowNode(row, node).AsText();
                    ASSERT_NE(text, nullptr);
                    const auto& info = text->GetTextInfo();
                    SCOPED_TRACE("row " + std::to_string(row) + (node == cStatisticsData::NodeName ? " name" : " value"));
                    EXPECT_EQ(info.m_LineCount, 1);
                    EXPECT_GE(info.m_X, 0.0f);
                    EXPECT_GE(info.m_Y, 0.0f);
                    EXPECT_LE(info.m_X + info.m_Width, text->GetBoxWidth());
                    EXPECT_LE(info.m_Y + info.m_Height, text->GetBoxHeight());
                }
            }
            EXPECT_GE(names, 6) << "every audit of the sample table shows";
        });
        if (!drawn)
            GTEST_SKIP() << "no OpenGL ES context";
    }
}

} // namespace

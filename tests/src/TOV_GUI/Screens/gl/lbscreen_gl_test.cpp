// The leaderboard screen drawn headless in the program's sample main menu
// with the program's layers and texts in the program's 800x480 window, over a viewer whose rows the test
// sets: the list of the first category in the centre, and the dial half-way
// through a turn to the second, each against a reference image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/Components/GUIListBox.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "Process/PlatformLib/Net/ScoreboardCache.h"
#include "TOV_GUI/Screens/ZIR2/ScoreboardViewer.h"
#include "TOV_GUI/Screens/ZIR2/BasicLeaderboardData.h"
#include "TOV_GUI/Screens/ZIR2/BasicLeaderboardDataRow.h"
#include "TOV_GUI/Screens/ZIR2/LBScreen.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "base/qvstring.h"
#include "TOV_GUI/gui_skin.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/logcapture.h"
#include "support/fixedscoreboardviewer.h"
#include "screendrawingkit.h"

namespace {

using zzscreensgl::programData;
using zzscreensgl::readFile;

zzgui::GuiPackages& LBPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        // The program's built GUI data in both packages (the texts' fonts
        // are looked for beside the configuration).
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR)) {
            p->graphics[entry.path().filename().string()] = readFile(entry.path());
            p->config[entry.path().filename().string()] = p->graphics[entry.path().filename().string()];
        }
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            p->config[entry.path().filename().string()] = readFile(entry.path());
        p->config["layers.cfg"] = readFile(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg");
        p->config["lb_gl_menu.cfg"] = p->config["layers.cfg"] + "\n" + p->config["main_menu.cfg"];
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// The program's window: the screen is laid out for it.
constexpr int kLBWidth = 800;
constexpr int kLBHeight = 480;

// The rows the next viewers hold.
int gRowCount = 10;

class LBDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        cZoruzozScoreboardViewerBase::SetFactoryForTest(
            [](int) {
                return PlatformLib::PPtr<cZoruzozScoreboardViewerBase>(
                    new testsupport::FixedScoreboardViewer(gRowCount, 1250000LL, "Player "));
            });
        gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
        StringTable::createInstance();
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(LBPackages(), kLBWidth, kLBHeight, false, true);
        if (!m_Driver->ok())
            GTEST_SKIP() << "no OpenGL ES context";
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("lb_gl_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        guiSkinInitialize();
        m_Screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(m_Screens, nullptr);
        m_Screens->Activate(Qv::PureString("Main"), 0);
        m_Driver->frames(3);
    }
    void TearDown() override
    {
        if (m_Driver && m_Driver->ok())
            gGUISkinHandler.Shutdown();
        m_Driver.reset();
        StringTable::destroyInstance();
        cZoruzozScoreboardViewerBase::SetFactoryForTest({});
        gRowCount = 10;
    }

    cLBScreen* Open()
    {
        m_Screens->NavForward(Qv::PureString("LBScreen"), 0, 0);
        for (int i = 0; i < 120; ++i) {
            GUI::cGUIScreen* current = m_Screens->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString("LBScreen") &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                break;
            m_Driver->frame();
        }
        GUI::cGUIScreen* current = m_Screens->GetCurrentScreen();
        EXPECT_NE(current, nullptr);
        if (!current || current->GetName() != Qv::PureString("LBScreen"))
            return nullptr;
        m_Driver->frames(10);
        return dynamic_cast<cLBScreen*>(current->GetHandler());
    }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cTOVScreenLayer* m_Screens = nullptr;
};

TEST_F(LBDrawing, TheFirstCategorysListInTheCentre)
{
    cLBScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->GetCategoryCount(), 2);
    EXPECT_EQ(screen->GetCurrentCategory(), 0);
    EXPECT_EQ(screen->GetActiveCount(), 1);
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "tov_lb_screen_centre"));
}

// A nickname of the longest kind keeps to its row: one line inside the
// name's box, cut with the ellipsis, clear of the rank and the score.
TEST_F(LBDrawing, ALongNicknameStaysOnItsRow)
{
    cLBScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    // The row of the third place (the list keeps an extra row above).
    cBasicLeaderboardDataRow* row = screen->GetCategory(0)->GetRow(3);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->GetRankText().length(), 2);
    ASSERT_EQ(row->GetRankText()[0], '3');
    PlatformLib::ScoreboardEntry entry;
    entry.m_User = PlatformLib::OnlineID(103);
    entry.m_Rank = 3;
    entry.m_Score = 10000000;
    entry.m_UserName.Set(Qv::PureString("Bartholomew Featherstonex"));
    row->SetData(&entry, 2, 0, false, false);
    m_Driver->frames(2);
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "tov_lb_screen_long_name"));
}

TEST_F(LBDrawing, HalfWayThroughATurnToTheSecondCategory)
{
    cLBScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    screen->SwitchCategoryRight();
    ASSERT_TRUE(screen->IsScrolling());
    // Frames until the two lists stand about half-way.
    for (int i = 0; i < 120 && screen->IsScrolling(); ++i) {
        if (screen->GetActiveCount() == 2 && screen->GetSlot(0).m_InUse && screen->GetSlot(1).m_InUse &&
            std::abs(screen->GetSlot(0).m_Position - 0.5f) > 0.15f && std::abs(screen->GetSlot(0).m_Position - 0.5f) < 0.3f)
            break;
        m_Driver->frame();
    }
    ASSERT_TRUE(screen->IsScrolling());
    EXPECT_EQ(screen->GetActiveCount(), 2);
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "tov_lb_screen_turning"));
}

// A finger dragged up over the list scrolls it through the touch handler,
// as on the device; the visit logs no error.
TEST_F(LBDrawing, ADragScrollsTheListAndTheVisitLogsNoError)
{
    gRowCount = 40;
    zztest::LogCapture log(GUI::log_gui);
    cLBScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->GetActiveCount(), 1);
    cGUIListBox* list = screen->GetActive(0).m_Slot->m_ListBox;
    ASSERT_NE(list, nullptr);
    m_Driver->frames(30);
    const int top = list->GetTop();
    cGUIQVMovieNodeOwner area;
    area.Set(m_Screens->GetCurrentScreen()->GetMovie(), Qv::PureString("Root.Leaderboards.LBScrollArea"));
    ASSERT_TRUE(area.IsValid());
    ASSERT_NE(m_Screens->GetCamera(), nullptr);
    const Qv::Point3_float centre = area.AsSpace()->getWorldMatrix().getTranslation();
    int x = 0;
    int y = 0;
    m_Driver->pixelOf(*m_Screens->GetCamera(), centre, x, y);
    m_Driver->swipe(x, y + 40, x, y - 40, 8);
    m_Driver->frames(90);
    EXPECT_GT(list->GetTop(), top) << "the rows moved up under the finger";
    EXPECT_EQ(log.linesAtLeast(Qv::LogError), std::vector<std::string>{});
}

// A tap on the small filter button in the panel's corner steps the filter
// (friends, around me, overall), and its face names the new one.
TEST_F(LBDrawing, ATapOnTheFilterButtonStepsTheFilter)
{
    cLBScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetCurrentFilter(), 2);
    cGUIQVMovieNodeOwner button;
    button.Set(m_Screens->GetCurrentScreen()->GetMovie(), Qv::PureString("Root.Leaderboards.FilterBtn.Area"));
    ASSERT_TRUE(button.IsValid());
    ASSERT_NE(m_Screens->GetCamera(), nullptr);
    m_Driver->tapNode(*m_Screens->GetCamera(), button);
    m_Driver->frames(5);
    EXPECT_EQ(screen->GetCurrentFilter(), 1) << "friends steps back to around me";
}

} // namespace

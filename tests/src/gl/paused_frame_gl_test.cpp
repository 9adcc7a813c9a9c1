// The paused table's frames, headless: while the pause menu is up the table
// stands still and every frame shows it with only the current screen over
// it. The display's frame buffer keeps what the frame before drew (as the
// glow's scene buffer does in a window), so a frame drawn over the last one
// would keep the pixels of a screen that has gone: the pause screen at rest
// after a visit to the statistics screen must look as it did before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CFrond/WYN/WYN.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "TOV_GUI/Screens/ZIR2/PauseScreen.h"
#include "base/system.h"
#include "display_manager.h"
#include "render/bitmaprepository.h"
#include "render/graphics.h"
#include "scene/materialrepository.h"
#include "string_table.h"
#include "GUI/GUI.h"
#include "support/gl/headlessgl.h"
#include "support/gui/guishell.h"
#include "support/logcapture.h"
#include "support/table/sampleflow.h"
#include "table_flow.h"
#include "TOV_GUI/GUIPauseMenuObject.h"
#include "TOV_GUI/TableFlowScreens.h"
#include "tablegltest.h"

namespace {

using tablegltest::Frames;
using tablegltest::kDt;
using tablegltest::kHeight;
using tablegltest::kWidth;

// Frames until the named screen is the layer's current one and at rest.
bool FramesUntilActive(GameFlowObject_Table& flow, GUI::cGUIScreenCollection& screens, const char* name)
{
    for (int i = 0; i < 180; ++i) {
        GUI::cGUIScreen* current = screens.GetCurrentScreen();
        if (current && current->GetName() == Qv::PureString(name) &&
            current->GetState() == GUI::cGUIScreen::StateActive)
            return true;
        flow.process(kDt);
        zztest::drawFlowFrame(flow);
    }
    return false;
}

class PausedTableFrames : public ::testing::TestWithParam<bool> {};

TEST_P(PausedTableFrames, APausedFrameShowsNothingOfTheScreenBefore)
{
    DisplayManager::WindowOptions options;
    options.headless = true;
    options.width = kWidth;
    options.height = kHeight;
    options.glow = GetParam();
    if (!displayManager.open(options))
        GTEST_SKIP() << "no headless OpenGL ES context";
    displayManager.m_Width = kWidth;
    displayManager.m_Height = kHeight;
    ASSERT_EQ(displayManager.glowEnabled(), GetParam());
    if (!Qv::isSystemInitialized())
        Qv::initializeSystem(0, nullptr);
    FRInterface* const earlier = FRInterface::m_Instance;
    FRInterface::m_Instance = nullptr;
    FRInterface::CreateInterface<WYNInterface>();
    zztest::gl::Image before;
    zztest::gl::Image again;
    zztest::gl::Image after;
    zztest::gl::Image statistics;
    {
        zzgui::GuiShell shell(zztest::programDataDir(ZZ_SAMPLE_TABLE_PACKAGE));
        StringTable::createInstance();
        // The pause menu's content (its screens, the statistics list) loads
        // without an error.
        zztest::LogCapture guiLog(GUI::log_gui);
        zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, displayManager.m_GraphicsContext);
        ASSERT_NE(sample.flow(), nullptr);
        GameFlowObject_Table& flow = *sample.flow();
        cGUIPauseMenuObject& menu = *TableFlowPauseMenu(&flow);
        Frames(flow, 30);
        menu.OnPause();
        auto* screens = dynamic_cast<GUI::cGUIScreenCollection*>(menu.GetPauseScreenLayer());
        ASSERT_NE(screens, nullptr);
        ASSERT_TRUE(FramesUntilActive(flow, *screens, "PauseScreen"));
        Frames(flow, 60);
        GUI::cGUIScreen* pauseScreen = screens->GetCurrentScreen();
        before = zztest::gl::readBack(*displayManager.m_GraphicsContext);
        // At rest, a frame drawn again is the same frame: nothing adds up
        // over the last one.
        Frames(flow, 1);
        again = zztest::gl::readBack(*displayManager.m_GraphicsContext);

        EXPECT_EQ(guiLog.linesAtLeast(Qv::LogError), std::vector<std::string>{});
        auto* pause = dynamic_cast<cPauseScreen*>(pauseScreen->GetHandler());
        ASSERT_NE(pause, nullptr);
        pause->OnComponentEvent(0, cPauseScreen::StatisticsId);
        ASSERT_TRUE(FramesUntilActive(flow, *screens, "StatisticsScreen"));
        Frames(flow, 30);
        statistics = zztest::gl::readBack(*displayManager.m_GraphicsContext);
        screens->NavBack(1, 0, 0);
        ASSERT_TRUE(FramesUntilActive(flow, *screens, "PauseScreen"));
        EXPECT_EQ(screens->GetCurrentScreen(), pauseScreen);
        Frames(flow, 60);
        after = zztest::gl::readBack(*displayManager.m_GraphicsContext);
        EXPECT_TRUE(menu.IsTablePaused());

        menu.OnDeactivatePauseMenu();
        for (int i = 0; i < 90 && menu.IsPauseMenuActive(); ++i) {
            zztest::drawFlowFrame(flow);
            flow.process(kDt);
        }
        StringTable::destroyInstance();
    }
    delete FRInterface::m_Instance;
    FRInterface::m_Instance = earlier;
    Qv::materialRepository.cleanup();
    Qv::bitmapRepository.cleanup();
    displayManager.close();
    if (const char* dir = std::getenv("ZZ_SCREENSHOT_DIR")) {
        const std::string stem = std::string(dir) + (GetParam() ? "/paused_glow_" : "/paused_");
        zztest::gl::savePng(before, stem + "before_statistics.png");
        zztest::gl::savePng(statistics, stem + "statistics.png");
        zztest::gl::savePng(after, stem + "after_statistics.png");
    }
    EXPECT_TRUE(zztest::gl::imagesMatch(again, before, {2, 0.0}));
    EXPECT_TRUE(zztest::gl::imagesMatch(after, before, {8, 0.002}));
}

INSTANTIATE_TEST_SUITE_P(Glow, PausedTableFrames, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WithGlow") : std::string("WithoutGlow");
                         });

} // namespace

// The pause menu over the sample table, drawn headless: the table plays a
// moment under the in-game HUD (the display, the camera and pause icons),
// the player pauses, and the program's pause screen (Resume and Main
// menu on their panel) shows over the last frame of the table, which stands
// still under it. Compared with a reference image.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/WYN/WYN.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/Screens/ZIR2/BookScreen.h"
#include "TOV_GUI/Screens/ZIR2/PauseScreen.h"
#include "TOV_GUI/Components/SimpleGUIButtonComponent.h"
#include "base/system.h"
#include "display_manager.h"
#include "render/bitmaprepository.h"
#include "render/graphics.h"
#include "scene/materialrepository.h"
#include "string_table.h"
#include "support/gl/headlessgl.h"
#include "support/gui/guishell.h"
#include "support/table/sampleflow.h"
#include "table_flow.h"
#include "TOV_GUI/GUIPauseMenuObject.h"
#include "TOV_GUI/TableFlowScreens.h"
#include "tablegltest.h"

namespace {

using tablegltest::kDt;
using tablegltest::kHeight;
using tablegltest::kWidth;

TEST(PauseMenuOverTheTable, ThePauseScreenShowsOverTheStandingTable)
{
    DisplayManager::WindowOptions options;
    options.headless = true;
    options.width = kWidth;
    options.height = kHeight;
    options.glow = false;
    if (!displayManager.open(options))
        GTEST_SKIP() << "no headless OpenGL ES context";
    displayManager.m_Width = kWidth;
    displayManager.m_Height = kHeight;
    if (!Qv::isSystemInitialized())
        Qv::initializeSystem(0, nullptr);
    FRInterface* const earlier = FRInterface::m_Instance;
    FRInterface::m_Instance = nullptr;
    FRInterface::CreateInterface<WYNInterface>();
    zztest::gl::Image image;
    zztest::gl::Image playing;
    {
        zzgui::GuiShell shell(zztest::programDataDir(ZZ_SAMPLE_TABLE_PACKAGE));
        StringTable::createInstance();
        zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, displayManager.m_GraphicsContext);
        ASSERT_NE(sample.flow(), nullptr);
        GameFlowObject_Table& flow = *sample.flow();
        cGUIPauseMenuObject& menu = *TableFlowPauseMenu(&flow);
        ASSERT_TRUE(menu.IsGUIReady());
        ASSERT_NE(menu.GetPauseScreenLayer(), nullptr) << "the program's pause_menu.cfg has its screen layer";
        // The in-game GUI draws the table under its HUD while the game runs.
        ASSERT_NE(GUI::gGUI.GetGUILayerByName(Qv::PureString("InGameGUI")), nullptr);
        EXPECT_TRUE(menu.IsInGameGUIDrawingTable());
        EXPECT_FALSE(menu.RenderTable());
        for (int i = 0; i < 30; ++i) {
            flow.process(kDt);
            zztest::drawFlowFrame(flow);
        }
        // The table under the HUD: the display, the camera and pause icons.
        playing = zztest::gl::readBack(*displayManager.m_GraphicsContext);
        menu.OnPause();
        for (int i = 0; i < 60; ++i) {
            flow.process(kDt);
            zztest::drawFlowFrame(flow);
        }
        auto* screens = dynamic_cast<GUI::cGUIScreenCollection*>(menu.GetPauseScreenLayer());
        ASSERT_NE(screens, nullptr);
        ASSERT_NE(screens->GetCurrentScreen(), nullptr);
        EXPECT_EQ(screens->GetCurrentScreen()->GetName(), Qv::PureString("PauseScreen"));
        auto* pause = dynamic_cast<cPauseScreen*>(screens->GetCurrentScreen()->GetHandler());
        ASSERT_NE(pause, nullptr);
        GUI::cGUIComponent* resume = pause->GetComponentGroup()->GetComponent(cPauseScreen::ResumeId);
        ASSERT_NE(dynamic_cast<cMenuButtonComponent*>(resume), nullptr);
        EXPECT_TRUE(resume->IsActive());
        EXPECT_TRUE(menu.IsTablePaused());
        EXPECT_FALSE(menu.RenderTable());
        image = zztest::gl::readBack(*displayManager.m_GraphicsContext);
        // Help opens the how-to-play book, which the pause layer holds by
        // the name the shortcut goes to; back returns to the pause screen.
        GUI::cGUIComponent* help = pause->GetComponentGroup()->GetComponent(cPauseScreen::HelpId);
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->IsEnabled());
        pause->OnComponentEvent(0, cPauseScreen::HelpId);
        for (int i = 0; i < 90 && screens->GetCurrentScreen()->GetName() != Qv::PureString("HelpScreen"); ++i) {
            flow.process(kDt);
            zztest::drawFlowFrame(flow);
        }
        ASSERT_EQ(screens->GetCurrentScreen()->GetName(), Qv::PureString("HelpScreen"));
        auto* book = dynamic_cast<cBookScreen*>(screens->GetCurrentScreen()->GetHandler());
        ASSERT_NE(book, nullptr);
        EXPECT_GT(book->GetPageCount(), 0);
        screens->NavBack(1, 0, 0);
        for (int i = 0; i < 90 && !(screens->GetCurrentScreen()->GetName() == Qv::PureString("PauseScreen") &&
                                    screens->GetCurrentScreen()->GetState() == GUI::cGUIScreen::StateActive);
             ++i) {
            flow.process(kDt);
            zztest::drawFlowFrame(flow);
        }
        EXPECT_EQ(screens->GetCurrentScreen()->GetName(), Qv::PureString("PauseScreen"));
        menu.OnDeactivatePauseMenu();
        // The menu buttons play their way out first.
        // The menu buttons play their way out first (their clips run as the
        // frames are drawn).
        for (int i = 0; i < 90 && menu.IsPauseMenuActive(); ++i) {
            zztest::drawFlowFrame(flow);
            flow.process(kDt);
        }
        EXPECT_FALSE(menu.IsPauseMenuActive());
        StringTable::destroyInstance();
    }
    delete FRInterface::m_Instance;
    FRInterface::m_Instance = earlier;
    Qv::materialRepository.cleanup();
    Qv::bitmapRepository.cleanup();
    displayManager.close();
    EXPECT_TRUE(zztest::gl::matchesReference(playing, "table_under_hud", {12, 0.02}));
    EXPECT_TRUE(zztest::gl::matchesReference(image, "pause_screen_over_table", {12, 0.02}));
}

} // namespace

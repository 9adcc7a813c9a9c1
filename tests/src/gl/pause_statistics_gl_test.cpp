// The pause menu's Statistics over the sample table, headless: the pause
// screen's Statistics button goes forward to the program's statistics
// screen, which lists the running table's audits with the table's own
// names; clearing them shows the since-reset view at zero while the
// all-time counts stay.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/WYN/WYN.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "TOV_GUI/Screens/ZIR2/PauseScreen.h"
#include "TOV_GUI/Screens/ZIR2/StatisticsScreen.h"
#include "base/system.h"
#include "display_manager.h"
#include "render/bitmaprepository.h"
#include "render/graphics.h"
#include "scene/materialrepository.h"
#include "string_table.h"
#include "support/gui/guishell.h"
#include "support/table/sampleflow.h"
#include "table_flow.h"
#include "TOV_GUI/GUIPauseMenuObject.h"
#include "TOV_GUI/TableFlowScreens.h"
#include "tablegltest.h"

namespace {

using tablegltest::kDt;

// Makes the two-byte text printable for the comparisons: a unit below 128 is kept as its
// character, any other becomes one '#', so the units 65 and 233 give "A#". Texts that differ only
// in such units therefore compare equal.
std::string U8(const Qv::PureUcs2& text)
{
    std::string out;
    for (Qv::s32 i = 0; i < text.length(); ++i)
        out += text.units()[i] < 128 ? char(text.units()[i]) : '#';
    return out;
}

TEST(PauseMenuStatistics, TheStatisticsButtonListsTheRunningTablesAuditsAndClearsThem)
{
    DisplayManager::WindowOptions options;
    options.headless = true;
    options.width = 320;
    options.height = 240;
    options.glow = false;
    // The skip comes before the interface is swapped, so leaving here has nothing to put back.
    if (!displayManager.open(options))
        GTEST_SKIP() << "no headless OpenGL ES context";
    displayManager.m_Width = 320;
    displayManager.m_Height = 240;
    if (!Qv::isSystemInitialized())
        Qv::initializeSystem(0, nullptr);
    // An interface left by an earlier test is set aside, not deleted, so that the delete at the
    // end meets only the one created here.
    FRInterface* const earlier = FRInterface::m_Instance;
    FRInterface::m_Instance = nullptr;
    FRInterface::CreateInterface<WYNInterface>();
    {
        // The block ends the table and the GUI before the interface, the repositories and the
        // display they run on are taken down.
        zzgui::GuiShell shell(zztest::programDataDir(ZZ_SAMPLE_TABLE_PACKAGE));
        StringTable::createInstance();
        zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, displayManager.m_GraphicsContext);
        ASSERT_NE(sample.flow(), nullptr);
        GameFlowObject_Table& flow = *sample.flow();
        ASSERT_NE(flow.GetRunningAudits(), nullptr);
        EXPECT_EQ(static_cast<FRTableAudits*>(flow.GetRunningAudits())->GetTable(), flow.getHost());
        cGUIPauseMenuObject& menu = *TableFlowPauseMenu(&flow);
        for (int i = 0; i < 30; ++i) {
            flow.process(kDt);
            zztest::drawFlowFrame(flow);
        }
        menu.OnPause();
        for (int i = 0; i < 60; ++i) {
            flow.process(kDt);
            zztest::drawFlowFrame(flow);
        }
        auto* screens = dynamic_cast<GUI::cGUIScreenCollection*>(menu.GetPauseScreenLayer());
        ASSERT_NE(screens, nullptr);
        ASSERT_NE(screens->GetCurrentScreen(), nullptr);
        GUI::cGUIScreen* pauseScreen = screens->GetCurrentScreen();
        // The cast gives null if the current screen has another handler, so the assert after it
        // also proves that the pause screen came up.
        auto* pause = dynamic_cast<cPauseScreen*>(pauseScreen->GetHandler());
        ASSERT_NE(pause, nullptr);
        // The event goes straight to the handler with the button's id, so the test depends on no
        // button position.
        pause->OnComponentEvent(0, cPauseScreen::StatisticsId);
        // Waits at most 120 frames and stops as soon as the screen is at rest. Running out does
        // not fail by itself; the name check below catches a screen that never came.
        for (int i = 0; i < 120; ++i) {
            GUI::cGUIScreen* current = screens->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString("StatisticsScreen") &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                break;
            flow.process(kDt);
            zztest::drawFlowFrame(flow);
        }
        GUI::cGUIScreen* current = screens->GetCurrentScreen();
        ASSERT_NE(current, nullptr);
        ASSERT_EQ(current->GetName(), Qv::PureString("StatisticsScreen"));
        auto* statistics = dynamic_cast<cStatisticsScreen*>(current->GetHandler());
        ASSERT_NE(statistics, nullptr);
        for (int i = 0; i < 10; ++i) {
            flow.process(kDt);
            zztest::drawFlowFrame(flow);
        }
        cStatisticsData& data = *statistics->GetData();
        EXPECT_EQ(data.GetTable(), flow.GetRunningAudits());
        ASSERT_EQ(data.GetDataSize(), 6);
        ASSERT_GE(data.GetRowCount(), 3);
        // The list's first row in the window: the games, named by the table.
        EXPECT_EQ(U8(data.GetShownName(1)), U8(flow.getHost()->GetStatName(0).View()));
        // Two empty names would pass the comparison above, so the name must also have text.
        EXPECT_FALSE(data.GetShownName(1).isEmpty());
        // The second argument picks the count: 1 is the one listed before the clearing, 0 the one
        // that must read "0" after it.
        EXPECT_EQ(U8(data.GetShownValue(1)), U8(flow.getHost()->GetStatValue(0, 1).View()));

        statistics->OnClearAudits_Yes(nullptr);
        for (int i = 0; i < 5; ++i) {
            flow.process(kDt);
            zztest::drawFlowFrame(flow);
        }
        EXPECT_FALSE(statistics->IsAllTime());
        EXPECT_EQ(U8(data.GetShownValue(1)), "0");
        EXPECT_EQ(U8(flow.getHost()->GetStatValue(0, 0).View()), "0");

        // The pause screen under it has left; going back brings it again
        // and the statistics screen leaves.
        EXPECT_EQ(pauseScreen->GetState(), GUI::cGUIScreen::StateInactive);
        screens->NavBack(1, 0, 0);
        // The saved pointer is watched, because the layer's current screen changes on the way
        // back.
        for (int i = 0; i < 120 && current->GetState() != GUI::cGUIScreen::StateInactive; ++i) {
            flow.process(kDt);
            zztest::drawFlowFrame(flow);
        }
        EXPECT_EQ(current->GetState(), GUI::cGUIScreen::StateInactive);
        EXPECT_EQ(screens->GetCurrentScreen(), pauseScreen);

        menu.OnDeactivatePauseMenu();
        for (int i = 0; i < 90 && menu.IsPauseMenuActive(); ++i) {
            zztest::drawFlowFrame(flow);
            flow.process(kDt);
        }
        EXPECT_FALSE(menu.IsPauseMenuActive());
        // Created by hand, so released by hand; the sample and then the shell go only at the end
        // of the block.
        StringTable::destroyInstance();
    }
    delete FRInterface::m_Instance;
    FRInterface::m_Instance = earlier;
    // Emptied while the display is still open, since GL objects can be deleted only while their
    // context exists.
    Qv::materialRepository.cleanup();
    Qv::bitmapRepository.cleanup();
    displayManager.close();
}

} // namespace

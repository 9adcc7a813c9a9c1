// The "InfoPane" box of the program's layers with its high-scores,
// leaderboard and description panes, the friend panes and the
// unlock-progress pane: every pane loads from the program's movies, and the
// box pages through them, each coming in active.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "GUI/GUIScreen.h"
#include "TOV_GUI/InfoPane/ChallengePane.h"
#include "TOV_GUI/InfoPane/DescriptionPane.h"
#include "TOV_GUI/InfoPane/InfoPaneLayer.h"
#include "TOV_GUI/InfoPane/LBPane.h"
#include "TOV_GUI/InfoPane/MEK/KOREggsUnlockProgressPane.h"
#include "TOV_GUI/InfoPane/ZoruzozKingPane.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenservices.h"
#include "panecontentkit.h"

namespace {

using zzpane::SourceFile;

zzgui::GuiPackages& LBPaneContentPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, std::string(ZZ_PROGRAM_DATA_DIR) + "gui/");
        p->config["layers.cfg"] = SourceFile("layers.cfg");
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs")) {
            const std::string name = entry.path().filename().string();
            p->config[name] = SourceFile("configs/" + name);
        }
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

TEST(LBPaneContent, TheBoxPagesThroughTheScoresLeaderboardAndDescription)
{
    zzgui::TestCatalogue catalogue;
    zzgui::FreshProfile profile;
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(LBPaneContentPackages());
    auto* menu = new zzgui::TestMenuObject;
    const bool created = menu->CreateFrom(Qv::PureString("layers.cfg"));
    ASSERT_TRUE(driver->start(menu));
    ASSERT_TRUE(created);
    auto* layer = dynamic_cast<cInfoPaneLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("InfoPane")).get());
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->GetPaneCount(), 6);
    EXPECT_NE(dynamic_cast<cLBPane*>(layer->GetPane(0)), nullptr);
    EXPECT_NE(dynamic_cast<cLBPane*>(layer->GetPane(1)), nullptr);
    EXPECT_NE(dynamic_cast<cDescriptionPane*>(layer->GetPane(2)), nullptr);
    // The friends' challenge, the king among the friends and the unlock
    // progress (a page only while unlock progress is enabled, off here).
    EXPECT_NE(dynamic_cast<cChallengePane*>(layer->GetPane(3)), nullptr);
    EXPECT_NE(dynamic_cast<cZoruzozKingPane*>(layer->GetPane(4)), nullptr);
    EXPECT_NE(dynamic_cast<cKOREggsUnlockProgressPane*>(layer->GetPane(5)), nullptr);
    layer->Activate();
    const auto settle = [&] {
        for (int i = 0; i < 120 && layer->GetState() != cInfoPaneLayer::StateShown; ++i)
            driver->frame();
        return layer->GetState() == cInfoPaneLayer::StateShown;
    };
    ASSERT_TRUE(settle());
    // Every valid pane comes in active in turn (the leaderboard is offline
    // here, and still a page).
    for (int page = 1; page < layer->GetValidPanes().getCount(); ++page) {
        layer->OnNextPane(true);
        ASSERT_TRUE(settle()) << page;
        driver->frames(2);
        ASSERT_NE(layer->GetCurrentPane(), nullptr);
        EXPECT_TRUE(layer->GetCurrentPaneScreen()->IsActive()) << page;
    }
    EXPECT_EQ(layer->GetValidPanes().getCount(), 5);
    auto* about = dynamic_cast<cDescriptionPane*>(layer->GetPane(2));
    EXPECT_EQ(about->GetTableId(), int(zzgui::TestCatalogue::ActiveTable));
    layer->Deactivate();
    for (int i = 0; i < 120 && layer->GetState() != cInfoPaneLayer::StateHidden; ++i)
        driver->frame();
    EXPECT_EQ(layer->GetState(), cInfoPaneLayer::StateHidden);
    driver.reset();
}

} // namespace

// The program's own info-pane boxes ("InfoPane" and "GroupInfoPane" of
// "layers.cfg") on the program's built GUI data: the main menu's box is
// built with the table's panes (its high scores first, no sample pane), the
// group box with the sample pane, and a box comes in, shows the pane with the
// sample header key's text and goes out again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "TOV_GUI/InfoPane/InfoPaneLayer.h"
#include "TOV_GUI/InfoPane/LBPane.h"
#include "TOV_GUI/InfoPane/SimpleInfoPane.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "panecontentkit.h"

namespace {

using zzpane::SourceFile;

// The program's built GUI with its configurations as the sources give them.
zzgui::GuiPackages& InfoPaneContentPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, std::string(ZZ_PROGRAM_DATA_DIR) + "gui/");
        p->config["layers.cfg"] = SourceFile("layers.cfg");
        // Every configuration the program copies: the layers of "layers.cfg"
        // name theirs.
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            if (entry.path().extension() == ".cfg")
                p->config[entry.path().filename().string()] = SourceFile("configs/" + entry.path().filename().string());
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

TEST(InfoPaneContent, TheBoxesComeInWithTheirPanes)
{
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(InfoPaneContentPackages());
    auto* menu = new zzgui::TestMenuObject;
    const bool created = menu->CreateFrom(Qv::PureString("layers.cfg"));
    ASSERT_TRUE(driver->start(menu));
    ASSERT_TRUE(created);
    auto* table = dynamic_cast<cInfoPaneLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("InfoPane")).get());
    ASSERT_NE(table, nullptr);
    ASSERT_GE(table->GetPaneCount(), 1);
    EXPECT_NE(dynamic_cast<cLBPane*>(table->GetPane(0)), nullptr);
    for (int i = 0; i < table->GetPaneCount(); ++i)
        EXPECT_EQ(dynamic_cast<cSimpleInfoPane*>(table->GetPane(i)), nullptr) << "pane " << i;
    auto* layer = dynamic_cast<cInfoPaneLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("GroupInfoPane")).get());
    ASSERT_NE(layer, nullptr);
    ASSERT_GE(layer->GetPaneCount(), 1);
    EXPECT_NE(dynamic_cast<cSimpleInfoPane*>(layer->GetPane(0)), nullptr);
    layer->Activate();
    for (int i = 0; i < 120 && layer->GetState() != cInfoPaneLayer::StateShown; ++i)
        driver->frame();
    ASSERT_EQ(layer->GetState(), cInfoPaneLayer::StateShown);
    ASSERT_NE(layer->GetCurrentPane(), nullptr);
    // The sample pane always has something to show: it is the first page.
    EXPECT_EQ(layer->GetCurrentPane()->GetIndex(), 0);
    EXPECT_TRUE(layer->GetCurrentPaneScreen()->IsActive());
    EXPECT_EQ(layer->GetCurrentPane()->GetHeaderText(), driver->holder().GetText(Qv::PureString("INFOPANE_SAMPLE_HEADER")));
    layer->Deactivate();
    for (int i = 0; i < 120 && layer->GetState() != cInfoPaneLayer::StateHidden; ++i)
        driver->frame();
    EXPECT_EQ(layer->GetState(), cInfoPaneLayer::StateHidden);
    driver.reset();
}

} // namespace

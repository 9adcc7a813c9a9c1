// The play table over the GUI's own pause menu object (not a fake): the pause
// bit opens the pause screen and the table then stands still, the avatar
// request opens the avatar screen, and the table's notices reach the in-game
// GUI through it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "TOV_GUI/GUIPauseMenuObject.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "CFrond/WYN/Input/controller.h"
#include "play_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/guipackages.h"
#include "support/gui/ingamestub.h"
#include "support/gui/screenfixtures.h"

namespace {

const char* const kPauseMenu = R"(
Pause = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler } PauseMenu = 1 Priority = 10
  PauseScreen = { Movie = ptg_plain.cfg }
  AvatarScreen = { Movie = ptg_plain.cfg } }
InGameGUI = { Class = cStubInGameLayer Priority = 2 }
)";

zzgui::GuiPackages& Packages()
{
    static zzgui::GuiPackages* packages = [] {
        zzgui::useScreenFixtures();
        zzgui::useInGameStub();
        auto* p = new zzgui::GuiPackages;
        p->config["ptg_plain.cfg"] = "Root = { Class = cGUIQVGroupNode }\n";
        p->config["ptg_menu.cfg"] = kPauseMenu;
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

std::string CurrentScreen(cGUIPauseMenuObject& menu)
{
    auto* screens = dynamic_cast<cTOVScreenLayer*>(menu.GetPauseScreenLayer());
    const GUI::cGUIScreen* screen = screens ? screens->GetCurrentScreen() : nullptr;
    return screen ? std::string(screen->GetName().chars(), size_t(screen->GetName().length())) : std::string();
}

TEST(PlayTableOverTheGUI, ThePauseMenuObjectPausesTheTableAndTakesItsNotices)
{
    zzgui::GuiFrameDriver driver(Packages());
    auto* menu = new cGUIPauseMenuObject;
    ASSERT_TRUE(menu->CreateFrom(Qv::PureString("ptg_menu.cfg")));
    ASSERT_TRUE(driver.start(menu));
    cTablePauseMenuInterface::SetCurrent(menu);
    auto* inGame = dynamic_cast<cStubInGameLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("InGameGUI")).get());
    ASSERT_NE(inGame, nullptr);
    driver.frame();

    PlayTable table(nullptr);
    Controller::Node& input = *controller.activeNode;
    EXPECT_TRUE(table.process(1.0f / 60.0f, 1.0f)) << "running";
    input.buttonsPressed = Controller::pauseButtonBit;
    EXPECT_FALSE(table.process(1.0f / 60.0f, 1.0f));
    input.buttonsPressed = 0;
    EXPECT_EQ(CurrentScreen(*menu), "PauseScreen");
    EXPECT_TRUE(menu->IsTablePaused());
    driver.frames(2);
    EXPECT_FALSE(inGame->m_Active) << "the in-game GUI is hidden under the menu";
    // The table stands still while the menu is up.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(table.process(1.0f / 60.0f, 1.0f));

    menu->OnDeactivatePauseMenu();
    for (int i = 0; i < 60 && menu->IsPauseMenuActive(); ++i)
        driver.frame();
    ASSERT_FALSE(menu->IsPauseMenuActive());
    // Escape leaves the pause menu as it enters it: its press, seen by the
    // table once the menu has gone and held on, does not pause again; the
    // next press does.
    input.buttons = input.buttonsPressed = Controller::pauseButtonBit;
    table.process(1.0f / 60.0f, 1.0f);
    input.buttonsPressed = 0;
    table.process(1.0f / 60.0f, 1.0f);
    EXPECT_FALSE(menu->IsPauseMenuActive());
    input.buttons = 0;
    table.process(1.0f / 60.0f, 1.0f);
    input.buttons = input.buttonsPressed = Controller::pauseButtonBit;
    table.process(1.0f / 60.0f, 1.0f);
    input.buttons = input.buttonsPressed = 0;
    EXPECT_TRUE(menu->IsPauseMenuActive());
    menu->OnDeactivatePauseMenu();
    for (int i = 0; i < 60 && menu->IsPauseMenuActive(); ++i)
        driver.frame();
    ASSERT_FALSE(menu->IsPauseMenuActive());
    table.avatarRequest = true;
    table.process(1.0f / 60.0f, 1.0f);
    EXPECT_EQ(CurrentScreen(*menu), "AvatarScreen");
    EXPECT_FALSE(table.avatarRequest);
    menu->OnDeactivatePauseMenu();
    for (int i = 0; i < 60 && menu->IsPauseMenuActive(); ++i)
        driver.frame();

    // The competition notice: two lines, one notice.
    const Qv::u16 top[] = {'T', 'o', 'p'};
    const Qv::u16 bottom[] = {'L', 'o', 'w'};
    table.setCompetitionNotify(Qv::PureUcs2(top, 3), Qv::PureUcs2(bottom, 3));
    EXPECT_EQ(inGame->m_Notices, std::vector<std::string>{"Top\nLow"});
    cTablePauseMenuInterface::SetCurrent(nullptr);
}

} // namespace

// The program's start of a table game from the menus, installed as the
// start-game process's starter: a table the catalogue does not know starts
// nothing and says so once.
#include <gtest/gtest.h>

#include "Standins/Screens/StartGameProcess.h"
#include "game_flow.h"
#include "menu_table_start.h"
#include "support/logcapture.h"
#include "table_flow.h"

TEST(MenuTableStart, ATableTheCatalogueDoesNotKnowStartsNothing)
{
    MenuTableStart::Install();
    zztest::LogCapture log(log_tableflow);
    EXPECT_FALSE(cMEKStartGameBaseProcess::Create(987, 0, true, false));
    EXPECT_EQ(log.count("table 987 is not in the catalogue; the game does not start"), 1);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_FALSE(gameFlow.isChanging());
    cMEKStartGameBaseProcess::SetStarter(nullptr);
}

// The initials console on a table host: the display in operator-menu mode 2
// while it is open, nudging off, and the operator menu's enter and back
// buttons as the menu has them.
#include <gtest/gtest.h>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/WYN/Host/InitialsConsole.h"
#include "CFrond/WYN/Nudge.h"
#include "CFrond/WYN/OpMenu/OperatorMenu.h"
#include "menutest.h"
#include "play_table.h"

using menutest::MenuTable;

TEST(InitialsConsoleHost, OpenInMenuModeWithTheMenusButtons)
{
    MenuTable t({"chars = StringBase('Chars')", "chars.Value = 'ABC#'", "con = InitialsConsole('Con')",
                 "con.Chars = chars", "nudge = NudgeManager('Nudge')"});
    auto* con = t.node<InitialsConsole>("con");
    auto* nudge = t.node<NudgeManager>("nudge");
    ASSERT_TRUE(con && nudge && t.menu());
    PlayTable& scene = *t.host->scene;
    t.menu()->navigationButtonMask[0] = 4;
    t.menu()->navigationButtonMask[1] = 8;

    con->OngetInitial();
    EXPECT_EQ(scene.m_operatorMenuMode, 2);
    EXPECT_FALSE(nudge->EnableNudge);
    auto press = [&](Qv::u32 buttons) {
        Controller::Node node{};
        node.controlMethod = 1;
        node.buttonsPressed = buttons;
        t.input.setNode(node);
        t.input.step();
        con->Process(1.0f / 60.0f);
    };
    // The usual bits no longer enter or leave; the menu's do.
    press(1);
    press(2);
    EXPECT_EQ(con->initials.length(), 0);
    EXPECT_TRUE(con->m_ProcessEnabled);
    press(4);
    press(4);
    EXPECT_EQ(con->initials.length(), 2);

    // A state stored while open puts the table back into the menu mode with
    // nudging off, and the entry back.
    RCOReference<DataBuffer> buffer(new DataBuffer(1 << 16));
    {
        DataBufferIOHandler out(buffer);
        ASSERT_TRUE(t.host->Save(out));
    }
    con->Oncancel();
    nudge->EnableNudge = true;
    EXPECT_EQ(scene.m_operatorMenuMode, 0);
    {
        DataBufferIOHandler in(buffer);
        ASSERT_TRUE(t.host->Load(in, false));
    }
    EXPECT_EQ(scene.m_operatorMenuMode, 2);
    EXPECT_FALSE(nudge->EnableNudge);
    EXPECT_TRUE(con->m_ProcessEnabled);
    EXPECT_EQ(con->initials.length(), 2);
    press(8);
    EXPECT_EQ(con->initials.length(), 1);
    press(8);
    press(8);
    EXPECT_FALSE(con->m_ProcessEnabled);
    EXPECT_EQ(scene.m_operatorMenuMode, 0);
}

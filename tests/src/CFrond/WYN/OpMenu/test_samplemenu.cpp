// The sample table's operator menu, worked as the program works it: key
// events as the display layer hands them on reach the player's input and the
// program's keys; F2 opens the menu between two table frames.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "CFrond/WYN/Host/ProgramKeys.h"
#include "CFrond/WYN/OpMenu/GUIPages.h"
#include "CFrond/WYN/OpMenu/OperatorMenu.h"
#include "menutest.h"
#include "support/input/scriptedinput.h"
#include "support/table/hosttable.h"
#include "support/testsupport.h"

namespace {

struct SampleMenu {
    SampleMenu()
    {
        folder.addFile("game/FR/skeleton_00.py",
                       zztest::readFile(std::string(ZZ_SAMPLE_TABLE_DIR) + "/game/FR/skeleton_00.py"));
        host = zztest::makeHost(folder);
    }
    ~SampleMenu() { host->Shutdown(); }

    // One program frame: the program's keys, the controller, the table.
    void frame()
    {
        keys.Apply(host.get());
        input.step();
        host->Process(1.0f / 60.0f);
    }
    // A key pressed for one frame and let go in the next.
    void tap(SDL_Keycode key)
    {
        for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
            SDL_Event e = {};
            e.type = type;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = key;
            input.event(e);
            keys.HandleEvent(e);
            frame();
        }
    }
    std::string focus()
    {
        return menutest::nameOf(host->operatorMenu ? host->operatorMenu->GetFocused() : nullptr);
    }

    zztest::TableFolder folder;
    std::unique_ptr<FRTable> host;
    zztest::ScriptedInput input;
    ProgramKeys keys;
};

} // namespace

TEST(SampleTableMenu, F2OpensItTheKeysWorkItAndTheExitQuestionClosesIt)
{
    SampleMenu t;
    ASSERT_TRUE(t.host->logicLoaded);
    ASSERT_NE(t.host->operatorMenu, nullptr);
    const GUIParent& top = *t.host->operatorMenu->children[0];
    ASSERT_EQ(top.children.getCount(), 3);
    for (int i = 0; i < 10; ++i)
        t.frame();
    EXPECT_FALSE(t.host->IsOperatorMenuOpen());

    // A key repeat asks nothing; F2 opens the menu on its top page.
    SDL_Event repeat = {};
    repeat.type = SDL_KEYDOWN;
    repeat.key.repeat = 1;
    repeat.key.keysym.sym = SDLK_F2;
    t.keys.HandleEvent(repeat);
    EXPECT_FALSE(t.keys.Pending());
    t.tap(SDLK_F2);
    EXPECT_TRUE(t.host->IsOperatorMenuOpen());
    EXPECT_EQ(t.focus(), "TopMenu");

    // Through the folders and into an empty one (the menu keeps the focus),
    // back asks whether to leave, "no" returns to the top menu.
    struct Step {
        SDL_Keycode key;
        int selected;
        const char* focus;
    } steps[] = {{SDLK_RIGHT, 1, "TopMenu"},     {SDLK_UP, 2, "TopMenu"},         {SDLK_LEFT, 1, "TopMenu"},
                 {SDLK_DOWN, 0, "TopMenu"},      {SDLK_RETURN, 0, "TopMenu"},     {SDLK_BACKSPACE, 0, "ExitQuestion"},
                 {SDLK_LEFT, 0, "ExitQuestion"}, {SDLK_RETURN, 0, "TopMenu"},     {SDLK_BACKSPACE, 0, "ExitQuestion"}};
    GUIParent& menu = *t.host->operatorMenu->children[0];
    for (const Step& s : steps) {
        t.tap(s.key);
        EXPECT_EQ(menu.GetAct(), s.selected) << s.key;
        EXPECT_EQ(t.focus(), s.focus) << s.key;
    }
    EXPECT_TRUE(t.host->IsOperatorMenuOpen());

    // "Yes" closes the menu and starts the table afresh: its logic time
    // begins again (the key's frame and the next one).
    EXPECT_GT(t.host->GetTime(), 0.25f);
    t.tap(SDLK_RETURN);
    EXPECT_FALSE(t.host->IsOperatorMenuOpen());
    EXPECT_EQ(t.focus(), "-");
    EXPECT_LT(t.host->GetTime(), 2.5f / 60.0f);
}

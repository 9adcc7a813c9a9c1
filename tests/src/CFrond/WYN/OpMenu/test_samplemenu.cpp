// The sample table's operator menu, worked as the program works it: key
// events as the display layer hands them on reach the player's input and the
// program's keys; F2 opens the menu between two table frames.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "src/CFrond/WYN/Display/dmdtest.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Host/InitialsConsole.h"
#include "CFrond/WYN/Host/ProgramKeys.h"
#include "CFrond/WYN/Balls/BallSaver.h"
#include "CFrond/WYN/Balls/Launcher.h"
#include "CFrond/WYN/OpMenu/Bookings.h"
#include "CFrond/WYN/OpMenu/GUIPages.h"
#include "CFrond/WYN/OpMenu/OperatorMenu.h"
#include "CFrond/WYN/OpMenu/Settings.h"
#include "CFrond/WYN/OpMenu/TestPages.h"
#include "CFrond/WYN/DotmatrixAnimation.h"
#include "CFrond/WYN/Sensor.h"
#include "CFrond/WYN/WYNLight.h"
#include "CFrond/WYN/WYNLightController.h"
#include "play_table.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"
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
        // The scene's frame: its lamps and controllers.
        bool physicsRan = false;
        bool paused = false;
        host->scene->Table::process(1.0f / 60.0f, false, physicsRan, paused);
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
    ASSERT_EQ(top.children.getCount(), 4);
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

    // Through the folders and into the audits (their first page) and back;
    // back on the top menu asks whether to leave, "no" returns to it.
    struct Step {
        SDL_Keycode key;
        int selected;
        const char* focus;
    } steps[] = {{SDLK_RIGHT, 1, "TopMenu"},      {SDLK_DOWN, 2, "TopMenu"},         {SDLK_LEFT, 1, "TopMenu"},
                 {SDLK_UP, 0, "TopMenu"},         {SDLK_RETURN, 0, "Games"},       {SDLK_BACKSPACE, 0, "TopMenu"},
                 {SDLK_BACKSPACE, 0, "ExitQuestion"}, {SDLK_LEFT, 0, "ExitQuestion"}, {SDLK_RETURN, 0, "TopMenu"},
                 {SDLK_BACKSPACE, 0, "ExitQuestion"}};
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

TEST(SampleTableMenu, ItsTestsPlayASoundAnAnimationAndLightTheChosenLamps)
{
    menutest::RecordingSfx sfx;
    SampleMenu t;
    ASSERT_TRUE(t.host->logicLoaded);
    // The attract intro as the content build makes it.
    auto& intro = *static_cast<DotmatrixAnimation*>(t.host->FindObjectByShortID(Qv::PureString("introAnimation")));
    ASSERT_NE(intro.movie, nullptr);
    const std::string dmv = zztest::readFile(std::string(ZZ_SAMPLE_STAGE_DIR) + "/dotmatrix/intro.dmv");
    dmdtest::loadFrom(*intro.movie, dmdtest::Bytes(dmv.begin(), dmv.end()));
    // Lamps without a model drive no render lamp here: their power is read
    // from the controllers, the all-lamps one (the lamp test's) or the
    // logic's own.
    AllLightController& lamps = t.host->GetAllLightController();
    auto number = [&](const char* id) {
        const FRTarget* lamp = t.host->FindObjectByShortID(Qv::PureString(id));
        for (int i = 0; i < lamps.registeredLamps.getCount(); ++i)
            if (lamps.registeredLamps[i] == lamp)
                return i;
        return -1;
    };
    auto power = [&](const char* id) { return lamps.allController->power(number(id)); };
    auto flasherPower = [&] {
        auto* show = static_cast<FRLightController*>(t.host->FindObjectByShortID(Qv::PureString("flasherShow")));
        return show && show->renderController ? show->renderController->power(0) : -1.0f;
    };
    t.tap(SDLK_F2);
    // TESTS, its sound test: the first testable sample plays.
    for (SDL_Keycode key : {SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN, SDLK_RETURN, SDLK_RETURN})
        t.tap(key);
    EXPECT_EQ(t.focus(), "SoundTest");
    // The menu's own sounds play through the manager too: the sample's
    // play comes between the enter and the refusal sound.
    EXPECT_EQ(menutest::joined(sfx.plays), "menu_nav.xma 1.0 0, menu_nav.xma 1.0 0, menu_enter.xma 1.0 0, "
                                           "menu_enter.xma 1.0 0, bumper.xma 1.0 0, menu_failed.xma 1.0 0");
    // The animation test offers the table's three display animations by
    // name ("Intro", "Running", "Selector") and plays the first, the intro.
    for (SDL_Keycode key : {SDLK_BACKSPACE, SDLK_RIGHT, SDLK_RETURN, SDLK_RETURN})
        t.tap(key);
    EXPECT_EQ(t.focus(), "AnimationTest");
    auto& animations = *static_cast<GUIDotmatrixAnimTester*>(t.host->FindObjectByShortID(Qv::PureString("animationTest")));
    ASSERT_EQ(animations.animations.getCount(), 3);
    ASSERT_NE(animations.animations[0]->movie, nullptr);
    EXPECT_GT(animations.animations[0]->movie->frameCount, 0);
    EXPECT_EQ(animations.playing, 1);
    // The flasher test fires the chosen flasher through the logic.
    for (SDL_Keycode key : {SDLK_BACKSPACE, SDLK_RIGHT, SDLK_RETURN, SDLK_RETURN})
        t.tap(key);
    EXPECT_EQ(t.focus(), "FlasherTest");
    bool flashed = false;
    for (int i = 0; i < 20; ++i) {
        t.frame();
        flashed |= flasherPower() > 0.5f;
    }
    EXPECT_TRUE(flashed);
    // The lamp test lights the first lamp, then the second.
    for (SDL_Keycode key : {SDLK_BACKSPACE, SDLK_RIGHT, SDLK_RETURN})
        t.tap(key);
    EXPECT_EQ(t.focus(), "LampTest");
    for (int i = 0; i < 5; ++i)
        t.frame();
    EXPECT_GT(power("buttonLamp1"), 0.5f);
    EXPECT_LT(power("buttonLamp2"), 0.5f);
    t.tap(SDLK_RIGHT);
    for (int i = 0; i < 5; ++i)
        t.frame();
    EXPECT_LT(power("buttonLamp1"), 0.5f);
    EXPECT_GT(power("buttonLamp2"), 0.5f);
}

TEST(SampleTableMenu, AnAdjustmentAPresetAndTheFactoryResetFromTheMenu)
{
    menutest::RecordingSfx sfx;
    SampleMenu t;
    ASSERT_TRUE(t.host->logicLoaded);
    BallManager& balls = *t.host->ballManager;
    auto& saver = *static_cast<BallSaverBase*>(t.host->FindObjectByShortID(Qv::PureString("ballSaver")));
    auto& perGame = *static_cast<Setting*>(t.host->FindObjectByShortID(Qv::PureString("ballsPerGame")));
    EXPECT_EQ(balls.noBalls, 3);
    EXPECT_EQ(saver.defaultTime, 10.0f);
    // Every menu and folder has its tag (the menu shows it beside the
    // selected entry).
    auto it = t.host->GetTypeManager().GetIterator(Qv::PureString("GUIMenu"));
    FRTarget* node = nullptr;
    while (it.GetNext(node))
        EXPECT_GT(static_cast<GUIMenu*>(node)->GetTag().GetLength(), 0u) << std::string(node->GetName().View().chars(), size_t(node->GetName().View().length()));
    t.tap(SDLK_F2);
    // ADJUSTMENTS, its first page: FIVE balls edited and saved.
    for (SDL_Keycode key : {SDLK_RIGHT, SDLK_RETURN})
        t.tap(key);
    EXPECT_EQ(t.focus(), "BallsPerGame");
    sfx.plays.clear();
    for (SDL_Keycode key : {SDLK_RETURN, SDLK_RIGHT, SDLK_RETURN})
        t.tap(key);
    EXPECT_EQ(balls.noBalls, 5);
    EXPECT_FALSE(t.host->IsFactorySettings());
    for (int i = 0; i < 100; ++i)
        t.frame();
    EXPECT_EQ(perGame.editState, 1);
    // The save is heard.
    EXPECT_NE(menutest::joined(sfx.plays).find("menu_save.xma"), std::string::npos) << menutest::joined(sfx.plays);
    // Out of the editor and the folder, on to PRESETS (its factory entry
    // first): the hard preset keeps the free ball saver's time.
    for (SDL_Keycode key : {SDLK_BACKSPACE, SDLK_BACKSPACE})
        t.tap(key);
    EXPECT_EQ(t.focus(), "TopMenu");
    for (SDL_Keycode key : {SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN})
        t.tap(key);
    EXPECT_EQ(t.focus(), "PresetsMenu");
    for (SDL_Keycode key : {SDLK_LEFT, SDLK_RETURN})
        t.tap(key);
    EXPECT_EQ(balls.noBalls, 5);
    EXPECT_EQ(saver.defaultTime, 16.0f);
    for (SDL_Keycode key : {SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN})
        t.tap(key);
    EXPECT_EQ(balls.noBalls, 3);
    EXPECT_EQ(saver.defaultTime, 16.0f);
    EXPECT_TRUE(t.host->IsFactorySettings()) << "the free adjustment does not count";
    // The factory entry asks first; "no" (the default) changes nothing,
    // "yes" restores every factory choice.
    for (SDL_Keycode key : {SDLK_LEFT, SDLK_RETURN})
        t.tap(key);
    EXPECT_EQ(t.focus(), "FactoryQuestion");
    t.tap(SDLK_RETURN);
    EXPECT_EQ(t.focus(), "PresetsMenu");
    EXPECT_EQ(saver.defaultTime, 16.0f);
    for (SDL_Keycode key : {SDLK_RETURN, SDLK_RIGHT, SDLK_RETURN})
        t.tap(key);
    EXPECT_EQ(t.focus(), "PresetsMenu");
    EXPECT_EQ(balls.noBalls, 3);
    EXPECT_EQ(saver.defaultTime, 10.0f);
    EXPECT_TRUE(t.host->IsFactorySettings());
}

TEST(SampleTableMenu, APlayedGameCountsInTheAuditsTheMenuShows)
{
    SampleMenu t;
    ASSERT_TRUE(t.host->logicLoaded);
    ASSERT_NE(t.host->ballManager, nullptr);
    auto audit = [&](const char* id) {
        return static_cast<Booking*>(t.host->FindObjectByShortID(Qv::PureString(id)));
    };
    auto shown = [&](const char* id) { return menutest::utf8(audit(id)->GetValue()); };
    ASSERT_NE(audit("games")->handler, nullptr);
    EXPECT_EQ(shown("games"), "0");
    EXPECT_EQ(shown("timePerGame"), "--");
    // One game of three balls, each drained a second and a half into play,
    // then the game-over sequence.
    t.frame();
    // (No ball saver: each launch would start it.)
    static_cast<BallSaverBase*>(t.host->FindObjectByShortID(Qv::PureString("ballSaver")))->defaultTime = 0.0f;
    t.host->ballManager->OnstartGame(1);
    for (int ball = 0; ball < 3; ++ball) {
        for (int frame = 0; frame < 90; ++frame)
            t.frame();
        // (Launched first: this host has no model, so no ball reaches
        // the plunger to be shot.)
        static_cast<PlungerLauncher*>(t.host->FindObjectByShortID(Qv::PureString("launcher")))->OnballLaunched();
        t.host->FindObjectByShortID(Qv::PureString("drain"))->EmitSignal(FRSensor::s_enteredList, Qv::s64(0));
    }
    for (int frame = 0; frame < 200; ++frame)
        t.frame();
    ASSERT_TRUE(t.host->IsGameOver());
    EXPECT_EQ(shown("games"), "1");
    EXPECT_EQ(shown("balls"), "3");
    const float played = audit("playTime")->Get().allTime.AsFloat();
    EXPECT_GT(played, 4.4f);
    EXPECT_LT(played, 7.0f);
    // Its score was the first of the table's list.
    EXPECT_EQ(shown("highScoreGames"), "1");
    EXPECT_EQ(shown("highScoreShare"), "100.00%");

    // The audits are the pages of the "AUDITS" folder, in their order; the
    // view switches from any of them.
    t.tap(SDLK_F2);
    t.tap(SDLK_RETURN);
    const char* pages[] = {"Games", "Balls", "PlayTime", "TimePerGame", "HighScoreGames", "HighScoreShare"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(t.focus(), pages[i]);
        auto* page = static_cast<Booking*>(t.host->operatorMenu->GetFocused());
        EXPECT_EQ(menutest::utf8(page->GetTag()), "B0" + std::to_string(i));
        t.tap(SDLK_RIGHT);
    }
    EXPECT_EQ(t.focus(), "Games");
    EXPECT_FALSE(t.host->auditView);
    t.tap(SDLK_RETURN);
    EXPECT_TRUE(t.host->auditView);
    EXPECT_EQ(shown("games"), "1");
}

// Where the program lets a person play on, the launch keys after a game's
// end replay the table (its game-over state cleared and the ball manager
// started again), but not while the initials entry takes the keys, not
// while a game runs, and not where the replay is off (the program's own
// player).
TEST(SampleTableMenu, TheLaunchKeysReplayAFinishedGameWhereThePersonPlaysOn)
{
    SampleMenu t;
    for (int i = 0; i < 10; ++i)
        t.frame();
    PlayTable& scene = *t.host->GetPlayTable();
    ASSERT_NE(t.host->ballManager, nullptr);
    scene.gameOver = true;
    t.host->ballManager->Run = false;
    t.tap(SDLK_SPACE);
    EXPECT_TRUE(scene.gameOver) << "replayed with the replay off";

    t.keys.SetReplayOnLaunch(true);
    auto* console = dynamic_cast<InitialsConsole*>(t.host->FindObjectByID(Qv::PureString("InitialsConsole")));
    ASSERT_NE(console, nullptr);
    console->OngetInitial();
    t.tap(SDLK_SPACE);
    EXPECT_TRUE(scene.gameOver) << "replayed while the initials entry was open";
    console->Oncancel();

    t.tap(SDLK_RETURN);
    EXPECT_FALSE(scene.gameOver);
    EXPECT_TRUE(t.host->ballManager->Run);
    // A running table: the launch keys leave it alone.
    const bool runs = t.host->ballManager->Run;
    t.tap(SDLK_SPACE);
    EXPECT_FALSE(scene.gameOver);
    EXPECT_EQ(t.host->ballManager->Run, runs);
}

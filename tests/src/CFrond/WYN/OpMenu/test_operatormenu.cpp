// The operator menu's root: keys from the controller, sounds, the menu
// clock, blinking and idling, factory settings, its slots, and the table
// host's side (opening, pausing the display objects, closing with a reset).
#include <gtest/gtest.h>

#include "CFrond/WYN/OpMenu/Settings.h"
#include "support/callrecord.h"
#include "menutest.h"
#include "support/logic/logicengine.h"
#include "play_table.h"

using menutest::joined;
using menutest::MenuTable;
using menutest::MenuTestLayer;
using menutest::MenuTestPage;
using menutest::pageLog;
using menutest::soundLog;

namespace {

const float kTick = 1.0f / 60.0f;

// The menu with one test page attached and opened by the host.
struct OpenMenu : MenuTable {
    explicit OpenMenu(const std::vector<std::string>& extra = {})
        : MenuTable(withPage(extra))
    {
        host->StartOpMenu();
        pageLog().clear();
    }
    static std::vector<std::string> withPage(std::vector<std::string> extra)
    {
        extra.insert(extra.begin(), {"p = MenuTestPage('Page')", "om.connect('Childs', p, 'parent')"});
        return extra;
    }
};

} // namespace

TEST(OperatorMenu, OneKeyPerPressAndPerStickCrossing)
{
    OpenMenu t;
    ASSERT_EQ(t.menu()->GetFocused(), t.page("p"));
    // A held button is one key.
    t.input.press(1);
    for (int i = 0; i < 4; ++i)
        t.step();
    t.input.release(1);
    t.step();
    EXPECT_EQ(joined(pageLog()), "Page.Enter");
    EXPECT_EQ(joined(soundLog()), "snd_enter");

    // The stick: exactly at the threshold is no key; beyond it one key until
    // it comes back to the threshold.
    pageLog().clear();
    const float stick[] = {-0.9f, -0.95f, -1.0f, -0.9f, -0.91f, 0.0f, 0.9f, 0.95f, 0.99f, 0.5f, 0.91f};
    for (float x : stick) {
        t.input.setChannel(Qv::Gamepad::channelLeftStickX, x);
        t.step();
    }
    EXPECT_EQ(joined(pageLog()), "Page.Left, Page.Left, Page.Right, Page.Right");

    // The four left and right buttons, then back.
    pageLog().clear();
    t.input.setChannel(Qv::Gamepad::channelLeftStickX, 0.0f);
    for (Qv::u32 bits : {0x40u, 0x80u, 0x10u, 0x20u, 0x2u}) {
        t.input.press(bits);
        t.step();
        t.input.release(bits);
        t.step();
    }
    EXPECT_EQ(joined(pageLog()), "Page.Left, Page.Left, Page.Right, Page.Right, Page.Back");
}

TEST(OperatorMenu, EnterWinsOverTheOtherKeysOfItsFrame)
{
    OpenMenu t;
    for (Qv::u32 other : {0x40u, 0x10u, 0x2u}) {
        t.input.press(1 | other);
        t.step();
        t.input.release(1 | other);
        t.step();
    }
    EXPECT_EQ(joined(pageLog()), "Page.Enter, Page.Enter, Page.Enter");
    // Left over right when the stick and a button meet.
    pageLog().clear();
    t.input.press(0x10);
    t.input.setChannel(Qv::Gamepad::channelLeftStickX, -1.0f);
    t.step();
    EXPECT_EQ(joined(pageLog()), "Page.Left");
}

TEST(OperatorMenu, SoundsFollowThePagesAnswerAndTheTicksRestart)
{
    OpenMenu t;
    const Qv::u32 keys[] = {1, 0x40, 0x10, 2};
    for (Qv::u32 k : keys) {
        t.input.press(k);
        t.step();
        t.input.release(k);
        t.step();
    }
    // The accepted back gave the focus back to the menu, which asks for an
    // exit and keeps the focus where it is.
    EXPECT_EQ(joined(soundLog()), "snd_enter, snd_nav_left, snd_nav_right, snd_back");
    EXPECT_EQ(t.menu()->GetFocused(), t.page("p"));

    soundLog().clear();
    t.page("p")->accept = false;
    t.step(30 * kTick);
    ASSERT_GT(t.menu()->GetTicks(), 20);
    for (Qv::u32 k : keys) {
        t.input.press(k);
        t.step(0.0f);
        EXPECT_EQ(t.menu()->GetTicks(), 0);
        t.input.release(k);
        t.step(0.0f);
    }
    EXPECT_EQ(joined(soundLog()), "snd_failed, snd_failed, snd_failed, snd_failed");

    // Unset sounds are silent.
    soundLog().clear();
    t.menu()->snd_failed = nullptr;
    t.input.press(1);
    t.step();
    EXPECT_EQ(joined(soundLog()), "");
}

TEST(OperatorMenu, TicksBlinkAndIdle)
{
    OpenMenu t;
    MenuTestPage& page = *t.page("p");
    // From an empty remainder one exact tick adds nothing, the second one.
    t.step(kTick);
    EXPECT_EQ(t.menu()->GetTicks(), 0);
    t.step(kTick);
    EXPECT_EQ(t.menu()->GetTicks(), 1);
    EXPECT_TRUE(page.lastBlink);
    EXPECT_EQ(page.lastTicks, 1);

    // Shown for 22 ticks, hidden for 22.
    struct Case {
        float dt;
        int ticks;
        bool blink;
    } cases[] = {{20.0f * kTick, 21, true}, {kTick, 22, false}, {21.0f * kTick, 43, false}, {kTick, 44, true}};
    for (const Case& c : cases) {
        t.step(c.dt);
        EXPECT_EQ(t.menu()->GetTicks(), c.ticks);
        EXPECT_EQ(page.lastBlink, c.blink) << c.ticks;
    }

    // Idle from tick 241, in every step, until the next accepted key.
    OpenMenu idle;
    MenuTestPage& idler = *idle.page("p");
    idle.step(240.5f * kTick);
    EXPECT_EQ(idle.menu()->GetTicks(), 240);
    EXPECT_EQ(idler.idles, 0);
    idle.step(kTick);
    EXPECT_EQ(idle.menu()->GetTicks(), 241);
    EXPECT_EQ(idler.idles, 1);
    idle.step(0.0f);
    idle.step(0.0f);
    EXPECT_EQ(idler.idles, 3);
    idle.input.press(0x40);
    idle.step(0.0f);
    EXPECT_EQ(idle.menu()->GetTicks(), 0);
    EXPECT_EQ(idler.idles, 3);
    EXPECT_TRUE(idler.lastBlink);

    // A shorter idle time-out from the logic file.
    OpenMenu quick({"om.IdleCount = 3"});
    quick.step(3.5f * kTick);
    EXPECT_EQ(quick.page("p")->idles, 0);
    quick.step(kTick);
    EXPECT_EQ(quick.page("p")->idles, 1);
}

TEST(OperatorMenu, AMenuWithoutPagesClosesAtItsFirstStep)
{
    MenuTable t({});
    t.host->StartOpMenu();
    EXPECT_TRUE(t.host->IsOperatorMenuOpen());
    EXPECT_EQ(t.menu()->GetFocused(), nullptr);
    EXPECT_FALSE(t.step());
    EXPECT_FALSE(t.host->IsOperatorMenuOpen());
}

TEST(OperatorMenu, FactorySettings)
{
    // Without adjustments, and with free ones only, the menu is at factory.
    MenuTable none({});
    EXPECT_TRUE(none.menu()->IsFactorySettings());
    MenuTable t({"a = Setting('A')", "a.NormalFactory = 1", "f = FreeSetting('F')", "b = Setting('B')",
                 "g = BookingINT('G')"});
    EXPECT_TRUE(t.menu()->IsFactorySettings());
    t.node<Setting>("f")->Set(3);
    EXPECT_TRUE(t.menu()->IsFactorySettings());
    t.node<Setting>("b")->Set(2);
    EXPECT_FALSE(t.menu()->IsFactorySettings());
    // The forced flag does not enter the answer, and Initialize and
    // Activate clear it.
    t.menu()->SetForceFactory();
    EXPECT_FALSE(t.menu()->IsFactorySettings());
    EXPECT_TRUE(t.menu()->IsForceFactory());
    t.host->StartOpMenu();
    EXPECT_FALSE(t.menu()->IsForceFactory());
    t.menu()->SetForceFactory();
    t.menu()->CheckInitialized();
    t.menu()->Initialize();
    EXPECT_FALSE(t.menu()->IsForceFactory());

    // The audits since the last reset are cleared through the handler; the
    // all-time values stay.
    SettingsHandler* handler = t.menu()->GetSettingsHandler();
    ASSERT_NE(handler, nullptr);
    Booking* games = t.node<Booking>("g");
    handler->SetBooking(games, BookingValue::Int(4));
    t.menu()->ResetBookings();
    EXPECT_EQ(handler->GetBooking(games).sinceReset.AsInt(), 0);
    EXPECT_EQ(handler->GetBooking(games).allTime.AsInt(), 4);
}

TEST(OperatorMenu, DisplaySlotsActOnTheOpenTableOnly)
{
    OpenMenu t;
    PlayTable& scene = *t.host->scene;
    struct Case {
        const char* slot;
        int size;
        int position;
    } cases[] = {
        {"DMD_size_OFF", 0, -1},          {"DMD_size_Small", 1, -1},         {"DMD_size_Medium", 2, -1},
        {"DMD_size_Large", 3, -1},        {"DMD_Position_topLeft", 3, 0},    {"DMD_Position_topCenter", 3, 1},
        {"DMD_Position_topRight", 3, 2},  {"DMD_Position_bottomLeft", 3, 3}, {"DMD_Position_bottomRight", 3, 4},
        {"DMD_Position_Center", 3, -1},
    };
    OperatorMenu& menu = *t.menu();
    auto fire = [&menu](const char* slot, void* value) {
        const int index = menu.FindSlot(slot);
        ASSERT_GE(index, 0) << slot;
        menu.GetSlot(unsigned(index)).m_Handler._Call(&menu, value);
    };
    for (const Case& c : cases) {
        fire(c.slot, FRTarget::VoidPayload());
        EXPECT_EQ(scene.m_dmdSizeOverride, c.size) << c.slot;
        EXPECT_EQ(scene.m_dmdPositionOverride, c.position) << c.slot;
    }
    bool off = false;
    fire("DMD_OperatorMenuMode", &off);
    EXPECT_EQ(scene.m_operatorMenuMode, 0);
    bool on = true;
    fire("DMD_OperatorMenuMode", &on);
    EXPECT_EQ(scene.m_operatorMenuMode, 1);

    // Closed, every slot does nothing.
    zztest::clearRecordedCalls();
    fire("end", FRTarget::VoidPayload());
    EXPECT_FALSE(t.host->IsOperatorMenuOpen());
    scene.m_dmdSizeOverride = 7;
    scene.m_dmdPositionOverride = 7;
    scene.m_operatorMenuMode = 7;
    zztest::clearRecordedCalls();
    for (const Case& c : cases)
        fire(c.slot, FRTarget::VoidPayload());
    fire("DMD_OperatorMenuMode", &on);
    fire("end", FRTarget::VoidPayload());
    EXPECT_EQ(scene.m_dmdSizeOverride, 7);
    EXPECT_EQ(scene.m_dmdPositionOverride, 7);
    EXPECT_EQ(scene.m_operatorMenuMode, 7);
    EXPECT_EQ(zztest::recordedCalls().getCount(), 0);
}

TEST(OperatorMenu, TheHostOpensPausesTheDisplayObjectsAndEndResetsOnce)
{
    MenuTable t({"p = MenuTestPage('Page')", "om.connect('Childs', p, 'parent')", "l = MenuTestLayer('Layer')",
                 "q = MenuTestPage('Other')", "om.connect('needAnExit', q, 'setFocus')", "adj = Setting('Adj')",
                 "pr = LogicProbe('setted')", "adj.connect('setted', pr, 'int')"});
    MenuTestLayer& layer = *t.node<MenuTestLayer>("l");
    PlayTable& scene = *t.host->scene;
    t.host->Process(kTick);
    EXPECT_EQ(layer.frames, 1);
    EXPECT_FALSE(t.host->IsOperatorMenuOpen());

    scene.m_dmdSizeOverride = 0;
    scene.m_dmdPositionOverride = 2;
    t.host->StartOpMenu();
    EXPECT_TRUE(t.host->IsOperatorMenuOpen());
    EXPECT_EQ(t.menu()->GetOpenTable(), t.host.get());
    EXPECT_EQ(scene.m_operatorMenuMode, 1);
    EXPECT_EQ(scene.m_dmdPositionOverride, -1);
    EXPECT_EQ(scene.m_dmdSizeOverride, 3);
    EXPECT_EQ(t.menu()->GetFocused(), t.page("p"));

    // Open: the menu steps and draws, the display objects wait.
    for (int i = 0; i < 3; ++i)
        t.host->Process(kTick);
    EXPECT_EQ(layer.frames, 1);
    EXPECT_EQ(t.page("p")->renders, 3);

    // Back on the top page: the menu asks for an exit (here: the other page
    // takes the focus).
    t.input.press(2);
    t.input.step();
    t.host->Process(kTick);
    t.input.release(2);
    t.input.step();
    EXPECT_EQ(t.menu()->GetFocused(), t.page("q"));

    const int rendersBeforeEnd = t.page("q")->renders;
    zztest::SignalLog applied;
    zztest::ProbeLogScope scope(applied);
    t.menu()->Onend();
    EXPECT_EQ(applied.count("int"), 1u) << "every adjustment sent once";
    EXPECT_FALSE(t.host->IsOperatorMenuOpen());
    EXPECT_EQ(t.menu()->GetFocused(), nullptr);
    EXPECT_EQ(scene.m_operatorMenuMode, 0);
    t.host->Process(kTick);
    EXPECT_EQ(layer.frames, 2);
    EXPECT_EQ(t.page("q")->renders, rendersBeforeEnd);
}

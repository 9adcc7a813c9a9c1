// The in-game GUI's handler over a table that a test describes (the fake
// HUD table): the table logic's on-screen-button states, the launch input
// before a game, touch input by operator-menu mode, and the timed
// notification window. The HUD movie is not loaded: the window's nodes are
// unbound, so its clips end at once and each window step takes one frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CFrond/Common/FRInterface.h"
#include "GUI/RTISystem/SQVM.h"
#include "TOV_GUI/Components/InGamePlaneButton.h"
#include "TOV_GUI/Components/InGamePlunger.h"
#include "TOV_GUI/Components/TableGUILayoutComponent.h"
#include "TOV_GUI/Layers/InGameGUILayer.h"
#include "CFrond/WYN/Input/controller.h"
#include "support/gui/fakehudtable.h"
#include "table_hud_layout.h"
#include "user_profile.h"
#include "ingamehost.h"

namespace {

using tovguitest::TestHost;

// Copies each byte into one UTF-16 unit, which is right only for ASCII: nothing is decoded, so a
// multi-byte character would come out as several wrong units.
std::u16string Widen(const char* s)
{
    std::u16string t;
    for (; *s; ++s) {
        t.push_back(static_cast<char16_t>(*s));
    }
    return t;
}

// Passes on the pointer and length of the string's own units. Where a test passes a temporary, as
// in View(Widen("two")), the view is used within the same full expression, while the temporary
// still lives.
Qv::PureUcs2 View(const std::u16string& t)
{
    return Qv::PureUcs2(reinterpret_cast<const Qv::u16*>(t.data()), static_cast<Qv::s32>(t.size()));
}

// The state the table logic would send for its launch button. It is enabled in every test, so
// visibility and position are the only inputs that vary.
OSBState Launch(bool visible, int position = OSBPosition_Default)
{
    OSBState s;
    s.visible = visible;
    s.enabled = true;
    s.position = position;
    return s;
}

// Gives each test a fresh, activated handler over its own fake table. The host, the user profile,
// the controller and the current table are global, so SetUp brings the last three to known values
// and TearDown puts them back or clears them.
class InGameGUITest : public ::testing::Test {
public:
    void SetUp() override
    {
        // TearDown leaves the host in place, so only the first test that finds none creates it.
        if (!FRInterface::m_Instance) {
            FRInterface::CreateInterface<TestHost>();
        }
        // Read before the next line overwrites it; TearDown restores this value, so the profile
        // leaves each test as it came.
        m_SavedNotify = userProfile.competitionNotifyEnabled();
        userProfile.setCompetitionNotifyEnabled(true);
        // Set before the handler is built, so that whatever it reads from the table while starting
        // comes from the fake with its game stopped and its mode 0.
        cInGameHudTable::Set(&m_Table);
        m_Table.running = false;
        m_Table.opMode = 0;
        controller.touchDisabled = 0;
        controller.touchAnywhereLaunches = 0;
        m_Handler = std::make_unique<cInGameGUIHandler>();
        m_Handler->SetupNodes(Qv::SharedPointer<cGUIQVMovie>());
        m_Handler->PostInitialize();
        m_Handler->Activate();
        m_Handler->StartActivation();
    }
    void TearDown() override
    {
        // The handler goes while the fake table is still set, so its destructor never runs with
        // the table pointer already cleared.
        m_Handler.reset();
        cInGameHudTable::Set(nullptr);
        userProfile.setCompetitionNotifyEnabled(m_SavedNotify);
        controller.touchDisabled = 0;
        controller.touchAnywhereLaunches = 0;
    }
    // Defaults to a sixtieth of a second, too little to matter for the three-second message time;
    // tests that measure time pass their own step.
    void Frame(float dt = 1.0f / 60.0f) { m_Handler->Update(dt); }
    std::u16string Shown() const
    {
        // The text is copied by its length into a string of its own, so comparisons go by content
        // and do not rely on a terminating zero.
        const Qv::PureUcs2 t = m_Handler->GetNotifyText();
        return std::u16string(reinterpret_cast<const char16_t*>(t.begin()), static_cast<size_t>(t.length()));
    }

    // Declared before the handler, so it is also destroyed after it, members being destroyed in
    // reverse order.
    zzgui::FakeHudTable m_Table;
    std::unique_ptr<cInGameGUIHandler> m_Handler;
    bool m_SavedNotify = true;
};

TEST_F(InGameGUITest, RegistersItsOnScreenButtonInterfaceWhileItExists)
{
    FRInterface& host = *FRInterface::m_Instance;
    EXPECT_EQ(host.GetComponentInterface<OSBInterface>(), static_cast<OSBInterface*>(m_Handler.get()));
    // Destroying the handler must also withdraw it from the host, which would otherwise keep a
    // pointer to a dead object; the null below shows that it does.
    m_Handler.reset();
    EXPECT_EQ(host.GetComponentInterface<OSBInterface>(), nullptr);
}

TEST_F(InGameGUITest, BuildsTheLaunchButtonThePlungerAndTheHudLayoutInItsGroup)
{
    GUI::cGUIComponentGroup group;
    m_Handler->CreateComponents(group, Qv::SharedPointer<cGUIQVMovie>());
    ASSERT_NE(m_Handler->GetLaunchButton(), nullptr);
    ASSERT_NE(m_Handler->GetPlunger(), nullptr);
    ASSERT_NE(m_Handler->GetHudLayout(), nullptr);
    // Id 2 is the one SetOSBComponentState accepts as the launch button in the tests below;
    // changing it here means changing it there.
    EXPECT_EQ(m_Handler->GetLaunchButton()->GetId(), 2);
    EXPECT_EQ(m_Handler->GetPlunger()->GetId(), 3);
    EXPECT_EQ(m_Handler->GetHudLayout()->GetId(), 4);
    EXPECT_EQ(group.GetComponentCount(), 3);
    // Only the handler starts the launch button, from the table's state.
    EXPECT_FALSE(m_Handler->GetLaunchButton()->IsEnabled());
}

TEST_F(InGameGUITest, TakesOnlyTheLaunchButtonsState)
{
    // Id 3 is the plunger's, so this state is dropped whole: neither the changed flag nor the
    // stored launch state moves, although the state says visible.
    m_Handler->SetOSBComponentState(nullptr, 3, Launch(true, OSBPosition_Left));
    EXPECT_FALSE(m_Handler->IsLaunchStateChanged());
    EXPECT_FALSE(m_Handler->GetLaunchState().visible);

    m_Handler->SetOSBComponentState(nullptr, 2, Launch(true, OSBPosition_Right));
    EXPECT_TRUE(m_Handler->IsLaunchStateChanged());
    EXPECT_TRUE(m_Handler->GetLaunchState().visible);
    // The position goes to the global launchButtonPos, not only into the handler's state. The
    // fixture does not reset that global, so the test does it itself on the next line.
    EXPECT_EQ(launchButtonPos, OSBPosition_Right);
    launchButtonPos = OSBPosition_Default;
}

// A tap anywhere may launch only if the launch button is hidden, no game runs and the mode is 0 or
// 3. The cases without a launch each break one of these conditions alone.
TEST_F(InGameGUITest, TapAnywhereLaunchesOnlyWithoutButtonOrGame)
{
    struct Case {
        bool button;
        int mode;
        bool running;
        bool launches;
    };
    const Case cases[] = {
        {false, 0, false, true}, {false, 3, false, true}, {false, 0, true, false}, {false, 1, false, false},
        {false, 2, false, false}, {true, 0, false, false},
    };
    // One handler runs through the cases in order, so a frame has to clear the flag as well as set
    // it: the second case leaves it set and the third, with a game running, must take it back.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " " << c.mode << " " << c.running);
        m_Handler->SetOSBComponentState(nullptr, 2, Launch(c.button));
        m_Table.opMode = c.mode;
        m_Table.running = c.running;
        Frame();
        EXPECT_EQ(controller.touchAnywhereLaunches != 0, c.launches);
    }
}

// Activation enables touch in modes 0 and 3 and disables it in modes 1 and 2, and in each mode it
// lets go of the locked touches.
TEST_F(InGameGUITest, TouchInputKeptInDotMatrixPlacingTakenInOperatorMenu)
{
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        // Starts from the opposite of the expected value where that tells most: mode 0 has to
        // clear the flag, modes 1 and 2 have to set it. In mode 3 it starts clear and must stay
        // so.
        controller.touchDisabled = mode == 0 ? 1 : 0;
        // Locks one touch in each round, so the count of 0 below can only come from
        // StartActivation.
        controller.lockTouch(9);
        m_Table.opMode = mode;
        m_Handler->StartActivation();
        EXPECT_EQ(controller.touchDisabled != 0, mode == 1 || mode == 2);
        EXPECT_EQ(controller.lockedTouches.getCount(), 0);
    }
    // The loop ended in mode 3 with touch enabled, so the disabled state seen next is the work of
    // Deactivated. The last mode becomes -1, which equals none of the modes 0 to 3.
    m_Handler->Deactivated();
    EXPECT_NE(controller.touchDisabled, 0);
    EXPECT_EQ(m_Handler->GetLastMode(), -1);
}

TEST_F(InGameGUITest, MessageOpensStaysThreeSecondsAndCloses)
{
    const std::u16string a = Widen("Beat Anna");
    m_Handler->SetNotify(View(a), 2);
    EXPECT_EQ(m_Handler->GetNotifyKind(), 2);
    EXPECT_FLOAT_EQ(m_Handler->GetMessageTime(), 3.0f);
    EXPECT_EQ(Shown(), a);
    // SetNotify has only stored the text, kind and time; the closed window starts to open in the
    // next update.
    Frame();
    EXPECT_EQ(m_Handler->GetWindowState(), cInGameGUIHandler::WindowOpening);
    Frame();
    EXPECT_EQ(m_Handler->GetWindowState(), cInGameGUIHandler::WindowOpen);
    // 2.83 s after it was given the message still shows.
    for (int i = 0; i < 28; ++i) {
        Frame(0.1f);
    }
    EXPECT_EQ(m_Handler->GetNotifyKind(), 2);
    // About 0.17 s of the three seconds are left, so 0.2 s uses them up. The kind drops to 0 in
    // that same frame, while the window still needs one more step to be closed.
    Frame(0.2f);
    EXPECT_EQ(m_Handler->GetNotifyKind(), 0);
    EXPECT_EQ(m_Handler->GetWindowState(), cInGameGUIHandler::WindowClosing);
    Frame();
    EXPECT_EQ(m_Handler->GetWindowState(), cInGameGUIHandler::WindowClosed);
}

TEST_F(InGameGUITest, MessageOverAnotherClosesTheWindowFirst)
{
    const std::u16string a = Widen("first"), b = Widen("second");
    m_Handler->SetNotify(View(a), 2);
    Frame();
    Frame();
    ASSERT_EQ(m_Handler->GetWindowState(), cInGameGUIHandler::WindowOpen);
    // Uses up a second of the first message, so that the full 3.0 read after the second SetNotify
    // proves that the time starts again.
    Frame(1.0f);
    // Over an open window SetNotify begins the closing itself, without waiting for a frame, and
    // the new text already replaces the old one.
    m_Handler->SetNotify(View(b), 2);
    EXPECT_EQ(m_Handler->GetWindowState(), cInGameGUIHandler::WindowClosing);
    EXPECT_EQ(Shown(), b);
    EXPECT_FLOAT_EQ(m_Handler->GetMessageTime(), 3.0f);
    // The window goes through Closed before it opens for the second message. The kind is still 2
    // at the end, so the waiting message survives the closing of the first.
    Frame();
    EXPECT_EQ(m_Handler->GetWindowState(), cInGameGUIHandler::WindowClosed);
    Frame();
    EXPECT_EQ(m_Handler->GetWindowState(), cInGameGUIHandler::WindowOpening);
    EXPECT_EQ(m_Handler->GetNotifyKind(), 2);
}

TEST_F(InGameGUITest, NotifyTextIsCutAt1024Characters)
{
    // Far longer than the limit, and each x is one UTF-16 unit, so the size read back is the
    // number of units kept.
    const std::u16string longText(5000, u'x');
    m_Handler->SetNotify(View(longText), 2);
    EXPECT_EQ(Shown().size(), static_cast<size_t>(cInGameGUIHandler::MaxNotifyLength));
}

TEST_F(InGameGUITest, MessageResetsTheCompetitionCounter)
{
    // Compared as a difference, so resets made while SetUp started the handler do not matter.
    const int before = m_Table.competitionResets;
    m_Handler->SetNotify(View(Widen("hello")), 2);
    EXPECT_EQ(m_Table.competitionResets, before + 1);
}

TEST_F(InGameGUITest, NotificationsOffCloseTheWindowWithItsAnimationOperatorMenuAtOnce)
{
    m_Handler->SetNotify(View(Widen("one")), 2);
    Frame();
    Frame();
    ASSERT_EQ(m_Handler->GetWindowState(), cInGameGUIHandler::WindowOpen);
    // The handler notices the profile's change in its update, so the window begins to close one
    // frame later and not in the setter.
    userProfile.setCompetitionNotifyEnabled(false);
    Frame();
    EXPECT_TRUE(m_Handler->AreNotificationsDisabled());
    EXPECT_EQ(m_Handler->GetWindowState(), cInGameGUIHandler::WindowClosing);
    Frame();
    EXPECT_EQ(m_Handler->GetWindowState(), cInGameGUIHandler::WindowClosed);
    // Disabled: further messages are dropped.
    m_Handler->SetNotify(View(Widen("two")), 2);
    EXPECT_EQ(m_Handler->GetNotifyKind(), 0);

    // The frame after this lets the handler see that notifications are on again; before it, a
    // message would be dropped as "two" was.
    userProfile.setCompetitionNotifyEnabled(true);
    Frame();
    m_Handler->SetNotify(View(Widen("three")), 2);
    Frame();
    Frame();
    ASSERT_EQ(m_Handler->GetWindowState(), cInGameGUIHandler::WindowOpen);
    // Operator mode takes the window from Open to Closed within one frame, skipping the Closing
    // step seen when the profile switched notifications off.
    m_Table.opMode = 1;
    Frame();
    EXPECT_EQ(m_Handler->GetWindowState(), cInGameGUIHandler::WindowClosed);
    EXPECT_EQ(m_Handler->GetNotifyKind(), 0);
}

TEST_F(InGameGUITest, CompetitionTextBecomesTheNotificationWhileTheCounterRuns)
{
    // Kept in a named variable because the table holds a view of it across the frames that follow.
    const std::u16string progress = Widen("12,000 to beat");
    m_Table.competitionActive = true;
    m_Table.competitionText = View(progress);
    Frame();
    // Kind 3 tells the competition text from the messages given through SetNotify, which are kind
    // 2 here. It is dropped in the first frame after the counter stops, with no three-second wait.
    EXPECT_EQ(m_Handler->GetNotifyKind(), 3);
    m_Table.competitionActive = false;
    Frame();
    EXPECT_EQ(m_Handler->GetNotifyKind(), 0);
}

} // namespace

namespace {

TEST(InGameGUILayer, OffersTheInGameInterfaceWithItsHandler)
{
    // No fixture here: the test prepares the class registry and the table pointer itself. The
    // registry is initialised before the layer's class is looked up by name.
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
    cClassRTIBase* rti = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString("cInGameGUILayer2"));
    ASSERT_NE(rti, nullptr);
    zzgui::FakeHudTable table;
    table.running = false;
    cInGameHudTable::Set(&table);
    {
        // The inner block makes the layer's last reference go before the table pointer is cleared
        // at the end of the test.
        Qv::SharedPointer<cInGameGUILayer2> layer(new cInGameGUILayer2);
        // The layer makes its handler from a class name; GetInGameHandler then returns it as the
        // in-game type, or null if it is not there.
        layer->SetHandlerClass(Qv::String("cInGameGUIHandler"));
        cInGameGUIHandler* handler = layer->GetInGameHandler();
        ASSERT_NE(handler, nullptr);
        cInGameUIInterface* ui = cInGameUIInterface::Of(layer.get());
        ASSERT_NE(ui, nullptr);
        EXPECT_FALSE(ui->UseDefaultTableRender());

        // Hidden first and then shown, so that neither result can be just the layer's starting
        // state.
        ui->Hide();
        EXPECT_FALSE(layer->IsShowingHUD());
        ui->Show();
        EXPECT_TRUE(layer->IsShowingHUD());

        // The window is ready until a message opens it.
        handler->PostInitialize();
        EXPECT_TRUE(ui->IsNotifyWindowRdy());
        const std::u16string text = Widen("note");
        ui->SetNotify(View(text));
        EXPECT_EQ(handler->GetNotifyKind(), 2);
        // One update starts the opening, and from then on the window no longer counts as ready.
        handler->Update(0.1f);
        EXPECT_FALSE(ui->IsNotifyWindowRdy());
        EXPECT_FALSE(ui->IsNotifyCounterActive());
        // Drops the message at once; the kind is 0 without another update.
        ui->ResetNotify();
        EXPECT_EQ(handler->GetNotifyKind(), 0);

        // Makes the launch state visible and marks it changed, so that the reset on the next line
        // has both to undo.
        handler->SetOSBComponentState(nullptr, 2, Launch(true));
        ui->OnResetTable();
        EXPECT_FALSE(handler->GetLaunchState().visible);
        EXPECT_FALSE(handler->IsLaunchStateChanged());
    }
    cInGameHudTable::Set(nullptr);
}

// The layer draws the table in the main pass only: in the pass after the
// post effect the message boxes draw over the finished frame, and a table
// drawn again there (a new frame of the display's glow) would hide them.
TEST(InGameGUILayer, DrawsTheTableInTheMainPassOnly)
{
    zzgui::FakeHudTable table;
    cInGameHudTable::Set(&table);
    {
        Qv::SharedPointer<cInGameGUILayer2> layer(new cInGameGUILayer2);
        // Each row gives a pass's flags and how often the table must be drawn in it.
        // ClearDepthAfterPostEffect on its own leaves the main pass as it is; AfterPostEffect or
        // the secondary pass stops the drawing.
        const struct {
            Qv::u32 flags;
            int renders;
        } passes[] = {
            {TOVGUIRender::Primary | TOVGUIRender::PassPrimary, 1},
            {TOVGUIRender::Primary | TOVGUIRender::PassPrimary | TOVGUIRender::ClearDepthAfterPostEffect, 1},
            {TOVGUIRender::Primary | TOVGUIRender::PassPrimary | TOVGUIRender::AfterPostEffect, 0},
            {TOVGUIRender::Primary | TOVGUIRender::PassSecondary, 0},
        };
        for (const auto& pass : passes) {
            // Counted from zero for each pass, since the one fake table serves all rows.
            table.tableRenders = 0;
            layer->Render(int(pass.flags));
            EXPECT_EQ(table.tableRenders, pass.renders) << std::hex << pass.flags;
        }
    }
    cInGameHudTable::Set(nullptr);
}

} // namespace

// The touch plunger over a fake running table: which logic controls are
// launchers and where their touch zones lie, which launcher is active, the
// pull of the screen-rectangle plunger as the controller's analog launch
// value, the flipper release on the launcher's side, the second table's
// input node and the zone's layout in display pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CFrond/WYN/WYNController.h"
#include "CFrond/WYN/Input/controller.h"
#include "plunger_kit.h"
#include "support/gui/guishell.h"
#include "tovwidgets.h"

namespace {

using plungertest::Finger;
using plungertest::PlungerFixture;

using tovwidgets::kDt;

class SimplePlungerTest : public ::testing::Test {
public:
    void SetUp() override
    {
        m_Shell = std::make_unique<zzgui::GuiShell>(ZZ_PROGRAM_DATA_DIR);
        m_Fixture = std::make_unique<PlungerFixture>();
    }
    void TearDown() override
    {
        m_Group.reset();
        m_Touch.reset();
        m_Fixture.reset();
        m_Shell.reset();
    }

    // A new fixture: the old one goes first (it puts the table finder back).
    void Restart()
    {
        m_Group.reset();
        m_Touch.reset();
        m_Fixture.reset();
        m_Fixture = std::make_unique<PlungerFixture>();
    }
    // The plunger as the in-game screens build it (id 3), initialised,
    // registered with the touch handler through its touch interface and
    // activated.
    cSimpleInGamePlunger* Start(int secondTable = 0)
    {
        m_Group = std::make_unique<GUI::cGUIComponentGroup>();
        m_Plunger = new cSimpleInGamePlunger(m_Group.get(), 3, secondTable);
        m_Group->Initialize();
        m_Group->PostInitialize();
        GUI::cGUITouchInputHandler* receiver = m_Plunger->GetInterface<GUI::cGUITouchInputHandler>();
        EXPECT_EQ(receiver, &m_Plunger->GetSimpleTouchArea());
        m_Touch = std::make_unique<GUI::cGUITouchHandler>();
        m_Touch->AddEventHandler(receiver);
        m_Group->Activate();
        return m_Plunger;
    }
    // One frame: the controller's nodes rebuilt, the held finger's touch
    // event, the touch handler, the component group.
    void Frame(Finger* finger = nullptr)
    {
        PlungerFixture::ClearNodes();
        if (finger)
            finger->Hold();
        m_Touch->Update(kDt);
        m_Group->Update(kDt);
    }
    const Controller::Node& Node(int i = 0) const { return controller.nodes[i]; }
    const cGUISimpleTouchArea& Area() { return m_Plunger->GetSimpleTouchArea(); }

    std::unique_ptr<zzgui::GuiShell> m_Shell;
    std::unique_ptr<PlungerFixture> m_Fixture;
    std::unique_ptr<GUI::cGUIComponentGroup> m_Group;
    cSimpleInGamePlunger* m_Plunger = nullptr;
    std::unique_ptr<GUI::cGUITouchHandler> m_Touch;
};

TEST_F(SimplePlungerTest, LaunchersAndTheirZonesComeFromModeNameAndRecords)
{
    struct Record {
        const char* name;
        float x;
    };
    struct Case {
        const char* what;
        const char* control;
        Qv::s64 mode;
        std::vector<Record> records;
        int launchers;
        float rect[4];
        Qv::u8 side;
    };
    using B = cInGamePlungerBase;
    const Case cases[] = {
        {"a launch control by name, no record", "Launch_kontroll_1", 0, {}, 1, {0.5f, 0.25f, 0.5f, 0.75f}, B::SideRight},
        {"mode 1, no record", "Plunger", 1, {}, 1, {0.0f, 0.25f, 0.5f, 0.75f}, B::SideLeft},
        {"mode 2, no record", "Plunger", 2, {}, 1, {0.5f, 0.25f, 0.5f, 0.75f}, B::SideRight},
        {"a record left of the middle", "PlungerLeft", 2, {{"Other", 0.7f}, {"Plunger", 0.3f}}, 1,
         {0.3f, 0.1f, 0.2f, 0.4f}, B::SideLeft},
        {"the first matching record", "PlungerRight", 1, {{"Plunger", 0.6f}, {"PlungerRight", 0.1f}}, 1,
         {0.6f, 0.1f, 0.2f, 0.4f}, B::SideRight},
        {"an empty record name matches any control", "Anything", 1, {{"", 0.55f}}, 1, {0.55f, 0.1f, 0.2f, 0.4f},
         B::SideRight},
        {"a record name is only a prefix", "MainPlunger", 1, {{"Plunger", 0.7f}}, 1, {0.0f, 0.25f, 0.5f, 0.75f},
         B::SideLeft},
        {"flipper controls are no launchers", "Flippers", 0, {{"", 0.7f}}, 0, {}, B::SideNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        m_Fixture->AddControl(0, c.control, c.mode, true);
        for (const Record& r : c.records)
            m_Fixture->AddRecord(0, r.name, r.x, 0.1f, 0.2f, 0.4f);
        Start();
        ASSERT_EQ(m_Plunger->GetLauncherCount(), c.launchers);
        if (c.launchers == 0)
            continue;
        const cInGamePlungerBase::sPlungerEntry& entry = m_Plunger->GetLauncher(0);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(entry.rect[k], c.rect[k]) << k;
        EXPECT_EQ(entry.side, c.side);
    }
}

TEST_F(SimplePlungerTest, TheActiveLauncherFollowsTheEnabledControlsDuringAGame)
{
    FRControllerInterfaceBase* first = m_Fixture->AddControl(0, "Launch_kontroll_A", 0, false);
    FRControllerInterfaceBase* second = m_Fixture->AddControl(0, "Launch_kontroll_B", 0, true);
    m_Fixture->AddControl(0, "Flippers", 0, true);
    Start();
    ASSERT_EQ(m_Plunger->GetLauncherCount(), 2);

    // Before a game nothing is chosen and the zone takes no touch.
    Frame();
    EXPECT_EQ(m_Plunger->GetActiveLauncher(), cInGamePlungerBase::NoLauncher);
    EXPECT_FALSE(Area().IsActive());

    m_Fixture->tables[0].running = true;
    Frame();
    EXPECT_EQ(m_Plunger->GetActiveLauncher(), 1);
    EXPECT_TRUE(Area().IsActive());

    // The current one stays while enabled, even when an earlier one is.
    PlungerFixture::SetEnabled(first, true);
    Frame();
    EXPECT_EQ(m_Plunger->GetActiveLauncher(), 1);

    // Disabled: the first enabled launcher in list order takes over.
    PlungerFixture::SetEnabled(second, false);
    Frame();
    EXPECT_EQ(m_Plunger->GetActiveLauncher(), 0);

    PlungerFixture::SetEnabled(first, false);
    Frame();
    EXPECT_EQ(m_Plunger->GetActiveLauncher(), cInGamePlungerBase::NoLauncher);
    EXPECT_FALSE(Area().IsActive());

    // Between games the last choice stays.
    PlungerFixture::SetEnabled(second, true);
    Frame();
    m_Fixture->tables[0].running = false;
    PlungerFixture::SetEnabled(second, false);
    Frame();
    EXPECT_EQ(m_Plunger->GetActiveLauncher(), 1);
}

// A running game with one launcher on the right half (512, 192, 512 x 576
// pixels at 1024 x 768); the finger starts in the middle of the zone.
class SimplePullTest : public SimplePlungerTest {
public:
    void SetUp() override
    {
        SimplePlungerTest::SetUp();
        m_Fixture->AddControl(0, "Launch_kontroll", 0, true);
        m_Fixture->tables[0].running = true;
        Start();
        Frame();
        ASSERT_TRUE(Area().IsActive());
    }
    static constexpr int kTop = 192, kHeight = 576, kX = 768;
    static int At(float v) { return kTop + int(std::lround(v * kHeight)); }
};

TEST_F(SimplePullTest, APullRunsFromZeroThroughTheBaseToFullAndBackToRest)
{
    Finger finger(*m_Touch, 4);
    finger.Down(kX, At(0.5f));
    Frame(&finger);
    EXPECT_TRUE(m_Plunger->IsPulling());
    EXPECT_EQ(Node().launchState, cInGamePlungerBase::AnalogLaunch);
    EXPECT_FLOAT_EQ(Node().launchPull, 0.0f);
    Frame(&finger);
    EXPECT_FLOAT_EQ(Node().launchPull, 0.2f);
    EXPECT_EQ(Node().launchPressed, 0);

    finger.MoveTo(kX, At(0.75f));
    Frame(&finger);
    EXPECT_NEAR(Node().launchPull, 0.6f, 1e-5f);
    EXPECT_EQ(Node().launchPressed, 0);

    // The bottom edge: a full pull, and above 0.8 the launch button.
    finger.MoveTo(kX, kTop + kHeight);
    Frame(&finger);
    EXPECT_FLOAT_EQ(Node().launchPull, 1.0f);
    EXPECT_EQ(Node().launchPressed, 1);

    finger.Up();
    Frame();
    EXPECT_FALSE(m_Plunger->IsPulling());
    EXPECT_EQ(Node().launchState, cInGamePlungerBase::AnalogLaunch);
    EXPECT_FLOAT_EQ(Node().launchPull, 0.0f);
    EXPECT_EQ(Node().launchPressed, 0);

    // The next frame leaves the controller alone.
    Frame();
    EXPECT_EQ(Node().launchState, 0);
}

TEST_F(SimplePullTest, AboveTheStartTheValueEasesBelowTheBaseButNeverBelowRest)
{
    struct Case {
        float start, to, value;
    };
    const Case cases[] = {
        {0.5f, 0.4375f, 0.1f},
        {0.25f, 0.125f, 0.2f - 0.8f * 0.125f / 0.75f},
        {0.5f, 0.0f, 0.0f},  // 0.2 - 0.8 would be below rest
        {0.75f, 0.5f, 0.0f}, // far below rest over a short travel
        {0.0f, 0.5f, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " -> " << c.to);
        Finger finger(*m_Touch, 5);
        finger.Down(kX, At(c.start));
        Frame(&finger);
        finger.MoveTo(kX, At(c.to));
        Frame(&finger);
        EXPECT_NEAR(Node().launchPull, c.value, 1e-4f);
        EXPECT_LT(Node().launchPull, c.to > c.start ? 1.0f : 0.2f);
        finger.Up();
        Frame();
    }
}

TEST_F(SimplePullTest, APullStartingAtTheBottomEdgeStaysFiniteAtTheBase)
{
    Finger finger(*m_Touch, 6);
    finger.Down(kX, kTop + kHeight);
    Frame(&finger);
    EXPECT_FLOAT_EQ(Node().launchPull, 0.0f);
    for (int frame = 0; frame < 3; ++frame) {
        Frame(&finger);
        EXPECT_TRUE(std::isfinite(Node().launchPull));
        EXPECT_FLOAT_EQ(Node().launchPull, 0.2f);
    }
    finger.MoveTo(kX, At(0.5f));
    Frame(&finger);
    EXPECT_FLOAT_EQ(Node().launchPull, 0.2f);
    finger.Up();
    Frame();
    // A new pull has its own start again.
    finger.Down(kX, At(0.5f));
    Frame(&finger);
    finger.MoveTo(kX, kTop + kHeight);
    Frame(&finger);
    EXPECT_FLOAT_EQ(Node().launchPull, 1.0f);
}

TEST_F(SimplePullTest, OutsideTheZoneNothingPulls)
{
    Finger finger(*m_Touch, 7);
    finger.Down(100, At(0.5f));
    Frame(&finger);
    Frame(&finger);
    EXPECT_FALSE(m_Plunger->IsPulling());
    EXPECT_EQ(Node().launchState, 0);
}

TEST_F(SimplePlungerTest, WhilePullingTheFlipperOfTheLaunchersSideIsReleased)
{
    struct Case {
        Qv::s64 mode;
        int x;
        bool leftReleased;
    };
    // Mode 1: the left half; otherwise the right half.
    const Case cases[] = {{1, 200, true}, {2, 800, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Restart();
        m_Fixture->AddControl(0, "Plunger", c.mode, true);
        m_Fixture->tables[0].running = true;
        Start();
        Frame();
        Finger finger(*m_Touch, 1);
        for (int frame = 0; frame < 2; ++frame) {
            PlungerFixture::ClearNodes();
            // The controller took the finger for a flipper of its half, both
            // flippers are held.
            for (Controller::Node& node : controller.nodes) {
                node.leftFlipper = node.rightFlipper = 1;
                node.leftFlipperPressure = node.rightFlipperPressure = 1.0f;
            }
            if (frame == 0)
                finger.Down(c.x, 500);
            else
                finger.Hold();
            m_Touch->Update(kDt);
            m_Group->Update(kDt);
            EXPECT_EQ(Node().leftFlipper, c.leftReleased ? 0 : 1);
            EXPECT_FLOAT_EQ(Node().leftFlipperPressure, c.leftReleased ? 0.0f : 1.0f);
            EXPECT_EQ(Node().rightFlipper, c.leftReleased ? 1 : 0);
            EXPECT_FLOAT_EQ(Node().rightFlipperPressure, c.leftReleased ? 1.0f : 0.0f);
        }
        finger.Up();
        Frame();
    }
}

TEST_F(SimplePlungerTest, TheSecondTablesPlungerWritesValueKindAndLaunchToTheSecondNode)
{
    m_Fixture->AddControl(0, "Launch_kontroll", 0, true);
    m_Fixture->AddControl(1, "Launch_kontroll", 0, true);
    m_Fixture->tables[1].running = true;
    Start(1);
    EXPECT_TRUE(m_Plunger->IsSecondTable());
    EXPECT_EQ(m_Plunger->GetTable(), &m_Fixture->tables[1]);
    Frame();
    Finger finger(*m_Touch, 2);
    finger.Down(768, 192 + 288);
    Frame(&finger);
    finger.MoveTo(768, 768);
    Frame(&finger);
    EXPECT_FLOAT_EQ(Node(1).launchPull, 1.0f);
    EXPECT_EQ(Node(1).launchState, cInGamePlungerBase::AnalogLaunch);
    EXPECT_EQ(Node(1).launchPressed, 1);
    EXPECT_EQ(Node(0).launchState, 0);
    EXPECT_EQ(Node(0).launchPressed, 0);
    EXPECT_FLOAT_EQ(Node(0).launchPull, 0.0f);
}

TEST_F(SimplePlungerTest, TheZoneIsLaidOutInDisplayPixelsAndAgainOnRotationAndResize)
{
    m_Fixture->AddControl(0, "Launch_kontroll", 0, true);
    m_Fixture->AddRecord(0, "", 0.55f, 0.3f, 0.45f, 0.7f);
    m_Fixture->tables[0].running = true;
    struct Case {
        int width, height;
        int left, top, w, h;
    };
    // Each coordinate is the fraction times the display size, cut to whole
    // pixels.
    const Case cases[] = {
        {1024, 768, 563, 230, 460, 537},
        {2048, 1536, 1126, 460, 921, 1075},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        PlungerFixture::SetDisplay(c.width, c.height);
        Start();
        Frame();
        EXPECT_EQ(Area().m_Left, c.left);
        EXPECT_EQ(Area().m_Top, c.top);
        EXPECT_EQ(Area().m_Width, c.w);
        EXPECT_EQ(Area().m_Height, c.h);
        EXPECT_EQ(Area().GetType(), cGUITouchAreaBase::eType_Normalized);
        EXPECT_EQ(Area().GetFilter(), cGUITouchAreaBase::eFilter_Any);
    }

    // The device turns while the plunger is active: the zone follows the
    // new display size on the next frame.
    PlungerFixture::SetDisplay(768, 1024);
    controller.nodes[0].orientation = 1;
    Frame();
    EXPECT_EQ(m_Plunger->GetLayoutOrientation(), 1);
    EXPECT_EQ(Area().m_Left, 422);
    EXPECT_EQ(Area().m_Top, 307);
    EXPECT_EQ(Area().m_Width, 345);
    EXPECT_EQ(Area().m_Height, 716);

    // A resolution change lays it out again too.
    PlungerFixture::SetDisplay(1024, 768);
    m_Plunger->OnResolutionChanged();
    EXPECT_EQ(Area().m_Left, 563);
    EXPECT_EQ(Area().m_Height, 537);

    // Not while inactive.
    m_Group->Deactivate();
    m_Group->Deactivated();
    PlungerFixture::SetDisplay(2048, 1536);
    m_Plunger->OnResolutionChanged();
    EXPECT_EQ(Area().m_Left, 563);
}

TEST_F(SimplePlungerTest, WithoutLaunchersOrWithoutATableThePlungerStaysInert)
{
    struct Case {
        const char* what;
        bool table;
        bool launcher;
    };
    const Case cases[] = {{"no launcher", true, false}, {"no table", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        m_Fixture->withTable[0] = c.table;
        m_Fixture->AddControl(0, c.launcher ? "Launch_kontroll" : "Flippers", 0, true);
        m_Fixture->tables[0].running = true;
        Start();
        Finger finger(*m_Touch, 3);
        finger.Down(800, 500);
        for (int frame = 0; frame < 3; ++frame) {
            PlungerFixture::ClearNodes();
            controller.nodes[0].rightFlipper = 1;
            finger.Hold();
            m_Touch->Update(kDt);
            m_Group->Update(kDt);
            EXPECT_EQ(Node().launchState, 0);
            EXPECT_EQ(Node().rightFlipper, 1);
        }
        EXPECT_FALSE(m_Plunger->IsPulling());
        finger.Up();
    }
}

} // namespace

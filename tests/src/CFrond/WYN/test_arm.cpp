// The flipper: its power table, the stroke of its body on the table, and tilt.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CFrond/WYN/Arm.h"
#include "Physics/ball.h"
#include "Physics/flipper.h"
#include "wyntest.h"

namespace {

using zztest::TestTableHost;

// The two probes record the flipper's signals, so a test can tell a change that was reported from
// a silent one. Enabled is set to False on purpose, since loading is expected to override it.
const std::vector<std::string> kFlipperLogic = {
    "fl = Arm('FlipperL')",
    "up = LogicProbe('PowerOn__')",
    "down = LogicProbe('PowerOff__')",
    "fl.geometry = 'flipperL'",
    "fl.Enabled = False",
    "fl.connect('PowerOn__', up, 'void')",
    "fl.connect('PowerOff__', down, 'void')",
};

// A table with one flipper on its node, loaded and reset.
struct FlipperTable {
    // The node must be on the table before the logic is loaded, because the logic refers to it by
    // the name "flipperL".
    explicit FlipperTable(bool moveUpOnTilt = false)
    {
        wyntest::addFloor(host);
        wyntest::addFlipperNode(host, "flipperL");
        std::vector<std::string> lines = kFlipperLogic;
        if (moveUpOnTilt)
            lines.push_back("fl.moveUpOnTilt = True");
        EXPECT_TRUE(host.loadLogic(lines));
        arm = static_cast<FRArm*>(host.node("fl"));
    }

    // "PowerOn", "setPower:1", "forceSetPower:0", "TiltDisable", "Reset", ...
    void apply(const std::string& event)
    {
        // The text after the colon is the slot's argument, and "1" means true: "setPower:1" calls
        // setPower with true. Without a colon the whole text is the name and the slot is called
        // without an argument.
        const size_t colon = event.find(':');
        const std::string name = event.substr(0, colon);
        // Tilt goes straight to the flipper and a reset to the whole table. Everything else is
        // called as a slot of "fl", the way the logic would do it.
        if (name == "TiltDisable")
            arm->TiltDisable();
        else if (name == "TiltEnable")
            arm->TiltEnable();
        else if (name == "Reset")
            host.Reset();
        else if (colon == std::string::npos)
            EXPECT_TRUE(zztest::call(host, "fl", name)) << event;
        else
            EXPECT_TRUE(zztest::call(host, "fl", name, event.substr(colon + 1) == "1")) << event;
    }

    TestTableHost host;
    FRArm* arm = nullptr;
};

TEST(ElementsFlipper, PowerTable)
{
    struct Case {
        const char* name;
        bool moveUpOnTilt;
        std::vector<std::string> before;
        const char* event;
        // What the probes hear from the event alone. An empty string means that no signal may be
        // sent.
        const char* signals;
        float power;
        bool enabled;
    };
    // The rows fix these rules: PowerOn, PowerOff and setPower signal only when they change the
    // power, and do nothing during a tilt. forceSetPower works even then but never signals, and a
    // PowerOn after it finds the power already on and stays silent.
    const Case cases[] = {
        {"PowerOn at rest", false, {}, "PowerOn", "PowerOn__()", 1.0f, true},
        {"setPower(true) at rest", false, {}, "setPower:1", "PowerOn__()", 1.0f, true},
        {"second PowerOn", false, {"PowerOn"}, "PowerOn", "", 1.0f, true},
        {"PowerOff when on", false, {"PowerOn"}, "PowerOff", "PowerOff__()", 0.0f, true},
        {"setPower(false) when on", false, {"PowerOn"}, "setPower:0", "PowerOff__()", 0.0f, true},
        {"PowerOff at rest", false, {}, "PowerOff", "", 0.0f, true},
        {"PowerOn while tilted", false, {"TiltDisable"}, "PowerOn", "", 0.0f, false},
        {"PowerOff while tilted up", true, {"TiltDisable"}, "PowerOff", "", 1.0f, false},
        {"forceSetPower(true) while tilted", false, {"TiltDisable"}, "forceSetPower:1", "", 1.0f, false},
        {"forceSetPower(false) when on", false, {"PowerOn"}, "forceSetPower:0", "", 0.0f, true},
        {"forceSetPower(true) then PowerOn", false, {"forceSetPower:1"}, "PowerOn", "", 1.0f, true},
        {"tilt without moveUpOnTilt", false, {"PowerOn"}, "TiltDisable", "", 0.0f, false},
        {"tilt with moveUpOnTilt", true, {}, "TiltDisable", "", 1.0f, false},
        {"tilt ends", true, {"TiltDisable"}, "TiltEnable", "", 0.0f, true},
        {"reset ends the tilt", true, {"TiltDisable"}, "Reset", "", 0.0f, true},
        {"PowerOn after the tilt", false, {"TiltDisable", "TiltEnable"}, "PowerOn", "PowerOn__()", 1.0f, true},
        {"disableRandom changes nothing", false, {"PowerOn"}, "disableRandom:1", "", 1.0f, true},
        {"disableRandom(false) changes nothing", false, {}, "disableRandom:0", "", 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zztest::SignalLog log;
        // The scope is opened before the table is built, so the log is in place when the probes
        // are created.
        zztest::ProbeLogScope scope(log);
        FlipperTable table(c.moveUpOnTilt);
        ASSERT_NE(table.arm, nullptr);
        ASSERT_NE(table.arm->GetBody(), nullptr);
        for (const std::string& e : c.before)
            table.apply(e);
        // Drops what loading and the preparing events have sent, leaving only the signals of the
        // event under test.
        log.clear();
        table.apply(c.event);
        EXPECT_EQ(zztest::nodeSummary(log), c.signals);
        EXPECT_EQ(table.arm->GetPower(), c.power);
        EXPECT_EQ(table.arm->Enabled, c.enabled);
        // The body knows only on and off, and it takes a power above 0.5 as on.
        EXPECT_EQ(table.arm->GetBody()->m_power, c.power > 0.5f);
    }
}

TEST(ElementsFlipper, HeldFlipperReachesItsStrokeAndLaunchesABall)
{
    FlipperTable table;
    Arm& body = *table.arm->GetBody();
    // The logic file's "Enabled" False gives way to Initialize.
    EXPECT_TRUE(table.arm->Enabled);
    // About 55 degrees, in radians. The stroke ends at this angle.
    EXPECT_EQ(body.m_maximumAngle, 0.9599311f);
    EXPECT_EQ(body.m_registrationSpeed, 0.0f);

    // A ball comes to rest against the uphill face of the blade.
    const int ball = table.host.addBall(Qv::Point3_float(0.02f, 0.0135f, 0.1f - 0.0235f));
    table.host.step(30);
    // Kept as the mark from which the launch is measured further down.
    const float restZ = table.host.ball(ball).m_position.z;
    EXPECT_LT(table.host.ball(ball).m_velocity.length(), 0.05f);
    EXPECT_EQ(body.m_angle, 0.0f);

    ASSERT_TRUE(zztest::call(table.host, "fl", "PowerOn"));
    // Uphill is towards negative z, so the smallest velocity seen is the fastest upward one.
    float fastestUp = 0.0f;
    bool contact = false;
    for (int frame = 0; frame < 20; ++frame) {
        // Stepping one frame at a time catches the contact and the peak speed, both of which may
        // be gone again by the last frame.
        table.host.stepFrame();
        fastestUp = std::min(fastestUp, table.host.ball(ball).m_velocity.z);
        contact = contact || body.m_contacts.getCount() > 0;
    }
    // The body must rest on its stop, so the angle is compared exactly and the speed has to be 0.
    EXPECT_EQ(body.m_angle, 0.9599311f);
    EXPECT_EQ(body.m_angularSpeed, 0.0f);
    EXPECT_TRUE(contact);
    EXPECT_LT(fastestUp, -1.0f);
    EXPECT_LT(table.host.ball(ball).m_position.z, restZ - 0.1f);

    // Released, it falls back to rest.
    ASSERT_TRUE(zztest::call(table.host, "fl", "PowerOff"));
    table.host.step(30);
    EXPECT_EQ(body.m_angle, 0.0f);
}

TEST(ElementsFlipper, TiltHoldsItUpOrDropsIt)
{
    // A short press still completes the stroke (the frame ends see it just
    // past the top).
    {
        FlipperTable table;
        Arm& body = *table.arm->GetBody();
        // Both commands come before a frame has run, so the body sees the shortest press there can
        // be.
        zztest::call(table.host, "fl", "PowerOn");
        zztest::call(table.host, "fl", "PowerOff");
        float highest = 0.0f;
        for (int frame = 0; frame < 30; ++frame) {
            table.host.stepFrame();
            // The angle is only read at the end of each frame and may miss the very top, hence the
            // looser bound of 0.95 below.
            highest = std::max(highest, body.m_angle);
        }
        EXPECT_GT(highest, 0.95f);
        EXPECT_EQ(body.m_angle, 0.0f);
    }
    // With moveUpOnTilt the flipper rises on the tilt and stays up; the
    // logic cannot bring it down until the tilt ends.
    {
        FlipperTable table(true);
        Arm& body = *table.arm->GetBody();
        table.arm->TiltDisable();
        table.host.step(20);
        EXPECT_EQ(body.m_angle, 0.9599311f);
        // The command is ignored during the tilt, so the flipper must still be up after 20 more
        // steps.
        zztest::call(table.host, "fl", "PowerOff");
        table.host.step(20);
        EXPECT_EQ(body.m_angle, 0.9599311f);
        table.arm->TiltEnable();
        table.host.step(30);
        EXPECT_EQ(body.m_angle, 0.0f);
    }
    // Without it a tilt drops a raised flipper, and power commands do nothing
    // until the table's reset.
    {
        FlipperTable table;
        Arm& body = *table.arm->GetBody();
        zztest::call(table.host, "fl", "PowerOn");
        table.host.step(20);
        table.arm->TiltDisable();
        // Ignored as well: the flipper has to be down after the steps below, although power was
        // asked for. The same command works again once the reset has ended the tilt.
        zztest::call(table.host, "fl", "PowerOn");
        table.host.step(30);
        EXPECT_EQ(body.m_angle, 0.0f);
        table.host.Reset();
        zztest::call(table.host, "fl", "PowerOn");
        table.host.step(20);
        EXPECT_EQ(body.m_angle, 0.9599311f);
    }
}

TEST(ElementsFlipper, TheNudgeManagerFindsItAsTiltable)
{
    FlipperTable table;
    // The flipper must be the one node listed under this name, so the second GetNext has to fail.
    // The code goes on using node afterwards and relies on that call leaving it as it was.
    FRInterfaceMap::Iterator it = table.host.GetInterfaceIterator("Tiltable");
    FRTarget* node = nullptr;
    ASSERT_TRUE(it.GetNext(node));
    EXPECT_EQ(node, table.arm);
    EXPECT_FALSE(it.GetNext(node));
    Tiltable* tiltable = node->GetInterface<Tiltable>();
    ASSERT_NE(tiltable, nullptr);
    // Called through the interface alone, as a caller that knows nothing of flippers would do it,
    // and it must reach the same Enabled flag.
    tiltable->TiltDisable();
    EXPECT_FALSE(table.arm->Enabled);
    tiltable->TiltEnable();
    EXPECT_TRUE(table.arm->Enabled);
}

} // namespace

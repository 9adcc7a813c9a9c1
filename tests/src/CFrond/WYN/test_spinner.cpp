// Spinners and their interfaces from text logic files on the test table: the
// element's settings and members in the body, its reset and friction slots;
// the turn reports of "SpinnerInterface"; the run measurement of
// "SpinnerInterfaceNG" (the test turns the locked flap between frames), its
// member choices, the lock, a table reset and a restored state; and a real
// ball through a spinner with and without its stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "CFrond/WYN/Spinner.h"
#include "Physics/ball.h"
#include "Physics/spinner.h"
#include "support/logcapture.h"
#include "wyntest.h"

namespace {

using Qv::Point3_float;
using zztest::TestTableHost;

constexpr float kTwoPi = 6.2831855f;

// A spinner's model node at the position: its flap hangs 2.5 cm down from
// the axle (the node's x axis), 4 cm wide.
void addSpinnerNode(TestTableHost& host, const std::string& name, Point3_float position)
{
    std::vector<MeshTool::Triangle> flap;
    MeshTool::addQuad(flap, {-0.02f, -0.025f, 0.0f}, {0.04f, 0.0f, 0.0f}, {0.0f, 0.025f, 0.0f}, 2);
    Qv::Matrix_float world = Qv::Matrix_float::identity;
    world.setTranslation(position);
    host.addMeshNode(name, flap, world, 0.02f);
}

// "<node>.<signal>" probes into the logic: the probe's slot by the signal's
// type.
void addProbe(std::vector<std::string>& lines, const std::string& node, const std::string& signal,
              const std::string& slot)
{
    const std::string id = "p" + std::to_string(lines.size());
    lines.push_back(id + " = LogicProbe('" + node + "." + signal + "')");
    lines.push_back(node + ".connect('" + signal + "', " + id + ", '" + slot + "')");
}

// A spinner "s" of the type given on the node "spinner" 3 cm above the
// origin, game modes A (priority 1) and B (2), A's interfaces "si" and "ng"
// on it with probes on their signals.
std::vector<std::string> spinnerLogic(const std::string& type, const std::vector<std::string>& extra)
{
    std::vector<std::string> lines = {
        "s = " + type + "('Spinner')", "s.geometry = 'spinner'", "A = ResourceOwner('A')", "A.priority = 1",
        "B = ResourceOwner('B')",      "B.priority = 2",         "si = SpinnerInterface('si')",
        "si.Owner = A",                "si.Resource = s",        "ng = SpinnerInterfaceNG('ng')",
        "ng.Owner = A",                "ng.Resource = s",
    };
    addProbe(lines, "si", "rotate", "int");
    addProbe(lines, "si", "RotationPosition", "float");
    for (const char* signal : {"RotationStopped", "RotationStartForward", "RotationStartBackward", "TurnAround"})
        addProbe(lines, "ng", signal, "void");
    addProbe(lines, "ng", "RotationStoppedWithSpeed", "float");
    addProbe(lines, "ng", "Angle", "float");
    addProbe(lines, "ng", "Locked", "bool");
    addProbe(lines, "ng", "Contact", "void");
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

// The probes' log as "probe(value)", floats to four significant digits.
std::string heard(const zztest::SignalLog& log)
{
    std::string out;
    for (const zztest::SignalLog::Entry& e : log.entries()) {
        std::string value = e.value;
        if (e.input == "float") {
            char text[32];
            std::snprintf(text, sizeof text, "%.4g", std::stod(value));
            value = text;
        }
        out += (out.empty() ? "" : ", ") + e.node + "(" + value + ")";
    }
    return out;
}

struct SpinnerTable {
    // With a table: the playfield's gravity, a floor and a ball waiting
    // away from it; otherwise no gravity.
    explicit SpinnerTable(const std::vector<std::string>& extra = {}, const std::string& type = "Spinner4",
                          bool table = false)
        : host(13, table ? zztest::kTableGravity : Qv::Vector3_float(0.0f, 0.0f, 0.0f))
    {
        addSpinnerNode(host, "spinner", Point3_float(0.0f, 0.03f, 0.0f));
        if (table) {
            host.addPlayfield(MeshTool::makeFloor(-0.3f, 0.3f, -0.3f, 0.3f, 0.0f, 4, 4, 2));
            host.addBall(kAway);
        }
        EXPECT_TRUE(host.loadLogic(spinnerLogic(type, extra)));
        spinner = static_cast<FRSpinner*>(host.node("s"));
        si = static_cast<SpinnerInterface*>(host.node("si"));
        ng = static_cast<SpinnerInterfaceNG*>(host.node("ng"));
    }

    Spinner& body() { return *spinner->GetBody(); }
    // The flap at the fraction of a turn from its rest, still.
    void turnTo(float turns)
    {
        Spinner& b = body();
        for (int k = 0; k < 9; ++k)
            b.m_matrix.m[k] = b.m_initialMatrix.m[k];
        b.m_matrix.rotateX(turns * kTwoPi);
        b.m_angularVelocity = Qv::Vector3_float(0.0f, 0.0f, 0.0f);
    }
    // A running, "ng" on, the flap locked where the test puts it.
    void startMeasuring()
    {
        body().m_flags |= Spinner::lockedFlag;
        call("A", "activate");
        call("ng", "setOn");
    }
    // The frame after the flap was put at each position, what the probes
    // heard in each, separated by " | ".
    std::string frames(const std::vector<float>& positions)
    {
        std::string out;
        for (size_t i = 0; i < positions.size(); ++i) {
            turnTo(positions[i]);
            log.clear();
            host.stepFrame();
            out += (i > 0 ? " | " : "") + heard(log);
        }
        return out;
    }
    std::string call(const char* node, const char* slot)
    {
        log.clear();
        EXPECT_TRUE(zztest::call(host, node, slot)) << node << "." << slot;
        return heard(log);
    }
    void callInt(const char* node, const char* slot, long long value)
    {
        EXPECT_TRUE(zztest::callInt(host, node, slot, value)) << node << "." << slot;
    }
    Qv::u32 flags() { return body().m_flags; }

    // Where the ball waits between shots.
    static inline const Point3_float kAway{0.25f, 0.5f, 0.25f};

    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};
    TestTableHost host;
    FRSpinner* spinner = nullptr;
    SpinnerInterface* si = nullptr;
    SpinnerInterfaceNG* ng = nullptr;
};

// ---------------------------------------------------------------------------
// The element

TEST(ElementsSpinner, TheBodyTakesTheSettingsAndTheMembersThatAreSet)
{
    SpinnerTable t({
        "s.mass = 25.0",
        "s.MomentOfInertiaInverse = 5000.0",
        "s.CenterOfMass = 0.01",
        "s.friction0 = 2.0",
        "s.friction1 = 0.25",
        "s.friction2 = 0.5",
        "s.contactRegistrationVelocity = 0.1",
        // Member 0: spring and both stops; 2: a spring and no stop; 3: a
        // stop and no spring; 1: nothing.
        "s.SpringAngle_0 = 0.5",
        "s.SpringStrength_0 = 4.0",
        "s.LimitAngle_0 = 2.0",
        "s.LimitBounce_0 = 0.3",
        "s.SpringAngle_2 = -1.0",
        "s.SpringStrength_2 = 8.0",
        "s.LimitAngle_3 = -2.5",
        "s.LimitBounce_3 = 0.6",
        // Half the lowest float or below counts as not set.
        "s.SpringAngle_1 = -1.7014117e38",
        "s.SpringStrength_1 = 3.0",
    });
    const Spinner& b = t.body();
    EXPECT_FLOAT_EQ(b.m_mass, 0.025f);
    EXPECT_EQ(b.m_inverseMomentOfInertia, 5000.0f);
    EXPECT_EQ(b.m_centreOfMass, 0.01f);
    EXPECT_EQ(b.m_friction[0], 2.0f);
    EXPECT_EQ(b.m_friction[1], 0.25f);
    EXPECT_EQ(b.m_friction[2], 0.5f);
    EXPECT_EQ(b.m_registrationSpeed, 0.1f);
    EXPECT_EQ(b.m_springs[0].angle, 0.5f);
    EXPECT_EQ(b.m_springs[0].strength, 4.0f);
    EXPECT_EQ(b.m_limits[0].angle, 2.0f);
    EXPECT_EQ(b.m_limits[0].bounce, 0.3f);
    EXPECT_EQ(b.m_springs[2].angle, -1.0f);
    EXPECT_EQ(b.m_springs[2].strength, 8.0f);
    EXPECT_EQ(b.m_limits[2].angle, 0.0f);
    EXPECT_EQ(b.m_limits[3].angle, -2.5f);
    EXPECT_EQ(b.m_limits[3].bounce, 0.6f);
    EXPECT_EQ(b.m_springs[1].strength, 0.0f);
    EXPECT_EQ(t.spinner->GetConfiguredBits(),
              Spinner::springFlag(0) | Spinner::lowerStopFlag(0) | Spinner::upperStopFlag(0) |
                  Spinner::springFlag(2) | Spinner::lowerStopFlag(3) | Spinner::upperStopFlag(3));
    // Nothing is enabled by the element, and its position reads 0 at rest.
    EXPECT_EQ(b.m_flags, 0u);
    EXPECT_EQ(t.call("si", "getRotation"), "si.RotationPosition(0)");
}

TEST(ElementsSpinner, AMemberCountOfZeroHasNoMembers)
{
    // Type names give at least one member; a node made with none takes no
    // member's settings, even member 0's.
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    TestTableHost host(13, Qv::Vector3_float(0.0f, 0.0f, 0.0f));
    addSpinnerNode(host, "spinner", Point3_float(0.0f, 0.03f, 0.0f));
    FRTargetDesc* desc = nullptr;
    int count = 0;
    ASSERT_TRUE(FRTarget::FindType("Spinner", desc, count));
    EXPECT_EQ(count, 8);
    auto* none = static_cast<FRSpinner*>(desc->m_Create(&host, desc, 0, FRStr::Ref("None"), false));
    ASSERT_NE(none, nullptr);
    ASSERT_TRUE(host.AddObject(none, FRStr::Ref("none")));
    none->geometry = FRStr::Ref("spinner");
    none->SpringAngle[0] = 0.5f;
    none->SpringStrength[0] = 4.0f;
    none->LimitAngle[0] = 1.0f;
    none->LimitBounce[0] = 0.5f;
    ASSERT_TRUE(host.loadLogic(std::vector<std::string>{"A = ResourceOwner('A')"}));
    ASSERT_NE(none->GetBody(), nullptr);
    EXPECT_EQ(none->GetConfiguredBits(), 0u);
    EXPECT_EQ(none->GetBody()->m_springs[0].strength, 0.0f);
    none->SetEnableBits(0x00FFFFFFu, true);
    EXPECT_EQ(none->GetBody()->m_flags, 0u);
}

TEST(ElementsSpinner, FrictionSlotsActAtOnceAndItsResetKeepsTheLock)
{
    SpinnerTable t({"s.SpringAngle_0 = 0.0", "s.SpringStrength_0 = 1.0"});
    Spinner& b = t.body();
    // A property set after the geometry stays away from the body...
    t.spinner->friction0 = 3.0f;
    EXPECT_EQ(b.m_friction[0], 1.5f);
    // ...the slots reach it.
    ASSERT_TRUE(zztest::callFloat(t.host, "s", "setFriction1", 0.5f));
    EXPECT_EQ(t.spinner->friction1, 0.5f);
    EXPECT_EQ(b.m_friction[1], 0.5f);
    EXPECT_EQ(b.m_friction[0], 1.5f);
    EXPECT_EQ(b.m_friction[2], 0.015f);
    ASSERT_TRUE(zztest::callFloat(t.host, "s", "setFriction0", 0.75f));
    EXPECT_EQ(b.m_friction[0], 0.75f);
    ASSERT_TRUE(zztest::callFloat(t.host, "s", "setFriction2", 0.0f));
    EXPECT_EQ(b.m_friction[2], 0.0f);

    // The element's reset: the flap stops where it stands, the spring goes
    // off, the lock and the turn count stay.
    t.turnTo(0.3f);
    b.m_angularVelocity = b.m_matrix.getAxis(0) * 5.0f;
    b.m_flags = Spinner::lockedFlag | Spinner::springFlag(0);
    b.m_turnCount = 3;
    const float angle = b.angle();
    t.spinner->Reset();
    EXPECT_EQ(b.m_flags, Spinner::lockedFlag);
    EXPECT_EQ(b.m_angularVelocity, Qv::Vector3_float(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(b.angle(), angle);
    EXPECT_EQ(b.m_turnCount, 3);
}

// ---------------------------------------------------------------------------
// "SpinnerInterface"

TEST(ElementsSpinner, TurnReports)
{
    SpinnerTable t({"sb = SpinnerInterface('sb')", "sb.Owner = B", "sb.Resource = s", "sb.Exclusive = True"});
    Spinner& b = t.body();
    t.call("A", "activate");
    t.call("si", "setOn");
    // Two turns within a frame: one report; a frame without one: none.
    b.m_turnCount += 2;
    t.host.stepFrame();
    EXPECT_EQ(zztest::nodeSummary(t.log), "si.rotate(2)");
    t.log.clear();
    t.host.stepFrame();
    EXPECT_EQ(zztest::nodeSummary(t.log), "");
    // Turns made while it is off arrive in its next processed frame.
    t.call("si", "setOff");
    b.m_turnCount += 3;
    t.host.stepFrame();
    EXPECT_EQ(t.call("si", "setOn"), "");
    t.host.stepFrame();
    EXPECT_EQ(zztest::nodeSummary(t.log), "si.rotate(3)");
    // Turns made while its mode is paused never do: B takes the spinner.
    t.call("B", "activate");
    EXPECT_TRUE(t.si->LastProcessEnabled);
    EXPECT_FALSE(t.si->IsProcessActive());
    b.m_turnCount += 4;
    t.host.stepFrame();
    t.call("B", "deactivate");
    EXPECT_TRUE(t.si->IsProcessActive());
    t.host.stepFrame();
    b.m_turnCount += 1;
    t.host.stepFrame();
    EXPECT_EQ(zztest::nodeSummary(t.log), "si.rotate(1)");
    // A count that wrapped still gives the turns made.
    t.log.clear();
    b.m_turnCount = INT32_MAX;
    t.si->Last = INT32_MAX - 1;
    t.host.stepFrame();
    b.m_turnCount = INT32_MIN;
    t.host.stepFrame();
    EXPECT_EQ(zztest::nodeSummary(t.log), "si.rotate(1), si.rotate(1)");
    // The position on request, processing or not.
    t.call("si", "setOff");
    t.turnTo(0.75f);
    EXPECT_EQ(t.call("si", "getRotation"), "si.RotationPosition(0.75)");
    // The table's reset: off, Last 0.
    t.host.Reset();
    EXPECT_EQ(t.si->Last, 0);
    EXPECT_FALSE(t.si->IsProcessActive());
}

// ---------------------------------------------------------------------------
// "SpinnerInterfaceNG": the run measurement

TEST(ElementsSpinner, RunsStartBeyondTheStartThresholdEitherWay)
{
    struct Case {
        const char* what;
        std::vector<float> positions;
        const char* heard;
    };
    const Case cases[] = {
        {"a small step from rest", {0.005f, 0.01f}, " | "},
        {"forward", {0.02f}, "ng.RotationStartForward()"},
        {"backward", {0.98f}, "ng.RotationStartBackward()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpinnerTable t;
        t.startMeasuring();
        EXPECT_EQ(t.frames(c.positions), c.heard);
    }
    // A frame at or below the stop threshold has not moved and LastRot
    // stays, so a creep adds up until it counts as motion.
    SpinnerTable t;
    t.startMeasuring();
    EXPECT_EQ(t.frames({0.0006f}), "");
    EXPECT_EQ(t.ng->LastRot, 0.0f);
    EXPECT_EQ(t.frames({0.0012f}), "");
    EXPECT_NEAR(t.ng->LastRot, 0.0012f, 1e-6f);
    EXPECT_EQ(t.ng->LastDelta, 0.0f);
}

TEST(ElementsSpinner, TheSeamIsCrossedTheShorterWay)
{
    SpinnerTable t;
    t.turnTo(0.95f);
    t.startMeasuring();
    // 0.95 to 0.05: +0.1, not -0.9.
    EXPECT_EQ(t.frames({0.05f}), "ng.RotationStartForward()");
    EXPECT_NEAR(t.ng->SummaRotation, 0.1f, 1e-5f);
    EXPECT_NEAR(t.ng->MaxDelta, 0.1f, 1e-5f);
    // 0.6 in one frame counts -0.4.
    EXPECT_EQ(t.frames({0.65f}), "");
    EXPECT_NEAR(t.ng->SummaRotation, -0.3f, 1e-5f);
    EXPECT_NEAR(t.ng->MaxDelta, 0.4f, 1e-5f);
    // The smoothed step never points against the frame's.
    EXPECT_LT(t.ng->LastDelta, 0.0f);
}

TEST(ElementsSpinner, TheStopTestComesBeforeTheSeam)
{
    SpinnerTable t;
    t.turnTo(0.95f);
    t.startMeasuring();
    // In a run, 0.9995 to 0.0003 moves by 0.0008: no stop.
    EXPECT_EQ(t.frames({0.97f, 0.9995f, 0.0003f}), "ng.RotationStartForward() |  | ");
    EXPECT_NEAR(t.ng->SummaRotation, 0.02f + 0.0295f + 0.0008f, 2e-5f);
    EXPECT_GT(t.ng->LastDelta, 0.0f);
    // Standing still ends the run: "RotationStopped", then the largest step.
    EXPECT_EQ(t.frames({0.0003f}), "ng.RotationStopped(), ng.RotationStoppedWithSpeed(0.0295)");
    EXPECT_EQ(t.ng->LastDelta, 0.0f);
    EXPECT_EQ(t.ng->SummaRotation, 0.0f);
}

TEST(ElementsSpinner, TurnArounds)
{
    struct Case {
        const char* what;
        std::vector<float> positions;
        int turnArounds;
        float left;
    };
    const Case cases[] = {
        {"1.25 turns forward", {0.25f, 0.5f, 0.75f, 0.0f, 0.25f}, 1, 0.25f},
        {"1.25 turns backward", {0.75f, 0.5f, 0.25f, 0.0f, 0.75f}, 1, -0.25f},
        {"0.6 forward and 0.6 back", {0.2f, 0.4f, 0.6f, 0.4f, 0.2f, 0.0f}, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpinnerTable t;
        t.startMeasuring();
        const std::string heard = t.frames(c.positions);
        int count = 0;
        for (size_t at = heard.find("TurnAround"); at != std::string::npos; at = heard.find("TurnAround", at + 1))
            ++count;
        EXPECT_EQ(count, c.turnArounds) << heard;
        EXPECT_NEAR(t.ng->SummaRotation, c.left, 1e-5f);
    }
}

TEST(ElementsSpinner, TheRunsLargestStepAndTheAngle)
{
    SpinnerTable t({"ng.autoAngleReport = True"});
    t.startMeasuring();
    EXPECT_EQ(t.frames({0.02f, 0.07f, 0.1f}),
              "ng.RotationStartForward(), ng.Angle(0.02) | ng.Angle(0.07) | ng.Angle(0.1)");
    // No motion: the run ends, no angle.
    EXPECT_EQ(t.frames({0.1f, 0.1f}), "ng.RotationStopped(), ng.RotationStoppedWithSpeed(0.05) | ");
    // "getAngle" reports the last measured position, not a fresh reading.
    t.turnTo(0.3f);
    EXPECT_EQ(t.call("ng", "getAngle"), "ng.Angle(0.1)");
    // A switch-on measures from where the flap stands.
    EXPECT_EQ(t.call("ng", "setOn"), "");
    EXPECT_EQ(t.call("ng", "getAngle"), "ng.Angle(0.3)");
}

TEST(ElementsSpinner, SlowMotionScalesBothThresholds)
{
    for (float scale : {1.0f, 0.1f}) {
        SCOPED_TRACE(scale);
        SpinnerTable t;
        t.host.timeScale = scale;
        t.startMeasuring();
        // 0.002 starts a run only in slow motion; then a step of 0.0002 is
        // motion, one of 0.00005 none.
        const std::string heard = t.frames({0.002f, 0.0022f, 0.00225f});
        if (scale == 1.0f) {
            EXPECT_EQ(heard, " | " " | ");
        } else {
            EXPECT_EQ(heard,
                      "ng.RotationStartForward() |  | ng.RotationStopped(), ng.RotationStoppedWithSpeed(0.002)");
        }
    }
}

TEST(ElementsSpinner, AStoredLastPositionFarOutsideATurnIsTakenInOneFrame)
{
    // A restored state may hold any LastRot: the frame's step is still taken
    // the short way, and at once.
    for (float stored : {1.0e30f, -7.25f, INFINITY, NAN}) {
        SCOPED_TRACE(stored);
        SpinnerTable t;
        t.startMeasuring();
        t.ng->LastRot = stored;
        t.turnTo(0.25f);
        t.host.stepFrame();
        EXPECT_EQ(t.ng->LastRot, t.body().rotation());
        EXPECT_LE(std::fabs(t.ng->SummaRotation), 0.5f);
    }
}

// ---------------------------------------------------------------------------
// "SpinnerInterfaceNG": members, the lock, reset and restore

TEST(ElementsSpinner, MemberChoicesReachTheBodyForMembersWithRecords)
{
    // Members 0 and 3 have a spring and stops, member 2 only a spring.
    SpinnerTable t({
        "s.SpringAngle_0 = 0.0", "s.SpringStrength_0 = 1.0", "s.LimitAngle_0 = 2.0", "s.LimitBounce_0 = 0.5",
        "s.SpringAngle_2 = 0.0", "s.SpringStrength_2 = 1.0", "s.SpringAngle_3 = 0.0", "s.SpringStrength_3 = 1.0",
        "s.LimitAngle_3 = -2.0", "s.LimitBounce_3 = 0.5",
    });
    // While A does not run only the choice changes...
    t.callInt("ng", "enableSpring", 3);
    EXPECT_TRUE(t.ng->SpringEnable[3]);
    EXPECT_EQ(t.flags(), 0u);
    // ...and the next switch-on writes every choice.
    t.call("A", "activate");
    t.call("ng", "setOn");
    EXPECT_EQ(t.flags(), Spinner::springFlag(3));
    // While A runs each choice reaches the body at once; a stop of member 2,
    // which has none, stays away from it.
    t.callInt("ng", "enableLimit0", 0);
    t.callInt("ng", "enableLimit1", 3);
    t.callInt("ng", "enableLimit0", 2);
    EXPECT_TRUE(t.ng->LimitEnable0[2]);
    EXPECT_EQ(t.flags(), Spinner::springFlag(3) | Spinner::lowerStopFlag(0) | Spinner::upperStopFlag(3));
    t.callInt("ng", "disableSpring", 3);
    t.callInt("ng", "disableLimit0", 0);
    EXPECT_EQ(t.flags(), Spinner::upperStopFlag(3));
    // The member is the value's low word; members outside 0 to 7 change
    // nothing at all.
    t.callInt("ng", "enableSpring", (1LL << 32) + 2);
    EXPECT_EQ(t.flags(), Spinner::upperStopFlag(3) | Spinner::springFlag(2));
    bool before[3][SpinnerInterfaceNG::kMembers];
    for (int m = 0; m < SpinnerInterfaceNG::kMembers; ++m) {
        before[0][m] = t.ng->SpringEnable[m];
        before[1][m] = t.ng->LimitEnable0[m];
        before[2][m] = t.ng->LimitEnable1[m];
    }
    for (long long member : {8LL, -1LL, 12LL, 24LL, 40LL, -9LL}) {
        for (const char* slot :
             {"enableSpring", "enableLimit0", "enableLimit1", "disableSpring", "disableLimit0", "disableLimit1"})
            t.callInt("ng", slot, member);
    }
    EXPECT_EQ(t.flags(), Spinner::upperStopFlag(3) | Spinner::springFlag(2));
    for (int m = 0; m < SpinnerInterfaceNG::kMembers; ++m) {
        EXPECT_EQ(t.ng->SpringEnable[m], before[0][m]);
        EXPECT_EQ(t.ng->LimitEnable0[m], before[1][m]);
        EXPECT_EQ(t.ng->LimitEnable1[m], before[2][m]);
    }
}

TEST(ElementsSpinner, TheLock)
{
    SpinnerTable t({"s.SpringAngle_0 = 0.0", "s.SpringStrength_0 = 1.0"});
    // Not while A does not run; the question is answered anyway.
    t.call("ng", "lock");
    EXPECT_EQ(t.call("ng", "isLocked"), "ng.Locked(false)");
    t.call("A", "activate");
    t.call("ng", "lock");
    EXPECT_EQ(t.call("ng", "isLocked"), "ng.Locked(true)");
    // A locked flap stands still and keeps its lock through the element's
    // reset and a switch-on.
    t.turnTo(0.1f);
    t.body().m_angularVelocity = t.body().m_matrix.getAxis(0) * 5.0f;
    const float angle = t.body().angle();
    t.host.step(3);
    EXPECT_EQ(t.body().angle(), angle);
    t.callInt("ng", "enableSpring", 0);
    t.spinner->Reset();
    t.call("ng", "setOn");
    EXPECT_EQ(t.flags(), Spinner::lockedFlag | Spinner::springFlag(0));
    t.call("ng", "unlock");
    EXPECT_EQ(t.call("ng", "isLocked"), "ng.Locked(false)");
}

TEST(ElementsSpinner, ATableResetBringsBackTheFilesValues)
{
    SpinnerTable t({"ng.autoAngleReport = True", "ng.deltaLimit = 0.02", "ng.SpringEnable_1 = True",
                    "ng.LastProcessEnabled = True"});
    t.startMeasuring();
    t.frames({0.1f, 0.2f});
    t.callInt("ng", "enableSpring", 0);
    t.callInt("ng", "disableSpring", 1);
    t.ng->autoAngleReport = false;
    t.ng->deltaLimit = 0.5f;
    t.ng->stopDeltaLimit = 0.25f;
    EXPECT_NE(t.ng->LastDelta, 0.0f);
    t.host.Reset();
    EXPECT_TRUE(t.ng->autoAngleReport);
    EXPECT_EQ(t.ng->deltaLimit, 0.02f);
    EXPECT_EQ(t.ng->stopDeltaLimit, 0.001f);
    EXPECT_FALSE(t.ng->SpringEnable[0]);
    EXPECT_TRUE(t.ng->SpringEnable[1]);
    EXPECT_TRUE(t.ng->LastProcessEnabled);
    EXPECT_EQ(t.ng->LastDelta, 0.0f);
    EXPECT_EQ(t.ng->SummaRotation, 0.0f);
    EXPECT_EQ(t.ng->LastRot, 0.0f);
    EXPECT_EQ(t.ng->Resource, t.spinner);
    EXPECT_FALSE(t.ng->IsProcessActive());
    EXPECT_EQ(t.ng->GetPostPostLoadPriority(), 42);
}

TEST(ElementsSpinner, ARestoredGraphPutsTheChoicesBackWhileTheModeRuns)
{
    SpinnerTable t({"s.SpringAngle_0 = 0.0", "s.SpringStrength_0 = 1.0", "s.SpringAngle_1 = 0.0",
                    "s.SpringStrength_1 = 1.0", "s.LimitAngle_1 = 1.0", "s.LimitBounce_1 = 0.5",
                    "ng.LastProcessEnabled = True"});
    t.startMeasuring();
    t.callInt("ng", "enableSpring", 0);
    t.callInt("ng", "enableLimit1", 1);
    const RCOReference<DataBuffer> stored = zztest::storeLogicState(t.host);
    t.callInt("ng", "disableSpring", 0);
    t.callInt("ng", "disableLimit1", 1);
    t.callInt("ng", "enableSpring", 1);
    ASSERT_EQ(zztest::restoreLogicState(t.host, stored), zztest::LogicRestore::Restored);
    EXPECT_EQ(t.flags(), Spinner::lockedFlag | Spinner::springFlag(0) | Spinner::upperStopFlag(1));
    // A graph stored while the mode does not run leaves the body as it is.
    t.call("A", "deactivate");
    const RCOReference<DataBuffer> idle = zztest::storeLogicState(t.host);
    t.body().m_flags = Spinner::springFlag(1);
    ASSERT_EQ(zztest::restoreLogicState(t.host, idle), zztest::LogicRestore::Restored);
    EXPECT_EQ(t.flags(), Spinner::springFlag(1));
}

TEST(ElementsSpinner, TableDataItCannotUse)
{
    zztest::LogCapture capture(log_wyn);
    std::vector<std::string> extra = {
        "n = Spinner('NoNode')",      "n.geometry = 'none'",   "x = SpinnerInterfaceNG('NoResource')",
        "x.Owner = A",                "y = SpinnerInterface('NoOwner')", "y.Resource = s",
        "z = SpinnerInterfaceNG('NoBody')", "z.Owner = A",     "z.Resource = n",
    };
    for (const char* node : {"x", "z"})
        for (const char* signal : {"Angle", "Locked", "RotationStartForward"})
            addProbe(extra, node, signal, "void");
    for (const char* signal : {"rotate", "RotationPosition"})
        addProbe(extra, "y", signal, "void");
    SpinnerTable t(extra);
    EXPECT_EQ(capture.count("Spinner \"NoNode\": the table has no model node \"none\" with the shape it needs; it "
                            "goes without its body"),
              1);
    EXPECT_EQ(capture.count("SpinnerInterfaceNG \"NoResource\": no \"Resource\" is set; it does nothing"), 1);
    EXPECT_EQ(capture.count("SpinnerInterface \"NoOwner\": no \"Owner\" is set; it does nothing"), 1);
    auto* none = static_cast<FRSpinner*>(t.host.node("n"));
    EXPECT_EQ(none->GetBody(), nullptr);
    none->Reset();
    ASSERT_TRUE(zztest::callFloat(t.host, "n", "setFriction0", 1.0f));
    t.call("A", "activate");
    t.body().m_turnCount = 2;
    t.turnTo(0.5f);
    t.log.clear();
    for (const char* node : {"x", "y", "z"}) {
        FRTarget* target = t.host.node(node);
        for (const char* slot : {"setOn", "getRotation", "lock", "isLocked", "getAngle"}) {
            if (target->FindSlot(slot) >= 0) {
                EXPECT_TRUE(zztest::call(t.host, node, slot));
            }
        }
        if (target->FindSlot("enableSpring") >= 0) {
            EXPECT_TRUE(zztest::callInt(t.host, node, "enableSpring", 0));
        }
    }
    t.host.step(2);
    EXPECT_EQ(heard(t.log), "");
    EXPECT_EQ(t.flags(), 0u);
}

// ---------------------------------------------------------------------------
// A real ball

TEST(ElementsSpinner, ABallTurnsTheSpinnerAndBothInterfacesCount)
{
    // Member 0 stops it at +2 rad turning forwards, member 1 at -2 rad
    // turning backwards; the flap hangs at rest under gravity.
    SpinnerTable t({"s.LimitAngle_0 = 2.0", "s.LimitBounce_0 = 0.3", "s.LimitAngle_1 = -2.0",
                    "s.LimitBounce_1 = 0.3"},
                   "Spinner2", true);
    t.call("A", "activate");
    t.call("si", "setOn");
    t.call("ng", "setOn");
    struct Shot {
        std::map<std::string, int> heard; // signals by probe
        long long rotated = 0;            // the turns "rotate" reported
        float widest = 0.0f;              // the largest angle from rest
        std::string first;                // the first signal but contacts
    };
    // The ball rolls through the flap at 2 m/s and is taken away after a
    // second; the flap settles within ten.
    auto shoot = [&] {
        Shot shot;
        t.log.clear();
        t.host.putBall(0, Point3_float(0.0f, 0.0135f, -0.1f), Qv::Vector3_float(0.0f, 0.0f, 2.0f));
        for (int frame = 0; frame < 600; ++frame) {
            t.host.stepFrame();
            if (frame == 60)
                t.host.putBall(0, SpinnerTable::kAway);
            shot.widest = std::max(shot.widest, std::fabs(t.body().angle()));
        }
        for (const zztest::SignalLog::Entry& e : t.log.entries()) {
            ++shot.heard[e.node];
            if (e.node == "si.rotate")
                shot.rotated += std::stoll(e.value);
            if (shot.first.empty() && e.node != "ng.Contact")
                shot.first = e.node;
        }
        // The last run has ended.
        EXPECT_EQ(t.log.entries().back().node, "ng.RotationStoppedWithSpeed");
        EXPECT_EQ(t.ng->LastDelta, 0.0f);
        return shot;
    };
    // Without its stops the flap whirls backwards, over and over; both
    // interfaces count the turns.
    const Shot free = shoot();
    EXPECT_EQ(free.first, "ng.RotationStartBackward");
    EXPECT_GE(free.heard.at("ng.Contact"), 1);
    EXPECT_GE(free.rotated, 2);
    EXPECT_EQ(free.rotated, t.body().m_turnCount);
    EXPECT_GE(free.heard.at("ng.TurnAround"), free.rotated - 1);
    EXPECT_LE(free.heard.at("ng.TurnAround"), free.rotated);
    // With them it swings within them: never a turn.
    t.callInt("ng", "enableLimit1", 0);
    t.callInt("ng", "enableLimit0", 1);
    EXPECT_EQ(t.flags(), Spinner::upperStopFlag(0) | Spinner::lowerStopFlag(1));
    const Shot held = shoot();
    EXPECT_EQ(held.first, "ng.RotationStartBackward");
    EXPECT_GE(held.heard.at("ng.Contact"), 1);
    EXPECT_EQ(held.heard.count("si.rotate"), 0u);
    EXPECT_EQ(held.heard.count("ng.TurnAround"), 0u);
    EXPECT_LE(held.widest, 2.0f);
    EXPECT_GT(held.widest, 1.5f);
}

} // namespace

// Point magnets and their interfaces from text logic files on the test table:
// the interface's slots against the magnet's record in a table of cases
// (masks, strengths, the owner's state, tilt), the state that state-driven
// logic reads, the modes' pause, release and the table's reset, the saved
// versions, and real balls pulled only with their bit set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/WYN/PointMagnet.h"
#include "CFrond/WYN/Tiltable.h"
#include "Physics/ball.h"
#include "Physics/sensor.h"
#include "support/logcapture.h"
#include "wyntest.h"

namespace {

using Qv::Point3_float;
using zztest::TestTableHost;

// A magnet "m" on the node "magnet" at the origin; game modes A (priority 1)
// and B (2) with the interfaces "mi" and "mj"; a state getter on the magnet
// with a probe. Two balls wait 10 cm either side of the magnet (no gravity).
struct MagnetTable {
    explicit MagnetTable(const std::vector<std::string>& extra = {}) : host(13, Qv::Vector3_float(0.0f, 0.0f, 0.0f))
    {
        host.addNode("magnet", Point3_float(0.0f, 0.0f, 0.0f));
        host.addBall(Point3_float(0.1f, 0.0f, 0.0f));
        host.addBall(Point3_float(-0.1f, 0.0f, 0.0f));
        std::vector<std::string> lines = {
            "m = PointMagnet('Magnet')",        "m.geometry = 'magnet'",   "A = ResourceOwner('A')",
            "A.priority = 1",                   "B = ResourceOwner('B')",  "B.priority = 2",
            "mi = PointMagnetInterface('mi')",  "mi.Owner = A",            "mi.Resource = m",
            "mj = PointMagnetInterface('mj')",  "mj.Owner = B",            "mj.Resource = m",
            "sg = StateGetter('sg')",           "sg.stateHolder = m",      "ps = LogicProbe('state')",
            "sg.connect('state', ps, 'int')",
        };
        lines.insert(lines.end(), extra.begin(), extra.end());
        EXPECT_TRUE(host.loadLogic(lines));
        magnet = static_cast<FRPointMagnet*>(host.node("m"));
        mi = static_cast<PointMagnetInterface*>(host.node("mi"));
    }

    const Physics::PointMagnet& record() { return *magnet->GetRecord(); }
    // What state-driven logic reads.
    std::string state()
    {
        log.clear();
        EXPECT_TRUE(zztest::call(host, "sg", "getState"));
        return zztest::nodeSummary(log);
    }

    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};
    TestTableHost host;
    FRPointMagnet* magnet = nullptr;
    PointMagnetInterface* mi = nullptr;
};

TEST(ElementsPointMagnet, ItsRecordAndReset)
{
    MagnetTable t({"mi.strength = 2.0", "mi.ballAttractBits = 5"});
    // Off, pulling the balls 0 to 7 after the table's reset; the record's
    // position term is half.
    EXPECT_EQ(t.record().m_transformable, t.host.FindTransformable(Qv::PureString("magnet")));
    EXPECT_EQ(t.record().m_strength, 0.0f);
    EXPECT_EQ(t.record().m_positionFactor, 0.5f);
    EXPECT_EQ(t.record().m_ballMask, 0xFFu);
    EXPECT_EQ(t.state(), "state(0)");
    ASSERT_TRUE(zztest::call(t.host, "A", "activate"));
    ASSERT_TRUE(zztest::call(t.host, "mi", "on"));
    EXPECT_EQ(t.record().m_strength, 2.0f);
    EXPECT_EQ(t.record().m_ballMask, 5u);
    EXPECT_EQ(t.state(), "state(1)");
    ASSERT_TRUE(zztest::callFloat(t.host, "mi", "setStrength", 3.0f));
    ASSERT_TRUE(zztest::callInt(t.host, "mi", "setAttractOnBall", 1));
    EXPECT_EQ(t.record().m_strength, 3.0f);
    EXPECT_EQ(t.record().m_ballMask, 7u);
    // The table's reset: the magnet off with the balls 0 to 7; the interface
    // off with the strength and mask of its logic file.
    t.host.Reset();
    EXPECT_EQ(t.record().m_strength, 0.0f);
    EXPECT_EQ(t.record().m_ballMask, 0xFFu);
    EXPECT_FALSE(t.mi->State);
    EXPECT_EQ(t.mi->strength, 2.0f);
    EXPECT_EQ(t.mi->ballAttractBits, 5);
    EXPECT_EQ(t.state(), "state(0)");
}

// The interface's slots, step by step: the record's strength and mask, the
// interface's State and ballAttractBits, and the state the magnet answers.
TEST(ElementsPointMagnet, TheInterfacesSlots)
{
    struct Step {
        const char* what;  // "<node>.<slot>[ value]", "A.paused", "A.running", "tilt", "untilt",
                           // "other" (another interface's strength 0.5 for the balls 0 to 7)
        float strength;    // the record's
        Qv::u32 mask;      // the record's
        bool wanted;       // mi.State
        long long bits;    // mi.ballAttractBits
        int state;         // GetState
    };
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"ball numbers",
         {},
         {
             {"A.activate", 0.0f, 0xFF, false, 255, 0},
             {"mi.setBallAttractBits 0", 0.0f, 0xFF, false, 0, 0},
             {"mi.on", 1.0f, 0x0, true, 0, 1},
             // Ball 31 is the sign bit of the low word.
             {"mi.setAttractOnBall 31", 1.0f, 0x80000000u, true, -2147483648LL, 1},
             {"mi.setAttractOnBall 2", 1.0f, 0x80000004u, true, -2147483644LL, 1},
             // Another interface changes the magnet; numbers that name no
             // ball change no bit but apply this one's wishes again.
             {"other", 0.5f, 0xFF, true, -2147483644LL, 1},
             {"mi.setAttractOnBall 32", 1.0f, 0x80000004u, true, -2147483644LL, 1},
             {"other", 0.5f, 0xFF, true, -2147483644LL, 1},
             {"mi.unsetAttractOnBall -1", 1.0f, 0x80000004u, true, -2147483644LL, 1},
             {"other", 0.5f, 0xFF, true, -2147483644LL, 1},
             {"mi.setAttractOnBall 4294967298", 1.0f, 0x80000004u, true, -2147483644LL, 1},
             {"mi.unsetAttractOnBall 31", 1.0f, 0x4u, true, 4, 1},
             // The whole mask: its low word.
             {"mi.setBallAttractBits 4294967297", 1.0f, 0x1u, true, 1, 1},
             {"mi.setBallAttractBits 2147483648", 1.0f, 0x80000000u, true, -2147483648LL, 1},
         }},
        {"strength while off, off while the mode does not run",
         {},
         {
             {"A.activate", 0.0f, 0xFF, false, 255, 0},
             {"mi.setStrength 2.5", 0.0f, 0xFF, false, 255, 0},
             {"mi.setAttractOnBall 8", 0.0f, 0xFF, false, 511, 0},
             {"mi.setOn", 2.5f, 0x1FF, true, 511, 1},
             {"A.paused", 2.5f, 0x1FF, true, 511, 1},
             // It keeps pulling; only State changes.
             {"mi.off", 2.5f, 0x1FF, false, 511, 1},
             {"mi.on", 2.5f, 0x1FF, true, 511, 1},
             {"mi.setStrength 1.5", 2.5f, 0x1FF, true, 511, 1},
             {"A.running", 2.5f, 0x1FF, true, 511, 1},
             {"mi.setOff", 0.0f, 0x1FF, false, 511, 0},
             // A repelling magnet acts, but does not count as on.
             {"mi.setStrength -1", 0.0f, 0x1FF, false, 511, 0},
             {"mi.on", -1.0f, 0x1FF, true, 511, 0},
         }},
        {"tilt with tiltAutoDisable",
         {},
         {
             {"A.activate", 0.0f, 0xFF, false, 255, 0},
             {"mi.on", 1.0f, 0xFF, true, 255, 1},
             {"tilt", 0.0f, 0xFF, true, 255, 0},
             // Only State and the mask change while tilted.
             {"mi.setStrength 2", 0.0f, 0xFF, true, 255, 0},
             {"mi.setBallAttractBits 3", 0.0f, 0x3, true, 3, 0},
             {"mi.on", 0.0f, 0x3, true, 3, 0},
             // Off after the tilt until it is switched on again.
             {"untilt", 0.0f, 0x3, true, 3, 0},
             {"mi.on", 2.0f, 0x3, true, 3, 1},
         }},
        {"tilt with tiltAutoDisable and tiltAutoEnable",
         {"m.tiltAutoEnable = True"},
         {
             {"A.activate", 0.0f, 0xFF, false, 255, 0},
             {"mi.on", 1.0f, 0xFF, true, 255, 1},
             {"tilt", 0.0f, 0xFF, true, 255, 0},
             // The current strength goes back: 0.
             {"untilt", 0.0f, 0xFF, true, 255, 0},
             {"mi.setStrength 2", 2.0f, 0xFF, true, 255, 1},
         }},
        {"tilt without tiltAutoDisable",
         {"m.tiltAutoDisable = False"},
         {
             {"A.activate", 0.0f, 0xFF, false, 255, 0},
             {"mi.on", 1.0f, 0xFF, true, 255, 1},
             {"tilt", 1.0f, 0xFF, true, 255, 1},
             {"mi.setStrength 2", 2.0f, 0xFF, true, 255, 1},
             {"untilt", 2.0f, 0xFF, true, 255, 1},
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MagnetTable t(c.extra);
        auto* mode = static_cast<FRResourceOwner*>(t.host.node("A"));
        Tiltable* tilt = t.magnet->GetInterface<Tiltable>();
        ASSERT_NE(tilt, nullptr);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.what);
            const std::string what = s.what;
            const size_t dot = what.find('.');
            const size_t blank = what.find(' ');
            if (what == "A.paused") {
                mode->Paused = true;
            } else if (what == "A.running") {
                mode->Paused = false;
            } else if (what == "tilt") {
                tilt->TiltDisable();
            } else if (what == "untilt") {
                tilt->TiltEnable();
            } else if (what == "other") {
                t.magnet->ApplyStrength(0.5f);
                t.magnet->SetBallMask(0xFFu);
            } else if (blank == std::string::npos) {
                ASSERT_TRUE(zztest::call(t.host, what.substr(0, dot), what.substr(dot + 1)));
            } else {
                const std::string node = what.substr(0, dot);
                const std::string slot = what.substr(dot + 1, blank - dot - 1);
                const std::string value = what.substr(blank + 1);
                if (slot == "setStrength")
                    ASSERT_TRUE(zztest::callFloat(t.host, node, slot, std::stof(value)));
                else
                    ASSERT_TRUE(zztest::callInt(t.host, node, slot, std::stoll(value)));
            }
            EXPECT_EQ(t.record().m_strength, s.strength);
            EXPECT_EQ(t.record().m_ballMask, s.mask);
            EXPECT_EQ(t.mi->State, s.wanted);
            EXPECT_EQ(t.mi->ballAttractBits, s.bits);
            EXPECT_EQ(t.state(), "state(" + std::to_string(s.state) + ")");
        }
    }
}

TEST(ElementsPointMagnet, ModesPauseAndReleaseIt)
{
    // B (exclusive: a plain interface) takes the magnet: A's magnet is let
    // go, its wish kept; when B ends A pulls again.
    MagnetTable t({"mi.strength = 2.0"});
    ASSERT_TRUE(zztest::call(t.host, "A", "activate"));
    ASSERT_TRUE(zztest::call(t.host, "mi", "on"));
    EXPECT_EQ(t.record().m_strength, 2.0f);
    ASSERT_TRUE(zztest::call(t.host, "B", "activate"));
    EXPECT_EQ(t.record().m_strength, 0.0f);
    EXPECT_TRUE(t.mi->State);
    ASSERT_TRUE(zztest::call(t.host, "B", "deactivate"));
    EXPECT_EQ(t.record().m_strength, 2.0f);
    // A mode whose interface is off continues with the magnet off.
    ASSERT_TRUE(zztest::call(t.host, "B", "activate"));
    ASSERT_TRUE(zztest::call(t.host, "mi", "off"));
    ASSERT_TRUE(zztest::call(t.host, "B", "deactivate"));
    EXPECT_EQ(t.record().m_strength, 0.0f);
    // The end of a mode lets its magnet go, whatever its interface wants.
    ASSERT_TRUE(zztest::call(t.host, "mi", "on"));
    ASSERT_TRUE(zztest::call(t.host, "A", "deactivate"));
    EXPECT_EQ(t.record().m_strength, 0.0f);
    EXPECT_TRUE(t.mi->State);
}

TEST(ElementsPointMagnet, SavedVersions)
{
    MagnetTable t;
    auto serializable = [](FRTarget* node, const char* name, unsigned version) {
        const int index = node->FindProperty(name);
        EXPECT_GE(index, 0) << name;
        return index >= 0 && node->IsPropertySerializable(node->GetProperty(static_cast<unsigned>(index)), version);
    };
    EXPECT_FALSE(serializable(t.magnet, "BallAttractBitsSave", 11));
    EXPECT_TRUE(serializable(t.magnet, "BallAttractBitsSave", 12));
    EXPECT_TRUE(serializable(t.magnet, "BallAttractBitsSave", 16));
    EXPECT_FALSE(serializable(t.magnet, "BallAttractBitsSave", 44));
    EXPECT_FALSE(serializable(t.mi, "State", 11));
    EXPECT_TRUE(serializable(t.mi, "State", 12));
    EXPECT_TRUE(serializable(t.mi, "State", 44));
}

TEST(ElementsPointMagnet, ItPullsOnlyTheBallsOfItsMask)
{
    // A pull of 1 m/s^2 at 10 cm.
    MagnetTable t({"mi.strength = 0.01", "mi.ballAttractBits = 1"});
    ASSERT_TRUE(zztest::call(t.host, "A", "activate"));
    t.host.step(10);
    EXPECT_EQ(t.host.ball(0).m_position.x, 0.1f);
    ASSERT_TRUE(zztest::call(t.host, "mi", "on"));
    t.host.step(10);
    // A sixth of a second at a little over 1 m/s^2: some 17 cm/s towards the
    // magnet.
    EXPECT_LT(t.host.ball(0).m_velocity.x, -0.17f);
    EXPECT_GT(t.host.ball(0).m_velocity.x, -0.2f);
    EXPECT_EQ(t.host.ball(1).m_position.x, -0.1f);
    EXPECT_EQ(t.host.ball(1).m_velocity.x, 0.0f);
    // Ball 1's bit: it comes too.
    ASSERT_TRUE(zztest::callInt(t.host, "mi", "setAttractOnBall", 1));
    t.host.step(10);
    EXPECT_GT(t.host.ball(1).m_velocity.x, 0.17f);
}

TEST(ElementsPointMagnet, TableDataItCannotUse)
{
    zztest::LogCapture capture(log_wyn);
    MagnetTable t({
        "n = PointMagnet('NoNode')",
        "n.geometry = 'none'",
        "x = PointMagnetInterface('NoResource')",
        "x.Owner = A",
        "y = PointMagnetInterface('NoOwner')",
        "y.Resource = m",
        "z = PointMagnetInterface('NoRecord')",
        "z.Owner = A",
        "z.Resource = n",
        "sn = StateGetter('sn')",
        "sn.stateHolder = n",
        "sn.connect('state', ps, 'int')",
    });
    EXPECT_EQ(capture.count("PointMagnet \"NoNode\": the table has no model node \"none\" with the shape it needs; it "
                            "goes without its body"),
              1);
    EXPECT_EQ(capture.count("PointMagnetInterface \"NoResource\": no \"Resource\" is set; it does nothing"), 1);
    EXPECT_EQ(capture.count("PointMagnetInterface \"NoOwner\": no \"Owner\" is set; it does nothing"), 1);
    ASSERT_TRUE(zztest::call(t.host, "A", "activate"));
    for (const char* node : {"x", "y", "z"}) {
        ASSERT_TRUE(zztest::call(t.host, node, "on"));
        ASSERT_TRUE(zztest::callInt(t.host, node, "setAttractOnBall", 3));
        ASSERT_TRUE(zztest::call(t.host, node, "off"));
    }
    EXPECT_EQ(t.record().m_strength, 0.0f);
    EXPECT_EQ(t.record().m_ballMask, 0xFFu);
    // The magnet without its record never counts as on.
    t.log.clear();
    ASSERT_TRUE(zztest::call(t.host, "z", "on"));
    ASSERT_TRUE(zztest::call(t.host, "sn", "getState"));
    EXPECT_EQ(zztest::nodeSummary(t.log), "state(0)");
}

} // namespace

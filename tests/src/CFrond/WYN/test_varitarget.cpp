// Moving targets and their interfaces from text logic files on the test
// table: real balls shot at a target that slides back along its node's x
// axis; what a game mode hears frame by frame (hit, lock and peek, release,
// how far in), its slots, its on/off rules and a stored table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CFrond/WYN/VariTarget.h"
#include "Physics/ball.h"
#include "Physics/target.h"
#include "support/logcapture.h"
#include "wyntest.h"

namespace {

using Qv::Point3_float;
using Qv::Vector3_float;
using zztest::TestTableHost;

// A target facing -z at z = 0.1 (6 mm thick, 4 cm wide, 3 cm high): its
// node's x axis is the world's z axis, so a ball rolling up +z pushes it in.
Qv::Fp::Transformable& addTargetNode(TestTableHost& host, const std::string& name, float xAxisLength = 1.0f)
{
    const Qv::Matrix_float world(0.0f, 0.0f, xAxisLength, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.1f, 1.0f);
    return host.addMeshNode(name, MeshTool::makeBox({-0.003f, 0.0f, -0.02f}, {0.003f, 0.03f, 0.02f}, 2), world);
}

// The target "t" (pushed in at most 5 mm, held 0.5 s, hits above 0.5 m/s),
// modes A (priority 1) and B (priority 2) with the interfaces "ia" and "ib";
// ia's signals reach probes named like them. No gravity: the balls float.
struct TargetTable {
    explicit TargetTable(const std::vector<std::string>& extra = {}) : host(13, Vector3_float(0.0f, 0.0f, 0.0f))
    {
        addTargetNode(host, "target");
        host.addBall(kAway);
        host.addBall(Point3_float(0.3f, 0.0135f, -0.3f));
        std::vector<std::string> lines = {
            "t = VariTarget('Target')",
            "t.geometry = 'target'",
            "t.strength = 400.0",
            "t.massInverse = 100.0",
            "t.maxDistance = 0.005",
            "t.friction1 = 1.0",
            "t.velocity = 0.5",
            "t.lockTime = 0.5",
            "A = ResourceOwner('A')",
            "A.priority = 1",
            "B = ResourceOwner('B')",
            "B.priority = 2",
            "ia = VariTargetInterface('ia')",
            "ia.Owner = A",
            "ia.Resource = t",
            "ib = VariTargetInterface('ib')",
            "ib.Owner = B",
            "ib.Resource = t",
        };
        const char* voids[] = {"hit", "targetLocked", "targetUnlocked"};
        const char* floats[] = {"peek", "posUpTo0"};
        for (const char* s : voids) {
            lines.push_back(std::string("p_") + s + " = LogicProbe('" + s + "')");
            lines.push_back(std::string("ia.connect('") + s + "', p_" + s + ", 'void')");
        }
        for (const char* s : floats) {
            lines.push_back(std::string("p_") + s + " = LogicProbe('" + s + "')");
            lines.push_back(std::string("ia.connect('") + s + "', p_" + s + ", 'float')");
        }
        lines.insert(lines.end(), extra.begin(), extra.end());
        EXPECT_TRUE(host.loadLogic(lines));
        target = static_cast<FRVariTarget*>(host.node("t"));
        ia = static_cast<VariTargetInterface*>(host.node("ia"));
    }

    void call(const char* node, const char* slot) { EXPECT_TRUE(zztest::call(host, node, slot)) << node << slot; }
    void on()
    {
        call("A", "activate");
        call("ia", "setOn");
    }
    VariTarget& body() { return *target->GetBody(); }

    // Shoots the ball up the table at the target from 3 cm away.
    void shoot(int ball, float speed)
    {
        host.putBall(ball, Point3_float(0.0f, 0.0135f, 0.07f), Vector3_float(0.0f, 0.0f, speed));
    }
    // What each frame of the run heard, signal names only ("hit
    // posUpTo0"), from the first frame on; "-" for a silent frame.
    std::vector<std::string> frames(int count)
    {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) {
            log.clear();
            host.stepFrame();
            std::string names;
            for (const zztest::SignalLog::Entry& e : log.entries())
                names += (names.empty() ? "" : " ") + e.node;
            out.push_back(names.empty() ? "-" : names);
        }
        return out;
    }
    // The value "peek" and "posUpTo0" carried in the last frame run.
    std::string values() const
    {
        std::string out;
        for (const zztest::SignalLog::Entry& e : log.entries())
            if (!e.value.empty())
                out += (out.empty() ? "" : ", ") + e.node + "(" + e.value + ")";
        return out;
    }

    static inline const Point3_float kAway{0.3f, 0.0135f, 0.3f};

    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};
    TestTableHost host;
    FRVariTarget* target = nullptr;
    VariTargetInterface* ia = nullptr;
};

// The index of the first frame from `from` whose names are `what`; -1.
int find(const std::vector<std::string>& frames, const std::string& what, size_t from = 0)
{
    for (size_t i = from; i < frames.size(); ++i)
        if (frames[i] == what)
            return static_cast<int>(i);
    return -1;
}

TEST(ElementsVariTarget, AHitLocksPeeksHoldsAndReleases)
{
    TargetTable t;
    ASSERT_NE(t.target->GetBody(), nullptr);
    t.on();
    t.shoot(0, 1.0f);
    std::vector<std::string> run = t.frames(2);
    // The ball drives it in; in the next frame it reaches its end, where it
    // stands held: hit, lock, peek and how far in, in that order.
    EXPECT_EQ(run[0], "hit posUpTo0");
    EXPECT_EQ(run[1], "hit targetLocked peek posUpTo0");
    EXPECT_EQ(t.values(), "peek(0.005), posUpTo0(0.005)");
    EXPECT_TRUE(t.ia->Locked);
    EXPECT_FALSE(t.ia->Hitted);
    // A second ball hits the held target: a hit, no second lock.
    t.frames(5);
    t.shoot(1, 1.0f);
    run = t.frames(3);
    EXPECT_NE(find(run, "hit posUpTo0"), -1);
    EXPECT_TRUE(t.ia->Hitted);
    // Held for its lock time from the last driving hit, then released once,
    // back at rest after a few frames, then silent.
    run = t.frames(40);
    const int released = find(run, "targetUnlocked posUpTo0");
    ASSERT_NE(released, -1);
    EXPECT_EQ(released + 10, 30); // 0.5 s after the first frame, 10 frames of it run before
    for (int i = 0; i < released; ++i)
        EXPECT_EQ(run[static_cast<size_t>(i)], "posUpTo0") << i;
    EXPECT_EQ(find(run, "targetUnlocked posUpTo0", static_cast<size_t>(released) + 1), -1);
    EXPECT_EQ(run.back(), "-");
    EXPECT_EQ(t.body().m_displacement, 0.0f);
    EXPECT_FALSE(t.ia->Locked);
}

TEST(ElementsVariTarget, WhatDrivesItWithoutAReport)
{
    struct Case {
        const char* what;
        std::vector<std::string> extra;
        float shot;
        bool hit;
    };
    const Case cases[] = {
        // Not faster than "velocity": it drives the target and restarts its
        // hold, but no hit, so the hold is no lock.
        {"slow contact", {}, 0.3f, false},
        // Lock time 0: hit, but the spring draws it back as soon as it
        // stops; no hold.
        {"lock time 0", {"t.lockTime = 0.0", "t.maxDistance = 0.01", "t.massInverse = 20.0"}, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TargetTable t(c.extra);
        t.on();
        t.shoot(0, c.shot);
        float deepest = 0.0f;
        float lockTimer = -1.0f;
        bool heardHit = false;
        for (int i = 0; i < 60; ++i) {
            for (const std::string& names : t.frames(1)) {
                heardHit = heardHit || names.find("hit") != std::string::npos;
                EXPECT_EQ(names.find("Locked"), std::string::npos) << names;
                EXPECT_EQ(names.find("Unlocked"), std::string::npos) << names;
            }
            deepest = std::max(deepest, t.body().m_displacement);
            lockTimer = std::max(lockTimer, t.body().m_lockTimer);
        }
        EXPECT_EQ(heardHit, c.hit);
        EXPECT_GT(deepest, 0.0005f);
        EXPECT_EQ(t.body().m_displacement, 0.0f);
        if (c.hit)
            EXPECT_LE(lockTimer, 0.0f);
        else
            EXPECT_GT(lockTimer, 0.3f);
        EXPECT_FALSE(t.ia->Locked);
    }
}

TEST(ElementsVariTarget, UnlockAndSwitchingWhileHeld)
{
    TargetTable t;
    t.on();
    t.shoot(0, 1.0f);
    t.frames(5);
    ASSERT_TRUE(t.ia->Locked);
    // Off and on again: the hit is forgotten, the lock stays, no new lock
    // report for the same hold.
    t.call("ia", "setOff");
    t.call("ia", "setOn");
    EXPECT_TRUE(t.ia->Locked);
    EXPECT_EQ(t.frames(3), (std::vector<std::string>{"posUpTo0", "posUpTo0", "posUpTo0"}));
    // "unlock" while the mode does not run: nothing.
    t.call("B", "activate");
    t.call("ia", "unlock");
    EXPECT_GE(t.body().m_lockTimer, 0.0f);
    t.call("B", "deactivate");
    // While it runs: released at once, back to rest.
    t.call("ia", "unlock");
    EXPECT_EQ(t.body().m_lockTimer, -1.0f);
    std::vector<std::string> run = t.frames(10);
    EXPECT_EQ(run[0], "targetUnlocked posUpTo0");
    EXPECT_EQ(run.back(), "-");
}

TEST(ElementsVariTarget, TheModesSpringAndLockTime)
{
    TargetTable t;
    t.call("A", "activate");
    // The interface need not be on; the element's properties stay.
    ASSERT_TRUE(zztest::callFloat(t.host, "ia", "setStrength", 800.0f));
    ASSERT_TRUE(zztest::callFloat(t.host, "ia", "setLockTime", 0.2f));
    EXPECT_EQ(t.body().m_strength, 800.0f);
    EXPECT_EQ(t.body().m_lockTime, 0.2f);
    EXPECT_EQ(t.target->strength, 400.0f);
    EXPECT_EQ(t.target->lockTime, 0.5f);
    // Not while the mode does not run.
    t.call("A", "deactivate");
    ASSERT_TRUE(zztest::callFloat(t.host, "ia", "setStrength", 100.0f));
    ASSERT_TRUE(zztest::callFloat(t.host, "ia", "setLockTime", 1.0f));
    EXPECT_EQ(t.body().m_strength, 800.0f);
    EXPECT_EQ(t.body().m_lockTime, 0.2f);
    // The new lock time holds the next hit: released after 0.2 s.
    t.on();
    t.shoot(0, 1.0f);
    std::vector<std::string> run = t.frames(30);
    EXPECT_EQ(find(run, "targetUnlocked posUpTo0"), 12);
    // The table's reset ends a hold and switches the interfaces off; the
    // spring stays as the mode set it.
    t.shoot(0, 1.0f);
    t.frames(4);
    ASSERT_TRUE(t.ia->Locked);
    t.host.Reset();
    EXPECT_EQ(t.body().m_lockTimer, -1.0f);
    EXPECT_FALSE(t.ia->Locked);
    EXPECT_FALSE(t.ia->IsProcessActive());
    EXPECT_EQ(t.body().m_strength, 800.0f);
}

// The interface's switching: Hitted is set before each step, to see which
// steps forget it.
TEST(ElementsVariTarget, TheInterfacesOnOffRules)
{
    struct Step {
        const char* what;
        bool active;
        bool last;
        bool hitted;
    };
    const Step steps[] = {
        {"ia.setOn", false, true, true}, // A does not run: only kept
        {"ia.enableProcess", false, true, false},
        {"A.activate", false, true, true},
        {"ia.setOn", true, true, false},
        {"ia.disableProcess", false, true, false},
        {"ia.set1", true, true, false},
        {"B.activate", false, true, false}, // B pauses A: ia keeps "on"
        {"ia.set0", false, false, true},    // kept during the pause
        {"ia.set1", false, true, true},
        {"B.deactivate", true, true, false}, // A continues: on again
        {"A.deactivate", false, true, false}, // A lets the target go: off
        {"reset", false, true, false},
    };
    TargetTable t;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        t.ia->Hitted = true;
        t.ia->Locked = true;
        ASSERT_TRUE(wyntest::switchStep(t.host, *t.ia, s.what));
        EXPECT_EQ(t.ia->IsProcessActive(), s.active);
        EXPECT_EQ(t.ia->LastProcessEnabled, s.last);
        EXPECT_EQ(t.ia->Hitted, s.hitted);
        EXPECT_EQ(t.ia->Locked, std::string(s.what) != "reset");
    }
}

TEST(ElementsVariTarget, AStoredTableKeepsTheHold)
{
    TargetTable t;
    t.on();
    t.shoot(0, 1.0f);
    t.frames(10);
    ASSERT_TRUE(t.ia->Locked);
    const TestTableHost::StoredState state = t.host.store();
    const float timer = t.body().m_lockTimer;
    t.frames(40);
    EXPECT_FALSE(t.ia->Locked);
    ASSERT_TRUE(t.host.restore(state));
    EXPECT_TRUE(t.ia->Locked);
    EXPECT_EQ(t.body().m_lockTimer, timer);
    EXPECT_EQ(t.body().m_displacement, 0.005f);
    EXPECT_TRUE(t.ia->IsProcessActive());
    // Released when the restored hold runs out, 20 frames on (30 after the shot).
    EXPECT_EQ(find(t.frames(30), "targetUnlocked posUpTo0"), 20);
}

TEST(ElementsVariTarget, TableDataItCannotUse)
{
    zztest::LogCapture capture(log_wyn);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TestTableHost host(13, Vector3_float(0.0f, 0.0f, 0.0f));
    addTargetNode(host, "flat", 0.0f);
    addTargetNode(host, "broken", nan);
    host.addBall(Point3_float(0.3f, 0.0135f, 0.3f));
    ASSERT_TRUE(host.loadLogic({
        "f = VariTarget('Flat')",
        "f.geometry = 'flat'",
        "b = VariTarget('Broken')",
        "b.geometry = 'broken'",
        "n = VariTarget('NoNode')",
        "n.geometry = 'none'",
        "A = ResourceOwner('A')",
        "x = VariTargetInterface('NoResource')",
        "x.Owner = A",
        "y = VariTargetInterface('NoOwner')",
        "y.Resource = f",
        "z = VariTargetInterface('NoBody')",
        "z.Owner = A",
        "z.Resource = f",
        "p = LogicProbe('heard')",
        "z.connect('hit', p, 'void')",
    }));
    EXPECT_EQ(capture.count("VariTarget \"Flat\": the model node \"flat\" has no x axis to move along; it goes "
                            "without its body"),
              1);
    EXPECT_EQ(capture.count("VariTarget \"Broken\": the model node \"broken\" has no x axis to move along; it goes "
                            "without its body"),
              1);
    EXPECT_EQ(capture.count("VariTarget \"NoNode\": the table has no model node \"none\" with the shape it needs; it "
                            "goes without its body"),
              1);
    EXPECT_EQ(capture.count("VariTargetInterface \"NoResource\": no \"Resource\" is set; it does nothing"), 1);
    EXPECT_EQ(capture.count("VariTargetInterface \"NoOwner\": no \"Owner\" is set; it does nothing"), 1);
    for (const char* node : {"f", "b", "n"})
        EXPECT_EQ(static_cast<FRVariTarget*>(host.node(node))->GetBody(), nullptr) << node;
    ASSERT_TRUE(zztest::call(host, "A", "activate"));
    for (const char* node : {"x", "y", "z"}) {
        for (const char* slot : {"setOn", "unlock"})
            ASSERT_TRUE(zztest::call(host, node, slot));
        ASSERT_TRUE(zztest::callFloat(host, node, "setStrength", 1.0f));
        ASSERT_TRUE(zztest::callFloat(host, node, "setLockTime", 1.0f));
    }
    host.step(3);
    host.Reset();
}

} // namespace

// The ball redirector ("Porszivo") and the objects that change how a ball
// looks ("ShadowBox", "VapourTail") on a table host.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Events/Telemetry/TelemetryCatalogue.h"
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallLooks.h"
#include "CFrond/WYN/Balls/Porszivo.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "user_profile.h"
#include "hosttest.h"
#include "scene/space.h"
#include "support/table/hosttable.h"

// Records the balls a redirector reports.
class RedirectProbe : public FRTarget {
    FR_NODE(RedirectProbe, FRTarget);
    void OnFirst(const Qv::s64& v) { first.push_back(v); }
    void OnSecond(const Qv::s64& v) { second.push_back(v); }
    std::vector<Qv::s64> first;
    std::vector<Qv::s64> second;
};

FR_NODE_BEGIN(RedirectProbe, "RedirectProbe")
    FR_SLOT("first", OnFirst);
    FR_SLOT("second", OnSecond);
FR_NODE_END()

namespace {

constexpr float kPi = 3.14159265358979f;

// A table whose redirector tail is at the origin and head 1 m away along
// -z, with a shadow node at height 0.05 and the default shadow at 0.02; two
// balls whose model has a shadow and the emitter "trail".
struct LooksTable {
    zztest::TableFolder folder;
    std::unique_ptr<FRTable> host;

    explicit LooksTable(std::vector<std::string> extra)
    {
        std::vector<std::string> lines = hosttest::wellKnownObjects();
        lines.push_back("probe = RedirectProbe('Probe')");
        for (const char* line : {"b0 = Ball('B0')", "b0.index = 0", "b0.Geometry = 'ball.qvm'", "b1 = Ball('B1')",
                                 "b1.index = 1", "b1.Geometry = 'ball.qvm'"})
            lines.push_back(line);
        lines.insert(lines.end(), extra.begin(), extra.end());
        folder.addLogic("game/FR", "skeleton_00.py", lines);
        host = hosttest::hostOverModels(
            folder,
            {{"gfx/table.qvm", "node playfieldTopLeft at -0.26 0 -0.5\nnode playfieldBottomRight at 0.26 0 0.5\n"
                               "node default_shadow at 0 0.02 0\nnode raised at 0 0.05 0\n"
                               "node tail at 0 0 0\nnode head at 0 0 -1\n"},
             {"gfx/score.qvm", "node Text00\n"},
             {"gfx/ball.qvm", "material m textured.fx\nnode ball\nnode shadow\nemitter trail m 16 1 parent ball\n"
                              "curve rate const 50\n"}});
        host->Initialize();
        host->PostInitialize();
    }
    ~LooksTable() { host->Shutdown(); }

    template<class T>
    T* node(const char* shortID)
    {
        return static_cast<T*>(host->FindObjectByShortID(shortID));
    }
    Physics::Ball& ball(int i) { return *host->GetBall(i)->physicsBall; }
    RedirectProbe& probe() { return *node<RedirectProbe>("probe"); }
    template<class T>
    void slot(const char* id, const char* name, const T& value)
    {
        ASSERT_TRUE(hosttest::callSlot(*host, id, name, const_cast<T*>(&value))) << id << " " << name;
    }
    // Ball i 1 m behind the tail (2 m from the head), moving at the speed,
    // the angle (degrees) off the line to the head.
    void aim(int i, float speed, float degrees)
    {
        Physics::Ball& b = ball(i);
        b.m_position = {0.0f, 0.0f, 1.0f};
        const float a = degrees * kPi / 180.0f;
        b.m_velocity = {speed * std::sin(a), 0.0f, -speed * std::cos(a)};
    }
};

// Two redirectors over the same head and tail.
std::vector<std::string> TwoRedirectors()
{
    return {"r5 = Porszivo('R5')", "r5.priority = 5", "r5.Head = 'head'", "r5.Tail = 'tail'",
            "r5.processEnabled = True", "r5.connect('corrected', probe, 'second')", "rm3 = Porszivo('Rm3')",
            "rm3.priority = -3", "rm3.Head = 'head'", "rm3.Tail = 'tail'", "rm3.processEnabled = True",
            "rm3.connect('corrected', probe, 'first')"};
}

} // namespace

TEST(BallRedirector, TheLowestPriorityRunsFirstAndEndsThePass)
{
    LooksTable t(TwoRedirectors());
    auto* first = t.node<Porszivo>("rm3");
    auto* second = t.node<Porszivo>("r5");
    ASSERT_EQ(t.host->porszivos.getCount(), 2);
    EXPECT_EQ(t.host->porszivos[0], first);
    EXPECT_EQ(t.host->porszivos[1], second);
    EXPECT_EQ(second->id, first->id + 1);
    // Ball 1 at 2 degrees: the first corrects it, straight at the head at
    // the same speed; the second is not asked.
    t.aim(1, 2.0f, 2.0f);
    t.host->ProcessPorszivos();
    EXPECT_EQ(t.probe().first, std::vector<Qv::s64>{1});
    EXPECT_TRUE(t.probe().second.empty());
    EXPECT_NEAR(t.ball(1).m_velocity.x, 0.0f, 1e-6f);
    EXPECT_NEAR(t.ball(1).m_velocity.z, -2.0f, 1e-5f);
    // Switched off, the first is passed over.
    t.slot("rm3", "disableProcess", Qv::s64(0));
    t.aim(1, 2.0f, 2.0f);
    t.host->ProcessPorszivos();
    EXPECT_EQ(t.probe().second, std::vector<Qv::s64>{1});
    // A game start brings back the state of the logic file.
    t.host->Reset();
    EXPECT_TRUE(first->processEnabled);
}

TEST(BallRedirector, WhichBallsAreClaimedAndCorrected)
{
    LooksTable t(TwoRedirectors());
    auto* r = t.node<Porszivo>("rm3");
    struct Case {
        const char* what;
        float speed, degrees, z;
        bool claimed, corrected;
    };
    const Case cases[] = {
        {"at the speed limit", 1.5f, 0.0f, 1.0f, false, false},
        {"just above it", 1.51f, 0.0f, 1.0f, true, false},
        {"2 degrees off", 2.0f, 2.0f, 1.0f, true, true},
        {"1.5 degrees off: aimed already", 2.0f, 1.5f, 1.0f, true, false},
        {"3 degrees off", 2.0f, 3.0f, 1.0f, false, false},
        {"inside the inner radius", 2.0f, 2.0f, 0.05f, false, false},
        {"beyond the outer radius", 2.0f, 2.0f, 2.5f, false, false},
    };
    for (const Case& c : cases) {
        t.probe().first.clear();
        t.aim(0, c.speed, c.degrees);
        t.ball(0).m_position.z = c.z;
        const Qv::Vector3_float before = t.ball(0).m_velocity;
        EXPECT_EQ(r->Process(), c.claimed) << c.what;
        EXPECT_EQ(t.probe().first.size(), c.corrected ? 1u : 0u) << c.what;
        if (!c.corrected) {
            EXPECT_EQ(t.ball(0).m_velocity.x, before.x) << c.what;
        }
        t.ball(0).m_velocity = {0.0f, 0.0f, 0.0f};
    }
    // A ball at the head has no direction to it: passed over.
    t.ball(0).m_position = {0.0f, 0.0f, -1.0f};
    t.ball(0).m_velocity = {0.0f, 0.0f, -2.0f};
    EXPECT_FALSE(r->Process());
    // The factor is kept clamped and reaches no threshold.
    t.slot("rm3", "setFactor", 3.0f);
    EXPECT_EQ(r->factor, 1.0f);
    t.slot("rm3", "setFactor", -2.0f);
    EXPECT_EQ(r->factor, 0.0f);
    t.ball(0).m_velocity = {0.0f, 0.0f, 0.0f};
    t.aim(1, 2.0f, 2.0f);
    EXPECT_TRUE(r->Process());
    EXPECT_EQ(t.probe().first, std::vector<Qv::s64>{1});
}

TEST(BallRedirector, TheServerFactorScalesTheReach)
{
    auto& parameter = PlatformLib::GameServerTelemetryParameters::ParameterPorszivoFactor();
    parameter.SetLocalValue(0.0f);
    {
        LooksTable t(TwoRedirectors());
        auto* r = t.node<Porszivo>("rm3");
        t.aim(0, 2.0f, 2.0f);
        EXPECT_FALSE(r->Process());
        EXPECT_TRUE(t.probe().first.empty());
        // Aimed balls still end the pass.
        t.aim(0, 2.0f, 0.0f);
        EXPECT_TRUE(r->Process());
        // A game start reads the factor again.
        parameter.SetLocalValue(7.0f);
        t.host->Reset();
        EXPECT_EQ(r->factor, 1.0f);
        t.aim(0, 2.0f, 2.0f);
        EXPECT_TRUE(r->Process());
        EXPECT_EQ(t.probe().first, std::vector<Qv::s64>{0});
    }
    parameter.SetLocalValue(1.0f);
}

TEST(BallRedirector, IdsGoOnOverTablesAndBadNodesLeaveItInert)
{
    int last = -1;
    {
        LooksTable t(TwoRedirectors());
        last = t.node<Porszivo>("r5")->id;
    }
    LooksTable t({"a = Porszivo('A')", "a.Head = 'head'", "a.Tail = 'nowhere'", "a.processEnabled = True",
                  "a.connect('corrected', probe, 'first')", "b = Porszivo('B')", "b.Head = 'tail'",
                  "b.Tail = 'tail'", "b.processEnabled = True", "b.connect('corrected', probe, 'first')"});
    EXPECT_EQ(t.host->porszivos[0]->id, last + 1);
    t.aim(0, 2.0f, 2.0f);
    t.host->ProcessPorszivos();
    EXPECT_TRUE(t.probe().first.empty());
    EXPECT_NEAR(t.ball(0).m_velocity.x, 2.0f * std::sin(2.0f * kPi / 180.0f), 1e-6f);
}

TEST(BallLooks, TheTrailFollowsTheSetAndTheBallTrailSetting)
{
    userProfile.setBallTrailEnabled(true);
    LooksTable t({"v = VapourTail('V')", "v.fxname = 'trail'", "v.thresholdVelocity = 0.7",
                  "w = VapourTail('W')", "w.fxname = 'smoke'"});
    auto slotOf = [&t](int ball) { return t.ball(ball).m_speedEmitters[t.ball(ball).particleIndex("trail")]; };
    ASSERT_NE(slotOf(1).node, nullptr);
    EXPECT_FLOAT_EQ(slotOf(1).threshold, 1000.0f);
    t.slot("v", "applyToBall", Qv::s64(1));
    EXPECT_FLOAT_EQ(slotOf(1).threshold, 0.7f);
    EXPECT_FLOAT_EQ(slotOf(0).threshold, 1000.0f);
    EXPECT_EQ(t.node<VapourTrail>("v")->States, 2);
    t.slot("v", "removeFromBall", Qv::s64(1));
    EXPECT_FLOAT_EQ(slotOf(1).threshold, 1000.0f);
    // With the setting off the ball joins the set but shows nothing until
    // the setting comes on (the next logic frame).
    userProfile.setBallTrailEnabled(false);
    t.host->Process(1.0f / 60.0f);
    t.slot("v", "applyToBall", Qv::s64(1));
    EXPECT_FLOAT_EQ(slotOf(1).threshold, 1000.0f);
    userProfile.setBallTrailEnabled(true);
    t.host->Process(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(slotOf(1).threshold, 0.7f);
    // A game start clears the set.
    t.host->Reset();
    EXPECT_EQ(t.node<VapourTrail>("v")->States, 0);
    EXPECT_FLOAT_EQ(slotOf(1).threshold, 1000.0f);
    // An emitter the ball model lacks changes no slot; a ball index of 32
    // or more joins no set.
    t.slot("w", "applyToBall", Qv::s64(0));
    t.slot("v", "applyToBall", Qv::s64(40));
    EXPECT_FLOAT_EQ(slotOf(0).threshold, 1000.0f);
    EXPECT_EQ(t.node<VapourTrail>("v")->States, 0);
}

TEST(BallLooks, TheShadowBoxMovesTheShadowPlane)
{
    LooksTable t({"s = ShadowBox('S')", "s.geometry = 'raised'", "n = ShadowBox('N')", "n.geometry = 'nowhere'",
                  "b1.defaultShadowLevel = ''"});
    Physics::Ball& ball = t.ball(0);
    ASSERT_NE(ball.m_shadowNode, nullptr);
    bool on = true;
    t.slot("b0", "physics", on);
    ball.m_position = {0.0f, 0.03f, 0.0f};
    ball.actualize();
    EXPECT_TRUE(ball.m_shadowNode->getVisible());
    t.slot("s", "setShadowLevel", Qv::s64(0));
    EXPECT_FLOAT_EQ(ball.m_shadowHeight, 0.05f);
    ball.actualize();
    EXPECT_FALSE(ball.m_shadowNode->getVisible());
    t.slot("s", "resetShadowLevel", Qv::s64(0));
    EXPECT_FLOAT_EQ(ball.m_shadowHeight, 0.02f);
    // Without a default level nothing changes; a box without its node is
    // inert.
    t.ball(1).m_shadowHeight = 0.3f;
    t.slot("s", "resetShadowLevel", Qv::s64(1));
    t.slot("n", "setShadowLevel", Qv::s64(1));
    EXPECT_FLOAT_EQ(t.ball(1).m_shadowHeight, 0.3f);
}

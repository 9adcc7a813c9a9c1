// Diverters and their interfaces from text logic files on the test table: a
// gate over the floor in the table's gravity that real balls push aside or
// bounce off, blocked and opened by game modes; contacts from hand-built
// lists; the states across a stored table, a reset and a pause.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CFrond/WYN/Diverter.h"
#include "Physics/ball.h"
#include "Physics/diverter.h"
#include "contactlist.h"
#include "support/logcapture.h"
#include "wyntest.h"

namespace {

using Qv::Point3_float;
using Qv::Vector3_float;
using zztest::TestTableHost;

// A gate hinged on the world's x axis 5 cm above the floor at z = 0, upright
// in the table's gravity (its node's y axis against it): a flap 6 cm wide
// and 2 mm thick hanging 4.5 cm down. A ball rolling down the table (+z)
// swings it to side 0, one rolling up the table to side 1.
Qv::Fp::Transformable& addGateNode(TestTableHost& host, const std::string& name)
{
    const Vector3_float x(1.0f, 0.0f, 0.0f);
    const Vector3_float y = (-zztest::kTableGravity).getNormalized();
    const Vector3_float z = x.cross(y);
    const Qv::Matrix_float world(x.x, x.y, x.z, 0.0f, y.x, y.y, y.z, 0.0f, z.x, z.y, z.z, 0.0f, 0.0f, 0.05f, 0.0f,
                                 1.0f);
    return host.addMeshNode(name, MeshTool::makeBox({-0.03f, -0.045f, -0.001f}, {0.03f, 0.0f, 0.001f}, 2), world);
}

// The diverter "d" on the gate (5 g, its centre of mass 2 cm from the
// pivot, hanging), modes A (priority 1) and B (priority 2) with the interfaces "ia"
// and "ib"; the balls of ia's contacts reach the probe "ball".
struct DiverterTable {
    explicit DiverterTable(const std::vector<std::string>& extra = {})
    {
        wyntest::addFloor(host);
        addGateNode(host, "gate");
        host.addBall(kAway);
        host.addBall(Point3_float(0.25f, 0.0135f, 0.25f));
        std::vector<std::string> lines = {
            "d = Diverter('Diverter')",
            "d.geometry = 'gate'",
            "d.mass = 5.0",
            "d.MomentOfInertiaInverse = 300000.0",
            "d.CenterOfMass = 0.02",
            "d.ContactRegistrationVelocity = 0.5",
            "A = ResourceOwner('A')",
            "A.priority = 1",
            "B = ResourceOwner('B')",
            "B.priority = 2",
            "ia = DiverterInterface('ia')",
            "ia.Owner = A",
            "ia.Resource = d",
            "ib = DiverterInterface('ib')",
            "ib.Owner = B",
            "ib.Resource = d",
            "idx = Contact2BallIdx('Idx')",
            "ia.connect('contact', idx, 'contact')",
            "p = LogicProbe('ball')",
            "idx.connect('ballIdx', p, 'int')",
        };
        lines.insert(lines.end(), extra.begin(), extra.end());
        EXPECT_TRUE(host.loadLogic(lines));
        diverter = static_cast<FRDiverter*>(host.node("d"));
        ia = static_cast<DiverterInterface*>(host.node("ia"));
    }

    void call(const char* node, const char* slot) { EXPECT_TRUE(zztest::call(host, node, slot)) << node << slot; }
    Diverter& body() { return *diverter->GetBody(); }

    // "State0/State1 body0/body1 Blocked0/Blocked1" of the diverter, its body
    // and ia.
    std::string sides()
    {
        auto bit = [](bool b) { return b ? "1" : "0"; };
        return std::string(bit(diverter->State0)) + bit(diverter->State1) + " " + bit(body().m_side0Blocked) +
               bit(body().m_side1Blocked) + " " + bit(ia->Blocked0) + bit(ia->Blocked1);
    }

    struct Roll {
        float minZ;
        float maxZ;
        // The largest swing of the gate either way.
        float widest;
        std::string heard;
    };
    // Rolls ball 0 at the gate from z0 at speed v along z for a second.
    Roll roll(float z0, float v)
    {
        log.clear();
        host.putBall(0, Point3_float(0.0f, 0.0135f, z0), Vector3_float(0.0f, 0.0f, v));
        Roll r{z0, z0, 0.0f, ""};
        for (int i = 0; i < 60; ++i) {
            host.stepFrame();
            r.minZ = std::min(r.minZ, host.ball(0).m_position.z);
            r.maxZ = std::max(r.maxZ, host.ball(0).m_position.z);
            r.widest = std::max(r.widest, std::abs(body().angle()));
        }
        host.putBall(0, kAway);
        r.heard = zztest::nodeSummary(log);
        // The flap swings out before the next roll.
        for (int i = 0; i < 600 && (std::abs(body().angle()) > 1e-3f || std::abs(body().signedSpeed()) > 1e-2f); ++i)
            host.stepFrame();
        return r;
    }

    static inline const Point3_float kAway{-0.25f, 0.0135f, 0.25f};

    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};
    TestTableHost host;
    FRDiverter* diverter = nullptr;
    DiverterInterface* ia = nullptr;
};

TEST(ElementsDiverter, TheBodyTakesTheSettings)
{
    DiverterTable t;
    ASSERT_NE(t.diverter->GetBody(), nullptr);
    EXPECT_EQ(t.body().m_mass, 0.005f);
    EXPECT_EQ(t.body().m_inverseMomentOfInertia, 300000.0f);
    EXPECT_EQ(t.body().m_centreOfMass, 0.02f);
    EXPECT_EQ(t.body().m_friction[0], 0.0f);
    EXPECT_EQ(t.body().m_friction[1], 3.0f);
    EXPECT_EQ(t.body().m_friction[2], 0.1f);
    EXPECT_EQ(t.body().m_registrationSpeed, 0.5f);
    EXPECT_EQ(t.sides(), "00 00 00");
}

TEST(ElementsDiverter, SideZeroBlockedTheGateIsOneWay)
{
    DiverterTable t;
    t.call("A", "activate");
    t.call("ia", "setOn");
    // Open: a ball rolling down the table passes.
    DiverterTable::Roll open = t.roll(-0.06f, 0.8f);
    EXPECT_GT(open.maxZ, 0.05f);
    EXPECT_EQ(open.heard, "ball(0)");

    t.call("ia", "side0_Block");
    EXPECT_EQ(t.sides(), "10 10 10");
    // Down the table into the blocked side: it bounces back.
    DiverterTable::Roll blocked = t.roll(-0.06f, 0.8f);
    EXPECT_LT(blocked.maxZ, 0.0f);
    EXPECT_LT(blocked.widest, 0.02f);
    EXPECT_EQ(blocked.heard.substr(0, 7), "ball(0)");
    // Up the table through the open side: it passes.
    DiverterTable::Roll up = t.roll(0.06f, -0.8f);
    EXPECT_LT(up.minZ, -0.03f);

    t.call("ia", "side0_Open");
    t.call("ia", "side1_Block");
    EXPECT_EQ(t.sides(), "01 01 01");
    EXPECT_GT(t.roll(-0.06f, 0.8f).maxZ, 0.05f);

    // A hard shot down the table swings the flap to just short of a
    // quarter turn, not beyond; without its weight it stays there.
    t.body().m_mass = 0.0f;
    DiverterTable::Roll hard = t.roll(-0.06f, 3.0f);
    EXPECT_GT(hard.maxZ, 0.05f);
    EXPECT_NEAR(hard.widest, Diverter::clampAngle, 1e-6f);
    EXPECT_NEAR(t.body().angle(), -Diverter::clampAngle, 1e-6f);
}

TEST(ElementsDiverter, OnlyWhileTheModeRuns)
{
    DiverterTable t;
    // A does not run: blocking changes nothing, not even Blocked0.
    t.call("ia", "side0_Block");
    t.call("ia", "side1_Block");
    EXPECT_EQ(t.sides(), "00 00 00");
    t.call("ia", "setOn");
    EXPECT_FALSE(t.ia->IsProcessActive());
    t.call("A", "activate");
    t.call("ia", "side1_Block");
    t.call("ia", "setOn");
    EXPECT_EQ(t.sides(), "01 01 01");
    EXPECT_TRUE(t.ia->IsProcessActive());
    // B (higher) takes the diverter and pauses A: B's sides count...
    t.call("B", "activate");
    ASSERT_TRUE(static_cast<FRResourceOwner*>(t.host.node("A"))->Paused);
    t.call("ia", "side0_Block");
    t.call("ib", "side1_Open");
    t.call("ib", "side0_Block");
    EXPECT_EQ(t.sides(), "10 10 01");
    // ...until A continues: ia writes its own back, whatever B set.
    t.call("B", "deactivate");
    EXPECT_EQ(t.sides(), "01 01 01");
    t.call("ia", "setOff");
    EXPECT_FALSE(t.ia->IsProcessActive());
}

TEST(ElementsDiverter, OneContactPerBallAndFrame)
{
    DiverterTable t;
    t.call("A", "activate");
    t.call("ia", "setOn");
    Physics::Ball* b0 = &t.host.ball(0);
    Physics::Ball* b1 = &t.host.ball(1);
    using wyntest::contactOf;
    t.log.clear();
    wyntest::listNextFrame(t.host, t.body(),
                           {contactOf(b1, 1.0f), contactOf(b1, 2.0f), contactOf(b0, 1.0f), contactOf(b1, 1.5f)});
    t.host.stepFrame();
    EXPECT_EQ(zztest::nodeSummary(t.log), "ball(1), ball(0)");
    t.call("ia", "setOff");
    t.log.clear();
    wyntest::listNextFrame(t.host, t.body(), {contactOf(b0, 1.0f)});
    t.host.stepFrame();
    EXPECT_EQ(zztest::nodeSummary(t.log), "");
}

TEST(ElementsDiverter, TheLogicFilesStatesActAfterALoadAndAResetOpensBoth)
{
    // "State0" of the logic file: the geometry starts open all the same.
    // The diverter with interfaces is opened by their reset.
    DiverterTable t({"d.State0 = True"});
    EXPECT_EQ(t.sides(), "00 00 00");

    // A diverter without interfaces keeps "State1" as the file says; the
    // body follows it once a stored table is loaded.
    TestTableHost host;
    wyntest::addFloor(host);
    addGateNode(host, "gate");
    ASSERT_TRUE(host.loadLogic({"d = Diverter('Diverter')", "d.geometry = 'gate'", "d.State1 = True"}));
    auto* d = static_cast<FRDiverter*>(host.node("d"));
    ASSERT_NE(d->GetBody(), nullptr);
    EXPECT_TRUE(d->State1);
    EXPECT_FALSE(d->GetBody()->m_side1Blocked);
    const TestTableHost::StoredState state = host.store();
    ASSERT_TRUE(host.restore(state));
    EXPECT_TRUE(d->GetBody()->m_side1Blocked);
    EXPECT_FALSE(d->GetBody()->m_side0Blocked);

    // Blocked by a mode, then the table's reset: everything open.
    DiverterTable r({"ia.Blocked0 = True"});
    EXPECT_EQ(r.sides(), "00 00 00");
    r.call("A", "activate");
    r.call("ia", "side0_Block");
    r.call("ia", "side1_Block");
    r.call("ia", "setOn");
    const TestTableHost::StoredState blocked = r.host.store();
    r.host.Reset();
    EXPECT_EQ(r.sides(), "00 00 00");
    EXPECT_FALSE(r.ia->IsProcessActive());
    // A stored table keeps the sides everywhere.
    ASSERT_TRUE(r.host.restore(blocked));
    EXPECT_EQ(r.sides(), "11 11 11");
}

TEST(ElementsDiverter, TableDataItCannotUse)
{
    zztest::LogCapture capture(log_wyn);
    DiverterTable t({
        "n = Diverter('NoNode')",
        "n.geometry = 'none'",
        "x = DiverterInterface('NoResource')",
        "x.Owner = A",
        "y = DiverterInterface('NoOwner')",
        "y.Resource = d",
        "z = DiverterInterface('NoBody')",
        "z.Owner = A",
        "z.Resource = n",
    });
    EXPECT_EQ(capture.count("Diverter \"NoNode\": the table has no model node \"none\" with the shape it needs; it "
                            "goes without its body"),
              1);
    EXPECT_EQ(capture.count("DiverterInterface \"NoResource\": no \"Resource\" is set; it does nothing"), 1);
    EXPECT_EQ(capture.count("DiverterInterface \"NoOwner\": no \"Owner\" is set; it does nothing"), 1);
    t.call("A", "activate");
    for (const char* node : {"x", "y", "z"})
        for (const char* slot : {"setOn", "side0_Block", "side1_Block", "side0_Open"})
            t.call(node, slot);
    EXPECT_EQ(t.sides(), "00 00 00");
    auto* n = static_cast<FRDiverter*>(t.host.node("n"));
    EXPECT_EQ(n->GetBody(), nullptr);
    EXPECT_EQ(n->State0, false);
    EXPECT_EQ(n->State1, true);
    t.host.step(2);
    const TestTableHost::StoredState state = t.host.store();
    ASSERT_TRUE(t.host.restore(state));
    t.host.Reset();
}

} // namespace

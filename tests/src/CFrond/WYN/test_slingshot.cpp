// Sling shots and their interfaces from text logic files on the test table,
// with real balls shot at the two faces: one report for both faces, the kick
// switched off and on, the velocity that waits for "enable", the hit clip and
// the reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/WYN/Bumper.h"
#include "CFrond/WYN/Tiltable.h"
#include "Physics/ball.h"
#include "Physics/bumper.h"
#include "wyntest.h"

namespace {

using Qv::Point3_float;
using Qv::Vector3_float;
using zztest::TestTableHost;

// Face 1 at x = 0.1, face 2 at x = -0.1, both facing +z; the arm animation
// "arm" (clip "a", 1 s) on the node "arm"; game modes A and B with the
// interfaces "ia" and "ib"; probes on the hits, contact probes that name the
// face.
std::vector<std::string> slingLogic(const std::vector<std::string>& extra, bool animated)
{
    std::vector<std::string> lines = {
        "s = SlingShot('Sling')",  "s.geometry1 = 'face1'",          "s.geometry2 = 'face2'",
        "s.processEnabled = True", "s.randomness = 0.0",             "A = ResourceOwner('A')",
        "A.priority = 1",          "B = ResourceOwner('B')",         "B.priority = 2",
        "ia = SlingShotInterface('ia')", "ia.Owner = A",             "ia.Resource = s",
        "ib = SlingShotInterface('ib')", "ib.Owner = B",             "ib.Resource = s",
        "p0 = LogicProbe('s.hit')",      "s.connect('hit', p0, 'void')",
    };
    if (animated) {
        lines.push_back("s.Animation = 'arm'");
        lines.push_back("s.Clipname = 'a'");
    }
    for (const std::string node : {"ia", "ib"}) {
        lines.push_back(node + "h = LogicProbe('" + node + ".hit')");
        lines.push_back(node + ".connect('hit', " + node + "h, 'void')");
        lines.push_back(node + "c = TstContactProbe('" + node + ".contact')");
        lines.push_back(node + ".connect('contact', " + node + "c, 'contact')");
    }
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

struct SlingTable {
    explicit SlingTable(const std::vector<std::string>& extra = {}, bool animated = true,
                        Vector3_float gravity = Vector3_float(0.0f, 0.0f, 0.0f))
        : host(13, gravity)
    {
        wyntest::addSlingFaceNode(host, "face1", Point3_float(0.1f, 0.0f, 0.0f));
        wyntest::addSlingFaceNode(host, "face2", Point3_float(-0.1f, 0.0f, 0.0f));
        host.addNode("arm", Point3_float(0.0f, 0.05f, 0.1f));
        host.addAnimation("arm", wyntest::slideAnimation("arm"));
        host.addBall(away(0));
        host.addBall(away(1));
        EXPECT_TRUE(host.loadLogic(slingLogic(extra, animated)));
        sling = static_cast<SlingShot*>(host.node("s"));
    }

    static Point3_float away(int ball) { return Point3_float(0.5f + 0.1f * static_cast<float>(ball), 0.0135f, 0.5f); }

    // Shoots ball 0 at face 1 (and ball 1 at face 2 in the same frame when
    // told) at 1 m/s, 3 cm along the face; the balls are taken away once
    // they turned back. Whether ball 0 was kicked.
    bool shoot(bool both = false)
    {
        log.clear();
        host.putBall(0, Point3_float(0.13f, 0.0135f, 0.04f), Vector3_float(0.0f, 0.0f, -1.0f));
        if (both)
            host.putBall(1, Point3_float(-0.07f, 0.0135f, 0.04f), Vector3_float(0.0f, 0.0f, -1.0f));
        float speed = -1.0f;
        for (int i = 0; i < 10 && speed < 0.0f; ++i) {
            host.stepFrame();
            speed = host.ball(0).m_velocity.z;
        }
        host.putBall(0, away(0));
        host.putBall(1, away(1));
        return speed > 0.9f;
    }
    std::string heard() { return wyntest::countedSummary(log); }
    std::string call(const char* node, const char* slot)
    {
        log.clear();
        EXPECT_TRUE(zztest::call(host, node, slot)) << node << "." << slot;
        return zztest::nodeSummary(log);
    }
    // Threshold and registration speed of both faces and ActVelocity, as
    // "threshold/registration/act".
    std::string kick()
    {
        const HalfSlingShot* a = sling->GetBody1();
        const HalfSlingShot* b = sling->GetBody2();
        EXPECT_EQ(a->m_kickThreshold, b->m_kickThreshold);
        EXPECT_EQ(a->m_registrationSpeed, b->m_registrationSpeed);
        return std::to_string(a->m_kickThreshold).substr(0, 6) + "/" +
               std::to_string(a->m_registrationSpeed).substr(0, 6) + "/" +
               std::to_string(sling->ActVelocity).substr(0, 6);
    }

    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};
    TestTableHost host;
    SlingShot* sling = nullptr;
};

TEST(ElementsSlingShot, BothFacesInOneFrameGiveOneHit)
{
    SlingTable t;
    ASSERT_NE(t.sling->GetBody1(), nullptr);
    ASSERT_NE(t.sling->GetBody2(), nullptr);
    EXPECT_EQ(t.kick(), "0.0010/0.0010/0.0010");
    t.call("A", "activate");
    t.call("ia", "setOn");
    const AnimationPlayer& arm = t.host.player(0);
    // Every change of a player takes a stamp; an idle player takes none.
    const int stamps = t.host.animationTimeStamp;
    EXPECT_TRUE(t.shoot(true));
    // Contacts of face 2 before those of face 1.
    EXPECT_EQ(t.heard(), "s.hit(), ia.hit(), ia.contact(face2) x1, ia.contact(face1) x1");
    EXPECT_EQ(t.host.vibrations.size(), 1u);
    // One clip start.
    EXPECT_TRUE(arm.playing);
    EXPECT_EQ(arm.clip, 0);
    EXPECT_EQ(t.host.animationTimeStamp, stamps + 1);
}

TEST(ElementsSlingShot, AHitWhileTheHitClipPlaysIsKickedButNotReported)
{
    SlingTable t;
    t.call("A", "activate");
    t.call("ia", "setOn");
    EXPECT_TRUE(t.shoot());
    EXPECT_EQ(t.heard(), "s.hit(), ia.hit(), ia.contact(face1) x1");
    t.host.step(5);
    EXPECT_TRUE(t.shoot());
    EXPECT_EQ(t.heard(), "ia.contact(face1) x1");
    EXPECT_EQ(t.host.vibrations.size(), 1u);
    t.host.step(60);
    EXPECT_FALSE(t.host.player(0).playing);
    EXPECT_TRUE(t.shoot());
    EXPECT_EQ(t.heard(), "s.hit(), ia.hit(), ia.contact(face1) x1");
}

TEST(ElementsSlingShot, DisabledItForwardsEveryContactAndKicksNothing)
{
    // A ball pushed against face 1 by a pull towards -z.
    SlingTable t({}, true, Vector3_float(0.0f, 0.0f, -9.8f));
    t.call("A", "activate");
    t.call("B", "activate");
    t.call("ia", "setOn");
    t.call("ib", "setOn");
    EXPECT_EQ(t.call("s", "disable"), "");
    EXPECT_EQ(t.kick(), "9999.0/0.0000/9999.0");
    t.host.putBall(0, Point3_float(0.13f, 0.0135f, 0.0135f));
    for (int frame = 0; frame < 20; ++frame) {
        t.log.clear();
        t.host.stepFrame();
        const std::string heard = t.heard();
        EXPECT_EQ(heard.rfind("ia.contact(face1) x", 0), 0u) << frame << ": " << heard;
        EXPECT_NE(heard.find(", ib.contact(face1) x"), std::string::npos) << frame << ": " << heard;
        EXPECT_LT(t.host.ball(0).m_position.z, 0.015f) << frame;
    }
    EXPECT_TRUE(t.host.vibrations.empty());
    EXPECT_EQ(t.call("s", "enable"), "");
    EXPECT_EQ(t.kick(), "0.0010/0.0010/0.0010");
}

TEST(ElementsSlingShot, AVelocityChangeWaitsForEnable)
{
    SlingTable t;
    ASSERT_TRUE(zztest::setLogicProperty(t.sling, "velocity", "5.0"));
    ASSERT_TRUE(zztest::setLogicProperty(t.sling, "strength", "2.0"));
    EXPECT_EQ(t.kick(), "0.0010/0.0010/0.0010");
    EXPECT_EQ(t.sling->GetBody1()->m_strength, 0.8f);
    // Tilt switches the kick off and, at its end, on at the new velocity.
    Tiltable* tilt = t.sling->GetInterface<Tiltable>();
    ASSERT_NE(tilt, nullptr);
    tilt->TiltDisable();
    EXPECT_EQ(t.kick(), "9999.0/0.0000/9999.0");
    EXPECT_FALSE(t.shoot());
    EXPECT_EQ(t.heard(), "");
    tilt->TiltEnable();
    EXPECT_EQ(t.kick(), "5.0000/5.0000/5.0000");
    ASSERT_TRUE(zztest::setLogicProperty(t.sling, "velocity", "0.001"));
    t.call("s", "enable");
    EXPECT_EQ(t.kick(), "0.0010/0.0010/0.0010");
    // The strength waits for the geometry.
    EXPECT_EQ(t.sling->GetBody1()->m_strength, 0.8f);
}

TEST(ElementsSlingShot, WithoutAnAnimationEveryKickIsReported)
{
    SlingTable t({}, false);
    EXPECT_EQ(t.host.playerCount(), 0);
    EXPECT_EQ(t.sling->GetPlayer(), nullptr);
    t.call("A", "activate");
    t.call("ia", "setOn");
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(t.shoot());
        EXPECT_EQ(t.heard(), "s.hit(), ia.hit(), ia.contact(face1) x1");
    }
    EXPECT_EQ(t.host.vibrations.size(), 2u);
    t.host.Reset();
    EXPECT_EQ(t.sling->Callbacks.getCount(), 0);
}

TEST(ElementsSlingShot, TheResetSetsTheArmBackToTheStartOfItsClip)
{
    SlingTable t({"s.Clipname = 'b'"});
    const AnimationPlayer& arm = t.host.player(0);
    Qv::Fp::Transformable* node = t.host.FindTransformable(Qv::PureString("arm"));
    // The table's reset before play showed clip b's start.
    EXPECT_FLOAT_EQ(node->getMatrix().m[12], 3.0f);
    t.call("A", "activate");
    t.call("ia", "setOn");
    t.call("s", "disable");
    EXPECT_FALSE(t.shoot());
    t.call("s", "enable");
    EXPECT_TRUE(t.shoot());
    t.host.step(10);
    EXPECT_TRUE(arm.playing);
    EXPECT_GT(node->getMatrix().m[12], 3.0f);
    t.host.Reset();
    EXPECT_FLOAT_EQ(node->getMatrix().m[12], 3.0f);
    EXPECT_EQ(arm.clip, -1);
    EXPECT_EQ(t.sling->Callbacks.getCount(), 0);
    EXPECT_EQ(t.kick(), "0.0010/0.0010/0.0010");
}

} // namespace

// Animated springs from text logic files on the test table: a plunger tip (a
// 4 cm post) whose animation "stroke" (one clip of 0.2 s) moves its node
// 0.2 m along world +x from position 0 to 1, while its x axis (the push)
// points to -x; a ball in its way, no gravity.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CFrond/WYN/AnimatedSpring.h"
#include "Physics/ball.h"
#include "Physics/spring.h"
#include "contactlist.h"
#include "scene/space.h"
#include "support/logcapture.h"
#include "support/table/toyanimation.h"
#include "wyntest.h"

namespace {

using Qv::Point3_float;
using Qv::Vector3_float;
using wyntest::kBallRadius;

struct SpringTable {
    explicit SpringTable(const std::vector<std::string>& extra = {}, bool withMecha = true)
        : host(13, Vector3_float(0.0f, 0.0f, 0.0f))
    {
        Qv::Matrix_float world = Qv::Matrix_float::identity;
        // Turned half round about the vertical: its x axis points to -x.
        world.m[0] = -1.0f;
        world.m[10] = -1.0f;
        node = &host.addMeshNode("tip", MeshTool::makeBox({-0.02f, -0.01f, -0.02f}, {0.02f, 0.04f, 0.02f}, 2),
                                 world);
        host.addAnimation("stroke", zztest::toyAnimation("tip", {{"pull", 6.0f}}));
        host.addBall(kAway);
        std::vector<std::string> lines = {"anim = Animation('TipAnimation')", "anim.Animation = 'stroke'",
                                          "s = AnimatedSpring('Plunger')", "s.geometry = 'tip'"};
        if (withMecha)
            lines.push_back("s.mecha = anim");
        lines.insert(lines.end(), extra.begin(), extra.end());
        loaded = host.loadLogic(lines);
        spring = static_cast<FRAnimatedSpring*>(host.node("s"));
    }
    bool target(float p) { return zztest::callFloat(host, "s", "setTargetPosition", p); }
    AnimatedSpring& body() { return *spring->GetBody(); }
    float x() const { return node->getWorldMatrix().m[12]; }

    static inline const Point3_float kAway{0.5f, kBallRadius, 0.5f};

    zztest::TestTableHost host;
    Qv::Fp::Transformable* node = nullptr;
    FRAnimatedSpring* spring = nullptr;
    bool loaded = false;
};

TEST(ElementsAnimatedSpring, ReleasedItTravelsBackFasterAndFasterAndPushesTheBall)
{
    SpringTable t;
    ASSERT_TRUE(t.loaded);
    ASSERT_NE(t.spring->GetBody(), nullptr);
    EXPECT_EQ(t.body().m_strength, 4.0f);
    EXPECT_EQ(t.body().m_acceleration, 16.0f);
    EXPECT_EQ(t.body().m_position, 0.0f);
    EXPECT_TRUE(t.target(1.0f));
    // At the end at once.
    EXPECT_EQ(t.body().m_position, 1.0f);
    t.host.stepFrame();
    EXPECT_FLOAT_EQ(t.x(), 0.2f);
    // A ball at rest in the tip's way, at half its stroke.
    t.host.putBall(0, Point3_float(0.1f - 0.02f - kBallRadius, kBallRadius, 0.0f));
    EXPECT_TRUE(t.target(0.0f));
    std::vector<float> xs = {t.x()};
    for (int i = 0; i < 30 && t.body().m_position > 0.0f; ++i) {
        t.host.stepFrame();
        xs.push_back(t.x());
    }
    EXPECT_EQ(t.body().m_position, 0.0f);
    EXPECT_EQ(t.body().m_travelSpeed, 0.0f);
    EXPECT_EQ(t.body().m_speed, 0.0f);
    ASSERT_GT(xs.size(), 4u);
    // Each frame's step longer than the one before (but the last).
    for (size_t i = 2; i + 1 < xs.size(); ++i)
        EXPECT_GT(xs[i - 1] - xs[i], xs[i - 2] - xs[i - 1]) << i;
    EXPECT_NEAR(xs.back(), 0.0f, 1e-5f);
    // The ball flies off along the tip's x axis.
    EXPECT_LT(t.host.ball(0).m_velocity.x, -1.0f);
    EXPECT_NEAR(t.host.ball(0).m_velocity.z, 0.0f, 0.05f);
    // A table reset leaves the spring.
    EXPECT_TRUE(t.target(0.5f));
    t.host.Reset();
    EXPECT_EQ(t.body().m_position, 0.5f);
    EXPECT_EQ(t.body().m_targetPosition, 0.5f);
}

TEST(ElementsAnimatedSpring, NewTargetsDuringTheTravel)
{
    SpringTable t;
    ASSERT_TRUE(t.loaded);
    EXPECT_TRUE(t.target(1.0f));
    EXPECT_TRUE(t.target(0.0f));
    t.host.step(4);
    const float position = t.body().m_position;
    const float travel = t.body().m_travelSpeed;
    ASSERT_LT(position, 1.0f);
    ASSERT_GT(travel, 0.0f);
    // Lower: the travel goes on at its speed to the new stop.
    EXPECT_TRUE(t.target(0.5f));
    EXPECT_EQ(t.body().m_travelSpeed, travel);
    EXPECT_EQ(t.body().m_position, position);
    t.host.step(30);
    EXPECT_EQ(t.body().m_position, 0.5f);
    EXPECT_NEAR(t.x(), 0.1f, 1e-5f);
    // Higher: taken at once, the travel stops.
    EXPECT_TRUE(t.target(0.0f));
    t.host.step(2);
    EXPECT_TRUE(t.target(0.495f));
    EXPECT_EQ(t.body().m_position, 0.495f);
    EXPECT_EQ(t.body().m_travelSpeed, 0.0f);
    EXPECT_EQ(t.body().m_speed, 0.0f);
    // Strength and acceleration reach the body for the next sub-step.
    EXPECT_TRUE(zztest::callFloat(t.host, "s", "setStrength", 2.0f));
    EXPECT_TRUE(zztest::callFloat(t.host, "s", "setAcceleration", 8.0f));
    EXPECT_EQ(t.spring->strength, 2.0f);
    EXPECT_EQ(t.spring->accleration, 8.0f);
    EXPECT_EQ(t.body().m_strength, 2.0f);
    EXPECT_EQ(t.body().m_acceleration, 8.0f);
}

TEST(ElementsAnimatedSpring, TheFileSettingsReachTheBody)
{
    SpringTable t({"s.strength = 1.5", "s.accleration = 9.0"});
    ASSERT_TRUE(t.loaded);
    EXPECT_EQ(t.body().m_strength, 1.5f);
    EXPECT_EQ(t.body().m_acceleration, 9.0f);
    EXPECT_GE(t.body().m_channel, 0) << "the player's channel of the tip";
}

TEST(ElementsAnimatedSpring, AnAccelerationThatIsNotPositiveKeepsTheOneBefore)
{
    struct Case {
        const char* value;
        float kept;
    };
    // 0 or less gave the released spring a speed of NaN.
    for (const Case& c : {Case{"0.0", 16.0f}, Case{"-4.0", 16.0f}, Case{"1e39", 16.0f}, Case{"0.5", 0.5f}}) {
        SCOPED_TRACE(c.value);
        zztest::LogCapture capture(log_wyn);
        SpringTable t({std::string("s.accleration = ") + c.value});
        ASSERT_TRUE(t.loaded);
        EXPECT_EQ(t.body().m_acceleration, c.kept);
        EXPECT_EQ(t.spring->accleration, c.kept);
        EXPECT_EQ(capture.countContaining("\"accleration\""), c.kept == 16.0f ? 1 : 0);
        // From the slot: refused, the one before stays.
        for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()})
            EXPECT_TRUE(zztest::callFloat(t.host, "s", "setAcceleration", bad));
        EXPECT_EQ(t.body().m_acceleration, c.kept);
        EXPECT_EQ(capture.countContaining("\"accleration\""), c.kept == 16.0f ? 5 : 4);
        EXPECT_TRUE(t.target(1.0f));
        EXPECT_TRUE(t.target(0.0f));
        t.host.step(3);
        EXPECT_TRUE(std::isfinite(t.body().m_travelSpeed));
        EXPECT_TRUE(std::isfinite(t.body().m_position));
        EXPECT_LT(t.body().m_position, 1.0f);
    }
}

TEST(ElementsAnimatedSpring, WithoutItsAnimationObjectItDoesNothing)
{
    zztest::LogCapture capture(log_wyn);
    SpringTable t({}, false);
    ASSERT_TRUE(t.loaded);
    EXPECT_EQ(capture.countContaining("no \"mecha\" is set"), 1);
    EXPECT_EQ(t.spring->GetBody(), nullptr);
    EXPECT_TRUE(t.target(1.0f));
    EXPECT_TRUE(zztest::callFloat(t.host, "s", "setStrength", 2.0f));
    t.host.step(2);
    EXPECT_EQ(t.spring->strength, 2.0f);
}

} // namespace

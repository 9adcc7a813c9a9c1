// The logic balls on a table host: registration in index order, their
// physics parameters, capture, snapshots and sparks; the explosion, the
// slow box, the ball-pair collision parameters, the capture switch and the
// telemetry hub.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallEffects.h"
#include "CFrond/WYN/Balls/BallTypes.h"
#include "CFrond/WYN/Balls/TelemetryHandler.h"
#include "CFrond/WYN/PhysicsDescriptors.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "Physics/scene.h"
#include "CFrond/WYN/Balls/Launcher.h"
#include "user_profile.h"
#include "base/matrix.h"
#include "CFrond/WYN/Input/controller.h"
#include "hosttest.h"
#include "modelgen.h"
#include "modelwriter.h"
#include "game_flow.h"
#include <functional>
#include "play_table.h"
#include "table_info.h"
#include "support/logcapture.h"
#include "support/table/hosttable.h"

// Records the values the logic's signals bring.
class BallSignalProbe : public FRTarget {
    // The slots only append, so a test can check the values, their order and how often a signal
    // came. An empty vector means that no connected signal has fired since the table was built.
    FR_NODE(BallSignalProbe, FRTarget);
    void OnFloat(const float& v) { floats.push_back(v); }
    void OnBool(const bool& v) { bools.push_back(v); }
    void OnInt(const Qv::s64& v) { ints.push_back(v); }
    std::vector<float> floats;
    std::vector<bool> bools;
    std::vector<Qv::s64> ints;
};

// These strings are the slot names that the logic lines connect to, as in b.connect('mass', probe,
// 'float'). Each slot must carry the value type of the signal tied to it, and a renamed slot needs
// the same change in those lines.
FR_NODE_BEGIN(BallSignalProbe, "BallSignalProbe")
    FR_SLOT("float", OnFloat);
    FR_SLOT("bool", OnBool);
    FR_SLOT("int", OnInt);
FR_NODE_END()

namespace {

// A table with a shadow level node at height 0.02, a node "boom" at the
// origin, and a ball model with the spark emitter "sparks".
struct BallTable {
    // Declared before the host and so destroyed after it: the folder the host was built over is
    // still there while the host shuts down and goes away.
    zztest::TableFolder folder;
    std::unique_ptr<FRTable> host;

    // Builds the logic file in the order well-known objects, probe, extra lines. The extra lines
    // come last because they refer to names made earlier, such as probe and pd.
    explicit BallTable(std::vector<std::string> extra, const std::function<void(FRTable&)>& beforeInit = {})
    {
        std::vector<std::string> lines = hosttest::wellKnownObjects();
        lines.push_back("probe = BallSignalProbe('Probe')");
        lines.insert(lines.end(), extra.begin(), extra.end());
        folder.addLogic("game/FR", "skeleton_00.py", lines);
        host = hosttest::hostOverModels(folder, {{"gfx/table.qvm", "node playfieldTopLeft at -0.26 0 -0.5\n"
                                                                   "node playfieldBottomRight at 0.26 0 0.5\n"
                                                                   "node default_shadow at 0 0.02 0\n"
                                                                   "node boom at 0 0 0\n"},
                                                 {"gfx/score.qvm", "node Text00\n"},
                                                 {"gfx/ball.qvm", "material m textured.fx\nnode ball\nnode shadow\n"
                                                                  "emitter sparks m 16 1 parent ball\n"
                                                                  "curve rate const 50\n"}});
        // Runs when the logic objects can already be found by ID but Initialize has not been
        // called. It is the place to set fields that initialization will read and that the logic
        // lines do not set.
        if (beforeInit)
            beforeInit(*host);
        host->Initialize();
        host->PostInitialize();
    }
    ~BallTable() { host->Shutdown(); }

    template<class T>
    T* node(const char* shortID)
    {
        // The cast is unchecked, so T must be the class that the logic line created under this ID.
        return static_cast<T*>(host->FindObjectByShortID(shortID));
    }
    BallSignalProbe& probe() { return *node<BallSignalProbe>("probe"); }
    // Needs a ball that owns a physics ball. One refused for its index has a null physicsBall, so
    // tests read that pointer through node() instead.
    Physics::Ball& physics(const char* id) { return *node<FRBall>(id)->physicsBall; }
    // Calls the slot with the value, as a connected signal would.
    template<class T>
    void slot(const char* id, const char* name, const T& value)
    {
        // T is deduced from the argument and the handler gets only a pointer to it, so callers
        // must spell the slot's own type: 0.5f for a float, Qv::s64(1) for an integer, not a plain
        // 1. A failed ASSERT here leaves this helper only, and the test goes on.
        FRTarget* target = host->FindObjectByShortID(id);
        ASSERT_NE(target, nullptr) << id;
        const int index = target->FindSlot(name);
        ASSERT_GE(index, 0) << id << " " << name;
        target->GetSlot(static_cast<unsigned>(index)).m_Handler._Call(target, const_cast<T*>(&value));
    }
    // For slots that are triggered rather than given a value, such as "explode" or "getMass"; the
    // handler still gets a valid pointer, to a zero integer.
    void slot(const char* id, const char* name) { slot(id, name, Qv::s64(0)); }
};

} // namespace

TEST(LogicBalls, PhysicsBallsComeInIndexOrderWhateverTheFilesOrder)
{
    // The file order is 2, 0, 1, 40, unset, so a scene filled in file order would fail the checks
    // below. Index 40 is there as one that gets no physics ball.
    BallTable t({"b2 = Ball('B2')", "b2.index = 2", "b2.Geometry = 'ball.qvm'", "b0 = Ball('B0')", "b0.index = 0",
                 "b0.Geometry = 'ball.qvm'", "b1 = Ball('B1')", "b1.index = 1", "b1.Geometry = 'ball.qvm'",
                 "far = Ball('Far')", "far.index = 40", "far.Geometry = 'ball.qvm'", "u = Ball('Unset')",
                 "u.Geometry = 'ball.qvm'"});
    const Physics::Scene& scene = *t.host->GetScene();
    // An ASSERT rather than an EXPECT, because the loop below indexes the array up to 3.
    ASSERT_EQ(scene.m_balls.getCount(), 4);
    const char* ids[] = {"b0", "b1", "b2", "u"};
    for (int i = 0; i < 4; ++i) {
        FRBall* ball = t.node<FRBall>(ids[i]);
        ASSERT_NE(ball->physicsBall, nullptr) << ids[i];
        EXPECT_EQ(scene.m_balls[i], ball->physicsBall) << ids[i];
        // The mask bit follows from the index: ball 2 has 1 << 2 = 4. The same bit stands for the
        // ball in the host's in-play mask.
        EXPECT_EQ(ball->physicsBall->m_maskBit, 1u << i) << ids[i];
        EXPECT_EQ(t.host->GetBall(i), ball);
    }
    // The unset index took the first free slot after 0, 1 and 2.
    EXPECT_EQ(t.node<FRBall>("u")->index, 3);
    EXPECT_EQ(t.node<FRBall>("far")->physicsBall, nullptr);
    // Bits 0 to 3 give 1 + 2 + 4 + 8 = 15, so the ball with index 40 has added no bit.
    EXPECT_EQ(t.host->inPlayBallMask, 0xFu);
    // Its slots do nothing.
    t.slot("far", "setMass", 0.5f);
    t.slot("far", "getMass");
    EXPECT_TRUE(t.probe().floats.empty());
}

TEST(LogicBalls, ParametersMassAndGravity)
{
    BallTable t({"b = Ball('B')", "b.Geometry = 'ball.qvm'", "b.ballMaterialID = 2", "b.Radius = 0.02",
                 "b.defaultRestitutionCoefficient = 0.8", "b.gravityMultiplier = 1.5",
                 "b.connect('mass', probe, 'float')", "b.connect('Index', probe, 'int')"});
    Physics::Ball& ball = t.physics("b");
    EXPECT_FLOAT_EQ(ball.m_radius, 0.02f);
    // The inverse moment of inertia of a solid sphere per unit of mass, 1 / (2/5 r²). With a
    // radius of 0.02 that is 1 / (0.4 * 0.0004) = 6250, so the factor has to be derived from the
    // radius set in the logic and not from the default one.
    EXPECT_FLOAT_EQ(ball.m_spinFactor, 1.0f / (0.4f * 0.02f * 0.02f));
    EXPECT_EQ(ball.m_material, 2);
    EXPECT_FLOAT_EQ(ball.m_restitutionFactor, 0.8f);
    // This 0.02 is the height of the table's default_shadow node; that it equals the radius above
    // is a coincidence.
    EXPECT_FLOAT_EQ(ball.m_shadowHeight, 0.02f);
    t.slot("b", "getMass");
    t.slot("b", "setMass", 0.08f);
    t.slot("b", "getMass");
    ASSERT_EQ(t.probe().floats.size(), 2u);
    // The slots speak kilograms while the Mass field holds grams: the default of 120 is reported
    // as 0.12. Setting 0.08 changes what the physics ball reports but leaves the field at 120, so
    // the value from the logic is not lost.
    EXPECT_FLOAT_EQ(t.probe().floats[0], 0.12f);
    EXPECT_FLOAT_EQ(t.probe().floats[1], 0.08f);
    EXPECT_FLOAT_EQ(t.node<FRBall>("b")->Mass, 120.0f);
    t.slot("b", "setGravityMultiplier", 0.5f);
    // The same split as for the mass: the slot writes the physics ball's factor, and the logic
    // ball keeps its configured 1.5.
    EXPECT_FLOAT_EQ(ball.m_gravityFactor, 0.5f);
    EXPECT_FLOAT_EQ(t.node<FRBall>("b")->gravityMultiplier, 1.5f);
    t.slot("b", "getIndex");
    EXPECT_EQ(t.probe().ints, std::vector<Qv::s64>{0});
    // Teleport: position and rotation from the matrix, velocities kept.
    ball.m_velocity = Qv::Vector3_float(0.1f, 0.0f, 0.0f);
    // Elements 12, 13 and 14 of the matrix are its translation, so z comes from m[14]. The
    // velocity is set beforehand to show that the move does not clear it.
    Qv::Matrix_float m = Qv::Matrix_float::identity;
    m.m[12] = 0.1f;
    m.m[13] = 0.2f;
    m.m[14] = -0.3f;
    t.node<FRBall>("b")->SetMatrix(m);
    EXPECT_FLOAT_EQ(ball.m_position.z, -0.3f);
    EXPECT_FLOAT_EQ(ball.m_velocity.x, 0.1f);
}

TEST(LogicBalls, AMassOrRadiusThePhysicsCannotDivideByKeepsTheDefault)
{
    // Each refused value breaks the arithmetic in its own way. 1e39 is beyond the float range of
    // about 3.4e38 and becomes infinite. 1e-40 is above zero, but 1000 / 1e-40 overflows. A radius
    // of 1e-20 overflows once squared, since 1 / (0.4 * 1e-40) is 2.5e40. A check for zero alone
    // would therefore let several of these through. The last two cases show that good values are
    // taken without a log line.
    struct Case {
        const char* line;
        float mass;
        float radius;
        int logged;
    };
    // A mass or radius of 0 gave an infinite inverse mass or spin factor:
    // the ball fell through the table.
    const Case cases[] = {
        {"b.Mass = 0", 120.0f, 0.0135f, 1},      {"b.Mass = -80", 120.0f, 0.0135f, 1},
        {"b.Mass = 1e39", 120.0f, 0.0135f, 1},   {"b.Mass = 1e-40", 120.0f, 0.0135f, 1},
        {"b.Radius = 0", 120.0f, 0.0135f, 1},    {"b.Radius = -0.02", 120.0f, 0.0135f, 1},
        {"b.Radius = 1e-20", 120.0f, 0.0135f, 1}, {"b.Radius = 1e39", 120.0f, 0.0135f, 1},
        {"b.Mass = 80", 80.0f, 0.0135f, 0},      {"b.Radius = 0.02", 120.0f, 0.02f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Opened before the table is built, because the message is logged while the ball is being
        // set up.
        zztest::LogCapture capture(log_wyn);
        BallTable t({"b = Ball('B')", "b.Geometry = 'ball.qvm'", c.line});
        const Physics::Ball& ball = t.physics("b");
        // Mass is in grams and the inverse mass is per kilogram, hence the 1000: 80 g gives 12.5
        // and the default 120 g about 8.33.
        EXPECT_FLOAT_EQ(ball.m_inverseMass, 1000.0f / c.mass);
        EXPECT_FLOAT_EQ(ball.m_radius, c.radius);
        EXPECT_TRUE(std::isfinite(ball.m_spinFactor));
        EXPECT_EQ(t.node<FRBall>("b")->Mass, c.mass);
        EXPECT_EQ(t.node<FRBall>("b")->Radius, c.radius);
        EXPECT_EQ(capture.countContaining("it keeps"), c.logged);
    }
    // The same through the "setMass" slot (kilograms): the ball takes the
    // default weight, one line each.
    for (float kilograms : {0.0f, -0.08f, 1e-40f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()}) {
        // NaN is false in every ordered comparison, so a guard written as "refuse if mass <= 0"
        // would accept it; the condition has to be one that NaN fails.
        SCOPED_TRACE(kilograms);
        BallTable t({"b = Ball('B')", "b.Geometry = 'ball.qvm'", "b.Mass = 80"});
        // Opened after the table here, so that the count of exactly one line below covers the slot
        // call and none of the setup messages.
        zztest::LogCapture capture(log_wyn);
        t.slot("b", "setMass", kilograms);
        // The ball started at 80 g, so this tells the default of 120 g apart from merely keeping
        // the previous mass.
        EXPECT_FLOAT_EQ(t.physics("b").m_inverseMass, 1000.0f / 120.0f);
        EXPECT_EQ(capture.countContaining("\"setMass\""), 1);
        EXPECT_EQ(capture.lines.size(), 1u);
    }
}

TEST(LogicBalls, ASecondBallOfAnIndexIsRefused)
{
    zztest::LogCapture capture(log_wyn);
    // Balls a and b both claim index 0. The one that comes first in the file keeps it, b ends
    // without a physics ball instead of moving to a free index, and c still gets index 1.
    BallTable t({"a = Ball('A')", "a.index = 0", "a.Geometry = 'ball.qvm'", "b = Ball('B')", "b.index = 0",
                 "b.Geometry = 'ball.qvm'", "c = Ball('C')", "c.index = 1", "c.Geometry = 'ball.qvm'"});
    const Physics::Scene& scene = *t.host->GetScene();
    EXPECT_EQ(t.host->GetBall(0), t.node<FRBall>("a"));
    EXPECT_EQ(t.host->GetBall(1), t.node<FRBall>("c"));
    EXPECT_EQ(t.node<FRBall>("b")->physicsBall, nullptr);
    ASSERT_EQ(scene.m_balls.getCount(), 2);
    EXPECT_EQ(scene.m_balls[0], t.node<FRBall>("a")->physicsBall);
    EXPECT_EQ(scene.m_balls[1], t.node<FRBall>("c")->physicsBall);
    EXPECT_EQ(capture.countContaining("ball \"A\" already has index 0"), 1);
    // The refused ball's slots do nothing.
    t.slot("b", "setMass", 0.5f);
    t.slot("b", "getMass");
    EXPECT_TRUE(t.probe().floats.empty());
}

TEST(LogicBalls, AMissingShadowNodeGivesNoDefaultLevel)
{
    BallTable t({"b = Ball('B')", "b.Geometry = 'ball.qvm'", "b.defaultShadowLevel = 'nowhere'"});
    Physics::Ball& ball = t.physics("b");
    // A marker value that no node of the table has. If a default level had been found, the reset
    // would write it over the 0.5.
    ball.m_shadowHeight = 0.5f;
    t.host->Reset();
    EXPECT_FLOAT_EQ(ball.m_shadowHeight, 0.5f);
}

TEST(LogicBalls, SparkThresholdsFollowTheBallTrailSetting)
{
    // Set before the table is built, because the thresholds are checked below before any frame has
    // run. The profile is global, so a test that depends on the setting has to set it itself.
    userProfile.setBallTrailEnabled(false);
    BallTable t({"b = Ball('B')", "b.Geometry = 'ball.qvm'", "m = MaterialPhysicsDescriptor('M')",
                 "m.collisionParticleFxName = 'sparks'", "m.collisionParticleThresholdVelocity = 0.4",
                 "n = MaterialPhysicsDescriptor('N')", "n.collisionParticleFxName = 'nothing'",
                 "pd.Metal = m", "pd.Plastic = n"});
    Physics::Ball& ball = t.physics("b");
    const int metal = t.node<MaterialPhysicsDescriptor>("m")->materialId;
    const int plastic = t.node<MaterialPhysicsDescriptor>("n")->materialId;
    // The IDs index m_materialEmitters below, so a descriptor that got no proper ID must stop the
    // test here.
    ASSERT_GE(metal, 2);
    ASSERT_GE(plastic, 2);
    EXPECT_NE(ball.m_materialEmitters[metal].node, nullptr);
    EXPECT_FLOAT_EQ(ball.m_materialEmitters[metal].threshold, 1000.0f);
    // An emitter the ball model lacks gives no entry.
    EXPECT_EQ(ball.m_materialEmitters[plastic].node, nullptr);
    // The new setting reaches the balls in the next Process call, not at once. Switching moves the
    // threshold between the descriptor's 0.4 and 1000, a speed so high that it keeps the emitter
    // quiet.
    userProfile.setBallTrailEnabled(true);
    t.host->Process(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(ball.m_materialEmitters[metal].threshold, 0.4f);
    userProfile.setBallTrailEnabled(false);
    t.host->Process(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(ball.m_materialEmitters[metal].threshold, 1000.0f);
}

TEST(LogicBalls, SnapshotsRestorePhysicsAndCaptureExceptInHotSeatSaves)
{
    BallTable t({"b = Ball('B')", "b.Geometry = 'ball.qvm'"});
    FRBall& b = *t.node<FRBall>("b");
    Physics::Ball& ball = t.physics("b");
    ball.m_active = 0;
    b.BallCaptured(true);
    RCOReference<DataBuffer> buffer(new DataBuffer(1 << 16));
    {
        DataBufferIOHandler out(buffer);
        ASSERT_TRUE(t.host->Save(out));
    }
    // Both values are flipped after saving, so only the load can bring back the saved state.
    ball.m_active = 1;
    b.BallCaptured(false);
    {
        DataBufferIOHandler in(buffer);
        ASSERT_TRUE(t.host->Load(in, false));
    }
    EXPECT_EQ(ball.m_active, 0);
    EXPECT_EQ(ball.m_captured, 1);
    EXPECT_TRUE(b.Captured);
    // Loading also has to update the host's in-play mask: a captured ball 0 must have bit 0 clear,
    // or the mask and the ball would disagree.
    EXPECT_EQ(t.host->inPlayBallMask & 1u, 0u);
    // In hot-seat save mode the ball is neither written nor changed.
    t.host->hotseatSaveFlag = true;
    {
        DataBufferIOHandler out(buffer);
        ASSERT_TRUE(t.host->Save(out));
    }
    ball.m_active = 1;
    b.BallCaptured(false);
    {
        DataBufferIOHandler in(buffer);
        ASSERT_TRUE(t.host->Load(in, false));
    }
    EXPECT_EQ(ball.m_active, 1);
    EXPECT_FALSE(b.Captured);
    t.host->hotseatSaveFlag = false;
}

TEST(LogicBalls, ResetTakesTheDefaultSlowBoxAndKeepsAngularDamping)
{
    BallTable t({"s = SlowBox('S')", "s.v1 = 0.5", "b = Ball('B')", "b.Geometry = 'ball.qvm'", "b.defaultSlow = s",
                 "c = Ball('C')", "c.Geometry = 'ball.qvm'", "c.defaultPhysics = False", "d = SlowBox('D')"});
    Physics::Ball& b = t.physics("b");
    Physics::Ball& c = t.physics("c");
    // A slow box with its defaults installed by "setup".
    t.slot("d", "setup", Qv::s64(1));
    EXPECT_FLOAT_EQ(c.m_linearDamping[1], 0.0f);
    EXPECT_FLOAT_EQ(c.m_angularDamping[2], 0.025f);
    t.slot("d", "setup", Qv::s64(0));
    // A marker that the reset must overwrite: slow box s sets only v1, so entry 0 goes back to 0
    // while entry 1 becomes 0.5.
    b.m_linearDamping[0] = 3.0f;
    t.host->Reset();
    EXPECT_FLOAT_EQ(b.m_linearDamping[0], 0.0f);
    EXPECT_FLOAT_EQ(b.m_linearDamping[1], 0.5f);
    EXPECT_FLOAT_EQ(b.m_angularDamping[2], 0.025f);
    // Without a default slow box: no linear damping, angular kept.
    c.m_linearDamping[2] = 1.0f;
    t.host->Reset();
    EXPECT_FLOAT_EQ(c.m_linearDamping[2], 0.0f);
    EXPECT_FLOAT_EQ(c.m_angularDamping[2], 0.025f);
    // c was declared with defaultPhysics = False, so a reset leaves it inactive, while b becomes
    // active.
    EXPECT_EQ(c.m_active, 0);
    EXPECT_EQ(b.m_active, 1);
    // "setup" for an index without a logic ball does nothing.
    t.slot("d", "setup", Qv::s64(9));
}

TEST(BallEffects, ExplosionPushesBallsInsideItsRadiusAway)
{
    struct Case {
        Qv::Point3_float position;
        float maxZ;
        Qv::Vector3_float gained;
    };
    // The expected gain fits 1 minus the distance, directed away from the node: at 0.25 it is 0.75
    // and at 1 it is zero. The second case shows that height counts like the other axes. A ball
    // exactly on the node has no direction to be pushed in and gains nothing. In the last case the
    // distance of 0.5 is inside the radius, but z is beyond the limit of 0.1.
    const Case cases[] = {
        {{0.25f, 0.0f, 0.0f}, 999.0f, {0.75f, 0.0f, 0.0f}},
        {{0.0f, -0.25f, 0.0f}, 999.0f, {0.0f, -0.75f, 0.0f}},
        {{1.0f, 0.0f, 0.0f}, 999.0f, {0.0f, 0.0f, 0.0f}},
        {{0.0f, 0.0f, 0.0f}, 999.0f, {0.0f, 0.0f, 0.0f}},
        {{0.0f, 0.0f, 0.5f}, 0.1f, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        BallTable t({"e = Explosion('E')", "e.Geometry = 'boom'", "e.MaxZ_distance = " + std::to_string(c.maxZ),
                     "b = Ball('B')", "b.Geometry = 'ball.qvm'"});
        Physics::Ball& ball = t.physics("b");
        ball.m_position = c.position;
        // Starting from rest makes the velocity after the explosion equal to the gain.
        ball.m_velocity = Qv::Vector3_float(0.0f, 0.0f, 0.0f);
        t.slot("e", "explode");
        EXPECT_NEAR(ball.m_velocity.x, c.gained.x, 1e-5f) << c.position.x << " " << c.position.z;
        EXPECT_NEAR(ball.m_velocity.y, c.gained.y, 1e-5f) << c.position.y;
        EXPECT_NEAR(ball.m_velocity.z, c.gained.z, 1e-5f) << c.position.z;
    }
}

TEST(BallEffects, TwoBallsGiveTwoVibrationsAndAMissingNodeIsInert)
{
    BallTable t({"e = Explosion('E')", "e.Geometry = 'boom'", "x = Explosion('X')", "x.Geometry = 'nowhere'",
                 "b = Ball('B')", "b.Geometry = 'ball.qvm'", "c = Ball('C')", "c.Geometry = 'ball.qvm'"});
    // The balls stand on opposite sides of the node, so the pushes must have opposite signs.
    t.physics("b").m_position = {0.2f, 0.0f, 0.0f};
    t.physics("c").m_position = {-0.2f, 0.0f, 0.0f};
    t.slot("x", "explode");
    EXPECT_FLOAT_EQ(t.physics("b").m_velocity.x, 0.0f);
    int vibrations = 0;
    // The lambda captures nothing so that it can serve as a plain callback; the counter reaches it
    // through the user pointer.
    controller.setVibrationOutput([](void* user, Qv::u16, Qv::u16) { ++*static_cast<int*>(user); }, &vibrations);
    t.slot("e", "explode");
    // The controller is global and the counter lives on this stack frame, so the callback must be
    // removed before the test returns.
    controller.setVibrationOutput(nullptr, nullptr);
    EXPECT_EQ(vibrations, 2);
    EXPECT_GT(t.physics("b").m_velocity.x, 0.0f);
    EXPECT_LT(t.physics("c").m_velocity.x, 0.0f);
}

TEST(BallEffects, CollisionParametersWriteBothPairEntriesAndOneSound)
{
    // Passed as beforeInit, so the sample already has its number 7 when the host is initialized
    // and the parameters register their sound.
    auto withSound = [](FRTable& host) {
        static_cast<SampleBase*>(host.FindObjectByShortID("snd"))->sfx = 7;
    };
    {
        BallTable t({"snd = SampleBase('Snd')", "p = BallCollisionParameters('P')", "p.material_0 = 1",
                     "p.material_1 = 2", "p.RestitutionCoefficient = 0.5", "p.collisionSfx = snd",
                     "q = BallCollisionParameters('Q')", "q.material_0 = 3", "q.material_1 = 3",
                     "q.collisionSfx = snd"},
                    withSound);
        Physics::Scene& scene = *t.host->GetScene();
        // The pair is looked up in both orders, because a collision may name the two materials
        // either way round.
        for (auto [a, b] : {std::pair{1, 2}, std::pair{2, 1}}) {
            EXPECT_FLOAT_EQ(scene.ballPair(a, b).restitution, 0.5f);
            ASSERT_EQ(scene.ballPair(a, b).soundCount, 1);
            EXPECT_EQ(scene.ballPair(a, b).sounds[0], 7);
        }
        // With two equal materials both orders are the same entry, so writing each order in turn
        // must not register the sound twice.
        EXPECT_EQ(scene.ballPair(3, 3).soundCount, 1);
        // Re-applying keeps one registration.
        t.slot("p", "setRestitutionCoefficient", 0.7f);
        t.slot("p", "setRestitutionCoefficient", 0.7f);
        EXPECT_EQ(scene.ballPair(1, 2).soundCount, 1);
        EXPECT_FLOAT_EQ(scene.ballPair(2, 1).restitution, 0.7f);
    }
    {
        BallTable t({"snd = SampleBase('Snd')", "p = BallCollisionParameters('P')", "p.material_1 = 1",
                     "p.RestitutionCoefficient = 0.6", "p.collisionSfx = snd", "bad = BallCollisionParameters('Bad')",
                     "bad.material_0 = 4"},
                    withSound);
        Physics::Scene& scene = *t.host->GetScene();
        // Material 0 is left at its default of 0. Changing material 1 applies the parameters to
        // the pair 0 and 2, while the pair 0 and 1 keeps the restitution and sound it already had.
        t.slot("p", "setMaterial_1", Qv::s64(2));
        EXPECT_FLOAT_EQ(scene.ballPair(0, 1).restitution, 0.6f);
        EXPECT_EQ(scene.ballPair(0, 1).soundCount, 1);
        EXPECT_FLOAT_EQ(scene.ballPair(0, 2).restitution, 0.6f);
        EXPECT_EQ(scene.ballPair(2, 0).soundCount, 1);
    }
}

TEST(BallEffects, TheSceneRefusesASeventeenthSoundOfAPair)
{
    Physics::Scene scene;
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(scene.addBallSfx(1, 2, i));
    // Sounds 0 to 15 fill the sixteen places. The limit holds for the pair, so naming the
    // materials in the other order gives no extra room.
    EXPECT_FALSE(scene.addBallSfx(1, 2, 16));
    EXPECT_FALSE(scene.addBallSfx(2, 1, 16));
    EXPECT_EQ(scene.ballPair(1, 2).soundCount, 16);
    // Removal goes by sound number and closes the gap: after 3 is gone, sound 4 sits in place 3.
    // Removing a number that is not there, as with 99 below, changes nothing.
    scene.removeBallSfx(2, 1, 3);
    EXPECT_EQ(scene.ballPair(1, 2).soundCount, 15);
    EXPECT_EQ(scene.ballPair(1, 2).sounds[3], 4);
    scene.removeBallSfx(2, 1, 99);
    EXPECT_EQ(scene.ballPair(2, 1).soundCount, 15);
    EXPECT_TRUE(scene.addBallSfx(1, 1, 5));
    EXPECT_EQ(scene.ballPair(1, 1).soundCount, 1);
}

TEST(BallEffects, CaptureSwitchAndTheInPlayMask)
{
    std::vector<std::string> lines = {"ci = BallCaptureInterface('CI')", "ci.connect('ballCaptured', probe, 'bool')"};
    for (int i = 0; i < 4; ++i) {
        const std::string id = "b" + std::to_string(i);
        lines.push_back(id + " = Ball('" + id + "')");
        lines.push_back(id + ".Geometry = 'ball.qvm'");
    }
    BallTable t(lines);
    EXPECT_EQ(t.host->inPlayBallMask, 0xFu);
    t.slot("ci", "setCaptured", Qv::s64(3));
    t.slot("ci", "getCaptured", Qv::s64(3));
    EXPECT_EQ(t.probe().bools, std::vector<bool>{true});
    // Capturing ball 3 clears bit 3: 15 - 8 = 7. Releasing it sets the bit again.
    EXPECT_EQ(t.host->inPlayBallMask, 0x7u);
    EXPECT_EQ(t.physics("b3").m_captured, 1);
    t.slot("ci", "unSetCaptured", Qv::s64(3));
    EXPECT_EQ(t.host->inPlayBallMask, 0xFu);
    // Index 40 has no ball, so no signal is sent and the probe still holds only the one earlier
    // answer.
    t.slot("ci", "getCaptured", Qv::s64(40));
    EXPECT_EQ(t.probe().bools.size(), 1u);
}

TEST(TelemetryHub, ASubscriberBeforeAnyTableHearsLaterTables)
{
    int outs = 0;
    hosttest::EventCounter counter{&outs};
    PlatformLib::EventHandler<void()> handler;
    // Registered while no table exists. The counter is declared before the handler and so outlives
    // it, which matters because the delegate keeps a pointer to the counter.
    handler.Register(TelemetryHandler::Get()->ballOut,
                     Qv::Delegate<void()>::create<&hosttest::EventCounter::Fire>(&counter));
    // Each pass builds and destroys a table. Two counted events mean that the subscription
    // survived the first teardown and was not doubled by the second table.
    for (int table = 0; table < 2; ++table) {
        BallTable t({"b = Ball('B')", "b.Geometry = 'ball.qvm'"});
        TelemetryHandler::Get()->ballOut.Trigger();
    }
    EXPECT_EQ(outs, 2);
    EXPECT_EQ(TelemetryHandler::Get(), TelemetryHandler::Get());
}

TEST(BallTypes, TheBallClassesPresentRegisterInTheirPlace)
{
    zztest::TableFolder folder;
    FRTable host(&folder.info(), 0, WYNTweaks(), 13, 0, -1);
    // All 36 ball classes, in the order of the ball type list.
    const std::vector<std::string> present = {
        "HotSeatHandler", "BalloutBase", "Ballout", "OwnedBallout", "RawVelocityController", "BallMoverNG",
        "BallMover", "Porszivo", "DBG_BallMover", "Explosion", "SlowBox", "ArcadeFX", "Ball",
        "PendulumBallConstraint", "DistanceMeter", "BallCollisionParameters", "BallCaptureInterface",
        "AttachBallToSpline", "ShadowBox", "VapourTail", "DebugLastLaunched", "LauncherBase",
        "PlungerLauncher", "PlungerLauncer_preNG", "Launcher", "BallSaverBase", "BallSaver", "BallSaverNG",
        "ExtraBallHandler", "ScoreDisplaySetup", "BallManager", "BallManagerInterface", "Ranking",
        "WackySpeedKeeper", "BallInformator", "DirectionalSpeed"};
    std::vector<std::string> listed;
    // Walks the type list in its own order and keeps the expected names, so the comparison checks
    // their relative order. Other names in the list are ignored, while a missing, repeated or
    // moved ball class makes it fail.
    for (const char* name : kBallTypeNames) {
        for (const std::string& p : present)
            if (p == name)
                listed.push_back(name);
    }
    EXPECT_EQ(listed, present);
    // A non-null result shows that the name is known to the class registry. The objects may share
    // the ID "x", since only their creation is tested.
    for (const std::string& name : present)
        EXPECT_NE(host.AddObject(name.c_str(), "x", "x", false), nullptr) << name;
    FRObjectPVPSlowBox slowBox;
    FRObjectPVPFRBall ball;
    const FRStr definition = slowBox.GetDefinition(0);
    EXPECT_EQ(std::string(definition.GetText(), definition.GetLength()), "ObjectSelector(SlowBox,True)");
    EXPECT_EQ(std::string(ball.GetSignature().GetText(), ball.GetSignature().GetLength()), "Ball");
}

TEST(BallTypes, DotmatrixPositionsParseByLabel)
{
    FRDotmatrixPositionPVP provider;
    // The value is the place of the label in the list, counted from 0: TopLeft, TopCenter,
    // TopRight, BottomLeft gives 3. There is no BottomCenter, so the bottom row has only two
    // entries.
    EXPECT_EQ(provider.ParseValue(nullptr, Qv::PureString("BottomLeft")), 3);
    EXPECT_FALSE(provider.HasError());
    // Only a whole label matches. A mere beginning such as "Bottom" gives INT_MIN and an error
    // text that lists the valid labels.
    EXPECT_EQ(provider.ParseValue(nullptr, Qv::PureString("Bottom")), INT_MIN);
    ASSERT_TRUE(provider.HasError());
    const FRStr& error = provider.GetErrorText();
    EXPECT_EQ(std::string(error.GetText(), error.GetLength()),
              "Invalid enum value : Bottom\nEnum definition:\nStringListProvider([\"TopLeft\", \"TopCenter\", "
              "\"TopRight\", \"BottomLeft\", \"BottomRight\"])");
}

TEST(BallTypes, AnIntegerEnumerationIsStoredInOneSignedByte)
{
    FRIntEnumPVP provider;
    RCOReference<DataBuffer> buffer(new DataBuffer(16));
    DataBufferIOHandler out(buffer);
    // Only the low byte is kept: 300 - 256 = 44. The second value shows that each entry takes
    // exactly one byte and that the byte is read back with its sign, since -2 is stored as 254.
    provider.SaveValue(out, 300, 44);
    provider.SaveValue(out, -2, 44);
    DataBufferIOHandler in(buffer);
    int value = 0;
    provider.LoadValue(nullptr, in, value, 44);
    EXPECT_EQ(value, 44);
    provider.LoadValue(nullptr, in, value, 44);
    EXPECT_EQ(value, -2);
}

TEST(BallTypes, BalloutsAreOrderedByPriorityHigherFirst)
{
    struct Out {
        int priority;
        int id;
    };
    auto priority = [](Out* o) { return o->priority; };
    Out a{1, 1}, b{5, 2}, c{5, 3};
    Qv::DynamicArray<Out*> outs;
    for (Out* o : {&a, &b, &c})
        outs.add(o);
    SortBalloutsByPriority(outs, priority);
    // b and c share priority 5 and keep the order in which they were added.
    EXPECT_EQ(outs[0]->id, 2);
    EXPECT_EQ(outs[1]->id, 3);
    EXPECT_EQ(outs[2]->id, 1);
    // A longer list: the quick sort, higher first.
    std::vector<Out> many;
    // (i * 7) % 10 gives 0, 7, 4, 1, 8, 5, 2, 9, 6, 3: ten different priorities in mixed order, so
    // no ties arise.
    for (int i = 0; i < 10; ++i)
        many.push_back({(i * 7) % 10, i});
    // Pointers are taken only now that the vector is full; growing it could move its elements and
    // leave earlier pointers dangling.
    Qv::DynamicArray<Out*> long_;
    for (Out& o : many)
        long_.add(&o);
    SortBalloutsByPriority(long_, priority);
    for (int i = 0; i + 1 < 10; ++i)
        EXPECT_GE(long_[i]->priority, long_[i + 1]->priority);
}

TEST(LogicBalls, TheSampleTablesBallsStandOnItsBallModel)
{
    hosttest::SampleTableHost sample;
    FRTable& host = *sample.host;
    const Physics::Scene& scene = *host.GetScene();
    // Must stop the test on failure, because the loop below indexes three balls.
    ASSERT_EQ(scene.m_balls.getCount(), 3);
    for (int i = 0; i < 3; ++i) {
        FRBall* ball = host.GetBall(i);
        ASSERT_NE(ball, nullptr);
        EXPECT_EQ(ball->physicsBall, scene.m_balls[i]);
        EXPECT_EQ(scene.m_balls[i]->m_maskBit, 1u << i);
        EXPECT_EQ(scene.m_balls[i]->m_active, 0);
        EXPECT_FLOAT_EQ(scene.m_balls[i]->m_linearDamping[1], 0.05f);
    }
    EXPECT_FLOAT_EQ(scene.m_ballPairs[0].restitution, 0.85f);
}

// The stuck-ball barrier on a table host: a still ball escaped after its
// time-out (and again a frame and a time-out later) with its reports, the
// places and states that keep a ball legal, the aura, a new time-out for a
// running timer, a creeping ball, and the timer reset by ball index.
//
// The frames run the table's logic step only: the balls stay where the test
// puts them, and the test sets the sensors' masks and the bodies' contacts
// as the physics would leave them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CFrond/Common/Nodes/Timer.h"
#include "CFrond/WYN/Arm.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/TelemetryHandler.h"
#include "CFrond/WYN/Balls/Launcher.h"
#include "CFrond/WYN/Collider.h"
#include "CFrond/WYN/ObjectMover.h"
#include "CFrond/WYN/Host/PictureSequence.h"
#include "CFrond/WYN/Sensor.h"
#include "CFrond/WYN/Balls/StickBarrier.h"
#include "Physics/ball.h"
#include "Physics/collider.h"
#include "Physics/flipper.h"
#include "Physics/sensor.h"
#include "bigyo.h"
#include "hosttest.h"
#include "support/logic/logicengine.h"
#include "support/logic/logictext.h"
#include "support/table/hosttable.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Records the ball-search events of the telemetry hub.
struct SearchRecorder {
    std::vector<Qv::Vector3_float> positions;
    void Heard(Qv::Vector3_float p) { positions.push_back(p); }
};

// Two balls, a legal sensor "legal", an aura "aura", a flipper, a
// stick-checking collider "guard" and a plain one "wall"; the barrier with
// a time-out of one second and probes on its and the ball manager's and
// launcher's signals.
struct BarrierTable {
    zztest::TableFolder folder;
    std::unique_ptr<FRTable> host;
    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};
    SearchRecorder searches;
    PlatformLib::EventHandler<void(Qv::Vector3_float)> searchHandler;
    long long frame = 0;

    explicit BarrierTable(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> lines = {
            "bm = BallManager('BallManager')", "sb = ScoreBoard('ScoreBoard')",
            "la = PlungerLauncher('Launcher')", "st = StickBarrier('StickBarrier')",
            "st.stickTimeOut = 1.0",
            "legal = PolySensor('Legal')", "legal.Geometry = 'legal'",
            "aura = PolySensor('Aura')", "aura.Geometry = 'aura'",
            "st.LegalSensor_2 = legal", "st.Aura = aura",
            "fl = Arm('Flipper')", "fl.geometry = 'flipper'",
            "guard = Collider('Guard')", "guard.geometry = 'guard'", "guard.include_StickChecking = True",
            "wall = Collider('Wall')", "wall.geometry = 'wall'",
            "b0 = Ball('B0')", "b0.index = 0", "b0.Geometry = 'ball.qvm'",
            "b1 = Ball('B1')", "b1.index = 1", "b1.Geometry = 'ball.qvm'",
            "pe = LogicProbe('Escaped')", "st.connect('Escaped', pe, 'int')",
            "ph = LogicProbe('hideBall')", "bm.connect('hideBall', ph, 'int')",
            "pl = LogicProbe('autoLaunchNeed')", "la.connect('autoLaunchNeed', pl, 'void')",
        };
        lines.insert(lines.end(), extra.begin(), extra.end());
        folder.addLogic("game/FR", "skeleton_00.py", lines);
        host = hosttest::hostWithModels(folder,
                                        {{"gfx/table.qvm", "node playfieldTopLeft at -0.26 0 -0.5\n"
                                                           "node playfieldBottomRight at 0.26 0 0.5\n"
                                                           "shape-sphere legal 0.05 at 0.2 0 0.45 physics 1\n"
                                                           "shape-sphere aura 0.9 at 0 0 0 physics 1\n"
                                                           "shape-sphere flipper 0.03 at -0.1 0 0.3 physics 2\n"
                                                           "shape-sphere guard 0.03 at 0.1 0 0.3 physics 2\n"
                                                           "shape-sphere wall 0.03 at 0.1 0 -0.3 physics 2\n"},
                                         {"gfx/score.qvm", "node Text00\n"},
                                         {"gfx/ball.qvm", "node ball\n"}});
        searchHandler.Register(TelemetryHandler::Get()->ballSearch,
                               Qv::Delegate<void(Qv::Vector3_float)>::create<&SearchRecorder::Heard>(&searches));
        // The first frame starts the table (its reset).
        host->ProcessCoreFR(kFrame);
        EXPECT_EQ(host->GetTime(), 0.0f);
        put(0, {0.1f, 0.0135f, 0.2f});
        put(1, {-0.1f, 0.0135f, -0.2f});
        // Both balls inside the aura.
        masks("aura", 3u, 3u);
        log.clear();
    }
    ~BarrierTable() { host->Shutdown(); }

    template<class T>
    T* node(const char* id)
    {
        return static_cast<T*>(host->FindObjectByShortID(id));
    }
    StickBarrier& barrier() { return *node<StickBarrier>("st"); }
    Physics::Ball& ball(int i) { return *host->GetBall(i)->physicsBall; }
    void put(int i, Qv::Point3_float p) { ball(i).m_position = p; }
    void masks(const char* id, Qv::u32 previous, Qv::u32 current)
    {
        auto* physics = static_cast<Physics::Sensor*>(node<FRSensor>(id)->GetPhysicsSensor());
        ASSERT_NE(physics, nullptr) << id;
        physics->m_previousMask = previous;
        physics->m_currentMask = current;
    }
    // A contact of ball i listed on the body for the frames that follow.
    static void touch(Physics::RigidBodyBase* body, Physics::Ball& ball)
    {
        ASSERT_NE(body, nullptr);
        Physics::Contact contact;
        contact.ball = &ball;
        contact.body = body;
        body->m_contacts.add(contact);
    }
    // Logic steps for the seconds; the frames in which ball i was escaped.
    std::vector<long long> run(float seconds, int i = 0)
    {
        std::vector<long long> escapes;
        const int frames = int(seconds * 60.0f + 0.5f);
        for (int f = 0; f < frames; ++f) {
            ++frame;
            log.clear();
            host->ProcessCoreFR(kFrame);
            for (const auto& e : log.entries()) {
                if (e.node == "Escaped" && e.value == std::to_string(i))
                    escapes.push_back(frame);
            }
            if (!escapes.empty() && escapes.back() == frame)
                lastEscapeSummary = zztest::nodeSummary(log);
        }
        return escapes;
    }
    std::string lastEscapeSummary;
};

} // namespace

TEST(StickBarrier, AStillBallIsEscapedAfterItsTimeOutAndAgainAFrameAndATimeOutLater)
{
    BarrierTable t;
    EXPECT_EQ(t.barrier().GetTimerCount(), 2);
    ASSERT_NE(t.barrier().GetTimer(1), nullptr);
    EXPECT_EQ(t.host->FindObjectByID("StickBarrier_BallStickTimer1"), t.barrier().GetTimer(1));

    // The smoothed position needs some frames to settle; then one second.
    const std::vector<long long> escapes = t.run(3.0f);
    ASSERT_EQ(escapes.size(), 2u);
    EXPECT_GT(escapes[0], 60);
    EXPECT_LT(escapes[0], 100);
    EXPECT_NEAR(double(escapes[1] - escapes[0]), 61.0, 1.0);
    // Ball 1 stood still too, and was escaped in the same frames.
    EXPECT_EQ(t.lastEscapeSummary,
              "Escaped(0), hideBall(0), autoLaunchNeed(), Escaped(1), hideBall(1), autoLaunchNeed()");
    // The hub heard four searches at the balls.
    ASSERT_EQ(t.searches.positions.size(), 4u);
    EXPECT_FLOAT_EQ(t.searches.positions[0].x, 0.1f);
    EXPECT_FLOAT_EQ(t.searches.positions[0].z, 0.2f);
}

TEST(StickBarrier, WithoutAutoEscapeHandleOnlyEscapedIsFired)
{
    BarrierTable t({"st.autoEscapeHandle = False"});
    ASSERT_EQ(t.run(2.0f).size(), 1u);
    EXPECT_EQ(t.lastEscapeSummary, "Escaped(0), Escaped(1)");
}

TEST(StickBarrier, LegalPlacesAndStatesKeepAStillBallFromBeingEscaped)
{
    struct Case {
        const char* what;
        void (*setUp)(BarrierTable& t);
        bool escaped;
    };
    const Case cases[] = {
        {"in a legal sensor", [](BarrierTable& t) { t.masks("legal", 1u, 1u); }, false},
        {"on the flipper",
         [](BarrierTable& t) { BarrierTable::touch(t.node<FRArm>("fl")->GetBody(), t.ball(0)); }, false},
        {"on a stick-checking collider",
         [](BarrierTable& t) { BarrierTable::touch(t.node<FRCollider>("guard")->GetBody(), t.ball(0)); }, false},
        {"on a plain collider",
         [](BarrierTable& t) { BarrierTable::touch(t.node<FRCollider>("wall")->GetBody(), t.ball(0)); }, true},
        {"captured", [](BarrierTable& t) { t.host->GetBall(0)->BallCaptured(true); }, false},
        {"out of physics", [](BarrierTable& t) { t.host->GetBall(0)->Onphysics(false); }, false},
        {"another ball in the legal sensor", [](BarrierTable& t) { t.masks("legal", 2u, 2u); }, true},
    };
    for (const Case& c : cases) {
        BarrierTable t;
        c.setUp(t);
        EXPECT_EQ(t.run(3.0f).size(), c.escaped ? 2u : 0u) << c.what;
    }
}

TEST(StickBarrier, ALegalBallsArmedTimerIsCancelled)
{
    BarrierTable t;
    t.run(1.0f);
    Timer* timer = t.barrier().GetTimer(0);
    ASSERT_NE(timer->GetAlarmTime(), 0.0f);
    t.masks("legal", 1u, 1u);
    t.run(kFrame);
    EXPECT_EQ(timer->GetAlarmTime(), 0.0f);
    EXPECT_EQ(t.barrier().GetLegalMask(), 1u);
    EXPECT_TRUE(t.run(3.0f).empty());
}

TEST(StickBarrier, LeavingTheAuraEscapesAtOnceUnlessOutOfPhysics)
{
    BarrierTable t;
    t.run(0.1f);
    t.masks("aura", 3u, 2u);
    const long long next = t.frame + 1;
    EXPECT_EQ(t.run(kFrame), std::vector<long long>{next});
    // The ball left; the masks of the next frame no longer say so.
    t.masks("aura", 2u, 2u);
    EXPECT_TRUE(t.run(kFrame).empty());
    t.host->GetBall(1)->Onphysics(false);
    t.masks("aura", 2u, 0u);
    EXPECT_TRUE(t.run(kFrame, 1).empty());
}

TEST(StickBarrier, ANewTimeOutRestartsARunningTimer)
{
    BarrierTable t({"st.stickTimeOut = 10.0"});
    t.run(1.0f);
    Timer* timer = t.barrier().GetTimer(0);
    ASSERT_TRUE(timer->GetProcessEnabledRef());
    // Run on until five seconds are left.
    while (timer->Remaining() > 5.0f)
        ASSERT_TRUE(t.run(kFrame).empty());
    const float two = 2.0f;
    ASSERT_TRUE(hosttest::callSlot(*t.host, "st", "setStickTimeout", const_cast<float*>(&two)));
    EXPECT_FLOAT_EQ(t.barrier().stickTimeOut, 2.0f);
    const long long start = t.frame;
    const std::vector<long long> escapes = t.run(3.0f);
    ASSERT_EQ(escapes.size(), 1u);
    EXPECT_NEAR(double(escapes[0] - start), 120.0, 1.0);
}

TEST(StickBarrier, ABallCreepingAMillimetreAFrameIsNeverEscaped)
{
    BarrierTable t;
    for (int f = 0; f < 300; ++f) {
        t.put(0, {0.1f, 0.0135f, 0.2f - 0.001f * float(f)});
        ASSERT_TRUE(t.run(kFrame).empty()) << f;
    }
}

TEST(StickBarrier, TheTimerResetByBallIndexCancelsOnlyKnownBalls)
{
    BarrierTable t;
    t.run(1.0f);
    ASSERT_NE(t.barrier().GetTimer(0)->GetAlarmTime(), 0.0f);
    for (const Qv::s64 ball : {Qv::s64(-1), Qv::s64(2), Qv::s64(1000)}) {
        Qv::s64 value = ball;
        ASSERT_TRUE(hosttest::callSlot(*t.host, "st", "resetBallStickTimer", &value));
    }
    EXPECT_NE(t.barrier().GetTimer(0)->GetAlarmTime(), 0.0f);
    Qv::s64 zero = 0;
    ASSERT_TRUE(hosttest::callSlot(*t.host, "st", "resetBallStickTimer", &zero));
    EXPECT_EQ(t.barrier().GetTimer(0)->GetAlarmTime(), 0.0f);
}

TEST(StickBarrier, ABallRegisteredLaterGetsItsTimerOnItsFirstFrame)
{
    BarrierTable t;
    auto* late = static_cast<FRBall*>(t.host->AddObject("Ball", "b2", "B2", false));
    ASSERT_NE(late, nullptr);
    late->index = 2;
    late->Geometry = FRStr::Ref("ball.qvm");
    late->InitializeGeometry();
    late->Initialize();
    ASSERT_NE(late->physicsBall, nullptr);
    late->physicsBall->m_position = {0.0f, 0.0135f, 0.3f};
    EXPECT_EQ(t.barrier().GetTimerCount(), 2);
    EXPECT_EQ(t.run(2.0f, 2).size(), 1u);
    EXPECT_EQ(t.barrier().GetTimerCount(), 3);
}

TEST(StickBarrier, TheSampleTablesWatchMarkerAndPicturesStandOnItsModel)
{
    hosttest::SampleTableHost sample;
    FRTable& host = *sample.host;
    host.PostInitialize();
    ASSERT_NE(host.stickBarrier, nullptr);
    EXPECT_NE(host.stickBarrier->Aura, nullptr);
    EXPECT_NE(host.stickBarrier->LegalSensor_1, nullptr);
    EXPECT_NE(host.stickBarrier->LegalSensor_2, nullptr);
    EXPECT_NE(host.stickBarrier->LegalSensor_3, nullptr);
    EXPECT_EQ(host.stickBarrier->GetTimerCount(), 3);
    auto* pictures = static_cast<BigyoManager*>(host.FindObjectByShortID("pictures"));
    ASSERT_NE(pictures, nullptr);
    ASSERT_NE(pictures->GetGadget(), nullptr);
    const Bigyo& gadget = *pictures->GetGadget();
    EXPECT_NE(gadget.table, nullptr);
    ASSERT_EQ(gadget.geometries.getCount(), 1);
    ASSERT_EQ(gadget.geometries[0].parts.getCount(), 4);
    for (const Bigyo::Node& part : gadget.geometries[0].parts)
        EXPECT_NE(part.space, nullptr);
    ASSERT_EQ(gadget.geometries[0].foregrounds.getCount(), 4);
    // The pictures are the table's files (the program's loading reads them).
    for (const Bigyo::Picture& picture : gadget.geometries[0].foregrounds)
        EXPECT_GE(picture.slot, 0);
    auto* marker = static_cast<ObjectMover*>(host.FindObjectByShortID("marker"));
    ASSERT_NE(marker, nullptr);
    EXPECT_NE(marker->GetObjectNode(), nullptr);
    EXPECT_NE(static_cast<ObjectShower*>(host.FindObjectByShortID("arrow"))->GetNode(), nullptr);

    // The first frame starts the game; a ball that then leaves the aura is
    // taken off, and served again into the ball house with a launch asked
    // for.
    const float dt = 1.0f / 60.0f;
    host.Process(dt);
    auto* launcher = host.GetSingleton<LauncherBase>("LauncherBase");
    ASSERT_NE(launcher, nullptr);
    const int requests = launcher->launchReq;
    Physics::Ball& ball = *host.GetBall(0)->physicsBall;
    bool on = true;
    ASSERT_TRUE(hosttest::callSlot(host, "ball0", "physics", &on));
    ball.m_position = {0.0f, 0.0135f, 0.0f};
    host.Process(dt);
    ASSERT_EQ(ball.m_active, 1);
    ball.m_position = {0.0f, 0.0135f, 2.0f};
    ball.m_velocity = {0.0f, 0.0f, 0.0f};
    host.Process(dt);
    EXPECT_EQ(ball.m_active, 1);
    EXPECT_NEAR(ball.m_position.z, 0.47f, 1e-3f);
    EXPECT_GT(launcher->launchReq, requests);
}

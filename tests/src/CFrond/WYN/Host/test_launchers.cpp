// Launchers and ball movers on a table host: the plunger hand-shake and its
// request count, the older plunger's saver signal, the kicker's lane and
// roll-back handling with its timer, the last launched ball; the movers'
// teleports and launches, the debug mover's centimetres and the raw velocity
// of a collider body.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CFrond/Common/Nodes/Timer.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallMover.h"
#include "CFrond/WYN/Balls/BallSaver.h"
#include "CFrond/WYN/Balls/BallTypes.h"
#include "CFrond/WYN/Balls/Launcher.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/Sensor.h"
#include "Physics/ball.h"
#include "Physics/collider.h"
#include "Physics/sensor.h"
#include "CFrond/WYN/Input/controller.h"
#include "hosttest.h"
#include "support/logcapture.h"
#include "support/logic/logicengine.h"
#include "support/logic/logictext.h"
#include "support/table/hosttable.h"

namespace {

// A table whose model has a launch node "shot" (x axis along the world's
// x), a node "up" turned a quarter about y (x axis along -z), a node "flat"
// without an x axis, the sensors "house" and "lane", and a collider shape
// "belt" turned like "up"; with balls of a plain ball model.
struct LaunchTable {
    // The order of these members matters. The scope is built from the log, so the log must come
    // before it, and the folder comes first so that it outlives the host that was built from it.
    // All four exist before the constructor body runs, so the log is already in place when the
    // logic lines are loaded.
    zztest::TableFolder folder;
    std::unique_ptr<FRTable> host;
    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};

    explicit LaunchTable(const std::vector<std::string>& lines)
    {
        folder.addLogic("game/FR", "skeleton_00.py", lines);
        host = hosttest::hostWithModels(folder,
                                        {{"gfx/table.qvm", "node playfieldTopLeft at -0.26 0 -0.5\n"
                                                           "node playfieldBottomRight at 0.26 0 0.5\n"
                                                           "node shot at 0.2 0.0135 0.4\n"
                                                           "node up at 0 0.0135 0 rotate 0 90 0\n"
                                                           "node flat at 0 0.0135 0 scale 0 1 1\n"
                                                           "shape-sphere house 0.05 at 0.2 0 0.45 physics 1\n"
                                                           "shape-sphere lane 0.05 at 0.2 0 0.2 physics 1\n"
                                                           "shape-sphere belt 0.03 at -0.1 0 0 rotate 0 90 0 "
                                                           "physics 2\n"},
                                         {"gfx/score.qvm", "node Text00\n"},
                                         {"gfx/ball.qvm", "node ball\n"}});
    }
    // The destructor body runs before any member is destroyed, so the folder, the log and the
    // probe scope are all still alive while the host shuts down.
    ~LaunchTable() { host->Shutdown(); }

    // The cast is unchecked: T must be the class, or a base of the class, that the logic line
    // created under this id.
    template<class T>
    T* node(const char* id)
    {
        return static_cast<T*>(host->FindObjectByShortID(id));
    }
    // T is deduced from the argument and the slot receives a pointer to it, so callers spell the
    // type out, as in Qv::s64(1) or 5.0f. A plain 1 would hand over an int. The assertion leaves
    // this helper only; the calling test records the failure and carries on.
    template<class T>
    void slot(const char* id, const char* name, T value)
    {
        ASSERT_TRUE(hosttest::callSlot(*host, id, name, &value)) << id << " " << name;
    }
    // Slots without an argument still get the address of a zero, not a null pointer.
    void slot(const char* id, const char* name) { slot(id, name, Qv::s64(0)); }
    // The sensor's masks of the last and this frame, as the physics leaves
    // them.
    void sensor(const char* id, Qv::u32 previous, Qv::u32 current)
    {
        // The masks hold one bit per ball: 0x3 is two balls. The pair of frames gives the edge:
        // 0x1 then 0x0 is a ball leaving, 0x0 then 0x1 one arriving, and 0x1 twice one that stays.
        auto* physics = static_cast<Physics::Sensor*>(node<FRSensor>(id)->GetPhysicsSensor());
        ASSERT_NE(physics, nullptr) << id;
        physics->m_previousMask = previous;
        physics->m_currentMask = current;
    }
    // The names of the probes that heard a signal since the last call.
    std::string heard()
    {
        const std::string s = zztest::nodeSummary(log);
        log.clear();
        return s;
    }
    // The physics ball is dereferenced unchecked, so the id must belong to a ball that has one.
    Physics::Ball& ball(const char* id) { return *node<FRBall>(id)->physicsBall; }
};

// Probes on the launcher's signals, named after them.
std::vector<std::string> probed(const std::string& launcher, const std::vector<std::string>& signals)
{
    // For launcher "la" and signal "AutoLaunch" the two lines read p_AutoLaunch =
    // LogicProbe('AutoLaunch') and la.connect('AutoLaunch', p_AutoLaunch, 'bool'). That signal
    // alone carries a value, so it is heard as "AutoLaunch(true)" while the others show empty
    // brackets.
    std::vector<std::string> lines;
    for (const std::string& s : signals) {
        lines.push_back("p_" + s + " = LogicProbe('" + s + "')");
        lines.push_back(launcher + ".connect('" + s + "', p_" + s + ", '" +
                        (s == "AutoLaunch" ? "bool" : "void") + "')");
    }
    return lines;
}

// The type is the logic class name, so both plunger classes run on the same table and can be
// compared signal for signal. The house line comes before the launcher because the launcher's
// ballHouse refers to it.
std::vector<std::string> plungerTable(const std::string& type)
{
    std::vector<std::string> lines = {"house = PolySensor('House')", "house.Geometry = 'house'",
                                      "la = " + type + "('Plunger')", "la.ballHouse = house"};
    const std::vector<std::string> probes =
        probed("la", {"prepareBall", "AutoLaunch", "autoLaunchNeed", "maunualLaunchNeed"});
    lines.insert(lines.end(), probes.begin(), probes.end());
    return lines;
}

// Unlike the plunger, the kicker has a second sensor for the lane. Tests that set only the lane's
// masks leave the house empty.
std::vector<std::string> kickerTable()
{
    std::vector<std::string> lines = {"house = PolySensor('House')", "house.Geometry = 'house'",
                                      "lane = PolySensor('Lane')",   "lane.Geometry = 'lane'",
                                      "k = Launcher('Kicker')",      "k.ballHouse = house",
                                      "k.ballin_sensor = lane",      "k.launchTimeOut = 0.5"};
    const std::vector<std::string> probes = probed("k", {"launch", "ballLaunchedManualy", "startBallCam"});
    lines.insert(lines.end(), probes.begin(), probes.end());
    return lines;
}

} // namespace

TEST(Launchers, TheirClassesRegisterInTheirPlaceWithSignalsByPosition)
{
    const std::vector<std::string> present = {"RawVelocityController", "BallMoverNG", "BallMover", "DBG_BallMover",
                                              "DebugLastLaunched",     "LauncherBase", "PlungerLauncher",
                                              "PlungerLauncer_preNG",  "Launcher"};
    // Walking the full name list and keeping the expected names tests their relative order as well
    // as their presence. Other classes may stand between them, but a missing, moved or doubled
    // name makes the lists differ.
    std::vector<std::string> listed;
    for (const char* name : kBallTypeNames) {
        for (const std::string& p : present)
            if (p == name)
                listed.push_back(name);
    }
    EXPECT_EQ(listed, present);
    PlungerLauncer_preNG::GetDescStatic();
    Launcher::GetDescStatic();
    // The base class emits by position and not by name, so the order in which a subclass declares
    // its signals is part of its contract: inserting one in front would make the base class fire
    // the wrong signal.
    EXPECT_EQ(PlungerLauncher::s_prepareBall, LauncherBase::kPrepareSignal);
    EXPECT_EQ(PlungerLauncher::s_AutoLaunch, LauncherBase::kAutoLaunchStateSignal);
    EXPECT_EQ(PlungerLauncher::s_autoLaunchNeed, LauncherBase::kAutoLaunchNeedSignal);
    EXPECT_EQ(PlungerLauncher::s_maunualLaunchNeed, LauncherBase::kManualLaunchNeedSignal);
    // The older plunger's extra signal follows the four shared ones, at position 4, so it shifts
    // none of them.
    EXPECT_EQ(PlungerLauncer_preNG::s_startBallSaverAfterLaunch, 4);
    // The kicker fills the same positions with other signals, so a base class call on a kicker
    // reaches whatever stands there, as TheKickersButtonAndItsPositions shows.
    EXPECT_EQ(Launcher::s_launch, 0);
    EXPECT_EQ(Launcher::s_ballLaunchedManualy, 1);
    EXPECT_EQ(Launcher::s_startBallCam, 2);
}

TEST(Launchers, TwoAutomaticLaunchesRunTwoHandShakes)
{
    LaunchTable t(plungerTable("PlungerLauncher"));
    auto* la = t.node<PlungerLauncher>("la");
    EXPECT_EQ(la->GetDesc()->m_AutoDumpOrder, 1);
    // Requests are counted, not merged: two calls before any frame give launchReq 2, and each
    // completed launch takes one off.
    t.slot("la", "launchAuto");
    t.slot("la", "launchAuto");
    EXPECT_TRUE(la->AutoLaunch);
    EXPECT_EQ(la->launchReq, 2);
    // Nothing in the house: no ball is asked for.
    la->Process(1.0f / 60.0f);
    EXPECT_EQ(t.heard(), "");
    t.sensor("house", 0x3, 0x3);
    EXPECT_EQ(la->BallsInHouse(), 2);
    la->Process(1.0f / 60.0f);
    // State 1 means a ball has been asked for and not yet reported. While it lasts, further frames
    // emit nothing, so one request cannot ask for two balls.
    EXPECT_EQ(t.heard(), "prepareBall()");
    EXPECT_EQ(la->LaunchSequenceInitiated, 1);
    la->Process(1.0f / 60.0f);
    EXPECT_EQ(t.heard(), "");
    // The answers must come in this order: ballPrepared moves state 1 to 2, then ballLaunched
    // returns it to 0 and lowers the count from 2 to 1. The request left over makes the next frame
    // ask again without a new launchAuto.
    t.slot("la", "ballPrepared");
    EXPECT_EQ(la->LaunchSequenceInitiated, 2);
    t.slot("la", "ballLaunched");
    EXPECT_EQ(la->LaunchSequenceInitiated, 0);
    EXPECT_EQ(la->launchReq, 1);
    la->Process(1.0f / 60.0f);
    EXPECT_EQ(t.heard(), "prepareBall()");
    t.slot("la", "getAutoLaunch");
    EXPECT_EQ(t.heard(), "AutoLaunch(true)");
    // The ball manager's interface asks through positions 2 and 3.
    la->EmitAutoLaunchNeed();
    la->EmitManualLaunchNeed();
    EXPECT_EQ(t.heard(), "autoLaunchNeed(), maunualLaunchNeed()");
}

TEST(Launchers, RequestsStayWithinNoneToFive)
{
    LaunchTable t(plungerTable("PlungerLauncher"));
    auto* la = t.node<PlungerLauncher>("la");
    // Seven requests are made to pass the limit: the count stops at 5 and the last two are
    // dropped.
    for (int i = 0; i < 7; ++i)
        t.slot("la", "launchManual");
    EXPECT_EQ(la->launchReq, 5);
    EXPECT_FALSE(la->AutoLaunch);
    // From zero, a reported launch must not take the count to -1.
    la->launchReq = 0;
    t.slot("la", "ballLaunched");
    EXPECT_EQ(la->launchReq, 0);
    // Prepared in state 0 is ignored.
    t.slot("la", "ballPrepared");
    EXPECT_EQ(la->LaunchSequenceInitiated, 0);
    // The host's soft reset adds one.
    la->IncLaunchReq();
    EXPECT_EQ(la->launchReq, 1);
}

TEST(Launchers, AManualLaunchStartsTheSaverForOneSave)
{
    std::vector<std::string> lines = plungerTable("PlungerLauncher");
    lines.push_back("s = BallSaverNG('Saver')");
    lines.push_back("s.defaultTime = 7.0");
    LaunchTable t(lines);
    auto* la = t.node<PlungerLauncher>("la");
    auto* saver = t.node<BallSaverNG>("s");
    // No logic line ties the launcher to the saver; the launcher finds it on the table by itself.
    ASSERT_EQ(la->GetBallSaver(), saver);
    t.sensor("house", 0x1, 0x1);
    // An automatic launch starts no saver.
    t.slot("la", "launchAuto");
    // The hand-shake has to start with a frame, because ballPrepared is ignored while the state is
    // still 0.
    la->Process(1.0f / 60.0f);
    t.slot("la", "ballPrepared");
    t.slot("la", "ballLaunched");
    EXPECT_EQ(saver->Active, 0);
    t.slot("la", "launchManual");
    la->Process(1.0f / 60.0f);
    t.slot("la", "ballPrepared");
    t.slot("la", "ballLaunched");
    // The same sequence as the automatic one above now starts the saver, so the kind of request
    // decides. The 7 seconds are the saver's own defaultTime.
    EXPECT_EQ(saver->Active, 1);
    EXPECT_TRUE(saver->Once);
    EXPECT_NEAR(saver->RemainingTime(), 7.0f, 1e-3f);
    // The launcher runs the saver every frame: its time runs out.
    t.host->SetTime(t.host->GetTime() + 8.0f);
    t.host->ProcessQueue(static_cast<FRProcessableType>(7), 1.0f);
    la->Process(1.0f / 60.0f);
    EXPECT_EQ(saver->Active, 2);
}

TEST(Launchers, TheKickersButtonStartsTheSaverForOneSave)
{
    std::vector<std::string> lines = kickerTable();
    lines.push_back("s = BallSaver('Saver')");
    lines.push_back("s.defaultTime = 5.0");
    LaunchTable t(lines);
    auto* k = t.node<Launcher>("k");
    auto* saver = t.node<BallSaver>("s");
    // State 2 is set by hand to stand for a prepared ball, which the button needs, without going
    // through the hand-shake.
    k->LaunchSequenceInitiated = 2;
    t.slot("k", "launchButtonPressed");
    EXPECT_TRUE(saver->Once);
    EXPECT_NEAR(saver->RemainingTime(), 5.0f, 1e-3f);
    // The shot reported launched starts nothing more.
    saver->Once = false;
    t.slot("k", "ballLaunched");
    EXPECT_FALSE(saver->Once);
}

TEST(Launchers, TheOlderPlungerLeavesTheSaverToTheLogic)
{
    // The fifth signal is probed in addition to the four of plungerTable. Its lines are appended
    // because they refer to "la", which must already exist.
    std::vector<std::string> lines = plungerTable("PlungerLauncer_preNG");
    const std::vector<std::string> saver = probed("la", {"startBallSaverAfterLaunch"});
    lines.insert(lines.end(), saver.begin(), saver.end());
    LaunchTable t(lines);
    auto* la = t.node<PlungerLauncer_preNG>("la");
    t.sensor("house", 0x1, 0x1);
    t.slot("la", "launchManual");
    la->Process(1.0f / 60.0f);
    t.slot("la", "ballPrepared");
    t.slot("la", "ballLaunched");
    // Nothing is read between the steps, so the string also fixes the order: the ball is asked for
    // first and the saver signal follows the launch.
    EXPECT_EQ(t.heard(), "prepareBall(), startBallSaverAfterLaunch()");
    EXPECT_EQ(la->launchReq, 0);
    // A launch nobody asked for starts no saver.
    la->LaunchSequenceInitiated = 2;
    t.slot("la", "ballLaunched");
    EXPECT_EQ(t.heard(), "");
    EXPECT_EQ(la->LaunchSequenceInitiated, 0);
}

TEST(Launchers, AMissingBallHouseOrSaverIsLoggedOnce)
{
    // The capture starts before the table is built, because the messages are expected from
    // building it. The counts are exact, so a message repeated for the same launcher would fail.
    zztest::LogCapture capture(log_wyn);
    LaunchTable t({"la = PlungerLauncher('Plunger')", "k = Launcher('Kicker')"});
    EXPECT_EQ(capture.count("PlungerLauncher \"Plunger\""), 2) << capture.lines.size();
    EXPECT_EQ(capture.count("Launcher \"Kicker\""), 3);
    auto* la = t.node<PlungerLauncher>("la");
    EXPECT_EQ(la->GetBallSaver(), nullptr);
    EXPECT_EQ(la->BallsInHouse(), 0);
    // Without a house the ball count is 0, so the frame starts no hand-shake and state 2 has to be
    // set by hand. The reported launch then passes the absent saver and still lowers the count
    // from 1 to 0.
    t.slot("la", "launchManual");
    la->Process(1.0f / 60.0f);
    la->LaunchSequenceInitiated = 2;
    t.slot("la", "ballLaunched");
    EXPECT_EQ(la->launchReq, 0);
}

TEST(Launchers, TheKickerRelaunchesABallRollingBack)
{
    LaunchTable t(kickerTable());
    auto* k = t.node<Launcher>("k");
    Timer* timer = k->GetTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(t.host->FindObjectByShortID("Kicker._Timer"), timer);
    EXPECT_EQ(std::string(timer->GetName().GetText(), timer->GetName().GetLength()), "Kicker._Timer");
    // A second initialisation (every game) keeps the one timer.
    const int objects = t.host->GetObjectCount();
    k->Initialize();
    EXPECT_EQ(k->GetTimer(), timer);
    EXPECT_EQ(t.host->GetObjectCount(), objects);

    // A ball sitting in the lane with no request (step 2b): shot, state 2,
    // one request, the time-out running.
    t.sensor("lane", 0x1, 0x1);
    k->Process(1.0f / 60.0f);
    EXPECT_EQ(t.heard(), "launch()");
    EXPECT_EQ(k->LaunchSequenceInitiated, 2);
    EXPECT_EQ(k->launchReq, 1);
    EXPECT_GT(timer->Remaining(), 0.0f);
    // It leaves the lane after the shot (step 1): state 3.
    t.sensor("lane", 0x1, 0x0);
    k->Process(1.0f / 60.0f);
    EXPECT_EQ(k->LaunchSequenceInitiated, 3);
    // It rolls back in (step 3): shot again, automatically.
    k->AutoLaunch = false;
    t.sensor("lane", 0x0, 0x1);
    k->Process(1.0f / 60.0f);
    EXPECT_EQ(t.heard(), "launch()");
    EXPECT_TRUE(k->AutoLaunch);
    EXPECT_EQ(k->launchReq, 1);
    // The time-out alarms with the lane empty: back to idle.
    t.sensor("lane", 0x0, 0x0);
    // The state is set again because the relaunch may have changed it. An alarm delta of 0 is due
    // at once, so one second on the clock and a run of the queue are enough to raise the alarm,
    // which the next frame of the kicker then handles.
    k->LaunchSequenceInitiated = 3;
    timer->OnsetAlarmDelta(0.0f);
    t.host->SetTime(t.host->GetTime() + 1.0f);
    t.host->ProcessQueue(static_cast<FRProcessableType>(7), 1.0f);
    ASSERT_TRUE(timer->IsAlarmed());
    k->Process(1.0f / 60.0f);
    EXPECT_EQ(k->LaunchSequenceInitiated, 0);
    t.slot("k", "ballLaunched");
    EXPECT_EQ(k->launchReq, 0);
    // This covers the time-out as well as ballLaunched, since the log was last read after the
    // relaunch: giving up on an empty lane fires no shot.
    EXPECT_EQ(t.heard(), "");
}

TEST(Launchers, TheKickersButtonAndItsPositions)
{
    LaunchTable t(kickerTable());
    auto* k = t.node<Launcher>("k");
    // "getAutoLaunch" reaches position 1, "ballLaunchedManualy"; position 2
    // is "startBallCam", position 3 nothing.
    t.slot("k", "getAutoLaunch");
    k->EmitAutoLaunchNeed();
    k->EmitManualLaunchNeed();
    // Three calls give two signals, as the last of them addresses a position the kicker does not
    // have.
    EXPECT_EQ(t.heard(), "ballLaunchedManualy(), startBallCam()");
    // The button counts only with a prepared ball.
    t.slot("k", "launchButtonPressed");
    EXPECT_EQ(t.heard(), "");
    t.slot("k", "launchManual");
    // State 1 is set by hand in place of a frame with a ball in the house. With the manual
    // request, ballPrepared only starts the camera and waits; the shot comes with the button.
    k->LaunchSequenceInitiated = 1;
    t.slot("k", "ballPrepared");
    EXPECT_EQ(t.heard(), "startBallCam()");
    t.slot("k", "launchButtonPressed");
    EXPECT_EQ(t.heard(), "launch(), ballLaunchedManualy()");
    // Prepared and automatic: shot at once.
    t.slot("k", "launchAuto");
    t.slot("k", "ballPrepared");
    EXPECT_EQ(t.heard(), "launch()");
}

TEST(Launchers, TheLastLaunchedBallIsOnePerTable)
{
    LaunchTable t({"a = DebugLastLaunched('A')", "b = DebugLastLaunched('B')", "p = LogicProbe('P')",
                   "b.connect('ball', p, 'int')"});
    // The number is 2^32 + 3, so only its low 32 bits survive and 3 is heard. It is set through
    // "a" and read through "b", the only one with a probe, which shows that the two objects share
    // one value.
    t.slot("a", "setLast", Qv::s64(0x100000003));
    t.slot("b", "get");
    EXPECT_EQ(t.heard(), "P(3)");
    auto* b = t.node<DebugLastLaunched>("b");
    // PreSave copies the shared value into the object's own field, where it can be saved, and
    // PostLoad copies the field back. Changing the field to 2 in between imitates a loaded game.
    b->PreSave();
    EXPECT_EQ(b->Value, 3);
    b->Value = 2;
    b->PostLoad();
    t.slot("b", "get");
    EXPECT_EQ(t.heard(), "P(2)");
}

// ---------------------------------------------------------------------------
// Movers

namespace {

// The lines come in by value, so the caller's list is left alone. The slots of the movers pick a
// ball by its index, not by its id, so Qv::s64(1) means "b1".
std::vector<std::string> withBalls(std::vector<std::string> lines)
{
    for (const char* b : {"b0 = Ball('B0')", "b0.index = 0", "b0.Geometry = 'ball.qvm'", "b1 = Ball('B1')",
                          "b1.index = 1", "b1.Geometry = 'ball.qvm'"})
        lines.push_back(b);
    return lines;
}

// Counts the controller's vibrations while it lives.
struct VibrationCount {
    // The controller keeps the address of this count, so the object must stay where it was
    // created. The destructor takes the callback away before the count is gone. Every call counts,
    // whatever strengths it carries.
    int count = 0;
    VibrationCount()
    {
        controller.setVibrationOutput([](void* user, Qv::u16, Qv::u16) { ++*static_cast<int*>(user); }, &count);
    }
    ~VibrationCount() { controller.setVibrationOutput(nullptr, nullptr); }
};

// The tolerance is needed for the turned nodes, whose axes come out of a quarter turn and need not
// be exact zeros and ones.
void expectVector(const Qv::Vector3_float& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

} // namespace

TEST(BallMovers, TheNewMoverAddsItsLaunchOrMovesAndStops)
{
    // "m" switches off the move and the stop to test pure addition, while "n" keeps the defaults
    // for both and for its power.
    LaunchTable t(withBalls({"m = BallMoverNG('M')", "m.Geometry = 'shot'", "m.autoMoveBeforeLaunch = False",
                             "m.autoStopVelocity = False", "m.launchPower = 2.0", "n = BallMoverNG('N')",
                             "n.Geometry = 'up'", "n.launchVibration = False"}));
    Physics::Ball& b = t.ball("b1");
    b.m_position = {0.0f, 0.0135f, 0.1f};
    b.m_velocity = {0.0f, 0.0f, 1.0f};
    b.m_angularVelocity = {1.0f, 0.0f, 0.0f};
    VibrationCount vibrations;
    t.slot("m", "launch", Qv::s64(1));
    // The power of 2 along x is added to the velocity of 1 along z, giving (2, 0, 1). The spin is
    // cleared even though the velocity is kept.
    expectVector(b.m_velocity, 2.0f, 0.0f, 1.0f);
    expectVector(b.m_angularVelocity, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(b.m_position.z, 0.1f);
    EXPECT_EQ(vibrations.count, 1);
    // "move" keeps the velocity unless told to stop it.
    t.slot("m", "move", Qv::s64(1));
    expectVector(b.m_velocity, 2.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(b.m_position.x, 0.2f);
    EXPECT_FLOAT_EQ(b.m_position.z, 0.4f);
    t.slot("n", "move", Qv::s64(1));
    expectVector(b.m_velocity, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(b.m_position.x, 0.0f, 1e-6f);
    // Replacing the velocity along the quarter-turned node, moved first.
    b.m_velocity = {0.0f, 0.0f, 1.0f};
    b.m_position = {0.1f, 0.0135f, 0.1f};
    t.slot("n", "launch", Qv::s64(1));
    expectVector(b.m_velocity, 0.0f, 0.0f, -1.0f);
    EXPECT_NEAR(b.m_position.x, 0.0f, 1e-6f);
    EXPECT_EQ(vibrations.count, 1);
    // The set power lasts until the next game.
    t.slot("m", "setLaunchPower", 5.0f);
    EXPECT_FLOAT_EQ(t.node<BallMoverNG>("m")->launchPower, 5.0f);
    // The reset brings back the 2.0 of the logic line and not the class default of 1.
    t.host->Reset();
    EXPECT_FLOAT_EQ(t.node<BallMoverNG>("m")->launchPower, 2.0f);
    b.m_velocity = {0.0f, 0.0f, 1.0f};
    t.slot("m", "stopVelocity", Qv::s64(1));
    expectVector(b.m_velocity, 0.0f, 0.0f, 0.0f);
}

TEST(BallMovers, TheOlderMoverLaunchesInPlaceOrTeleportsAndStops)
{
    LaunchTable t(withBalls({"m = BallMover('M')", "m.Geometry = 'shot'", "m.justLaunch = True", "m.Power = 3.0",
                             "s = BallMover('S')", "s.Geometry = 'shot'", "s.justLaunch = True"}));
    Physics::Ball& b = t.ball("b0");
    b.m_position = {0.0f, 0.0135f, 0.1f};
    b.m_velocity = {0.0f, 0.0f, 1.0f};
    VibrationCount vibrations;
    t.slot("m", "launch", Qv::s64(0));
    EXPECT_FLOAT_EQ(b.m_position.z, 0.1f);
    // The older mover replaces the velocity: adding would have left 1 along z. With justLaunch and
    // a power the ball stays at z 0.1.
    expectVector(b.m_velocity, 3.0f, 0.0f, 0.0f);
    EXPECT_EQ(vibrations.count, 1);
    // Power 0: teleported and stopped, no vibration.
    t.slot("s", "launch", Qv::s64(0));
    EXPECT_FLOAT_EQ(b.m_position.z, 0.4f);
    expectVector(b.m_velocity, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(vibrations.count, 1);
}

TEST(BallMovers, TheDebugMoverTakesCentimetres)
{
    LaunchTable t(withBalls({"d = DBG_BallMover('D')", "d.Pos_X = 10.0", "d.Pos_Y = 250.0", "d.Power = 1.0"}));
    Physics::Ball& b = t.ball("b0");
    b.m_velocity = {1.0f, 0.0f, 0.0f};
    VibrationCount vibrations;
    t.slot("d", "launch", Qv::s64(0));
    // Dividing by 100 turns 250 into 2.5 and 10 into 0.1. The ball ends at rest despite the power
    // of 1, yet the vibration fires.
    EXPECT_FLOAT_EQ(b.m_position.y, 2.5f);
    EXPECT_FLOAT_EQ(b.m_position.x, 0.1f);
    expectVector(b.m_velocity, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(vibrations.count, 1);
}

TEST(BallMovers, TheRawVelocityCarriesTheBodyUntilReset)
{
    LaunchTable t({"r = RawVelocityController('R')", "r.geometry = 'belt'", "r.maxVelocity = 4.0"});
    Collider* body = t.node<RawVelocityController>("r")->GetBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->m_registrationSpeed, 0.0f);
    // The argument is a share of maxVelocity: 0.5 of 4 is 2, and along the belt's turned x axis
    // that is -2 in z. While it is driven, the body stops following its model node, until a reset
    // hands it back.
    t.slot("r", "setVelocity", 0.5f);
    expectVector(body->m_linearVelocity, 0.0f, 0.0f, -2.0f);
    EXPECT_EQ(body->m_followsTransformable, 0);
    t.slot("r", "reset");
    expectVector(body->m_linearVelocity, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(body->m_followsTransformable, 1);
    // The body is driven again so that the table's own reset, and not the slot, has something to
    // undo.
    t.slot("r", "setVelocity", 1.0f);
    t.host->Reset();
    EXPECT_EQ(body->m_followsTransformable, 1);
}

TEST(BallMovers, MissingNodesBallsAndDirectionsDoNothing)
{
    zztest::LogCapture capture(log_wyn);
    LaunchTable t(withBalls({"m = BallMoverNG('M')", "m.Geometry = 'nowhere'", "f = BallMoverNG('F')",
                             "f.Geometry = 'flat'", "f.autoMoveBeforeLaunch = False", "o = BallMover('O')",
                             "o.Geometry = 'flat'", "o.Power = 2.0", "o.justLaunch = True",
                             "far = Ball('Far')", "far.index = 40", "far.Geometry = 'ball.qvm'",
                             "r = RawVelocityController('R')", "r.geometry = 'nowhere'"}));
    // Two lines name the missing node, one for "m" and one for "r", so at least two messages must
    // mention it.
    EXPECT_GE(capture.countContaining("nowhere"), 2);
    Physics::Ball& b = t.ball("b0");
    b.m_position = {0.0f, 0.0135f, 0.1f};
    b.m_velocity = {0.0f, 0.0f, 1.0f};
    t.slot("m", "launch", Qv::s64(0));
    t.slot("m", "move", Qv::s64(0));
    EXPECT_FLOAT_EQ(b.m_position.z, 0.1f);
    expectVector(b.m_velocity, 0.0f, 0.0f, 1.0f);
    // No direction: the velocity stays.
    t.slot("f", "launch", Qv::s64(0));
    t.slot("o", "launch", Qv::s64(0));
    expectVector(b.m_velocity, 0.0f, 0.0f, 1.0f);
    // Indices without a physics ball.
    const int before = int(capture.lines.size());
    t.slot("f", "launch", Qv::s64(40));
    t.slot("f", "stopVelocity", Qv::s64(7));
    EXPECT_EQ(int(capture.lines.size()), before + 2);
    t.slot("r", "setVelocity", 1.0f);
    EXPECT_EQ(t.node<RawVelocityController>("r")->GetBody(), nullptr);
}

// ---------------------------------------------------------------------------
// The sample table

TEST(Launchers, TheSampleTableLaunchesBallZeroFromItsPlunger)
{
    hosttest::SampleTableHost sample;
    FRTable& host = *sample.host;
    host.PostInitialize();
    auto* launcher = host.GetSingleton<PlungerLauncher>("LauncherBase");
    ASSERT_NE(launcher, nullptr);
    ASSERT_NE(launcher->ballHouse, nullptr);
    // Ball 0 waits in the ball house, switched on (the ball manager's part).
    Physics::Ball& ball = *host.GetBall(0)->physicsBall;
    bool on = true;
    ASSERT_TRUE(hosttest::callSlot(host, "ball0", "physics", &on));
    // The ball is placed by hand, but the sensor masks are not: the ten frames let the physics
    // find the ball in the house, which a direct write to the masks would skip.
    ball.m_position = {0.238f, 0.0135f, 0.47f};
    const float dt = 1.0f / 60.0f;
    for (int frame = 0; frame < 10; ++frame)
        host.Process(dt);
    ASSERT_EQ(launcher->BallsInHouse(), 1);
    // An automatic launch request; the launcher runs once a frame as the
    // ball manager runs it.
    launcher->EmitAutoLaunchNeed();
    EXPECT_EQ(launcher->launchReq, 1);
    EXPECT_TRUE(launcher->AutoLaunch);
    const float start = host.GetTime();
    bool prepared = false;
    // The ball travels towards negative z, so the loop ends when it passes -0.12 or after two
    // seconds if it gets stuck.
    while (host.GetTime() - start < 2.0f && ball.m_position.z > -0.12f) {
        launcher->Process(dt);
        // The count reaches 0 inside the launcher's own call, because the plunger answers at once.
        // The checks must come before the host's step below, which would already have moved the
        // ball from 0.28.
        if (!prepared && launcher->launchReq == 0) {
            // Prepared at the plunger and shot up the lane in the same step.
            prepared = true;
            EXPECT_NEAR(ball.m_position.z, 0.28f, 1e-4f);
            EXPECT_NEAR(ball.m_velocity.z, -1.9f, 1e-4f);
            EXPECT_EQ(launcher->LaunchSequenceInitiated, 0);
        }
        host.Process(dt);
    }
    // Without this, a launch that never happened would skip the checks inside the loop unnoticed.
    EXPECT_TRUE(prepared);
    // Past the top of the lane's wall: on the playfield.
    EXPECT_LT(ball.m_position.z, -0.12f);
    EXPECT_LT(host.GetTime() - start, 2.0f);
}

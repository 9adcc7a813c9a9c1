// The ball manager's interface and the ranking, the ball speed nodes, the
// pendulum, the rail attachment and the distance meter on a table host, and
// the sample table's wire rail.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallConstraints.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/BallManagerInterface.h"
#include "CFrond/WYN/Balls/BallSaver.h"
#include "CFrond/WYN/Balls/BallSpeed.h"
#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "Physics/ballspline.h"
#include "Physics/pendulum.h"
#include "game_flow.h"
#include "hosttest.h"
#include "play_table.h"
#include "support/logcapture.h"
#include "support/logic/logicengine.h"
#include "support/table/hosttable.h"

namespace {

using Qv::Vector3_float;

// Compares component by component with an absolute tolerance, so a failure names the axis that is
// off. The default of 1e-5 suits the small metre and metre-per-second values of these tests.
void expectNear(const Qv::Tuple3_float& actual, const Qv::Tuple3_float& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A table with the well-known objects, a ball saver, three balls and the
// nodes "pivot" (at the origin), "turned" (its x axis along the table's y
// axis) and the rail "rail" (along z at the balls' height); every signal
// named in probed reaches a probe of that name.
struct NodeTable {
    // The order of the members matters. scope refers to log, so log is declared before it and
    // outlives it; host is declared after the folder it was made from and is destroyed before it.
    zztest::TableFolder folder;
    std::unique_ptr<FRTable> host;
    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};

    // Builds the script in the order its lines depend on one another: well-known objects, saver
    // and balls first, then the extra lines, which may name a ball (one test sets ballCenter to
    // b1), then the probes, which connect to objects from the extra lines. Each probed pair is an
    // object id and a signal name.
    NodeTable(std::vector<std::string> extra, const std::vector<std::pair<std::string, std::string>>& probed,
              int mode = 0)
    {
        std::vector<std::string> lines = hosttest::wellKnownObjects();
        lines.push_back("sv = BallSaver('Saver')");
        for (int i = 0; i < 3; ++i) {
            const std::string id = "b" + std::to_string(i);
            lines.push_back(id + " = Ball('B" + std::to_string(i) + "')");
            lines.push_back(id + ".index = " + std::to_string(i));
            lines.push_back(id + ".Geometry = 'ball.qvm'");
        }
        lines.insert(lines.end(), extra.begin(), extra.end());
        for (const auto& [object, signal] : probed) {
            // The probe is named after the signal alone. Two objects that send the same signal
            // therefore look alike in the log, and a test has to tell them apart by value or by
            // the number of entries.
            lines.push_back("p_" + signal + " = LogicProbe('" + signal + "')");
            lines.push_back(object + ".connect('" + signal + "', p_" + signal + ", '" + slotFor(signal) + "')");
        }
        folder.addLogic("game/FR", "skeleton_00.py", lines);
        // The script and the models must both be in the folder before makeHost is called with it.
        // Tests refer to the nodes written here by name, so renaming one breaks their geometry and
        // spline lines.
        hosttest::writeModels(folder, {{"gfx/table.qvm", "node pivot at 0 0 0\n"
                                                         "node turned at 0 0 0 rotate 0 0 90\n"
                                                         "linestrip rail 2 0 0.0135 -0.1 0 0.0135 0.1 physics 2\n"},
                                       {"gfx/score.qvm", "node Text00\n"},
                                       {"gfx/ball.qvm", "node ball\n"}});
        host = zztest::makeHost(folder, mode);
        // One frame runs before the log is cleared, so signals sent while the table starts up
        // never show in a test's expectations.
        host->Process(1.0f / 60.0f);
        log.clear();
    }
    // Runs before any member is destroyed, so a signal sent during the shutdown still finds the
    // log and its scope alive.
    ~NodeTable() { host->Shutdown(); }

    // Picks the probe slot whose argument type fits the signal. Whatever is not listed counts as
    // int, so a new signal that carries a bool, a float or nothing has to be added to one of the
    // lists.
    static std::string slotFor(const std::string& signal)
    {
        for (const char* b : {"extraballAvailable", "ballSaverStatus", "ballSaver_Once", "lastPlayer",
                              "MultiplayerGame", "HotSeatGame"})
            if (signal == b)
                return "bool";
        for (const char* f : {"ballSaver_remainingTime", "ballSpeed", "speed", "distance", "distanceSquared"})
            if (signal == f)
                return "float";
        for (const char* v : {"extraBallAccepted", "extraBallDenied"})
            if (signal == v)
                return "void";
        return "int";
    }

    template<class T>
    T* node(const char* id)
    {
        // The cast is unchecked: T has to be the class that the script created under this id.
        return static_cast<T*>(host->FindObjectByShortID(Qv::PureString(id)));
    }
    BallManager& bm() { return *host->ballManager; }
    Physics::Ball& ball(int i) { return *host->GetBall(i)->physicsBall; }
    FRBall& logicBall(int i) { return *host->GetBall(i); }
    // Hands the slot the address of value, so T must be exactly the type the slot reads. That is
    // why the tests write Qv::s64(1) or 5.0f and not a plain 1 or 5. A failed ASSERT_TRUE leaves
    // only this helper; the test itself goes on.
    template<class T>
    void slot(const char* id, const char* name, T value)
    {
        ASSERT_TRUE(hosttest::callSlot(*host, id, name, &value)) << id << " " << name;
    }
    // For slots without an argument: they still receive a valid pointer, to a zero.
    void slot(const char* id, const char* name) { slot(id, name, Qv::s64(0)); }
    // The probes that heard something, with the values, since the last call.
    std::string heard() { return hosttest::heard(log); }
};

// Pairs every signal listed here with the object "bi". Since all of them are probed, comparing the
// whole heard text also proves that none of the others was sent.
std::vector<std::pair<std::string, std::string>> interfaceSignals()
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const char* s : {"extraballAvailable", "totalExtraBalls", "lockedExtraBalls", "availableExtraBalls",
                          "NumberOfPlayers", "ActualPlayer", "PlayerScore", "ballsLeftOnThePlayfield",
                          "ballSaverStatus", "ballSaver_Once", "ballSaver_remainingTime", "extraBallAccepted",
                          "extraBallDenied", "lastPlayer", "MultiplayerGame", "remainingBalls", "HotSeatGame"})
        out.emplace_back("bi", s);
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// The ball manager's interface

TEST(BallManagerInterface, ScoresOfThePlayers)
{
    NodeTable t({"bi = BallManagerInterface('BMI')"}, interfaceSignals(), 2);
    EXPECT_EQ(t.node<BallManagerInterface>("bi")->ballManager, &t.bm());
    t.bm().Players = 2;
    // Player counts from 0, so the second of two players is playing. The running score is read
    // from the score board and not from the player's slot: slot 1 holds 9, yet the list of all
    // scores below ends in 700.
    t.bm().Player = 1;
    t.bm().slots[0].score = 500;
    t.bm().slots[1].score = 9;
    t.node<ScoreBoard>("sb")->Score = 700;
    // With two players the valid indexes are 0 and 1. Index 2 is still answered, with a score of
    // 0.
    t.slot("bi", "getPlayerScore", Qv::s64(2));
    EXPECT_EQ(t.heard(), "PlayerScore(0)");
    // The low 32 bits name the player.
    t.slot("bi", "getPlayerScore", Qv::s64(0x100000000ll));
    EXPECT_EQ(t.heard(), "PlayerScore(500)");
    t.slot("bi", "getAllPlayersScore");
    EXPECT_EQ(t.heard(), "PlayerScore(500), PlayerScore(700)");
    t.slot("bi", "getNumberOfPlayers");
    t.slot("bi", "getActualPlayer");
    t.slot("bi", "isLastPlayer");
    EXPECT_EQ(t.heard(), "NumberOfPlayers(2), ActualPlayer(1), lastPlayer(true)");
}

TEST(BallManagerInterface, ExtraBallsAnswerOnceAndCountInOrder)
{
    NodeTable t({"bi = BallManagerInterface('BMI')"}, interfaceSignals());
    t.bm().Limit = 0;
    t.bm().Reached = 1;
    // The low 32 bits of this value are all set, which a signed 32-bit int reads as -1.
    t.bm().ExtraPerBall = 0x1FFFFFFFFll;
    // One question is answered by four signals, and the comparison fixes their order as well as
    // their values.
    t.slot("bi", "getExtraballAvailable");
    EXPECT_EQ(t.heard(), "extraballAvailable(false), totalExtraBalls(-1), lockedExtraBalls(1), availableExtraBalls(0)");
    t.slot("bi", "extraBallReached");
    EXPECT_EQ(t.heard(), "extraBallDenied");
    // Raising Limit from 0 to 1 is all the test changes between the refused and the accepted
    // request.
    t.bm().Limit = 1;
    t.slot("bi", "extraBallReached");
    EXPECT_EQ(t.heard(), "extraBallAccepted");
}

TEST(BallManagerInterface, KindOfGameByTableMode)
{
    // Mode 2 is a hot-seat game, -1 a multiplayer game and 0 neither. The mode is fixed when the
    // host is made, so each case builds its own table.
    struct Case {
        int mode;
        std::string heard;
    };
    for (const Case& c : {Case{0, "MultiplayerGame(false), HotSeatGame(false)"},
                          Case{2, "MultiplayerGame(false), HotSeatGame(true)"},
                          Case{-1, "MultiplayerGame(true), HotSeatGame(false)"}}) {
        SCOPED_TRACE(c.mode);
        NodeTable t({"bi = BallManagerInterface('BMI')"}, interfaceSignals(), c.mode);
        t.slot("bi", "isMultiplayerGame");
        t.slot("bi", "isHotSeatGame");
        EXPECT_EQ(t.heard(), c.heard);
    }
}

TEST(BallManagerInterface, RemainingBallsAndTheBallSaver)
{
    NodeTable t({"bi = BallManagerInterface('BMI')", "bm.noBalls = 3"}, interfaceSignals());
    // Starts a game for one player and takes one ball through its ballout. Of the three balls set
    // by noBalls, two are then left. The frame and the discarded heard() keep the signals of this
    // preparation out of the comparison.
    t.bm().OnstartGame(1);
    t.bm().Onballout(-1);
    t.bm().OnballoutFinished();
    t.host->Process(1.0f / 60.0f);
    t.heard();
    t.slot("bi", "getRemainingBalls");
    EXPECT_EQ(t.heard(), "remainingBalls(2)");
    t.slot("bi", "setBallsNumberOfBallout", Qv::s64(3));
    // The interface keeps no copy of its own here: the number arrives in the ball manager.
    EXPECT_EQ(t.bm().BalloutAt, 3);
    t.slot("bi", "startBallSaverOnceAtTime", 5.0f);
    t.slot("bi", "getBallSaverStatus");
    t.slot("bi", "getBallSaver_Once");
    EXPECT_EQ(t.heard(), "ballSaverStatus(true), ballSaver_Once(true)");
    t.slot("bi", "getBallSaver_remainingTime");
    // The heard() above emptied the log, so the remaining time is its only entry. It is compared
    // as a number with some slack, because its exact text is not fixed.
    ASSERT_EQ(t.log.entries().size(), 1u);
    EXPECT_NEAR(std::stof(t.log.entries()[0].value), 5.0f, 0.05f);
    t.heard();
    t.slot("bi", "saveBallOff");
    t.slot("bi", "getBallSaverStatus");
    EXPECT_EQ(t.heard(), "ballSaverStatus(false)");
    // This slot reads a bool, so the argument must be a bool and not a Qv::s64. The effect shows
    // in the scene, not in a signal.
    t.slot("bi", "setDotMatrixVisible", true);
    EXPECT_TRUE(t.host->scene->m_dmdVisible);
}

// ---------------------------------------------------------------------------
// Ranking

TEST(Ranking, AscendingPlacesThatCycle)
{
    // order lists player indexes from the lowest score to the highest. The number in a signal such
    // as player1_score is the place plus one, not the player: with 500, 200 and 900, player index
    // 1 has the lowest score, so place 0 is reported as player1_score(200). With 5, 5 and 3 the
    // order is 2, 1, 0, so of two equal scores the later player comes first here.
    struct Case {
        std::vector<Qv::u64> scores;
        std::vector<Qv::s64> order;
        std::string heard;
    };
    const Case cases[] = {
        {{500, 200, 900},
         {1, 0, 2},
         "place(0), player1_score(200), place(1), player2_score(500), place(2), player3_score(900), place(0), "
         "player1_score(200)"},
        {{5, 5, 3}, {2, 1, 0}, "place(0), player1_score(3), place(1), player2_score(5), place(2), "
                               "player3_score(5), place(0), player1_score(3)"},
        {{42}, {0}, "place(0), player1_score(42), place(0), player1_score(42)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard);
        std::vector<std::pair<std::string, std::string>> probed = {{"rk", "place"}};
        // Probes four score signals although no case has more than three players, so a score
        // handed out for a place too many would be heard.
        for (int i = 1; i <= 4; ++i)
            probed.emplace_back("rk", "player" + std::to_string(i) + "_score");
        NodeTable t({"rk = Ranking('Ranking')"}, probed);
        const int n = int(c.scores.size());
        t.bm().Players = n;
        t.bm().Player = 0;
        // Player 0 is the current one, so his score is placed on the score board; the others take
        // theirs from their slots.
        t.node<ScoreBoard>("sb")->Score = Qv::s64(c.scores[0]);
        for (int i = 1; i < n; ++i)
            t.bm().slots[i].score = c.scores[size_t(i)];
        // The order is worked out here, so the players and scores have to be set before. getNext
        // then only walks through the result.
        t.slot("rk", "reset");
        Ranking& rk = *t.node<Ranking>("rk");
        EXPECT_EQ(std::vector<Qv::s64>(rk.Players.begin(), rk.Players.end()), c.order);
        // One call more than there are players, to see the counter return to place 0 after the
        // last place.
        for (int i = 0; i <= n; ++i)
            t.slot("rk", "getNext");
        EXPECT_EQ(t.heard(), c.heard);
    }
}

TEST(Ranking, APlaceBeyondTheListsHandsOutNoScore)
{
    NodeTable t({"rk = Ranking('Ranking')"}, {{"rk", "place"}, {"rk", "player3_score"}, {"rk", "player1_score"}});
    // The reset fills the lists for one player. Raising Players to 4 afterwards makes place 2
    // valid by the player count but not by the lists, so the place is reported without a score and
    // the counter still moves on to 3.
    t.bm().Players = 1;
    t.slot("rk", "reset");
    t.bm().Players = 4;
    t.node<Ranking>("rk")->PlaceCounter = 2;
    t.slot("rk", "getNext");
    EXPECT_EQ(t.heard(), "place(2)");
    // Unsigned order: a negative score is the highest.
    EXPECT_EQ(t.node<Ranking>("rk")->PlaceCounter, 3);
    Qv::DynamicArray<Qv::s64> players;
    Qv::DynamicArray<Qv::s64> scores;
    for (Qv::s64 s : {Qv::s64(-1), Qv::s64(7)}) {
        players.add(players.getCount());
        scores.add(s);
    }
    // Sorts by score and moves the player indexes along. Taken as unsigned, -1 is 2^64 - 1 and
    // ranks above 7, so player 1 with his 7 comes first.
    SortPlayersByScore(players, scores);
    EXPECT_EQ(players[0], 1);
}

// ---------------------------------------------------------------------------
// Ball speed nodes

TEST(SpeedKeeper, BallsOutsideTheBandArePulledToTheSpeed)
{
    // A ball at rest has no direction to keep, so it gets the speed 0.3 along the diagonal of x
    // and y: 0.3 / sqrt(2), about 0.212, on each axis.
    const float r = 0.3f / std::sqrt(2.0f);
    struct Case {
        const char* name;
        float smooth;
        Vector3_float before;
        Vector3_float after;
    };
    // The default band runs from 0.2 to 5, and a speed exactly on either bound is left alone.
    // Outside it the direction stays and the new speed is smooth * old + (1 - smooth) * 0.3: for 8
    // with smooth 0.5 that is 4 + 0.15 = 4.15, and with smooth 0 simply 0.3.
    const Case cases[] = {
        {"at rest", 0.0f, {0, 0, 0}, {r, r, 0}},
        {"exactly the upper bound", 0.0f, {0, 0, 5.0f}, {0, 0, 5.0f}},
        {"exactly the lower bound", 0.0f, {0, 0.2f, 0}, {0, 0.2f, 0}},
        {"too fast", 0.0f, {0, 0, -6.0f}, {0, 0, -0.3f}},
        {"too fast, half kept", 0.5f, {8.0f, 0, 0}, {4.15f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeTable t({"wk = WackySpeedKeeper('Keeper')", "wk.smooth_change = " + std::to_string(c.smooth)}, {});
        auto& wk = *t.node<WackySpeedKeeper>("wk");
        // Must come before the attach, because a reset empties the list of balls.
        wk.Reset();
        t.slot("wk", "attach", Qv::s64(1));
        ASSERT_TRUE(wk.IsProcessActive());
        t.ball(1).m_velocity = c.before;
        // Called directly instead of through the host, so no physics step changes the velocity
        // between setting it and checking it.
        wk.Process(1.0f / 60.0f);
        expectNear(t.ball(1).m_velocity, c.after);
    }
}

TEST(SpeedKeeper, AttachDetachAndThePullTargetOfTheReset)
{
    NodeTable t({"wk = WackySpeedKeeper('Keeper')"}, {});
    auto& wk = *t.node<WackySpeedKeeper>("wk");
    EXPECT_FALSE(wk.IsProcessActive());
    t.slot("wk", "attach", Qv::s64(2));
    // A second attach of the same ball adds no second entry, so one detach is enough to empty the
    // list and stop the processing.
    t.slot("wk", "attach", Qv::s64(2));
    EXPECT_EQ(wk.Balls.getCount(), 1);
    t.slot("wk", "detach", Qv::s64(2));
    EXPECT_FALSE(wk.IsProcessActive());
    EXPECT_TRUE(wk.Balls.isEmpty());
    // "speed" reaches the pull only at the next reset.
    wk.speed = 1.0f;
    t.slot("wk", "attach", Qv::s64(0));
    t.ball(0).m_velocity = Vector3_float(9.0f, 0, 0);
    // The pull still goes to the earlier 0.3, although speed already says 1. After the reset
    // below, the same 9 is pulled to 1.
    wk.Process(0.01f);
    expectNear(t.ball(0).m_velocity, {0.3f, 0, 0});
    wk.Reset();
    EXPECT_TRUE(wk.Balls.isEmpty());
    // The reset has dropped the ball, so it has to be attached again before the next frame can act
    // on it.
    t.slot("wk", "attach", Qv::s64(0));
    t.ball(0).m_velocity = Vector3_float(9.0f, 0, 0);
    wk.Process(0.01f);
    expectNear(t.ball(0).m_velocity, {1.0f, 0, 0});
    // Two adjacent equal entries: one scan removes one; an index without a
    // ball is passed over.
    wk.Balls.removeAll();
    for (Qv::s64 b : {Qv::s64(1), Qv::s64(1), Qv::s64(40)})
        wk.Balls.add(b);
    t.slot("wk", "detach", Qv::s64(1));
    EXPECT_EQ(wk.Balls.getCount(), 2);
    // Nothing is checked afterwards: the frame only has to get past index 40, for which this table
    // has no ball.
    wk.Process(0.01f);
}

TEST(SpeedReports, SpeedAndSpeedAlongANodesXAxis)
{
    NodeTable t({"bi = BallInformator('Info')", "ds = DirectionalSpeed('Dir')", "ds.geometry = 'turned'",
                 "dm = DirectionalSpeed('Missing')", "dm.geometry = 'nowhere'"},
                {{"bi", "ballSpeed"}, {"ds", "speed"}, {"dm", "speed"}});
    // The whole speed is sqrt(9 + 16 + 0.25) = 5.02494. The x axis of "turned" points along the
    // table's y axis, so the directional speed is the y component, 4.
    t.ball(1).m_velocity = Vector3_float(3.0f, 4.0f, 0.5f);
    t.slot("bi", "getSpeed", Qv::s64(1));
    // There is no ball 7, so no signal follows. The same holds below for "dm", whose node does not
    // exist: both DirectionalSpeed probes are called "speed", and only one such entry is expected.
    t.slot("bi", "getSpeed", Qv::s64(7));
    t.slot("ds", "getSpeed", Qv::s64(1));
    t.slot("dm", "getSpeed", Qv::s64(1));
    EXPECT_EQ(t.heard(), "ballSpeed(5.02494), speed(4)");
}

// ---------------------------------------------------------------------------
// Pendulum, rail and distance meter

TEST(Pendulum, ANodePivotHoldsTheBallBetweenItsLengths)
{
    NodeTable t({"pe = PendulumBallConstraint('Pendulum')", "pe.geometry = 'pivot'", "pe.minLength = 0.1",
                 "pe.maxLength = 0.3"},
                {});
    auto& pe = *t.node<FRPendulumBallConstraint>("pe");
    ASSERT_NE(pe.constraint, nullptr);
    t.slot("pe", "attach", Qv::s64(0));
    // Attaching the same ball again must not add a second constraint; the count of 1 below checks
    // this.
    t.slot("pe", "attach", Qv::s64(0));
    Physics::Ball& b = t.ball(0);
    ASSERT_EQ(b.m_constraintCount, 1);
    // Attached is a bit mask with one bit for each ball index, so ball 0 alone gives 1.
    EXPECT_EQ(pe.Attached, 1);
    EXPECT_TRUE(t.logicBall(0).Captured);
    // 0.5 m out, moving away: back at 0.3 m with its tangential velocity.
    b.m_position = Qv::Point3_float(0.5f, 0, 0);
    // At this position x is the radial direction. The outward 1.0 along x is taken away and the
    // 0.4 along z, across the pendulum, stays.
    b.m_velocity = Vector3_float(1.0f, 0, 0.4f);
    // Applies the constraint by hand, so that the result shows its work alone, without gravity or
    // collisions.
    b.m_constraints[0]->apply(b);
    expectNear(b.m_position, {0.3f, 0, 0});
    expectNear(b.m_velocity, {0, 0, 0.4f});
    // Within the lengths: kept, but without spin.
    b.m_position = Qv::Point3_float(0, 0, 0.2f);
    b.m_velocity = Vector3_float(0.5f, 0, 0.1f);
    b.m_angularVelocity = Vector3_float(3.0f, 0, 0);
    b.m_constraints[0]->apply(b);
    expectNear(b.m_position, {0, 0, 0.2f});
    expectNear(b.m_velocity, {0.5f, 0, 0.1f});
    expectNear(b.m_angularVelocity, {0, 0, 0});
    // Detaching a ball that is not attached leaves its capture alone.
    t.logicBall(1).BallCaptured(true);
    t.slot("pe", "detach", Qv::s64(1));
    EXPECT_TRUE(t.logicBall(1).Captured);
    t.slot("pe", "detach", Qv::s64(0));
    EXPECT_EQ(b.m_constraintCount, 0);
    EXPECT_FALSE(t.logicBall(0).Captured);
    EXPECT_EQ(pe.Attached, 0);
}

TEST(Pendulum, ABallPivotMovesBothBalls)
{
    // Equal lengths make a rigid rod of 0.05 between ball 0 and ball 1, with a ball as pivot
    // instead of a node.
    NodeTable t({"pe = PendulumBallConstraint('Pendulum')", "pe.ballCenter = b1", "pe.minLength = 0.05",
                 "pe.maxLength = 0.05"},
                {});
    t.slot("pe", "attach", Qv::s64(0));
    Physics::Ball& b = t.ball(0);
    Physics::Ball& c = t.ball(1);
    // The balls are 0.07 apart, 0.02 too far. Each takes half of the correction: ball 0 goes from
    // 0.07 to 0.06 and ball 1 from 0 to 0.01, which leaves 0.05.
    b.m_position = Qv::Point3_float(0.07f, 0.1f, 0);
    c.m_position = Qv::Point3_float(0, 0.1f, 0);
    b.m_constraints[0]->apply(b);
    expectNear(b.m_position, {0.06f, 0.1f, 0});
    expectNear(c.m_position, {0.01f, 0.1f, 0});
}

TEST(Pendulum, RefusedAttachmentsAndAMissingPivot)
{
    // The capture starts before the table is built, so that it also gets the message about the
    // missing node "nowhere".
    zztest::LogCapture capture(log_wyn);
    std::vector<std::string> lines;
    for (int i = 0; i < 5; ++i) {
        const std::string id = "pe" + std::to_string(i);
        lines.push_back(id + " = PendulumBallConstraint('P" + std::to_string(i) + "')");
        lines.push_back(id + ".geometry = 'pivot'");
    }
    lines.push_back("lost = PendulumBallConstraint('Lost')");
    lines.push_back("lost.geometry = 'nowhere'");
    NodeTable t(lines, {});
    EXPECT_EQ(capture.countContaining("nowhere"), 1);
    EXPECT_EQ(t.node<FRPendulumBallConstraint>("lost")->constraint, nullptr);
    // Five pendulums ask for the same ball, which takes four constraints. The fifth is refused
    // with a log message, and its mask stays 0, so it does not count as holding the ball.
    for (int i = 0; i < 5; ++i)
        t.slot(("pe" + std::to_string(i)).c_str(), "attach", Qv::s64(2));
    EXPECT_EQ(t.ball(2).m_constraintCount, 4);
    EXPECT_EQ(t.node<FRPendulumBallConstraint>("pe4")->Attached, 0);
    EXPECT_EQ(capture.countContaining("four constraints"), 1);
    // An index without a ball, and the first one past a 32-bit mask: it must not set a bit.
    t.slot("pe4", "attach", Qv::s64(32));
    EXPECT_EQ(t.node<FRPendulumBallConstraint>("pe4")->Attached, 0);
    // Without a pivot there is no constraint to add, and the ball must not be captured either, as
    // nothing would hold it.
    t.slot("lost", "attach", Qv::s64(1));
    EXPECT_EQ(t.ball(1).m_constraintCount, 0);
    EXPECT_FALSE(t.logicBall(1).Captured);
}

TEST(Pendulum, AStoredStateBringsItsAttachedBallsBack)
{
    NodeTable t({"pe = PendulumBallConstraint('Pendulum')", "pe.geometry = 'pivot'"}, {});
    auto& pe = *t.node<FRPendulumBallConstraint>("pe");
    t.slot("pe", "attach", Qv::s64(0));
    t.slot("pe", "attach", Qv::s64(2));
    RCOReference<DataBuffer> buffer(new DataBuffer(1 << 16));
    {
        // The inner blocks end each handler's life before the same buffer is used by the next one.
        DataBufferIOHandler out(buffer);
        ASSERT_TRUE(t.host->Save(out));
    }
    // Makes the running state differ from the stored one. The load then has to release ball 1 as
    // well as take balls 0 and 2 back.
    t.slot("pe", "reset");
    t.slot("pe", "attach", Qv::s64(1));
    {
        DataBufferIOHandler in(buffer);
        ASSERT_TRUE(t.host->Load(in, false));
    }
    // Bits 0 and 2: 1 + 4 = 5.
    EXPECT_EQ(pe.Attached, 5);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const bool held = i != 1;
        EXPECT_EQ(t.ball(i).m_constraintCount, held ? 1 : 0);
        EXPECT_EQ(t.logicBall(i).Captured, held);
    }
    // A hot-seat snapshot neither writes nor changes them.
    t.host->hotseatSaveFlag = true;
    {
        DataBufferIOHandler out(buffer);
        ASSERT_TRUE(t.host->Save(out));
    }
    // Leaves only ball 2, mask 4. Had the snapshot carried the pendulum's state, the load would
    // bring the mask back to 5.
    t.slot("pe", "detach", Qv::s64(0));
    {
        DataBufferIOHandler in(buffer);
        ASSERT_TRUE(t.host->Load(in, false));
    }
    // The flag has to stay set until the load is done, since both directions are checked under it.
    t.host->hotseatSaveFlag = false;
    EXPECT_EQ(pe.Attached, 4);
}

TEST(RailAttachment, PutsABallOnTheRailAndCapturesOnlyWhenAsked)
{
    zztest::LogCapture capture(log_wyn);
    NodeTable t({"free = AttachBallToSpline('Free')", "free.spline = 'rail'", "held = AttachBallToSpline('Held')",
                 "held.spline = 'rail'", "held.setCaptured = True", "none = AttachBallToSpline('None')",
                 "none.spline = 'noRail'"},
                {});
    // The mask at the start, kept for comparison: putting a ball on the rail without setCaptured
    // must not change it, neither on attach nor on detach.
    const Qv::u32 mask = t.host->inPlayBallMask;
    t.slot("free", "attach", Qv::s64(0));
    ASSERT_NE(t.ball(0).m_spline, nullptr);
    EXPECT_EQ(t.ball(0).m_spline->m_name, Qv::PureString("rail"));
    EXPECT_EQ(t.host->inPlayBallMask, mask);
    t.slot("free", "detach", Qv::s64(0));
    EXPECT_EQ(t.ball(0).m_spline, nullptr);
    EXPECT_EQ(t.host->inPlayBallMask, mask);
    t.slot("held", "attach", Qv::s64(1));
    EXPECT_NE(t.ball(1).m_spline, nullptr);
    EXPECT_TRUE(t.logicBall(1).Captured);
    t.slot("held", "detach", Qv::s64(1));
    EXPECT_FALSE(t.logicBall(1).Captured);
    // An unknown rail name leaves the ball free, and over the whole test it is logged just once.
    t.slot("none", "attach", Qv::s64(2));
    EXPECT_EQ(t.ball(2).m_spline, nullptr);
    EXPECT_EQ(capture.countContaining("noRail"), 1);
    // There is no ball 9. The mask equals the one from the start, which also shows that the
    // capture and release of ball 1 cancelled each other out.
    t.slot("held", "attach", Qv::s64(9));
    EXPECT_EQ(t.host->inPlayBallMask, mask);
}

TEST(DistanceMeter, DistanceAndItsSquareFromTheNode)
{
    NodeTable t({"dm = DistanceMeter('Meter')", "dm.geometry = 'pivot'"},
                {{"dm", "distance"}, {"dm", "distanceSquared"}});
    // The node "pivot" is at the origin, so the distance is the ball's z of 0.3 and its square is
    // 0.09.
    t.ball(0).m_position = Qv::Point3_float(0, 0, 0.3f);
    t.slot("dm", "getDistanceSquared", Qv::s64(0));
    t.slot("dm", "getDistance", Qv::s64(0));
    // A ball that does not exist gets no answer, which is why exactly two entries are expected.
    t.slot("dm", "getDistance", Qv::s64(5));
    ASSERT_EQ(t.log.entries().size(), 2u);
    EXPECT_NEAR(std::stof(t.log.entries()[0].value), 0.09f, 1e-6f);
    EXPECT_NEAR(std::stof(t.log.entries()[1].value), 0.3f, 1e-6f);
}

// ---------------------------------------------------------------------------
// The sample table's wire rail

TEST(SampleTableRail, ABallRunsDownTheWireRailAndLeavesItAtItsEnd)
{
    hosttest::SampleTableHost sample;
    FRTable& host = *sample.host;
    host.PostInitialize();
    host.Process(1.0f / 60.0f);
    FRBall& logic = *host.GetBall(0);
    Physics::Ball& ball = *logic.physicsBall;
    auto* rail = static_cast<AttachBallToSpline*>(host.FindObjectByShortID(Qv::PureString("wireRail")));
    ASSERT_NE(rail, nullptr);
    const Physics::BallSpline* spline = nullptr;
    // The attachment knows its rail by name only, so the spline object is looked up in the scene
    // by the same name.
    for (const Physics::BallSpline* s : host.scene->m_ballSplines)
        if (s->m_name == rail->spline.View())
            spline = s;
    ASSERT_NE(spline, nullptr);
    // A segment stores its start, direction and length, so the rail's end is the last start plus
    // direction times length. These are in the space of the rail's node and need its world matrix
    // before they can be compared with the ball's position.
    const Physics::BallSpline::Node& last = spline->m_segments[spline->m_segments.getCount() - 1];
    const Qv::Matrix_float& world = spline->m_node->getWorldMatrix();
    const Qv::Point3_float start = world.transformPoint(spline->m_segments[0].start);
    const Qv::Point3_float end = world.transformPoint(last.start + last.direction * last.length);
    ball.m_position = start;
    // Starting at rest means that the ball's motion down the rail comes from the simulation and
    // not from the test.
    ball.m_velocity = Vector3_float(0, 0, 0);
    logic.Onphysics(true);
    Qv::s64 index = 0;
    ASSERT_TRUE(hosttest::callSlot(host, "wireRail", "attach", &index));
    EXPECT_EQ(ball.m_spline, spline);
    float nearest = 1e9f;
    int frames = 0;
    // Ends as soon as the ball has left the rail, or after 300 frames, five seconds of table time.
    // In the second case m_spline is still set and the check below fails, printing the frame
    // count.
    for (; frames < 300 && ball.m_spline; ++frames) {
        host.Process(1.0f / 60.0f);
        // Keeps the smallest distance of the whole run, because the ball may already have moved on
        // from the end in the frame that releases it.
        nearest = std::min(nearest, (ball.m_position - end).length());
    }
    // The ball takes its time down the rail; the sensor at the rail's end
    // lets it go there.
    EXPECT_GT(frames, 10);
    EXPECT_EQ(ball.m_spline, nullptr) << frames;
    EXPECT_LT(nearest, 0.04f); // within the end sensor's reach
}

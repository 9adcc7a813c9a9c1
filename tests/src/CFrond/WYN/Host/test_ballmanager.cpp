// The ball manager on a table host: drains and their priorities, ball out
// with saver, tilt and multiball, game start and the hot-seat turns, the
// game over with the host's offer, the score texts and the stored players'
// section.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/BallSaver.h"
#include "CFrond/WYN/Balls/Ballout.h"
#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "CFrond/WYN/Balls/ScoreDisplaySetup.h"
#include "CFrond/WYN/Balls/TelemetryHandler.h"
#include "CFrond/Common/FRResource.h"
#include "CFrond/WYN/Sensor.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "game_flow.h"
#include "table_info.h"
#include "support/table/hotseatresult.h"
#include "Game/TOVGame.h"
#include "CFrond/WYN/Nudge.h"
#include "CFrond/WYN/Balls/Launcher.h"
#include "support/callrecord.h"
#include "hosttest.h"
#include "play_table.h"
#include "support/logcapture.h"
#include "support/logic/logicengine.h"
#include "support/logic/logicinterface.h"
#include "support/table/hosttable.h"

using hosttest::calls;

namespace {

// The test interface as the process-wide one (whatever an earlier test
// installed), with the four texts of the score display.
zztest::TestLogicInterface& texts()
{
    // An interface of another type is deleted and the pointer cleared first, so that
    // testInterface() does not meet the foreign object.
    if (FRInterface::m_Instance && !dynamic_cast<zztest::TestLogicInterface*>(FRInterface::m_Instance)) {
        delete FRInterface::m_Instance;
        FRInterface::m_Instance = nullptr;
    }
    zztest::TestLogicInterface& ui = zztest::testInterface();
    // The keys are written exactly as the lookups spell them, mixed case included; the values are
    // what the score text tests expect, as in "PLAYER 1".
    ui.strings.setEnglish("pLayer", "PLAYER");
    ui.strings.setEnglish("BALL", "BALL");
    ui.strings.setEnglish("ScoreSpd", "SCORE SPEED");
    ui.strings.setEnglish("Best1Min", "BEST 1 MIN");
    return ui;
}

std::string utf8(const FRUcs2& text)
{
    std::string out;
    // Each character is cut to a single byte, which is enough for the ASCII texts of these tests.
    for (unsigned i = 0; i < text.GetLength(); ++i)
        out += static_cast<char>(text.GetText()[i]);
    return out;
}

// Every signal of the ball manager reaches a probe named after it.
std::vector<std::string> probedSignals()
{
    std::vector<std::string> lines;
    for (const char* s : {"penalty", "startBallOutGame", "gameOver", "StartStartGameGame", "autoLaunchNeed",
                          "hideBall", "ballsLeftOnThePlayfield", "playerSelected", "prepareGameOver", "shootAgain",
                          "PIP_Config_Changed"}) {
        lines.push_back(std::string("p_") + s + " = LogicProbe('" + s + "')");
        // A valued signal goes to the probe's "int" slot and is heard with its number, as in
        // "hideBall(0)"; the others go to "void" and are heard by name alone. The std::string
        // makes this a comparison of text, not of pointers.
        const bool valued = std::string(s) == "penalty" || std::string(s) == "hideBall" ||
                            std::string(s) == "ballsLeftOnThePlayfield" || std::string(s) == "playerSelected" ||
                            std::string(s) == "PIP_Config_Changed";
        lines.push_back(std::string("bm.connect('") + s + "', p_" + s + ", '" + (valued ? "int" : "void") + "')");
    }
    return lines;
}

// A table host with the well-known objects, a ball saver, probes on the ball manager's signals and
// the test's extra lines, already one frame old. The members' order matters: scope refers to log
// and goes before it, and folder outlives the host made from it.
struct Game {
    zztest::TableFolder folder;
    std::unique_ptr<FRTable> host;
    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};
    BallManager* bm = nullptr;

    explicit Game(std::vector<std::string> extra = {}, int mode = 0, const WYNTweaks& tweaks = WYNTweaks())
    {
        texts();
        std::vector<std::string> lines = hosttest::wellKnownObjects();
        // The table's ball saver, which the launcher takes at its start.
        lines.push_back("sv = BallSaver('Saver')");
        for (const std::string& l : probedSignals())
            lines.push_back(l);
        // The extra lines come last so that they can refer to the objects above, as "bm.noBalls =
        // 2" does.
        lines.insert(lines.end(), extra.begin(), extra.end());
        folder.addLogic("game/FR", "skeleton_00.py", lines);
        host = zztest::makeHost(folder, mode, tweaks);
        bm = host->ballManager;
        // The first frame starts the ball manager.
        host->Process(1.0f / 60.0f);
        // Signals sent during start-up are dropped, so a test hears just what it causes itself.
        log.clear();
    }
    template<class T>
    T* node(const char* shortID)
    {
        // The cast is unchecked: T must fit the type that the logic line created. An unknown short
        // id gives null.
        return static_cast<T*>(host->FindObjectByShortID(shortID));
    }
    ScoreBoard& board() { return *node<ScoreBoard>("sb"); }
    NudgeManager& nudge() { return *node<NudgeManager>("nm"); }
    LauncherBase& launcher() { return *node<LauncherBase>("la"); }
    // A ball saver for one save, taken by the launcher as at a table's start.
    // The saver saves the next drained ball.
    void saveNextBall() { node<BallSaverBase>("sv")->SaveBallOnce(10.0f); }
    // The names of the probes that heard something, with the values.
    std::string heard() { return hosttest::heard(log); }
    void frame() { host->Process(1.0f / 60.0f); }
};

} // namespace

TEST(Ballouts, AreTriggeredByPriorityOnlyForALostBall)
{
    // Sorted by priority, the list is owned (20), high (10), idle (7), low (5), orphan. The owned
    // ballout sets no priority of its own and gets its place from its owner; the orphan has no
    // owner and comes last.
    Game g({"low = Ballout('Low')", "low.Priority = 5", "high = Ballout('High')", "high.Priority = 10",
            "idle = Ballout('Idle')", "idle.Priority = 7", "mode = ResourceOwner('Mode')", "mode.priority = 20",
            "owned = OwnedBallout('Owned')", "owned.owner = mode", "orphan = OwnedBallout('Orphan')",
            "pl = LogicProbe('low')", "ph = LogicProbe('high')", "po = LogicProbe('owned')",
            "low.connect('ballout', pl, 'void')", "high.connect('ballout', ph, 'void')",
            "owned.connect('Ballout', po, 'void')"});
    ASSERT_EQ(g.bm->ballouts.getCount(), 5);
    EXPECT_EQ(g.bm->ballouts[0], g.node<BalloutBase>("owned"));
    EXPECT_EQ(g.bm->ballouts[1], g.node<BalloutBase>("high"));
    EXPECT_EQ(g.bm->ballouts[4], g.node<BalloutBase>("orphan"));
    // Nothing is connected to idle, whereas low has its probe; both are in the sorted list all the
    // same.
    EXPECT_FALSE(g.node<BalloutBase>("idle")->IsConnected());
    EXPECT_TRUE(g.node<BalloutBase>("low")->IsConnected());
    g.bm->OnstartGame(1);
    g.log.clear();
    // No ball on the playfield: the drain ends the ball; the game mode is off.
    g.bm->Onballout(-1);
    EXPECT_EQ(g.heard(), "high, low, startBallOutGame");
    g.node<FRResourceOwner>("mode")->Onactivate();
    // No frame runs between the two drains, so the count that a frame would have reset is reset by
    // hand.
    g.bm->ActualyCalculatedBallsLeftOnThePlayfiled = BallManager::kNotCalculated;
    g.bm->Onballout(-1);
    EXPECT_EQ(g.heard(), "owned, high, low, startBallOutGame");
    // A saved ball triggers none of them.
    g.saveNextBall();
    g.bm->Onballout(0);
    // The saver answers before the ballouts: the ball is hidden and a new launch requested, but no
    // ballout probe is heard and no sequence starts.
    EXPECT_EQ(g.heard(), "hideBall(0), autoLaunchNeed");
}

TEST(BallOut, CasesOfTheDrain)
{
    // Two balls drain in one frame of a two-ball multiball.
    {
        Game g;
        g.bm->OnstartGame(1);
        // Mask 3 has the bits of balls 0 and 1 set. Draining ball 0 leaves one ball, so the
        // ball-out sequence must not start yet.
        g.host->inPlayBallMask = 3;
        g.log.clear();
        g.bm->Onballout(0);
        EXPECT_EQ(g.heard(), "hideBall(0), ballsLeftOnThePlayfield(1)");
        // The test clears the bit of ball 0 itself. Ball 1 is then the last one, the count reaches
        // 0 and the sequence starts.
        g.host->inPlayBallMask = 2;
        g.bm->Onballout(1);
        EXPECT_EQ(g.heard(), "hideBall(1), ballsLeftOnThePlayfield(0), startBallOutGame");
        // The next frame counts afresh.
        g.frame();
        EXPECT_EQ(g.bm->ActualyCalculatedBallsLeftOnThePlayfiled, BallManager::kNotCalculated);
    }
    // With the saver running: a new ball, nothing counted.
    {
        Game g;
        g.bm->OnstartGame(1);
        g.saveNextBall();
        g.log.clear();
        g.bm->Onballout(0);
        EXPECT_EQ(g.heard(), "hideBall(0), autoLaunchNeed");
        // A saved ball leaves the count untouched, so a later drain in the same frame would still
        // start from the mask.
        EXPECT_EQ(g.bm->ActualyCalculatedBallsLeftOnThePlayfiled, BallManager::kNotCalculated);
    }
    // Tilted: the saver is not asked, no ball-out sequence, the nudge reset.
    {
        Game g;
        g.bm->OnstartGame(1);
        g.saveNextBall();
        g.nudge().Tilt = 3;
        g.log.clear();
        // The recorded calls are shared by the whole process, so they are cleared just before the
        // drain whose lack of a SaveBall call is checked.
        zztest::clearRecordedCalls();
        g.bm->Onballout(-1);
        EXPECT_EQ(g.heard(), "");
        EXPECT_EQ(calls({"LauncherBase::SaveBall"}), "");
        EXPECT_EQ(g.nudge().Tilt, 0);
        // With a tilt, the turn change is already pending when the drain returns; no ball-out
        // sequence has to finish first. In a case where no turn ends, the same member is -1.
        EXPECT_EQ(g.bm->PlayerChange, 1);
    }
    // Tilted with a forced tilt of a time limit: the sequence runs.
    {
        WYNTweaks tweaks;
        tweaks.specialGameEnd = {WYNSpecialGameEnd::kTimeLimit, 100};
        Game g({}, 0, tweaks);
        // The tilt value and the drain are those of the case before. The time limit together with
        // the forced tilt makes the difference, and the sequence starts.
        g.host->tweaks.forcedTilt = true;
        g.bm->OnstartGame(1);
        g.nudge().Tilt = 3;
        g.log.clear();
        g.bm->Onballout(-1);
        EXPECT_EQ(g.heard(), "startBallOutGame");
    }
    // No game: only reported and hidden.
    {
        Game g;
        g.bm->Onballout(2);
        // OnstartGame was not called, so -1 is reported in place of a number of balls and the
        // stored count stays as it was.
        EXPECT_EQ(g.heard(), "hideBall(2), ballsLeftOnThePlayfield(-1)");
        EXPECT_EQ(g.bm->ActualyCalculatedBallsLeftOnThePlayfiled, BallManager::kNotCalculated);
    }
}

TEST(BallOut, AMultiplayGameTakesItsPenaltyUnlessAnExtraBallWasEarned)
{
    Game g({}, 1);
    g.host->multiplayPenalty = 10;
    g.bm->OnstartGame(1);
    g.board().Score = 1000000;
    g.log.clear();
    g.bm->Onballout(-1);
    // 10 percent of 1,000,000 is 100,000, which leaves 900,000. The ball-out sequence is not heard
    // yet: it waits for OnpenaltyFinished.
    EXPECT_EQ(g.heard(), "penalty(100000)");
    EXPECT_EQ(g.board().Score, 900000);
    // An extra ball earned: the same drain takes nothing from the score and goes straight to the
    // sequence.
    g.bm->Reached = 1;
    g.bm->Onballout(-1);
    EXPECT_EQ(g.heard(), "startBallOutGame");
    EXPECT_EQ(g.board().Score, 900000);
    // A penalty that is not a number of points takes nothing.
    g.bm->Reached = 0;
    g.host->multiplayPenalty = -10;
    g.bm->Onballout(-1);
    EXPECT_EQ(g.heard(), "penalty(0)");
    // "penaltyFinished" with a tilt: no ball-out sequence.
    g.nudge().Tilt = 3;
    g.bm->OnpenaltyFinished();
    EXPECT_EQ(g.heard(), "");
    EXPECT_EQ(g.nudge().Tilt, 0);
    // With a limit of 0, even a Tilt of 5 does not count as a tilt, so the end of the penalty
    // starts the sequence; with the limit in force, 3 was enough to suppress it.
    g.nudge().tiltLimit = 0;
    g.nudge().Tilt = 5;
    g.bm->OnpenaltyFinished();
    EXPECT_EQ(g.heard(), "startBallOutGame");
}

TEST(GameStart, PlayerCountsAndTheirCopiedSlots)
{
    {
        Game g;
        // The host's own player count wins over the argument: 3 asked in mode 0 gives one player,
        // and 1 asked in mode 3 below gives three. Without a second player, slot 1 stays empty.
        g.bm->OnstartGame(3);
        EXPECT_EQ(g.bm->Players, 1);
        EXPECT_EQ(g.bm->BallsLeft, 3);
        EXPECT_EQ(g.bm->slots[1].length, 0u);
    }
    {
        Game g({}, 3);
        // A leftover score in a slot that the three players don't use; the start must clear the
        // scores of all four slots, not just those in play.
        g.bm->slots[3].score = 7;
        g.bm->OnstartGame(1);
        EXPECT_EQ(g.bm->Players, 3);
        const BallManager::PlayerSlot* s = g.bm->slots;
        ASSERT_GT(s[0].length, 0u);
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(s[i].length, s[0].length);
            // The start state is copied from slot 0, so each player begins the first turn from the
            // same bytes.
            EXPECT_EQ(std::memcmp(s[i].buffer->GetData(), s[0].buffer->GetData(), s[0].length), 0);
        }
        EXPECT_EQ(s[3].length, 0u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s[i].score, 0u);
        EXPECT_EQ(g.heard(), "playerSelected(0)");
    }
    // Counts from the logic are limited to 1-4.
    for (Qv::s64 asked : {Qv::s64(0), Qv::s64(9), Qv::s64(-3)}) {
        zztest::TableFolder folder;
        Game g({}, 0);
        // A count of 0 on the host lets the argument decide: 9 becomes 4, while 0 and -3 become 1.
        g.host->playerCount = 0;
        g.bm->OnstartGame(asked);
        EXPECT_EQ(g.bm->Players, asked > 4 ? 4 : 1);
    }
}

TEST(GameOver, TheOfferAndTheScoresOfTheEnd)
{
    // An offer that starts: nothing else happens yet.
    {
        Game g;
        BuyInHandler offer;
        offer.enabled = true;
        FRInterface::m_Instance->RegisterComponentInterface(&offer);
        g.bm->OnstartGame(1);
        g.log.clear();
        // The running offer holds the game over back, so not even prepareGameOver is heard.
        g.bm->PrepareGameOver(true);
        EXPECT_EQ(g.heard(), "");
        // The offer is a local object registered by address, so it is taken out before it leaves
        // its scope.
        FRInterface::m_Instance->UnregisterComponentInterface(&offer);
        // The pending purchase is ended by hand; the second call then finds no offer and goes
        // through.
        g.host->extraBallPurchasePending = false;
        g.bm->PrepareGameOver(true);
        EXPECT_EQ(g.heard(), "prepareGameOver");
    }
    // Four players, the third playing.
    {
        Game g({}, 4);
        g.bm->OnstartGame(4);
        g.bm->slots[0].score = 10;
        g.bm->slots[1].score = 20;
        g.bm->slots[2].score = 99;
        g.bm->slots[3].score = 40;
        g.bm->Player = 2;
        // The current player's points are on the score board, not in the slot. GameOver must bring
        // them over, so the result shows 30 for the third player and not the stale 99.
        g.board().Score = 30;
        zztest::clearRecordedCalls();
        zztest::RecordingHotSeatResult hotSeat;
        g.bm->GameOver();
        EXPECT_FALSE(g.bm->Run);
        // Results are reported from the last player to the first, and the screen is activated
        // after them.
        EXPECT_EQ(calls({"HSResultScreen"}), "HSResultScreen 4 40, HSResultScreen 3 30, HSResultScreen 2 20, "
                                             "HSResultScreen 1 10, HSResultScreen activated");
        EXPECT_EQ(g.bm->GetMaxScore(), 40u);
    }
    // One player: the score board's score reaches the play table's end.
    {
        Game g;
        g.bm->OnstartGame(1);
        g.board().Score = 1234;
        g.log.clear();
        g.bm->GameOver();
        EXPECT_EQ(g.heard(), "gameOver");
        EXPECT_TRUE(g.host->IsGameOver());
        // Not running and the game over: the table is not restarted.
        g.frame();
        EXPECT_FALSE(g.bm->Run);
    }
}

TEST(ScoreTexts, BallAndPlayerTextsOnTheLayer)
{
    Game g({"pm = Message('Points')", "ym = Message('Players')", "bmsg = Message('Balls')",
            "sm = Message('Speed')", "om = Message('Best')", "sds = ScoreDisplaySetup('Setup')",
            "sds.pointsMsg = pm", "sds.playersMsg = ym", "sds.ballsLeftMsg = bmsg", "sds.ScoreSpeedMessage = sm",
            "sds.BestOneMinute = om", "bare = ScoreDisplaySetup('Bare')", "bare.pointsMsg = pm",
            "bare.playersMsg = ym", "bare.ballsLeftMsg = bmsg", "layer = DMInterface('Layer')",
            "bm.DefaultScoreDisplaySetup = sds", "bm.DMI = layer", "act = LogicProbe('activated')",
            "bare.connect('setupActivated', act, 'void')"},
           2);
    DMInterface& layer = *g.node<DMInterface>("layer");
    // "-" means that the set-up has no such message, "" that the message exists but is blank; the
    // checks below rely on the difference.
    auto text = [&](int which) { return g.bm->messages[which] ? utf8(g.bm->messages[which]->Txt) : "-"; };
    g.bm->OnstartGame(2);
    EXPECT_EQ(text(BallManager::kMsgPlayers), "PLAYER 1");
    // The ball shown is the number of balls minus those left, plus one: 3 - 3 + 1 = 1. With one
    // left it is 3; with five left it would be -1, and 0 is shown.
    EXPECT_EQ(text(BallManager::kMsgBallsLeft), "BALL 1");
    EXPECT_EQ(text(BallManager::kMsgPoints), "");
    EXPECT_EQ(layer.Messages.getCount(), 3);
    g.board().Score = 1234567;
    g.frame();
    // The points were blank right after the start; a frame fills them in, with commas between
    // groups of three digits.
    EXPECT_EQ(text(BallManager::kMsgPoints), "1,234,567");
    g.bm->BallsLeft = 1;
    g.bm->SelectPlayer(1);
    EXPECT_EQ(text(BallManager::kMsgPlayers), "PLAYER 2");
    EXPECT_EQ(text(BallManager::kMsgBallsLeft), "BALL 3");
    g.bm->BallsLeft = 5;
    g.bm->SelectPlayer(1);
    EXPECT_EQ(text(BallManager::kMsgBallsLeft), "BALL 0");
    // A one-player game with detailed feedback shows five texts.
    g.bm->Players = 1;
    g.bm->Spec = true;
    // The messages are rebuilt from the set-up here; changing Players and Spec alone does not
    // touch those already on the layer. A lone player's name stays blank.
    g.bm->SetupTXT();
    EXPECT_EQ(layer.Messages.getCount(), 5);
    EXPECT_EQ(text(BallManager::kMsgPlayers), "");
    g.frame();
    // rfind with position 0 tests for a prefix. The number after it depends on the timing and is
    // left open.
    EXPECT_EQ(text(BallManager::kMsgScoreSpeed).rfind("SCORE SPEED: ", 0), 0u);
    g.bm->SetDetailedScoreFeedback(false);
    // Switching the feedback off blanks the text but keeps the message: the result is "", not "-".
    EXPECT_EQ(text(BallManager::kMsgScoreSpeed), "");
    // Another set-up: refilled from its templates, without the feedback.
    g.bm->Spec = true;
    g.log.clear();
    g.node<ScoreDisplaySetup>("bare")->OnsetActive();
    EXPECT_EQ(g.heard(), "activated");
    EXPECT_EQ(layer.Messages.getCount(), 3);
    // The bare set-up names no speed message, so its entry is null and the layer is back to three
    // texts, although Spec was switched on again.
    EXPECT_EQ(g.bm->messages[BallManager::kMsgScoreSpeed], nullptr);
}

TEST(ScoreTexts, AScoreSpeedBeyondThe32BitRangeShowsItsLimit)
{
    // An empty shown checks the label alone, for the ordinary score whose speed is within range.
    struct Case {
        long long score;
        const char* shown;
    };
    // Over a few frames: thousands of billions of points a second.
    for (const Case& c : {Case{1000000000000000LL, "2147483647"}, Case{-1000000000000000LL, "-2147483648"},
                          Case{1000, ""}}) {
        SCOPED_TRACE(c.score);
        Game g({"sm = Message('Speed')", "pm = Message('Points')", "ym = Message('Players')",
                "bmsg = Message('Balls')", "om = Message('Best')", "sds = ScoreDisplaySetup('Setup')",
                "sds.pointsMsg = pm", "sds.playersMsg = ym", "sds.ballsLeftMsg = bmsg",
                "sds.ScoreSpeedMessage = sm", "sds.BestOneMinute = om", "layer = DMInterface('Layer')",
                "bm.DefaultScoreDisplaySetup = sds", "bm.DMI = layer"});
        g.bm->OnstartGame(1);
        g.bm->Spec = true;
        g.bm->SetupTXT();
        // The whole score arrives in one step and the five frames last 5/60 s, so the speed is far
        // outside 32 bits in the first two cases and has to stop at the limit with the same sign.
        g.board().Score = c.score;
        for (int i = 0; i < 5; ++i)
            g.frame();
        ASSERT_NE(g.bm->messages[BallManager::kMsgScoreSpeed], nullptr);
        const std::string text = utf8(g.bm->messages[BallManager::kMsgScoreSpeed]->Txt);
        EXPECT_EQ(text.rfind("SCORE SPEED: ", 0), 0u) << text;
        if (*c.shown) {
            // The label "SCORE SPEED: " is 13 characters long, so this is the bare number.
            EXPECT_EQ(text.substr(13), c.shown);
        }
        zztest::clearRecordedCalls();
        g.bm->GameOver();
    }
}

TEST(HotSeat, ABallCountBelowOneIsOneBallAndTheGameEnds)
{
    struct Case {
        const char* balls;
        long long kept;
        int logged;
    };
    // With no balls (or fewer) the hot-seat count never reached exactly 0.
    for (const Case& c : {Case{"0", 1, 1}, Case{"-1", 1, 1}, Case{"-7", 1, 1}, Case{"1", 1, 0}}) {
        SCOPED_TRACE(c.balls);
        // The capture starts before the host is built, so it catches the complaint about noBalls
        // whether it comes at loading or at the start of the game.
        zztest::LogCapture capture(log_wyn);
        Game g({std::string("bm.noBalls = ") + c.balls}, 2);
        g.bm->OnstartGame(2);
        EXPECT_EQ(g.bm->noBalls, c.kept);
        EXPECT_EQ(g.bm->BallsLeft, 1);
        EXPECT_EQ(capture.countContaining("\"noBalls\""), c.logged);
        g.log.clear();
        // Two players with one ball each make two turns, after which the game must end. The frame
        // in each round carries out the turn change that OnballoutFinished leaves pending.
        for (int turn = 0; turn < 2; ++turn) {
            g.bm->Onballout(-1);
            g.bm->OnballoutFinished();
            g.frame();
        }
        EXPECT_NE(g.heard().find("prepareGameOver"), std::string::npos);
    }
    // More balls than the count holds: its largest value, not the low bits
    // (2^32 would have been 0).
    Game g({"bm.noBalls = 4294967296"}, 2);
    g.bm->OnstartGame(2);
    EXPECT_EQ(g.bm->BallsLeft, 2147483647);
}

TEST(BallManagerFrame, APictureInPictureChangeIsReportedOnce)
{
    Game g;
    // The mode stays at 2 over both frames, and the change is heard once: a frame reports a
    // difference from the last known mode, not the mode itself.
    g.host->scene->m_pipMode = 2;
    g.frame();
    g.frame();
    EXPECT_EQ(g.heard(), "PIP_Config_Changed(2)");
    // Without a game the play table gets no score.
    g.board().Score = 10;
    g.frame();
    EXPECT_EQ(g.host->scene->scoreForMetaGame, 0u);
    g.bm->OnstartGame(1);
    g.frame();
    EXPECT_EQ(g.host->scene->scoreForMetaGame, 10u);
}

TEST(HotSeat, SaveModeKeepsTheSixPlayerProperties)
{
    Game g;
    std::vector<std::string> kept;
    // The flag changes what IsPropertySerializable answers, so it is set for the loop alone and
    // cleared before the host is used further.
    g.host->hotseatSaveFlag = true;
    for (int i = 0; i < g.bm->GetDesc()->m_Properties.getCount(); ++i) {
        const FRPropertyDesc& p = g.bm->GetProperty(unsigned(i));
        if (g.bm->IsPropertySerializable(p))
            kept.push_back(std::string(p.m_Name.GetText(), p.m_Name.GetLength()));
    }
    g.host->hotseatSaveFlag = false;
    // BallsLeft, Players and Player are not in the list, so a player's saved state does not carry
    // the ball count or the turn.
    EXPECT_EQ(kept, (std::vector<std::string>{"Limit", "Reached", "ExtraPerBall",
                                              "ActualyCalculatedBallsLeftOnThePlayfiled", "BalloutAt",
                                              "ScoreDisplaySetup"}));
}

TEST(HotSeat, EndOfTurnCases)
{
    // One player, three balls; the last starts the game-over preparation.
    {
        Game g;
        g.bm->OnstartGame(1);
        g.log.clear();
        for (int ball = 3; ball >= 1; --ball) {
            g.bm->OnballoutFinished();
            g.frame();
            EXPECT_EQ(g.bm->BallsLeft, ball - 1);
            // Three balls leave 2, 1 and 0. After the first two the same player is selected again;
            // after the last, the preparation is heard instead of a selection.
            EXPECT_EQ(g.heard(), ball > 1 ? "playerSelected(0)" : "prepareGameOver");
        }
    }
    // Three players, the third on its last ball: no snapshot loaded.
    {
        Game g({}, 3);
        g.bm->OnstartGame(3);
        g.bm->BallsLeft = 1;
        g.bm->Player = 2;
        // The length is emptied so that a value above 0 afterwards proves that the player's state
        // was stored, even though no next player is loaded.
        g.bm->slots[2].length = 0;
        g.log.clear();
        g.bm->OnballoutFinished();
        g.frame();
        EXPECT_EQ(g.bm->BallsLeft, 0);
        EXPECT_EQ(g.bm->Player, 2);
        EXPECT_GT(g.bm->slots[2].length, 0u);
        EXPECT_EQ(g.heard(), "prepareGameOver");
    }
    // An extra ball at the end of the ball-out: no turn ends, no hub event.
    {
        Game g;
        g.bm->OnstartGame(1);
        g.bm->Reached = 1;
        int outs = 0;
        hosttest::EventCounter counter{&outs};
        // handler is declared after counter, so it is destroyed before the object that it calls.
        PlatformLib::EventHandler<void()> handler(
            TelemetryHandler::Get()->ballOut, Qv::Delegate<void()>::create<&hosttest::EventCounter::Fire>(&counter));
        g.log.clear();
        g.bm->OnballoutFinished();
        EXPECT_EQ(g.heard(), "shootAgain");
        // The extra ball keeps the turn: the same player shoots again, no change is pending and
        // the telemetry event stays silent.
        EXPECT_EQ(g.bm->PlayerChange, -1);
        EXPECT_EQ(outs, 0);
    }
}

TEST(HotSeat, ATwoPlayerGameAlternatesAndRestoresEachPlayer)
{
    Game g({"counter = IntNumber('Counter')", "counter.Number = 0", "hs = HotSeatHandler('HS')", "loaded = LogicProbe('loaded')",
            "hs.connect('loaded', loaded, 'void')", "bm.noBalls = 2"},
           2);
    int outs = 0;
    hosttest::EventCounter count{&outs};
    PlatformLib::EventHandler<void()> handler(TelemetryHandler::Get()->ballOut,
                                              Qv::Delegate<void()>::create<&hosttest::EventCounter::Fire>(&count));
    FRTarget* counter = g.host->FindObjectByShortID("counter");
    ASSERT_NE(counter, nullptr);
    const int value = counter->FindProperty("Number");
    ASSERT_GE(value, 0);
    // The pointer is fetched anew at each use, because the property's value is replaced whenever
    // another player's state is restored.
    auto number = [&]() -> Qv::s64& { return *static_cast<Qv::s64*>(counter->GetPropertyPointer(unsigned(value))); };
    g.bm->OnstartGame(2);
    g.log.clear();
    std::string players;
    for (int turn = 0; turn < 4; ++turn) {
        players += std::to_string(g.bm->Player);
        // Each player's counter counts that player's own turns.
        number() += 10 + g.bm->Player;
        g.board().Score += 100 * (g.bm->Player + 1);
        g.bm->Onballout(-1);
        g.bm->OnballoutFinished();
        g.frame();
    }
    EXPECT_EQ(players, "0101");
    // A state is loaded at the three changes of player. The fourth turn ends the game, so neither
    // "loaded" nor a selection follows it.
    EXPECT_EQ(g.heard(), "startBallOutGame, loaded, playerSelected(1), startBallOutGame, loaded, "
                         "playerSelected(0), startBallOutGame, loaded, playerSelected(1), startBallOutGame, "
                         "prepareGameOver");
    EXPECT_EQ(outs, 4);
    // Player 1 is current at the end and added 11 in each of two turns. Had the players shared one
    // counter, it would show 10 + 11 + 10 + 11 = 42.
    EXPECT_EQ(number(), 22);
    // Player 0 earned 100 in each of two turns, player 1 earned 200 in each.
    EXPECT_EQ(g.bm->GetPlayerScore(0), 200u);
    EXPECT_EQ(g.bm->GetPlayerScore(1), 400u);
}

TEST(HotSeat, ALargeLogicStateGrowsItsSlotAndComesBackWhole)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i)
        lines.push_back("n" + std::to_string(i) + " = String('Text" + std::to_string(i) + "')");
    Game g(lines, 2);
    FRTarget* last = g.host->FindObjectByShortID("n2999");
    ASSERT_NE(last, nullptr);
    const int value = last->FindProperty("Value");
    ASSERT_GE(value, 0);
    std::string big(200, 'x');
    // The property index found on the last object serves them all, since they have the same type.
    // 3000 texts of 200 characters make 600,000, which takes the state past the slot's initial
    // capacity.
    for (int i = 0; i < 3000; ++i) {
        FRTarget* n = g.host->FindObjectByShortID(("n" + std::to_string(i)).c_str());
        static_cast<FRUcs2*>(n->GetPropertyPointer(unsigned(value)))->Set(big.c_str());
    }
    g.bm->OnstartGame(2);
    EXPECT_GT(g.bm->slots[0].length, unsigned(BallManager::kSlotCapacity));
    EXPECT_EQ(g.bm->slots[1].length, g.bm->slots[0].length);
    // The change comes after the start state was copied to both slots. It belongs to player 0, so
    // player 1's turn must bring back the long text, whole.
    static_cast<FRUcs2*>(last->GetPropertyPointer(unsigned(value)))->Set("changed");
    g.bm->OnballoutFinished();
    g.frame();
    ASSERT_EQ(g.bm->Player, 1);
    EXPECT_EQ(utf8(*static_cast<FRUcs2*>(last->GetPropertyPointer(unsigned(value)))), big);
}

TEST(StoredState, SectionsOfEachVersionAndTheRefusedOnes)
{
    Game g({}, 2);
    g.bm->OnstartGame(2);
    g.board().Score = 55;
    RCOReference<DataBuffer> buffer(new DataBuffer(4 * BallManager::kSlotCapacity));
    DataBufferIOHandler out(buffer);
    g.bm->GetStoredState(out);
    const unsigned written = out.GetPosition();
    std::vector<Qv::u8> section(buffer->GetData(), buffer->GetData() + written);
    // The section opens with the player count and the current player, one byte each; the cases
    // below alter these two bytes.
    EXPECT_EQ(section[0], 2);
    EXPECT_EQ(section[1], 0);
    const Qv::u32 length0 = g.bm->slots[0].length;
    const Qv::u32 length1 = g.bm->slots[1].length;

    // Reads a section from a buffer of exactly its size, so a length that reaches beyond the bytes
    // cannot find data there and has to be refused.
    auto read = [&](const std::vector<Qv::u8>& bytes, int version) {
        RCOReference<DataBuffer> in(new DataBuffer(unsigned(bytes.size())));
        std::memcpy(in->GetData(), bytes.data(), bytes.size());
        DataBufferIOHandler h(in);
        return g.bm->SetStoredState(h, version);
    };
    // Version 44 as written.
    g.bm->slots[1].length = 0;
    ASSERT_TRUE(read(section, 44));
    EXPECT_EQ(g.bm->slots[0].length, length0);
    EXPECT_EQ(g.bm->slots[1].length, length1);
    // The 55 was set on the score board, not in the slot, so storing the section must have taken
    // the current player's points from the board.
    EXPECT_EQ(g.bm->slots[0].score, 55u);
    // Version 14: a reserved byte after the player.
    std::vector<Qv::u8> v14(section);
    v14.insert(v14.begin() + 2, 0xEE);
    ASSERT_TRUE(read(v14, 14));
    EXPECT_EQ(g.bm->slots[0].length, length0);
    // Without the reserved byte, a version 14 reader is one byte off from there on, and the scores
    // and lengths it takes no longer fit.
    EXPECT_FALSE(read(section, 14));
    // Version 1: no players byte, no scores (the reserved byte is there).
    std::vector<Qv::u8> v1 = {1, 0, 0xEE};
    for (int i = 0; i < 4; ++i)
        v1.insert(v1.end(), {0, 0, 0, 0});
    // (Nothing stored for the player: the table is reset instead.)
    g.bm->Players = 2;
    // The leading count is skipped, as version 1 has none: what remains is the player, the
    // reserved byte and four lengths of 0, which makes 18 bytes. The count of 2 set above is
    // therefore kept.
    ASSERT_TRUE(read(std::vector<Qv::u8>(v1.begin() + 1, v1.end()), 1));
    EXPECT_EQ(g.bm->Players, 2);
    EXPECT_EQ(g.bm->slots[1].length, 0u);
    // Refused whole: 7 players, a player not below the count, a length past
    // the end.
    const int players = g.bm->Players;
    std::vector<Qv::u8> seven(section);
    seven[0] = 7;
    EXPECT_FALSE(read(seven, 44));
    std::vector<Qv::u8> player(section);
    // With two players the valid turns are 0 and 1, so 2 is the first value to be refused.
    player[1] = 2;
    EXPECT_FALSE(read(player, 44));
    std::vector<Qv::u8> cut(section.begin(), section.end() - 1);
    EXPECT_FALSE(read(cut, 44));
    // The refused sections changed nothing: the 7 from the first of them did not reach Players.
    EXPECT_EQ(g.bm->Players, players);
    // Version 15: as 44 for this section.
    ASSERT_TRUE(read(section, 15));
    EXPECT_EQ(g.bm->Player, 0);
}

TEST(StoredState, TheTurnComesFromTheSectionNotFromALogicState)
{
    Game g({}, 2);
    g.bm->OnstartGame(2);
    // The logic state of the current player, stored while the ball
    // manager's own count and turn were far out of range.
    g.bm->Players = 200;
    g.bm->Player = 77;
    // The state is stored while both values are out of range, so if they were part of it, loading
    // it would bring 200 and 77 back.
    ASSERT_TRUE(g.bm->StoreState(0, false));
    g.bm->Players = 2;
    g.bm->Player = 0;
    const BallManager::PlayerSlot& slot = g.bm->slots[0];
    // The section is built by hand in the version 44 layout: count, player, then for each of four
    // slots an 8-byte score, a 4-byte length and that many bytes. The three empty slots take 12
    // bytes each.
    std::vector<Qv::u8> section = {2, 0};
    auto put = [&](const void* p, size_t n) {
        section.insert(section.end(), static_cast<const Qv::u8*>(p), static_cast<const Qv::u8*>(p) + n);
    };
    const Qv::u64 score = 0;
    put(&score, 8);
    put(&slot.length, 4);
    put(slot.buffer->GetData(), slot.length);
    const Qv::u32 none = 0;
    for (int i = 1; i < 4; ++i) {
        put(&score, 8);
        put(&none, 4);
    }
    RCOReference<DataBuffer> in(new DataBuffer(unsigned(section.size())));
    std::memcpy(in->GetData(), section.data(), section.size());
    DataBufferIOHandler h(in);
    ASSERT_TRUE(g.bm->SetStoredState(h, 44));
    EXPECT_EQ(g.bm->Players, 2);
    EXPECT_EQ(g.bm->Player, 0);
}

namespace {

// The packed sample table on a host of the logic version, initialised.
struct SampleHost {
    // info stands before host because the host is constructed with its address; it is also
    // destroyed after the host.
    TableInfo info = hosttest::sampleTableInfo();
    std::unique_ptr<FRTable> host;

    explicit SampleHost(int logicVersion)
    {
        texts();
        host = std::make_unique<FRTable>(&info, 0, WYNTweaks(), logicVersion, 0, -1);
        EXPECT_TRUE(host->logicLoaded);
        EXPECT_EQ(std::string(host->loadMessages.chars(), size_t(host->loadMessages.length())), "");
        host->AddToLoadRepository("table.qvm", "score.qvm");
        gameFlow.getLoadRepository().load_(nullptr, false);
        host->Initialize();
        // Unlike the shared sample host, this one is post-initialised too, so a test can process
        // frames at once.
        host->PostInitialize();
    }
    ~SampleHost() { host->Shutdown(); }
};

} // namespace

TEST(BallContacts, AreSignalledByLevelAndSwitch)
{
    struct Case {
        int level;
        bool calculation;
        std::string heard;
    };
    // At levels 3 and 12 the contact is signalled with speed 0, whether the switch is off or on.
    // At 13 the switch decides: off gives no signal, on gives the real approach speed of 0.5.
    const Case cases[] = {{3, false, "float(0)"}, {12, true, "float(0)"}, {13, false, ""}, {13, true, "float(0.5)"}};
    for (const Case& c : cases) {
        SampleHost sample(c.level);
        FRTable& host = *sample.host;
        zztest::SignalLog log;
        zztest::ProbeLogScope scope(log);
        FRTarget* speed = host.AddObject("Cast_Contact_FLOAT", "speed", "speed", true);
        FRTarget* probe = host.AddObject("LogicProbe", "probe", "probe", true);
        FRBall* ball = host.GetBall(0);
        ASSERT_TRUE(ball && ball->physicsBall && host.GetBall(1) && host.GetBall(1)->physicsBall);
        ASSERT_TRUE(FRTarget::Connect(ball, "BallContact", speed, "cast"));
        ASSERT_TRUE(FRTarget::Connect(speed, "signal", probe, "float"));
        host.ballManager->ballsContactCalculation = c.calculation;
        // Run is set directly instead of starting a game, so no start signals or stored states
        // come into play.
        host.ballManager->Run = true;
        Physics::BallContact contact;
        contact.other = host.GetBall(1)->physicsBall;
        contact.approachSpeed = 0.5f;
        ball->physicsBall->m_ballContacts.add(contact);
        // The contact was added to the ball's list by hand, so the ball manager alone is
        // processed; a whole host frame would run other steps as well.
        host.ballManager->Process(1.0f / 60.0f);
        EXPECT_EQ(log.summary(), c.heard) << c.level;
    }
}

TEST(SampleTableGame, ThreeBallsFromStartToGameOver)
{
    SampleHost sample(13);
    FRTable& host = *sample.host;
    BallManager* bm = host.ballManager;
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->noBalls, 3);
    EXPECT_EQ(bm->ballouts.getCount(), 1);
    int outs = 0;
    hosttest::EventCounter counter{&outs};
    PlatformLib::EventHandler<void()> handler(TelemetryHandler::Get()->ballOut,
                                              Qv::Delegate<void()>::create<&hosttest::EventCounter::Fire>(&counter));
    host.Process(1.0f / 60.0f);
    bm->OnstartGame(1);
    // The base game mode runs from the start.
    EXPECT_TRUE(static_cast<FRResourceOwner*>(host.FindObjectByShortID("baseMode"))->IsActivated());
    for (int ball = 1; ball <= 3; ++ball) {
        EXPECT_EQ(bm->BallsLeft, 4 - ball);
        // The drain reports the ball; a second later the ball-out ends.
        host.FindObjectByShortID("drain")->EmitSignal(FRSensor::s_enteredList, Qv::s64(0));
        // 70 frames are about 1.17 s, enough for the one-second ball-out to finish and for the
        // turn to change.
        for (int frame = 0; frame < 70; ++frame)
            host.Process(1.0f / 60.0f);
        EXPECT_EQ(outs, ball);
    }
    // Two seconds of game-over sequence, then the game's end with the score
    // board's score, which reaches the metric events.
    EXPECT_FALSE(host.IsGameOver());
    // The score is put on the board before the sequence ends, because the game's end reads it from
    // there.
    static_cast<ScoreBoard*>(host.FindObjectByShortID("scoreBoard"))->Score = 250000;
    zztest::clearRecordedCalls();
    // 130 frames are about 2.17 s, just over the two seconds of the sequence.
    for (int frame = 0; frame < 130; ++frame)
        host.Process(1.0f / 60.0f);
    EXPECT_TRUE(host.IsGameOver());
    EXPECT_FALSE(bm->Run);
    EXPECT_NE(calls({"cZoruzozSingleGameEndEvent"}), "");
    EXPECT_EQ(calls({"MetricSystem::"}), "") << "the game end's metric event is no operation";
}

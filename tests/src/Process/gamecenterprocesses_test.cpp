// The game centre's processes over the program's local game centre: score
// reports (skipped, per score or by the class's list, failed, signed out),
// the range and friends loads with fewer players than scores, the player
// ids of their rows, achievements, the not-signed-in notice, and processes
// that end before the game centre answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/AppleGameCenterProcesses.h"
#include "Process/ScoresServices.h"
#include "app_delegate.h"
#include "game_center.h"
#include "_linux/LocalGameCenter.h"
#include "shell_log.h"
#include "support/account/accountboxes.h"
#include "support/logcapture.h"

namespace {

using PlatformLib::PPtr;

// Runs game centre processes against the local game centre, one frame at a time. Each test fills
// the service with a player, scores, friends or a failure flag, creates a process and steps frames
// until it is finished, then reads the process, the service's records and the logs. The service is
// one shared object, so it is reset on both sides of each test. An answer reaches a waiting
// process only in a later frame, so a test has to step between creating a process and reading its
// outcome.
class GameCenterProcesses : public zztest::AccountBoxFixture {
protected:
    void SetUp() override
    {
        AccountBoxFixture::SetUp();
        GameCenter::Reset();
        // The player is set after the reset, so each test begins with "G:1" signed in on a cleared
        // service; tests about signing out set the player again themselves.
        Service().Reset();
        Service().SetPlayer(Qv::PureString("G:1"), Qv::PureString("Ada"), true);
    }
    void TearDown() override
    {
        // Whatever is still to answer goes with the service's reset.
        Steps(4);
        Service().Reset();
        GameCenter::Reset();
        AccountBoxFixture::TearDown();
    }
    static LocalGameCenter& Service() { return LocalGameCenter::Get(); }
    static bool Ended(const PlatformLib::Process& p) { return p.GetState() == PlatformLib::eProcessState::Finished; }
    // The condition is read before each step, so one that already holds costs no frame, and once
    // more after the loop, so one met by the last step still counts. It can therefore run again
    // after it has come true and must not have side effects. A process that never gets there gives
    // false after the given frames instead of a hang.
    template<class F>
    bool StepUntil(F done, int frames = 20)
    {
        for (int i = 0; i < frames && !done(); ++i)
            Step();
        return done();
    }
    static sScoreListEntry Entry(int board, long long score)
    {
        sScoreListEntry entry;
        entry.table = board;
        entry.score = score;
        // A non-zero mark, so that a test can tell whether the process left the field alone.
        entry.pending = 0x11;
        return entry;
    }
};

// Each row gives the input, then what must be seen: the number of reports the service received,
// whether they came through the class method, and the process's error code. The class method flag
// is compared only when a report arrived, so its value in rows with 0 reports has no effect.
TEST_F(GameCenterProcesses, ScoreReportsByBoardScoreSystemAndOutcome)
{
    struct Case {
        const char* what;
        int board;
        long long score;
        const char* version;
        bool signedIn;
        bool fail;
        int reports;
        bool classMethod;
        int error;
    };
    // The skipped rows end with 0 reports and also error 0, which sets them apart from the failed
    // ones. A 0 is skipped on board 1 but sent on board 5. "10.0" guards against comparing
    // versions as text, where it would sort before "7.0" and pick the older call.
    const Case cases[] = {
        {"board 1 with 0 counts as delivered", 1, 0, "10.0", true, false, 0, false, 0},
        {"board -1 with a negative score too", -1, -3, "10.0", true, false, 0, false, 0},
        {"another board reports a 0", 5, 0, "10.0", true, false, 1, true, 0},
        {"6.1 reports the score itself", 5, 700, "6.1", true, false, 1, false, 0},
        {"7.0 reports through the class", 5, 700, "7.0", true, false, 1, true, 0},
        {"10.0 is later than 7.0", 1, 900, "10.0", true, false, 1, true, 0},
        {"a failed report", 5, 700, "10.0", true, true, 0, false, cAppleSubmitScoreProcess::ErrorReport},
        {"nobody signed in", 5, 700, "10.0", false, false, 0, false, cAppleSubmitScoreProcess::ErrorReport},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reports of the case before must go first: the count below is for one case, and the
        // report is read at index 0.
        Service().Reset();
        Service().SetPlayer(Qv::PureString("G:1"), Qv::PureString("Ada"), c.signedIn);
        Service().SetSystemVersion(Qv::PureString(c.version));
        Service().m_FailReports = c.fail;
        // Both captures live for one pass of the loop, so the counts below belong to this case
        // alone.
        zztest::LogCapture log(log_shell);
        zztest::LogCapture centreLog(log_gamecentre);
        const PPtr<cAppleSubmitScoreProcess> p(new cAppleSubmitScoreProcess(Entry(c.board, c.score)));
        ASSERT_TRUE(StepUntil([&] { return Ended(*p); }));
        EXPECT_EQ(p->GetErrorCode(), c.error);
        // The entry's marks are the submission's to clear.
        EXPECT_EQ(p->GetEntry().pending, 0x11u);
        // This has to stop the test on a mismatch, because the block below indexes the first
        // report.
        ASSERT_EQ(int(Service().GetScoreReports().size()), c.reports);
        if (c.reports > 0) {
            const LocalGameCenter::ScoreReport& r = Service().GetScoreReports()[0];
            EXPECT_EQ(std::string(r.identifier.chars(), std::size_t(r.identifier.length())),
                      c.board == 1 ? "CINDERS_LB_1" : "CINDERS_LB_5");
            EXPECT_EQ(r.value, c.score);
            EXPECT_EQ(r.classMethod, c.classMethod);
        }
        // A refused report and a missing player give the same error code and the same shell line.
        // The game centre's own log tells them apart: only the signed-out case writes there.
        EXPECT_EQ(log.count("Error in reporting score: "), c.error != 0 ? 1 : 0);
        EXPECT_EQ(centreLog.countContaining("no player is signed in"), c.signedIn ? 0 : 1);
    }
}

TEST_F(GameCenterProcesses, AReportIsAnsweredInALaterFrame)
{
    const PPtr<cAppleSubmitScoreProcess> p(new cAppleSubmitScoreProcess(Entry(5, 100)));
    Step();
    Step();
    // Two frames are enough to send the report but not to have it answered: the process waits and
    // the service holds one completion.
    EXPECT_EQ(p->GetSubmitState(), cAppleSubmitScoreProcess::StateWaiting);
    EXPECT_EQ(Service().GetPendingCompletions(), 1);
    ASSERT_TRUE(StepUntil([&] { return Ended(*p); }));
    EXPECT_EQ(p->GetSubmitState(), cAppleSubmitScoreProcess::StateDone);
}

TEST_F(GameCenterProcesses, LoadsWithFewerPlayersThanScoresStoreTheirRows)
{
    // The service is given three scores but will know two of the players, so a load of board 77
    // has a score with no player to match. Both loads are expected to keep two rows.
    Service().AddScore(Qv::PureString("CINDERS_LB_77"), Qv::PureString("G:11"), 300);
    Service().AddScore(Qv::PureString("CINDERS_LB_77"), Qv::PureString("G:12"), 200);
    Service().AddScore(Qv::PureString("CINDERS_LB_77"), Qv::PureString("G:13"), 100);
    // The third player is not known to the service.
    Service().AddPlayer(Qv::PureString("G:11"), Qv::PureString("Bea"));
    Service().AddPlayer(Qv::PureString("G:12"), Qv::PureString("Cy"));
    Qv::DynamicArray<Qv::String> friends;
    for (const char* id : {"G:11", "G:12", "G:13"})
        friends.add(Qv::String(id));
    Service().SetFriends(friends);

    zztest::LogCapture log(log_shell);
    const PPtr<cAppleGetHighScoresProcess> range(new cAppleGetHighScoresProcess(77, 5, 10));
    ASSERT_TRUE(StepUntil([&] { return Ended(*range); }));
    ASSERT_TRUE(range->GetResult());
    ASSERT_EQ(range->GetResult()->GetEntryCount(), 2);
    EXPECT_EQ(log.count("scores != players"), 1);
    const PlatformLib::ScoreboardEntry* top = range->GetResult()->GetEntry(0);
    // The range load takes the number in the player id, so "G:11" becomes 11. The friends load
    // below identifies the same player by a hash of the text "11", so ids from the two loads can't
    // be compared with each other.
    EXPECT_EQ(top->m_User.GetID(), 11);
    EXPECT_EQ(top->m_Rank, 1u);
    EXPECT_EQ(top->m_Score, 300);
    EXPECT_EQ(std::string(top->m_UserName.GetBytes(), std::size_t(top->m_UserName.GetLength())), "Bea");
    EXPECT_EQ(range->GetResult()->GetEntry(1)->m_User.GetID(), 12);

    const PPtr<cAppleGetScoreOfFriendsProcess> mine(new cAppleGetScoreOfFriendsProcess(77));
    ASSERT_TRUE(StepUntil([&] { return Ended(*mine); }));
    ASSERT_TRUE(mine->GetResult());
    ASSERT_EQ(mine->GetResult()->GetEntryCount(), 2);
    // Still 1, the line left by the range load: the friends load drops the unknown player without
    // logging a mismatch.
    EXPECT_EQ(log.count("scores != players"), 1);
    ASSERT_EQ(mine->GetFriendIDs().getCount(), 2);
    EXPECT_EQ(mine->GetFriendIDs()[0].GetID(), static_cast<long long>(Qv::PureString("11").hashcode_fast()));
    // Rows and friend ids run in parallel: the row at index 1 carries the id at index 1.
    EXPECT_EQ(mine->GetResult()->GetEntry(1)->m_User, mine->GetFriendIDs()[1]);

    // A failed load: an empty result, no error flag.
    Service().m_FailLoads = true;
    const PPtr<cAppleGetHighScoresProcess> failed(new cAppleGetHighScoresProcess(77, 1, 10));
    ASSERT_TRUE(StepUntil([&] { return Ended(*failed); }));
    EXPECT_FALSE(failed->HasError());
    ASSERT_TRUE(failed->GetResult());
    EXPECT_EQ(failed->GetResult()->GetEntryCount(), 0);
    // With the error flag clear and a result present, this log line is what shows that the load
    // failed.
    EXPECT_EQ(log.count("Error in receiving scores: "), 1);
}

TEST_F(GameCenterProcesses, PlayerIdsOfRangeAndFriendsRows)
{
    struct Case {
        const char* id;
        long long range;
    };
    // The whole text after the two-character prefix must be a number, so "12a" gives -1 and not
    // 12. Values past the 64-bit range give -1 too and are not clamped: 9223372036854775807 is
    // kept, one more is refused. The lowest value is written as a subtraction because its digits
    // without the sign don't fit a long long literal.
    const Case cases[] = {
        {"G:123", 123},
        {"G:abc", -1},
        {"G:12a", -1},
        {"G:-5", -5},
        {"G:", -1},
        {"G", -1},
        {"", -1},
        {"G:9223372036854775807", 9223372036854775807LL},
        {"G:9223372036854775808", -1},
        {"G:-9223372036854775808", -9223372036854775807LL - 1},
        {"G:99999999999999999999999", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(AppleGameCenter::RangePlayerNumber(Qv::PureString(c.id)), c.range);
        // The length is tested first because substr(2) throws for "G" and for the empty id.
        const std::string text = std::string(c.id).size() > 2 ? std::string(c.id).substr(2) : std::string();
        const PlatformLib::OnlineID id = AppleGameCenter::FriendID(Qv::PureString(c.id));
        EXPECT_EQ(std::string(id.GetText().chars(), std::size_t(id.GetText().length())), text);
        // A friend's id is a hash of the text, so ids with no number in them, such as "G:abc", get
        // one here although the range number is -1.
        EXPECT_EQ(id.GetID(), static_cast<long long>(Qv::PureString(text.c_str()).hashcode_fast()));
    }
    struct Versions {
        const char* a;
        const char* b;
        int order;
    };
    // Parts compare as numbers and a missing part counts as zero: "7" equals "7.0", while "7.0.1"
    // is later. An empty version comes before "7.0".
    for (const Versions& v : {Versions{"6.1", "7.0", -1}, Versions{"7.0", "7.0", 0}, Versions{"7", "7.0", 0},
                              Versions{"10.0", "7.0", 1}, Versions{"7.0.1", "7.0", 1}, Versions{"", "7.0", -1}}) {
        SCOPED_TRACE(std::string(v.a) + " " + v.b);
        const int order = AppleGameCenter::CompareVersions(Qv::PureString(v.a), Qv::PureString(v.b));
        // Only the sign of the result is part of the contract, so it is reduced to -1, 0 or 1
        // before comparing.
        EXPECT_EQ(order < 0 ? -1 : order > 0 ? 1 : 0, v.order);
    }
}

TEST_F(GameCenterProcesses, AchievementsUnlockOnlyForASignedInPlayerAndAreAskedFor)
{
    Service().SetPlayer(Qv::PureString("G:1"), Qv::PureString("Ada"), false);
    const PPtr<cAppleUnlockAchievement> away(new cAppleUnlockAchievement(42));
    // Without a player the unlock process still finishes; it just leaves nothing behind, neither
    // in the program's own record nor in the service's list read below.
    ASSERT_TRUE(StepUntil([&] { return Ended(*away); }));
    EXPECT_FALSE(GameCenter::isAchievementUnlocked(42));
    Qv::DynamicArray<Qv::String> reported;
    Service().LoadAchievements(reported);
    EXPECT_EQ(reported.getCount(), 0);

    PPtr<cZoruzozCheckAchiProcess> check = cZoruzozCheckAchiProcess::Create(42);
    ASSERT_TRUE(StepUntil([&] { return Ended(*check); }));
    EXPECT_FALSE(check->IsUnlocked());

    Service().SetPlayer(Qv::PureString("G:1"), Qv::PureString("Ada"), true);
    const PPtr<cAppleUnlockAchievement> here(new cAppleUnlockAchievement(42));
    ASSERT_TRUE(StepUntil([&] { return Ended(*here); }));
    EXPECT_TRUE(GameCenter::isAchievementUnlocked(42));
    // A new check is needed, since the earlier one has finished with its answer from before the
    // unlock.
    check = cZoruzozCheckAchiProcess::Create(42);
    ASSERT_TRUE(StepUntil([&] { return Ended(*check); }));
    EXPECT_TRUE(check->IsUnlocked());
    EXPECT_EQ(check->GetAchievementID(), 42);
}

TEST_F(GameCenterProcesses, TheNotSignedInNoticeShowsUntilAccepted)
{
    const PPtr<ciOSGameCenterNotConnectedProcess> p(new ciOSGameCenterNotConnectedProcess());
    ASSERT_TRUE(StepUntil([&] { return IsBoxShown(); }));
    EXPECT_NE(Current().text.find("SIGNIN_GAMECENTER"), std::string::npos) << Current().text;
    ASSERT_EQ(Current().buttons.size(), 1u);
    EXPECT_EQ(Current().buttons[0], "GAMECENTER_NOT_CONNECTED_ACCEPT");
    // The process lasts as long as its box: idle frames don't end it, the button does, and it then
    // no longer holds the box.
    Steps(5);
    EXPECT_FALSE(Ended(*p));
    ASSERT_TRUE(Press("GAMECENTER_NOT_CONNECTED_ACCEPT"));
    ASSERT_TRUE(StepUntil([&] { return Ended(*p); }));
    EXPECT_EQ(p->GetBox(), nullptr);
}

TEST_F(GameCenterProcesses, TheDelegateShowsTheNoticeOnceWhileNobodyIsSignedIn)
{
    ScoresServices::Start();
    Service().SetPlayer(Qv::PureString("G:1"), Qv::PureString("Ada"), false);
    {
        // The delegate lives in its own block so that it is destroyed before the score services
        // are stopped.
        tovAppDelegate delegate;
        delegate.showGameCenter();
        ASSERT_TRUE(StepUntil([&] { return IsBoxShown(); }));
        // A second request while the notice is up must not open another box, so the count of shown
        // boxes stays at 1.
        delegate.showGameCenter();
        Steps(3);
        EXPECT_EQ(m_ShownBoxes.size(), 1u);
        EXPECT_NE(Current().text.find("SIGNIN_GAMECENTER"), std::string::npos);
        ASSERT_TRUE(Press("GAMECENTER_NOT_CONNECTED_ACCEPT"));
        ASSERT_TRUE(StepUntil([&] { return !IsBoxShown(); }));
        // Extra frames after the box has gone, so that the first notice's process can end before
        // the next request.
        Steps(10);
        // Accepted: the next request shows it again.
        delegate.showGameCenter();
        ASSERT_TRUE(StepUntil([&] { return IsBoxShown(); }));
        EXPECT_EQ(m_ShownBoxes.size(), 2u);
        ASSERT_TRUE(Press("GAMECENTER_NOT_CONNECTED_ACCEPT"));
        Steps(3);
    }
    ScoresServices::Stop();
}

TEST_F(GameCenterProcesses, ProcessesThatEndBeforeTheAnswerAreLeftAloneByIt)
{
    struct Case {
        const char* what;
        bool shutdown;
    };
    for (const Case c : {Case{"cancelled", false}, Case{"shut down", true}}) {
        SCOPED_TRACE(c.what);
        Service().Reset();
        Service().SetPlayer(Qv::PureString("G:1"), Qv::PureString("Ada"), true);
        PPtr<cAppleSubmitScoreProcess> p(new cAppleSubmitScoreProcess(Entry(5, 100)));
        // The process is ended only once its report is out; earlier there would be no pending
        // answer to arrive late.
        ASSERT_TRUE(StepUntil([&] { return p->GetSubmitState() == cAppleSubmitScoreProcess::StateWaiting; }));
        if (c.shutdown)
            p->Shutdown();
        else
            p->Cancel();
        ASSERT_TRUE(StepUntil([&] { return Ended(*p); }));
        EXPECT_TRUE(p->IsShutDown() == c.shutdown);
        // The answer comes for an ended process: nothing changes.
        EXPECT_EQ(Service().GetPendingCompletions(), 1);
        ASSERT_TRUE(StepUntil([&] { return Service().GetPendingCompletions() == 0; }));
        // The completion has run by now. Had it touched the process, the state would have moved on
        // from waiting to done.
        EXPECT_EQ(p->GetSubmitState(), cAppleSubmitScoreProcess::StateWaiting);
        EXPECT_FALSE(p->HasError());
        // A shut-down process does not start again.
        if (c.shutdown) {
            p->Start();
            EXPECT_EQ(p->GetErrorCode(), PlatformLib::Process::ErrorShutdown);
        }

        // Let go before the answer: the answer holds the process until it ran.
        p = new cAppleSubmitScoreProcess(Entry(5, 100));
        ASSERT_TRUE(StepUntil([&] { return p->GetSubmitState() == cAppleSubmitScoreProcess::StateWaiting; }));
        if (c.shutdown)
            p->Shutdown();
        else
            p->Cancel();
        // The test's own reference goes while the completion is still pending, so the answer
        // arrives for a process nobody else here holds.
        p = nullptr;
        ASSERT_TRUE(StepUntil([&] { return Service().GetPendingCompletions() == 0; }));
    }

    // The friends' query waits for the answer to a load it sent.
    Service().AddScore(Qv::PureString("CINDERS_LB_77"), Qv::PureString("G:1"), 10);
    const PPtr<cAppleGetScoreOfFriendsProcess> q(new cAppleGetScoreOfFriendsProcess(77));
    ASSERT_TRUE(StepUntil([&] { return q->GetPlatformStep() == 1; }));
    q->Cancel();
    Step();
    // Unlike the score report, a cancelled friends query doesn't finish at once. It stays until
    // its load is answered, moves from step 1 to step 2, and ends still marked as cancelled.
    EXPECT_FALSE(Ended(*q));
    ASSERT_TRUE(StepUntil([&] { return Ended(*q); }));
    EXPECT_EQ(q->GetPlatformStep(), 2);
    EXPECT_TRUE(q->IsCanceled());
}

} // namespace

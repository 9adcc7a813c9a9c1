// The submission of the pending scores: one entry after the other to our
// game server and the game centre, each service's mark cleared once it took
// the entry, what failed kept for the next submission; the board number
// sent positive; two submissions over the same list.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "Process/QanGameServer/QGSSubmitScoreProcess.h"
#include "scoresubmission_fixture.h"
#include "shell_log.h"
#include "support/logcapture.h"

namespace {

using PlatformLib::PPtr;

class SubmitScore : public scorestest::ScoreSubmissionFixture {
protected:
    PPtr<cMobileSubmitScoreProcess> Submission()
    {
        const PPtr<PlatformLib::Process> p = cSubmitScoreProcess::Create();
        return PPtr<cMobileSubmitScoreProcess>(dynamic_cast<cMobileSubmitScoreProcess*>(p.Get()));
    }
};

TEST_F(SubmitScore, WithoutAnInstalledFormNoSubmissionIsMade)
{
    cSubmitScoreProcess::SetMaker(nullptr);
    EXPECT_FALSE(cSubmitScoreProcess::Create());
}

TEST_F(SubmitScore, AnEmptyListFinishesInItsFirstUpdate)
{
    const PPtr<cMobileSubmitScoreProcess> p = Submission();
    ASSERT_TRUE(p);
    Step();
    EXPECT_TRUE(p->IsEnded());
    EXPECT_EQ(p->GetSubProcesses().getCount(), 0);
    EXPECT_EQ(p->GetSnapshot().getCount(), 0);
}

TEST_F(SubmitScore, EachServiceClearsOnlyItsOwnMark)
{
    struct Case {
        const char* what;
        bool server;
        bool gameCentre;
        bool reportsFail;
        long long marksAfter; // -1: the entries left the list
    };
    const Case cases[] = {
        {"signed out of both: every mark stays", false, false, false, 0x11},
        {"only the game server: the game centre's mark stays", true, false, false, 0x10},
        {"the game centre's reports fail: its mark stays", true, true, true, 0x10},
        {"both: every entry leaves the list", true, true, false, -1},
    };
    const std::vector<Sent> entries = {{1031, 7000}, {1, 7}, {2, 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.server && !gQANGameServer.IsSignedIn()) {
            ASSERT_TRUE(SignIn());
        }
        LocalGameCenter::Get().SetPlayer(Qv::PureString("G:1"), Qv::PureString("Ada"), c.gameCentre);
        LocalGameCenter::Get().m_FailReports = c.reportsFail;
        zztest::clearRecordedCalls();
        for (const Sent& e : entries)
            Pending(e.board, e.score);
        zztest::LogCapture log(log_shell);
        const PPtr<cMobileSubmitScoreProcess> p = Submission();
        ASSERT_TRUE(StepUntil([&] { return p->IsEnded(); }));
        EXPECT_FALSE(p->HasError());
        // Without a game-centre player nothing is reported and nothing
        // warns; a failed report says so once per entry.
        EXPECT_EQ(GameCenterScores().size(), c.gameCentre && !c.reportsFail ? entries.size() : 0u);
        EXPECT_EQ(log.count("Error in reporting score"), c.reportsFail ? int(entries.size()) : 0);
        LocalGameCenter::Get().Reset();
        for (const Sent& e : entries) {
            EXPECT_EQ(Marks(e.board), c.marksAfter) << e.board;
            // The friends' boards hear every entry, delivered or not.
            EXPECT_TRUE(Recorded("FriendsLBInfoHolder::UpdateNode " + std::to_string(e.board) + " " +
                                 std::to_string(e.score)));
        }
        userProfile.m_ScoreList.Clear();
    }
    // Only the signed-in rounds reached the server.
    EXPECT_EQ(ServerReceived(entries).size(), 9u);
}

TEST_F(SubmitScore, EntriesGoOneAfterTheOtherInListOrder)
{
    ASSERT_TRUE(SignIn());
    const std::vector<Sent> entries = {{1031, 7000}, {1, 7}, {2, 21}};
    for (const Sent& e : entries)
        Pending(e.board, e.score);
    const PPtr<cMobileSubmitScoreProcess> p = Submission();
    // Per entry its services run side by side, the next entry only after.
    std::vector<int> started;
    ASSERT_TRUE(StepUntil([&] {
        if (p->GetStep() == cMobileSubmitScoreProcess::StepWaitEntry &&
            (started.empty() || started.back() != p->GetIndex())) {
            started.push_back(p->GetIndex());
            EXPECT_EQ(p->GetSubProcesses().getCount(), 2);
            EXPECT_EQ(p->GetSubServices()[0], 16u);
            EXPECT_EQ(p->GetSubServices()[1], 1u);
            // Nothing of a later entry has reached the server yet.
            EXPECT_EQ(ServerReceived(entries).size(), size_t(p->GetIndex()));
        }
        return p->IsEnded();
    }));
    EXPECT_EQ(started, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ServerReceived(entries), entries);
    EXPECT_EQ(GameCenterScores(), (std::vector<long long>{7000, 7, 21}));
    EXPECT_EQ(PendingCount(), 0);
}

TEST_F(SubmitScore, AScoreGoesToTheServerOnlyUnderTheUserWhoMadeIt)
{
    ASSERT_TRUE(SignIn());
    const Qv::u64 user = gQANGameServer.GetUserID();
    ASSERT_EQ(userProfile.m_GameServer.GetUserID(), user);
    // The signed-in user's score, one of a user who played here before
    // (now signed out), and one kept from before scores had owners.
    Pending(1031, 7000);
    Pending(1, 70);
    ScoreListHandler& list = userProfile.m_ScoreList;
    list.m_Entries[list.FindEntry(1)].owner = user + 1;
    Pending(2, 21);
    list.m_Entries[list.FindEntry(2)].owner = 0;
    const PPtr<cMobileSubmitScoreProcess> p = Submission();
    ASSERT_TRUE(StepUntil([&] { return p->IsEnded(); }));
    EXPECT_EQ(ServerReceived({{1031, 7000}, {1, 70}, {2, 21}}), (std::vector<Sent>{{1031, 7000}, {2, 21}}));
    // The other user's score waits for the server under that user.
    ASSERT_EQ(PendingCount(), 1);
    EXPECT_EQ(list.GetEntries()[0].owner, user + 1);
    EXPECT_EQ(list.GetEntries()[0].pending, 0x01u);
}

TEST_F(SubmitScore, TheBoardIsSentAsItsAbsoluteValue)
{
    struct Case {
        int id;
        int sent;
        int logs;
    };
    const Case cases[] = {{1031, 1031, 0}, {-1031, 1031, 0}, {0, 0, 0}, {INT_MIN, INT_MAX, 1}, {INT_MAX, INT_MAX, 0}};
    for (const Case& c : cases) {
        zztest::LogCapture log(log_shell);
        EXPECT_EQ(cQGSSubmitScoreProcess::ServerBoard(c.id), c.sent) << c.id;
        EXPECT_EQ(log.countContaining("has no positive form"), c.logs) << c.id;
    }
    ASSERT_TRUE(SignIn());
    Pending(-1031, 4400, 0x01);
    const PPtr<cMobileSubmitScoreProcess> p = Submission();
    ASSERT_TRUE(StepUntil([&] { return p->IsEnded(); }));
    EXPECT_EQ(ServerReceived({{1031, 4400}}).size(), 1u);
    EXPECT_EQ(PendingCount(), 0);
}

TEST_F(SubmitScore, TheServerPartRefusesWhatItCannotSend)
{
    struct Case {
        const char* what;
        bool signIn;
        long long score;
        int error;
    };
    const Case cases[] = {
        {"signed out", false, 5, cQGSSubmitScoreProcess::ErrorNotSignedIn},
        {"a negative score", true, -5, cQGSSubmitScoreProcess::ErrorNegativeScore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.signIn) {
            ASSERT_TRUE(SignIn());
        }
        sScoreListEntry entry;
        entry.table = 1031;
        entry.score = c.score;
        zztest::LogCapture log(log_shell);
        const PPtr<cQGSSubmitScoreProcess> p(new cQGSSubmitScoreProcess(entry));
        ASSERT_TRUE(StepUntil([&] { return p->IsEnded(); }));
        EXPECT_EQ(p->GetErrorCode(), c.error);
        EXPECT_FALSE(p->GetTransaction());
        EXPECT_EQ(log.countContaining("is negative"), c.score < 0 ? 1 : 0);
    }
}

TEST_F(SubmitScore, TwoSubmissionsAtOnceKeepTheListConsistent)
{
    ASSERT_TRUE(SignIn());
    Pending(1031, 7000);
    Pending(1, 7);
    const PPtr<cMobileSubmitScoreProcess> first = Submission();
    Step();
    // A later game end while the first still waits: its snapshot holds
    // both entries again, and a higher score of board 1 has arrived.
    Pending(1, 9);
    const PPtr<cMobileSubmitScoreProcess> second = Submission();
    ASSERT_TRUE(StepUntil([&] { return first->IsEnded() && second->IsEnded(); }));
    EXPECT_EQ(first->GetSnapshot().getCount(), 2);
    EXPECT_EQ(second->GetSnapshot().getCount(), 2);
    EXPECT_EQ(PendingCount(), 0);
    // Whatever the first delivered of board 1, the higher score followed.
    EXPECT_EQ(ServerReceived({{1, 9}}).size(), 1u);
}

TEST_F(SubmitScore, AHigherScoreArrivingDuringDeliveryStaysWithAllItsMarks)
{
    ASSERT_TRUE(SignIn());
    Pending(1031, 7000);
    const PPtr<cMobileSubmitScoreProcess> p = Submission();
    ASSERT_TRUE(StepUntil([&] { return p->GetStep() == cMobileSubmitScoreProcess::StepWaitEntry; }));
    Pending(1031, 8000);
    ASSERT_TRUE(StepUntil([&] { return p->IsEnded(); }));
    ASSERT_EQ(PendingCount(), 1);
    EXPECT_EQ(userProfile.m_ScoreList.GetEntries()[0].score, 8000);
    EXPECT_EQ(Marks(1031), 0x11);
}

} // namespace

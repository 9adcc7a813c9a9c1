// The end of a single game: the table's best in the profile at once, the
// game's, combined and wizard scores queued and submitted to our game
// server and the game centre, the score achievements of the first trophy
// group, the played games counted and the profile written; games that do not
// count, lower second scores, the achievement rules and a cancelled end.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "Process/ZoruzozFinishSingleGameProcess.h"
#include "cross_promotion_gates.h"
#include "support/playedgamesgate.h"
#include "scoresubmission_fixture.h"
#include "Process/ZoruzozProfileProcess.h"
#include "table_info_holder.h"

namespace {

using PlatformLib::PPtr;

// Leaderboard ids of tables 1 to 3, looked up as kBoards[table - 1], so table 2 has board 1002.
// They stay clear of boards 1 and 2, which take the combined and the wizard score.
constexpr int kBoards[] = {1001, 1002, 1003};
// The achievements go by their place in the trophy group: A first, B second, C third. Group()
// keeps that order, so a group of two has no C.
constexpr int kA = 501, kB = 502, kC = 503;

// Fixture that points tables 1 to 3 at known boards and gives the global achievement handler one
// group of three trophies. The table catalogue, handler, played games gate and active table are
// shared by the whole program, so what SetUp changes there has to be put back or cleared before
// the next test.
class FinishSingleGame : public scorestest::ScoreSubmissionFixture {
protected:
    void SetUp() override
    {
        ScoreSubmissionFixture::SetUp();
        // An ASSERT that fails in the base SetUp only leaves that function, so the failure has to
        // be checked here before going on.
        if (HasFatalFailure())
            return;
        for (int table = 1; table <= 3; ++table) {
            // Must be asked before GetCreateTableInfo, which adds a missing table. TearDown then
            // removes just the tables made here and leaves those that existed before.
            if (gTableInfoHolder.FindTableInfoByContextID(table) < 0)
                m_Created.push_back(table);
            gTableInfoHolder.GetCreateTableInfo(table)->leaderboardIdAllTime = kBoards[table - 1];
        }
        m_SavedActive = gActiveTableID;
        gActiveTableID = 1;
        // The gate is a member of this fixture, and gtest destroys the fixture after each test, so
        // TearDown has to uninstall the pointer.
        cKORSyncPlayedGamesProcess::Install(&m_Played);
        cZoruzozAchievementHandler& handler = cZoruzozAchievementHandler::Get();
        handler.Reset();
        handler.m_Enabled = true;
        handler.m_SocialTrophyGroups.clear();
        Group(3);
    }
    void TearDown() override
    {
        cZoruzozAchievementHandler& handler = cZoruzozAchievementHandler::Get();
        handler.Reset();
        handler.m_Enabled = false;
        handler.m_SocialTrophyGroups.clear();
        cKORSyncPlayedGamesProcess::Install(nullptr);
        gActiveTableID = m_SavedActive;
        // The index is looked up anew for each table because removing an entry can shift the ones
        // behind it.
        for (int table : m_Created)
            gTableInfoHolder.entries.removeAt(gTableInfoHolder.FindTableInfoByContextID(table));
        ScoreSubmissionFixture::TearDown();
    }

    // The first trophy group with the first n of A, B, C.
    static void Group(int n)
    {
        std::vector<cZoruzozAchievementHandler::sSocialTrophyGroup>& groups =
            cZoruzozAchievementHandler::Get().m_SocialTrophyGroups;
        groups.clear();
        groups.emplace_back();
        // Stops at n trophies: with n = 2, A and B go in and C finds the size already at 2. With n
        // = 0 the group still exists but is empty, which is not the same as having no group.
        for (int id : {kA, kB, kC})
            if (int(groups[0].m_Trophies.size()) < n)
                groups[0].m_Trophies.emplace_back().m_AchievementId = id;
    }
    static void Bests(long long t1, long long t2, long long t3)
    {
        userProfile.tableNode(1).bestScore = t1;
        userProfile.tableNode(2).bestScore = t2;
        userProfile.tableNode(3).bestScore = t3;
    }
    // Table 1's friends' board: the player first with the score, then
    // that many friends below (none at all: -1, no data).
    static void FriendsBelow(int friends, long long own)
    {
        // No node is made at all here, unlike 0 friends, which gives a board holding the player's
        // row alone.
        if (friends < 0)
            return;
        Qv::SharedPointer<FriendsLBData> data(new FriendsLBData);
        data->Add(PlatformLib::OnlineID(Qv::PureString("1"), 1), own, Qv::PureUcs2());
        // Each friend is one point lower than the row before, so the rows are already in falling
        // order: own 900 with 9 friends gives 899 down to 891.
        for (int i = 0; i < friends; ++i)
            data->Add(PlatformLib::OnlineID(Qv::PureString("2"), 100 + i), own - 1 - i, Qv::PureUcs2());
        data->m_OwnIndex = 0;
        FriendsLBInfoHolder::FindOrCreateNode(kBoards[0])->SetData(data);
        // Set again through the node, so the data it holds names row 0 as the player's whatever
        // SetData did with the index.
        FriendsLBInfoHolder::FindOrCreateNode(kBoards[0])->m_Data->m_OwnIndex = 0;
    }
    // The combined scores' friends' board fetched, with no friends on it:
    // the wizard score is the player's own combined score.
    static void CombinedBoardFetched()
    {
        FriendsLBInfoHolder::FindOrCreateNode(1)->SetData(Qv::SharedPointer<FriendsLBData>(new FriendsLBData));
    }
    // A game end on table 1, stepped until the process finished.
    PPtr<cZoruzozFinishSingleGameProcess> GameEnd(long long score, int legalState)
    {
        PPtr<cZoruzozFinishSingleGameProcess> p = cZoruzozFinishSingleGameProcess::Create(1, score, legalState, false);
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A process
        // that never finishes is reported, and the test goes on with it.
        EXPECT_TRUE(StepUntil([&] { return p->GetState() == PlatformLib::eProcessState::Finished; }));
        return p;
    }
    static std::vector<int> Unlocked(const cZoruzozFinishSingleGameProcess& p)
    {
        std::vector<int> ids;
        // The state is still found by name after the process has finished. Without it the cast
        // gives null and the list stays empty, so an empty result means either no check state or
        // nothing unlocked.
        auto* check =
            dynamic_cast<cCheckMEKAchievements*>(p.FindState(Qv::PureString("cCheckMEKAchievements")));
        for (int i = 0; check && i < check->GetUnlockedCount(); ++i)
            ids.push_back(check->GetUnlocked(i));
        return ids;
    }
    static std::filesystem::path ProfileFile()
    {
        const Qv::String name = getProfileName();
        // Built from pointer and length, so it does not depend on a terminating zero.
        return std::filesystem::path(std::string(name.chars(), std::size_t(name.length())));
    }

    testsupport::PlayedGamesGate m_Played;
    std::vector<int> m_Created;
    int m_SavedActive = -1;
};

TEST_F(FinishSingleGame, ABestGameIsRecordedQueuedSubmittedUnlockedAndWritten)
{
    ASSERT_TRUE(SignIn());
    // Table 1 starts at 0 and gets its 60000000 from the game itself. Only then are all three
    // bests at 50000000 or more, which C asks for.
    Bests(0, 55000000, 52000000);
    CombinedBoardFetched();
    ASSERT_FALSE(ProfileFile().empty());
    // Removed first, so that finding the file at the end proves this game end wrote it.
    std::filesystem::remove(ProfileFile());
    // Created directly instead of through GameEnd, because the next checks must run before the
    // first step.
    const PPtr<cZoruzozFinishSingleGameProcess> p =
        cZoruzozFinishSingleGameProcess::Create(1, 60000000, 0, false);
    // At once: the best in the profile, the game counted.
    EXPECT_EQ(userProfile.tableNode(1).bestScore, 60000000);
    EXPECT_EQ(m_Played.m_GamesPlayed, 1);
    EXPECT_EQ(p->GetStateCount(), 2);
    ASSERT_TRUE(StepUntil([&] { return p->GetState() == PlatformLib::eProcessState::Finished; }));
    // The three boards queued for both services, before any is answered.
    const cZoruzozScoreCounter& c = p->GetScoreCounter();
    ASSERT_GE(c.m_TotalPublic, 1);
    ASSERT_TRUE(c.m_FriendsDone);
    const std::vector<Sent> queued = {{kBoards[0], 60000000}, {1, c.m_TotalPublic}, {2, c.m_FriendsResult}};
    // All three still wait although the player is signed in and the process has finished: it does
    // not wait for the submission it started.
    ASSERT_EQ(PendingCount(), 3);
    for (std::size_t i = 0; i < queued.size(); ++i) {
        const sScoreListEntry& e = userProfile.m_ScoreList.GetEntries()[Qv::s32(i)];
        EXPECT_EQ(e.table, queued[i].board);
        EXPECT_EQ(e.score, queued[i].score);
        EXPECT_EQ(e.value, INT_MIN);
        // 17 is 0x11, one mark for each service: 0x01 for the game server and 0x10 for the game
        // centre.
        EXPECT_EQ(e.pending, 17u);
    }
    // Only C, since no friends' board was set up for table 1 and A and B depend on friends below
    // the player.
    EXPECT_EQ(Unlocked(*p), (std::vector<int>{kC}));
    EXPECT_TRUE(cZoruzozAchievementHandler::Get().IsAchivementUnlocked(kC));
    EXPECT_FALSE(userProfile.IsDirty());
    // The submission runs on by itself: every entry reaches both services.
    const PPtr<PlatformLib::Process> submission = p->GetSubmitScoreProcess();
    ASSERT_TRUE(submission);
    ASSERT_TRUE(StepUntil([&] { return submission->IsEnded(); }));
    EXPECT_EQ(ServerReceived(queued), queued);
    EXPECT_EQ(GameCenterScores(), (std::vector<long long>{60000000, c.m_TotalPublic, c.m_FriendsResult}));
    EXPECT_EQ(PendingCount(), 0);
    // Stepped for rather than checked at once, as the file may appear later than the profile stops
    // being dirty.
    EXPECT_TRUE(StepUntil([&] { return std::filesystem::exists(ProfileFile()); }));
}

TEST_F(FinishSingleGame, AGameThatDoesNotCountStillSubmitsWhatWaits)
{
    struct Case {
        const char* what;
        int legalState;
        bool earlierPending;
    };
    // Legal states 1 and 2 both mean the game does not count; 0 is the one that does.
    const Case cases[] = {
        {"slow motion, nothing pending", 1, false},
        {"operator settings, nothing pending", 2, false},
        {"slow motion, an earlier score pending", 1, true},
        {"operator settings, an earlier score pending", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        userProfile.m_ScoreList.Clear();
        // Tables 2 and 3 are high enough for C, so a 90000000 that wrongly counted would unlock it
        // and show up below.
        Bests(1000, 60000000, 60000000);
        // Put on table 2's board, so an entry on table 1's board could only come from this game.
        if (c.earlierPending)
            Pending(kBoards[1], 500);
        const PPtr<cZoruzozFinishSingleGameProcess> p = GameEnd(90000000, c.legalState);
        EXPECT_EQ(userProfile.tableNode(1).bestScore, 1000);
        EXPECT_EQ(PendingCount(), c.earlierPending ? 1 : 0);
        EXPECT_EQ(Marks(kBoards[0]), -1);
        EXPECT_TRUE(Unlocked(*p).empty());
        EXPECT_FALSE(cZoruzozAchievementHandler::Get().IsAchivementUnlocked(kC));
        // A submission is started only when something waits in the list, whether or not this game
        // counted.
        EXPECT_EQ(bool(p->GetSubmitScoreProcess()), c.earlierPending);
        EXPECT_EQ(p->GetLegalState(), c.legalState);
    }
    // One for each of the four cases: the played games include those whose score does not count.
    EXPECT_EQ(m_Played.m_GamesPlayed, 4);
}

TEST_F(FinishSingleGame, ALowerSecondScoreKeepsTheHigherEntry)
{
    // Signed out: the entries wait in the list.
    GameEnd(5000, 0);
    GameEnd(3000, 0);
    // Makes sure the entry exists before its index is used on the next line.
    ASSERT_GE(Marks(kBoards[0]), 0);
    EXPECT_EQ(userProfile.m_ScoreList.GetEntries()[userProfile.m_ScoreList.FindEntry(kBoards[0])].score, 5000);
    EXPECT_EQ(userProfile.tableNode(1).bestScore, 5000);
}

TEST_F(FinishSingleGame, SignedOutTheScoresWaitAndTheNextGameEndSendsThem)
{
    GameEnd(7000000, 0);
    ASSERT_EQ(Marks(kBoards[0]), 0x11);
    ASSERT_EQ(Marks(1), 0x11);
    ASSERT_TRUE(SignIn());
    // A game in slow motion adds nothing of its own but sends what waits.
    const PPtr<cZoruzozFinishSingleGameProcess> slow = GameEnd(14000000, 1);
    ASSERT_TRUE(slow->GetSubmitScoreProcess());
    ASSERT_TRUE(StepUntil([&] { return slow->GetSubmitScoreProcess()->IsEnded(); }));
    EXPECT_EQ(PendingCount(), 0);
    // Asks for both scores and finds one: the 7000000 that waited arrived, the slow motion game's
    // 14000000 did not.
    EXPECT_EQ(ServerReceived({{kBoards[0], 7000000}, {kBoards[0], 14000000}}).size(), 1u);
}

TEST_F(FinishSingleGame, ScoreAchievementsByTheirRules)
{
    // The best that each of the three base tables must reach for C; T - 1 is not enough.
    constexpr long long T = 50000000;
    struct Case {
        const char* what;
        int trophies;
        std::vector<int> before; // unlocked before the game
        // Used for all three tables. The game's 800 can only lift table 1 from 0 to 800, so it
        // never decides C.
        long long bases;         // each base table's best
        int friendsBelow;        // -1: no friends' data
        int legalState;
        bool enabled;
        // Compared as a vector, so the order counts too: C is checked before A and B.
        std::vector<int> listed;
    };
    const Case cases[] = {
        {"two trophies: no C by the bases", 2, {}, T, -1, 0, true, {}},
        {"three trophies, bases at the target", 3, {}, T, -1, 0, true, {kC}},
        {"a base one below the target", 3, {}, T - 1, -1, 0, true, {}},
        {"first of nine friends", 3, {}, 0, 9, 0, true, {kA}},
        {"first of eleven friends", 3, {}, 0, 11, 0, true, {kA, kB}},
        {"first of ten friends", 3, {}, 0, 10, 0, true, {kA, kB}},
        {"alone on the board", 3, {}, 0, 0, 0, true, {}},
        {"everything at once, C first", 3, {}, T, 11, 0, true, {kC, kA, kB}},
        {"A already unlocked", 3, {kA}, 0, 11, 0, true, {kB}},
        {"C already unlocked", 3, {kC}, T, 11, 0, true, {kA, kB}},
        {"a game that does not count", 3, {}, T, 11, 1, true, {}},
        {"achievements not reachable", 3, {}, T, 11, 0, false, {}},
        {"no trophy group", 0, {}, T, 11, 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cZoruzozAchievementHandler& handler = cZoruzozAchievementHandler::Get();
        // Clears what the case before unlocked, so it has to come before the case's own
        // SetUnlocked calls.
        handler.Reset();
        handler.m_Enabled = c.enabled;
        // Group(0) would leave one empty group, so the case without a group clears the list
        // instead.
        if (c.trophies > 0)
            Group(c.trophies);
        else
            handler.m_SocialTrophyGroups.clear();
        for (int id : c.before)
            handler.SetUnlocked(id);
        FriendsLBInfoHolder::ResetForTest();
        // The player's row at 900 is above the game's 800, so the game does not move it and
        // friendsBelow alone decides A and B: 9 gives A, 10 gives both.
        FriendsBelow(c.friendsBelow, 900);
        Bests(c.bases, c.bases, c.bases);
        const PPtr<cZoruzozFinishSingleGameProcess> p = GameEnd(800, c.legalState);
        EXPECT_EQ(Unlocked(*p), c.listed);
        for (int id : c.listed)
            EXPECT_TRUE(handler.IsAchivementUnlocked(id)) << id;
    }
}

TEST_F(FinishSingleGame, AllThreeUnlockedLeavesTheFriendsBoardAlone)
{
    for (const bool all : {true, false}) {
        SCOPED_TRACE(all ? "all three unlocked" : "A locked");
        cZoruzozAchievementHandler& handler = cZoruzozAchievementHandler::Get();
        handler.Reset();
        // In the second round B and C are unlocked and only A is open, which is enough for the
        // board to be needed.
        for (int id : {kA, kB, kC})
            if (all || id != kA)
                handler.SetUnlocked(id);
        FriendsLBInfoHolder::ResetForTest();
        // The player's row below the game's score: the board would take it.
        FriendsBelow(3, 100);
        // Forgets the calls of the round before, so the check below sees only this game end.
        zztest::clearRecordedCalls();
        const PPtr<cZoruzozFinishSingleGameProcess> p = GameEnd(800, 0);
        EXPECT_EQ(Recorded("FriendsLBInfoHolder::UpdateNode 1001 800"), !all);
        EXPECT_EQ(Unlocked(*p), all ? std::vector<int>{} : std::vector<int>{kA});
    }
}

TEST_F(FinishSingleGame, ACancelledEndRunsNoFinishingStepAndWritesNothing)
{
    Bests(0, 60000000, 60000000);
    // Leaves the profile clean, so that it is dirty at the end because of this game.
    userProfile.write();
    const PPtr<cZoruzozFinishSingleGameProcess> p = cZoruzozFinishSingleGameProcess::Create(1, 70000000, 0, false);
    // The table's entry is added as the process starts.
    ASSERT_TRUE(StepUntil([&] { return Marks(kBoards[0]) >= 0; }));
    p->Cancel();
    ASSERT_TRUE(StepUntil([&] { return p->IsEnded(); }));
    // Cancelling drops the states that had not run, so the achievement check can no longer be
    // found by name.
    EXPECT_EQ(p->GetStateCount(), 0);
    EXPECT_FALSE(p->FindState(Qv::PureString("cCheckMEKAchievements")));
    EXPECT_FALSE(p->GetSubmitScoreProcess());
    // Only the table's own entry: the combined and wizard scores are queued later than the point
    // of the cancel.
    EXPECT_EQ(PendingCount(), 1);
    // The best was stored when the process was created, so cancelling does not take it back.
    EXPECT_EQ(userProfile.tableNode(1).bestScore, 70000000);
    EXPECT_FALSE(cZoruzozAchievementHandler::Get().IsAchivementUnlocked(kC));
    EXPECT_TRUE(userProfile.IsDirty());
}

TEST_F(FinishSingleGame, ATableOutsideTheCatalogueQueuesOnlyTheCombinedScores)
{
    Bests(0, 60000000, 60000000);
    CombinedBoardFetched();
    const PPtr<cZoruzozFinishSingleGameProcess> p = cZoruzozFinishSingleGameProcess::Create(77, 5000000, 0, false);
    ASSERT_TRUE(StepUntil([&] { return p->GetState() == PlatformLib::eProcessState::Finished; }));
    EXPECT_EQ(Marks(1), 0x11);
    // The two entries are the combined and the wizard score; table 77 has no board to add a third.
    EXPECT_EQ(PendingCount(), 2);
    // A table without a board of its own queues no score of its own either.
    gTableInfoHolder.GetCreateTableInfo(2)->leaderboardIdAllTime = -1;
    // Drops the entries of the first half, so the mark on board 1 below comes from the second
    // game.
    userProfile.m_ScoreList.Clear();
    const PPtr<cZoruzozFinishSingleGameProcess> q = cZoruzozFinishSingleGameProcess::Create(2, 70000000, 0, false);
    ASSERT_TRUE(StepUntil([&] { return q->GetState() == PlatformLib::eProcessState::Finished; }));
    // The missing board's id of -1 must not be used as a board itself. Marks also answers -1 when
    // there is no entry.
    EXPECT_EQ(Marks(-1), -1);
    EXPECT_GE(Marks(1), 0);
}

TEST_F(FinishSingleGame, ANegativeScoreIsNotQueued)
{
    // With the best at -10 the -5 is still an improvement, so it is the sign that keeps it out of
    // the queue.
    userProfile.tableNode(1).bestScore = -10;
    GameEnd(-5, 0);
    EXPECT_EQ(Marks(kBoards[0]), -1);
}

TEST_F(FinishSingleGame, StatesBeyondSixteenAreRefused)
{
    // Built with the constructor instead of Create, so it starts without states and all MaxStates
    // places are free.
    PPtr<cZoruzozFinishSingleGameProcess> p(new cZoruzozFinishSingleGameProcess(1, 10, 0, false, false));
    for (int i = 0; i < cZoruzozFinishSingleGameProcess::MaxStates; ++i)
        EXPECT_TRUE(p->AddState(new cZoruzozFinishSingleGameProcessState("s")));
    EXPECT_FALSE(p->AddState(new cZoruzozFinishSingleGameProcessState("s")));
    EXPECT_EQ(p->GetStateCount(), cZoruzozFinishSingleGameProcess::MaxStates);
    // Searching a full list for a name that is not in it ends with null.
    EXPECT_FALSE(p->FindState(Qv::PureString("cCheckMEKAchievements")));
}

} // namespace

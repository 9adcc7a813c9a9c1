// The leaderboard lists' viewer over our game server, end to end: three
// players with scores on a board and the signed-in player with one; the
// viewer lists the board in place order, finds the player's place around
// the player, lists the player and the friends (ranked in their own order)
// after the friends update, and has no rows signed out. Its version rises
// twice a fetch and stays while nothing is fetched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/QanGameServer/QGSScoreboardViewer.h"
#include "Process/ScoresServices.h"
#include "net.h"
#include "scoresfixture.h"

namespace {

using PlatformLib::PPtr;

constexpr int kViewerBoard = 1020;
constexpr int kOtherBoard = 1021;

class ScoreboardViewerFromServer : public scorestest::ScoresServerFixture {
protected:
    void SetUp() override
    {
        ScoresServerFixture::SetUp();
        ScoresServices::Start();
        m_Viewer = cZoruzozScoreboardViewerBase::Create(100);
    }
    void TearDown() override
    {
        if (m_Viewer)
            m_Viewer->Cancel();
        Steps(3);
        m_Viewer = nullptr;
        ScoresServices::Stop();
        ScoresServerFixture::TearDown();
    }

    // Steps until the viewer has an answer.
    bool Answered()
    {
        return StepUntil([&] { return !m_Viewer->IsLoading() && m_Viewer->GetUserRank() != -1; });
    }

    PPtr<cZoruzozScoreboardViewerBase> m_Viewer;
};

TEST_F(ScoreboardViewerFromServer, OverallAroundMeAndFriendsFromTheServer)
{
    ASSERT_NE(dynamic_cast<cQGSScoreboardViewer*>(m_Viewer.Get()), nullptr);
    const Qv::u64 first = PlayerWithScore("sv-1", kViewerBoard, 3000);
    const Qv::u64 second = PlayerWithScore("sv-2", kViewerBoard, 2000);
    const Qv::u64 third = PlayerWithScore("sv-3", kViewerBoard, 500);
    ASSERT_TRUE(SignIn());
    const Qv::u64 player = gQANGameServer.GetUserID();
    OwnScore(kViewerBoard, 1000);

    EXPECT_EQ(m_Viewer->GetUserRank(), -1);
    m_Viewer->SetScoreboardID(kViewerBoard);
    m_Viewer->SetFilter(0);
    ASSERT_TRUE(Answered());
    ASSERT_EQ(m_Viewer->GetScoreboardSize(), 4);
    const Qv::u64 order[4] = {first, second, player, third};
    for (int place = 1; place <= 4; ++place) {
        const PlatformLib::ScoreboardEntry* entry = m_Viewer->GetEntry(place);
        ASSERT_NE(entry, nullptr) << place;
        EXPECT_EQ(entry->m_User.GetID(), static_cast<long long>(order[place - 1])) << place;
        EXPECT_EQ(entry->m_Rank, Qv::u32(place));
    }
    EXPECT_EQ(m_Viewer->GetEntry(5), nullptr);
    EXPECT_EQ(m_Viewer->GetEntry(0), nullptr);
    EXPECT_EQ(m_Viewer->GetEntry(-1), nullptr);
    EXPECT_EQ(m_Viewer->GetUserRank(), 3);

    // Around me: the player's row is among the rows.
    m_Viewer->SetFilter(1);
    ASSERT_TRUE(Answered());
    ASSERT_GT(m_Viewer->GetUserRank(), 0);
    EXPECT_EQ(m_Viewer->GetEntry(m_Viewer->GetUserRank())->m_User.GetID(), static_cast<long long>(player));

    // Friends: the player and the two named friends, ranked 1 to 3 while
    // the server sent the board's ranks 1, 3 and 4.
    Friends({"sv-1", "sv-3"});
    m_Viewer->SetFilter(2);
    ASSERT_TRUE(Answered());
    ASSERT_EQ(m_Viewer->GetScoreboardSize(), 3);
    const Qv::u64 friends[3] = {first, player, third};
    for (int place = 1; place <= 3; ++place) {
        EXPECT_EQ(m_Viewer->GetEntry(place)->m_User.GetID(), static_cast<long long>(friends[place - 1])) << place;
        EXPECT_EQ(m_Viewer->GetEntry(place)->m_Rank, Qv::u32(place)) << place;
    }
    EXPECT_EQ(m_Viewer->GetUserRank(), 2);
}

TEST_F(ScoreboardViewerFromServer, VersionRisesTwiceAFetchAndSameSettingsAfterRowsFetchNothing)
{
    PlayerWithScore("sv-4", kOtherBoard, 700);
    ASSERT_TRUE(SignIn());
    // Nothing to fetch: the version stays.
    Steps(10);
    EXPECT_EQ(m_Viewer->GetVersion(), 0);
    EXPECT_FALSE(m_Viewer->IsLoading());

    // The same board before any rows: a fetch.
    EXPECT_TRUE(m_Viewer->SetScoreboardID(-1));
    EXPECT_TRUE(m_Viewer->SetScoreboardID(kOtherBoard));
    EXPECT_TRUE(m_Viewer->SetScoreboardID(kOtherBoard));
    m_Viewer->SetFilter(0);
    Step();
    EXPECT_TRUE(m_Viewer->IsLoading());
    EXPECT_EQ(m_Viewer->GetVersion(), 1);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(m_Viewer->GetVersion(), 2);
    // The player has no score on this board.
    EXPECT_EQ(m_Viewer->GetUserRank(), 0);
    EXPECT_EQ(m_Viewer->GetScoreboardSize(), 1);
    Steps(10);
    EXPECT_EQ(m_Viewer->GetVersion(), 2);

    // The same settings with rows there: nothing changes, nothing is fetched.
    EXPECT_FALSE(m_Viewer->SetScoreboardID(kOtherBoard));
    EXPECT_FALSE(m_Viewer->SetFilter(0));
    EXPECT_FALSE(m_Viewer->SetMyCountry(false));
    Steps(10);
    EXPECT_EQ(m_Viewer->GetVersion(), 2);
    EXPECT_FALSE(m_Viewer->IsLoading());

    // A refresh fetches once more.
    m_Viewer->Refresh();
    ASSERT_TRUE(StepUntil([&] { return m_Viewer->GetVersion() == 4 && !m_Viewer->IsLoading(); }));
    Steps(10);
    EXPECT_EQ(m_Viewer->GetVersion(), 4);

    // After a reset nothing is fetched until a board and a filter are set.
    m_Viewer->Reset();
    EXPECT_EQ(m_Viewer->GetScoreboardID(), -1);
    EXPECT_EQ(m_Viewer->GetFilter(), -1);
    EXPECT_EQ(m_Viewer->GetEntry(1), nullptr);
    Steps(10);
    EXPECT_EQ(m_Viewer->GetVersion(), 4);
    m_Viewer->SetScoreboardID(kOtherBoard);
    Steps(10);
    EXPECT_EQ(m_Viewer->GetVersion(), 4);
    m_Viewer->SetFilter(0);
    ASSERT_TRUE(StepUntil([&] { return m_Viewer->GetVersion() == 6 && !m_Viewer->IsLoading(); }));
    EXPECT_EQ(m_Viewer->GetScoreboardSize(), 1);

    // A reset while a fetch runs: its answer never becomes rows.
    m_Viewer->Refresh();
    ASSERT_TRUE(StepUntil([&] { return m_Viewer->IsLoading(); }));
    m_Viewer->Reset();
    EXPECT_FALSE(m_Viewer->IsLoading());
    EXPECT_EQ(m_Viewer->GetVersion(), 8);
    // Time for the server's answer to come.
    for (int i = 0; i < 100; ++i)
        Step();
    EXPECT_EQ(m_Viewer->GetEntry(1), nullptr);
    EXPECT_EQ(m_Viewer->GetVersion(), 8);
}

TEST_F(ScoreboardViewerFromServer, SignedOutThereAreNoRowsAndNoBoardFetchesNothing)
{
    m_Viewer->SetFilter(0);
    Steps(5);
    EXPECT_FALSE(m_Viewer->IsLoading());
    EXPECT_EQ(m_Viewer->GetScoreboardSize(), 0);
    EXPECT_EQ(m_Viewer->GetVersion(), 0);
    m_Viewer->SetScoreboardID(kViewerBoard);
    ASSERT_TRUE(StepUntil([&] { return m_Viewer->HasError() && !m_Viewer->IsLoading(); }));
    EXPECT_EQ(m_Viewer->GetVersion(), 2);
    EXPECT_EQ(m_Viewer->GetScoreboardSize(), 0);
    EXPECT_EQ(m_Viewer->GetEntry(1), nullptr);
    // The failed fetch is not tried again until a refresh.
    Steps(10);
    EXPECT_EQ(m_Viewer->GetVersion(), 2);
}

} // namespace

// The friends' board cache over our game server's friends query: a reply of
// 128 rows with ties, scrambled in order, a 40-character name and the player
// absent; the cache keeps 101 rows by score (ties by rank), fits the names
// and leaves a full board without the player as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QanGameServer/scoresfixture.h"
#include "Standins/Account/FriendsLBServerSource.h"
#include "Standins/Achievements.h"
#include "score_list.h"
#include "table_info_holder.h"
#include "user_profile.h"

namespace {

constexpr int kBoard = 1010;

class FriendsBoardCache : public scorestest::ScoresServerFixture {
protected:
    void SetUp() override
    {
        ScoresServerFixture::SetUp();
        if (HasFatalFailure())
            return;
        FriendsLBInfoHolder::ResetForTest();
        ASSERT_TRUE(SignIn());
        FriendsLBInfoHolder::SetSource(&cFriendsLBServerSource::Get());
        m_Changed.Register(FriendsLBInfoHolder::NodeChangedEvent(),
                           Qv::Delegate<void(int)>::create<&FriendsBoardCache::OnChanged>(this));
    }
    void TearDown() override
    {
        m_Changed.Unregister();
        FriendsLBInfoHolder::ResetForTest();
        ScoresServerFixture::TearDown();
    }
    void OnChanged(int index) { m_ChangedNodes.push_back(index); }

    PlatformLib::EventHandler<void(int)> m_Changed;
    std::vector<int> m_ChangedNodes;
};

TEST_F(FriendsBoardCache, ABigReplyIsCutSortedAndNamed)
{
    // Pairs of equal scores whose ranks arrive reversed (rank 2 before 1),
    // the second row's name 40 characters long.
    std::vector<Row> rows;
    for (int i = 0; i < 128; ++i) {
        const Qv::u32 rank = Qv::u32(i % 2 ? i : i + 2);
        rows.push_back(Row{rank, Qv::u64(5000 + i), "friend" + std::to_string(i), Qv::u64(100000 - (i / 2) * 10)});
    }
    rows[1].name = std::string(40, 'x');
    ScriptRows(rows, 128);
    Qv::SharedPointer<FriendsLBNode> node = FriendsLBInfoHolder::GetLBData(kBoard, 300.0f);
    ASSERT_TRUE(StepUntil([&] { return bool(node->m_Data); }));
    const FriendsLBData& data = *node->m_Data;
    ASSERT_EQ(data.m_Count, FriendsLBData::MaxEntries);
    EXPECT_EQ(data.m_OwnIndex, -1);
    for (int i = 1; i < data.m_Count; ++i) {
        const sFriendsLBEntry& a = data.m_Entries[i - 1];
        const sFriendsLBEntry& b = data.m_Entries[i];
        EXPECT_TRUE(a.m_Score > b.m_Score || (a.m_Score == b.m_Score && a.m_Place < b.m_Place)) << i;
    }
    // The tie of the first two: rank 1 (the second row) first.
    EXPECT_EQ(data.m_Entries[0].m_UserID.GetID(), 5001);
    EXPECT_EQ(data.m_Entries[0].m_Place, 1);
    const Qv::EmbeddedUcs2<32>& name = data.m_Entries[0].m_Name;
    ASSERT_EQ(name.length(), 32);
    EXPECT_EQ(name[30], 'x');
    EXPECT_EQ(name[31], 0x2026);
    EXPECT_EQ(m_ChangedNodes, std::vector<int>{0});

    // The player is not on the full board: a local score adds no row.
    m_ChangedNodes.clear();
    FriendsLBInfoHolder::UpdateNode(kBoard, 999999);
    EXPECT_EQ(data.m_Count, FriendsLBData::MaxEntries);
    EXPECT_EQ(data.m_OwnIndex, -1);
    EXPECT_TRUE(m_ChangedNodes.empty());
}

TEST_F(FriendsBoardCache, ThePlayersServerRowRaisesTheProfilesBest)
{
    const int contextId = 117;
    gTableInfoHolder.GetCreateTableInfo(contextId)->leaderboardIdAllTime = kBoard;
    userProfile.tableNode(contextId).bestScore = 300;
    userProfile.m_ScoreList.AddEntry(kBoard, 400, {}, 0);
    const Qv::u64 me = gQANGameServer.GetUserID();
    struct Case {
        Qv::u64 serverScore;
        long long best;
    };
    // A higher server score raises the best; a lower one leaves it.
    for (const Case& c : {Case{500, 500}, Case{200, 500}}) {
        SCOPED_TRACE(c.serverScore);
        ScriptRows({Row{1, 5000, "ann", 900}, Row{2, me, "me", c.serverScore}}, 2);
        Qv::SharedPointer<FriendsLBNode> node = FriendsLBInfoHolder::GetLBData(kBoard, 0.0f);
        const float before = node->m_UpdateTime;
        ASSERT_TRUE(StepUntil([&] { return node->m_Data && node->m_UpdateTime != before; }));
        EXPECT_EQ(userProfile.tableNode(contextId).bestScore, c.best);
        // The pending 400 is covered by the server's 500: it no longer waits
        // for the game server.
        const int pending = userProfile.m_ScoreList.FindEntry(kBoard);
        ASSERT_GE(pending, 0);
        EXPECT_EQ(userProfile.m_ScoreList.GetEntries()[pending].pending, 0x10u);
        // The board shows the higher of the server's and the pending score.
        EXPECT_EQ(node->m_Data->m_Entries[node->m_Data->m_OwnIndex].m_Score, c.serverScore > 400 ? 500 : 400);
    }
    userProfile.m_ScoreList.Clear();
    for (int i = 0; i < gTableInfoHolder.entries.getCount(); ++i)
        if (gTableInfoHolder.entries[i]->contextId == contextId)
            gTableInfoHolder.entries.removeArrayAt(i, 1);
}

} // namespace

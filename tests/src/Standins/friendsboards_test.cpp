// The friends' boards kept per board and filled by a scripted source: which
// asks fetch (signed in, older than the age; never for a negative age), the
// order boards are served in, the refresh of a kept board, the filled data in place order with the
// player's index, the node-changed event, a failed fetch's pause, and
// sign-out and a user switch dropping the data while the nodes stay; the
// player's local scores and name merged into the boards.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Standins/Achievements.h"
#include "support/process_test_clock.h"

namespace {

// A source whose fetches end as the test says.
class ScriptedSource : public cFriendsLBSource {
public:
    bool IsSignedIn() const override { return signedIn; }
    long long GetUserID() const override { return user; }
    Qv::Ucs2 GetUserName() const override
    {
        const Qv::u16 me[] = {'M', 'e'};
        return Qv::Ucs2(Qv::PureUcs2(me, 2));
    }
    long long GetLocalScore(int) const override { return local; }
    bool StartFetch(int board) override
    {
        started.push_back(board);
        running = true;
        return true;
    }
    int PollFetch(FriendsLBData& data) override
    {
        if (result == 0)
            return 0;
        running = false;
        if (result > 0) {
            for (const auto& row : rows)
                data.Add(PlatformLib::OnlineID(row.first), row.second, 0, Qv::PureUcs2());
        }
        return result;
    }
    void CancelFetch() override
    {
        running = false;
        ++cancels;
    }

    bool signedIn = true;
    long long user = 9;
    long long local = 0;
    int result = 1;
    bool running = false;
    int cancels = 0;
    std::vector<int> started;
    std::vector<std::pair<long long, long long>> rows;
};

class FriendsBoardsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FriendsLBInfoHolder::ResetForTest();
        FriendsLBInfoHolder::SetSource(&m_Source);
        m_Changed.Register(FriendsLBInfoHolder::NodeChangedEvent(),
                           Qv::Delegate<void(int)>::create<&FriendsBoardsTest::OnChanged>(this));
    }
    void TearDown() override
    {
        m_Changed.Unregister();
        FriendsLBInfoHolder::ResetForTest();
    }
    void OnChanged(int index) { m_ChangedNodes.push_back(index); }
    static void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            FriendsLBInfoHolder::Step();
    }

    ScriptedSource m_Source;
    PlatformLib::EventHandler<void(int)> m_Changed;
    std::vector<int> m_ChangedNodes;
};

TEST_F(FriendsBoardsTest, AFetchFillsTheBoardInPlaceOrderWithThePlayersIndex)
{
    m_Source.rows = {{3, 100}, {9, 700}, {4, 300}};
    Qv::SharedPointer<FriendsLBNode> node = FriendsLBInfoHolder::GetLBData(40, 300.0f);
    EXPECT_TRUE(FriendsLBInfoHolder::IsFetching());
    Steps(3);
    ASSERT_TRUE(node->m_Data);
    EXPECT_EQ(m_Source.started, std::vector<int>{40});
    const FriendsLBData& data = *node->m_Data;
    ASSERT_EQ(data.m_Count, 3);
    EXPECT_EQ(data.m_Entries[0].m_UserID.GetID(), 9);
    EXPECT_EQ(data.m_Entries[1].m_UserID.GetID(), 4);
    EXPECT_EQ(data.m_Entries[2].m_UserID.GetID(), 3);
    EXPECT_EQ(data.m_OwnIndex, 0);
    EXPECT_EQ(data.m_ViewID, 40);
    EXPECT_EQ(node->m_Own, 0);
    EXPECT_EQ(node->m_Scores.getCount(), 3);
    EXPECT_EQ(m_ChangedNodes, std::vector<int>{0});
    EXPECT_EQ(FriendsLBInfoHolder::GetNode(0).get(), node.get());
    // Fresh enough: asked again within the age, nothing is fetched.
    FriendsLBInfoHolder::GetLBData(40, 300.0f);
    EXPECT_FALSE(FriendsLBInfoHolder::IsFetching());
}

TEST_F(FriendsBoardsTest, WhichAsksFetch)
{
    struct Case {
        const char* what;
        bool signedIn;
        float age;
        bool fetches;
    };
    const Case cases[] = {
        {"signed in, any age", true, 0.0f, true},
        {"signed in, a negative age reads what is held", true, -1.0f, false},
        {"signed in, no age at all", true, std::nanf(""), false},
        {"signed out", false, 300.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FriendsLBInfoHolder::ResetForTest();
        FriendsLBInfoHolder::SetSource(&m_Source);
        m_Source.signedIn = c.signedIn;
        m_Source.started.clear();
        Qv::SharedPointer<FriendsLBNode> node = FriendsLBInfoHolder::GetLBData(40, c.age);
        ASSERT_TRUE(node);
        Steps(3);
        EXPECT_EQ(!m_Source.started.empty(), c.fetches);
        EXPECT_EQ(bool(node->m_Data), c.fetches);
    }
}

TEST_F(FriendsBoardsTest, TheBoardAskedForLastIsServedFirst)
{
    m_Source.result = 0;
    FriendsLBInfoHolder::GetLBData(1, 0.0f);
    FriendsLBInfoHolder::GetLBData(2, 0.0f);
    FriendsLBInfoHolder::GetLBData(3, 0.0f);
    FriendsLBInfoHolder::GetLBData(1, 0.0f);
    FriendsLBInfoHolder::Step();
    m_Source.result = 1;
    Steps(6);
    EXPECT_EQ(m_Source.started, (std::vector<int>{1, 3, 2}));
}

TEST_F(FriendsBoardsTest, AFailedFetchPausesFetchingFor300Steps)
{
    m_Source.result = -1;
    Qv::SharedPointer<FriendsLBNode> node = FriendsLBInfoHolder::GetLBData(40, 0.0f);
    Steps(2);
    EXPECT_FALSE(node->m_Data);
    m_Source.result = 1;
    FriendsLBInfoHolder::GetLBData(40, 0.0f);
    Steps(300);
    EXPECT_EQ(m_Source.started.size(), 1u);
    Steps(2);
    EXPECT_EQ(m_Source.started.size(), 2u);
    EXPECT_TRUE(node->m_Data);

    // Held by a screen, a board whose fetch failed is fetched again after
    // the pause without being asked; one nobody holds is not.
    m_Source.result = -1;
    FriendsLBInfoHolder::GetLBData(41, 0.0f);
    Steps(2);
    Steps(310);
    EXPECT_EQ(m_Source.started, (std::vector<int>{40, 40, 41}));
    Qv::SharedPointer<FriendsLBNode> held = FriendsLBInfoHolder::GetLBData(42, 0.0f);
    Steps(2);
    m_Source.result = 1;
    Steps(302);
    EXPECT_EQ(m_Source.started, (std::vector<int>{40, 40, 41, 42, 42}));
    EXPECT_TRUE(held->m_Data);
}

TEST_F(FriendsBoardsTest, SignOutAndAUserSwitchDropTheDataButKeepTheNodes)
{
    m_Source.rows = {{9, 700}};
    Qv::SharedPointer<FriendsLBNode> node = FriendsLBInfoHolder::GetLBData(40, 0.0f);
    Steps(3);
    ASSERT_TRUE(node->m_Data);
    m_Source.signedIn = false;
    FriendsLBInfoHolder::Step();
    EXPECT_FALSE(node->m_Data);
    EXPECT_EQ(node->m_Own, -1);
    EXPECT_EQ(FriendsLBInfoHolder::GetLBData(40, -1.0f).get(), node.get());

    m_Source.signedIn = true;
    FriendsLBInfoHolder::GetLBData(40, 0.0f);
    Steps(3);
    ASSERT_TRUE(node->m_Data);
    // A fetch under way when the user changes is cancelled.
    m_Source.result = 0;
    FriendsLBInfoHolder::GetLBData(41, 0.0f);
    FriendsLBInfoHolder::Step();
    ASSERT_TRUE(m_Source.running);
    m_Source.user = 10;
    FriendsLBInfoHolder::Step();
    EXPECT_FALSE(node->m_Data);
    EXPECT_EQ(m_Source.cancels, 1);
    EXPECT_FALSE(FriendsLBInfoHolder::IsFetching());
}

TEST_F(FriendsBoardsTest, ABoardSomebodyKeepsIsFetchedAgainWhenOlderThan300Seconds)
{
    process_test_clock::Install();
    Qv::SharedPointer<FriendsLBNode> node = FriendsLBInfoHolder::GetLBData(40, 0.0f);
    Steps(3);
    ASSERT_TRUE(node->m_Data);
    ASSERT_EQ(m_Source.started.size(), 1u);
    process_test_clock::Now() += 299.0;
    Steps(3);
    EXPECT_EQ(m_Source.started.size(), 1u);
    process_test_clock::Now() += 2.0;
    Steps(3);
    EXPECT_EQ(m_Source.started.size(), 2u);
    // Nobody keeps it any more: it is left as it is.
    node = Qv::SharedPointer<FriendsLBNode>();
    process_test_clock::Now() += 301.0;
    Steps(3);
    EXPECT_EQ(m_Source.started.size(), 2u);
    process_test_clock::Remove();
}

TEST_F(FriendsBoardsTest, TestsMaySetABoardsDataDirectly)
{
    Qv::SharedPointer<FriendsLBData> data(new FriendsLBData());
    data->Add(PlatformLib::OnlineID(5), 50, 2, Qv::PureUcs2());
    data->Add(PlatformLib::OnlineID(9), 50, 1, Qv::PureUcs2());
    data->Add(PlatformLib::OnlineID(7), 80, 3, Qv::PureUcs2());
    data->Sort(9);
    EXPECT_EQ(data->m_Entries[0].m_UserID.GetID(), 7);
    // Equal scores: the lower place first.
    EXPECT_EQ(data->m_Entries[1].m_UserID.GetID(), 9);
    EXPECT_EQ(data->m_OwnIndex, 1);
    FriendsLBInfoHolder::FindOrCreateNode(40)->SetData(data);
    EXPECT_EQ(FriendsLBInfoHolder::GetLBData(40, -1.0f)->m_Data.get(), data.get());
    EXPECT_TRUE(m_Source.started.empty());
}

TEST_F(FriendsBoardsTest, AFetchedBoardTakesAHigherLocalScore)
{
    struct Case {
        long long local;
        std::vector<std::pair<long long, long long>> rows;
        long long ownScore;
        int ownIndex;
    };
    const Case cases[] = {
        {900, {{3, 800}, {9, 700}}, 900, 0},
        {500, {{3, 800}, {9, 700}}, 700, 1},
        {50, {{3, 800}}, 50, 1},
    };
    int board = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        m_Source.local = c.local;
        m_Source.rows = c.rows;
        Qv::SharedPointer<FriendsLBNode> node = FriendsLBInfoHolder::GetLBData(++board, 300.0f);
        Steps(3);
        ASSERT_TRUE(node->m_Data);
        ASSERT_EQ(node->m_Data->m_OwnIndex, c.ownIndex);
        EXPECT_EQ(node->m_Data->m_Entries[c.ownIndex].m_Score, c.ownScore);
    }
}

TEST_F(FriendsBoardsTest, ThePlayersLocalScoresAndNameMergeIntoTheBoards)
{
    // Board 40 has the player (9), 41 lacks the player, 42 is full without.
    m_Source.rows = {{3, 100}, {9, 700}, {4, 300}};
    Qv::SharedPointer<FriendsLBNode> with = FriendsLBInfoHolder::GetLBData(40, 300.0f);
    Steps(3);
    m_Source.rows = {{3, 100}, {4, 300}};
    Qv::SharedPointer<FriendsLBNode> without = FriendsLBInfoHolder::GetLBData(41, 300.0f);
    Steps(3);
    m_Source.rows.clear();
    for (long long i = 0; i < 130; ++i)
        m_Source.rows.push_back({100 + i, 1000 + i});
    Qv::SharedPointer<FriendsLBNode> full = FriendsLBInfoHolder::GetLBData(42, 300.0f);
    Steps(3);
    ASSERT_TRUE(with->m_Data && without->m_Data && full->m_Data);
    ASSERT_EQ(full->m_Data->m_Count, FriendsLBData::MaxEntries);
    m_ChangedNodes.clear();

    // Lower than the server's score: nothing changes, nothing fires.
    FriendsLBInfoHolder::UpdateNode(40, 500);
    EXPECT_EQ(with->m_Data->m_Entries[0].m_Score, 700);
    EXPECT_TRUE(m_ChangedNodes.empty());
    FriendsLBInfoHolder::UpdateNode(40, 800);
    EXPECT_EQ(with->m_Data->m_Entries[0].m_Score, 800);
    EXPECT_EQ(with->m_Scores[0], 800);
    // The player's new row goes in by score, with the player's name.
    FriendsLBInfoHolder::UpdateNode(41, 200);
    const FriendsLBData& added = *without->m_Data;
    ASSERT_EQ(added.m_Count, 3);
    EXPECT_EQ(added.m_OwnIndex, 1);
    EXPECT_EQ(without->m_Own, 1);
    EXPECT_EQ(added.m_Entries[1].m_UserID.GetID(), 9);
    EXPECT_EQ(added.m_Entries[1].m_Place, 0);
    EXPECT_EQ(added.m_Entries[1].m_Name.length(), 2);
    EXPECT_EQ(added.m_Entries[2].m_UserID.GetID(), 3);
    // A full board has no room.
    FriendsLBInfoHolder::UpdateNode(42, 99999);
    EXPECT_EQ(full->m_Data->m_Count, FriendsLBData::MaxEntries);
    EXPECT_EQ(full->m_Data->m_OwnIndex, -1);
    EXPECT_EQ(m_ChangedNodes, (std::vector<int>{0, 1}));

    // A new online name of 40 characters: 31 and the ellipsis, on the boards
    // that have the player's row.
    m_ChangedNodes.clear();
    std::vector<Qv::u16> name(40, 'n');
    FriendsLBInfoHolder::OnUserNameChanged(Qv::PureUcs2(name.data(), 40));
    EXPECT_EQ(m_ChangedNodes, (std::vector<int>{0, 1}));
    const Qv::EmbeddedUcs2<32>& renamed = without->m_Data->m_Entries[1].m_Name;
    ASSERT_EQ(renamed.length(), 32);
    EXPECT_EQ(renamed[30], 'n');
    EXPECT_EQ(renamed[31], 0x2026);

    // Signed out: local scores are not merged.
    m_Source.signedIn = false;
    Steps(1);
    m_ChangedNodes.clear();
    FriendsLBInfoHolder::UpdateNode(40, 5000);
    EXPECT_TRUE(m_ChangedNodes.empty());
}

} // namespace

// The leaderboard pane on the program's own pane movies, hosted as screens
// of a screen layer and processed frame by frame as the info-pane layer
// does: the online states over the friends' leaderboard and the top-ten
// query fakes (fallback with one friend, friends only, zero scores,
// loading rows, the connect overlay's row, the player's own row, the
// offline lines and the way back, "Optimized", a failed query), the row
// texts, the local list refreshed by the end of a game, and configurations
// the pane refuses.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/Components/GUIListBox.h"
#include "GUI/GUIScreen.h"
#include "Process/FriendsLBInfoHolder.h"
#include "Process/PlatformLib/Net/ScoreboardCache.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "Events/Vocabulary/TableEvents.h"
#include "Game/TOVGame.h"
#include "TOV_GUI/InfoPane/GetHighScoresProcess.h"
#include "support/callrecord.h"
#include "TOV_GUI/InfoPane/LBPane.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "base/memoryinputstream.h"
#include "base/ucs2.h"
#include "lbpanekit.h"
#include "support/scriptedhighscores.h"
#include "net.h"
#include "string_table.h"
#include "table_info_holder.h"
#include "user_profile.h"

namespace {

using zzpane::kBoard;
using zzpane::U;

// The player's id in the fake services. A list that holds this id also passes its place as the own
// index, because LBFriends does not search for it.
constexpr long long kOwnId = zzpane::PaneServices::UserID;

// Friends' data of the board: (id, score, name) entries, the own index.
Qv::SharedPointer<FriendsLBData> LBFriends(std::initializer_list<std::pair<long long, long long>> entries,
                                           int own = -1)
{
    // Names count entries from zero, zero scores included, so a row's name tells which entry it
    // came from: the second pair is "friend1" whatever its score. The own index is stored as
    // given, and -1 stands for a list without the player.
    Qv::SharedPointer<FriendsLBData> data(new FriendsLBData());
    data->m_ViewID = kBoard;
    int i = 0;
    for (const auto& entry : entries) {
        const std::string name = "friend" + std::to_string(i++);
        data->Add(PlatformLib::OnlineID(entry.first), entry.second, U(name.c_str()));
    }
    data->m_OwnIndex = own;
    return data;
}

// Builds a server answer whose slots count from 0 and ranks from 1. TopRows(3) gives ids 1000 to
// 1002, ranks 1 to 3, names "top1" to "top3" and scores 9000, 8900 and 8800.
PlatformLib::RCOReference<PlatformLib::ScoreboardCache> TopRows(int count)
{
    PlatformLib::RCOReference<PlatformLib::ScoreboardCache> cache(new PlatformLib::ScoreboardCache(count, count));
    for (int i = 0; i < count; ++i) {
        const std::string name = "top" + std::to_string(i + 1);
        cache->SetEntry(unsigned(i), PlatformLib::OnlineID(1000 + i), i + 1, name.c_str(), 9000 - 100 * i);
    }
    return cache;
}

// Hosts the panes with a friends' node and a scripted server query, both under the test's control.
// A test puts data on the node with Arrive, gives the pane one turn with Step and then checks the
// state reached, so the number of Steps matters.
class LBPaneTest : public zzpane::PaneTest {
protected:
    void SetUp() override
    {
        PaneTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so it has to be checked
        // here before the table catalogue is used.
        if (HasFatalFailure())
            return;
        // The active table and the node must name the same board: the pane takes its board from
        // the table, and the data it then waits for is the node's.
        gTableInfoHolder.FindTableInfoPtrByContextID(zzgui::TestCatalogue::ActiveTable)->leaderboardIdAllTime = kBoard;
        m_Node = Qv::SharedPointer<FriendsLBNode>(new FriendsLBNode(kBoard));
        FriendsLBInfoHolder::SetLBDataForTest(m_Node);
        // Connected is the starting state, which keeps the connect overlay away. The overlay tests
        // switch it off before they show the pane.
        cFacebookHandler::Get()->SetStateForTest(true, 1);
    }
    void TearDown() override
    {
        // The holder and the handler are reached statically and outlive the fixture, so the node
        // and the connected state are taken back here, or the next test would start with them. The
        // last query is let go before the base tears down.
        FriendsLBInfoHolder::SetLBDataForTest(Qv::SharedPointer<FriendsLBNode>());
        m_Queries.m_Last = PlatformLib::PPtr<testsupport::ScriptedHighScoresQuery>();
        cFacebookHandler::Get()->SetStateForTest(false, 0);
        PaneTest::TearDown();
    }
    cLBPane* Pane(const char* name) { return Handler<cLBPane>(name); }
    // One frame of the pane as the layer gives it: the active table.
    void Step(cLBPane* pane, int table = zzgui::TestCatalogue::ActiveTable)
    {
        // One ProcessPane call per Step, then a frame for the movies and the list box. A table id
        // missing from the catalogue can be passed too, which is how a test makes the table go
        // away.
        pane->ProcessPane(net.IsUserOnline(), table, gTableInfoHolder.FindTableInfoByContextID(table));
        Frames(1);
    }
    void Arrive(const Qv::SharedPointer<FriendsLBData>& data, float time = 5.0f)
    {
        // Changes the shared node in place, and the pane notices at its next Step. The time tells
        // new data from old: a list shown from time 5 is rebuilt when data of time 9 arrives.
        m_Node->m_Data = data;
        m_Node->m_UpdateTime = time;
    }
    cLBPaneDefaultRow* Row(cLBPane* pane, int index)
    {
        // The index counts rows of the list box, not entries. With the extra row above the window,
        // entry 0 is row 1. The result is null if the row is of another class.
        return dynamic_cast<cLBPaneDefaultRow*>(pane->GetData()->GetRow(index));
    }

    Qv::SharedPointer<FriendsLBNode> m_Node;
    testsupport::ScriptedHighScores m_Queries;
};

TEST_F(LBPaneTest, OneFriendFallsBackToTheTopTenThroughEveryState)
{
    Show("Online");
    cLBPane* pane = Pane("Online");
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetState(), cLBPane::StateRequest);
    // From here each Step moves the pane by at most one state: request, wait for friends, ask the
    // server, wait for the server, just shown, shown.
    Step(pane);
    EXPECT_EQ(pane->GetLeaderboard(), kBoard);
    EXPECT_EQ(pane->GetState(), cLBPane::StateWaitFriends);
    // A single friend is too short a list for this pane, so it turns to the server's top ten
    // instead of showing it.
    Arrive(LBFriends({{55, 700}}));
    Step(pane);
    EXPECT_EQ(pane->GetState(), cLBPane::StateAskServer);
    Step(pane);
    ASSERT_EQ(pane->GetState(), cLBPane::StateWaitServer);
    PlatformLib::PPtr<testsupport::ScriptedHighScoresQuery> query = m_Queries.m_Last;
    ASSERT_TRUE(query);
    EXPECT_EQ(query->GetBoard(), kBoard);
    EXPECT_EQ(query->GetFirstRank(), 1);
    EXPECT_EQ(query->GetCount(), 10);
    // The query is still open, so a further Step must leave the pane waiting.
    Step(pane);
    EXPECT_EQ(pane->GetState(), cLBPane::StateWaitServer);
    // The answer is only handed to the query here; the pane fills its list from it in the next
    // Step.
    query->Finish(TopRows(3));
    Step(pane);
    EXPECT_EQ(pane->GetState(), cLBPane::StateJustShown);
    EXPECT_FALSE(pane->IsFriendsShown());
    ASSERT_EQ(pane->GetData()->GetEntryCount(), 3);
    EXPECT_EQ(pane->GetData()->GetEntry(2).m_Rank, 3);
    EXPECT_EQ(pane->GetData()->GetEntry(0).m_Name.view(), U("top1"));
    Step(pane);
    EXPECT_EQ(pane->GetState(), cLBPane::StateShown);
    EXPECT_TRUE(pane->IsDataValid());
    EXPECT_FALSE(pane->IsLoading());
}

TEST_F(LBPaneTest, FriendsOnlyShowsOneFriendAndAnEmptyListForAFirstScoreOfZero)
{
    struct Case {
        const char* what;
        std::initializer_list<std::pair<long long, long long>> entries;
        int state;
        int shown;
    };
    // The expected states differ as well as the counts: a filled list passes through the
    // just-shown state, while the empty one is in the shown state after the same single Step.
    const Case cases[] = {
        {"one friend with a score is enough", {{55, 700}}, cLBPane::StateJustShown, 1},
        {"a first score of 0 gives an empty list", {{55, 0}, {56, 0}}, cLBPane::StateShown, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Show("FriendsOnly");
        cLBPane* pane = Pane("FriendsOnly");
        // Both cases use the same pane, so it is reset to drop what the case before left. The data
        // is there before the Step, which therefore needs no waiting state.
        pane->Reset();
        Arrive(LBFriends(c.entries));
        Step(pane);
        EXPECT_EQ(pane->GetState(), c.state);
        EXPECT_EQ(pane->GetData()->GetEntryCount(), c.shown);
        EXPECT_TRUE(pane->IsFriendsShown());
        // The top ten was never asked for, not even for the empty list: no query has been created.
        EXPECT_EQ(m_Queries.m_Last.Get(), nullptr);
    }
}

TEST_F(LBPaneTest, ZeroScoresAreLeftOutWhileRanksCountTheirPlace)
{
    Show("Online");
    cLBPane* pane = Pane("Online");
    // The entries at places 2 and 4 have no score and are dropped. The others keep the rank of
    // their place in the full list, so the ranks read 1, 3, 5 and not 1, 2, 3. The own index 2
    // becomes selection 1, as one dropped entry stood before it.
    Arrive(LBFriends({{55, 900}, {56, 0}, {kOwnId, 400}, {57, 0}, {58, 100}}, 2));
    Step(pane);
    ASSERT_EQ(pane->GetState(), cLBPane::StateJustShown);
    const LBPaneData& data = *pane->GetData();
    ASSERT_EQ(data.GetEntryCount(), 3);
    EXPECT_EQ(data.GetEntry(0).m_Rank, 1);
    EXPECT_EQ(data.GetEntry(1).m_Rank, 3);
    EXPECT_EQ(data.GetEntry(2).m_Rank, 5);
    // The player's own entry is the second one shown.
    EXPECT_EQ(data.GetSelection(), 1);
    EXPECT_EQ(data.GetEntry(data.GetSelection()).m_UserID.GetID(), kOwnId);
    EXPECT_TRUE(pane->IsFriendsShown());
}

TEST_F(LBPaneTest, WhileLoadingAllRowsButTwoShowLoadingPlaceholders)
{
    Show("Online");
    cLBPane* pane = Pane("Online");
    // No data has arrived, so the pane stays in its loading state for the checks below.
    Step(pane);
    ASSERT_EQ(pane->GetState(), cLBPane::StateWaitFriends);
    LBPaneData& data = *pane->GetData();
    ASSERT_EQ(data.GetRowCount(), 8);
    EXPECT_TRUE(pane->IsLoading());
    // Eight rows less two leaves six placeholders.
    EXPECT_EQ(data.GetDataSize(), 6);
    // Refresh has the rows take their contents from the data again, and the frame lets the list
    // box carry it out before the texts are read.
    pane->GetListBox()->Refresh();
    Frames(1);
    // The animated list keeps an extra row above the window.
    cLBPaneDefaultRow* first = Row(pane, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetNameText(), Text("LOADING"));
    EXPECT_EQ(first->GetRankText(), U("1."));
}

TEST_F(LBPaneTest, TheConnectOverlayShowsOneRowWithThePlayersOwnEntryFirst)
{
    cFacebookHandler::Get()->SetStateForTest(false, 0);
    Show("Online");
    cLBPane* pane = Pane("Online");
    Arrive(LBFriends({{55, 900}, {kOwnId, 400}}, 1));
    Step(pane);
    // The first Step fills the list, the second takes the pane from just shown to shown.
    Step(pane);
    ASSERT_EQ(pane->GetState(), cLBPane::StateShown);
    EXPECT_TRUE(pane->GetData()->IsOverlay());
    EXPECT_TRUE(pane->GetOverlay().IsValid());
    // Two entries are held, but the overlay leaves room for one row, and that row goes to the
    // player. "friend1" is second by score, yet the row reads "1.".
    EXPECT_EQ(pane->GetData()->GetDataSize(), 1);
    pane->GetListBox()->Refresh();
    Frames(1);
    cLBPaneDefaultRow* row = Row(pane, 1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetRankText(), U("1."));
    EXPECT_EQ(row->GetNameText(), U("friend1"));
    EXPECT_TRUE(row->IsHighlighted());
    // Connected, the overlay goes and the list is whole again.
    cFacebookHandler::Get()->SetStateForTest(true, 1);
    // One Step is enough to drop the overlay, with no new data: the full list was kept underneath
    // it.
    Step(pane);
    EXPECT_FALSE(pane->GetData()->IsOverlay());
    EXPECT_EQ(pane->GetData()->GetDataSize(), 2);
}

TEST_F(LBPaneTest, OnlyThePlayersOwnOnlineRowIsHighlighted)
{
    Show("Online");
    cLBPane* pane = Pane("Online");
    Arrive(LBFriends({{55, 900}, {kOwnId, 400}, {57, 100}}, 1));
    Step(pane);
    // The list box selection is put on the first item, which is not the player's, to show that the
    // highlight follows the own entry and not the selection.
    pane->GetListBox()->SetSelection(0, 0);
    pane->GetListBox()->Refresh();
    Frames(1);
    // The animated list keeps an extra row above the window.
    for (int item = 0; item < 3; ++item) {
        cLBPaneDefaultRow* row = Row(pane, item + 1);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->IsHighlighted(), item == 1) << item;
    }
}

TEST_F(LBPaneTest, GoingOfflineEmptiesTheListAndShowsTheLineOfTheReason)
{
    struct Case {
        const char* what;
        bool signingIn;
        bool internet;
        bool restricted;
        const char* status;
        const char* key;
    };
    // Each case sets up one reason for being offline. A status key from the server is used as the
    // key of the line itself.
    const Case cases[] = {
        {"signing in", true, true, false, "", "PLEASEWAIT"},
        {"no internet", false, false, false, "", "SR_OFFLINE_SCOREBOARD"},
        {"restricted user", false, true, true, "", "LOC_LB_MESSAGE_PP_REFUSED"},
        {"the server's message", false, true, false, "SERVER_BUSY", "SERVER_BUSY"},
        {"not signed in", false, true, false, "", "SR_SIGN_IN_SCOREBOARD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Show("Online");
        cLBPane* pane = Pane("Online");
        // The case before left the pane offline, so it is brought online, reset and filled again.
        // Otherwise an empty list below would prove nothing.
        m_Services->SetOnline(true);
        pane->Reset();
        Arrive(LBFriends({{55, 900}, {56, 400}}));
        Step(pane);
        ASSERT_EQ(pane->GetData()->GetEntryCount(), 2);
        // Emptying the list has to raise the revision, not just clear the entries.
        const int revision = pane->GetData()->GetRevision();
        m_Services->SetOnline(false);
        m_Services->m_SigningIn = c.signingIn;
        m_Services->SetInternet(c.internet);
        // Brings net up to date with the services before Step passes its online state to the pane.
        net.Update();
        m_Services->m_Restricted = c.restricted;
        m_Services->m_StatusKey = c.status;
        Step(pane);
        EXPECT_EQ(pane->GetState(), cLBPane::StateOffline);
        EXPECT_EQ(pane->GetData()->GetEntryCount(), 0);
        EXPECT_GT(pane->GetData()->GetRevision(), revision);
        EXPECT_EQ(std::string(pane->GetInfoKey().chars(), size_t(pane->GetInfoKey().length())), c.key);
        // The reasons are cleared so that they do not leak into the next case. The internet state
        // needs no clearing, as each case sets it.
        m_Services->m_SigningIn = false;
        m_Services->m_Restricted = false;
        m_Services->m_StatusKey.clear();
    }
    // Online again, the pane starts over and asks for the list.
    cLBPane* pane = Pane("Online");
    // The first Step online only returns the pane to the request state. The node still holds the
    // last case's two friends, so the second Step shows them without waiting.
    m_Services->SetOnline(true);
    Step(pane);
    EXPECT_EQ(pane->GetState(), cLBPane::StateRequest);
    Step(pane);
    EXPECT_EQ(pane->GetState(), cLBPane::StateJustShown);
    EXPECT_EQ(pane->GetData()->GetEntryCount(), 2);
}

TEST_F(LBPaneTest, AnOptimizedPaneRequestsNothingWhileOffView)
{
    // Showing another pane keeps "Optimized" off view while it is still being processed.
    Show("Online");
    cLBPane* pane = Pane("Optimized");
    // Earlier calls are dropped so that the count below covers just these three Steps.
    zztest::clearRecordedCalls();
    for (int i = 0; i < 3; ++i)
        Step(pane);
    EXPECT_EQ(pane->GetState(), cLBPane::StateRequest);
    EXPECT_EQ(zzpane::CallsStartingWith("FriendsLBInfoHolder::GetLBData"), 0);
    Show("Optimized");
    Step(pane);
    EXPECT_EQ(pane->GetState(), cLBPane::StateWaitFriends);
    EXPECT_GE(zzpane::CallsStartingWith("FriendsLBInfoHolder::GetLBData"), 1);
}

TEST_F(LBPaneTest, AFailedTopTenStaysEmptyAndIsNotAskedAgain)
{
    Show("Online");
    cLBPane* pane = Pane("Online");
    Arrive(LBFriends({{55, 700}}));
    // The friend is already there, so two Steps reach the server wait: the first falls back, the
    // second creates the query.
    Step(pane);
    Step(pane);
    const int created = m_Queries.m_Created;
    m_Queries.m_Last->Fail();
    // Five Steps are more than the pane needs to settle, which leaves room for a repeated query to
    // show up in the created count.
    for (int i = 0; i < 5; ++i)
        Step(pane);
    EXPECT_EQ(pane->GetState(), cLBPane::StateShown);
    EXPECT_EQ(pane->GetData()->GetEntryCount(), 0);
    // The data size is zero too, so no loading placeholders are left behind.
    EXPECT_EQ(pane->GetData()->GetDataSize(), 0);
    EXPECT_EQ(m_Queries.m_Created, created);
    EXPECT_EQ(std::string(pane->GetInfoKey().chars(), size_t(pane->GetInfoKey().length())), "LBNOTRANKEDYET");
}

TEST_F(LBPaneTest, NewerFriendsDataRebuildsTheShownList)
{
    Show("Online");
    cLBPane* pane = Pane("Online");
    Arrive(LBFriends({{55, 900}, {56, 400}}), 5.0f);
    Step(pane);
    Step(pane);
    ASSERT_EQ(pane->GetState(), cLBPane::StateShown);
    // The time rises from 5 to 9, which sends the shown pane back to waiting. The Step after that
    // reads the three entries.
    Arrive(LBFriends({{55, 900}, {56, 400}, {57, 300}}), 9.0f);
    Step(pane);
    EXPECT_EQ(pane->GetState(), cLBPane::StateWaitFriends);
    Step(pane);
    EXPECT_EQ(pane->GetData()->GetEntryCount(), 3);
}

TEST(LBPaneRowText, RanksBelowOneAreEmptyAndScoresAtOrBelowZeroAreZero)
{
    struct Case {
        int rank;
        long long score;
        const char* rankText;
        const char* scoreText;
    };
    // A null score text means the exact form is not checked, just that there is some text. Rank 0
    // and rank -3 give no rank text, and a score of -50 is written as "0".
    const Case cases[] = {
        {1, 1234, "1.", nullptr}, {0, 5, "", "5"}, {-3, 0, "", "0"}, {12, -50, "12.", "0"},
    };
    for (const Case& c : cases) {
        cLBPaneDefaultRow row;
        row.SetRowData(c.rank, U("AAA"), c.score);
        EXPECT_EQ(row.GetRankText(), U(c.rankText)) << c.rank;
        if (c.scoreText)
            EXPECT_EQ(row.GetScoreText(), U(c.scoreText)) << c.score;
        else
            EXPECT_FALSE(row.GetScoreText().isEmpty());
        EXPECT_EQ(row.GetNameText(), U("AAA"));
    }
}

// Boards keep super scores in their native form (a millionth of a point);
// the super-score board's rows show the public value, other boards the
// score as it is.
TEST(LBPaneRowText, SuperScoreBoardRowsShowThePublicValue)
{
    struct Case {
        int board;
        long long stored;
        long long shown;
    };
    // Board 1 is the super-score board. Its values are divided by a million and the fraction is
    // dropped: 1999999 shows 1 and 500000 shows 0. Boards 0 and 7 show the stored number
    // unchanged.
    const Case cases[] = {{1, 42000000, 42}, {1, 1999999, 1}, {1, 500000, 0}, {0, 42000000, 42000000}, {7, 1234, 1234}};
    for (const Case& c : cases) {
        // The expected text comes from a row given the public value directly, so the comparison
        // does not depend on how numbers are formatted.
        cLBPaneDefaultRow expected;
        expected.SetRowData(2, U("AAA"), c.shown);
        LBPaneData::sEntry entry;
        entry.m_UserID = PlatformLib::OnlineID(55);
        entry.m_Rank = 2;
        entry.m_Score = c.stored;
        entry.m_Name.set(U("AAA"));
        cPSLBPaneOnlineRow online;
        online.SetData(&entry, 1, c.board, false, false);
        EXPECT_EQ(online.GetScoreText(), expected.GetScoreText()) << c.board << " " << c.stored;
    }
    // Negative scores keep their sign in the conversion; it is the row text that turns them into
    // zero.
    EXPECT_EQ(LBPaneData::ShownScore(-3000000, 1), -3);
}

TEST_F(LBPaneTest, TheLocalListRefreshesAtTheEndOfAGameAndIsNeverHighlighted)
{
    Show("Local");
    cLBPane* pane = Pane("Local");
    Step(pane);
    const int table = zzgui::TestCatalogue::ActiveTable;
    // The profile may already hold scores for this table, so the test compares with the count
    // before and not with a fixed number.
    const int before = pane->GetData()->GetEntryCount();
    userProfile.AddLocalHighScore(table, U("NEW"), 987654321LL);
    // The new score is already in the profile, but the end of a game on another table must not
    // make this pane read it.
    cZoruzozSingleGameEndEvent other;
    other.m_ContextID = zzgui::TestCatalogue::BaseTable;
    other.Trigger();
    EXPECT_EQ(pane->GetData()->GetEntryCount(), before);
    cZoruzozSingleGameEndEvent end;
    end.m_ContextID = table;
    // No Step follows, so the list has to be refreshed while the event is being triggered.
    end.Trigger();
    ASSERT_EQ(pane->GetData()->GetEntryCount(), before + 1);
    EXPECT_EQ(pane->GetData()->GetEntry(0).m_Name.view(), U("NEW"));
    EXPECT_EQ(pane->GetData()->GetEntry(0).m_Rank, 1);
    pane->GetListBox()->SetSelection(0, 0);
    pane->GetListBox()->Refresh();
    Frames(1);
    // Every row is checked, the extra one included, although the first item is selected and holds
    // the newest score.
    for (int i = 0; i < pane->GetData()->GetRowCount(); ++i)
        EXPECT_FALSE(Row(pane, i)->IsHighlighted()) << i;
    EXPECT_EQ(Row(pane, 1)->GetNameText(), U("NEW"));
}

TEST_F(LBPaneTest, AnInvalidConfigurationLeavesThePaneOutOfThePages)
{
    // The pane object still exists with a bad configuration and can be processed, but its data
    // never becomes valid.
    for (const char* name : {"BadType", "BadSubType", "NoRowClass"}) {
        cLBPane* pane = Pane(name);
        ASSERT_NE(pane, nullptr) << name;
        EXPECT_FALSE(pane->IsConfigValid()) << name;
        Step(pane);
        EXPECT_FALSE(pane->IsDataValid()) << name;
    }
    // The counterpart to the loop: well-formed panes must pass the same check.
    EXPECT_TRUE(Pane("Online")->IsConfigValid());
    EXPECT_TRUE(Pane("Local")->IsConfigValid());
}

TEST_F(LBPaneTest, TheLeaderboardComesFromTheTableBySubTypeUnlessFixed)
{
    // "Second" follows this id of the table, while "Online" follows the all-time id set in SetUp.
    gTableInfoHolder.FindTableInfoPtrByContextID(zzgui::TestCatalogue::ActiveTable)->leaderboardIdExtra = 41;
    struct Case {
        const char* pane;
        int board;
        bool superScore;
    };
    const Case cases[] = {{"Online", kBoard, false}, {"Second", 41, false}, {"Fixed", 77, false}, {"Super", 1, true}};
    for (const Case& c : cases) {
        cLBPane* pane = Pane(c.pane);
        Step(pane);
        EXPECT_EQ(pane->GetLeaderboard(), c.board) << c.pane;
        EXPECT_EQ(pane->GetData()->IsSuperScore(), c.superScore) << c.pane;
        // A fixed board stays when the table goes away; a followed one goes.
        Step(pane, 999);
        // Boards taken from the table fall back to -1, while 77 and the super-score board 1 stay
        // as they were.
        EXPECT_EQ(pane->GetLeaderboard(), c.board == kBoard || c.board == 41 ? -1 : c.board) << c.pane;
    }
}

TEST_F(LBPaneTest, AnOwnEntryWithScoreZeroLeavesTheOverlayRowEmpty)
{
    cFacebookHandler::Get()->SetStateForTest(false, 0);
    Show("Online");
    cLBPane* pane = Pane("Online");
    // The player is in the list at index 2, but a score of 0 keeps the entry out of the shown
    // ones. That leaves no selection, and the overlay's single row has nothing to show.
    Arrive(LBFriends({{55, 900}, {56, 400}, {kOwnId, 0}}, 2));
    Step(pane);
    Step(pane);
    ASSERT_TRUE(pane->GetData()->IsOverlay());
    EXPECT_EQ(pane->GetData()->GetSelection(), -1);
    pane->GetListBox()->Refresh();
    Frames(1);
    EXPECT_TRUE(Row(pane, 1)->IsShownEmpty());
}

TEST_F(LBPaneTest, AWeeklyPaneShowsTheNotRankedLine)
{
    Show("Weekly");
    cLBPane* pane = Pane("Weekly");
    // With no board to ask for, the pane stays in the request state however often it is processed.
    for (int i = 0; i < 3; ++i)
        Step(pane);
    EXPECT_EQ(pane->GetLeaderboard(), -1);
    EXPECT_EQ(pane->GetState(), cLBPane::StateRequest);
    EXPECT_EQ(std::string(pane->GetInfoKey().chars(), size_t(pane->GetInfoKey().length())), "LBNOTRANKEDYET");
}

} // namespace

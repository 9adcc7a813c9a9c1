// The result screen's friends' list over small friends' boards set directly:
// the layouts of a game's end (a climb from outside the board, from below
// the shown rows, from far down; no climb), the board shown without a climb,
// boards without data, movies with too few rows, and the rows' texts,
// colours, names and steps of the climb.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "../screentestkit.h"
#include "Process/FriendsLBInfoHolder.h"
#include "Process/MEK/MEKStatHandler.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "TOV_GUI/Screens/ZIR2/SingleResultLBDesc.h"
#include "base/ucs2.h"
#include "net.h"
#include "support/online/fakeonlineservices.h"

namespace {

// Boards 41 and 42 are used below as the ones without data, so this number must stay apart from
// them.
constexpr int kDescBoard = 40;
// Descending() numbers the friends from 1 up to the board's size, at most 60 here, so 500 cannot
// collide with a friend's id.
constexpr long long kDescPlayer = 500;

using zzscreens::S;

// The ASCII text in UCS-2.
Qv::EmbeddedUcs2<64> Wide(const std::string& text)
{
    // Texts longer than the 64 units are cut. Each character passes through an unsigned byte
    // first, so one above 127 would not be sign-extended into a wrong unit.
    Qv::EmbeddedUcs2<64> out;
    const int length = int(text.size()) < 64 ? int(text.size()) : 64;
    for (int i = 0; i < length; ++i)
        out.buffer()[i] = Qv::u16(Qv::u8(text[size_t(i)]));
    out.setLength(length);
    return out;
}

struct Friend {
    long long id;
    long long score;
};

// The tests drive the list without a movie: the row count is set by hand and the rows are filled
// and moved by direct calls.
class SingleResultLBDescTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FriendsLBInfoHolder::ResetForTest();
        m_Online.m_UserID = kDescPlayer;
        m_Online.SetState(4);
        // The same name that Board() writes into the player's entry, so the row reads "Player"
        // from either source.
        net.SetUserOnlineName(Wide("Player").view());
        m_Desc = Qv::SharedPointer<SingleResultLBDesc>(new SingleResultLBDesc());
        // Seven rows, the first two of which keep places 1 and 2 when the player stands far down.
        // The row numbers expected in the tests follow from these two values.
        m_Desc->SetRowCountForTest(7);
        m_Desc->SetShowTop(2);
    }
    void TearDown() override
    {
        // The boards, user stats, friends, login and online name are all held outside the fixture,
        // so they are cleared here or the next test would see them.
        FriendsLBInfoHolder::ResetForTest();
        cMEKStatHandler::ResetUserStatsForTest();
        cFacebookFriendsHandler::Get().ClearFriendsForTest();
        cFacebookHandler::Get()->SetLoginForTest(Qv::PureString(""), Qv::PureString(""), Qv::PureString(""));
        net.SetUserOnlineName(Qv::PureUcs2());
    }

    // The board's data: the entries in place order (ranks 1, 2, ...), the
    // player's index found by the id.
    static void Board(int board, const std::vector<Friend>& entries)
    {
        Qv::SharedPointer<FriendsLBData> data(new FriendsLBData());
        data->m_ViewID = board;
        // Places are counted from the position in the vector and the scores are not looked at, so
        // entries have to come in falling order of score.
        int place = 1;
        for (const Friend& entry : entries) {
            const std::string name = entry.id == kDescPlayer ? "Player" : "f" + std::to_string(entry.id);
            data->Add(PlatformLib::OnlineID(entry.id), entry.score, place++, Wide(name).view());
        }
        // The index can be found only once all entries are in; it then goes to the node together
        // with the data.
        data->FindOwnIndex(kDescPlayer);
        FriendsLBInfoHolder::FindOrCreateNode(board)->SetData(data);
    }
    // n entries with ids 1.. and scores 10 * (n - index) * 1000; the player at
    // the index (-1: none) with the score there.
    static std::vector<Friend> Descending(int n, int player = -1)
    {
        // The player replaces the friend at that index, whose id is then missing. Descending(6, 4)
        // gives 60000, 50000, 40000, 30000, the player's 20000 and 10000, with no friend 5.
        std::vector<Friend> entries;
        for (int i = 0; i < n; ++i)
            entries.push_back({i == player ? kDescPlayer : i + 1, 10000LL * (n - i)});
        return entries;
    }
    // "place:id" per held entry ("P" for the player).
    std::string Held() const
    {
        // The order is that of the rows, while the number is the entry's own place. During a
        // pending climb the two differ: "4:3 1:P" is the player still in the last row but already
        // given place 1.
        std::string out;
        for (int i = 0; i < m_Desc->GetEntryCount(); ++i) {
            const SingleResultLBDesc::sEntry* entry = m_Desc->GetEntry(i);
            out += (out.empty() ? "" : " ") + std::to_string(entry->m_Place) + ":" +
                   (entry->m_UserID.GetID() == kDescPlayer ? std::string("P")
                                                           : std::to_string(entry->m_UserID.GetID()));
        }
        return out;
    }
    // Every row filled as the list box does (rows past the entries empty).
    void FillRows()
    {
        // Row and entry index are the same here, as in a list that is not scrolled. PostUpdate
        // follows once all the rows are set.
        for (int row = 0; row < m_Desc->GetVisibleRows(); ++row)
            m_Desc->SetupRow(nullptr, row, row, false);
        m_Desc->PostUpdate();
    }
    // The climb as the result events run it: 59 steps, then the end.
    void Climb()
    {
        // Both rows are read first, because FinishPlaceChange ends the pending climb they belong
        // to.
        const int oldRow = m_Desc->GetOldRow();
        const int newRow = m_Desc->GetNewRow();
        for (int frame = 0; frame < 59; ++frame) {
            // From row 3 to row 0 the player moves 3/60 = 0.05 rows a step, while each passed row
            // moves 1/60 the other way. After 59 steps the player is 2.95 rows along, and
            // FinishPlaceChange settles the rest.
            m_Desc->MoveRow(oldRow, float(oldRow - newRow) / 60.0f);
            for (int row = newRow; row < oldRow; ++row)
                m_Desc->MoveRow(row, -1.0f / 60.0f);
        }
        m_Desc->FinishPlaceChange();
    }

    // Declared before the list, so it is destroyed after it.
    zztest::FakeOnlineServices m_Online;
    Qv::SharedPointer<SingleResultLBDesc> m_Desc;
};

TEST_F(SingleResultLBDescTest, PlayerOffTheBoardScoringAboveAllClimbsFromTheLastRowToTheFirst)
{
    Board(kDescBoard, {{1, 300}, {2, 200}, {3, 100}});
    ASSERT_TRUE(m_Desc->CheckLB(kDescBoard, 0, 1000));
    // Before the climb the entries already carry their final places and the new score, but the
    // player is still in the last row. Only FinishPlaceChange puts the rows into place order.
    EXPECT_EQ(Held(), "2:1 3:2 4:3 1:P");
    EXPECT_TRUE(m_Desc->IsPlaceChangePending());
    EXPECT_EQ(m_Desc->GetOldRow(), 3);
    EXPECT_EQ(m_Desc->GetNewRow(), 0);
    EXPECT_EQ(m_Desc->GetEntry(3)->m_Score, 1000);
    EXPECT_FALSE(m_Desc->IsDividerOn());
    Climb();
    EXPECT_EQ(Held(), "1:P 2:1 3:2 4:3");
    EXPECT_EQ(m_Desc->GetPlayerRow(), 0);
    EXPECT_FALSE(m_Desc->IsPlaceChangePending());
}

TEST_F(SingleResultLBDescTest, TheLayoutsOfAGamesEnd)
{
    // Each case starts from an empty list. Example: on a board of 60 the player at index 40 has
    // 200000 and place 41. 505000 passes index 10 with its 500000 but not index 9 with 510000, so
    // the new place is 11. The friends from there on each drop one place, and those between the
    // shown rows and the player's old place are left out.
    struct Case {
        const char* what;
        int boardSize;
        int player; // index on the board, -1 off it
        long long oldScore, newScore;
        // Written as Held() gives it. The last case reaches the limit of 20 entries: two on top,
        // four around the climb and fourteen below, places 42 to 55.
        const char* held;
        bool pending, divider;
        // Rows in the shown list, not places on the board: the climb from place 41 to 11 runs from
        // row 6 to row 4. They are compared only when a climb is pending.
        int oldRow, newRow;
    };
    // Scores of a board of n: 10000 * (n - index).
    const Case cases[] = {
        {"no climb, shown: the new score lands on the player's entry", 5, 2, 30000, 30500, "1:1 2:2 3:P 4:4 5:5", false,
         false, -1, -1},
        {"no climb, off the board: the player appended last", 3, -1, 0, 500, "1:1 2:2 3:3 4:P", false, false, -1, -1},
        {"no climb, far down: top, divider, around the player", 40, 30, 100000, 100500,
         "1:1 2:2 29:29 30:30 31:P 32:32 33:33 34:34 35:35 36:36 37:37 38:38 39:39 40:40", false, true, -1, -1},
        {"climb within the shown rows", 6, 4, 20000, 45000, "1:1 2:2 4:3 5:4 3:P 6:6", true, false, 4, 2},
        {"climb into the shown rows from below them", 12, 9, 30000, 95000, "1:1 2:2 3:3 5:4 6:5 7:6 4:P", true, false,
         6, 3},
        {"climb from 40 to 10 on a board of 60", 60, 40, 200000, 505000, "1:1 2:2 9:9 10:10 12:11 13:12 11:P", true,
         true, 6, 4},
        {"climb far down by fewer rows than half: the rows below follow", 60, 40, 200000, 215000,
         "1:1 2:2 38:38 39:39 41:40 40:P 42:42 43:43 44:44 45:45 46:46 47:47 48:48 49:49 50:50 51:51 52:52 53:53 54:54 "
         "55:55",
         true, true, 5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FriendsLBInfoHolder::ResetForTest();
        // A new list for each case, because CheckLB treats a list that already holds entries
        // differently when the place does not improve.
        m_Desc = Qv::SharedPointer<SingleResultLBDesc>(new SingleResultLBDesc());
        m_Desc->SetRowCountForTest(7);
        m_Desc->SetShowTop(2);
        Board(kDescBoard, Descending(c.boardSize, c.player));
        ASSERT_TRUE(m_Desc->CheckLB(kDescBoard, c.oldScore, c.newScore));
        EXPECT_EQ(Held(), c.held);
        EXPECT_EQ(m_Desc->IsPlaceChangePending(), c.pending);
        EXPECT_EQ(m_Desc->IsDividerOn(), c.divider);
        EXPECT_EQ(m_Desc->GetBoard(), kDescBoard);
        if (c.pending) {
            EXPECT_EQ(m_Desc->GetOldRow(), c.oldRow);
            EXPECT_EQ(m_Desc->GetNewRow(), c.newRow);
            // The entry in the old row has to be the player's and show the new score from the
            // start of the climb, not from its end.
            const SingleResultLBDesc::sEntry* moving = m_Desc->GetEntry(c.oldRow);
            ASSERT_NE(moving, nullptr);
            EXPECT_EQ(moving->m_UserID.GetID(), kDescPlayer);
            EXPECT_EQ(moving->m_Score, c.newScore);
        }
    }
}

TEST_F(SingleResultLBDescTest, AGameThatDoesNotImproveThePlaceChangesNothingWhenEntriesAreHeld)
{
    Board(kDescBoard, {{1, 300}, {kDescPlayer, 200}, {3, 100}});
    // Fills the list first, which is what makes the difference: on an empty list the same kind of
    // result would be laid out with the new score.
    m_Desc->SetScoreboard(kDescBoard);
    ASSERT_EQ(Held(), "1:1 2:P 3:3");
    const int counter = m_Desc->GetChangeCounter();
    EXPECT_TRUE(m_Desc->CheckLB(kDescBoard, 200, 250));
    EXPECT_EQ(Held(), "1:1 2:P 3:3");
    // 250 does not pass the friend's 300, so the entry keeps 200 and the counter stands still,
    // although CheckLB answers true.
    EXPECT_EQ(m_Desc->GetEntry(1)->m_Score, 200);
    EXPECT_EQ(m_Desc->GetChangeCounter(), counter);
    EXPECT_FALSE(m_Desc->IsPlaceChangePending());
}

TEST_F(SingleResultLBDescTest, EqualScoresKeepTheirFormerPlaceOrder)
{
    Board(kDescBoard, {{1, 500}, {2, 300}, {3, 300}, {kDescPlayer, 100}});
    // Passing takes a strictly higher score: with 300 against two friends at 300 the player stays
    // fourth, and 301 would be needed to climb.
    ASSERT_TRUE(m_Desc->CheckLB(kDescBoard, 100, 300));
    // The player reaches the friends' score but does not pass them.
    EXPECT_EQ(Held(), "1:1 2:2 3:3 4:P");
    EXPECT_FALSE(m_Desc->IsPlaceChangePending());
}

TEST_F(SingleResultLBDescTest, SetScoreboardShowsTheTopAndTheRowsAroundAPlayerFarDown)
{
    Board(kDescBoard, Descending(40, 30));
    // SetScoreboard lays out the same rows either way and leaves the divider as the last game set
    // it.
    for (const bool divider : {false, true}) {
        SCOPED_TRACE(divider);
        m_Desc = Qv::SharedPointer<SingleResultLBDesc>(new SingleResultLBDesc());
        m_Desc->SetRowCountForTest(7);
        m_Desc->SetShowTop(2);
        if (divider) {
            // A game far down turned the divider on.
            ASSERT_TRUE(m_Desc->CheckLB(kDescBoard, 100000, 100000));
            ASSERT_TRUE(m_Desc->IsDividerOn());
        }
        m_Desc->SetScoreboard(kDescBoard);
        EXPECT_EQ(Held(), "1:1 2:2 29:29 30:30 31:P 32:32 33:33 34:34 35:35 36:36 37:37 38:38 39:39 40:40");
        // Row 4 comes from the two top rows plus the two neighbours above the player, places 29
        // and 30.
        EXPECT_EQ(m_Desc->GetPlayerRow(), 4);
        EXPECT_EQ(m_Desc->IsDividerOn(), divider);
    }
}

TEST_F(SingleResultLBDescTest, SetScoreboardShowsNoRowsOfABoardWithoutScores)
{
    // Even the player's own entry is left out when every score is zero, but the board still counts
    // as the one shown.
    Board(kDescBoard, {{1, 0}, {2, 0}, {kDescPlayer, 0}});
    m_Desc->SetScoreboard(kDescBoard);
    EXPECT_EQ(m_Desc->GetEntryCount(), 0);
    EXPECT_EQ(m_Desc->GetBoard(), kDescBoard);
    FillRows();
    EXPECT_EQ(S(m_Desc->GetRowText(0, 0)), "");
}

TEST_F(SingleResultLBDescTest, SetScoreboardHoldsAtMostTwentyEntries)
{
    Board(kDescBoard, Descending(60));
    m_Desc->SetScoreboard(kDescBoard);
    EXPECT_EQ(m_Desc->GetEntryCount(), SingleResultLBDesc::MaxEntries);
    // Indices start at 0, so the last entry held is index 19 with place 20.
    EXPECT_EQ(m_Desc->GetEntry(19)->m_Place, 20);
}

TEST_F(SingleResultLBDescTest, ABoardWithoutDataAnswersFalseAndChangesNothing)
{
    Board(kDescBoard, {{1, 300}, {kDescPlayer, 200}});
    m_Desc->SetScoreboard(kDescBoard);
    const int counter = m_Desc->GetChangeCounter();
    // The node exists but no data was ever set on it, which CheckLB has to tell apart from an
    // empty result: it answers false and keeps the former board.
    FriendsLBInfoHolder::FindOrCreateNode(41);
    EXPECT_FALSE(m_Desc->CheckLB(41, 0, 1000));
    EXPECT_EQ(Held(), "1:1 2:P");
    EXPECT_EQ(m_Desc->GetBoard(), kDescBoard);
    EXPECT_EQ(m_Desc->GetChangeCounter(), counter);

    // A list that never showed anything has board -1, and a board without data must not change
    // that.
    SingleResultLBDesc fresh;
    fresh.SetScoreboard(42);
    EXPECT_EQ(fresh.GetBoard(), -1);
    EXPECT_EQ(fresh.GetEntryCount(), 0);
}

TEST_F(SingleResultLBDescTest, MoviesWithTooFewRowsShowWhatFitsAndTouchNothingElse)
{
    // With the top set to two rows, these counts leave one row or none for the player's
    // surroundings, where the row arithmetic is at its tightest.
    for (const int rows : {0, 1, 2, 3}) {
        SCOPED_TRACE(rows);
        m_Desc = Qv::SharedPointer<SingleResultLBDesc>(new SingleResultLBDesc());
        m_Desc->SetRowCountForTest(rows);
        m_Desc->SetShowTop(2);
        Board(kDescBoard, Descending(30, 25));
        // 205000 lifts the player from place 26 to place 11, so a long climb is laid out and not
        // just a still list.
        ASSERT_TRUE(m_Desc->CheckLB(kDescBoard, 50000, 205000));
        EXPECT_LE(m_Desc->GetEntryCount(), SingleResultLBDesc::MaxEntries);
        // The list box asks for every row it has and for rows it does not.
        for (int row = -1; row <= rows + 2; ++row)
            m_Desc->SetupRow(nullptr, row, row, false);
        m_Desc->PostUpdate();
        // Rows before the first and past the last are moved too and must be ignored. Once the
        // climb is finished, every real row has to be back at a shift of exactly zero.
        for (int frame = 0; frame < 60; ++frame)
            for (int row = -1; row <= rows + 2; ++row)
                m_Desc->MoveRow(row, 1.0f / 60.0f);
        m_Desc->FinishPlaceChange();
        for (int row = 0; row < rows; ++row)
            EXPECT_EQ(m_Desc->GetRowShift(row), 0.0f);
        // The first row past the end reads as empty text.
        EXPECT_EQ(m_Desc->GetRowText(rows, 0).length(), 0);
    }
}

TEST_F(SingleResultLBDescTest, RowsShowPlaceNameAndScore)
{
    Board(kDescBoard, {{1, 1234567}, {kDescPlayer, 900000000}});
    m_Desc->SetScoreboard(kDescBoard);
    FillRows();
    EXPECT_EQ(S(m_Desc->GetRowText(0, 0)), "1.");
    EXPECT_EQ(S(m_Desc->GetRowText(0, 1)), "f1");
    EXPECT_EQ(S(m_Desc->GetRowText(0, 2)), "1,234,567");
    EXPECT_FALSE(m_Desc->IsRowSelected(0));
    EXPECT_EQ(S(m_Desc->GetRowText(1, 0)), "2.");
    EXPECT_EQ(S(m_Desc->GetRowText(1, 1)), "Player");
    // Large scores are shortened, 900000000 to "900M", while 1234567 is still written out with
    // separators.
    EXPECT_EQ(S(m_Desc->GetRowText(1, 2)), "900M");
    EXPECT_TRUE(m_Desc->IsRowSelected(1));
    EXPECT_EQ(S(m_Desc->GetRowText(2, 1)), "");
    EXPECT_FALSE(m_Desc->IsRowSelected(2));

    // The twelfth place; the super-score board shows its public value.
    Board(1, Descending(12, 11));
    m_Desc->SetScoreboard(1);
    FillRows();
    // The player is last of twelve, so the rows are places 1, 2, 10, 11 and 12, which puts the
    // player in row 4.
    EXPECT_EQ(S(m_Desc->GetRowText(4, 0)), "12.");
    EXPECT_EQ(S(m_Desc->GetRowText(4, 2)), "10,000");
    EXPECT_TRUE(m_Desc->IsRowSelected(4));
}

TEST_F(SingleResultLBDescTest, ThePlayersSocialNameNeedsTheIdentityAndBothFlags)
{
    struct Case {
        bool loggedIn, has, show;
        const char* name;
    };
    // The last three rows each turn off exactly one of the conditions, so each condition is shown
    // to be needed by itself.
    const Case cases[] = {
        {true, true, true, "Social"}, {false, true, true, "Player"}, {true, false, true, "Player"},
        {true, true, false, "Player"},
    };
    Board(kDescBoard, {{kDescPlayer, 100}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cFacebookHandler::Get()->SetLoginForTest(Qv::PureString(c.loggedIn ? "fb1" : ""), Qv::PureString("fb"),
                                                 Qv::PureString("token"));
        cMEKUserStatsData& stats = cMEKStatHandler::GetUserStatsData();
        stats.m_Record.m_Name.set(Wide("Social").view());
        // The social name counts only once the stats are loaded; the flag in the record alone is
        // not enough.
        stats.m_Loaded = c.has;
        stats.m_Record.m_ShowSocialName = c.show ? 1 : 0;
        // Set again for every case, so the row is built after the login and the stats have
        // changed.
        m_Desc->SetScoreboard(kDescBoard);
        FillRows();
        EXPECT_EQ(S(m_Desc->GetRowText(0, 1)), c.name);
    }
}

TEST_F(SingleResultLBDescTest, AFriendsRecordNameIsShownForTheFriend)
{
    Board(kDescBoard, {{1, 300}, {2, 200}, {3, 100}});
    cFacebookFriendsHandler& friends = cFacebookFriendsHandler::Get();
    friends.AddFriendForTest(PlatformLib::OnlineID(1), Qv::PureString("one"));
    friends.AddFriendForTest(PlatformLib::OnlineID(2), Qv::PureString("two"));
    // The friend's record lets the social name be shown; the second's does not.
    cMEKUserData named;
    named.m_Name.set(Wide("Named").view());
    PlatformLib::RCOReference<PlatformLib::DataBuffer> bytes = named.Serialize(7);
    // The record is binary, so its length is passed along and not left to a terminator.
    friends.SetFriendExtraDataForTest(PlatformLib::OnlineID(1), Qv::PureString(bytes->GetData(), bytes->GetLength()));
    cMEKUserData unflagged = named;
    unflagged.m_ShowSocialName = 0;
    bytes = unflagged.Serialize(7);
    friends.SetFriendExtraDataForTest(PlatformLib::OnlineID(2), Qv::PureString(bytes->GetData(), bytes->GetLength()));
    m_Desc->SetScoreboard(kDescBoard);
    FillRows();
    // The name shown is the one from the friends list, "one", and not "Named" from the record: the
    // record only gives leave. Without that leave, or without an entry in the friends list, the
    // board's name stays.
    EXPECT_EQ(S(m_Desc->GetRowText(0, 1)), "one");
    EXPECT_EQ(S(m_Desc->GetRowText(1, 1)), "f2");
    EXPECT_EQ(S(m_Desc->GetRowText(2, 1)), "f3");
}

TEST_F(SingleResultLBDescTest, TheClimbMovesRowsAndTheEndReturnsThemToRestOnce)
{
    Board(kDescBoard, {{1, 300}, {2, 200}, {3, 100}});
    ASSERT_TRUE(m_Desc->CheckLB(kDescBoard, 0, 1000));
    m_Desc->MoveRow(3, 0.5f);
    // Shifts add up, 0.5 + 0.25 = 0.75, which is what lets the climb run in small steps.
    m_Desc->MoveRow(3, 0.25f);
    m_Desc->MoveRow(1, -0.5f);
    EXPECT_FLOAT_EQ(m_Desc->GetRowShift(3), 0.75f);
    EXPECT_FLOAT_EQ(m_Desc->GetRowShift(1), -0.5f);
    EXPECT_TRUE(m_Desc->AreRowsMoved());
    // Read after the moves, so the single step counted below comes from FinishPlaceChange alone.
    const int counter = m_Desc->GetChangeCounter();
    m_Desc->FinishPlaceChange();
    EXPECT_EQ(m_Desc->GetRowShift(3), 0.0f);
    EXPECT_EQ(m_Desc->GetRowShift(1), 0.0f);
    EXPECT_FALSE(m_Desc->AreRowsMoved());
    EXPECT_EQ(m_Desc->GetChangeCounter(), counter + 1);
    // Once: a second end changes nothing.
    m_Desc->FinishPlaceChange();
    EXPECT_EQ(m_Desc->GetChangeCounter(), counter + 1);
    EXPECT_EQ(Held(), "1:P 2:1 3:2 4:3");
}

TEST_F(SingleResultLBDescTest, AResetClearsTheListBeforeTheNextGame)
{
    Board(kDescBoard, {{1, 300}});
    ASSERT_TRUE(m_Desc->CheckLB(kDescBoard, 0, 1000));
    const int counter = m_Desc->GetChangeCounter();
    // The climb is still pending here; Reset drops it without running it and counts as one change.
    m_Desc->Reset();
    EXPECT_EQ(m_Desc->GetEntryCount(), 0);
    EXPECT_EQ(m_Desc->GetBoard(), -1);
    EXPECT_FALSE(m_Desc->IsPlaceChangePending());
    EXPECT_EQ(m_Desc->GetChangeCounter(), counter + 1);
}

} // namespace

// The leaderboard queries against the local game server: a range of places
// of boards of 0, 5 and 200 scores, the player's and the friends' scores,
// signed out, a cancelled transaction and a friends' answer of more rows
// than the leaderboard-data event names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/QanGameServer/QGSGetHighScoresProcess.h"
#include "Process/ScoresServices.h"
#include "net.h"
#include "scoresfixture.h"

namespace {

// Scores are stored or scripted on the local server, a range or friends query is created, and the
// test steps until the query reports Finished. The outcome is then read from the query's result
// and error state, from the leaderboard-data event as the listener recorded it, and in two tests
// from the bytes the server received. A listener is built before the query it watches, so an event
// can't fire unseen. A successful query is expected to fire the event once, a failed or cancelled
// one not at all.
constexpr int kRangeBoard = 1040;
constexpr int kEmptyBoard = 1041;

// What the leaderboard-data event told, one record a firing.
struct LBDataRecord {
    // Serves for comparing addresses only; the raw pointer doesn't keep the process alive.
    PlatformLib::Process* sender;
    int board;
    int kind;
    int rowCount;
    int size;
    std::vector<long long> ids;
    // Tells a missing id list from an empty one, since ids is empty in both cases.
    bool hasIdList;
    // -1 when the event came without a cache, which keeps that apart from a cache of 0 rows.
    int cacheRows;
};

class LBDataListener {
public:
    LBDataListener()
    {
        // The delegate is bound to this object's address, so a listener has to stay where it was
        // built while it is registered.
        m_Handler.Register(
            net.eLeaderboardDataEvent,
            Qv::Delegate<void(PlatformLib::Process*, const sLBDataInfo&,
                              const PlatformLib::RCOReference<PlatformLib::ScoreboardCache>&)>::create<&LBDataListener::On>(
                this));
    }
    void On(PlatformLib::Process* sender, const sLBDataInfo& info,
            const PlatformLib::RCOReference<PlatformLib::ScoreboardCache>& rows)
    {
        // The ids are copied one by one below rather than keeping the m_IDs pointer, because the
        // tests read the record long after the callback has returned.
        LBDataRecord r{sender, info.m_LeaderboardID, info.m_Kind, info.m_RowCount, info.m_Size, {}, info.m_IDs != nullptr,
                       rows ? rows->GetEntryCount() : -1};
        if (info.m_IDs)
            for (const PlatformLib::OnlineID& id : *info.m_IDs)
                r.ids.push_back(id.GetID());
        records.push_back(r);
    }
    std::vector<LBDataRecord> records;

private:
    PlatformLib::EventHandler<void(PlatformLib::Process*, const sLBDataInfo&,
                                   const PlatformLib::RCOReference<PlatformLib::ScoreboardCache>&)>
        m_Handler;
};

class LeaderboardQueryFromServer : public scorestest::ScoresServerFixture {
protected:
    void SetUp() override
    {
        // The services start on top of a ready server fixture, and TearDown undoes the two in
        // reverse order.
        ScoresServerFixture::SetUp();
        ScoresServices::Start();
    }
    void TearDown() override
    {
        ScoresServices::Stop();
        ScoresServerFixture::TearDown();
    }
    template<class P>
    bool Finished(const PlatformLib::PPtr<P>& query)
    {
        // Finished says only that the query has ended: failed and cancelled queries reach this
        // state too, so callers check the error or the result afterwards.
        return StepUntil([&] { return query->GetState() == PlatformLib::eProcessState::Finished; });
    }
};

TEST_F(LeaderboardQueryFromServer, RangeQueriesReadTheRowsAskedForAndTellTheEvent)
{
    // Braced initialisers run left to right, and the scores fall from 500 to 100, so ids[n] is the
    // player in place n + 1.
    const Qv::u64 ids[5] = {PlayerWithScore("lq-1", kRangeBoard, 500), PlayerWithScore("lq-2", kRangeBoard, 400),
                            PlayerWithScore("lq-3", kRangeBoard, 300), PlayerWithScore("lq-4", kRangeBoard, 200),
                            PlayerWithScore("lq-5", kRangeBoard, 100)};
    ASSERT_TRUE(SignIn());
    struct Case {
        const char* what;
        int board;
        int first;
        int count;
        int rows;
        int firstUser;
    };
    // Places count from 1 while firstUser indexes ids from 0: starting at place 2, the first row
    // must be ids[1], the 400 score. A firstUser of -1 skips that check, as an empty board has no
    // row to read.
    const Case cases[] = {
        {"an empty board", kEmptyBoard, 1, 10, 0, -1},
        {"five scores, ten asked for", kRangeBoard, 1, 10, 5, 0},
        {"five scores, three asked for", kRangeBoard, 1, 3, 3, 0},
        {"five scores from the second place", kRangeBoard, 2, 2, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new listener for each case keeps the earlier cases' events out of the count of one
        // expected below.
        LBDataListener listener;
        const PlatformLib::PPtr<cGetHighScoresProcess> query = cGetHighScoresProcess::Create(c.board, c.first, c.count);
        ASSERT_TRUE(query);
        // Create hands back the base type; the cast proves that the game server's implementation
        // was chosen.
        EXPECT_NE(dynamic_cast<cQGSGetHighScoresProcess*>(query.Get()), nullptr);
        ASSERT_TRUE(Finished(query));
        ASSERT_FALSE(query->IsFailed());
        ASSERT_TRUE(query->GetResult());
        ASSERT_EQ(query->GetResult()->GetEntryCount(), c.rows);
        if (c.firstUser >= 0) {
            EXPECT_EQ(query->GetResult()->GetEntry(0)->m_User.GetID(), static_cast<long long>(ids[c.firstUser]));
        }
        ASSERT_EQ(listener.records.size(), 1u);
        const LBDataRecord& r = listener.records[0];
        EXPECT_EQ(r.sender, query.Get());
        EXPECT_EQ(r.board, c.board);
        // Range queries report kind 0 and friends queries kind 2, and only the latter is expected
        // to bring an id list.
        EXPECT_EQ(r.kind, 0);
        EXPECT_EQ(r.rowCount, c.rows);
        EXPECT_FALSE(r.hasIdList);
        EXPECT_EQ(r.cacheRows, c.rows);
    }
}

TEST_F(LeaderboardQueryFromServer, TwoHundredRowsKeepTheFirst128AndACountOf256AsksForNone)
{
    ASSERT_TRUE(SignIn());
    ScriptRows(Rows(200), 200);
    LBDataListener listener;
    const PlatformLib::PPtr<cGetHighScoresProcess> query = cGetHighScoresProcess::Create(kRangeBoard, 1, 200);
    ASSERT_TRUE(Finished(query));
    ASSERT_TRUE(query->GetResult()) << query->GetErrorCode();
    ASSERT_EQ(query->GetResult()->GetEntryCount(), 128);
    // The scripted users are numbered from 1000, so index 127, the last row kept, is user 1127.
    EXPECT_EQ(query->GetResult()->GetEntry(127)->m_User.GetID(), 1127);
    ASSERT_EQ(listener.records.size(), 1u);
    EXPECT_EQ(listener.records[0].rowCount, 128);

    // The count goes out in 8 bits: 256 asks for no place at all.
    ScriptRows({}, 0);
    const PlatformLib::PPtr<cGetHighScoresProcess> none = cGetHighScoresProcess::Create(kRangeBoard, 1, 256);
    EXPECT_EQ(none->GetCount(), 0);
    ASSERT_TRUE(Finished(none));
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    // ... u32 first, u32 count, u32 filter, u8 options at the request's end.
    ASSERT_GE(sent[1].size(), 13u);
    // The explicit length is needed because the literal contains zero bytes. Read with the high
    // byte first, the 13 bytes are first = 1, count = 0, filter = 0x80000000 and options = 7.
    EXPECT_EQ(sent[1].substr(sent[1].size() - 13), std::string("\0\0\0\1\0\0\0\0\x80\0\0\0\7", 13));
    // The count starts 9 bytes before the end (4 count, 4 filter, 1 options). 0xc8 is 200, so the
    // full count is requested and the cut to 128 shows only in the result.
    EXPECT_EQ(sent[0].substr(sent[0].size() - 9, 4), std::string("\0\0\0\xc8", 4));
    // A negative board yields no process at all, unlike the signed-out case, where a process is
    // created and then fails.
    EXPECT_EQ(cGetHighScoresProcess::Create(-1, 1, 10).Get(), nullptr);
}

TEST_F(LeaderboardQueryFromServer, FriendsQueryReadsThePlayerAndTheFriendsWithTheirIds)
{
    const Qv::u64 friendA = PlayerWithScore("lf-1", kRangeBoard, 3000);
    // Not a friend: with 2000 points this player would stand between friendA and the signed-in
    // player if the query let strangers through.
    PlayerWithScore("lf-2", kRangeBoard, 2000);
    const Qv::u64 friendB = PlayerWithScore("lf-3", kRangeBoard, 500);
    ASSERT_TRUE(SignIn());
    OwnScore(kRangeBoard, 1000);
    Friends({"lf-1", "lf-3"});
    LBDataListener listener;
    const PlatformLib::PPtr<GetScoreOfFriendsProcess> query = GetScoreOfFriendsProcess::Create(kRangeBoard);
    ASSERT_TRUE(query);
    ASSERT_TRUE(Finished(query));
    ASSERT_FALSE(query->HasError());
    ASSERT_TRUE(query->GetResult());
    // Descending by score: 3000, the player's own 1000, then 500. The event's ids must follow the
    // same order as the rows.
    const std::vector<long long> order = {static_cast<long long>(friendA),
                                          static_cast<long long>(gQANGameServer.GetUserID()),
                                          static_cast<long long>(friendB)};
    ASSERT_EQ(query->GetResult()->GetEntryCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(query->GetResult()->GetEntry(i)->m_User.GetID(), order[std::size_t(i)]) << i;
    ASSERT_EQ(listener.records.size(), 1u);
    EXPECT_EQ(listener.records[0].kind, 2);
    EXPECT_EQ(listener.records[0].ids, order);
    EXPECT_EQ(GetScoreOfFriendsProcess::Create(-1).Get(), nullptr);
}

TEST_F(LeaderboardQueryFromServer, SignedOutBothQueriesFailWithMinusOneAndTellNothing)
{
    LBDataListener listener;
    // Without SignIn, Create still returns a process, so the error has to be read once it has
    // finished.
    const PlatformLib::PPtr<GetScoreOfFriendsProcess> friends = GetScoreOfFriendsProcess::Create(kRangeBoard);
    const PlatformLib::PPtr<cGetHighScoresProcess> range = cGetHighScoresProcess::Create(kRangeBoard, 1, 10);
    ASSERT_TRUE(Finished(friends));
    ASSERT_TRUE(Finished(range));
    EXPECT_EQ(friends->GetErrorCode(), -1);
    EXPECT_EQ(range->GetErrorCode(), -1);
    EXPECT_FALSE(friends->GetResult());
    EXPECT_FALSE(range->GetResult());
    EXPECT_TRUE(listener.records.empty());
}

TEST_F(LeaderboardQueryFromServer, ACancelledTransactionCancelsTheQueryWithoutResultOrEvent)
{
    ASSERT_TRUE(SignIn());
    // The server leaves the query unanswered.
    ScriptRows({}, 0, false);
    LBDataListener listener;
    const PlatformLib::PPtr<cGetHighScoresProcess> query = cGetHighScoresProcess::Create(kRangeBoard, 1, 10);
    // The waited process exists only once the query has begun its transaction, so the test steps
    // until there is one to cancel.
    ASSERT_TRUE(StepUntil([&] { return query->GetWaitedProcess(); }));
    // The cancel goes to the transaction, not to the query; IsCanceled below shows that it is
    // passed up.
    query->GetWaitedProcess()->Cancel();
    ASSERT_TRUE(Finished(query));
    EXPECT_TRUE(query->IsCanceled());
    EXPECT_FALSE(query->GetResult());
    EXPECT_TRUE(listener.records.empty());
}

TEST_F(LeaderboardQueryFromServer, AFriendsAnswerOf101RowsNamesTheFirst100InTheEvent)
{
    ASSERT_TRUE(SignIn());
    ScriptRows(Rows(101, 7), 101);
    LBDataListener listener;
    const PlatformLib::PPtr<GetScoreOfFriendsProcess> query = GetScoreOfFriendsProcess::Create(kRangeBoard);
    ASSERT_TRUE(Finished(query));
    ASSERT_TRUE(query->GetResult());
    // The limit of 100 applies to the event's id list alone: user 1100, the last row, is in the
    // result but not among the ids, which end at 1099.
    EXPECT_EQ(query->GetResult()->GetEntryCount(), 101);
    ASSERT_EQ(listener.records.size(), 1u);
    const LBDataRecord& r = listener.records[0];
    ASSERT_EQ(r.ids.size(), 100u);
    EXPECT_EQ(r.ids.front(), 1000);
    EXPECT_EQ(r.ids.back(), 1099);
    // Task 4: u32 filter, u8 options 5.
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].substr(sent[0].size() - 5), std::string("\x80\0\0\0\5", 5));
}

} // namespace

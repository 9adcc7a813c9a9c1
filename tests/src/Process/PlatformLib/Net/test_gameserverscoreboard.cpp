// Scoreboard transactions: request bytes, and replies read from scripted
// bodies (the reply body after the result byte, as the manager hands it on).
// The transactions sit on a manager without a connection, whose messages are
// built in buffers of their own; the fake clock drives the query interval.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Process/PlatformLib/Net/GameServerScoreboard.h"
#include "net_test_bytes.h"
#include "support/process_test_clock.h"

using PlatformLib::DataBuffer;
using PlatformLib::GSFriend;
using PlatformLib::GSGetFriendsTransaction;
using PlatformLib::GSSBQueryEntry;
using PlatformLib::GSScoreboardQueryTransaction;
using PlatformLib::GSSetScoreTransaction;
using PlatformLib::GSUpdateFriendsTransaction;
using PlatformLib::RCOReference;
using PlatformLib::ReadBuffer;
using PlatformLib::WriteBuffer;

using nettest::be;
using nettest::s1;
using nettest::str;

namespace {

using nettest::body;
using nettest::feed;

// The buffers' native double form (little-endian).
std::string f64(double v)
{
    // The eight bytes are copied as they lie in memory, while the other numbers of an entry go
    // through be(). The result therefore has the buffers' form only on a little-endian host.
    std::string s(8, '\0');
    std::memcpy(s.data(), &v, 8);
    return s;
}

// The defaults make up a complete entry, so a test changes just the field it is about. entry()
// turns the fields into reply bytes.
struct EntryFields {
    Qv::u32 rank = 1;
    Qv::u64 user = 100;
    std::string name = "ada";
    Qv::u64 score = 5000;
    Qv::s32 group = -3;
    double value = 2.5;
    // Kept apart from data so that the length byte can promise more bytes than follow, which is
    // how the tests build incomplete entries.
    int statedData = -1; // -1: the data's own length
    std::string data;
    std::string extra = "xy";
};

// The order of the sum is the order on the wire. Name and score data have a one-byte length, the
// extra data a two-byte one. With the name "player1", no score data and "xy" an entry takes 4 + 8
// + 8 + 8 + 4 + 8 + 1 + 2 + 2 = 45 bytes; the cut positions in the tests below count on this
// layout.
std::string entry(const EntryFields& e)
{
    // The length goes out as one byte, so a stated 200 becomes 0xC8. Only a negative statedData
    // falls back to the real size; a stated 0 stays 0.
    const int stated = e.statedData < 0 ? int(e.data.size()) : e.statedData;
    return be(e.rank, 4) + be(e.user, 8) + s1(e.name) + be(e.score, 8) + be(Qv::u32(e.group), 4) + f64(e.value) +
           std::string(1, char(stated)) + e.data + be(e.extra.size(), 2) + e.extra;
}

// Rank, user, name and score all follow from i, so a reader that slips by some bytes or mixes two
// entries shows up in the values. For i = 4: rank 4, user 1004, "player4", score 89996.
EntryFields numbered(int i)
{
    EntryFields e;
    e.rank = Qv::u32(i);
    e.user = 1000 + Qv::u64(i);
    e.name = "player" + std::to_string(i);
    e.score = 90000 - Qv::u64(i);
    return e;
}

// Holds what the transactions need around them: the fake clock, a manager, and a list of all
// transactions made, which lets TearDown cancel them even when a failed ASSERT leaves a test
// early.
class Scoreboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        process_test_clock::Install();
        // The time stamp is static and shared by all queries. Without saving and restoring it, a
        // test that writes a request would decide whether queries in a later test may start.
        m_savedStamp = GSScoreboardQueryTransaction::m_LastQueryTimeStamp;
        manager = new PlatformLib::GameServerTransactionManager(nullptr);
    }
    void TearDown() override
    {
        GSScoreboardQueryTransaction::m_LastQueryTimeStamp = m_savedStamp;
        // Tests set the clock to times of their own, also backwards. Before the steps below it is
        // put 100 seconds after the time the fixture was created at.
        process_test_clock::Now() = m_clock + 100.0;
        // The order matters: transactions are cancelled first, then the manager, and the clock
        // steps while owned still holds its references. Only then are they dropped, and the
        // manager goes before the fake clock is removed.
        for (auto& t : owned)
            t->Cancel();
        manager->Cancel();
        for (int i = 0; i < 5; ++i)
            process_test_clock::Step(0.01);
        owned.clear();
        manager = nullptr;
        process_test_clock::Remove();
    }

    // Builds a transaction on the fixture's manager and passes the remaining arguments on to its
    // constructor. The caller gets one reference and owned keeps a second, so a test that wants
    // the object gone has to clear both.
    template <class T, class... A>
    RCOReference<T> Make(A&&... args)
    {
        // The raw pointer goes into a reference at once. A second reference can be made from Get()
        // because the count lives in the object itself.
        RCOReference<T> t(new T(*manager, std::forward<A>(args)...));
        owned.push_back(RCOReference<PlatformLib::GameServerTransaction>(t.Get()));
        return t;
    }

    // The arguments differ from one another so that a swapped field shows in the request bytes:
    // board 12, user 77, range values 1 and 100, a filter with only the top bit set, option 7.
    RCOReference<GSScoreboardQueryTransaction> Query(PlatformLib::eScoreboardTaskType type = PlatformLib::eScoreboardTaskType_QueryRange)
    {
        return Make<GSScoreboardQueryTransaction>(type, 12, Qv::u64(77), 1, 100, int(0x80000000u), 7u);
    }

    RCOReference<PlatformLib::GameServerTransactionManager> manager;
    std::vector<RCOReference<PlatformLib::GameServerTransaction>> owned;
    double m_savedStamp = 0.0;
    // Read when the fixture is constructed, which is before SetUp installs the fake clock. Each
    // test gets a new fixture and so a new value.
    double m_clock = process_test_clock::Now();
};

// Each task type sends only the fields it uses, after a 6 and its own code from 2 to 5. A user
// query, for example, is 06 03, board 0000000C, the eight bytes of user 77 and option 07, 15 bytes
// in all, with neither range nor filter.
TEST_F(Scoreboard, QueryRequestsByTaskType)
{
    const std::string head = "\x06";
    const std::string board = be(12, 4);
    const std::string filter = be(0x80000000u, 4);
    struct Case {
        PlatformLib::eScoreboardTaskType type;
        std::string expected;
    } cases[] = {
        {PlatformLib::eScoreboardTaskType_QueryRange, head + "\x02" + board + be(1, 4) + be(100, 4) + filter + "\x07"},
        {PlatformLib::eScoreboardTaskType_QueryUser, head + "\x03" + board + be(77, 8) + "\x07"},
        {PlatformLib::eScoreboardTaskType_QueryFriends, head + "\x04" + board + filter + "\x07"},
        {PlatformLib::eScoreboardTaskType_QueryAroundUser, head + "\x05" + board + be(100, 4) + filter + "\x07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        auto q = Query(c.type);
        RCOReference<WriteBuffer> request = q->CreateRequest();
        // These bytes belong to the message framing and are checked on the raw buffer, since the
        // expected strings hold only the body.
        EXPECT_EQ(request->GetData()[0], 'T');
        EXPECT_EQ(request->GetData()[1], 1);
        EXPECT_EQ(request->GetData()[18], 'S');
        EXPECT_EQ(body(request), c.expected);
    }
    // The option goes out as its low byte.
    auto q = Make<GSScoreboardQueryTransaction>(PlatformLib::eScoreboardTaskType_QueryFriends, 3, Qv::u64(0), 1, 100,
                                                 -1, 0x105u);
    // 0x105 is sent as 05 and the filter -1 as FFFFFFFF. The user 0 and the range values 1 and 100
    // do not appear, as a friends query leaves them out.
    EXPECT_EQ(body(q->CreateRequest()), std::string("\x06\x04", 2) + be(3, 4) + be(0xFFFFFFFFu, 4) + "\x05");
    // Every scoreboard transaction needs the signed-in link and reads only
    // successful replies.
    EXPECT_TRUE(q->NeedsSignin());
    EXPECT_TRUE(q->IsSuccessOnly());
    EXPECT_EQ(q->GetName(), Qv::PureString("GSScoreboardQueryTransaction"));
}

// The limit is strict: exactly one second after the stamp a query still has to wait, and it may
// start only once more than a second has gone by.
TEST_F(Scoreboard, QueryIntervalOnTheFakeClock)
{
    // A reference to the clock's own value, so each assignment below moves the time directly,
    // without a Step.
    double& now = process_test_clock::Now();
    // The first query of the run (time stamp 0 at the start) waits until
    // more than a second of the run has passed.
    GSScoreboardQueryTransaction::m_LastQueryTimeStamp = 0.0;
    auto first = Query();
    for (double t : {0.0, 0.5, 1.0}) {
        now = t;
        EXPECT_FALSE(first->CanStart()) << t;
    }
    now = 1.001;
    EXPECT_TRUE(first->CanStart());
    // Writing a request stamps the time for every query.
    now = 50.0;
    // The returned request is dropped; the call is made for its side effect on the shared stamp.
    first->CreateRequest();
    EXPECT_EQ(GSScoreboardQueryTransaction::m_LastQueryTimeStamp, 50.0);
    auto second = Query();
    for (double t : {50.0, 50.4, 51.0}) {
        now = t;
        EXPECT_FALSE(second->CanStart()) << t;
        // The query that wrote the stamp is held back as well, because the stamp does not belong
        // to a single object.
        EXPECT_FALSE(first->CanStart()) << t;
    }
    // 51.01 - 50.0 is just over one second, while the 51.0 tried above is not.
    now = 51.01;
    EXPECT_TRUE(second->CanStart());
    // The other transactions never wait.
    auto set = Make<GSSetScoreTransaction>(1, Qv::u64(2), Qv::u64(3), 0, RCOReference<DataBuffer>());
    // Back at the time of the stamp, where a query is refused, the score transaction may still
    // start.
    now = 50.0;
    EXPECT_TRUE(set->CanStart());
}

TEST_F(Scoreboard, QueryReplyKeepsCompleteEntriesAroundACutOne)
{
    // The third entry states 200 bytes of score data where fewer remain:
    // it is dropped, and entries 4 and 5 read on from its length byte.
    EntryFields third = numbered(3);
    // numbered(3) has no score data at all, so the 200 stands only in the length byte.
    third.statedData = 200;
    const std::string thirdBytes = entry(third);
    // Cut right after its length byte; what follows is entry 4.
    const std::string cut = thirdBytes.substr(0, thirdBytes.size() - third.extra.size() - 2);
    // The count byte says 5. After the cut entry's length byte come 45 + 45 + 4 = 94 bytes, fewer
    // than the stated 200. The reader consumes none of them for the score data, so entry 4 starts
    // exactly where it goes on.
    const std::string reply =
        std::string(1, char(5)) + entry(numbered(1)) + entry(numbered(2)) + cut + entry(numbered(4)) +
        entry(numbered(5)) + be(4321, 4);
    auto q = Query();
    // The pool is shared by all queries, so the checks compare with the count from before the
    // reply instead of expecting an absolute number.
    const Qv::s32 before = GSSBQueryEntry::GetObjectPool().GetCount();
    feed(*q, reply);
    // The count covers kept entries, not the 5 the reply announces. Kept entries close up, so
    // index 2 holds rank 4.
    ASSERT_EQ(q->GetEntryCount(), 4);
    const int expectedRanks[] = {1, 2, 4, 5};
    for (int i = 0; i < 4; ++i) {
        const GSSBQueryEntry* e = q->GetEntry(i);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(int(e->GetRank()), expectedRanks[i]);
        EXPECT_EQ(e->GetUserID(), 1000u + Qv::u64(expectedRanks[i]));
        EXPECT_EQ(str(e->GetUserName()), "player" + std::to_string(expectedRanks[i]));
        EXPECT_EQ(e->GetScore(), 90000u - Qv::u64(expectedRanks[i]));
        EXPECT_EQ(e->GetScoreGroup(), -3);
        EXPECT_EQ(e->GetValue(), 2.5);
        ASSERT_TRUE(e->GetExtraData());
        EXPECT_EQ(std::string(e->GetExtraData()->GetData(), 2), "xy");
    }
    EXPECT_EQ(q->GetEntry(4), nullptr);
    EXPECT_EQ(q->GetEntry(-1), nullptr);
    EXPECT_EQ(q->GetTotal(), 4321u);
    // The cut entry went back to the pool at once.
    EXPECT_EQ(GSSBQueryEntry::GetObjectPool().GetCount() - before, 4);
    // Both the test's reference and the one in owned must go before the entries can return to the
    // pool, and the clock then steps a few times before the count is checked. TearDown copes with
    // the emptied list.
    q->Cancel();
    owned.clear();
    q = nullptr;
    for (int i = 0; i < 3; ++i)
        process_test_clock::Step(0.01);
    EXPECT_EQ(GSSBQueryEntry::GetObjectPool().GetCount(), before);
}

TEST_F(Scoreboard, QueryReplyFieldsAndCaps)
{
    // nameLength and dataLength describe the first entry kept and are not looked at when entries
    // is 0.
    struct Case {
        const char* what;
        std::string reply;
        int entries;
        Qv::u32 total;
        size_t nameLength;
        int dataLength;
    };
    EntryFields longName = numbered(1);
    longName.name = std::string(70, 'n');
    EntryFields bigData = numbered(1);
    // The first 64 bytes and the 16 beyond the limit use different letters, so keeping the wrong
    // part of the data would be visible.
    bigData.data = std::string(64, 'd') + std::string(16, 'e');
    EntryFields emptyExtra = numbered(1);
    emptyExtra.extra = "";
    // Stated 80 bytes of data, 70 there: the entry is incomplete and nothing
    // is skipped past the end.
    EntryFields shortData = numbered(1);
    shortData.statedData = 80;
    const std::string shortDataBytes = entry(shortData);
    const std::string one = entry(numbered(1));
    // A total is read only when at least four bytes remain, otherwise it stays 0. Dropping 4 bytes
    // from shortData ends it at its length byte 80; the 70 letters z after it are too few, and the
    // first four give 0x7A7A7A7A. "Cut after the name" keeps 4 + 8 + 8 = 20 bytes, and "cut before
    // the extra data" leaves one of the two length bytes.
    const Case cases[] = {
        {"empty body", "", 0, 0, 0, 0},
        {"no entries, no total", std::string(1, '\0'), 0, 0, 0, 0},
        {"total with 4 bytes left", "\x01" + one + be(99, 4), 1, 99, 7, 0},
        {"no total with 3 bytes left", "\x01" + one + be(99, 4).substr(1), 1, 0, 7, 0},
        {"70-byte name keeps 64", "\x02" + entry(longName) + one, 2, 0, 64, 0},
        {"80 bytes of data keep 64, skip 16", "\x02" + entry(bigData) + one + be(7, 4), 2, 7, 7, 64},
        {"empty extra data", "\x01" + entry(emptyExtra), 1, 0, 7, 0},
        // (the total then comes from the bytes after the length byte)
        {"score data past the end", "\x01" + shortDataBytes.substr(0, shortDataBytes.size() - 4) + std::string(70, 'z'),
         0, 0x7A7A7A7Au, 0, 0},
        {"name past the end", "\x01" + be(1, 4) + be(2, 8) + "\x30" + std::string(20, '\0'), 0, 0, 0, 0},
        {"count above the entries", "\x09" + one, 1, 0, 7, 0},
        {"cut in the rank", "\x01" + one.substr(0, 3), 0, 0, 0, 0},
        // (fewer than 22 bytes: nothing of the entry is read, its rank's bytes
        // make the total)
        {"cut after the name", "\x01" + one.substr(0, 20), 0, 1, 0, 0},
        {"cut before the extra data", "\x01" + one.substr(0, one.size() - 3), 0, 0, 0, 0},
        {"cut in the extra data", "\x01" + one.substr(0, one.size() - 1), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto q = Query();
        feed(*q, c.reply);
        ASSERT_EQ(q->GetEntryCount(), c.entries);
        EXPECT_EQ(q->GetTotal(), c.total);
        if (c.entries == 0)
            continue;
        const GSSBQueryEntry* e = q->GetEntry(0);
        EXPECT_EQ(size_t(e->GetUserName().length()), c.nameLength);
        EXPECT_EQ(e->GetScoreDataLength(), c.dataLength);
        if (c.dataLength == 64) {
            EXPECT_EQ(std::string(e->GetScoreData(), 64), std::string(64, 'd'));
        }
        // Extra data of length 0 still gives a buffer, so this holds for the "empty extra data"
        // row too.
        ASSERT_TRUE(e->GetExtraData());
        if (c.entries > 1) {
            // The entry after reads from the right place.
            EXPECT_EQ(str(q->GetEntry(1)->GetUserName()), "player1");
            EXPECT_EQ(q->GetEntry(1)->GetRank(), 1u);
        }
    }
}

// Entries add up over the parts, and the limit applies to the sum. The first part fills indexes 0
// to 199 and the second adds 55 more with ranks 0 to 54, so index 254 has rank 254 - 200 = 54.
TEST_F(Scoreboard, QueryKeepsAtMost255Entries)
{
    // Two reply parts of 200 entries each (a reply sent in parts).
    std::string part(1, char(200));
    for (int i = 0; i < 200; ++i)
        part += entry(numbered(i));
    auto q = Query();
    feed(*q, part);
    feed(*q, part);
    EXPECT_EQ(q->GetEntryCount(), GSScoreboardQueryTransaction::MaxEntries);
    EXPECT_EQ(q->GetEntry(254)->GetRank(), 54u);
}

TEST_F(Scoreboard, SetScoreRequests)
{
    // Common start of all the requests here: 06 01, board 42, user 7, the score, and group -2 as
    // FFFFFFFE, 26 bytes together. Only the data's length byte and the data differ after it.
    const std::string fixed = std::string("\x06\x01", 2) + be(42, 4) + be(7, 8) + be(123456789, 8) + be(0xFFFFFFFEu, 4);
    // Without data a single 0 follows the group.
    auto none = Make<GSSetScoreTransaction>(42, Qv::u64(7), Qv::u64(123456789), -2, RCOReference<DataBuffer>());
    EXPECT_EQ(body(none->CreateRequest()), fixed + std::string(1, '\0'));
    EXPECT_TRUE(none->NeedsSignin());
    EXPECT_EQ(none->GetName(), Qv::PureString("GSSetScore"));

    // 100 bytes: the caller's buffer is shortened to 64, which go out.
    std::string hundred;
    // Each byte holds its own position, so the check below proves that bytes 0 to 63 go out. The
    // first one is 0, which a copy that stops at a terminator would lose.
    for (int i = 0; i < 100; ++i)
        hundred.push_back(char(i));
    RCOReference<DataBuffer> data = DataBuffer::Copy(hundred.data(), 100);
    auto big = Make<GSSetScoreTransaction>(42, Qv::u64(7), Qv::u64(123456789), -2, data);
    // Checked before any request is written: the constructor does the shortening, and on the
    // caller's own buffer, since the transaction refers to the same object. Whoever passes a
    // longer buffer finds it changed afterwards.
    EXPECT_EQ(data->GetLength(), 64);
    EXPECT_EQ(big->GetData().Get(), data.Get());
    EXPECT_EQ(body(big->CreateRequest()), fixed + "\x40" + hundred.substr(0, 64));

    // Short data and empty data carry their own length.
    auto small = Make<GSSetScoreTransaction>(42, Qv::u64(7), Qv::u64(123456789), -2, DataBuffer::Copy("abc", 3));
    // The length and the text are separate literals because a, b and c are hex digits and would
    // otherwise be taken into the \x escape.
    EXPECT_EQ(body(small->CreateRequest()), fixed + "\x03" + "abc");
    auto empty = Make<GSSetScoreTransaction>(42, Qv::u64(7), Qv::u64(123456789), -2, DataBuffer::Copy("", 0));
    // An empty buffer therefore gives the same bytes as no buffer at all.
    EXPECT_EQ(body(empty->CreateRequest()), fixed + std::string(1, '\0'));
}

// The count is a single byte, which limits one request to 255 ids. The transaction keeps all 300,
// but only the first 255, "100000" to "100254", are written.
TEST_F(Scoreboard, UpdateFriendsRequestSendsAtMost255Ids)
{
    Qv::DynamicArray<Qv::String> ids;
    for (int i = 0; i < 300; ++i)
        ids.add(Qv::String(std::to_string(100000 + i).c_str()));
    auto t = Make<GSUpdateFriendsTransaction>(PlatformLib::eGameServerAuthenticationType_Facebook, ids);
    EXPECT_EQ(t->GetIDs().getCount(), 300);
    const std::string b = body(t->CreateRequest());
    // The explicit length is needed because the second byte is 0, where a plain literal would end.
    // The 2 is the code of the Facebook type; GameCenter goes out as 1 below.
    std::string expected = std::string("\x06\x00\x02", 3) + char(255);
    for (int i = 0; i < 255; ++i)
        expected += s1(std::to_string(100000 + i));
    EXPECT_EQ(b, expected);

    Qv::DynamicArray<Qv::String> few;
    few.add(Qv::String("a"));
    few.add(Qv::String(""));
    auto small = Make<GSUpdateFriendsTransaction>(PlatformLib::eGameServerAuthenticationType_GameCenter, few);
    // Read as 06 00, type 1, count 2, then length 1 with "a" and length 0. An empty id is sent and
    // counted like the others. The literal is split so that the "a" does not become part of the
    // escape before it.
    EXPECT_EQ(body(small->CreateRequest()), std::string("\x06\x00\x01\x02\x01" "a\x00", 7));
    auto noIds = Make<GSUpdateFriendsTransaction>(PlatformLib::eGameServerAuthenticationType_GameCenter,
                                                  Qv::DynamicArray<Qv::String>());
    EXPECT_EQ(body(noIds->CreateRequest()), std::string("\x06\x00\x01\x00", 4));
    EXPECT_EQ(small->GetName(), Qv::PureString("GSUpdateFriends"));
}

// A record has 2 + 8 = 10 bytes and is kept only when it is there in full. The smaller of the
// count byte and the number of whole records decides: with 9 bytes of the second record only the
// first is kept, and the trailing "abc" is ignored.
TEST_F(Scoreboard, UpdateFriendsReplyReadsWholeRecords)
{
    const std::string rec1 = be(3, 2) + be(501, 8);
    const std::string rec2 = be(4, 2) + be(502, 8);
    struct Case {
        const char* what;
        std::string reply;
        int records;
    } cases[] = {
        {"empty", "", 0},
        {"two of two", "\x02" + rec1 + rec2, 2},
        {"count above the records", "\x05" + rec1 + rec2 + "abc", 2},
        {"count below the records", "\x01" + rec1 + rec2, 1},
        {"a cut record", "\x02" + rec1 + rec2.substr(0, 9), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = Make<GSUpdateFriendsTransaction>(PlatformLib::eGameServerAuthenticationType_Facebook,
                                                  Qv::DynamicArray<Qv::String>());
        feed(*t, c.reply);
        ASSERT_EQ(t->GetFriendIDs().getCount(), c.records);
        if (c.records > 0) {
            EXPECT_EQ(t->GetFriendIDs()[0].m_Number, 3);
            EXPECT_EQ(t->GetFriendIDs()[0].m_UserID, 501u);
        }
    }
}

// Unlike the two replies above, a cut friend is not dropped. It stays as the last one in the list
// with the fields read before the cut, the rest keep their defaults, and reading ends there
// whatever the count byte says.
TEST_F(Scoreboard, GetFriendsRequestAndReply)
{
    auto request = Make<GSGetFriendsTransaction>();
    EXPECT_EQ(body(request->CreateRequest()), std::string("\x06\x07", 2));
    EXPECT_EQ(request->GetName(), Qv::PureString("GSGetFriends"));

    // Field order of one friend: id, name, extra data, name of the account type, unique id. The
    // extra data has a one-byte length here, not two bytes as in a query entry.
    const std::string ada = be(11, 8) + s1("Ada") + "\x03" + "EXT" + s1("GameCenter") + s1("G:1");
    // A length of 0 for the extra data leaves the friend without a buffer, whereas a query entry
    // gets an empty one.
    const std::string bob = be(12, 8) + s1("Bob") + std::string(1, '\0') + s1("Facebook") + s1("fb-2");
    // In "cut after the type name" the count is 3, but the list ends with the second friend, whose
    // type is already set to 2 while the unique id is empty. In "cut in the id" only 5 of 8 bytes
    // are there, so the id stays 0. A type that was not reached reads 6, just like an unknown type
    // name.
    struct Case {
        const char* what;
        std::string reply;
        int friends;
        // The last friend's fields.
        Qv::u64 id;
        std::string name;
        std::string extra; // "-" for none
        int type;
        std::string unique;
    } cases[] = {
        {"empty", "", 0, 0, "", "-", 6, ""},
        {"none", std::string(1, '\0'), 0, 0, "", "-", 6, ""},
        {"two", "\x02" + ada + bob, 2, 12, "Bob", "-", 2, "fb-2"},
        {"an unknown type name gives 6", "\x01" + be(13, 8) + s1("Cy") + std::string(1, '\0') + s1("Nowhere") + s1("u"),
         1, 13, "Cy", "-", 6, "u"},
        {"a type name that is a prefix", "\x01" + be(13, 8) + s1("Cy") + std::string(1, '\0') + s1("Game") + s1("u"), 1,
         13, "Cy", "-", 6, "u"},
        {"cut after the type name ends the list", "\x03" + ada + be(12, 8) + s1("Bob") + std::string(1, '\0') +
                                                        s1("Facebook"),
         2, 12, "Bob", "-", 2, ""},
        {"cut in the id", "\x02" + ada + be(12, 8).substr(0, 5), 2, 0, "", "-", 6, ""},
        {"cut in the name", "\x01" + be(12, 8) + "\x05" + "Bo", 1, 12, "", "-", 6, ""},
        {"cut in the extra data", "\x01" + be(12, 8) + s1("Bob") + "\x09" + "abc", 1, 12, "Bob", "-", 6, ""},
        {"cut in the unique id", "\x02" + ada + be(12, 8) + s1("Bob") + std::string(1, '\0') + s1("Facebook") + "\x09" +
                                     "fb",
         2, 12, "Bob", "-", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = Make<GSGetFriendsTransaction>();
        feed(*t, c.reply);
        ASSERT_EQ(t->GetFriends().getCount(), c.friends);
        // Without friends there is no last element, and the index below would be -1.
        if (c.friends == 0)
            continue;
        const GSFriend& last = t->GetFriends()[c.friends - 1];
        EXPECT_EQ(last.m_UserID, c.id);
        EXPECT_EQ(str(last.m_Name), c.name);
        if (c.extra == "-") {
            EXPECT_FALSE(last.m_ExtraData);
        }
        EXPECT_EQ(int(last.m_AuthType), c.type);
        EXPECT_EQ(str(last.m_UniqueID), c.unique);
        const GSFriend& first = t->GetFriends()[0];
        // Every row with more than one friend begins with ada, so a cut in a later record must
        // leave this one whole. Filled extra data is checked here as well.
        if (c.friends > 1) {
            EXPECT_EQ(str(first.m_Name), "Ada");
            ASSERT_TRUE(first.m_ExtraData);
            EXPECT_EQ(std::string(first.m_ExtraData->GetData(), 3), "EXT");
            EXPECT_EQ(int(first.m_AuthType), 1);
            EXPECT_EQ(str(first.m_UniqueID), "G:1");
        }
    }
}

// A copied friend refers to the same extra data buffer and adds one reference to it, so a change
// to that buffer shows in both. No fixture is needed, as neither manager nor clock takes part.
TEST(ScoreboardFriend, CopiesShareTheExtraData)
{
    GSFriend a;
    a.m_UserID = 5;
    a.m_Name = "Ada";
    a.m_ExtraData = DataBuffer::Copy("x", 1);
    a.m_UniqueID = "u5";
    a.m_AuthType = PlatformLib::eGameServerAuthenticationType_Steam;
    // Taken before the copy, so the test depends only on the increase by one.
    const int refs = a.m_ExtraData->GetRefCount();
    GSFriend b(a);
    EXPECT_EQ(b.m_ExtraData.Get(), a.m_ExtraData.Get());
    EXPECT_EQ(a.m_ExtraData->GetRefCount(), refs + 1);
    EXPECT_EQ(str(b.m_Name), "Ada");
    EXPECT_EQ(str(b.m_UniqueID), "u5");
    EXPECT_EQ(b.m_AuthType, PlatformLib::eGameServerAuthenticationType_Steam);
    EXPECT_EQ(b.m_UserID, 5u);
}

// Random bodies, and valid replies cut and damaged at random places, never
// make a reader crash or read past the end.
TEST_F(Scoreboard, RandomRepliesAreReadSafely)
{
    // The fixed seed gives the same sequence of bodies on each run, so a failure can be repeated.
    std::mt19937 random(20261215);
    std::string valid(1, char(6));
    for (int i = 0; i < 6; ++i) {
        EntryFields e = numbered(i);
        // The data lengths run 0, 15, 30, 45, 60, 75. The last is above the limit of 64, so
        // damaged replies also reach the code that skips the surplus.
        e.data = std::string(size_t(i * 15), 'd');
        valid += entry(e);
    }
    valid += be(77, 4);
    const std::string friends = "\x03" + be(11, 8) + s1("Ada") + "\x03" + "EXT" + s1("GameCenter") + s1("G:1") +
                                be(12, 8) + s1("Bob") + std::string(1, '\0') + s1("Facebook") + s1("fb-2") +
                                be(13, 8) + s1("Cy") + "\x01" + "z" + s1("Steam") + s1("s");
    constexpr int Bodies = 100000;
    constexpr int PerTransaction = 2000;
    RCOReference<GSScoreboardQueryTransaction> query;
    RCOReference<GSGetFriendsTransaction> getFriends;
    RCOReference<GSUpdateFriendsTransaction> updateFriends;
    for (int i = 0; i < Bodies; ++i) {
        // A query stops taking entries at 255, summed over all bodies fed to it. New transactions
        // every 2000 bodies, 50 sets in all, keep the storing of entries under test and stop owned
        // from growing.
        if (i % PerTransaction == 0) {
            for (auto& t : owned)
                t->Cancel();
            owned.clear();
            process_test_clock::Step(0.01);
            query = Query();
            getFriends = Make<GSGetFriendsTransaction>();
            updateFriends = Make<GSUpdateFriendsTransaction>(PlatformLib::eGameServerAuthenticationType_Facebook,
                                                             Qv::DynamicArray<Qv::String>());
        }
        std::string bytes;
        switch (i % 3) {
        case 0: { // random bytes
            // Lengths from 0 to 299, so empty bodies occur too.
            bytes.resize(random() % 300);
            for (char& c : bytes)
                c = char(random());
            break;
        }
        case 1: // a valid query reply, damaged and cut
        case 2: { // a valid friends reply, damaged and cut
            bytes = (i % 3 == 1) ? valid : friends;
            const int flips = int(random() % 4);
            // Up to three bytes are overwritten while the reply still has its full length, so the
            // modulo is not by 0. Counts and length bytes can be hit as well as contents.
            for (int f = 0; f < flips; ++f)
                bytes[random() % bytes.size()] = char(random());
            // The + 1 lets the full length come up, so some replies are damaged but not cut, and
            // some stay as they were.
            bytes.resize(random() % (bytes.size() + 1));
            break;
        }
        }
        // Each body goes to all three readers, so a reply that is valid for one of them is also
        // tried as a foreign one on the others.
        feed(*query, bytes);
        feed(*getFriends, bytes);
        feed(*updateFriends, bytes);
        // Whatever the bytes say, the limits on entries, name length and score data length must
        // hold for everything the query has kept so far.
        ASSERT_LE(query->GetEntryCount(), GSScoreboardQueryTransaction::MaxEntries);
        for (int e = 0; e < query->GetEntryCount(); ++e) {
            ASSERT_LE(query->GetEntry(e)->GetUserName().length(), GSSBQueryEntry::MaxUserNameLength);
            ASSERT_LE(query->GetEntry(e)->GetScoreDataLength(), GSSBQueryEntry::MaxScoreDataLength);
        }
    }
}

} // namespace

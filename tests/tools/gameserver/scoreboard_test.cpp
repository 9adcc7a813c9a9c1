// The scoreboard service 'S' over the transaction channel of a plain link:
// the best score kept per board and user, the rows of each query task, the
// group filter, friends mapped through the unique ids (game-centre ids
// through their wrapped identity), the boards and highest scores the title
// configuration lists, and requests that are short, too long or wrong
// answered with errors. The shipped store tables each post to a board of
// their own that the shipped title configuration lists.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <set>

#include "accountstore.h"
#include "configcontent.h"
#include "profile.h"
#include "qvpackwriter.h"
#include "scoreboards.h"
#include "support/gameserver/rawclient.h"
#include "support/gameserver/testgameserver.h"
#include "support/testsupport.h"

using namespace GameServerTool;
using zztest::RawClient;
using zztest::TestGameServer;

namespace {

constexpr uint8_t kService = 'S';
// As a signed group this is the lowest 32-bit value. Sent as a filter it selects the rows of every
// group, while 0xFFFFFFFF is an ordinary filter for group -1.
constexpr uint32_t kEvery = 0x80000000u;
constexpr uint8_t kDeviceType = 9;

// Request bodies as a game client writes them.
std::string head(uint8_t task)
{
    // The braces make a string of exactly these two bytes, version 6 and the task. With
    // parentheses the first value would be taken as a repeat count.
    return std::string{char(6), char(task)};
}

// Body of task 1: 27 fixed bytes (header 2, board 4, user 8, score 8, group 4, data length 1),
// then the data. The length is a single byte, so data over 255 bytes would be sent with a wrong
// count.
std::string setScore(uint32_t board, uint64_t user, uint64_t score, int32_t group, std::string_view data = {})
{
    ByteWriter w;
    w.raw(head(1));
    w.u32(board);
    w.u64(user);
    w.u64(score);
    // Negative groups travel as their two's complement: -4 is sent as 0xFFFFFFFC, and readRows
    // turns it back.
    w.u32(static_cast<uint32_t>(group));
    w.u8(static_cast<uint8_t>(data.size()));
    w.raw(data);
    return w.take();
}

// Body of task 2, 19 bytes long. Ranks count from 1, so first = 1 starts at the best score.
std::string rangeQuery(uint32_t board, uint32_t first, uint32_t count, uint32_t filter = kEvery)
{
    ByteWriter w;
    w.raw(head(2));
    w.u32(board);
    w.u32(first);
    w.u32(count);
    w.u32(filter);
    w.u8(7);
    return w.take();
}

std::string userQuery(uint32_t board, uint64_t user)
{
    ByteWriter w;
    w.raw(head(3));
    w.u32(board);
    w.u64(user);
    w.u8(7);
    return w.take();
}

std::string friendsQuery(uint32_t board, uint32_t filter = kEvery)
{
    ByteWriter w;
    w.raw(head(4));
    w.u32(board);
    w.u32(filter);
    w.u8(5);
    return w.take();
}

// Body of task 5. It holds no user id: the service centres the rows on whoever is signed in on the
// link, so the caller must be signed in before it is sent.
std::string aroundQuery(uint32_t board, uint32_t count, uint32_t filter = kEvery)
{
    ByteWriter w;
    w.raw(head(5));
    w.u32(board);
    w.u32(count);
    w.u32(filter);
    w.u8(7);
    return w.take();
}

// Body of task 0: the identity type, a one-byte count, then each id behind its own length byte.
// The reply refers to the ids by their position in this list, so their order matters.
std::string updateFriends(uint8_t type, const std::vector<std::string>& ids)
{
    ByteWriter w;
    w.raw(head(0));
    w.u8(type);
    w.u8(static_cast<uint8_t>(ids.size()));
    for (const std::string& id : ids)
        w.s1(id);
    return w.take();
}

struct Entry {
    uint32_t rank = 0;
    uint64_t user = 0;
    std::string name;
    uint64_t score = 0;
    int32_t group = 0;
    double value = 0;
    std::string data;
};

// A decoded reply to one of the row queries. The total counts the rows on the board, or in the
// filtered group, and not the entries returned.
struct Rows {
    bool ok = false; // the reply was read to its last byte
    std::vector<Entry> entries;
    uint32_t total = 0;

    std::vector<uint32_t> ranks() const
    {
        std::vector<uint32_t> r;
        for (const Entry& e : entries)
            r.push_back(e.rank);
        return r;
    }
    std::vector<uint64_t> users() const
    {
        std::vector<uint64_t> r;
        for (const Entry& e : entries)
            r.push_back(e.user);
        return r;
    }
};

// Decodes a count byte, that many entries and a 32-bit total. If the body ends early, the entries
// read so far are returned with ok still false, so callers must check ok before they trust the
// rest.
Rows readRows(std::string_view body)
{
    Rows rows;
    ByteReader r(body);
    uint8_t n = 0;
    if (!r.u8(n))
        return rows;
    for (unsigned i = 0; i < n; ++i) {
        Entry e;
        uint32_t group = 0;
        std::string_view valueBytes, data, extra;
        uint8_t length = 0;
        uint16_t extraLength = 0;
        // The reads follow the wire order and stop at the first that fails. Name, data and extra
        // bytes vary in length, so a field read out of turn would shift all that come after it.
        if (!r.u32(e.rank) || !r.u64(e.user) || !r.s1(e.name) || !r.u64(e.score) || !r.u32(group) ||
            !r.raw(8, valueBytes) || !r.u8(length) || !r.raw(length, data) || !r.u16(extraLength) ||
            !r.raw(extraLength, extra))
            return rows;
        e.group = static_cast<int32_t>(group);
        uint64_t bits = 0;
        for (int b = 7; b >= 0; --b) // little-endian
            bits = (bits << 8) | static_cast<uint8_t>(valueBytes[b]);
        // The bits are put together by shifting, which gives the same number on any host, and then
        // copied into the double; a pointer cast would break the aliasing rules.
        std::memcpy(&e.value, &bits, sizeof bits);
        // The view points into the reply body, which is gone once query() returns, so the entry
        // keeps a copy.
        e.data = std::string(data);
        rows.entries.push_back(e);
    }
    // Bytes left over after the total also count as a failure, so a reply that is too long is
    // caught like one that is too short.
    rows.ok = r.u32(rows.total) && r.left() == 0;
    return rows;
}

class Scoreboards : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning()) << server.startError();
        ASSERT_TRUE(client.connect(server.address(LinkType::Plain), LinkType::Plain)) << client.error();
    }

    // Registers (once) and signs the link in as the device account authId;
    // one link serves every user in turn.
    uint64_t signInAs(const std::string& authId)
    {
        // From here on every request on this link acts as this account. Signing in again with the
        // same id leads back to the same account, which tests use to switch between users.
        const zztest::SignedInUser user = zztest::registerAndSignIn(client, authId);
        EXPECT_EQ(user.signinResult, 0) << authId;
        return user.userId;
    }

    zztest::TransactionAnswer ask(std::string_view body)
    {
        // Only the arrival of an answer is checked here. The result code is left to the caller,
        // since many tests expect an error.
        zztest::TransactionAnswer a = zztest::requestTransaction(client, kService, body);
        EXPECT_TRUE(a.ok);
        return a;
    }

    Rows query(std::string_view body)
    {
        const zztest::TransactionAnswer a = ask(body);
        // For requests that must succeed; a test that expects an error code calls ask() instead.
        EXPECT_EQ(a.result, TxResultOk);
        Rows rows = readRows(a.body);
        EXPECT_TRUE(rows.ok);
        return rows;
    }

    void submit(uint32_t board, uint64_t user, uint64_t score, int32_t group = 0, std::string_view data = {})
    {
        // The user must be the one signed in on the link, as a score for someone else is refused.
        // A score that doesn't beat the kept one still gets an Ok, so this call doesn't show that
        // anything was stored.
        const zztest::TransactionAnswer a = ask(setScore(board, user, score, group, data));
        EXPECT_EQ(a.result, TxResultOk);
        EXPECT_EQ(a.body, "");
    }

    // Users "u0", "u1", ... each submitting scores[i] (group groups[i]) to
    // the board, in order; their ids.
    std::vector<uint64_t> board(uint32_t id, const std::vector<uint64_t>& scores, const std::vector<int32_t>& groups = {})
    {
        std::vector<uint64_t> users;
        for (size_t i = 0; i < scores.size(); ++i) {
            // Each user signs in just before its own score. After the loop the link still belongs
            // to the last user, and several tests use that user as the caller of their next query.
            users.push_back(signInAs("u" + std::to_string(i)));
            // Users beyond the end of the groups list get group 0.
            submit(id, users.back(), scores[i], i < groups.size() ? groups[i] : 0);
        }
        return users;
    }

    TestGameServer server;
    RawClient client;
};

TEST_F(Scoreboards, BestScoreIsKeptPerBoardAndUserAcrossARestart)
{
    const uint64_t a = signInAs("a");
    // Taken before the first score, so that the stored time can be checked against it.
    const double before = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    submit(9, a, 100, 3, "first");
    submit(9, a, 40, 5, "lower");  // kept: 100 with its group and data
    submit(9, a, 100, 6, "equal"); // not better either
    submit(10, a, 7);               // another board
    // 64 bytes is the longest data accepted; the test of wrong requests shows that 65 are refused.
    const std::string data64(64, 'd');

    Rows rows = query(userQuery(9, a));
    ASSERT_EQ(rows.entries.size(), 1u);
    EXPECT_EQ(rows.entries[0].score, 100u);
    EXPECT_EQ(rows.entries[0].group, 3);
    EXPECT_EQ(rows.entries[0].data, "first");
    EXPECT_EQ(rows.entries[0].name, "Guesta");
    EXPECT_EQ(rows.entries[0].rank, 1u);
    EXPECT_EQ(rows.total, 1u);
    // The double is when the kept score was set, seconds since 1970.
    EXPECT_GE(rows.entries[0].value, before - 1);
    // The margins, one second before and a minute after, allow for rounding and for a slow
    // machine.
    EXPECT_LE(rows.entries[0].value, before + 60);

    // A better score replaces the whole row, so the group and data must change with it. The
    // negative group also checks that the sign survives the trip.
    submit(9, a, 250, -4, data64);
    // A sign-in belongs to its link, so after the restart the client has to connect and sign in
    // again before it may query.
    client.close();
    server.stop();
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(client.connect(server.address(LinkType::Plain), LinkType::Plain));
    signInAs("a");
    rows = query(userQuery(9, a));
    ASSERT_EQ(rows.entries.size(), 1u);
    EXPECT_EQ(rows.entries[0].score, 250u);
    EXPECT_EQ(rows.entries[0].group, -4);
    EXPECT_EQ(rows.entries[0].data, data64);
    rows = query(userQuery(10, a));
    ASSERT_EQ(rows.entries.size(), 1u);
    EXPECT_EQ(rows.entries[0].score, 7u);
    // A user without a row on the board: no entries, the board's total.
    rows = query(userQuery(9, a + 1000));
    EXPECT_TRUE(rows.entries.empty());
    // One row, although this board was sent four scores by the same user: a better score replaces
    // the row and doesn't add another.
    EXPECT_EQ(rows.total, 1u);
}

TEST_F(Scoreboards, RangeRowsByRankFromFirst)
{
    // Ties: the earlier score ranks first (u2 before u3).
    const std::vector<uint64_t> users = board(1, {50, 40, 30, 30, 10});
    struct Case {
        uint32_t first, count;
        std::vector<uint32_t> ranks;
    };
    // With five rows, {4, 10} stops at rank 5 and {6, 3} starts past the end. A first rank of 0
    // works like 1. The last two guard against overflow: in 32 bits 1 + 0xFFFFFFFF is 0, so an end
    // rank worked out in that width would lose all five rows.
    const Case cases[] = {
        {1, 3, {1, 2, 3}}, {4, 10, {4, 5}}, {6, 3, {}}, {0, 2, {1, 2}}, {2, 0, {}}, {5, 1, {5}},
        {0xFFFFFFFFu, 0xFFFFFFFFu, {}}, {1, 0xFFFFFFFFu, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        const Rows rows = query(rangeQuery(1, c.first, c.count));
        EXPECT_EQ(rows.ranks(), c.ranks) << c.first << " " << c.count;
        // The total stays at five even when the range itself is empty.
        EXPECT_EQ(rows.total, 5u);
    }
    const Rows all = query(rangeQuery(1, 1, 5));
    // The scores never rise from one user to the next, so the order of submission is also the
    // order of rank, the tie at 30 included.
    EXPECT_EQ(all.users(), users);
    EXPECT_EQ(all.entries[2].score, 30u);
    EXPECT_EQ(all.entries[2].name, "Guestu2");
    // Another board is empty.
    const Rows none = query(rangeQuery(2, 1, 5));
    EXPECT_TRUE(none.entries.empty());
    EXPECT_EQ(none.total, 0u);
}

TEST_F(Scoreboards, GroupFilterRanksWithinTheGroup)
{
    // u0 has 50 in group 1, u1 has 40 in group 2, u2 has 30 in group 1 and u3 has 20 in group -1.
    const std::vector<uint64_t> u = board(1, {50, 40, 30, 20}, {1, 2, 1, -1});
    struct Case {
        uint32_t filter;
        std::vector<uint64_t> users;
        std::vector<uint32_t> ranks;
    };
    // Ranks are counted anew within the filtered group: u2 is third on the whole board but second
    // in group 1. A group that nobody is in gives an empty answer, not an error.
    const Case cases[] = {
        {kEvery, {u[0], u[1], u[2], u[3]}, {1, 2, 3, 4}},
        {1, {u[0], u[2]}, {1, 2}},
        {2, {u[1]}, {1}},
        {0xFFFFFFFFu, {u[3]}, {1}}, // group -1
        {7, {}, {}},
    };
    for (const Case& c : cases) {
        const Rows rows = query(rangeQuery(1, 1, 10, c.filter));
        EXPECT_EQ(rows.users(), c.users) << c.filter;
        EXPECT_EQ(rows.ranks(), c.ranks) << c.filter;
        // With a filter the total counts only the rows of that group.
        EXPECT_EQ(rows.total, c.users.size()) << c.filter;
    }
    // Around the caller (u3, signed in last) within its own group and
    // within one it is not in.
    Rows rows = query(aroundQuery(1, 5, 0xFFFFFFFFu));
    EXPECT_EQ(rows.users(), std::vector<uint64_t>{u[3]});
    rows = query(aroundQuery(1, 5, 1));
    EXPECT_TRUE(rows.entries.empty());
    // The caller isn't in group 1, yet the total still reports the two rows there.
    EXPECT_EQ(rows.total, 2u);

    // A better score in another group moves the row (and the totals).
    signInAs("u0");
    // 60 beats the kept 50, so the new group is taken over as well; a lower score would have left
    // u0 in group 1.
    submit(1, u[0], 60, 2);
    EXPECT_EQ(query(rangeQuery(1, 1, 10, 1)).users(), std::vector<uint64_t>{u[2]});
    rows = query(rangeQuery(1, 1, 10, 2));
    EXPECT_EQ(rows.users(), (std::vector<uint64_t>{u[0], u[1]}));
    EXPECT_EQ(rows.total, 2u);
    // Still four rows on the whole board: u0 was moved, not entered a second time.
    EXPECT_EQ(query(rangeQuery(1, 1, 10)).total, 4u);
}

TEST_F(Scoreboards, RowsAroundTheCaller)
{
    // u0 .. u9 with 100, 90, ... 10: u<i> has rank i + 1.
    std::vector<uint64_t> scores;
    for (int i = 0; i < 10; ++i)
        scores.push_back(100 - 10 * i);
    const std::vector<uint64_t> users = board(1, scores);
    struct Case {
        int caller; // index
        uint32_t count;
        uint32_t firstRank, lastRank; // 0, 0: none
    };
    // Of the rows besides the caller, half go above, rounded down. {4, 4} is rank 5 with one row
    // above and two below, so 4 to 7. At either end the window shifts to stay full: {8, 4} would
    // be 8 to 11 and becomes 7 to 10. A count beyond the board gives all ten rows, and a count of
    // 0 gives none.
    const Case cases[] = {
        {0, 5, 1, 5},  {4, 5, 3, 7},   {4, 4, 4, 7}, // an even count has one more row below
        {9, 5, 6, 10}, {8, 4, 7, 10},  {2, 20, 1, 10}, {5, 1, 6, 6}, {5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        signInAs("u" + std::to_string(c.caller));
        const Rows rows = query(aroundQuery(1, c.count));
        std::vector<uint32_t> expected;
        // The test for 0 leaves the list empty in the case that expects no rows.
        for (uint32_t r = c.firstRank; c.firstRank != 0 && r <= c.lastRank; ++r)
            expected.push_back(r);
        EXPECT_EQ(rows.ranks(), expected) << c.caller << " " << c.count;
        EXPECT_EQ(rows.total, 10u);
        // The user of rank r was entered at index r - 1, so this checks that ranks and users
        // belong together, which the list of ranks alone can't show.
        for (const Entry& e : rows.entries)
            EXPECT_EQ(e.user, users[e.rank - 1]);
    }
    // A caller without a score gets no rows.
    signInAs("outsider");
    const Rows rows = query(aroundQuery(1, 5));
    EXPECT_TRUE(rows.entries.empty());
    EXPECT_EQ(rows.total, 10u);
}

TEST_F(Scoreboards, FriendsAreMappedThroughUniqueIdsAndListed)
{
    const std::vector<uint64_t> u = board(1, {50, 40, 30, 20}); // u0 .. u3
    // board() signed u3 in last, so the friend lists below are set for u3.
    const uint64_t caller = u[3];
    // u3 names u1, an unknown id, u0, itself, and u2 under another type.
    zztest::TransactionAnswer a = ask(updateFriends(kDeviceType, {"u1", "nobody", "u0", "u3", ""}));
    ASSERT_EQ(a.result, TxResultOk);
    // The reply is a count, then for each match its position in the request and the account id.
    // "u1" was at 0 and "u0" at 2. The unknown id, the caller's own and the empty one are left out
    // without an error.
    ByteWriter expected;
    expected.u8(2);
    expected.u16(0);
    expected.u64(u[1]);
    expected.u16(2);
    expected.u64(u[0]);
    EXPECT_EQ(a.body, expected.bytes());
    a = ask(updateFriends(11, {"u2"}));
    ASSERT_EQ(a.result, TxResultOk);
    // u2 is registered as a device account, so the same id under type 11 finds nobody and the
    // reply is a lone count of 0. The list of the device type stays as it was, as the next request
    // shows.
    EXPECT_EQ(a.body, std::string(1, '\0'));

    // Get friends: id, name, extra data, type name, the SHA-256 of the
    // unique id.
    a = ask(head(7));
    ASSERT_EQ(a.result, TxResultOk);
    // Fixed texts, so the digests the server sends aren't checked against a hash made in this
    // test; entry i belongs to u<i>.
    const char* const digests[] = {"9dc02223da426384268a0b489b28b008464099491967f6f0597853e939953ea0",
                                   "bb82030dbc2bcaba32a90bf2e207a84a856fc5f033b77c480836ab6f77f40f19"};
    ByteWriter list;
    list.u8(2);
    for (int i : {0, 1}) {
        list.u64(u[i]);
        list.s1("Guestu" + std::to_string(i));
        list.u8(0);
        list.s1("DeviceID");
        list.s1(digests[i]);
    }
    EXPECT_EQ(a.body, list.bytes());

    // Task 4: the caller and its friends with their board ranks.
    Rows rows = query(friendsQuery(1));
    EXPECT_EQ(rows.users(), (std::vector<uint64_t>{u[0], u[1], caller}));
    // The ranks are those on the whole board, so the caller has 4 and not 3. The total likewise
    // counts all four rows, u2's included.
    EXPECT_EQ(rows.ranks(), (std::vector<uint32_t>{1, 2, 4}));
    EXPECT_EQ(rows.total, 4u);

    // A new list of the type replaces the old one; friendships are the
    // caller's own (u0 sees no friends).
    ask(updateFriends(kDeviceType, {"u2"}));
    rows = query(friendsQuery(1));
    EXPECT_EQ(rows.users(), (std::vector<uint64_t>{u[2], caller}));
    signInAs("u0");
    rows = query(friendsQuery(1));
    EXPECT_EQ(rows.users(), std::vector<uint64_t>{u[0]});
    a = ask(head(7));
    // u0 was on u3's list, but that doesn't give u0 a friend in return.
    EXPECT_EQ(a.body, std::string(1, '\0'));
}

TEST_F(Scoreboards, GameCentreIdsMatchTheWrappedIdentity)
{
    // The program ties its game-centre identity as {"Common":"<id>"} and
    // names its friends by the bare player ids; ids needing escapes too.
    const std::vector<std::string> players = {"G:1", "G:a\"b\\c", std::string("G:t\tn\x01", 6)};
    std::vector<uint64_t> users;
    for (size_t i = 0; i < players.size(); ++i) {
        users.push_back(signInAs("d" + std::to_string(i)));
        // The request names no account, so the identity is tied to whoever is signed in; the
        // sign-in just above has to come first.
        ByteWriter tie;
        tie.u8(9);
        tie.u8(6);
        tie.u8(kGameCenterAuthType);
        tie.s2(wrapCommonId(players[i]));
        tie.u8(1);
        const zztest::TransactionAnswer a = zztest::requestTransaction(client, 'P', tie.bytes());
        ASSERT_TRUE(a.ok);
        ASSERT_EQ(a.result, TxResultOk) << i;
        // The scores are 10, 20 and 30, so the last player ranks first and the rows at the end of
        // the test come in reverse order.
        submit(1, users.back(), 10 * (i + 1));
    }
    EXPECT_EQ(wrapCommonId(players[1]), "{\"Common\":\"G:a\\\"b\\\\c\"}");
    EXPECT_EQ(wrapCommonId(players[2]), "{\"Common\":\"G:t\\tn\\u0001\"}");
    // Both forms lead to the same account; the device type matches the
    // wrapped form only as it is.
    const uint64_t caller = signInAs("caller");
    zztest::TransactionAnswer a =
        ask(updateFriends(kGameCenterAuthType, {players[0], wrapCommonId(players[1]), players[2], "G:none"}));
    ASSERT_EQ(a.result, TxResultOk);
    ByteWriter expected;
    // Three matches at positions 0 to 2, of which the second was sent already wrapped; "G:none" at
    // position 3 is left out.
    expected.u8(3);
    for (uint16_t i : {0, 1, 2}) {
        expected.u16(i);
        expected.u64(users[i]);
    }
    EXPECT_EQ(a.body, expected.bytes());
    a = ask(updateFriends(kDeviceType, {players[0]}));
    // This also sets an empty friend list for the device type. The friends found through the
    // game-centre type remain, as the query below shows.
    EXPECT_EQ(a.body, std::string(1, '\0'));
    // The lowest score on the board, which puts the caller last in the rows.
    submit(1, caller, 5);
    const Rows rows = query(friendsQuery(1));
    EXPECT_EQ(rows.users(), (std::vector<uint64_t>{users[2], users[1], users[0], caller}));
}

// A title configuration (the booster file) with the board list's text, or
// without the list.
std::string BoardListPackage(const std::optional<std::string>& boards)
{
    std::vector<QvpTool::MemberDesc> list(1);
    list[0].name = kTitleConfigurationMember;
    const std::string boosters = "Boosters = [ ]\n";
    list[0].data.assign(boosters.begin(), boosters.end());
    // Without a value the package has no such member at all, which is not the same as a member
    // with an empty or damaged text; the last part of the board list test depends on that
    // difference.
    if (boards) {
        list.emplace_back();
        list.back().name = kScoreboardListMember;
        list.back().data.assign(boards->begin(), boards->end());
    }
    QvpTool::PackOptions options;
    options.version = 3;
    std::vector<Qv::u8> out;
    EXPECT_TRUE(QvpTool::buildPackage(list, options, out));
    return std::string(out.begin(), out.end());
}

TEST_F(Scoreboards, TheTitleConfigurationListsTheBoardsAndTheirHighestScores)
{
    const uint64_t user = signInAs("a");
    const std::string package = server.dataFolder() + "/content/OnlineConfig.qvp";
    // The folder has to exist before the file can be written. The server is already running and
    // applies the new configuration without a restart.
    std::filesystem::create_directories(server.dataFolder() + "/content");
    // The text mixes a comment, an empty line, leading blanks, a tab and a Windows line end. It
    // must still give two boards: 1 with a highest score of 1000 and 1010 with 500.
    ASSERT_TRUE(zztest::writeFile(package, BoardListPackage(std::string("# boards\n1 1000\n\n  1010\t500 \r\n"))));
    constexpr uint64_t kInt64Max = uint64_t(std::numeric_limits<int64_t>::max());
    struct Case {
        uint32_t board;
        uint64_t score;
        uint8_t result;
    };
    // The listed score itself is still allowed and one more is refused: 1000 passes on board 1,
    // 1001 doesn't. An unlisted board has a result code of its own, even for a score of 0.
    const Case cases[] = {
        {1, 1000, TxResultOk},          {1, 1001, TxResultInvalidParameter},
        {1, kInt64Max, TxResultInvalidParameter}, {1010, 500, TxResultOk},
        {1010, 501, TxResultInvalidParameter},    {4294967295u, 5, kResultUnknownBoard},
        {9, 5, kResultUnknownBoard},   {0, 0, kResultUnknownBoard},
    };
    for (const Case& c : cases) {
        const zztest::TransactionAnswer a = ask(setScore(c.board, user, c.score, 0));
        EXPECT_EQ(a.result, c.result) << c.board << " " << c.score;
        EXPECT_EQ(a.body, "");
    }
    // One log line for each refused score, and only the taken ones kept.
    int refusals = 0;
    for (const std::string& line : server.logLines())
        refusals += line.find("scoreboards: user ") != std::string::npos ? 1 : 0;
    // Three scores were over their board's highest (1001, the 64-bit maximum and 501) and three
    // went to boards not on the list.
    EXPECT_EQ(refusals, 6);
    // If the row is missing, at(0) throws and the test fails; an index in brackets would read past
    // the end.
    EXPECT_EQ(query(userQuery(1, user)).entries.at(0).score, 1000u);
    EXPECT_EQ(query(userQuery(1010, user)).entries.at(0).score, 500u);
    for (uint32_t board : {4294967295u, 9u, 0u})
        EXPECT_EQ(query(userQuery(board, user)).total, 0u) << board;

    // A damaged list takes nothing; a title configuration without a list
    // (an older one) takes every board.
    struct Variant {
        std::optional<std::string> list;
        uint8_t result;
    };
    // In the first list the line for board 1 is fine, yet that board is refused too: one bad line
    // voids the whole list. The number in the second is 2^63, one more than a signed 64-bit score
    // can hold.
    for (const Variant& v : {Variant{std::string("1 1000\n1010 x\n"), kResultUnknownBoard},
                             Variant{std::string("1 9223372036854775808\n"), kResultUnknownBoard},
                             Variant{std::nullopt, TxResultOk}}) {
        std::filesystem::remove(package);
        ASSERT_TRUE(zztest::writeFile(package, BoardListPackage(v.list)));
        // 900 is below the 1000 kept earlier, so the last variant shows only that the board is
        // accepted, not that the row changes.
        EXPECT_EQ(ask(setScore(1, user, 900, 0)).result, v.result) << (v.list ? *v.list : "none");
    }
}

TEST(ShippedContent, EachStoreTablePostsToABoardOfItsOwnThatTheTitleLists)
{
    const std::string title = zztest::readFile(ZZ_CONTENT_DIR "/OnlineConfig.qvp");
    ASSERT_TRUE(isTitleConfiguration(title));
    const ScoreboardList boards = readScoreboardList(title);
    ASSERT_TRUE(boards.listed);
    EXPECT_EQ(boards.problem, "");
    EXPECT_EQ(boards.highest.count(1), 1u);
    EXPECT_EQ(boards.highest.count(2), 1u);

    auto allTimeBoard = [](const std::string& cfg) {
        const std::string key = "leaderboardId_allTime=";
        // The line break in front makes the key match only at the start of a line, and not as the
        // tail of a longer key. In return, a key on the very first line of the text isn't found.
        const size_t at = cfg.find("\n" + key);
        // Skips the line break and the key, then reads digits up to the first other character:
        // "leaderboardId_allTime=12" gives 12. A missing key gives -1, which the checks below
        // don't accept as a board.
        return at == std::string::npos ? -1L : std::strtol(cfg.c_str() + at + 1 + key.size(), nullptr, 10);
    };
    // The sample table's board goes in first, so a packaged table may not share that one either.
    std::set<long> seen{allTimeBoard(zztest::readFile(ZZ_SAMPLE_TABLE_CFG))};
    ASSERT_EQ(boards.highest.count(static_cast<uint32_t>(*seen.begin())), 1u) << *seen.begin();
    int tables = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZZ_CONTENT_DIR)) {
        const std::string name = entry.path().filename().string();
        // A search that may only match at position 0, which makes it a test for the prefix.
        if (name.rfind("StoreTable", 0) != 0)
            continue;
        ++tables;
        std::string cfg;
        ASSERT_EQ(readPackageMember(zztest::readFile(entry.path().string()), "meta/table.cfg", cfg, 1u << 20),
                  PackageMember::Read)
            << name;
        const long board = allTimeBoard(cfg);
        // Rejects a missing key (-1) and keeps the tables off boards 1 and 2, which the title
        // lists as well.
        EXPECT_GT(board, 2) << name;
        // insert() reports false when the board is already in the set, that is, when another table
        // uses it.
        EXPECT_TRUE(seen.insert(board).second) << name << " shares board " << board;
        EXPECT_EQ(boards.highest.count(static_cast<uint32_t>(board)), 1u) << name << " posts to an unlisted " << board;
    }
    // An exact count, so the loop can't pass by finding no tables at all. It has to be changed
    // when a table is added or removed.
    EXPECT_EQ(tables, 5);
}

TEST_F(Scoreboards, ShortLongAndWrongRequestsGetErrors)
{
    const uint64_t user = signInAs("a");
    ByteWriter bigScore;
    bigScore.raw(head(1));
    bigScore.u32(1);
    bigScore.u64(user);
    // 2^63 fits the unsigned field but is one above the signed maximum.
    bigScore.u64(uint64_t(1) << 63);
    bigScore.u32(0);
    bigScore.u8(0);
    const std::string range = rangeQuery(1, 1, 10);
    const std::string friends = updateFriends(kDeviceType, {"x", "y"});
    struct Case {
        const char* what;
        std::string body;
        uint8_t result;
    };
    // A body whose length doesn't fit its fields is an invalid packet; a well-formed one with a
    // value out of range is an invalid parameter. So 65 bytes of data with a matching length get
    // the second, while 10 announced bytes cut to 3 (27 + 10 = 37, cut to 30) get the first.
    // Cutting two bytes off the friends body removes the whole id "y"; cutting one leaves its
    // length byte with nothing behind it.
    const Case cases[] = {
        {"empty", "", TxResultInvalidPacket},
        {"no task", std::string(1, '\6'), TxResultInvalidPacket},
        {"another version", std::string{char(5), char(2)} + range.substr(2), 1},
        {"unknown task", head(9), TxResultUnknownOperation},
        {"task 6", head(6), TxResultUnknownOperation},
        {"range cut by a byte", range.substr(0, range.size() - 1), TxResultInvalidPacket},
        {"range with a byte more", range + "x", TxResultInvalidPacket},
        {"user query cut", userQuery(1, user).substr(0, 9), TxResultInvalidPacket},
        {"friends query cut", friendsQuery(1).substr(0, 7), TxResultInvalidPacket},
        {"around query cut", aroundQuery(1, 3).substr(0, 10), TxResultInvalidPacket},
        {"get friends with a byte more", head(7) + "x", TxResultInvalidPacket},
        {"score data of 65 bytes", setScore(1, user, 5, 0, std::string(65, 'x')), TxResultInvalidParameter},
        {"score data shorter than its length", setScore(1, user, 5, 0, "abcdefghij").substr(0, 30),
         TxResultInvalidPacket},
        {"score above the signed range", bigScore.bytes(), TxResultInvalidParameter},
        {"another user's score", setScore(1, user + 1, 5, 0), 17},
        {"fewer friend ids than counted", friends.substr(0, friends.size() - 2), TxResultInvalidPacket},
        {"friend id longer than the body", friends.substr(0, friends.size() - 1), TxResultInvalidPacket},
    };
    for (const Case& c : cases) {
        const zztest::TransactionAnswer a = ask(c.body);
        EXPECT_EQ(a.result, c.result) << c.what;
        // An error is the result code alone, with no part of an answer after it.
        EXPECT_EQ(a.body, "") << c.what;
    }
    // Nothing was stored, and the link still serves.
    const Rows rows = query(rangeQuery(1, 1, 10));
    EXPECT_TRUE(rows.entries.empty());

    // Nobody signed in on a fresh link.
    RawClient anonymous;
    ASSERT_TRUE(anonymous.connect(server.address(LinkType::Plain), LinkType::Plain));
    const zztest::TransactionAnswer a = zztest::requestTransaction(anonymous, kService, range);
    ASSERT_TRUE(a.ok);
    // The same request is well formed and is answered for a signed-in user, so this code comes
    // from the missing sign-in alone.
    EXPECT_EQ(a.result, 3);
}

TEST_F(Scoreboards, ComplexRequestsCarryScoreboardRequests)
{
    const uint64_t user = signInAs("a");
    // Two sub-requests: a set score and a range query, cut apart by their
    // lengths alone.
    ByteWriter w;
    w.u8(1);
    w.s1("SubmitAndRead");
    w.u8(2);
    // Each part is 23 bytes of header followed by the body. No length is written in between, so
    // the server must work out from the first body where the second part begins; a wrong length
    // there would spoil everything after it.
    for (const std::string& sub : {setScore(4, user, 77, 1, "dd"), rangeQuery(4, 1, 10)}) {
        w.u8(0);
        w.u32(0);
        w.u8(TxRequest);
        w.u64(0);
        w.u64(0);
        w.u8(kService);
        w.raw(sub);
    }
    const zztest::TransactionAnswer first = zztest::requestTransaction(client, kTransactionChannel, w.bytes());
    ASSERT_EQ(first.result, TxResultMoreData);
    EXPECT_EQ(first.body, std::string(2, '\0')); // sub 0, result 0
    // Each part is answered in a message of its own. The request call above returned the first, so
    // the second is read straight from the link.
    const auto second = client.receiveMessage();
    ASSERT_TRUE(second);
    // 'T', 1, id, nonce, 23, sub 1, result 0, rows.
    ASSERT_GT(second->size(), 21u);
    // Offset 18 follows two single bytes and two 8-byte fields (2 + 8 + 8); the part's number and
    // result are at 19 and 20, and the rows start at 21.
    EXPECT_EQ(uint8_t((*second)[18]), TxResultMoreData);
    EXPECT_EQ(std::string_view(*second).substr(19, 2), (std::string{char(1), char(0)}));
    const Rows rows = readRows(std::string_view(*second).substr(21));
    ASSERT_TRUE(rows.ok);
    // The parts run in order: the range query already sees the score set by the part before it.
    EXPECT_EQ(rows.users(), std::vector<uint64_t>{user});
    EXPECT_EQ(rows.entries[0].data, "dd");
}

// The service alone, without a link: what SQLite plans for the range query,
// and random bodies.
TEST(ScoreboardService, RangeQueriesWalkTheRankIndexes)
{
    zztest::TempDir temp;
    AccountStore store;
    std::string error;
    ASSERT_TRUE(store.open(temp.file("a.db"), error)) << error;
    ScoreboardService service(store);
    ASSERT_TRUE(service.open(error)) << error;
    // The argument chooses between the query over the whole board and the one filtered by group,
    // each of which has its own index.
    const std::string all = service.rangeQueryPlan(false);
    const std::string group = service.rangeQueryPlan(true);
    // The ranks are walked on the index alone, and the index gives the
    // order: no sorting pass.
    EXPECT_NE(all.find("USING COVERING INDEX scores_by_rank"), std::string::npos) << all;
    // These checks look for SQLite's own wording of a query plan, so they depend on the index
    // names and on that wording. A covering index holds all the columns the step needs, so the
    // table itself isn't read.
    EXPECT_NE(group.find("USING COVERING INDEX scores_by_group_rank"), std::string::npos) << group;
    EXPECT_EQ(all.find("TEMP B-TREE"), std::string::npos) << all;
    EXPECT_EQ(group.find("TEMP B-TREE"), std::string::npos) << group;
}

TEST(ScoreboardService, ADatabaseFailureIsAnsweredWith6)
{
    // The tables were never made: every statement fails to prepare.
    zztest::TempDir temp;
    AccountStore store;
    std::string error;
    ASSERT_TRUE(store.open(temp.file("a.db"), error)) << error;
    uint64_t user = 0;
    // The account exists, so the failures below come from the missing score tables and not from an
    // unknown user. open() is left out for the service on purpose, since that call makes the
    // tables.
    ASSERT_EQ(store.registerIdentity(9, "1", "One", user), AccountStore::Outcome::Done);
    ScoreboardService service(store);
    std::vector<std::string> lines;
    service.setLog([&](const std::string& line) { lines.push_back(line); });
    const ServiceHandler handler = service.handler();
    // One request for each known task: 1 to 5, then 0 and 7.
    const std::string requests[] = {
        setScore(1, user, 5, 0), rangeQuery(1, 1, 5), userQuery(1, user), friendsQuery(1), aroundQuery(1, 5),
        updateFriends(kDeviceType, {"1"}), head(7),
    };
    for (const std::string& body : requests) {
        ServiceRequest request;
        request.user = user;
        request.body = body;
        const std::vector<ServiceReply> replies = handler.handle(request);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].result, TxResultSqlError) << int(body[1]);
        EXPECT_EQ(replies[0].body, "");
    }
    // One log line for each failed request, none missing and none doubled.
    EXPECT_EQ(lines.size(), std::size(requests));
}

TEST(ScoreboardService, RandomBodiesGetAnAnswerAndMeasureAgreesWithTheReader)
{
    zztest::TempDir temp;
    AccountStore store;
    std::string error;
    ASSERT_TRUE(store.open(temp.file("a.db"), error)) << error;
    ScoreboardService service(store);
    ASSERT_TRUE(service.open(error)) << error;
    uint64_t user = 0;
    ASSERT_EQ(store.registerIdentity(9, "1", "One", user), AccountStore::Outcome::Done);

    // The fixed seed gives the same bodies in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        // Mostly well-headed bodies of any task, so the readers behind the
        // header are reached.
        std::string body(random() % 48, '\0');
        for (char& c : body)
            c = static_cast<char>(random());
        // About seven in eight of the bodies with two bytes or more get the right version and a
        // task from 0 to 8, which includes the unknown tasks 6 and 8.
        if (body.size() >= 2 && random() % 8 != 0) {
            body[0] = 6;
            body[1] = static_cast<char>(random() % 9);
        }
        const ServiceReply reply = service.handle(user, body);
        const size_t measured = ScoreboardService::measure(body);
        // The rule runs one way: a request that was carried out must measure to its full size,
        // while a refused one may measure to anything, for example when its form is right but a
        // value isn't.
        if (reply.result == TxResultOk) {
            EXPECT_EQ(measured, body.size());
        }
        // The other direction: where no length can be worked out, the request must not have been
        // carried out either. Otherwise it would work alone but fail as part of a complex request.
        if (measured == std::string_view::npos) {
            EXPECT_NE(reply.result, TxResultOk);
        }
        if (reply.result != TxResultOk) {
            EXPECT_EQ(reply.body, "");
        }
    }
}

} // namespace

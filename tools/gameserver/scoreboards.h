#pragma once
// The scoreboard service (letter 'S' of the transaction channel): scores per
// board and user in the account database, with indexes for ranks, and the
// friendships the players' clients upload.
//
// Requests (after the service letter; integers big-endian): u8 6, u8 task,
// then by task
//   0 update friends  u8 authentication type, u8 n, n ids (one-byte length)
//   1 set score       u32 board, u64 user id, u64 score, i32 group,
//                     u8 data length (at most 64), the data
//   2 range           u32 board, u32 first, u32 count, u32 filter, u8 option
//   3 one user        u32 board, u64 user id, u8 option
//   4 friends         u32 board, u32 filter, u8 option
//   5 around caller   u32 board, u32 count, u32 filter, u8 option
//   7 get friends     nothing
// Every request is read against the bytes it has: a short one, one with
// bytes left over or one with a value out of range gets an error reply.
// Which rows each task answers: tools/gameserver/README.md.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "configcontent.h"
#include "server.h"
#include "statementset.h"

struct sqlite3_stmt;

namespace GameServerTool {

class AccountStore;

// The authentication type of the game centre, whose identities are tied as
// {"Common":"<player id>"}.
constexpr uint8_t kGameCenterAuthType = 1;
// The filter value that admits every score group.
constexpr int32_t kEveryScoreGroup = INT32_MIN;
// The most entries, friend records and friends one reply carries (the count
// is one byte), and the most score data a row keeps.
constexpr size_t kMaxScoreboardRows = 255;
constexpr size_t kMaxScoreData = 64;
// The answer to a score for a board the title does not list.
constexpr uint8_t kResultUnknownBoard = 96;

enum ScoreboardTask : uint8_t {
    TaskUpdateFriends = 0,
    TaskSetScore = 1,
    TaskRange = 2,
    TaskUser = 3,
    TaskFriends = 4,
    TaskAroundCaller = 5,
    TaskGetFriends = 7,
};

// The name of an authentication type as the friends replies carry it; empty
// for types beyond the known ones.
std::string_view authTypeName(unsigned type);

class ScoreboardService {
public:
    // Works on the store's database connection, so a request's changes are
    // part of the transaction the server opens for the request.
    explicit ScoreboardService(AccountStore& store);
    ~ScoreboardService();
    ScoreboardService(const ScoreboardService&) = delete;
    ScoreboardService& operator=(const ScoreboardService&) = delete;

    // Creates the tables and indexes when they are missing (the store is
    // open). False with the reason in error.
    bool open(std::string& error);

    // The length of the request at the front of the bytes, npos when they
    // do not hold a whole one (the complex service cuts its parts with it).
    static size_t measure(std::string_view bytes);
    // Answers one request of the signed-in user (0: nobody signed in).
    ServiceReply handle(uint64_t user, std::string_view body);
    ServiceHandler handler();

    // The query plan SQLite chooses for the range query of one board (with
    // a group filter or without), one detail text a line: tests and the
    // benchmark check it walks an index.
    std::string rangeQueryPlan(bool groupFilter);

    // Microseconds since 1970 for the time of a new best score (tests set a
    // clock of their own).
    void setClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }

    // The boards scores may be set on, each with its highest score, asked
    // at each set score (the server's: the newest title configuration's
    // list). Without one, or while it lists nothing, every board takes
    // scores up to 2^63 - 1; a listed board takes scores up to its highest
    // (above: 10), and a board not listed none (96, "SB_InvalidID").
    void setBoardList(std::function<ScoreboardList()> boards) { m_boards = std::move(boards); }

    // Receives one line for each request that failed in the database.
    void setLog(LogFunction log) { m_log = std::move(log); }
    const std::string& lastError() const { return m_lastError; }

    // One request as read.
    struct Request;

private:
    struct Row;
    enum class Query : int;

    // The prepared statement, reset and without bindings; null on failure.
    sqlite3_stmt* statement(Query which);

    ServiceReply setScore(uint64_t user, const Request& r);
    ServiceReply range(const Request& r, uint32_t first, uint32_t count);
    ServiceReply oneUser(const Request& r);
    ServiceReply friendsRows(uint64_t user, const Request& r);
    ServiceReply aroundCaller(uint64_t user, const Request& r);
    ServiceReply updateFriends(uint64_t user, const Request& r);
    ServiceReply getFriends(uint64_t user);

    // The user's rank (1-based) under the filter: No when the user has no
    // row there.
    enum class Found { Yes, No, Failed };
    Found rankOf(uint32_t board, uint64_t user, int32_t filter, uint32_t& rank);
    bool count(uint32_t board, int32_t filter, uint32_t& total);
    // Steps the statement to its end, reading a row each step; false on failure.
    bool readRows(sqlite3_stmt* s, std::vector<Row>& rows, bool withRank);
    ServiceReply sqlFailure(const char* what);

    AccountStore& m_store;
    std::function<int64_t()> m_clock;
    LogFunction m_log;
    std::function<ScoreboardList()> m_boards;
    std::string m_lastError;
    StatementSet m_statements;
};

} // namespace GameServerTool

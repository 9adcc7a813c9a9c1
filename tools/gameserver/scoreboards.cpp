/*
 * Keeps each user's best score per board and answers ranked lists, single users and friends from
 * the account database. A request body is parsed into a Request, checked, and dispatched by its
 * task to a method that runs cached SQL statements and writes the reply. Ranks follow one order,
 * shared by the indexes, the counting queries and the sort in range: higher score, earlier time,
 * lower user id. Board totals come from a table that triggers keep up to date. The tables must be
 * created through open before requests are handled, and the enum Query must stay in step with the
 * statement list.
 */
#include "scoreboards.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "accountstore.h"
#include "crypto.h"
#include "profile.h"
#include "statementset.h"

namespace GameServerTool {

namespace {

// The first byte of a request; parseFields refuses other versions before it reads the task's
// fields, since their layout may differ.
constexpr uint8_t kScoreboardVersion = 6;

// Result codes of this service beyond the transaction channel's own (and
// the ones it shares with other services).
constexpr uint8_t kResultVersionMismatch = 1;

// The tables live in the account database beside the accounts they point
// to. Scores are kept per board and user (the user's best); the rank order
// is score descending, then the earlier time, then the lower user id, and
// both indexes serve it (every group, one group).
const char kScoreboardSchema[] =
    "CREATE TABLE IF NOT EXISTS scores ("
    "  board INTEGER NOT NULL,"
    "  user_id INTEGER NOT NULL REFERENCES accounts(user_id),"
    "  score INTEGER NOT NULL,"
    "  score_group INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  set_at INTEGER NOT NULL," // microseconds since 1970
    "  PRIMARY KEY (board, user_id)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS scores_by_rank ON scores(board, score DESC, set_at, user_id);"
    "CREATE INDEX IF NOT EXISTS scores_by_group_rank ON scores(board, score_group, score DESC, set_at, user_id);"
    // Rows per board and group, kept by triggers, so a total costs no count
    // over the board.
    "CREATE TABLE IF NOT EXISTS score_counts ("
    "  board INTEGER NOT NULL,"
    "  score_group INTEGER NOT NULL,"
    "  rows INTEGER NOT NULL,"
    "  PRIMARY KEY (board, score_group)) WITHOUT ROWID;"
    "CREATE TRIGGER IF NOT EXISTS scores_counted_insert AFTER INSERT ON scores BEGIN"
    "  INSERT INTO score_counts (board, score_group, rows) VALUES (NEW.board, NEW.score_group, 1)"
    "  ON CONFLICT (board, score_group) DO UPDATE SET rows = rows + 1;"
    " END;"
    "CREATE TRIGGER IF NOT EXISTS scores_counted_update AFTER UPDATE OF board, score_group ON scores BEGIN"
    "  UPDATE score_counts SET rows = rows - 1 WHERE board = OLD.board AND score_group = OLD.score_group;"
    "  INSERT INTO score_counts (board, score_group, rows) VALUES (NEW.board, NEW.score_group, 1)"
    "  ON CONFLICT (board, score_group) DO UPDATE SET rows = rows + 1;"
    " END;"
    "CREATE TRIGGER IF NOT EXISTS scores_counted_delete AFTER DELETE ON scores BEGIN"
    "  UPDATE score_counts SET rows = rows - 1 WHERE board = OLD.board AND score_group = OLD.score_group;"
    " END;"
    // A user's friends per authentication type, each under the id the user's
    // client named it with.
    "CREATE TABLE IF NOT EXISTS friends ("
    "  user_id INTEGER NOT NULL REFERENCES accounts(user_id),"
    "  auth_type INTEGER NOT NULL,"
    "  unique_id BLOB NOT NULL,"
    "  friend_id INTEGER NOT NULL REFERENCES accounts(user_id),"
    "  PRIMARY KEY (user_id, auth_type, unique_id));"
    "CREATE INDEX IF NOT EXISTS friends_by_friend ON friends(friend_id);";

// readRows fetches these by position, 0 to 5, so their order is fixed. The friends' queries repeat
// the same six columns and add the rank as column 6.
#define ROW_COLUMNS "s.user_id, a.name, s.score, s.score_group, s.data, s.set_at"
// The same order is spelled out in the two indexes, in the Ahead queries and in the sort of range.
// If one of them differed, a user's rank would not match the place in a list.
#define RANK_ORDER "s.score DESC, s.set_at, s.user_id"

// In the order of ScoreboardService::Query.
const char* const kScoreboardStatements[] = {
    // Range, RangeGroup: ?1 board, ?2 limit, ?3 offset, ?4 group. The ranks
    // are skipped on the index alone; only the rows answered are read (in
    // the order of the index walk; the caller sorts them again).
    "SELECT " ROW_COLUMNS " FROM (SELECT user_id FROM scores WHERE board = ?1"
    "  ORDER BY score DESC, set_at, user_id LIMIT ?2 OFFSET ?3) k"
    " CROSS JOIN scores s ON s.board = ?1 AND s.user_id = k.user_id"
    " CROSS JOIN accounts a ON a.user_id = k.user_id",
    "SELECT " ROW_COLUMNS " FROM (SELECT user_id FROM scores WHERE board = ?1 AND score_group = ?4"
    "  ORDER BY score DESC, set_at, user_id LIMIT ?2 OFFSET ?3) k"
    " CROSS JOIN scores s ON s.board = ?1 AND s.user_id = k.user_id"
    " CROSS JOIN accounts a ON a.user_id = k.user_id",
    // Ahead, AheadGroup: the rows ranked before (?2 score, ?3 time, ?4 user);
    // ?5 group. Two index ranges, so counting costs the rows counted.
    "SELECT (SELECT COUNT(*) FROM scores WHERE board = ?1 AND score > ?2)"
    " + (SELECT COUNT(*) FROM scores WHERE board = ?1 AND score = ?2"
    "    AND (set_at < ?3 OR (set_at = ?3 AND user_id < ?4)))",
    "SELECT (SELECT COUNT(*) FROM scores WHERE board = ?1 AND score_group = ?5 AND score > ?2)"
    " + (SELECT COUNT(*) FROM scores WHERE board = ?1 AND score_group = ?5 AND score = ?2"
    "    AND (set_at < ?3 OR (set_at = ?3 AND user_id < ?4)))",
    // Own: ?1 board, ?2 user.
    "SELECT " ROW_COLUMNS " FROM scores s JOIN accounts a ON a.user_id = s.user_id"
    " WHERE s.board = ?1 AND s.user_id = ?2",
    // FriendsRanked, FriendsRankedGroup: the caller ?2 and the caller's
    // friends with their ranks on the board ?1 (group ?3).
    "SELECT r.user_id, a.name, r.score, r.score_group, r.data, r.set_at, r.rank FROM ("
    "  SELECT s.user_id, s.score, s.score_group, s.data, s.set_at,"
    "         ROW_NUMBER() OVER (ORDER BY " RANK_ORDER ") AS rank"
    "  FROM scores s WHERE s.board = ?1) r JOIN accounts a ON a.user_id = r.user_id"
    " WHERE r.user_id = ?2 OR r.user_id IN (SELECT friend_id FROM friends WHERE user_id = ?2)"
    " ORDER BY r.rank LIMIT 255",
    "SELECT r.user_id, a.name, r.score, r.score_group, r.data, r.set_at, r.rank FROM ("
    "  SELECT s.user_id, s.score, s.score_group, s.data, s.set_at,"
    "         ROW_NUMBER() OVER (ORDER BY " RANK_ORDER ") AS rank"
    "  FROM scores s WHERE s.board = ?1 AND s.score_group = ?3) r JOIN accounts a ON a.user_id = r.user_id"
    " WHERE r.user_id = ?2 OR r.user_id IN (SELECT friend_id FROM friends WHERE user_id = ?2)"
    " ORDER BY r.rank LIMIT 255",
    // Count, CountGroup: ?1 board, ?2 group.
    "SELECT COALESCE(SUM(rows), 0) FROM score_counts WHERE board = ?1",
    "SELECT COALESCE(SUM(rows), 0) FROM score_counts WHERE board = ?1 AND score_group = ?2",
    // SetScore: a better score replaces the kept one with its group, data
    // and time; an equal or lower one changes nothing.
    "INSERT INTO scores (board, user_id, score, score_group, data, set_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"
    " ON CONFLICT (board, user_id) DO UPDATE SET score = excluded.score, score_group = excluded.score_group,"
    " data = excluded.data, set_at = excluded.set_at WHERE excluded.score > scores.score",
    // ClearFriends, AddFriend, ListFriends.
    "DELETE FROM friends WHERE user_id = ?1 AND auth_type = ?2",
    "INSERT OR IGNORE INTO friends (user_id, auth_type, unique_id, friend_id) VALUES (?1, ?2, ?3, ?4)",
    "SELECT f.friend_id, a.name, f.auth_type, f.unique_id FROM friends f JOIN accounts a ON a.user_id = f.friend_id"
    " WHERE f.user_id = ?1 ORDER BY f.auth_type, f.unique_id LIMIT 255",
};

#undef ROW_COLUMNS
#undef RANK_ORDER

// Taken from the array itself, so a new statement is counted without further change; only its
// place must match the enum.
constexpr size_t kScoreboardStatementCount = sizeof kScoreboardStatements / sizeof kScoreboardStatements[0];

// The position is the authentication type's number, so 9 gives "DeviceID". An entry put in the
// middle would rename the types after it, and the size must equal the number of names, or the last
// ones would be null pointers.
const std::array<const char*, 17> kAuthTypeNames = {
    "Google", "GameCenter", "Facebook", "Xbox", "Steam", "Swarm", "Debug", "Qan", "Amazon",
    "DeviceID", "GooglePlayGames", "FacebookPerPlatf", "Free", "PS4", "Oculus", "ZoruzozCab", "Random",
};

// The double of an entry travels in the byte order of the client's data
// buffers: little-endian.
void writeDoubleLittleEndian(ByteWriter& w, double v)
{
    // Shifting the copied bits gives the same bytes on any host. 1.0 has the bits 3FF0000000000000
    // in hex and goes out as six zero bytes, then F0, then 3F.
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i)
        w.u8(static_cast<uint8_t>(bits >> (8 * i)));
}

using Replies::error;

} // namespace

// Used as an index into kScoreboardStatements: a new value goes at the same position in both
// lists.
enum class ScoreboardService::Query : int {
    Range,
    RangeGroup,
    Ahead,
    AheadGroup,
    Own,
    FriendsRanked,
    FriendsRankedGroup,
    Count,
    CountGroup,
    SetScore,
    ClearFriends,
    AddFriend,
    ListFriends,
};

// One score row, copied out of SQLite so that it outlives the statement's next step or reset. The
// rank is 0 until the query or the caller sets it.
struct ScoreboardService::Row {
    uint64_t user = 0;
    std::string name;
    int64_t score = 0;
    int32_t group = 0;
    std::string data;
    int64_t setAt = 0;
    uint32_t rank = 0;
};

// The union of all tasks' fields; those a task does not carry keep their defaults. The data and
// ids are views into the request body, so a Request must not outlive it.
struct ScoreboardService::Request {
    uint8_t task = 0;
    uint32_t board = 0;
    uint32_t first = 0;
    uint32_t count = 0;
    int32_t filter = kEveryScoreGroup;
    uint8_t option = 0;
    uint64_t user = 0;
    uint64_t score = 0;
    int32_t group = 0;
    std::string_view data;
    uint8_t authType = 0;
    std::vector<std::string_view> ids;
};

namespace {

// BadValue is kept apart from the other failures because the reader has then consumed the whole
// request, so its length is still known to measure.
enum class Parsed { Ok, Short, BadVersion, UnknownTask, BadValue };

Parsed parseFields(ByteReader& r, ScoreboardService::Request& f, uint32_t& filter, uint32_t& group);

// Reads one request; the reader stops where it ends. A value out of range
// (score data above 64 bytes) still consumes its bytes, so that the
// request's length is known.
Parsed readRequest(ByteReader& r, ScoreboardService::Request& f)
{
    // The reader yields unsigned values while groups are signed, so both pass through uint32_t and
    // are converted back below. Starting from kEveryScoreGroup makes a task without a filter field
    // cover the whole board.
    uint32_t filter = static_cast<uint32_t>(kEveryScoreGroup);
    uint32_t group = 0;
    const Parsed p = parseFields(r, f, filter, group);
    f.filter = static_cast<int32_t>(filter);
    f.group = static_cast<int32_t>(group);
    return p;
}

} // namespace

std::string_view authTypeName(unsigned type)
{
    // The unsigned parameter lets one comparison cover both ends: a negative number converted by a
    // caller becomes huge and gives an empty name.
    return type < kAuthTypeNames.size() ? std::string_view(kAuthTypeNames[type]) : std::string_view();
}

ScoreboardService::ScoreboardService(AccountStore& store)
    : m_store(store), m_clock(systemMicroseconds), m_statements(kScoreboardStatements, kScoreboardStatementCount)
{
}

ScoreboardService::~ScoreboardService() = default;

bool ScoreboardService::open(std::string& error)
{
    // The schema creates only what is missing, so running it on a database already in use keeps
    // the rows.
    return createServiceTables(m_store.database(), kScoreboardSchema, "scoreboards", error);
}

sqlite3_stmt* ScoreboardService::statement(Query which)
{
    return m_statements.get(m_store.database(), static_cast<size_t>(which), m_lastError);
}

ServiceReply ScoreboardService::sqlFailure(const char* what)
{
    sqlite3* db = m_store.database();
    // Must be called before other SQL runs on the connection, as the next call may overwrite
    // SQLite's message. A reset in between does no harm: it repeats the error of the failed step.
    m_lastError = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database");
    return error(TxResultSqlError);
}

namespace {

Parsed parseFields(ByteReader& r, ScoreboardService::Request& f, uint32_t& filter, uint32_t& group)
{
    uint8_t version = 0;
    // Both bytes are demanded before the version is judged, so a single byte counts as too short
    // whatever its value.
    if (!r.u8(version) || !r.u8(f.task))
        return Parsed::Short;
    if (version != kScoreboardVersion)
        return Parsed::BadVersion;
    switch (f.task) {
    case TaskUpdateFriends: {
        uint8_t n = 0;
        if (!r.u8(f.authType) || !r.u8(n))
            return Parsed::Short;
        // Each id has its own length byte and may be empty; n is a byte, so one request carries at
        // most 255 ids.
        for (unsigned i = 0; i < n; ++i) {
            uint8_t length = 0;
            std::string_view id;
            if (!r.u8(length) || !r.raw(length, id))
                return Parsed::Short;
            f.ids.push_back(id);
        }
        return Parsed::Ok;
    }
    case TaskSetScore: {
        uint8_t length = 0;
        if (!r.u32(f.board) || !r.u64(f.user) || !r.u64(f.score) || !r.u32(group) || !r.u8(length) ||
            !r.raw(length, f.data))
            return Parsed::Short;
        // SQLite integers are signed 64-bit: a score of 2^63 would be stored as a negative number
        // and rank last. Both limits are tested only after all fields are read, so the length
        // stays measurable.
        return f.data.size() > kMaxScoreData || f.score > uint64_t(std::numeric_limits<int64_t>::max())
                   ? Parsed::BadValue
                   : Parsed::Ok;
    }
    case TaskRange:
        return r.u32(f.board) && r.u32(f.first) && r.u32(f.count) && r.u32(filter) && r.u8(f.option)
                   ? Parsed::Ok
                   : Parsed::Short;
    case TaskUser:
        return r.u32(f.board) && r.u64(f.user) && r.u8(f.option) ? Parsed::Ok : Parsed::Short;
    case TaskFriends:
        return r.u32(f.board) && r.u32(filter) && r.u8(f.option) ? Parsed::Ok : Parsed::Short;
    case TaskAroundCaller:
        return r.u32(f.board) && r.u32(f.count) && r.u32(filter) && r.u8(f.option) ? Parsed::Ok
                                                                                          : Parsed::Short;
    case TaskGetFriends:
        return Parsed::Ok;
    default:
        return Parsed::UnknownTask;
    }
}

} // namespace

// Parses the request for real and returns the bytes consumed; bytes after it are not counted. A
// score with 10 data bytes measures 1+1+4+8+8+4+1+10 = 37. A short request, a foreign version or
// an unknown task gives npos, as no end can be told.
size_t ScoreboardService::measure(std::string_view bytes)
{
    ByteReader r(bytes);
    Request f;
    const Parsed p = readRequest(r, f);
    if (p != Parsed::Ok && p != Parsed::BadValue)
        return std::string_view::npos;
    return bytes.size() - r.left();
}

ServiceHandler ScoreboardService::handler()
{
    ServiceHandler h;
    h.measure = &ScoreboardService::measure;
    // The lambda holds this, so the service must live as long as the handler is in use.
    h.handle = [this](const ServiceRequest& request) {
        ServiceReply reply = handle(request.user, request.body);
        // Only database failures are logged here; a refused request is the client's matter and is
        // told by its result code.
        if (reply.result == TxResultSqlError && m_log)
            m_log("scoreboards: a request failed: " + m_lastError);
        return std::vector<ServiceReply>{std::move(reply)};
    };
    return h;
}

ServiceReply ScoreboardService::handle(uint64_t user, std::string_view body)
{
    // Tested before parsing, so a caller who is not signed in gets this answer even for a
    // malformed body.
    if (user == 0)
        return error(kResultNotSignedIn);
    ByteReader reader(body);
    Request r;
    switch (readRequest(reader, r)) {
    case Parsed::Ok:
        break;
    case Parsed::Short:
        return error(TxResultInvalidPacket);
    case Parsed::BadVersion:
        return error(kResultVersionMismatch);
    case Parsed::UnknownTask:
        return error(TxResultUnknownOperation);
    case Parsed::BadValue:
        return error(TxResultInvalidParameter);
    }
    // The body must be exactly one request; bytes left over suggest that the fields were misread,
    // so nothing is carried out.
    if (reader.left() != 0)
        return error(TxResultInvalidPacket);
    switch (r.task) {
    case TaskUpdateFriends:
        return updateFriends(user, r);
    case TaskSetScore:
        return setScore(user, r);
    case TaskRange:
        // Ranks start at 1, and a first rank of 0 is taken as 1. Otherwise the offset in range
        // would become -1.
        return range(r, std::max<uint32_t>(r.first, 1), r.count);
    case TaskUser:
        return oneUser(r);
    case TaskFriends:
        return friendsRows(user, r);
    case TaskAroundCaller:
        return aroundCaller(user, r);
    case TaskGetFriends:
        return getFriends(user);
    default:
        return error(TxResultUnknownOperation);
    }
}

ServiceReply ScoreboardService::setScore(uint64_t user, const Request& r)
{
    // A client submits its own scores only.
    if (r.user != user)
        return error(kResultInvalidUserId);
    // The title's board list is optional. Without the function, or when it reports nothing listed,
    // a score on any board is accepted.
    if (m_boards) {
        const ScoreboardList boards = m_boards();
        if (boards.listed) {
            const auto board = boards.highest.find(r.board);
            if (board == boards.highest.end()) {
                if (m_log)
                    m_log("scoreboards: user " + std::to_string(user) + " set a score on board " +
                          std::to_string(r.board) + ", which the title does not list" +
                          (boards.problem.empty() ? std::string() : " (its list: " + boards.problem + ")"));
                return error(kResultUnknownBoard);
            }
            // The highest score itself is still allowed; only a greater one is refused.
            if (r.score > board->second) {
                if (m_log)
                    m_log("scoreboards: user " + std::to_string(user) + " set a score of " + std::to_string(r.score) +
                          " on board " + std::to_string(r.board) + ", above its highest " +
                          std::to_string(board->second));
                return error(TxResultInvalidParameter);
            }
        }
    }
    sqlite3_stmt* s = statement(Query::SetScore);
    if (!s)
        return error(TxResultSqlError);
    sqlite3_bind_int64(s, 1, r.board);
    sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(user));
    sqlite3_bind_int64(s, 3, static_cast<sqlite3_int64>(r.score));
    sqlite3_bind_int(s, 4, r.group);
    // The data is a view into the request, so SQLite is told to take its own copy.
    sqlite3_bind_blob(s, 5, r.data.data(), static_cast<int>(r.data.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 6, m_clock());
    const int rc = sqlite3_step(s);
    // The statement is cached and shared by later requests, so it is reset before the result is
    // examined; that ends its hold on the database on the failure path too.
    sqlite3_reset(s);
    // A score that does not beat the kept one also ends in SQLITE_DONE, so the client gets the
    // same Ok whether or not the row changed.
    if (rc != SQLITE_DONE)
        return sqlFailure("set score");
    return ServiceReply{TxResultOk, {}};
}

// Steps an already bound statement to its end and resets it on success and failure alike. On
// failure the vector may hold the rows read so far, and m_lastError is set, so callers only need
// to answer with the SQL error.
bool ScoreboardService::readRows(sqlite3_stmt* s, std::vector<Row>& rows, bool withRank)
{
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        Row row;
        row.user = static_cast<uint64_t>(sqlite3_column_int64(s, 0));
        row.name = std::string(columnBytes(s, 1));
        row.score = sqlite3_column_int64(s, 2);
        row.group = sqlite3_column_int(s, 3);
        row.data = std::string(columnBytes(s, 4));
        row.setAt = sqlite3_column_int64(s, 5);
        // Only the friends' queries have a seventh column; for the others the caller works the
        // rank out.
        if (withRank)
            row.rank = static_cast<uint32_t>(sqlite3_column_int64(s, 6));
        rows.push_back(std::move(row));
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) {
        sqlFailure("read rows");
        return false;
    }
    return true;
}

// Reads the sums kept by the triggers, not the scores. The aggregate yields a row even for a board
// without scores, so anything but a row is a failure; total is only written on success.
bool ScoreboardService::count(uint32_t board, int32_t filter, uint32_t& total)
{
    const bool group = filter != kEveryScoreGroup;
    sqlite3_stmt* s = statement(group ? Query::CountGroup : Query::Count);
    if (!s)
        return false;
    sqlite3_bind_int64(s, 1, board);
    // The query over all groups has no second parameter, so there is nothing to bind for it.
    if (group)
        sqlite3_bind_int(s, 2, filter);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW)
        total = static_cast<uint32_t>(std::min<sqlite3_int64>(sqlite3_column_int64(s, 0), UINT32_MAX));
    sqlite3_reset(s);
    if (rc != SQLITE_ROW) {
        sqlFailure("count");
        return false;
    }
    return true;
}

// Fetches the user's own row, counts the rows ranked ahead of it and adds one. With 3 higher
// scores and 1 equal score set earlier, the rank is 5. The result is No when the user has no score
// on the board, or when the filter names another group than the score's.
ScoreboardService::Found ScoreboardService::rankOf(uint32_t board, uint64_t user, int32_t filter, uint32_t& rank)
{
    sqlite3_stmt* s = statement(Query::Own);
    if (!s)
        return Found::Failed;
    sqlite3_bind_int64(s, 1, board);
    sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(user));
    std::vector<Row> own;
    if (!readRows(s, own, false))
        return Found::Failed;
    const bool group = filter != kEveryScoreGroup;
    if (own.empty() || (group && own.front().group != filter))
        return Found::No;
    s = statement(group ? Query::AheadGroup : Query::Ahead);
    if (!s)
        return Found::Failed;
    sqlite3_bind_int64(s, 1, board);
    // These three values are the row's place in the rank order; the row itself is not ahead of
    // them and so is not counted.
    sqlite3_bind_int64(s, 2, own.front().score);
    sqlite3_bind_int64(s, 3, own.front().setAt);
    sqlite3_bind_int64(s, 4, static_cast<sqlite3_int64>(user));
    if (group)
        sqlite3_bind_int(s, 5, filter);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW)
        rank = static_cast<uint32_t>(sqlite3_column_int64(s, 0)) + 1;
    sqlite3_reset(s);
    if (rc != SQLITE_ROW) {
        sqlFailure("rank");
        return Found::Failed;
    }
    return Found::Yes;
}

namespace {

// u8 N, the entries, u32 total.
struct EntryWriter {
    // Generic over the row type, so this helper outside the class does not have to name
    // ScoreboardService::Row. The total is passed in because it describes the board or group, not
    // the number of entries written.
    template <class RowT>
    static std::string write(const std::vector<RowT>& rows, uint32_t total)
    {
        ByteWriter w;
        // The same n goes into the count byte and bounds the loop, so the two agree even when more
        // rows are given than a reply may hold.
        const size_t n = std::min(rows.size(), kMaxScoreboardRows);
        w.u8(static_cast<uint8_t>(n));
        for (size_t i = 0; i < n; ++i) {
            const RowT& row = rows[i];
            w.u32(row.rank);
            w.u64(row.user);
            w.s1(row.name);
            w.u64(static_cast<uint64_t>(row.score));
            w.u32(static_cast<uint32_t>(row.group));
            // The double of an entry: when the kept score was set, in
            // seconds since 1970.
            writeDoubleLittleEndian(w, static_cast<double>(row.setAt) / 1e6);
            // The length byte and the bytes after it are cut at the same limit; if they differed,
            // the client would misread the rest of the reply.
            w.u8(static_cast<uint8_t>(std::min(row.data.size(), kMaxScoreData)));
            w.raw(std::string_view(row.data).substr(0, kMaxScoreData));
            // Extra data: rows do not carry the users' extra data yet.
            w.u16(0);
        }
        w.u32(total);
        return w.take();
    }
};

} // namespace

ServiceReply ScoreboardService::range(const Request& r, uint32_t first, uint32_t count)
{
    uint32_t total = 0;
    // The parameter count hides the method of that name, hence this->.
    if (!this->count(r.board, r.filter, total))
        return error(TxResultSqlError);
    std::vector<Row> rows;
    count = std::min<uint32_t>(count, kMaxScoreboardRows);
    // A first rank past the end is not an error: the reply then has no entries but still carries
    // the total. With 20 rows, rank 21 takes this way.
    if (count > 0 && first <= total) {
        const bool group = r.filter != kEveryScoreGroup;
        sqlite3_stmt* s = statement(group ? Query::RangeGroup : Query::Range);
        if (!s)
            return error(TxResultSqlError);
        sqlite3_bind_int64(s, 1, r.board);
        sqlite3_bind_int64(s, 2, count);
        // Rank 1 is offset 0. The widening comes before the subtraction, so it is done in signed
        // 64-bit arithmetic.
        sqlite3_bind_int64(s, 3, sqlite3_int64(first) - 1);
        if (group)
            sqlite3_bind_int(s, 4, r.filter);
        if (!readRows(s, rows, false))
            return error(TxResultSqlError);
        // The query picks the right rows, but the order in which a join returns them is not
        // promised, and the ranks below are handed out by position. This comparison must stay the
        // same as the index order.
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            if (a.score != b.score)
                return a.score > b.score;
            if (a.setAt != b.setAt)
                return a.setAt < b.setAt;
            return a.user < b.user;
        });
        // The rows are consecutive in the rank order, so a list starting at rank 11 is numbered
        // 11, 12, 13 and so on.
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i].rank = first + static_cast<uint32_t>(i);
    }
    return ServiceReply{TxResultOk, EntryWriter::write(rows, total)};
}

// Ranks the user over all groups. A user without a score on the board gets an Ok reply with no
// entries and the board's total, not an error.
ServiceReply ScoreboardService::oneUser(const Request& r)
{
    uint32_t total = 0, rank = 0;
    if (!count(r.board, kEveryScoreGroup, total))
        return error(TxResultSqlError);
    std::vector<Row> rows;
    switch (rankOf(r.board, r.user, kEveryScoreGroup, rank)) {
    case Found::Failed:
        return error(TxResultSqlError);
    case Found::No:
        break;
    case Found::Yes: {
        // rankOf returns only the number, so the row is read again here and given that rank.
        sqlite3_stmt* s = statement(Query::Own);
        if (!s)
            return error(TxResultSqlError);
        sqlite3_bind_int64(s, 1, r.board);
        sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(r.user));
        if (!readRows(s, rows, false))
            return error(TxResultSqlError);
        for (Row& row : rows)
            row.rank = rank;
        break;
    }
    }
    return ServiceReply{TxResultOk, EntryWriter::write(rows, total)};
}

// The query numbers the whole board or group before it picks the caller and the friends, so the
// ranks can have gaps, such as 3, 17 and 240. The total likewise counts the board or group, not
// the friends.
ServiceReply ScoreboardService::friendsRows(uint64_t user, const Request& r)
{
    uint32_t total = 0;
    if (!count(r.board, r.filter, total))
        return error(TxResultSqlError);
    const bool group = r.filter != kEveryScoreGroup;
    sqlite3_stmt* s = statement(group ? Query::FriendsRankedGroup : Query::FriendsRanked);
    if (!s)
        return error(TxResultSqlError);
    sqlite3_bind_int64(s, 1, r.board);
    sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(user));
    if (group)
        sqlite3_bind_int(s, 3, r.filter);
    std::vector<Row> rows;
    if (!readRows(s, rows, true))
        return error(TxResultSqlError);
    return ServiceReply{TxResultOk, EntryWriter::write(rows, total)};
}

// Finds the caller's rank, works out a window around it and leaves the reading to range. A caller
// without a score under the filter gets the total and no entries.
ServiceReply ScoreboardService::aroundCaller(uint64_t user, const Request& r)
{
    uint32_t rank = 0;
    const Found found = rankOf(r.board, user, r.filter, rank);
    if (found == Found::Failed)
        return error(TxResultSqlError);
    if (found == Found::No) {
        uint32_t total = 0;
        if (!count(r.board, r.filter, total))
            return error(TxResultSqlError);
        return ServiceReply{TxResultOk, EntryWriter::write(std::vector<Row>(), total)};
    }
    uint32_t total = 0;
    if (!count(r.board, r.filter, total))
        return error(TxResultSqlError);
    // The caller in the middle (one more row below for an even count), the
    // window moved inside the board at its ends.
    const int64_t n = std::min<uint32_t>(r.count, kMaxScoreboardRows);
    // With rank 10 and 5 rows the window is 8 to 12; with 4 rows it is 9 to 12. Signed arithmetic
    // matters here, because near the top this goes below 1.
    int64_t first = int64_t(rank) - (n - 1) / 2;
    // Moves the window up at the bottom of the board: rank 19 of 20 with 5 rows would start at 17
    // and is moved to 16, so 16 to 20 are shown.
    first = std::min<int64_t>(first, int64_t(total) - n + 1);
    // Must come after the limit above. On a board shorter than the window, say 3 rows for a window
    // of 5, that limit gives -1, which becomes 1 here.
    first = std::max<int64_t>(first, 1);
    return range(r, static_cast<uint32_t>(first), static_cast<uint32_t>(n));
}

ServiceReply ScoreboardService::updateFriends(uint64_t user, const Request& r)
{
    // The list replaces the caller's friends of that type: ids that name
    // an account of the type (through its unique ids) become friends; the
    // reply names each with its position in the list.
    sqlite3_stmt* s = statement(Query::ClearFriends);
    if (!s)
        return error(TxResultSqlError);
    // Only this authentication type is cleared; friends known through other types stay. An empty
    // list therefore just removes the caller's friends of the type.
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(user));
    sqlite3_bind_int(s, 2, r.authType);
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        return sqlFailure("clear friends");
    // The records are collected apart because their number comes first in the reply and is known
    // only after the loop.
    ByteWriter records;
    uint8_t matched = 0;
    for (size_t i = 0; i < r.ids.size(); ++i) {
        uint64_t friendId = 0;
        AccountStore::Outcome found = m_store.findIdentity(r.authType, std::string(r.ids[i]), friendId);
        // A game-centre identity is tied wrapped ({"Common":"<id>"}) while
        // the friends' list names the player id itself.
        if (found == AccountStore::Outcome::NotFound && r.authType == kGameCenterAuthType)
            found = m_store.findIdentity(r.authType, wrapCommonId(r.ids[i]), friendId);
        switch (found) {
        case AccountStore::Outcome::Done:
            break;
        case AccountStore::Outcome::NotFound:
            continue;
        default:
            // The failure happened inside the store, so its message is copied to where handler
            // looks for the text to log.
            m_lastError = m_store.lastError();
            return error(TxResultSqlError);
        }
        // A caller's own id in the list is passed over and gets no record in the reply.
        if (friendId == user)
            continue;
        s = statement(Query::AddFriend);
        if (!s)
            return error(TxResultSqlError);
        sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(user));
        sqlite3_bind_int(s, 2, r.authType);
        // The id is stored as the client sent it, not in the wrapped form, because getFriends
        // returns its hash for the client to compare. An id sent twice keeps one row, but both
        // positions are answered.
        sqlite3_bind_blob(s, 3, r.ids[i].data(), static_cast<int>(r.ids[i].size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 4, static_cast<sqlite3_int64>(friendId));
        rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            return sqlFailure("add friend");
        // The position counts all ids of the request, unmatched ones included: if only the second
        // of three is found, the reply holds the single position 1.
        records.u16(static_cast<uint16_t>(i));
        records.u64(friendId);
        ++matched; // at most 255 ids come in one request
    }
    ByteWriter w;
    w.u8(matched);
    w.raw(records.bytes());
    return ServiceReply{TxResultOk, w.take()};
}

ServiceReply ScoreboardService::getFriends(uint64_t user)
{
    sqlite3_stmt* s = statement(Query::ListFriends);
    if (!s)
        return error(TxResultSqlError);
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(user));
    ByteWriter list;
    uint8_t n = 0;
    int rc;
    // The count goes out as one byte, so the loop stops at the row limit. A user who is a friend
    // under two authentication types appears once for each.
    while ((rc = sqlite3_step(s)) == SQLITE_ROW && n < kMaxScoreboardRows) {
        list.u64(static_cast<uint64_t>(sqlite3_column_int64(s, 0)));
        list.s1(columnBytes(s, 1));
        list.u8(0); // no extra data kept for users yet
        // A type number without a name is written as an empty text; the entry itself is kept.
        list.s1(authTypeName(static_cast<unsigned>(sqlite3_column_int(s, 2))));
        // A friend's id goes back as its SHA-256, which the client matches against
        // its own friends' ids.
        list.s1(sha256Hex(columnBytes(s, 3)));
        ++n;
    }
    sqlite3_reset(s);
    // Stopping at the row limit leaves rc at SQLITE_ROW, which is a normal end here and not a
    // failure.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        return sqlFailure("list friends");
    ByteWriter w;
    w.u8(n);
    w.raw(list.bytes());
    return ServiceReply{TxResultOk, w.take()};
}

// Returns SQLite's plan for the range query, one step per line, which shows whether an index
// serves it. The scores are not read, so no parameters are bound. Without a database, or when the
// statement cannot be prepared, the text is empty.
std::string ScoreboardService::rangeQueryPlan(bool groupFilter)
{
    sqlite3* db = m_store.database();
    if (!db)
        return std::string();
    const std::string sql = std::string("EXPLAIN QUERY PLAN ") +
                            kScoreboardStatements[static_cast<size_t>(groupFilter ? Query::RangeGroup : Query::Range)];
    // Prepared and finalized here, apart from the cached statements, as the text differs by the
    // EXPLAIN prefix.
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        return std::string();
    std::string plan;
    while (sqlite3_step(s) == SQLITE_ROW) {
        // Column 3 of the EXPLAIN QUERY PLAN output is the readable description; the columns
        // before it are numbers.
        const unsigned char* detail = sqlite3_column_text(s, 3);
        plan += detail ? reinterpret_cast<const char*>(detail) : "";
        plan += "\n";
    }
    sqlite3_finalize(s);
    return plan;
}

} // namespace GameServerTool

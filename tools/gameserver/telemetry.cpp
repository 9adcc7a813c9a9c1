/*
 * Receives telemetry messages, checks and stores the event groups they carry in an SQLite
 * database, and answers configuration requests. handle picks the path by the command byte:
 * handleConfig compares hashes and sends the text or "unchanged", while handleGroup verifies a
 * group, compares it with the client's last stored one, builds the answer and stores the events.
 * open must succeed before anything is stored; without it groups are still checked and answered.
 * m_mutex guards the store, the log, the answer script and the recent reports. readTelemetryEvents
 * reads the same database through a connection of its own.
 */
#include "telemetry.h"

#include <sqlite3.h>

#include "crypto.h"
#include "statementset.h"
#include "wire.h"

namespace GameServerTool {

namespace {

// Reports and requests kept for the hooks: the newest this many.
constexpr size_t kTelemetryReportsKept = 4096;
// Seconds from 0001-01-01 to 1970-01-01: the client's time stamps count
// from the year 1.
constexpr int64_t kTelemetryYearOneToUnix = 62135596800LL;
// The longest configuration text one frame carries after 'M', the command
// and the 13-byte header.
constexpr size_t kTelemetryMaxConfigText = kMaxFrameLength - kMaxPad - 2 - 13;

// Run at each open, hence IF NOT EXISTS. AUTOINCREMENT keeps row numbers rising and never reused,
// so ordering by row is the order of arrival. The index on client and row serves the search for a
// client's last group.
const char* const kTelemetrySchema =
    "CREATE TABLE IF NOT EXISTS telemetry_groups ("
    "  row INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  client TEXT NOT NULL,"
    "  connection INTEGER NOT NULL,"
    "  link_user INTEGER NOT NULL,"
    "  user INTEGER NOT NULL,"
    "  group_id INTEGER NOT NULL,"
    "  retry_count INTEGER NOT NULL,"
    "  telemetry_version INTEGER NOT NULL,"
    "  connection_type INTEGER NOT NULL,"
    "  previous_events INTEGER NOT NULL,"
    "  event_num INTEGER NOT NULL,"
    "  hash INTEGER NOT NULL,"
    "  findings TEXT NOT NULL,"
    "  received INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS telemetry_groups_by_client ON telemetry_groups(client, row);"
    "CREATE TABLE IF NOT EXISTS telemetry_events ("
    "  row INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  group_row INTEGER NOT NULL REFERENCES telemetry_groups(row),"
    "  user INTEGER NOT NULL,"
    "  group_id INTEGER NOT NULL,"
    "  type_id INTEGER NOT NULL,"
    "  number INTEGER NOT NULL,"
    "  time_stamp INTEGER NOT NULL,"
    "  value_count INTEGER NOT NULL,"
    "  value_bytes BLOB NOT NULL,"
    // A change event of the client's own types, decoded: the state's or
    // parameter's id, its dimension (NULL without), old and new as JSON.
    "  changed_id INTEGER,"
    "  dimension INTEGER,"
    "  old_value TEXT,"
    "  new_value TEXT);";

// Indexes into kTelemetryStatements, so both lists must keep the same order. TsCount stays last,
// since it gives the size of the table.
enum TelemetryStatement : size_t {
    TsBegin,
    TsCommit,
    TsRollback,
    TsLastGroup,
    TsInsertGroup,
    TsInsertEvent,
    TsListEvents,
    TsCountEvents,
    TsCount
};

// The code binds parameters and reads columns by position, so a change to a column list here needs
// the same change in storeGroup, lastGroup or listTelemetryEvents.
const char* const kTelemetryStatements[TsCount] = {
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SELECT group_id, previous_events, event_num FROM telemetry_groups WHERE client = ?1 ORDER BY row DESC LIMIT 1",
    "INSERT INTO telemetry_groups (client, connection, link_user, user, group_id, retry_count, telemetry_version,"
    " connection_type, previous_events, event_num, hash, findings, received)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
    "INSERT INTO telemetry_events (group_row, user, group_id, type_id, number, time_stamp, value_count,"
    " value_bytes, changed_id, dimension, old_value, new_value)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
    "SELECT row, user, group_id, type_id, number, time_stamp, value_count, value_bytes FROM telemetry_events"
    " ORDER BY row",
    "SELECT count(*) FROM telemetry_events",
};

// For statements that return no rows. A null statement counts as a failure, so the result of get
// can be passed in unchecked. The caller does the reset.
bool stepDone(sqlite3_stmt* s)
{
    return s && sqlite3_step(s) == SQLITE_DONE;
}

// Reads every stored event through the listing statement.
bool listTelemetryEvents(sqlite3* db, StatementSet& statements, std::vector<TelemetryEventRecord>& out,
                         std::string& error)
{
    // Rows are added as they are read, so after a failure out holds those read before it.
    out.clear();
    sqlite3_stmt* s = statements.get(db, TsListEvents, error);
    if (!s)
        return false;
    int rc = 0;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        TelemetryEventRecord e;
        e.row = sqlite3_column_int64(s, 0);
        e.user = static_cast<uint64_t>(sqlite3_column_int64(s, 1));
        e.groupId = static_cast<uint32_t>(sqlite3_column_int64(s, 2));
        e.typeId = static_cast<uint16_t>(sqlite3_column_int64(s, 3));
        e.number = static_cast<uint32_t>(sqlite3_column_int64(s, 4));
        e.timeStamp = sqlite3_column_int64(s, 5);
        const int64_t count = sqlite3_column_int64(s, 6);
        std::string why;
        // Rows are written by this server; one that does not decode is
        // listed without its values rather than stopping the listing.
        if (count < 0 || count > 255 ||
            !decodeTelemetryValues(columnBytes(s, 7), static_cast<size_t>(count), e.values, why))
            e.values.clear();
        // The change is decoded again from the values; the columns holding it as text are not read
        // here.
        if (e.typeId == kTelemetryStateChangedType || e.typeId == kTelemetryParamChangedType)
            e.hasChange = decodeTelemetryChange(e.values, e.change);
        out.push_back(std::move(e));
    }
    // Until it is reset, a statement stopped before its end keeps its read transaction open.
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) {
        error = std::string("reading the events failed: ") + sqlite3_errmsg(db);
        return false;
    }
    return true;
}

} // namespace

// Builds the object by hand. The texts from the values' json() go in unquoted, so they have to be
// complete JSON by themselves.
std::string TelemetryEventRecord::json() const
{
    // The sign only tells whether the stamp is synced; the time is in the magnitude. Negating as
    // unsigned also works for the lowest int64_t, whose positive counterpart does not exist.
    const uint64_t magnitude = timeStamp < 0 ? 0 - static_cast<uint64_t>(timeStamp) : static_cast<uint64_t>(timeStamp);
    const int64_t seconds = static_cast<int64_t>(magnitude >> 24);
    // The low 24 bits are a fraction of a second: 0x800000 is half of 2^24, so it gives 8388608 *
    // 1000 >> 24 = 500 ms.
    const int64_t millis = static_cast<int64_t>(((magnitude & 0xFFFFFF) * 1000) >> 24);
    // For example 62135596801 whole seconds with a fraction of 500 ms are 1500 ms after the start
    // of 1970.
    const int64_t utcMs = (seconds - kTelemetryYearOneToUnix) * 1000 + millis;
    std::string out = "{\"row\":" + std::to_string(row) + ",\"user\":" + std::to_string(user) +
                      ",\"group\":" + std::to_string(groupId) + ",\"type\":" + std::to_string(typeId) +
                      ",\"number\":" + std::to_string(number) + ",\"time\":" + std::to_string(timeStamp) +
                      ",\"utc_ms\":" + std::to_string(utcMs) + ",\"synced\":" + (timeStamp >= 0 ? "true" : "false") +
                      ",\"values\":[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += ",";
        out += values[i].json();
    }
    out += "]";
    if (hasChange) {
        out += typeId == kTelemetryStateChangedType ? ",\"state\":{" : ",\"parameter\":{";
        out += "\"id\":" + std::to_string(change.id);
        if (change.hasDimension)
            out += ",\"dim\":" + std::to_string(change.dimension);
        out += ",\"old\":" + change.oldValue.json() + ",\"new\":" + change.newValue.json() + "}";
    }
    out += "}";
    return out;
}

bool readTelemetryEvents(const std::string& databasePath, std::vector<TelemetryEventRecord>& out,
                         std::string& error)
{
    sqlite3* db = nullptr;
    // Opened read-only, so a missing file is an error and is not created.
    if (sqlite3_open_v2(databasePath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // The message belongs to the connection, so it is copied before the close. SQLite usually
        // hands out a connection even when opening fails, and that one has to be closed too.
        error = databasePath + ": " + (db ? sqlite3_errmsg(db) : "cannot open the database");
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 2000);
    bool ok = false;
    {
        // Lives in an inner block so that its statements are finalized before sqlite3_close, which
        // refuses to close a connection that still has some.
        StatementSet statements(kTelemetryStatements, TsCount);
        std::string why;
        ok = listTelemetryEvents(db, statements, out, why);
        if (!ok)
            error = databasePath + ": " + why;
    }
    sqlite3_close(db);
    return ok;
}

// The open database with its statements and the last error text. It does no locking: once it is in
// m_store, the channel's methods use it with m_mutex held.
struct TelemetryChannel::Store {
    sqlite3* db = nullptr;
    std::unique_ptr<StatementSet> statements = std::make_unique<StatementSet>(kTelemetryStatements, TsCount);
    std::string lastError;

    ~Store()
    {
        // The statements go before the connection they belong to.
        statements.reset();
        sqlite3_close(db);
    }

    sqlite3_stmt* get(size_t index) { return statements->get(db, index, lastError); }

    // For the statements without parameters: begin, commit and rollback. The message is saved
    // before the reset, and the statement is left ready for its next use.
    bool exec(size_t index)
    {
        sqlite3_stmt* s = get(index);
        const bool ok = stepDone(s);
        if (s && !ok)
            lastError = sqlite3_errmsg(db);
        if (s)
            sqlite3_reset(s);
        return ok;
    }

    // The last group taken from a client: false when there is none.
    bool lastGroup(const std::string& client, uint32_t& groupId, uint32_t& previous, uint16_t& num)
    {
        // A statement that cannot be prepared gives the same result as a client without groups.
        // The outputs are written only when a row is found.
        sqlite3_stmt* s = get(TsLastGroup);
        if (!s)
            return false;
        // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on the
        // caller's string.
        sqlite3_bind_text(s, 1, client.data(), static_cast<int>(client.size()), SQLITE_TRANSIENT);
        const bool found = sqlite3_step(s) == SQLITE_ROW;
        if (found) {
            groupId = static_cast<uint32_t>(sqlite3_column_int64(s, 0));
            previous = static_cast<uint32_t>(sqlite3_column_int64(s, 1));
            num = static_cast<uint16_t>(sqlite3_column_int64(s, 2));
        }
        sqlite3_reset(s);
        return found;
    }

    // Writes the group and all its events in one transaction, so a failure at any event leaves
    // nothing of the group behind. This matters for lastGroup, which would otherwise take a
    // half-stored group for a complete one.
    bool storeGroup(const TelemetryLinkInfo& link, const TelemetryGroupReport& report)
    {
        if (!exec(TsBegin))
            return false;
        // The rollback runs through exec, which may overwrite lastError, so the first reason is
        // saved and put back.
        auto fail = [this] {
            const std::string why = lastError;
            exec(TsRollback);
            lastError = why;
            return false;
        };
        const TelemetryGroup& g = report.group;
        sqlite3_stmt* s = get(TsInsertGroup);
        if (!s)
            return fail();
        std::string findings;
        for (const std::string& f : report.findings)
            findings += (findings.empty() ? "" : "; ") + f;
        sqlite3_bind_text(s, 1, link.clientKey.data(), static_cast<int>(link.clientKey.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 2, static_cast<int64_t>(link.connection));
        // SQLite integers are signed, so a 64-bit user id with its top bit set is stored as a
        // negative number. The listing casts it back to the same id.
        sqlite3_bind_int64(s, 3, static_cast<int64_t>(link.user));
        sqlite3_bind_int64(s, 4, static_cast<int64_t>(g.userId));
        sqlite3_bind_int64(s, 5, g.groupId);
        sqlite3_bind_int64(s, 6, g.retryCount);
        sqlite3_bind_int64(s, 7, g.telemetryVersion);
        sqlite3_bind_int64(s, 8, g.connectionType);
        sqlite3_bind_int64(s, 9, g.previousEvents);
        sqlite3_bind_int64(s, 10, g.eventNum);
        sqlite3_bind_int64(s, 11, g.hash);
        sqlite3_bind_text(s, 12, findings.data(), static_cast<int>(findings.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 13, systemMicroseconds());
        if (!stepDone(s)) {
            lastError = sqlite3_errmsg(db);
            return fail();
        }
        // Must be read before the events are inserted, since each of those inserts changes the
        // last row id.
        const int64_t groupRow = sqlite3_last_insert_rowid(db);
        for (const TelemetryEvent& e : g.events) {
            // One statement serves all events. get clears its bindings, so parameters 9 to 12 are
            // NULL for an event without a change even when the event before had one.
            sqlite3_stmt* ev = get(TsInsertEvent);
            if (!ev)
                return fail();
            sqlite3_bind_int64(ev, 1, groupRow);
            sqlite3_bind_int64(ev, 2, static_cast<int64_t>(g.userId));
            sqlite3_bind_int64(ev, 3, g.groupId);
            sqlite3_bind_int64(ev, 4, e.typeId);
            sqlite3_bind_int64(ev, 5, e.number);
            sqlite3_bind_int64(ev, 6, e.timeStamp);
            // The bytes are stored as received, and the count goes with them because
            // decodeTelemetryValues needs it to read them back.
            sqlite3_bind_int64(ev, 7, static_cast<int64_t>(e.values.size()));
            sqlite3_bind_blob(ev, 8, e.valueBytes.data(), static_cast<int>(e.valueBytes.size()), SQLITE_TRANSIENT);
            TelemetryChange change;
            if ((e.typeId == kTelemetryStateChangedType || e.typeId == kTelemetryParamChangedType) &&
                decodeTelemetryChange(e.values, change)) {
                sqlite3_bind_int64(ev, 9, change.id);
                // A change without a dimension leaves the column NULL, which keeps it apart from
                // dimension 0.
                if (change.hasDimension)
                    sqlite3_bind_int64(ev, 10, change.dimension);
                const std::string before = change.oldValue.json(), after = change.newValue.json();
                sqlite3_bind_text(ev, 11, before.data(), static_cast<int>(before.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(ev, 12, after.data(), static_cast<int>(after.size()), SQLITE_TRANSIENT);
            }
            if (!stepDone(ev)) {
                lastError = sqlite3_errmsg(db);
                return fail();
            }
        }
        // A failed commit can leave the transaction open, so it is rolled back as well; the next
        // BEGIN would otherwise fail.
        return exec(TsCommit) || fail();
    }
};

TelemetryChannel::TelemetryChannel(std::string dataFolder, uint16_t expectedTelemetryVersion)
    : m_folder(std::move(dataFolder)), m_expectedVersion(expectedTelemetryVersion)
{
}

// Defined here because Store has to be a complete type where m_store is destroyed.
TelemetryChannel::~TelemetryChannel() = default;

bool TelemetryChannel::open(std::string& error)
{
    const std::string path = m_folder + "/" + kTelemetryDatabaseFile;
    // Made here so that it (and SQLite's companion files) is private from
    // the first byte: events may carry what identifies a device.
    if (!makePrivateFile(path)) {
        error = path + ": cannot open the database";
        return false;
    }
    // Kept local until everything has worked. On the early returns below, its destructor closes
    // the connection and m_store stays as it was.
    auto store = std::make_unique<Store>();
    // There is no SQLITE_OPEN_CREATE, as the file already exists at this point.
    if (sqlite3_open_v2(path.c_str(), &store->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        error = path + ": " + (store->db ? sqlite3_errmsg(store->db) : "cannot open the database");
        return false;
    }
    sqlite3_busy_timeout(store->db, 2000);
    // WAL lets other connections read while this one writes. SQLite sets foreign_keys for each
    // connection, so it has to be switched on at every open for group_row to be checked.
    if (sqlite3_exec(store->db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON",
                     nullptr, nullptr, nullptr) != SQLITE_OK ||
        !createServiceTables(store->db, kTelemetrySchema, "telemetry", error)) {
        if (error.empty())
            error = sqlite3_errmsg(store->db);
        error = path + ": " + error;
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_store = std::move(store);
    return true;
}

void TelemetryChannel::setLog(std::function<void(const std::string&)> log)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log = std::move(log);
}

// The caller holds m_mutex. The log function runs under that lock, so it must not call back into
// methods of the channel that take it.
void TelemetryChannel::say(const std::string& line)
{
    if (m_log)
        m_log(line);
}

std::vector<TelemetryOutgoing> TelemetryChannel::handle(const TelemetryLinkInfo& link, std::string_view body)
{
    // body: 'M', the command, its fields.
    if (body.size() < 2) {
        std::lock_guard<std::mutex> lock(m_mutex);
        say("link " + std::to_string(link.connection) + ": a telemetry message without a command");
        return {};
    }
    // The command is read without the lock. handleConfig and handleGroup take m_mutex themselves,
    // so calling them with it held would deadlock.
    const uint8_t command = static_cast<uint8_t>(body[1]);
    if (command == kTelemetryConfigCommand)
        return handleConfig(link, body.substr(2));
    if (command == kTelemetryGroupCommand)
        return handleGroup(link, body.substr(2));
    std::lock_guard<std::mutex> lock(m_mutex);
    say("link " + std::to_string(link.connection) + ": unknown telemetry command " + std::to_string(command));
    return {};
}

void TelemetryChannel::setConfigText(std::optional<std::string> text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A text set here wins over the file, even when it is empty; nullopt goes back to the file.
    m_configOverride = std::move(text);
}

std::optional<std::string> TelemetryChannel::configText() const
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_configOverride)
            return m_configOverride;
    }
    std::string text;
    // Read anew at each call and outside the lock, so an edited file counts from the next request
    // on and slow reading does not hold up other links.
    if (!readWholeFile(m_folder + "/" + kTelemetryConfigFile, text))
        return std::nullopt;
    return text;
}

std::optional<std::string> TelemetryChannel::configMessage(uint64_t user) const
{
    const std::optional<std::string> text = configText();
    // No text and a text too long for one frame both give nullopt. handleConfig tells them apart
    // for the log by calling configText itself.
    if (!text || text->size() > kTelemetryMaxConfigText)
        return std::nullopt;
    ByteWriter w;
    w.u8(kTelemetryChannel);
    w.u8(kTelemetryConfigCommand);
    // This byte, the u64 user and the u32 length make the 13-byte header that
    // kTelemetryMaxConfigText leaves room for.
    w.u8(0); // read and not used by the client
    w.u64(user);
    w.u32(static_cast<uint32_t>(text->size()));
    w.raw(*text);
    return w.take();
}

std::vector<TelemetryOutgoing> TelemetryChannel::handleConfig(const TelemetryLinkInfo& link, std::string_view fields)
{
    ByteReader r(fields);
    uint8_t marker = 0;
    TelemetryConfigRequest request;
    request.connection = link.connection;
    request.linkUser = link.user;
    // Exactly 17 bytes pass: the marker, the u64 user and the u64 hash. A longer request is
    // refused by the check that nothing is left.
    const bool parsed = r.u8(marker) && marker == kTelemetryConfigRequestByte && r.u64(request.userId) &&
                        r.u64(request.hash) && r.left() == 0;
    std::vector<TelemetryOutgoing> out;
    const std::optional<std::string> text = parsed ? configText() : std::nullopt;
    if (parsed && text) {
        // A client that already holds this text gets a three-byte message instead of the whole
        // configuration.
        if (request.hash == foldedConfigHash(*text)) {
            request.answer = TelemetryConfigRequest::Answer::Unchanged;
            out.push_back({std::string{char(kTelemetryChannel), char(kTelemetryConfigCommand),
                                       char(kTelemetryConfigUnchanged)},
                           0, false});
        } else if (std::optional<std::string> message = configMessage(request.userId)) {
            request.answer = TelemetryConfigRequest::Answer::Text;
            out.push_back({std::move(*message), 0, false});
        }
    }
    // Taken only now, because configText and configMessage above lock the same mutex.
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string who = "link " + std::to_string(link.connection);
    if (!parsed)
        say(who + ": a telemetry configuration request that does not parse (" + std::to_string(fields.size()) +
            " bytes)");
    else if (!text)
        say(who + ": no telemetry configuration (" + kTelemetryConfigFile + "): the request is not answered");
    else if (request.answer == TelemetryConfigRequest::Answer::None)
        say(who + ": the telemetry configuration is longer than one message carries: the request is not answered");
    if (parsed) {
        // Only parsed requests are kept, also those that got no answer. The oldest one goes when
        // the list passes its limit.
        m_configRequests.push_back(request);
        if (m_configRequests.size() > kTelemetryReportsKept)
            m_configRequests.pop_front();
    }
    return out;
}

// The checks of the content come first and need no lock. From the choice of the answer to the
// recording of the report m_mutex is held, so groups arriving on several links are compared and
// stored one after another.
std::vector<TelemetryOutgoing> TelemetryChannel::handleGroup(const TelemetryLinkInfo& link, std::string_view fields)
{
    TelemetryGroupReport report;
    report.connection = link.connection;
    report.linkUser = link.user;
    report.parsed = decodeTelemetryGroup(fields, report.group, report.why);
    if (report.parsed) {
        report.computedHash = telemetryGroupHash(report.group);
        report.hashValid = report.computedHash == report.group.hash;
        if (!report.hashValid) {
            char text[96];
            std::snprintf(text, sizeof text, "hash %08X does not match its content (%08X)", report.group.hash,
                          report.computedHash);
            report.why = text;
        }
    }
    // Accepting depends on the decoding and the hash alone. The findings made further down are
    // logged and stored with the group but do not refuse it.
    report.accepted = report.parsed && report.hashValid;

    std::lock_guard<std::mutex> lock(m_mutex);
    TelemetryAck ack = m_defaultAck;
    // Each arriving group uses up one queued answer, including refused and repeated groups. The
    // default applies when the queue is empty.
    if (!m_acks.empty()) {
        ack = m_acks.front();
        m_acks.pop_front();
    }
    report.answer = ack.kind;
    const std::string who = "link " + std::to_string(link.connection) + ": telemetry group " +
                            (report.parsed ? std::to_string(report.group.groupId) : std::string("?"));

    if (report.accepted && m_store) {
        uint32_t lastId = 0, lastPrevious = 0;
        uint16_t lastNum = 0;
        // The last group is looked up by the client's key, not by the connection, so the numbering
        // is followed across reconnects and restarts of the server.
        if (m_store->lastGroup(link.clientKey, lastId, lastPrevious, lastNum)) {
            const TelemetryGroup& g = report.group;
            // All three numbers equal mean the client sent its last group again, for instance
            // after a lost answer. It is answered like a new group but not stored a second time.
            if (g.groupId == lastId && g.previousEvents == lastPrevious && g.eventNum == lastNum) {
                report.duplicate = true;
            } else {
                if (g.groupId != lastId + 1)
                    report.findings.push_back("GroupID " + std::to_string(g.groupId) + " follows " +
                                              std::to_string(lastId));
                // If the last group had id 7, 100 previous events and 5 of its own, the next
                // should have id 8 and 105 previous events. The sum is cut to 32 bits because the
                // field is that wide: 4294967295 + 2 is expected as 1.
                const uint64_t expected = uint64_t(lastPrevious) + lastNum;
                if (g.previousEvents != static_cast<uint32_t>(expected))
                    report.findings.push_back("PreviousEvents " + std::to_string(g.previousEvents) + ", expected " +
                                              std::to_string(static_cast<uint32_t>(expected)));
            }
        }
        if (report.group.telemetryVersion != m_expectedVersion)
            report.findings.push_back("TelemetryVersion " + std::to_string(report.group.telemetryVersion) +
                                      ", expected " + std::to_string(m_expectedVersion));
    }

    // The answer.
    std::string verdict{char(kTelemetryChannel), char(kTelemetryGroupCommand)};
    if (report.accepted) {
        // Success is status 0 followed by the group's id as u32; a refusal is status 1 and nothing
        // more.
        verdict.push_back(0);
        ByteWriter id;
        id.u32(report.group.groupId);
        verdict += id.bytes();
    } else {
        verdict.push_back(1);
    }
    std::string answer;
    // Verdict and Hold build the same bytes, and Hold is told apart only by the flag set when the
    // answer is put out. Silence leaves answer empty, so nothing is sent, although an accepted
    // group is still stored.
    switch (ack.kind) {
    case TelemetryAck::Kind::Verdict:
    case TelemetryAck::Kind::Hold:
        answer = verdict;
        break;
    case TelemetryAck::Kind::SuccessWithId: {
        ByteWriter w;
        w.u8(kTelemetryChannel);
        w.u8(kTelemetryGroupCommand);
        w.u8(0);
        // The script may name another id than the group's own, which lets a test confirm the wrong
        // group.
        w.u32(ack.groupId ? *ack.groupId : report.group.groupId);
        answer = w.take();
        break;
    }
    case TelemetryAck::Kind::SuccessWithoutId:
        answer = std::string{char(kTelemetryChannel), char(kTelemetryGroupCommand), 0};
        break;
    case TelemetryAck::Kind::Failure:
        answer = std::string{char(kTelemetryChannel), char(kTelemetryGroupCommand), char(ack.status)};
        break;
    case TelemetryAck::Kind::Silence:
        break;
    }
    // Without the channel byte, so it starts with the command. It is copied here because answer is
    // moved away below.
    report.answerBytes = answer.empty() ? std::string() : answer.substr(1);

    // A group the script fails is not taken: the client sends it again.
    if (report.accepted && !report.duplicate && ack.kind != TelemetryAck::Kind::Failure && m_store) {
        // Because a group answered with Failure is not stored, its repeat does not match the last
        // stored group and is taken as new.
        if (m_store->storeGroup(link, report))
            report.stored = true;
        else
            say(who + ": storing its events failed: " + m_store->lastError);
    }
    if (!report.accepted)
        say(who + " refused: " + report.why);
    else if (!report.findings.empty()) {
        std::string line = who + ":";
        for (size_t i = 0; i < report.findings.size(); ++i)
            line += (i ? "; " : " ") + report.findings[i];
        say(line);
    }

    std::vector<TelemetryOutgoing> out;
    if (!answer.empty())
        out.push_back({std::move(answer), ack.delaySeconds, ack.kind == TelemetryAck::Kind::Hold});
    // Moved only after the log lines above have used the report. Refused and repeated groups are
    // recorded too.
    m_groups.push_back(std::move(report));
    if (m_groups.size() > kTelemetryReportsKept)
        m_groups.pop_front();
    return out;
}

void TelemetryChannel::queueAcks(const std::vector<TelemetryAck>& acks)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Added behind those still waiting, so scripts queued in several calls are used up in order.
    m_acks.insert(m_acks.end(), acks.begin(), acks.end());
}

void TelemetryChannel::setDefaultAck(const TelemetryAck& ack)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_defaultAck = ack;
}

std::vector<TelemetryConfigRequest> TelemetryChannel::configRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_configRequests.begin(), m_configRequests.end()};
}

std::vector<TelemetryGroupReport> TelemetryChannel::groupReports() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_groups.begin(), m_groups.end()};
}

size_t TelemetryChannel::eventCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_store)
        return 0;
    sqlite3_stmt* s = m_store->get(TsCountEvents);
    // Gives 0 also when the count cannot be read. The value is taken before the reset, which ends
    // the row.
    const int64_t count = s && sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    if (s)
        sqlite3_reset(s);
    return static_cast<size_t>(count);
}

std::vector<TelemetryEventRecord> TelemetryChannel::events() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<TelemetryEventRecord> out;
    if (!m_store)
        return out;
    std::string error;
    // A failure is logged and not returned: the caller gets the events read up to that point. The
    // log function is called under the lock here as well.
    if (!listTelemetryEvents(m_store->db, *m_store->statements, out, error) && m_log)
        m_log("telemetry: " + error);
    return out;
}

} // namespace GameServerTool

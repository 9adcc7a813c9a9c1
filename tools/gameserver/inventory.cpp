/*
 * Keeps each user's items in an SQLite table and answers requests for service 'R' from it. A body
 * is decoded into items, these are added to the user's rows in one transaction, and the list is
 * read back before that transaction commits. SQLite's autocommit state shows whether a change is
 * still held: add begins or joins a transaction, settle ends it, and rollback does nothing outside
 * one. The handler's closures share the store, which therefore lives as long as they do.
 */
#include "inventory.h"

#include "crypto.h"

#include <fcntl.h>
#include <unistd.h>

#include <sqlite3.h>

#include <limits>

#include "wire.h"

namespace GameServerTool {

namespace {

constexpr uint8_t kVersion = 1;
constexpr uint8_t kCommand = 5;
constexpr uint8_t kResultLimitReached = 30;
constexpr uint8_t kResultAlreadyExists = 36;

// The primary key is what the upsert in add conflicts on. Names are blobs, so they compare byte by
// byte. The table keeps its implicit rowid, which read uses to list items in the order they were
// first added.
const char* const kInventorySchema =
    "CREATE TABLE IF NOT EXISTS inventory ("
    "  user_id INTEGER NOT NULL,"
    "  name BLOB NOT NULL,"
    "  amount INTEGER NOT NULL,"
    "  first INTEGER NOT NULL,"
    "  second INTEGER NOT NULL,"
    "  flag INTEGER NOT NULL,"
    "  PRIMARY KEY (user_id, name));";

// SQLite keeps signed 64-bit integers: amounts and ids travel as their bits.
sqlite3_int64 toSql(uint64_t v)
{
    // The largest u64 is stored as -1 and comes back intact through fromSql. Sorting or summing
    // amounts in SQL would see the negative number, so arithmetic on them belongs in C++.
    return static_cast<sqlite3_int64>(v);
}

uint64_t fromSql(sqlite3_int64 v)
{
    return static_cast<uint64_t>(v);
}

} // namespace

bool isMarker(const InventoryItem& item)
{
    return item.amount == 0 && item.first != 0;
}

bool decodeInventoryRequest(std::string_view body, std::vector<InventoryItem>& items, size_t* used)
{
    ByteReader reader(body);
    uint8_t version = 0, command = 0, count = 0;
    if (!reader.u8(version) || !reader.u8(command) || version != kVersion || command != kCommand ||
        !reader.u8(count))
        return false;
    // From here on a false return can leave items partly filled, so callers must not use them
    // without checking the result.
    items.clear();
    for (uint8_t i = 0; i < count; ++i) {
        InventoryItem item;
        if (!reader.s1(item.name) || !reader.u64(item.amount) || !reader.u32(item.first) ||
            !reader.u32(item.second) || !reader.u8(item.flag) || !reader.u8(item.overflow))
            return false;
        items.push_back(std::move(item));
    }
    // Bytes after the last item are no error: used tells how far this request reaches, which is
    // what the measure callback needs.
    if (used)
        *used = body.size() - reader.left();
    return true;
}

std::string encodeInventory(const std::vector<InventoryItem>& items)
{
    ByteWriter w;
    // The count is a single byte; the store's limit of 200 items per user keeps it from wrapping
    // at 256.
    w.u8(static_cast<uint8_t>(items.size()));
    for (const InventoryItem& item : items) {
        w.s1(item.name);
        w.u64(item.amount);
        w.u32(item.first);
        w.u32(item.second);
        w.u8(item.flag);
        w.u8(item.overflow);
    }
    return w.take();
}

InventoryStore::~InventoryStore()
{
    close();
}

void InventoryStore::close()
{
    // Statements go first, since sqlite3_close refuses to close a connection that still has some.
    // Finalizing null does nothing, so this also works on a store that is half open or already
    // closed.
    for (sqlite3_stmt** s : {&m_find, &m_count, &m_upsert, &m_list, &m_begin, &m_commit, &m_rollback}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

// Takes SQLite's message for the most recent call, so it must run before rollback, whose own calls
// would replace that message.
void InventoryStore::fail(const char* what)
{
    m_lastError = std::string(what) + ": " + (m_db ? sqlite3_errmsg(m_db) : "no database");
}

bool InventoryStore::open(const std::string& path, std::string& error)
{
    close();
    if (!makePrivateFile(path)) {
        error = path + ": cannot open the database";
        return false;
    }
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the message and has to be
        // closed; it is null only when memory ran out.
        error = path + ": cannot open the database: " + (m_db ? sqlite3_errmsg(m_db) : "no memory");
        close();
        return false;
    }
    // Waits up to 2 seconds for another connection's lock before a call fails as busy.
    sqlite3_busy_timeout(m_db, 2000);
    char* message = nullptr;
    if (sqlite3_exec(m_db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(m_db, kInventorySchema, nullptr, nullptr, &message) != SQLITE_OK) {
        error = path + ": cannot prepare the inventory table: " + (message ? message : sqlite3_errmsg(m_db));
        sqlite3_free(message);
        close();
        return false;
    }
    return true;
}

// Compiles the statement on first use and keeps it in slot for later calls. The reset is needed
// because SQLite refuses to bind to a statement that is still in the middle of a run.
sqlite3_stmt* InventoryStore::prepare(sqlite3_stmt*& slot, const char* sql)
{
    if (!slot && sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr) != SQLITE_OK) {
        fail("prepare");
        slot = nullptr;
        return nullptr;
    }
    sqlite3_reset(slot);
    sqlite3_clear_bindings(slot);
    return slot;
}

// For statements that yield no rows: even SQLITE_ROW counts as failure. A null from prepare may be
// passed straight in.
bool InventoryStore::step(sqlite3_stmt* statement, const char* what)
{
    if (!statement || sqlite3_step(statement) != SQLITE_DONE) {
        fail(what);
        return false;
    }
    return true;
}

void InventoryStore::rollback()
{
    // SQLite ends the transaction itself after some errors, such as a full disk; a ROLLBACK would
    // then fail and overwrite the first error text.
    if (m_db && !sqlite3_get_autocommit(m_db))
        step(prepare(m_rollback, "ROLLBACK"), "rollback");
}

// Runs on the store's own connection, so inside a held transaction it also sees changes not yet
// committed. After a failure inventory may hold only part of the rows.
bool InventoryStore::read(uint64_t user, std::vector<InventoryItem>& inventory)
{
    sqlite3_stmt* s =
        prepare(m_list, "SELECT name, amount, first, second, flag FROM inventory WHERE user_id = ?1 ORDER BY rowid");
    if (!s)
        return false;
    sqlite3_bind_int64(s, 1, toSql(user));
    inventory.clear();
    int r;
    while ((r = sqlite3_step(s)) == SQLITE_ROW) {
        InventoryItem item;
        // SQLite returns a null pointer for a blob of length zero.
        const void* name = sqlite3_column_blob(s, 0);
        item.name.assign(static_cast<const char*>(name ? name : ""), static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        item.amount = fromSql(sqlite3_column_int64(s, 1));
        item.first = static_cast<uint32_t>(sqlite3_column_int64(s, 2));
        item.second = static_cast<uint32_t>(sqlite3_column_int64(s, 3));
        item.flag = static_cast<uint8_t>(sqlite3_column_int64(s, 4));
        inventory.push_back(std::move(item));
    }
    if (r != SQLITE_DONE) {
        fail("read");
        return false;
    }
    return true;
}

void InventoryStore::settle(bool keep)
{
    if (!m_db || sqlite3_get_autocommit(m_db))
        return;
    // A failed commit is rolled back as well, so that no transaction stays open for the next
    // request to join.
    if (!keep || !step(prepare(m_commit, "COMMIT"), "commit"))
        rollback();
}

uint8_t InventoryStore::add(uint64_t user, const std::vector<InventoryItem>& items,
                            std::vector<InventoryItem>& inventory, bool hold)
{
    inventory.clear();
    if (!m_db) {
        m_lastError = "no database";
        return TxResultSqlError;
    }
    for (const InventoryItem& item : items)
        if (item.name.empty())
            return TxResultInvalidParameter;
    // SQLite does not nest BEGIN, so a held transaction is joined instead. IMMEDIATE takes the
    // write lock at once: no other connection can change an amount between the lookup and the
    // update below.
    const bool joined = hold && !sqlite3_get_autocommit(m_db);
    if (!joined && !step(prepare(m_begin, "BEGIN IMMEDIATE"), "begin"))
        return TxResultSqlError;
    // Items are applied in turn, each seeing the ones before it. With 10 held, the same name sent
    // with 5 and then 7 ends at 22, and a marker named twice in one request is refused at its
    // second mention.
    for (const InventoryItem& item : items) {
        sqlite3_stmt* find = prepare(m_find, "SELECT amount, first FROM inventory WHERE user_id = ?1 AND name = ?2");
        if (!find) {
            rollback();
            return TxResultSqlError;
        }
        sqlite3_bind_int64(find, 1, toSql(user));
        sqlite3_bind_blob(find, 2, item.name.data(), static_cast<int>(item.name.size()), SQLITE_TRANSIENT);
        const int r = sqlite3_step(find);
        if (r != SQLITE_ROW && r != SQLITE_DONE) {
            fail("find");
            rollback();
            return TxResultSqlError;
        }
        uint64_t amount = item.amount;
        // A row whose stored count is 0 does not block: amount 0 with count 3 is recorded on it,
        // and the next such item is refused.
        if (r == SQLITE_ROW && isMarker(item) && sqlite3_column_int64(find, 1) != 0) {
            // A marker is recorded once: whoever comes second (another
            // device of the same account, say) changes nothing.
            sqlite3_reset(find);
            rollback();
            return kResultAlreadyExists;
        }
        if (r == SQLITE_ROW) {
            const uint64_t held = fromSql(sqlite3_column_int64(find, 0));
            // Compares by subtraction because the sum itself would wrap. With 2^64 - 5 held,
            // adding 4 just reaches the maximum and passes, while adding 5 is refused.
            if (held > std::numeric_limits<uint64_t>::max() - item.amount) {
                rollback();
                return TxResultOverflow;
            }
            amount += held;
        } else {
            // Only a new name is counted against the limit, so a user with 200 items can still add
            // to those. Rows inserted earlier in this transaction count too.
            sqlite3_stmt* count = prepare(m_count, "SELECT COUNT(*) FROM inventory WHERE user_id = ?1");
            if (!count || (sqlite3_bind_int64(count, 1, toSql(user)), sqlite3_step(count)) != SQLITE_ROW) {
                fail("count");
                rollback();
                return TxResultSqlError;
            }
            const uint64_t held = static_cast<uint64_t>(sqlite3_column_int64(count, 0));
            sqlite3_reset(count);
            if (held >= kMaxItemsPerUser) {
                rollback();
                return kResultLimitReached;
            }
        }
        sqlite3_reset(find);
        // amount is already the total, so the update overwrites it rather than adding. Updating in
        // place keeps the rowid, and with it the item's position in the list; a REPLACE would move
        // it to the end.
        sqlite3_stmt* upsert =
            prepare(m_upsert, "INSERT INTO inventory (user_id, name, amount, first, second, flag)"
                              " VALUES (?1, ?2, ?3, ?4, ?5, ?6)"
                              " ON CONFLICT (user_id, name) DO UPDATE SET amount = excluded.amount,"
                              " first = excluded.first, second = excluded.second, flag = excluded.flag");
        if (!upsert) {
            rollback();
            return TxResultSqlError;
        }
        sqlite3_bind_int64(upsert, 1, toSql(user));
        sqlite3_bind_blob(upsert, 2, item.name.data(), static_cast<int>(item.name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(upsert, 3, toSql(amount));
        sqlite3_bind_int64(upsert, 4, item.first);
        sqlite3_bind_int64(upsert, 5, item.second);
        sqlite3_bind_int64(upsert, 6, item.flag);
        if (!step(upsert, "update")) {
            rollback();
            return TxResultSqlError;
        }
    }
    // The list is read before the commit, so a failed read can still undo the change. With hold
    // the commit is left to settle.
    if (!read(user, inventory) || (!hold && !step(prepare(m_commit, "COMMIT"), "commit"))) {
        rollback();
        inventory.clear();
        return TxResultSqlError;
    }
    return TxResultOk;
}

bool registerInventoryService(GameServer& server, const std::string& path, std::string& error)
{
    auto store = std::make_shared<InventoryStore>();
    if (!store->open(path, error))
        return false;
    ServiceHandler handler;
    handler.measure = [](std::string_view bytes) -> size_t {
        std::vector<InventoryItem> items;
        size_t used = 0;
        return decodeInventoryRequest(bytes, items, &used) ? used : std::string_view::npos;
    };
    // A repeat of an applied complex request is answered with the
    // inventory as it stands, so the client reads its claim as applied.
    handler.answersRepeats = true;
    handler.settle = [store](bool keep) { store->settle(keep); };
    handler.handle = [store](const ServiceRequest& request) {
        if (request.user == 0)
            return std::vector<ServiceReply>{{kResultNotSignedIn, {}}};
        std::vector<InventoryItem> items;
        // Decoded for a repeat too, so a malformed one gets the packet error and not the
        // inventory.
        if (!decodeInventoryRequest(request.body, items))
            return std::vector<ServiceReply>{{TxResultInvalidPacket, {}}};
        std::vector<InventoryItem> inventory;
        // Only reads: adding again would credit the amounts twice.
        if (request.repeat) {
            if (!store->read(request.user, inventory))
                return std::vector<ServiceReply>{{TxResultSqlError, {}}};
            return std::vector<ServiceReply>{{TxResultOk, encodeInventory(inventory)}};
        }
        const uint8_t result = store->add(request.user, items, inventory, request.held);
        if (result != TxResultOk) {
            // The error reply carries the unchanged inventory, so the client
            // keeps the server's code (an empty error body reads as short).
            if (result == TxResultSqlError || !store->read(request.user, inventory))
                return std::vector<ServiceReply>{{result, {}}};
            return std::vector<ServiceReply>{{result, encodeInventory(inventory)}};
        }
        return std::vector<ServiceReply>{{TxResultOk, encodeInventory(inventory)}};
    };
    server.setService('R', std::move(handler));
    return true;
}

} // namespace GameServerTool

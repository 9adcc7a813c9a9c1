/*
 * Stores accounts, their identities, transactions, answered requests and applied tokens in one
 * SQLite database. open() prepares the file and connection and runs the pending migrations, and
 * has to succeed before the other operations can work. Statements are compiled on first use by
 * prepare() and kept until close(). registerIdentity() and setDisabled() begin and commit a
 * transaction of their own, so they cannot be called between beginRequest() and commitRequest();
 * the single-statement writers join whatever transaction is open. SQLite errors end up in
 * m_lastError, and callers see only an Outcome or -1.
 */
#include "accountstore.h"

#include "crypto.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <ctime>
#include <limits>

namespace GameServerTool {

namespace {

// Each step brings the schema from version i to i + 1. Later steps add
// tables; a step is never changed once released.
const char* const kMigrations[] = {
    // 1: accounts and the identities (authentication type and id) they own.
    "CREATE TABLE accounts ("
    "  user_id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  name TEXT NOT NULL,"
    "  created INTEGER NOT NULL,"
    "  disabled INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE unique_ids ("
    "  auth_type INTEGER NOT NULL,"
    "  unique_id TEXT NOT NULL,"
    "  user_id INTEGER NOT NULL REFERENCES accounts(user_id),"
    "  PRIMARY KEY (auth_type, unique_id));"
    "CREATE INDEX unique_ids_by_user ON unique_ids(user_id);",
    // 2: transactions (their ids are this table's sequence) and the requests
    // answered in them.
    "CREATE TABLE transactions ("
    "  transaction_id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  started INTEGER NOT NULL,"
    "  finished INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE requests ("
    "  transaction_id INTEGER NOT NULL REFERENCES transactions(transaction_id),"
    "  service INTEGER NOT NULL,"
    "  result INTEGER NOT NULL,"
    "  answered INTEGER NOT NULL);"
    "CREATE INDEX requests_by_transaction ON requests(transaction_id);",
    // 3: what a device identity's password must prove (NULL for identities
    // registered before: the server's shared device password holds for them).
    "ALTER TABLE unique_ids ADD COLUMN secret TEXT;",
    // 4: the transaction tokens applied for each user (a request carrying
    // one of them again is not applied a second time).
    "CREATE TABLE applied_tokens ("
    "  user_id INTEGER NOT NULL,"
    "  token INTEGER NOT NULL,"
    "  applied INTEGER NOT NULL,"
    "  PRIMARY KEY (user_id, token));",
};

// The step count is also the newest version: with four steps, a file at version 0 runs entries 0
// to 3 and ends at version 4.
const int kSchemaVersion = static_cast<int>(sizeof kMigrations / sizeof kMigrations[0]);

} // namespace

int AccountStore::currentSchemaVersion()
{
    return kSchemaVersion;
}

AccountStore::~AccountStore()
{
    close();
}

// Can be called repeatedly, as finalizing a null statement does nothing. A new cached statement
// must be added to this list: sqlite3_close refuses to close a connection that still has
// unfinalized statements. The same goes for statements others prepared through database(), which
// they must finalize beforehand.
void AccountStore::close()
{
    for (sqlite3_stmt** s : {&m_findIdentity, &m_identitySecret, &m_insertAccount, &m_insertIdentity, &m_findAccount, &m_setDisabled,
                             &m_newTransaction, &m_finishTransaction, &m_recordRequest, &m_countRequests, &m_begin, &m_commit, &m_rollback,
                             &m_findToken, &m_addToken}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

// Takes the connection's most recent error text, so it has to be called before another statement
// runs and replaces it.
void AccountStore::fail(const char* what)
{
    m_lastError = std::string(what) + ": " + (m_db ? sqlite3_errmsg(m_db) : "no database");
}

// Runs one or more statements separated by semicolons and stops at the first that fails. A
// transaction begun in the same text then stays open, which is why open() follows a failed
// migration with a ROLLBACK.
bool AccountStore::exec(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        m_lastError = message ? message : "error";
        // SQLite allocated the message, so it must be released with SQLite's own function.
        sqlite3_free(message);
        return false;
    }
    return true;
}

// Compiles the text only while the slot is empty, so a slot must be used with the same SQL each
// time. The store keeps ownership of the result; callers reset it but never finalize it.
sqlite3_stmt* AccountStore::prepare(sqlite3_stmt*& slot, const char* sql)
{
    if (!slot && sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr) != SQLITE_OK) {
        fail("prepare");
        slot = nullptr;
        return nullptr;
    }
    // Brings a reused statement back to its start and drops the values of its last use; a
    // parameter not bound again would then read as NULL.
    sqlite3_reset(slot);
    sqlite3_clear_bindings(slot);
    return slot;
}

// IMMEDIATE takes the write lock at once, so a competing writer is waited for here and not halfway
// through the work. SQLite does not nest transactions: a second begin() before commit or rollback
// fails.
bool AccountStore::begin()
{
    sqlite3_stmt* s = prepare(m_begin, "BEGIN IMMEDIATE");
    if (!s || sqlite3_step(s) != SQLITE_DONE) {
        fail("begin");
        return false;
    }
    return true;
}

bool AccountStore::commit()
{
    sqlite3_stmt* s = prepare(m_commit, "COMMIT");
    if (!s || sqlite3_step(s) != SQLITE_DONE) {
        fail("commit");
        // A failed COMMIT can leave the transaction open, and the next begin() would then fail.
        // The error text has already been saved.
        rollback();
        return false;
    }
    return true;
}

// Needs an open connection. SQLite ends a transaction by itself after some errors, such as a full
// disk; autocommit is then on again and a ROLLBACK would only raise another error.
void AccountStore::rollback()
{
    if (sqlite3_get_autocommit(m_db))
        return;
    sqlite3_stmt* s = prepare(m_rollback, "ROLLBACK");
    if (s)
        sqlite3_step(s);
}

bool AccountStore::open(const std::string& path, std::string& error)
{
    // Opening an already open store drops the old connection and its statements first, since they
    // belong to the old file.
    close();
    m_path = path;
    // Made here so that it (and SQLite's companion files, which take its mode)
    // is private from the first byte.
    if (!makePrivateFile(path)) {
        error = path + ": cannot open the database";
        return false;
    }
    // There is no CREATE flag, so the file must already exist, as arranged above. NOMUTEX leaves
    // out SQLite's locking of the connection, so two threads must not use one store at the same
    // time.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails. It holds the error text,
        // so the message is built before close() releases it.
        error = path + ": " + (m_db ? sqlite3_errmsg(m_db) : "cannot open the database");
        close();
        return false;
    }
    // A statement that meets another connection's lock retries for up to 2000 ms before it fails.
    sqlite3_busy_timeout(m_db, 2000);
    sqlite3_extended_result_codes(m_db, 1);
    if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL") || !exec("PRAGMA foreign_keys=ON")) {
        error = path + ": " + m_lastError;
        close();
        return false;
    }
    int version = schemaVersion();
    if (version < 0) {
        error = path + ": " + m_lastError;
        close();
        return false;
    }
    // Checked before the loop, which would otherwise skip all steps and accept a layout this code
    // does not know.
    if (version > kSchemaVersion) {
        error = path + ": schema version " + std::to_string(version) + " is newer than this server's " +
                std::to_string(kSchemaVersion);
        close();
        return false;
    }
    // A new file reports version 0 and runs all steps. A file at version 2 runs entry 2, which
    // adds the secret column, becomes version 3, then runs entry 3.
    for (; version < kSchemaVersion; ++version) {
        const std::string step = std::string("BEGIN IMMEDIATE;") + kMigrations[version] +
                                 "PRAGMA user_version=" + std::to_string(version + 1) + ";COMMIT;";
        if (!exec(step.c_str())) {
            // Copied first because the ROLLBACK goes through exec() too and would overwrite
            // m_lastError if it failed.
            const std::string why = m_lastError;
            exec("ROLLBACK");
            error = path + ": migration to schema version " + std::to_string(version + 1) + " failed: " + why;
            close();
            return false;
        }
    }
    return true;
}

// Returns -1 on failure, which is distinct from the 0 of a new file. The statement is local and
// finalized here, not cached.
int AccountStore::schemaVersion()
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA user_version", -1, &s, nullptr) != SQLITE_OK) {
        fail("schema version");
        return -1;
    }
    int version = -1;
    if (sqlite3_step(s) == SQLITE_ROW)
        version = sqlite3_column_int(s, 0);
    else
        fail("schema version");
    sqlite3_finalize(s);
    return version;
}

// userId is written only when the outcome is Done.
AccountStore::Outcome AccountStore::findIdentity(int authType, const std::string& authId, uint64_t& userId)
{
    sqlite3_stmt* s = prepare(m_findIdentity, "SELECT user_id FROM unique_ids WHERE auth_type = ? AND unique_id = ?");
    if (!s)
        return Outcome::Failed;
    sqlite3_bind_int(s, 1, authType);
    // Bound as a blob, as registerIdentity() stores it. SQLite never treats a blob and a text
    // value as equal, so changing the binding in one place only would make existing identities
    // impossible to find.
    sqlite3_bind_blob(s, 2, authId.data(), static_cast<int>(authId.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(s);
    Outcome outcome = Outcome::Failed;
    if (rc == SQLITE_ROW) {
        userId = static_cast<uint64_t>(sqlite3_column_int64(s, 0));
        outcome = Outcome::Done;
    } else if (rc == SQLITE_DONE) {
        outcome = Outcome::NotFound;
    } else {
        fail("find identity");
    }
    // Ends the read; a SELECT left standing on its row would keep its read transaction open.
    sqlite3_reset(s);
    return outcome;
}

// An identity without a secret gives Done and an empty string, while NotFound and Failed also
// leave the string empty, so callers must look at the outcome.
AccountStore::Outcome AccountStore::identitySecret(int authType, const std::string& authId, std::string& secret)
{
    secret.clear();
    sqlite3_stmt* s =
        prepare(m_identitySecret, "SELECT secret FROM unique_ids WHERE auth_type = ? AND unique_id = ?");
    if (!s)
        return Outcome::Failed;
    sqlite3_bind_int(s, 1, authType);
    sqlite3_bind_blob(s, 2, authId.data(), static_cast<int>(authId.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(s);
    Outcome outcome = Outcome::Failed;
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(s, 0);
        // The length is asked for after the text, so it is the byte count of that text.
        if (text)
            secret.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        outcome = Outcome::Done;
    } else if (rc == SQLITE_DONE) {
        outcome = Outcome::NotFound;
    } else {
        fail("identity secret");
    }
    sqlite3_reset(s);
    return outcome;
}

// For an existing identity the given name and secret are ignored and userId is set to the stored
// account. Otherwise the account and its identity are inserted together or not at all.
AccountStore::Outcome AccountStore::registerIdentity(int authType, const std::string& authId, const std::string& name,
                                                     uint64_t& userId, const std::string& secret)
{
    if (!m_db || !begin())
        return Outcome::Failed;
    // The lookup happens under the write lock, so two connections registering the same identity
    // cannot both find it missing and create two accounts.
    const Outcome found = findIdentity(authType, authId, userId);
    if (found == Outcome::Done) {
        rollback();
        return Outcome::Existing;
    }
    if (found == Outcome::Failed) {
        rollback();
        return Outcome::Failed;
    }
    sqlite3_stmt* s = prepare(m_insertAccount, "INSERT INTO accounts (name, created) VALUES (?, ?)");
    if (!s) {
        rollback();
        return Outcome::Failed;
    }
    sqlite3_bind_text(s, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(std::time(nullptr)));
    if (sqlite3_step(s) != SQLITE_DONE) {
        fail("insert account");
        sqlite3_reset(s);
        rollback();
        return Outcome::Failed;
    }
    sqlite3_reset(s);
    // Must be read before the next insert, which gives unique_ids a new row and changes this
    // value.
    const sqlite3_int64 id = sqlite3_last_insert_rowid(m_db);
    s = prepare(m_insertIdentity,
                "INSERT INTO unique_ids (auth_type, unique_id, user_id, secret) VALUES (?, ?, ?, ?)");
    if (!s) {
        rollback();
        return Outcome::Failed;
    }
    sqlite3_bind_int(s, 1, authType);
    sqlite3_bind_blob(s, 2, authId.data(), static_cast<int>(authId.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 3, id);
    // An empty secret is stored as NULL, which identitySecret() reads back as empty.
    if (secret.empty())
        sqlite3_bind_null(s, 4);
    else
        sqlite3_bind_text(s, 4, secret.data(), static_cast<int>(secret.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(s) != SQLITE_DONE) {
        fail("insert identity");
        sqlite3_reset(s);
        rollback();
        return Outcome::Failed;
    }
    sqlite3_reset(s);
    if (!commit())
        return Outcome::Failed;
    // Set only after the commit, so a failed one does not hand out the id of an account that was
    // rolled back.
    userId = static_cast<uint64_t>(id);
    return Outcome::Done;
}

// A disabled account is still Done; the caller has to look at account.disabled. The account is
// filled in only when a row is found.
AccountStore::Outcome AccountStore::findAccount(uint64_t userId, Account& account)
{
    if (!m_db)
        return Outcome::Failed;
    // Ids start at 1 and SQLite integers are signed, so 0 or anything above 9223372036854775807
    // cannot be an account; the cast below would turn the latter negative.
    if (userId == 0 || userId > static_cast<uint64_t>(std::numeric_limits<sqlite3_int64>::max()))
        return Outcome::NotFound;
    sqlite3_stmt* s = prepare(m_findAccount, "SELECT name, disabled FROM accounts WHERE user_id = ?");
    if (!s)
        return Outcome::Failed;
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(userId));
    const int rc = sqlite3_step(s);
    Outcome outcome = Outcome::Failed;
    if (rc == SQLITE_ROW) {
        account.userId = userId;
        const unsigned char* text = sqlite3_column_text(s, 0);
        account.name.assign(text ? reinterpret_cast<const char*>(text) : "",
                            static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        account.disabled = sqlite3_column_int(s, 1) != 0;
        outcome = Outcome::Done;
    } else if (rc == SQLITE_DONE) {
        outcome = Outcome::NotFound;
    } else {
        fail("find account");
    }
    sqlite3_reset(s);
    return outcome;
}

AccountStore::Outcome AccountStore::setDisabled(uint64_t userId, bool disabled)
{
    if (!m_db)
        return Outcome::Failed;
    if (userId == 0 || userId > static_cast<uint64_t>(std::numeric_limits<sqlite3_int64>::max()))
        return Outcome::NotFound;
    if (!begin())
        return Outcome::Failed;
    sqlite3_stmt* s = prepare(m_setDisabled, "UPDATE accounts SET disabled = ? WHERE user_id = ?");
    if (!s) {
        rollback();
        return Outcome::Failed;
    }
    sqlite3_bind_int(s, 1, disabled ? 1 : 0);
    sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(userId));
    if (sqlite3_step(s) != SQLITE_DONE) {
        fail("set disabled");
        sqlite3_reset(s);
        rollback();
        return Outcome::Failed;
    }
    sqlite3_reset(s);
    // Counts the rows matched, even if the flag already had that value, so disabling an account
    // twice gives Done both times. Zero means no such user.
    const int changed = sqlite3_changes(m_db);
    if (!commit())
        return Outcome::Failed;
    return changed > 0 ? Outcome::Done : Outcome::NotFound;
}

// Outside a request the insert commits by itself. Inside one it belongs to that transaction, so a
// rollback removes the row and its id no longer stands for anything.
AccountStore::Outcome AccountStore::newTransaction(uint64_t& id)
{
    if (!m_db)
        return Outcome::Failed;
    sqlite3_stmt* s = prepare(m_newTransaction, "INSERT INTO transactions (started) VALUES (?)");
    if (!s)
        return Outcome::Failed;
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(std::time(nullptr)));
    const int rc = sqlite3_step(s);
    // Resetting before the result is tested ends the statement on both paths; the error text of
    // the failed step remains available to fail().
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) {
        fail("new transaction");
        return Outcome::Failed;
    }
    id = static_cast<uint64_t>(sqlite3_last_insert_rowid(m_db));
    return Outcome::Done;
}

// Finishing a transaction a second time still matches its row and gives Done; NotFound means the
// id has no row.
AccountStore::Outcome AccountStore::finishTransaction(uint64_t id)
{
    if (!m_db)
        return Outcome::Failed;
    if (id == 0 || id > static_cast<uint64_t>(std::numeric_limits<sqlite3_int64>::max()))
        return Outcome::NotFound;
    sqlite3_stmt* s = prepare(m_finishTransaction, "UPDATE transactions SET finished = 1 WHERE transaction_id = ?");
    if (!s)
        return Outcome::Failed;
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(id));
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) {
        fail("finish transaction");
        return Outcome::Failed;
    }
    return sqlite3_changes(m_db) > 0 ? Outcome::Done : Outcome::NotFound;
}

// The foreign key makes this insert fail when the transaction id has no row in transactions.
AccountStore::Outcome AccountStore::recordRequest(uint64_t transactionId, int service, int result)
{
    if (!m_db)
        return Outcome::Failed;
    sqlite3_stmt* s =
        prepare(m_recordRequest, "INSERT INTO requests (transaction_id, service, result, answered) VALUES (?, ?, ?, ?)");
    if (!s)
        return Outcome::Failed;
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(transactionId));
    sqlite3_bind_int(s, 2, service);
    sqlite3_bind_int(s, 3, result);
    sqlite3_bind_int64(s, 4, static_cast<sqlite3_int64>(std::time(nullptr)));
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) {
        fail("record request");
        return Outcome::Failed;
    }
    return Outcome::Done;
}

// An unknown transaction gives 0, the same as one without requests.
int AccountStore::recordedRequests(uint64_t transactionId)
{
    if (!m_db)
        return -1;
    sqlite3_stmt* s = prepare(m_countRequests, "SELECT COUNT(*) FROM requests WHERE transaction_id = ?");
    if (!s)
        return -1;
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(transactionId));
    int count = -1;
    if (sqlite3_step(s) == SQLITE_ROW)
        count = sqlite3_column_int(s, 0);
    else
        fail("count requests");
    sqlite3_reset(s);
    return count;
}

// Only reads; call addAppliedToken() to note the token.
AccountStore::Outcome AccountStore::findAppliedToken(uint64_t userId, uint64_t token)
{
    if (!m_db)
        return Outcome::Failed;
    sqlite3_stmt* s = prepare(m_findToken, "SELECT 1 FROM applied_tokens WHERE user_id = ? AND token = ?");
    if (!s)
        return Outcome::Failed;
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(userId));
    // A token above the signed range becomes negative, but addAppliedToken() casts the same way,
    // so the two still match: 18446744073709551615 is stored and looked up as -1.
    sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(token));
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc == SQLITE_ROW)
        return Outcome::Existing;
    if (rc == SQLITE_DONE)
        return Outcome::NotFound;
    fail("find token");
    return Outcome::Failed;
}

// A repeated pair is ignored, keeps its first time and still gives Done. To learn whether a token
// is new, ask findAppliedToken() first, in the same request transaction.
AccountStore::Outcome AccountStore::addAppliedToken(uint64_t userId, uint64_t token)
{
    if (!m_db)
        return Outcome::Failed;
    sqlite3_stmt* s =
        prepare(m_addToken, "INSERT OR IGNORE INTO applied_tokens (user_id, token, applied) VALUES (?, ?, ?)");
    if (!s)
        return Outcome::Failed;
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(userId));
    sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(token));
    sqlite3_bind_int64(s, 3, static_cast<sqlite3_int64>(std::time(nullptr)));
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) {
        fail("add token");
        return Outcome::Failed;
    }
    return Outcome::Done;
}

} // namespace GameServerTool

/*
 * Prepares SQL statements on demand and keeps them for reuse, with helpers for creating tables,
 * reading blobs and stamping rows. A StatementSet serves one connection: get prepares a slot on
 * its first use with the connection given then, and later calls return the same statement. The set
 * must be destroyed before that connection is closed.
 */
#include "statementset.h"

#include <sqlite3.h>

#include <chrono>

namespace GameServerTool {

StatementSet::StatementSet(const char* const* sql, size_t count) : m_sql(sql), m_statements(count, nullptr) {}

StatementSet::~StatementSet()
{
    // Slots never used are still null, which sqlite3_finalize accepts.
    for (sqlite3_stmt*& s : m_statements) {
        sqlite3_finalize(s);
        s = nullptr;
    }
}

sqlite3_stmt* StatementSet::get(sqlite3* db, size_t index, std::string& error)
{
    if (!db || index >= m_statements.size())
        return nullptr;
    sqlite3_stmt*& slot = m_statements[index];
    if (!slot && sqlite3_prepare_v3(db, m_sql[index], -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr) != SQLITE_OK) {
        error = std::string("prepare: ") + sqlite3_errmsg(db);
        slot = nullptr;
        return nullptr;
    }
    // A reset alone keeps the old bindings. Clearing them makes each parameter the caller leaves
    // out NULL.
    sqlite3_reset(slot);
    sqlite3_clear_bindings(slot);
    return slot;
}

bool createServiceTables(sqlite3* db, const char* schema, const char* who, std::string& error)
{
    if (!db) {
        error = std::string(who) + ": the account database is not open";
        return false;
    }
    // COMMIT is joined directly to the schema, so the schema must end with a semicolon.
    const std::string script = std::string("BEGIN IMMEDIATE;") + schema + "COMMIT;";
    char* message = nullptr;
    if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        error = std::string(who) + ": making the tables failed: " + (message ? message : "error");
        sqlite3_free(message);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

std::string_view columnBytes(sqlite3_stmt* s, int column)
{
    // The view points into SQLite's memory and ends with the next step, reset or finalize of the
    // statement.
    const void* p = sqlite3_column_blob(s, column);
    const int n = sqlite3_column_bytes(s, column);
    return p && n > 0 ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view();
}

int64_t systemMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace GameServerTool

#pragma once
// What the services on the account database share: their tables made by a
// schema script, their prepared statements, made on first use and kept, the
// reading of blob columns and the clock their rows are stamped with.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace GameServerTool {

class StatementSet {
public:
    // The texts stay the caller's (static tables).
    StatementSet(const char* const* sql, size_t count);
    ~StatementSet();
    StatementSet(const StatementSet&) = delete;
    StatementSet& operator=(const StatementSet&) = delete;

    // The statement, reset and without bindings; null, with the reason in
    // error, when it cannot be prepared (or there is no database).
    sqlite3_stmt* get(sqlite3* db, size_t index, std::string& error);

private:
    const char* const* m_sql;
    std::vector<sqlite3_stmt*> m_statements;
};

// Runs the schema script in one transaction. False, with "<who>: ..." in
// error, when the database is not open or the script fails.
bool createServiceTables(sqlite3* db, const char* schema, const char* who, std::string& error);

// The bytes of a blob column of the statement's current row; empty for a
// null or empty blob.
std::string_view columnBytes(sqlite3_stmt* s, int column);

// Microseconds since 1970 by the system clock.
int64_t systemMicroseconds();

} // namespace GameServerTool

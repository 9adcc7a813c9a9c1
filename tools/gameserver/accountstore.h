#pragma once
// The server's accounts in SQLite: one connection per thread (each thread
// opens its own store on the same file), WAL, prepared statements only, and
// a schema version (SQLite's user_version) brought up to date by the
// migrations in order. Every change is one transaction, committed before the
// caller answers the client.
#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace GameServerTool {

class AccountStore {
public:
    // The schema version this build writes.
    static int currentSchemaVersion();

    AccountStore() = default;
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // Opens (creating the file with mode 0600) and migrates. A database of a
    // newer schema than this build knows is refused. False with the reason
    // (naming the file) in error.
    bool open(const std::string& path, std::string& error);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    int schemaVersion();

    struct Account {
        uint64_t userId = 0;
        std::string name;
        bool disabled = false;
    };

    enum class Outcome { Done, Existing, NotFound, Failed };

    // Finds the account that owns the identity (authentication type and id),
    // or creates one with the name, the identity keeping the secret (none
    // when empty): Existing or Done, userId set.
    Outcome registerIdentity(int authType, const std::string& authId, const std::string& name, uint64_t& userId,
                             const std::string& secret = std::string());
    // The secret kept with the identity (empty when it has none): Done,
    // NotFound or Failed.
    Outcome identitySecret(int authType, const std::string& authId, std::string& secret);
    // Done with the account, NotFound, or Failed.
    Outcome findAccount(uint64_t userId, Account& account);
    Outcome findIdentity(int authType, const std::string& authId, uint64_t& userId);
    // Done, NotFound or Failed.
    Outcome setDisabled(uint64_t userId, bool disabled);
    // A new transaction id from the database's sequence (never 0, never
    // handed out twice, also across restarts): Done or Failed.
    Outcome newTransaction(uint64_t& id);
    // Marks the transaction finished: Done, NotFound or Failed.
    Outcome finishTransaction(uint64_t id);

    // One request's changes form one SQLite transaction: beginRequest, the
    // changes (recordRequest among them), then commitRequest before the
    // reply goes out; rollbackRequest drops them all.
    bool beginRequest() { return m_db && begin(); }
    bool commitRequest() { return commit(); }
    void rollbackRequest() { rollback(); }
    // Notes a request the server answered (inside a request's transaction).
    Outcome recordRequest(uint64_t transactionId, int service, int result);
    // How many requests of the transaction are recorded; -1 on failure.
    int recordedRequests(uint64_t transactionId);
    // Whether the user's transaction token was applied: Existing, NotFound
    // or Failed; and noting it applied (inside a request's transaction).
    Outcome findAppliedToken(uint64_t userId, uint64_t token);
    Outcome addAppliedToken(uint64_t userId, uint64_t token);

    // The open connection, for services that keep their own tables in the
    // same database (their changes join the request's transaction).
    sqlite3* database() const { return m_db; }

    // The last SQLite error text (for log lines; holds no request data).
    const std::string& lastError() const { return m_lastError; }

private:
    bool exec(const char* sql);
    sqlite3_stmt* prepare(sqlite3_stmt*& slot, const char* sql);
    bool begin();
    bool commit();
    void rollback();
    void fail(const char* what);

    sqlite3* m_db = nullptr;
    std::string m_path;
    std::string m_lastError;
    sqlite3_stmt* m_findIdentity = nullptr;
    sqlite3_stmt* m_identitySecret = nullptr;
    sqlite3_stmt* m_insertAccount = nullptr;
    sqlite3_stmt* m_insertIdentity = nullptr;
    sqlite3_stmt* m_findAccount = nullptr;
    sqlite3_stmt* m_setDisabled = nullptr;
    sqlite3_stmt* m_newTransaction = nullptr;
    sqlite3_stmt* m_finishTransaction = nullptr;
    sqlite3_stmt* m_recordRequest = nullptr;
    sqlite3_stmt* m_countRequests = nullptr;
    sqlite3_stmt* m_findToken = nullptr;
    sqlite3_stmt* m_addToken = nullptr;
    sqlite3_stmt* m_begin = nullptr;
    sqlite3_stmt* m_commit = nullptr;
    sqlite3_stmt* m_rollback = nullptr;
};

} // namespace GameServerTool

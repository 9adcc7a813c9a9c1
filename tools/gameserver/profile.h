#pragma once
// The profile service (letter 'P' of the transaction channel): profile
// integers, storage slots, extra data, user names, unique ids, web tokens
// and the deletion of an account's private data, in the account database
// beside the accounts. What each sub-command answers: tools/gameserver/
// README.md.
//
// Requests (after the service letter; integers big-endian): u8 9, u8 sub,
// then by sub-command
//   0  profile request   s1 name, u8 count, items (u8 flag, u8 operation,
//                        z key, u8 type, z value, z lower, z upper,
//                        u8 overflow handling)
//   1  update storage    u64 user id, u8 slot (the blob is the upload)
//   2  read storage      u64 user id, u8 slot
//   3  set extra data    u16 n, n bytes
//   4  get extra data    nothing
//   5  set user name     s1 name
//   6  set unique id     u8 type, s2 id, u8 flag
//   9  user by unique id u8 type, s2 id text
//   12 unique id list    nothing
//   21 web token         u8 type, s1 user text
//   22 delete data       u8 type, s1 user text
// Every request is read against the bytes it has; a refused request changes
// nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "server.h"
#include "statementset.h"

struct sqlite3_stmt;

namespace GameServerTool {

class AccountStore;

// The most bytes one storage slot keeps (checked before anything is stored).
constexpr size_t kMaxStorageSlotBytes = 1u << 20;
// Seconds a web token stays valid.
constexpr int64_t kWebTokenSeconds = 300;

class ProfileService {
public:
    explicit ProfileService(AccountStore& store);
    ~ProfileService();
    ProfileService(const ProfileService&) = delete;
    ProfileService& operator=(const ProfileService&) = delete;

    // Creates the tables when they are missing (the store is open).
    bool open(std::string& error);

    static size_t measure(std::string_view bytes);
    // One request of the link's signed-in user (0: nobody signed in).
    // A repeat (of a complex request whose transaction token was applied)
    // reads: a profile request answers the keys' current values, and a
    // request that would change something is answered without a change.
    ServiceReply handle(uint64_t user, std::string_view body, std::string_view upload, bool repeat = false);
    ServiceHandler handler();

    // Microseconds since 1970 (tests set a clock of their own).
    void setClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }
    void setLog(LogFunction log) { m_log = std::move(log); }
    const std::string& lastError() const { return m_lastError; }

    // Whether a web token for the user is valid now (tests).
    bool tokenValid(std::string_view token, uint64_t& user);

private:
    enum class Query : int;
    sqlite3_stmt* statement(Query which);
    ServiceReply sqlFailure(const char* what);

    ServiceReply profileRequest(uint64_t user, std::string_view body, bool readOnly = false);
    ServiceReply updateStorage(uint64_t user, std::string_view body, std::string_view upload);
    ServiceReply readStorage(uint64_t user, std::string_view body);
    ServiceReply setExtraData(uint64_t user, std::string_view body);
    ServiceReply getExtraData(uint64_t user, std::string_view body);
    ServiceReply setUserName(uint64_t user, std::string_view body);
    ServiceReply setUniqueId(uint64_t user, std::string_view body);
    ServiceReply userByUniqueId(uint64_t user, std::string_view body);
    ServiceReply uniqueIdList(uint64_t user, std::string_view body);
    ServiceReply webToken(uint64_t user, std::string_view body);
    ServiceReply deletePrivateData(uint64_t user, std::string_view body);

    // 0 found, 66 when no account owns the identity, 6 on failure.
    uint8_t findIdentity(uint8_t type, std::string_view id, uint64_t& user);
    bool readInteger(uint64_t user, const std::string& key, int64_t& value);

    AccountStore& m_store;
    std::function<int64_t()> m_clock;
    LogFunction m_log;
    std::string m_lastError;
    StatementSet m_statements;
};

// The id a format-0 lookup wraps ({"Common":"<id>"}, the id a JSON string)
// back out; other text as it is.
std::string unwrapCommonId(std::string_view text);
// The form a game-centre identity is tied in: {"Common":"<id>"}, the id
// escaped as a JSON string the way the client writes it.
std::string wrapCommonId(std::string_view id);

} // namespace GameServerTool

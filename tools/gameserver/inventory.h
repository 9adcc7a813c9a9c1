#pragma once
// The inventory service 'R' of the transaction channel: each signed-in user
// has a list of named items in SQLite (a database file of its own, prepared
// statements with bound parameters only). A request's items have their
// amounts added to the user's (new names are appended); the two integers and
// the flag take the request's values. An item of amount 0 with a count (the
// first integer) other than 0 is a marker (a reward's claim, say): it is
// recorded once, and a request naming a marker the user already holds with
// a count other than 0 is refused whole (36), so that a claim sent together
// with its credit in one complex request is granted at most once however
// many devices send it. The reply is the user's whole inventory after the
// change. A request that cannot be applied changes nothing; its error reply
// carries the inventory as it stands.
//
// Request body (after the service letter): u8 1, u8 5, u8 count, then count
// items: s1 name, u64 amount, u32, u32, u8 flag, u8 overflow result.
// Reply: u8 count, then the items in the same form (overflow result 0).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server.h"

struct sqlite3;
struct sqlite3_stmt;

namespace GameServerTool {

struct InventoryItem {
    std::string name;
    uint64_t amount = 0;
    uint32_t first = 0;
    uint32_t second = 0;
    uint8_t flag = 0;
    uint8_t overflow = 0;
};

class InventoryStore {
public:
    // A user holds at most this many different items, so that the whole
    // inventory always fits one reply.
    static constexpr size_t kMaxItemsPerUser = 200;

    InventoryStore() = default;
    ~InventoryStore();
    InventoryStore(const InventoryStore&) = delete;
    InventoryStore& operator=(const InventoryStore&) = delete;

    // Opens (creating the file with mode 0600). False with the reason,
    // naming the file, in error.
    bool open(const std::string& path, std::string& error);
    void close();

    // Adds the items to the user's inventory in one SQLite transaction and
    // reads the result: a transaction result code (0, 10 for an empty name,
    // 11 for an amount past the u64 range, 30 for too many different items,
    // 36 for a marker already held, 6 for a database failure), nothing
    // changed unless 0.
    // With hold, the change stays open (a transaction already held is
    // joined) until settle: a complex request applied whole or not at all.
    uint8_t add(uint64_t user, const std::vector<InventoryItem>& items, std::vector<InventoryItem>& inventory,
                bool hold = false);
    // Commits (keep) or drops the held change; nothing held: nothing to do.
    void settle(bool keep);

    // The user's inventory as it stands; false on a database failure.
    bool read(uint64_t user, std::vector<InventoryItem>& inventory);

    const std::string& lastError() const { return m_lastError; }

private:
    sqlite3_stmt* prepare(sqlite3_stmt*& slot, const char* sql);
    bool step(sqlite3_stmt* statement, const char* what);
    void fail(const char* what);
    void rollback();

    sqlite3* m_db = nullptr;
    std::string m_lastError;
    sqlite3_stmt* m_find = nullptr;
    sqlite3_stmt* m_count = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_list = nullptr;
    sqlite3_stmt* m_begin = nullptr;
    sqlite3_stmt* m_commit = nullptr;
    sqlite3_stmt* m_rollback = nullptr;
};

// Amount 0 and a count other than 0: recorded once per user and name.
bool isMarker(const InventoryItem& item);

// The request and reply bodies (tests build them too).
bool decodeInventoryRequest(std::string_view body, std::vector<InventoryItem>& items, size_t* used = nullptr);
std::string encodeInventory(const std::vector<InventoryItem>& items);

// Opens the store at path and serves 'R' with it on the server.
bool registerInventoryService(GameServer& server, const std::string& path, std::string& error);

} // namespace GameServerTool

/*
 * Answers the account profile requests: counters, storage slots, extra data, names, identities,
 * web tokens and the deletion of an account. ServiceHandler first calls measure for a request's
 * length; handle then checks the complete body and the signed-in user, and passes the fields to
 * one method per sub-command. Both rely on skipFields, so the later methods read their fields
 * again without testing each read. They share the store's database, the prepared statements
 * reached by index, and m_lastError, which holds the reason of a failure until the handler logs
 * it. The tables made by open must exist before requests arrive.
 */
#include "profile.h"

#include <openssl/evp.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <set>

#include "accountstore.h"
#include "statementset.h"
#include "base/bigtime.h"
#include "crypto.h"

namespace GameServerTool {

namespace {

// The first byte of a request; handle refuses a body that starts with another value.
constexpr uint8_t kProfileTag = 9;
// Answers a user who claims an identity that another account holds.
constexpr uint8_t kResultAlreadyOwned = 64;
// What findIdentity returns when no row matches. For setUniqueId this is the good case, since the
// identity is still free.
constexpr uint8_t kResultNotRegistered = 66;
// Item and identity counts travel in one byte, so a reply cannot announce more than 255 entries.
constexpr size_t kMaxItems = 255;
// Random bytes per web token; written as hex they make a text of 64 digits.
constexpr size_t kTokenBytes = 32;
// Seconds from 1 January of year 1 to 1 January 1970 (the engine's big
// time counts from the former).
constexpr int64_t kEpochSeconds = 62135596800;

// The second byte of a request. These are wire values, so they must keep their numbers. A new one
// needs a case in skipFields, which finds its length, and one in handle, which runs it; without
// the first it is answered as an unknown operation.
enum Sub : uint8_t {
    SubProfile = 0,
    SubUpdateStorage = 1,
    SubReadStorage = 2,
    SubSetExtraData = 3,
    SubGetExtraData = 4,
    SubSetUserName = 5,
    SubSetUniqueId = 6,
    SubUserByUniqueId = 9,
    SubUniqueIdList = 12,
    SubWebToken = 21,
    SubDeletePrivateData = 22,
};

// Beside the accounts they belong to; the deletion of an account's private
// data removes its rows from each.
const char kProfileSchema[] =
    "CREATE TABLE IF NOT EXISTS profile_values ("
    "  user_id INTEGER NOT NULL REFERENCES accounts(user_id),"
    "  key BLOB NOT NULL,"
    "  value INTEGER NOT NULL,"
    "  PRIMARY KEY (user_id, key)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS storage_slots ("
    "  user_id INTEGER NOT NULL REFERENCES accounts(user_id),"
    "  slot INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  stored_at INTEGER NOT NULL," // engine big time
    "  PRIMARY KEY (user_id, slot)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS extra_data ("
    "  user_id INTEGER PRIMARY KEY REFERENCES accounts(user_id),"
    "  data BLOB NOT NULL);"
    // Only the SHA-256 of a token is kept.
    "CREATE TABLE IF NOT EXISTS web_tokens ("
    "  token_hash BLOB PRIMARY KEY,"
    "  user_id INTEGER NOT NULL REFERENCES accounts(user_id),"
    "  expires INTEGER NOT NULL);"; // microseconds since 1970

// In the order of ProfileService::Query.
const char* const kProfileStatements[] = {
    "SELECT value FROM profile_values WHERE user_id = ?1 AND key = ?2",
    "INSERT INTO profile_values (user_id, key, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (user_id, key) DO UPDATE SET value = excluded.value",
    "INSERT INTO storage_slots (user_id, slot, data, stored_at) VALUES (?1, ?2, ?3, ?4)"
    " ON CONFLICT (user_id, slot) DO UPDATE SET data = excluded.data, stored_at = excluded.stored_at",
    "SELECT data, stored_at FROM storage_slots WHERE user_id = ?1 AND slot = ?2",
    "INSERT INTO extra_data (user_id, data) VALUES (?1, ?2)"
    " ON CONFLICT (user_id) DO UPDATE SET data = excluded.data",
    "SELECT data FROM extra_data WHERE user_id = ?1",
    "UPDATE accounts SET name = ?2 WHERE user_id = ?1",
    "SELECT user_id FROM unique_ids WHERE auth_type = ?1 AND unique_id = ?2",
    "INSERT INTO unique_ids (auth_type, unique_id, user_id) VALUES (?1, ?2, ?3)",
    "SELECT auth_type, unique_id FROM unique_ids WHERE user_id = ?1 ORDER BY auth_type, unique_id",
    "SELECT name FROM accounts WHERE user_id = ?1",
    "DELETE FROM web_tokens WHERE expires <= ?1",
    "INSERT INTO web_tokens (token_hash, user_id, expires) VALUES (?1, ?2, ?3)",
    "SELECT user_id FROM web_tokens WHERE token_hash = ?1 AND expires > ?2",
    // The deletion, children first.
    "DELETE FROM profile_values WHERE user_id = ?1",
    "DELETE FROM storage_slots WHERE user_id = ?1",
    "DELETE FROM extra_data WHERE user_id = ?1",
    "DELETE FROM web_tokens WHERE user_id = ?1",
    "DELETE FROM friends WHERE user_id = ?1 OR friend_id = ?1",
    "DELETE FROM scores WHERE user_id = ?1",
    "DELETE FROM unique_ids WHERE user_id = ?1",
    "DELETE FROM accounts WHERE user_id = ?1",
};

constexpr size_t kProfileStatementCount = sizeof kProfileStatements / sizeof kProfileStatements[0];
// The index of the first DELETE run by deletePrivateData, which runs from here to the end of the
// array. The 14 statements before it, 0 to 13, have names in ProfileService::Query. A statement
// added among those moves this number up by one.
constexpr int kFirstDeletion = 14;

using Replies::error;

ServiceReply ok(std::string body = {})
{
    return ServiceReply{TxResultOk, std::move(body)};
}

// SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary such as the result of sha256 may
// be bound even though it is gone before the step.
void bindBytes(sqlite3_stmt* s, int index, std::string_view bytes)
{
    sqlite3_bind_blob(s, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

// A zero-terminated text.
bool readZ(ByteReader& r, std::string_view& text)
{
    std::string_view rest;
    const size_t left = r.left();
    // The search runs on a copy of the reader, so r has not moved when no zero byte is found.
    ByteReader probe = r;
    if (!probe.raw(left, rest))
        return false;
    const size_t end = rest.find('\0');
    if (end == std::string_view::npos)
        return false;
    // For the bytes "ab", 0, "c" the zero is found at 2: text becomes "ab", the zero is read
    // separately, and r stands at "c".
    r.raw(end, text);
    std::string_view zero;
    return r.raw(1, zero);
}

// A whole decimal integer (an optional minus sign and digits, nothing else).
bool parseDecimal(std::string_view text, int64_t& value)
{
    if (text.empty() || text.front() == '+')
        return false;
    // Success needs the parse to end exactly at the end of the text: "-5" gives -5, while "5x"
    // stops early and fails. A number outside the 64-bit range fails through ec.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Gives the 32 raw digest bytes, not hex digits; an empty string means that the digest could not
// be computed.
std::string sha256(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        return std::string();
    return std::string(reinterpret_cast<const char*>(digest), size);
}

// One change of a profile request. Operation 0 reads the value, 1 sets it and 2 adds to it.
// Handling 0 means no bounds, 1 limits the result to the bounds and 2 refuses a result outside
// them. lower and upper are filled only when handling is not 0.
struct Item {
    uint8_t flag = 0;
    uint8_t operation = 0;
    std::string key;
    int64_t value = 0;
    int64_t lower = 0;
    int64_t upper = 0;
    uint8_t handling = 0;
};

// Short means that the bytes end before the fields do, so the request has no known length.
// BadValue means that the fields are complete but their contents are not acceptable.
enum class ParsedFields { Ok, Short, BadValue, UnknownSub };

ParsedFields parseItems(ByteReader& r, std::vector<Item>& items)
{
    std::string name;
    uint8_t count = 0;
    if (!r.s1(name) || !r.u8(count))
        return ParsedFields::Short;
    // A bad value is only noted, not returned at once, because the remaining items must still be
    // read to find where the request ends.
    bool bad = false;
    for (unsigned i = 0; i < count; ++i) {
        Item item;
        uint8_t type = 0;
        std::string_view key, value, lower, upper;
        if (!r.u8(item.flag) || !r.u8(item.operation) || !readZ(r, key) || !r.u8(type) || !readZ(r, value) ||
            !readZ(r, lower) || !readZ(r, upper) || !r.u8(item.handling))
            return ParsedFields::Short;
        item.key = std::string(key);
        // Bounds must match the handling. With handling 1 or 2 both must be numbers and the lower
        // one not above the upper; with handling 0 both texts must be empty, so "0" as a lower
        // bound is then a bad value.
        const bool bounded = item.handling != 0;
        if (type != 0 || item.operation > 2 || item.handling > 2 || key.empty() || !parseDecimal(value, item.value) ||
            (bounded && (!parseDecimal(lower, item.lower) || !parseDecimal(upper, item.upper) ||
                         item.lower > item.upper)) ||
            (!bounded && (!lower.empty() || !upper.empty())))
            bad = true;
        items.push_back(std::move(item));
    }
    return bad ? ParsedFields::BadValue : ParsedFields::Ok;
}

// Reads one request's fields after u8 9 and the sub-command, so that its
// length is known; the values are checked by the handlers.
ParsedFields skipFields(ByteReader& r, uint8_t sub)
{
    uint64_t u64 = 0;
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    std::string text;
    std::string_view view;
    // Each case reads in the same order and with the same types as the method that later handles
    // the sub-command. The two must be changed together, because those methods do not test their
    // reads.
    switch (sub) {
    case SubProfile: {
        std::vector<Item> items;
        const ParsedFields p = parseItems(r, items);
        // Bad values still have a known length, so they pass here; profileRequest parses the items
        // again and answers TxResultInvalidParameter. Only missing bytes count as a broken packet.
        return p == ParsedFields::BadValue ? ParsedFields::Ok : p;
    }
    case SubUpdateStorage:
    case SubReadStorage:
        return r.u64(u64) && r.u8(u8) ? ParsedFields::Ok : ParsedFields::Short;
    case SubSetExtraData:
        // The length is read first and then decides how many bytes must follow; && keeps that
        // order and stops at the first failure.
        return r.u16(u16) && r.raw(u16, view) ? ParsedFields::Ok : ParsedFields::Short;
    case SubGetExtraData:
    case SubUniqueIdList:
        return ParsedFields::Ok;
    case SubSetUserName:
        return r.s1(text) ? ParsedFields::Ok : ParsedFields::Short;
    case SubSetUniqueId:
        return r.u8(u8) && r.s2(text) && r.u8(u8) ? ParsedFields::Ok : ParsedFields::Short;
    case SubUserByUniqueId:
        return r.u8(u8) && r.s2(text) ? ParsedFields::Ok : ParsedFields::Short;
    case SubWebToken:
    case SubDeletePrivateData:
        // The identity's text is read with s1 here but with s2 in the two identity requests above,
        // so these cases cannot be merged.
        return r.u8(u8) && r.s1(text) ? ParsedFields::Ok : ParsedFields::Short;
    default:
        return ParsedFields::UnknownSub;
    }
}

} // namespace

// Each value is used as an index into kProfileStatements. FindToken is 13, and the deletion
// statements that follow it have no names here because they are run by number.
enum class ProfileService::Query : int {
    ReadValue,
    WriteValue,
    WriteSlot,
    ReadSlot,
    WriteExtra,
    ReadExtra,
    SetName,
    FindIdentity,
    AddIdentity,
    ListIdentities,
    AccountName,
    ExpireTokens,
    AddToken,
    FindToken,
};

// Builds the JSON object {"Common":"<id>"}, escaping what a JSON string may not hold as it is;
// unwrapCommonId turns it back. The id a"b becomes {"Common":"a\"b"}. Bytes from 0x80 up are
// copied unchanged.
std::string wrapCommonId(std::string_view id)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "{\"Common\":\"";
    for (const char ch : id) {
        // Without the cast, a byte from 0x80 up would be negative where char is signed, and would
        // pass the test for control characters below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\b': out += "\\b"; continue;
        case '\f': out += "\\f"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        default: break;
        }
        if (c < 0x20) {
            out += "\\u00";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(ch);
        }
    }
    out += "\"}";
    return out;
}

// Returns the id inside the object that wrapCommonId builds. Any text not in exactly that form,
// for example with a space after the colon, comes back whole, so plain ids can be passed as well.
std::string unwrapCommonId(std::string_view text)
{
    constexpr std::string_view head = "{\"Common\":\"";
    constexpr std::string_view tail = "\"}";
    // The length test keeps head and tail from sharing a quote. The 12 characters {"Common":"}
    // match both the 11 of the head and the 2 of the tail, and the subtraction for inner would
    // then wrap below zero.
    if (text.size() < head.size() + tail.size() || text.substr(0, head.size()) != head ||
        text.substr(text.size() - tail.size()) != tail)
        return std::string(text);
    const std::string_view inner = text.substr(head.size(), text.size() - head.size() - tail.size());
    std::string out;
    for (size_t i = 0; i < inner.size(); ++i) {
        const char c = inner[i];
        if (c == '"')
            return std::string(text); // not one JSON string
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        // A backslash as the last inner character escapes the quote taken for the closing one, so
        // the string does not end there and the text is returned as it came.
        if (++i >= inner.size())
            return std::string(text);
        switch (inner[i]) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
            unsigned code = 0;
            if (i + 4 >= inner.size())
                return std::string(text);
            const auto [end, ec] = std::from_chars(inner.data() + i + 1, inner.data() + i + 5, code, 16);
            if (ec != std::errc() || end != inner.data() + i + 5 || code > 0x7F)
                return std::string(text); // ids are ASCII where escaped
            out.push_back(static_cast<char>(code));
            i += 4;
            break;
        }
        default:
            return std::string(text);
        }
    }
    return out;
}

ProfileService::ProfileService(AccountStore& store)
    : m_store(store), m_clock(systemMicroseconds), m_statements(kProfileStatements, kProfileStatementCount)
{
}

ProfileService::~ProfileService() = default;

// Call this before the first request, since the statements name these tables. Calling it again
// keeps existing tables, because the schema creates only absent ones. The statements also use
// accounts, unique_ids, friends and scores, which this schema does not create.
bool ProfileService::open(std::string& error)
{
    return createServiceTables(m_store.database(), kProfileSchema, "profile", error);
}

// Null means that the statement cannot be had. Callers then answer TxResultSqlError directly
// rather than through sqlFailure, which would overwrite m_lastError.
sqlite3_stmt* ProfileService::statement(Query which)
{
    return m_statements.get(m_store.database(), static_cast<size_t>(which), m_lastError);
}

// Call it before any other use of the connection, because sqlite3_errmsg describes the latest
// call. The sqlite3_reset between a failed step and this call does no harm: it reports the step's
// error again.
ServiceReply ProfileService::sqlFailure(const char* what)
{
    sqlite3* db = m_store.database();
    m_lastError = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database");
    return error(TxResultSqlError);
}

// Gives the length of the request at the start of bytes, which may be followed by more. A storage
// request measures 1 + 1 + 8 + 1 = 11 bytes. npos stands for a request that is cut short or has an
// unknown sub-command, whose length cannot be told.
size_t ProfileService::measure(std::string_view bytes)
{
    ByteReader r(bytes);
    uint8_t tag = 0, sub = 0;
    if (!r.u8(tag) || !r.u8(sub) || skipFields(r, sub) != ParsedFields::Ok)
        return std::string_view::npos;
    return bytes.size() - r.left();
}

ServiceHandler ProfileService::handler()
{
    ServiceHandler h;
    h.measure = &ProfileService::measure;
    h.answersRepeats = true;
    // The lambda keeps a pointer to this service, which must therefore outlive the handler. The
    // client gets only the result code of a database failure; the text goes to the log.
    h.handle = [this](const ServiceRequest& request) {
        ServiceReply reply = handle(request.user, request.body, request.upload, request.repeat);
        if (reply.result == TxResultSqlError && m_log)
            m_log("profile: a request failed: " + m_lastError);
        return std::vector<ServiceReply>{std::move(reply)};
    };
    return h;
}

ServiceReply ProfileService::handle(uint64_t user, std::string_view body, std::string_view upload, bool repeat)
{
    ByteReader r(body);
    uint8_t tag = 0, sub = 0;
    if (!r.u8(tag) || !r.u8(sub))
        return error(TxResultInvalidPacket);
    if (tag != kProfileTag)
        return error(TxResultInvalidParameter);
    // The whole request is read before anything is done.
    ByteReader check(body.substr(2));
    // This pass only tests that the fields are complete, on a reader of its own; the chosen method
    // starts again from the first field.
    switch (skipFields(check, sub)) {
    case ParsedFields::Ok:
        break;
    case ParsedFields::UnknownSub:
        return error(TxResultUnknownOperation);
    default:
        return error(TxResultInvalidPacket);
    }
    // Bytes left over after the fields make the packet invalid, so body must hold exactly one
    // request.
    if (check.left() != 0)
        return error(TxResultInvalidPacket);
    const std::string_view fields = body.substr(2);
    // Every request needs a signed-in link. The token and the deletion name
    // their account by its identity, which must be the signed-in user's own:
    // an identity's text proves nothing (a device id may be seen by others).
    if (user == 0)
        return error(kResultNotSignedIn);
    // A repeated request must not take effect twice. Adding 10 again would raise a counter by 20,
    // so a repeated profile request only reads, and the other writes answer ok without running.
    // Lookups and the web token go on to the normal path, where a repeat gets a new token.
    if (repeat) {
        switch (sub) {
        case SubProfile:
            return profileRequest(user, fields, true);
        case SubUpdateStorage:
        case SubSetExtraData:
        case SubSetUserName:
        case SubSetUniqueId:
        case SubDeletePrivateData:
            return ok();
        default:
            break;
        }
    }
    switch (sub) {
    case SubWebToken:
        return webToken(user, fields);
    case SubDeletePrivateData:
        return deletePrivateData(user, fields);
    case SubProfile:
        return profileRequest(user, fields);
    case SubUpdateStorage:
        return updateStorage(user, fields, upload);
    case SubReadStorage:
        return readStorage(user, fields);
    case SubSetExtraData:
        return setExtraData(user, fields);
    case SubGetExtraData:
        return getExtraData(user, fields);
    case SubSetUserName:
        return setUserName(user, fields);
    case SubSetUniqueId:
        return setUniqueId(user, fields);
    case SubUserByUniqueId:
        return userByUniqueId(user, fields);
    case SubUniqueIdList:
        return uniqueIdList(user, fields);
    default:
        return error(TxResultUnknownOperation);
    }
}

// A key without a row counts as 0, so the first addition to a new key starts from there. False
// means a database failure and not a missing key.
bool ProfileService::readInteger(uint64_t user, const std::string& key, int64_t& value)
{
    sqlite3_stmt* s = statement(Query::ReadValue);
    if (!s)
        return false;
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(user));
    bindBytes(s, 2, key);
    const int rc = sqlite3_step(s);
    // The column is read before sqlite3_reset, which ends the row.
    value = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_reset(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        sqlFailure("read value");
        return false;
    }
    return true;
}

// Works through the items in order, keeping running values in memory, then writes the changed keys
// and replies with the old and new value of each item. With readOnly no item is applied, and both
// numbers are the value held now.
ServiceReply ProfileService::profileRequest(uint64_t user, std::string_view fields, bool readOnly)
{
    ByteReader r(fields);
    std::vector<Item> items;
    if (parseItems(r, items) != ParsedFields::Ok || items.size() > kMaxItems)
        return error(TxResultInvalidParameter);
    // Every result is worked out before anything is written, so a refused
    // request changes nothing; a key named twice sees the first change.
    std::map<std::string, int64_t> values;
    std::set<std::string> changed;
    struct Outcome {
        int64_t oldValue, newValue;
        uint8_t overflow;
    };
    std::vector<Outcome> outcomes;
    for (const Item& item : items) {
        // The database is asked once per key and later items use the running value. With 5 stored
        // and two items adding 3, the results are 5 to 8 and 8 to 11, and one row is written with
        // 11.
        auto it = values.find(item.key);
        if (it == values.end()) {
            int64_t stored = 0;
            if (!readInteger(user, item.key, stored))
                return error(TxResultSqlError);
            it = values.emplace(item.key, stored).first;
        }
        const int64_t oldValue = it->second;
        int64_t newValue = oldValue;
        uint8_t overflow = 0;
        if (readOnly) {
            outcomes.push_back({oldValue, oldValue, 0});
            continue;
        }
        // A bound limits the change only: a rise may not end above the
        // upper bound (nor above the old value, when that is already
        // above it), a fall not below the lower bound (nor below the old
        // value). A grant thus never takes away what is held, and a value
        // outside the bounds may move toward them.
        const int64_t ceiling = std::max(oldValue, item.upper);
        // With 120 held and bounds 0 to 100, the range is 0 to 120: adding 10 stays at 120 when
        // limited, while taking 50 gives 70 as asked. Without handling, the bounds are 0 and
        // neither limit is used.
        const int64_t floor = std::min(oldValue, item.lower);
        if (item.operation == 1) {
            newValue = item.value;
        } else if (item.operation == 2 && __builtin_add_overflow(oldValue, item.value, &newValue)) {
            // Past the 64-bit range: limited to the bound on that side when
            // clamping, else refused.
            if (item.handling != 1)
                return error(TxResultOverflow);
            // The sum can pass the upper end only with a positive addend and the lower end only
            // with a negative one, so the sign tells which limit applies.
            newValue = item.value > 0 ? ceiling : floor;
            overflow = 1;
        }
        // With 90 held, bounds 0 to 100 and 20 added, the result of 110 is too high: handling 1
        // stores 100, handling 2 leaves 90, and both report overflow 1. Unlike the refusal above,
        // this one concerns the single item and the others go on.
        if (item.operation != 0 && item.handling != 0 && (newValue < floor || newValue > ceiling)) {
            overflow = 1;
            if (item.handling == 1)
                newValue = newValue < floor ? floor : ceiling;
            else
                newValue = oldValue; // refused: this item keeps its value
        }
        // Plain reads are not marked as changed, so asking for an unknown key does not create a
        // row.
        if (item.operation != 0) {
            it->second = newValue;
            changed.insert(item.key);
        }
        outcomes.push_back({oldValue, newValue, overflow});
    }
    for (const std::string& key : changed) {
        const int64_t value = values[key];
        sqlite3_stmt* s = statement(Query::WriteValue);
        if (!s)
            return error(TxResultSqlError);
        sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(user));
        bindBytes(s, 2, key);
        sqlite3_bind_int64(s, 3, value);
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            return sqlFailure("write value");
    }
    ByteWriter w;
    w.u8(static_cast<uint8_t>(outcomes.size()));
    // One entry per item in the order of the request, reads included. An item that went from 5 to
    // 8 is sent as "5", 0, "8", 0 and the overflow byte 0.
    for (const Outcome& o : outcomes) {
        w.raw(std::to_string(o.oldValue));
        w.u8(0);
        w.raw(std::to_string(o.newValue));
        w.u8(0);
        w.u8(o.overflow);
    }
    return ok(w.take());
}

// Replaces the whole slot with the upload, which comes beside the request's fields. The owner
// named in the fields must be the signed-in user, and the size is checked before the database is
// touched.
ServiceReply ProfileService::updateStorage(uint64_t user, std::string_view fields, std::string_view upload)
{
    ByteReader r(fields);
    uint64_t owner = 0;
    uint8_t slot = 0;
    r.u64(owner);
    r.u8(slot);
    if (owner != user)
        return error(kResultInvalidUserId);
    if (upload.size() > kMaxStorageSlotBytes)
        return error(TxResultOverflow);
    sqlite3_stmt* s = statement(Query::WriteSlot);
    if (!s)
        return error(TxResultSqlError);
    const int64_t micro = m_clock();
    // The time is split into whole seconds and a rest, so the large second count is not multiplied
    // by microseconds too. For 1500000 microseconds this gives 1 + 62135596800 seconds and a rest
    // of 500000, half of ONE_SECOND; multiplying before dividing keeps that fraction.
    const int64_t seconds = micro / 1000000 + kEpochSeconds;
    const Qv::BigTime now(seconds * Qv::BigTime::ONE_SECOND + (micro % 1000000) * Qv::BigTime::ONE_SECOND / 1000000);
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(user));
    sqlite3_bind_int(s, 2, slot);
    bindBytes(s, 3, upload);
    sqlite3_bind_int64(s, 4, now.getValue());
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        return sqlFailure("write slot");
    return ok();
}

ServiceReply ProfileService::readStorage(uint64_t user, std::string_view fields)
{
    ByteReader r(fields);
    uint64_t owner = 0;
    uint8_t slot = 0;
    r.u64(owner);
    r.u8(slot);
    if (owner != user)
        return error(kResultInvalidUserId);
    sqlite3_stmt* s = statement(Query::ReadSlot);
    if (!s)
        return error(TxResultSqlError);
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(user));
    sqlite3_bind_int(s, 2, slot);
    const int rc = sqlite3_step(s);
    ByteWriter w;
    if (rc == SQLITE_ROW) {
        // The time goes first and the blob follows without a length, taking the rest of the reply.
        // Both are copied before the reset, after which the column's memory may no longer be used.
        w.u64(static_cast<uint64_t>(sqlite3_column_int64(s, 1)));
        w.raw(columnBytes(s, 0));
    } else {
        w.u64(0); // an empty slot: no time, no blob
    }
    sqlite3_reset(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return sqlFailure("read slot");
    return ok(w.take());
}

// Replaces the account's single block of extra data; its 16-bit length limits it to 65535 bytes.
ServiceReply ProfileService::setExtraData(uint64_t user, std::string_view fields)
{
    ByteReader r(fields);
    uint16_t n = 0;
    std::string_view data;
    r.u16(n);
    r.raw(n, data);
    sqlite3_stmt* s = statement(Query::WriteExtra);
    if (!s)
        return error(TxResultSqlError);
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(user));
    bindBytes(s, 2, data);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        return sqlFailure("write extra data");
    return ok();
}

ServiceReply ProfileService::getExtraData(uint64_t user, std::string_view)
{
    sqlite3_stmt* s = statement(Query::ReadExtra);
    if (!s)
        return error(TxResultSqlError);
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(user));
    const int rc = sqlite3_step(s);
    ByteWriter w;
    // A copy is needed because the column's bytes do not outlast the reset. An account without a
    // row gives an empty text, so its reply is the same as for stored data of length 0.
    const std::string data = rc == SQLITE_ROW ? std::string(columnBytes(s, 0)) : std::string();
    sqlite3_reset(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return sqlFailure("read extra data");
    w.u16(static_cast<uint16_t>(data.size()));
    w.raw(data);
    return ok(w.take());
}

// An empty name is refused and leaves the old one in place. Other names are not compared with
// those of other accounts.
ServiceReply ProfileService::setUserName(uint64_t user, std::string_view fields)
{
    ByteReader r(fields);
    std::string name;
    r.s1(name);
    if (name.empty())
        return error(TxResultInvalidParameter);
    sqlite3_stmt* s = statement(Query::SetName);
    if (!s)
        return error(TxResultSqlError);
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(user));
    sqlite3_bind_text(s, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        return sqlFailure("set name");
    return ok();
}

// Returns a result code and sets user only with TxResultOk. The id is bound as a blob, as in
// setUniqueId; SQLite does not treat a text and a blob as equal, so both places must keep the same
// type.
uint8_t ProfileService::findIdentity(uint8_t type, std::string_view id, uint64_t& user)
{
    sqlite3_stmt* s = statement(Query::FindIdentity);
    if (!s)
        return TxResultSqlError;
    sqlite3_bind_int(s, 1, type);
    bindBytes(s, 2, id);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW)
        user = static_cast<uint64_t>(sqlite3_column_int64(s, 0));
    sqlite3_reset(s);
    if (rc == SQLITE_ROW)
        return TxResultOk;
    if (rc == SQLITE_DONE)
        return kResultNotRegistered;
    sqlFailure("find identity");
    return TxResultSqlError;
}

// Looks the identity up before adding it: one the user already holds is answered ok without a
// second row, one held by another account is refused, and only a free one is inserted.
ServiceReply ProfileService::setUniqueId(uint64_t user, std::string_view fields)
{
    ByteReader r(fields);
    uint8_t type = 0, flag = 0;
    std::string id;
    r.u8(type);
    r.s2(id);
    r.u8(flag); // the client's flag; kept nowhere
    if (id.empty())
        return error(TxResultInvalidParameter);
    uint64_t owner = 0;
    const uint8_t found = findIdentity(type, id, owner);
    if (found == TxResultOk)
        return owner == user ? ok() : error(kResultAlreadyOwned);
    if (found != kResultNotRegistered)
        return error(found);
    sqlite3_stmt* s = statement(Query::AddIdentity);
    if (!s)
        return error(TxResultSqlError);
    sqlite3_bind_int(s, 1, type);
    bindBytes(s, 2, id);
    sqlite3_bind_int64(s, 3, static_cast<sqlite3_int64>(user));
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        return sqlFailure("add identity");
    return ok();
}

// Finds any account, not only the caller's, so the signed-in user is left unnamed and there is no
// owner test.
ServiceReply ProfileService::userByUniqueId(uint64_t, std::string_view fields)
{
    ByteReader r(fields);
    uint8_t type = 0;
    std::string text;
    r.u8(type);
    r.s2(text);
    uint64_t owner = 0;
    // The text may be a bare id or the JSON form; either way the lookup uses the bare id.
    const uint8_t found = findIdentity(type, unwrapCommonId(text), owner);
    if (found != TxResultOk)
        return error(found);
    sqlite3_stmt* s = statement(Query::AccountName);
    if (!s)
        return error(TxResultSqlError);
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(owner));
    const int rc = sqlite3_step(s);
    const std::string name = rc == SQLITE_ROW ? std::string(columnBytes(s, 0)) : std::string();
    sqlite3_reset(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return sqlFailure("account name");
    ByteWriter w;
    w.u64(owner);
    w.s1(name);
    return ok(w.take());
}

ServiceReply ProfileService::uniqueIdList(uint64_t user, std::string_view)
{
    sqlite3_stmt* s = statement(Query::ListIdentities);
    if (!s)
        return error(TxResultSqlError);
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(user));
    std::vector<std::pair<uint8_t, std::string>> ids;
    int rc;
    // rc keeps the result that ended the loop, which tells the end of the rows from a failure.
    // Each id is copied into the list, since its view lasts only until the next step.
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const std::string_view id = columnBytes(s, 1);
        // The reply's ids have a one-byte length: longer ones are left out
        // rather than cut into ids that do not exist.
        if (id.size() <= 255 && ids.size() < kMaxItems)
            ids.emplace_back(static_cast<uint8_t>(sqlite3_column_int(s, 0)), std::string(id));
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        return sqlFailure("list identities");
    ByteWriter w;
    w.u8(static_cast<uint8_t>(ids.size()));
    for (const auto& [type, id] : ids) {
        w.u8(type);
        w.s1(id);
    }
    return ok(w.take());
}

// Issues a token for the signed-in user after checking that the named identity is theirs. Expired
// tokens of all accounts are removed first, so the table is tidied whenever a token is asked for.
ServiceReply ProfileService::webToken(uint64_t user, std::string_view fields)
{
    ByteReader r(fields);
    uint8_t type = 0;
    std::string text;
    r.u8(type);
    r.s1(text);
    uint64_t owner = 0;
    const uint8_t found = findIdentity(type, text, owner);
    if (found != TxResultOk)
        return error(found);
    if (owner != user)
        return error(kResultInvalidUserId);
    const int64_t now = m_clock();
    sqlite3_stmt* s = statement(Query::ExpireTokens);
    if (!s)
        return error(TxResultSqlError);
    sqlite3_bind_int64(s, 1, now);
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        return sqlFailure("expire tokens");
    unsigned char random[kTokenBytes];
    if (!randomBytes(random, sizeof random))
        return error(TxResultSqlError);
    static const char digits[] = "0123456789abcdef";
    std::string token;
    // Each byte gives two digits, the high half first: 0xAF becomes "af".
    for (unsigned char b : random) {
        token.push_back(digits[b >> 4]);
        token.push_back(digits[b & 15]);
    }
    s = statement(Query::AddToken);
    if (!s)
        return error(TxResultSqlError);
    // The hash is taken over the hex text, not over the random bytes, because tokenValid hashes
    // the text it is given.
    bindBytes(s, 1, sha256(token));
    sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(owner));
    // The clock counts microseconds, so the lifetime in seconds is multiplied by a million. The
    // same now served the clean-up above.
    sqlite3_bind_int64(s, 3, now + kWebTokenSeconds * 1000000);
    rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        return sqlFailure("add token");
    ByteWriter w;
    w.s2(token);
    return ok(w.take());
}

// Sets user only when it returns true. A token ends at the very microsecond of its expiry,
// matching the clean-up in webToken, and a check does not use it up. A database failure also reads
// as not valid.
bool ProfileService::tokenValid(std::string_view token, uint64_t& user)
{
    sqlite3_stmt* s = statement(Query::FindToken);
    if (!s)
        return false;
    bindBytes(s, 1, sha256(token));
    sqlite3_bind_int64(s, 2, m_clock());
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW)
        user = static_cast<uint64_t>(sqlite3_column_int64(s, 0));
    sqlite3_reset(s);
    return rc == SQLITE_ROW;
}

// Deletes the account of the signed-in user, who must name one of their own identities; an unknown
// or foreign one is refused before any row is removed.
ServiceReply ProfileService::deletePrivateData(uint64_t user, std::string_view fields)
{
    ByteReader r(fields);
    uint8_t type = 0;
    std::string text;
    r.u8(type);
    r.s1(text);
    uint64_t owner = 0;
    const uint8_t found = findIdentity(type, text, owner);
    if (found != TxResultOk)
        return error(found);
    if (owner != user)
        return error(kResultInvalidUserId);
    // Each table of the account, then the account: its user id and key are
    // gone with it, so the old key signs in no more.
    for (size_t i = kFirstDeletion; i < kProfileStatementCount; ++i) {
        // These statements are fetched by index and each takes the user id as its only parameter;
        // the one for friends uses it twice, which one bind covers. A new table that refers to
        // accounts needs its DELETE before the last statement, so that no row still points to the
        // account when it goes.
        sqlite3_stmt* s = m_statements.get(m_store.database(), i, m_lastError);
        if (!s)
            return error(TxResultSqlError);
        sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(owner));
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            return sqlFailure("delete private data");
    }
    return ok();
}

} // namespace GameServerTool

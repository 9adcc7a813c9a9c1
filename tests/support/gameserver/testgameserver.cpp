/*
 * Runs a real GameServer on a thread of its own so that tests can steer it and look inside it.
 * Settings, faults, scripted services and telemetry defaults are kept in the TestGameServer, and
 * start() hands them to a freshly built server, so they outlast a stop and restart. Server
 * callbacks run decide(), the scripted handlers and the recorders, which share the fault rules,
 * scripts, requests, messages and log under m_mutex. Account, profile and inventory checks bypass
 * the running server and open the files in its data folder directly.
 */
#include "support/gameserver/testgameserver.h"

#include "accountstore.h"
#include "crypto.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace zztest {

// 32-bit FNV-1a: xor the byte in first, then multiply, with wraparound at 32 bits. Empty input
// gives the starting value 2166136261, and "a" gives 0xE40C292C.
uint32_t fnv1a(std::string_view bytes)
{
    uint32_t h = 2166136261u;
    for (char c : bytes) {
        // The cast matters where char is signed: byte 0x80 would otherwise extend to 0xFFFFFF80
        // and flip the upper 24 bits too.
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

// Writes the layout that the handler from scriptService() parses: a 16-bit length, then the
// payload. A 5-byte payload makes a 7-byte body.
std::string scriptedRequestBody(std::string_view payload)
{
    GameServerTool::ByteWriter w;
    w.u16(static_cast<uint16_t>(payload.size()));
    w.raw(payload.substr(0, 0xFFFF));
    return w.take();
}

// Echoes the payload and adds the upload's size and hash, so a test can check that a large upload
// arrived whole without getting it back. Payload "abc" with no upload gives 11 bytes: the three
// letters, a size of 0 and the hash 2166136261.
std::string scriptedDefaultReply(std::string_view payload, std::string_view upload)
{
    GameServerTool::ByteWriter w;
    w.raw(payload);
    w.u32(static_cast<uint32_t>(upload.size()));
    w.u32(fnv1a(upload));
    return w.take();
}

// Each piece becomes one stream reply, and an empty Ok reply closes the sequence: a body cut into
// three pieces yields four replies. The result can go straight to queueServiceReplies().
std::vector<GameServerTool::ServiceReply> streamedReplies(std::string_view whole, size_t pieceSize)
{
    std::vector<GameServerTool::ServiceReply> replies;
    for (std::string& piece : GameServerTool::streamPieceBodies(whole, pieceSize))
        replies.push_back({GameServerTool::TxResultStream, std::move(piece)});
    replies.push_back({GameServerTool::TxResultOk, {}});
    return replies;
}

std::string GameServerClientSettings::addressForConnectionType(int type) const
{
    switch (type) {
    case 0:
        return plainAddress;
    case 1:
        return aesAddress;
    // Any value other than 0 and 1, negative ones included, selects TLS.
    default:
        return tlsAddress;
    }
}

// Starts the server at once. A failure does not throw; the reason stays in m_startError. Without a
// data folder the files go below a temporary directory that this object owns.
TestGameServer::TestGameServer(GameServerTestOptions options) : m_options(std::move(options))
{
    if (m_options.dataFolder.empty()) {
        m_temp = std::make_unique<TempDir>();
        m_folder = m_temp->path() + "/gameserver";
    } else {
        m_folder = m_options.dataFolder;
    }
    start();
}

// The server's callbacks capture this, so the thread is joined and the server destroyed here,
// while the members they use still exist.
TestGameServer::~TestGameServer()
{
    stop();
    m_server.reset();
}

// Does nothing while the thread is joinable. Otherwise it builds a new server on the same folder,
// so accounts on disk carry over, while m_log and m_received keep growing across restarts. After a
// failed start no thread exists, so a later call tries again.
bool TestGameServer::start()
{
    if (m_thread.joinable())
        return true;
    GameServerTool::ServerSettings s = m_options.settings;
    s.dataFolder = m_folder;
    s.host = "127.0.0.1";
    s.tlsPort = s.plainPort = s.aesPort = 0;
    s.httpsPort = 0;
    s.tlsMinVersion = m_options.tlsMinVersion;
    s.tlsMaxVersion = m_options.tlsMaxVersion;
    s.certificateNames = m_options.certificateNames;
    // The old server is destroyed before its successor is constructed, so two servers never hold
    // the same data folder at once.
    m_server.reset();
    m_server = std::make_unique<GameServerTool::GameServer>(s, [this](const std::string& line) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.push_back(line);
    });
    m_server->setFaultHook([this](const GameServerTool::FaultQuery& q) { return decide(q); });
    m_server->setMessageObserver([this](const GameServerTool::FaultQuery& q, std::string_view body) {
        GameServerReceivedMessage message{q.connection, q.linkType, std::string(body)};
        std::function<void(const GameServerReceivedMessage&)> watcher;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.push_back(message);
            // The watcher is copied under the lock but called after its release. It may therefore
            // call receivedMessages() or addFault(), which would deadlock on the non-recursive
            // mutex otherwise.
            watcher = m_watcher;
        }
        if (watcher)
            watcher(message);
    });
    // Handlers belong to a server object, so a new one needs them again. Each letter is already in
    // the list, so scriptService() adds nothing to it and this iteration stays valid.
    for (uint8_t letter : m_scriptedLetters)
        scriptService(letter);
    m_server->setTelemetryConfig(m_telemetryConfig);
    if (m_telemetryAckDefault)
        m_server->setTelemetryAckDefault(*m_telemetryAckDefault);
    m_startError.clear();
    // Starting happens on the caller's thread, so an error is known before the run thread is
    // created.
    if (!m_server->start(m_startError))
        return false;
    const double limit = m_options.runLimitSeconds;
    m_thread = std::thread([this, limit] { m_server->run(limit); });
    return true;
}

// The server object stays after the join, so its addresses and telemetry can still be asked for
// until the next start() replaces it.
void TestGameServer::stop()
{
    if (!m_thread.joinable())
        return;
    m_server->stop();
    m_thread.join();
}

GameServerClientSettings TestGameServer::clientSettings() const
{
    GameServerClientSettings c;
    if (!m_server)
        return c;
    c.tlsAddress = m_server->address(GameServerTool::LinkType::Tls);
    c.plainAddress = m_server->address(GameServerTool::LinkType::Plain);
    c.aesAddress = m_server->address(GameServerTool::LinkType::Aes);
    c.caFile = m_server->caFile();
    c.clientSettingsFile = m_server->clientSettingsFile();
    const auto& key = m_server->settings().channelKey;
    c.channelKeyHex = GameServerTool::toHex(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
    return c;
}

std::string TestGameServer::address(GameServerTool::LinkType type) const
{
    return m_server ? m_server->address(type) : std::string();
}

void TestGameServer::addFault(const GameServerFaultRule& rule)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.push_back(rule);
}

void TestGameServer::clearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
}

void TestGameServer::echoChannel(uint8_t channel)
{
    GameServerFaultRule rule;
    rule.channel = channel;
    rule.action.kind = GameServerTool::FaultAction::Kind::Echo;
    addFault(rule);
}

// The first matching rule in the order added wins, and later ones are not looked at. In a rule,
// connection 0 and a negative link type, channel or command match anything.
GameServerTool::FaultAction TestGameServer::decide(const GameServerTool::FaultQuery& q)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (GameServerFaultRule& rule : m_faults) {
        // A count of 0 means used up, and a negative count never runs out. A rule with uses 2 acts
        // on two matching queries and is then passed over, letting later rules match.
        if (rule.uses == 0)
            continue;
        if (rule.connection != 0 && rule.connection != q.connection)
            continue;
        if (rule.linkType >= 0 && rule.linkType != static_cast<int>(q.linkType))
            continue;
        if (rule.channel >= 0 && rule.channel != q.channel)
            continue;
        if (rule.command >= 0 && rule.command != q.command)
            continue;
        if (rule.uses > 0)
            --rule.uses;
        return rule.action;
    }
    return GameServerTool::FaultAction();
}

// Remembers the letter for later starts and installs the handler on the current server. Calling it
// twice for one letter keeps a single list entry.
void TestGameServer::scriptService(uint8_t letter)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (std::find(m_scriptedLetters.begin(), m_scriptedLetters.end(), letter) == m_scriptedLetters.end())
            m_scriptedLetters.push_back(letter);
    }
    GameServerTool::ServiceHandler handler;
    handler.measure = [](std::string_view bytes) -> size_t {
        GameServerTool::ByteReader r(bytes);
        uint16_t n = 0;
        // The body's size is known only once the prefix and all n bytes are there: with a length
        // of 5, six bytes give npos and seven or more give 7.
        if (!r.u16(n) || r.left() < n)
            return std::string_view::npos;
        return size_t(2) + n;
    };
    handler.handle = [this, letter](const GameServerTool::ServiceRequest& request) {
        GameServerTool::ByteReader r(request.body);
        uint16_t n = 0;
        std::string_view payload;
        if (!r.u16(n) || !r.raw(n, payload))
            return std::vector<GameServerTool::ServiceReply>{{GameServerTool::TxResultInvalidPacket, {}}};
        std::lock_guard<std::mutex> lock(m_mutex);
        // The payload and upload are copied into strings, as the record outlives the request. A
        // malformed body returns before this and leaves no record.
        m_serviceRequests[letter].push_back(
            {request.transactionId, std::string(payload), std::string(request.upload)});
        auto& queue = m_scripts[letter];
        // Each request takes one queued reply set, oldest first. Once the queue is empty the
        // default reply takes over.
        if (!queue.empty()) {
            std::vector<GameServerTool::ServiceReply> replies = std::move(queue.front());
            queue.pop_front();
            return replies;
        }
        return std::vector<GameServerTool::ServiceReply>{
            {GameServerTool::TxResultOk, scriptedDefaultReply(payload, request.upload)}};
    };
    if (m_server)
        m_server->setService(letter, std::move(handler));
}

// One call scripts the answer to one request, however many replies it holds. Sets are stored by
// letter, so they may be queued before scriptService() is called.
void TestGameServer::queueServiceReplies(uint8_t letter, std::vector<GameServerTool::ServiceReply> replies)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scripts[letter].push_back(std::move(replies));
}

std::vector<ScriptedServiceRequest> TestGameServer::serviceRequests(uint8_t letter) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_serviceRequests.find(letter);
    return it == m_serviceRequests.end() ? std::vector<ScriptedServiceRequest>() : it->second;
}

// Opens the account database separately from the server's own use of it; -1 means it could not be
// opened, as distinct from a count of 0.
int TestGameServer::recordedRequests(uint64_t transactionId) const
{
    GameServerTool::AccountStore store;
    std::string error;
    if (!store.open(m_folder + "/accounts.db", error))
        return -1;
    return store.recordedRequests(transactionId);
}

bool TestGameServer::setAccountDisabled(uint64_t userId, bool disabled)
{
    GameServerTool::AccountStore store;
    std::string error;
    if (!store.open(m_folder + "/accounts.db", error))
        return false;
    return store.setDisabled(userId, disabled) == GameServerTool::AccountStore::Outcome::Done;
}

// Recomputes the key from the secret file and the id alone, without looking the account up. An
// unreadable secret gives an empty string.
std::string TestGameServer::userKey(uint64_t userId) const
{
    std::string secret;
    if (!GameServerTool::readWholeFile(m_folder + "/server.secret", secret))
        return std::string();
    return GameServerTool::deriveUserKey(secret, userId);
}

void TestGameServer::pushEvent(uint8_t eventId, const std::string& body, uint64_t connection)
{
    if (m_server)
        m_server->pushEvent(eventId, body, connection);
}

// The text is kept as well as passed on, because start() gives it to each new server.
void TestGameServer::setTelemetryConfig(std::optional<std::string> text)
{
    m_telemetryConfig = text;
    if (m_server)
        m_server->setTelemetryConfig(std::move(text));
}

void TestGameServer::pushTelemetryConfig(uint64_t connection)
{
    if (m_server)
        m_server->pushTelemetryConfig(connection);
}

void TestGameServer::pushTelemetryMessage(const std::string& body, uint64_t connection)
{
    if (m_server)
        m_server->pushTelemetryMessage(body, connection);
}

// Unlike the default ack, queued acks go only to the current server object; start() does not queue
// them again.
void TestGameServer::queueTelemetryAcks(const std::vector<GameServerTool::TelemetryAck>& acks)
{
    if (m_server)
        m_server->queueTelemetryAcks(acks);
}

void TestGameServer::setTelemetryAckDefault(const GameServerTool::TelemetryAck& ack)
{
    m_telemetryAckDefault = ack;
    if (m_server)
        m_server->setTelemetryAckDefault(ack);
}

void TestGameServer::releaseTelemetryAcks()
{
    if (m_server)
        m_server->releaseTelemetryAcks();
}

std::vector<GameServerTool::TelemetryConfigRequest> TestGameServer::telemetryConfigRequests() const
{
    return m_server ? m_server->telemetryConfigRequests() : std::vector<GameServerTool::TelemetryConfigRequest>();
}

std::vector<GameServerTool::TelemetryGroupReport> TestGameServer::telemetryGroups() const
{
    return m_server ? m_server->telemetryGroups() : std::vector<GameServerTool::TelemetryGroupReport>();
}

std::vector<GameServerTool::TelemetryEventRecord> TestGameServer::telemetryEvents() const
{
    return m_server ? m_server->telemetryEvents() : std::vector<GameServerTool::TelemetryEventRecord>();
}

// Polls every 10 ms and returns whatever has arrived at the deadline, so the caller must check the
// size: it may be below count, or above it.
std::vector<GameServerTool::TelemetryEventRecord> TestGameServer::waitForTelemetryEvents(size_t count,
                                                                                         int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (telemetryEventCount() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return telemetryEvents();
}

size_t TestGameServer::telemetryEventCount() const
{
    return m_server ? m_server->telemetryEventCount() : 0;
}

std::vector<GameServerReceivedMessage> TestGameServer::receivedMessages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

void TestGameServer::watchMessages(std::function<void(const GameServerReceivedMessage&)> watcher)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_watcher = std::move(watcher);
}

namespace {

// One statement on a connection of its own to a database of the server's
// folder: the integer column 0 of each row; false when it did not run.
bool runStatement(const std::string& file, bool write, const char* sql,
                  const std::function<void(sqlite3_stmt*)>& bind, std::vector<int64_t>* values)
{
    sqlite3* db = nullptr;
    // Neither mode includes the create flag, so a missing database is an error and no empty file
    // appears.
    if (sqlite3_open_v2(file.c_str(), &db, write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must be closed;
        // closing null does nothing.
        sqlite3_close(db);
        return false;
    }
    // The running server may hold a lock on the same file, so wait up to five seconds before
    // giving up as busy.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        if (bind)
            bind(statement);
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            if (values)
                values->push_back(sqlite3_column_int64(statement, 0));
    }
    // The statement must go before the connection, since sqlite3_close refuses while one is open.
    // After a failed prepare it is null, which finalize accepts.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rc == SQLITE_DONE;
}

// A statement that fails and one that matches no rows can both come back as an empty list.
std::vector<int64_t> queryIntegers(const std::string& file, const char* sql,
                                   const std::function<void(sqlite3_stmt*)>& bind)
{
    std::vector<int64_t> values;
    runStatement(file, false, sql, bind, &values);
    return values;
}

} // namespace

std::vector<uint64_t> TestGameServer::accountIds() const
{
    std::vector<uint64_t> ids;
    // SQLite integers are signed, so an id of 2^63 or more is stored as negative and the cast
    // restores it. Such ids sort first here.
    for (int64_t id : queryIntegers(m_folder + "/accounts.db", "SELECT user_id FROM accounts ORDER BY user_id", {}))
        ids.push_back(static_cast<uint64_t>(id));
    return ids;
}

std::optional<int64_t> TestGameServer::profileInteger(uint64_t userId, const std::string& key) const
{
    const std::vector<int64_t> values = queryIntegers(
        m_folder + "/accounts.db", "SELECT value FROM profile_values WHERE user_id = ?1 AND key = ?2",
        [&](sqlite3_stmt* s) {
            sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(userId));
            // Bound as a blob because SQLite never treats a blob and a text as equal, even with
            // the same bytes. setProfileInteger() binds its key the same way.
            sqlite3_bind_blob(s, 2, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        });
    return values.empty() ? std::nullopt : std::optional<int64_t>(values.front());
}

// Writes to the database file without telling the server. True means that the statement ran to
// completion.
bool TestGameServer::setProfileInteger(uint64_t userId, const std::string& key, int64_t value)
{
    return runStatement(m_folder + "/accounts.db", true,
                        "INSERT OR REPLACE INTO profile_values (user_id, key, value) VALUES (?1, ?2, ?3)",
                        [&](sqlite3_stmt* s) {
                            sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(userId));
                            sqlite3_bind_blob(s, 2, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
                            sqlite3_bind_int64(s, 3, value);
                        },
                        nullptr);
}

// No value means there is no such row, which differs from a row holding 0.
std::optional<uint32_t> TestGameServer::inventoryCount(uint64_t userId, const std::string& name) const
{
    const std::vector<int64_t> values = queryIntegers(
        m_folder + "/inventory.db", "SELECT first FROM inventory WHERE user_id = ?1 AND name = ?2",
        [&](sqlite3_stmt* s) {
            sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(userId));
            sqlite3_bind_blob(s, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        });
    return values.empty() ? std::nullopt : std::optional<uint32_t>(static_cast<uint32_t>(values.front()));
}

std::vector<std::string> TestGameServer::logLines() const
{
    // Returns a copy made under the lock, since the server's log callback may append at the same
    // time.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

} // namespace zztest

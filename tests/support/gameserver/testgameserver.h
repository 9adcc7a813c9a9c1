#pragma once
// The local game server in-process for tests: on free ports of 127.0.0.1,
// with a temporary data folder (or a given one), on a thread of its own. It
// hands out what a client needs (the address per link type, the CA file, the
// client settings file) and scripts faults per connection or per command.
// Every server stops at the latest after its run limit (a deadline for the
// whole test); the destructor stops it at once. It records every message the
// clients sent, so a test can check what its client wrote.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server.h"
#include "support/testsupport.h"

namespace zztest {

struct GameServerClientSettings {
    std::string tlsAddress;   // "127.0.0.1:PORT", the client's types 2 and 3
    std::string plainAddress; // type 0 (also the internet check's address)
    std::string aesAddress;   // type 1
    std::string caFile;       // the CA that issued the server's certificate
    std::string clientSettingsFile; // client.cfg in the data folder
    std::string channelKeyHex;      // the AES links' key

    // The address for a client connection type 0 to 3.
    std::string addressForConnectionType(int type) const;
};

// One scripted fault. A rule matches a message (or an accept, channel 0 and
// command -1) when every field that is not "any" agrees; the first matching
// rule with uses left applies.
struct GameServerFaultRule {
    uint64_t connection = 0; // 0: any; else the n-th link the server accepted
    int linkType = -1;       // -1: any; else GameServerTool::LinkType
    int channel = -1;        // -1: any; 0 for the accept
    int command = -1;        // -1: any user command (or no command)
    GameServerTool::FaultAction action;
    int uses = -1;           // -1: always; else this many times
};

// A message body a client sent, with where it came from.
struct GameServerReceivedMessage {
    uint64_t connection = 0;
    GameServerTool::LinkType linkType = GameServerTool::LinkType::Plain;
    std::string body; // channel byte first
};

// The scripted service: its request body is u16 length and that many
// payload bytes (so a complex request can find where it ends). Unless a
// script says otherwise it answers 0 with the payload, then u32 the upload's
// length and u32 the upload's FNV-1a hash.
std::string scriptedRequestBody(std::string_view payload);
std::string scriptedDefaultReply(std::string_view payload, std::string_view upload);
uint32_t fnv1a(std::string_view bytes);
// A reply body cut into stream pieces (result 26) of at most pieceSize
// bytes, then the final reply 0 with no body.
std::vector<GameServerTool::ServiceReply> streamedReplies(std::string_view whole, size_t pieceSize);

// What the scripted service received.
struct ScriptedServiceRequest {
    uint64_t transactionId = 0;
    std::string payload;
    std::string upload;
};

struct GameServerTestOptions {
    // Empty: a fresh temporary folder removed at the end.
    std::string dataFolder;
    // TLS protocol versions offered (OpenSSL's numbers, 0: no limit).
    int tlsMinVersion = 0x0303;
    int tlsMaxVersion = 0;
    // Names in the server certificate; "DNS:other.example" gives one that
    // fits no local address.
    std::string certificateNames = "IP:127.0.0.1,IP:::1,DNS:localhost";
    // Settings beyond the above (ports, folder and TLS choices are set here).
    GameServerTool::ServerSettings settings;
    // The server stops by itself after this long.
    double runLimitSeconds = 120;
};

class TestGameServer {
public:
    explicit TestGameServer(GameServerTestOptions options = {});
    ~TestGameServer();
    TestGameServer(const TestGameServer&) = delete;
    TestGameServer& operator=(const TestGameServer&) = delete;

    // False (with the reason in startError) when it could not start.
    bool isRunning() const { return m_thread.joinable(); }
    const std::string& startError() const { return m_startError; }

    GameServerClientSettings clientSettings() const;
    std::string address(GameServerTool::LinkType type) const;
    const std::string& dataFolder() const { return m_folder; }
    GameServerTool::GameServer& server() { return *m_server; }

    void addFault(const GameServerFaultRule& rule);
    void clearFaults();
    // Every message on this channel byte comes back as it was sent, on every
    // link: a peer for channels the server does not serve.
    void echoChannel(uint8_t channel);

    // Serves the letter with the scripted service. Each request takes the
    // next queued script (the replies in order; an empty one leaves the
    // request unanswered); without one it gets the default reply.
    void scriptService(uint8_t letter);
    void queueServiceReplies(uint8_t letter, std::vector<GameServerTool::ServiceReply> replies);
    std::vector<ScriptedServiceRequest> serviceRequests(uint8_t letter) const;
    // Requests recorded for the transaction in the server's database (read
    // on the test's own connection: only what was committed); -1 on failure.
    int recordedRequests(uint64_t transactionId) const;

    // Account changes from the test's thread, on its own database connection.
    bool setAccountDisabled(uint64_t userId, bool disabled);
    // The key the server hands out for a user id.
    std::string userKey(uint64_t userId) const;

    // Pushes an event message ('E', the id, the body) to the n-th link the
    // server accepted, or to every link open now for 0.
    void pushEvent(uint8_t eventId, const std::string& body, uint64_t connection = 0);

    // The telemetry channel 'M' (tools/gameserver/telemetry.h). The
    // configuration text answered to requests (nullopt: the data folder's
    // "telemetry_config.txt"); it and the default answer stay across stop
    // and start, queued answers do not.
    void setTelemetryConfig(std::optional<std::string> text);
    // Sends the configuration unasked to the n-th link (0: every link open).
    void pushTelemetryConfig(uint64_t connection = 0);
    // Sends the bytes after 'M' as they are (replies a client must refuse).
    void pushTelemetryMessage(const std::string& body, uint64_t connection = 0);
    // Answers to the next groups, in order, then the default (the checks'
    // verdict unless set). Hold keeps an answer until releaseTelemetryAcks.
    void queueTelemetryAcks(const std::vector<GameServerTool::TelemetryAck>& acks);
    void setTelemetryAckDefault(const GameServerTool::TelemetryAck& ack);
    void releaseTelemetryAcks();
    // What came: configuration requests and groups (with the checks'
    // findings and the answers) of this run, and every stored event.
    std::vector<GameServerTool::TelemetryConfigRequest> telemetryConfigRequests() const;
    std::vector<GameServerTool::TelemetryGroupReport> telemetryGroups() const;
    std::vector<GameServerTool::TelemetryEventRecord> telemetryEvents() const;
    size_t telemetryEventCount() const;
    // The stored events once there are at least count of them, or what is
    // stored when timeoutMs has passed.
    std::vector<GameServerTool::TelemetryEventRecord> waitForTelemetryEvents(size_t count,
                                                                             int timeoutMs = 10000) const;
    // The folded MD5 a client sends for a configuration text.
    static uint64_t telemetryConfigHash(std::string_view text) { return GameServerTool::foldedConfigHash(text); }

    // Every message clients sent so far, in arrival order.
    std::vector<GameServerReceivedMessage> receivedMessages() const;
    // Called on the server's thread with each message as it arrives, before
    // the server acts on it (empty: none). The watcher must not call back
    // into this object.
    void watchMessages(std::function<void(const GameServerReceivedMessage&)> watcher);

    // The server's committed records, read on the test's own database
    // connections (while the server waits for requests): the accounts' user
    // ids, an account's profile integer and the count of an account's
    // inventory item (nullopt when there is none).
    std::vector<uint64_t> accountIds() const;
    std::optional<int64_t> profileInteger(uint64_t userId, const std::string& key) const;
    std::optional<uint32_t> inventoryCount(uint64_t userId, const std::string& name) const;
    // Sets an account's profile integer on the test's own connection.
    bool setProfileInteger(uint64_t userId, const std::string& key, int64_t value);

    // Every log line so far.
    std::vector<std::string> logLines() const;
    int linkCount() const { return m_server ? m_server->linkCount() : 0; }

    // Stops the loop and waits for its thread; start() runs it again on the
    // same folder (new ports unless the options name them).
    void stop();
    bool start();

private:
    GameServerTool::FaultAction decide(const GameServerTool::FaultQuery& query);

    GameServerTestOptions m_options;
    std::unique_ptr<TempDir> m_temp;
    std::string m_folder;
    std::unique_ptr<GameServerTool::GameServer> m_server;
    std::thread m_thread;
    std::string m_startError;
    mutable std::mutex m_mutex;
    std::vector<GameServerFaultRule> m_faults;
    std::vector<std::string> m_log;
    std::vector<GameServerReceivedMessage> m_received;
    std::function<void(const GameServerReceivedMessage&)> m_watcher;
    std::map<uint8_t, std::deque<std::vector<GameServerTool::ServiceReply>>> m_scripts;
    std::map<uint8_t, std::vector<ScriptedServiceRequest>> m_serviceRequests;
    std::vector<uint8_t> m_scriptedLetters;
    std::optional<std::string> m_telemetryConfig;
    std::optional<GameServerTool::TelemetryAck> m_telemetryAckDefault;
};

} // namespace zztest

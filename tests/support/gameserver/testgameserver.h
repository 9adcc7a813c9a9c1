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
#include <memory>
#include <mutex>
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

    // Account changes from the test's thread, on its own database connection.
    bool setAccountDisabled(uint64_t userId, bool disabled);
    // The key the server hands out for a user id.
    std::string userKey(uint64_t userId) const;

    // Every message clients sent so far, in arrival order.
    std::vector<GameServerReceivedMessage> receivedMessages() const;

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
};

} // namespace zztest

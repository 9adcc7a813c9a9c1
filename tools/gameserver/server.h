#pragma once
// The local game server: one thread, one poll loop over non-blocking sockets,
// a plain, an AES and a TLS port, the user channel (set title, register,
// sign in, keep-alive, disconnect, sign out), the transaction channel (starts,
// upload chunks, requests dispatched by service letter, the complex service
// 'T', finishes) and the accounts and transactions in SQLite.
//
// Nothing a client sends stops the server: a bad frame header or a message
// that does not parse closes that link with one log line; the others go on.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "configcontent.h"
#include "mirror.h"
#include "tablefiles.h"
#include "crypto.h"
#include "servertime.h"
#include "telemetry.h"
#include "wire.h"

namespace GameServerTool {

struct ServerSettings {
    // The server's own folder (mode 0700): secret, database, CA and
    // certificates, and the client settings file. Required.
    std::string dataFolder;
    std::string host = "127.0.0.1";
    // 0 asks the system for a free port.
    int tlsPort = 47100;
    int plainPort = 47101;
    int aesPort = 47102;
    // The HTTPS side (the error-report form); 0 asks for a free port.
    int httpsPort = 47443;
    // The folder of the title configurations served over HTTPS; empty:
    // "content" in the data folder.
    std::string contentFolder;

    AesKey channelKey = defaultChannelKey();
    // The password of the device-id accounts registered before each device
    // identity kept the proof of its own password (a register of such an
    // account must carry it). A new device identity keeps the password it is
    // registered with, and a register of it must carry that one.
    std::string devicePassword = "mivret";

    int maxLinks = 512;
    double idleSeconds = 60.0;
    int maxSignedInLinksPerUser = 4;
    // A client that stops reading is dropped once this much waits for it.
    size_t maxPendingOutput = 4u << 20;
    // The largest upload one transaction may announce; checked before any
    // room is made for it (a larger total is answered with Overflow, 11).
    size_t maxUploadBytes = 16u << 20;
    // Transactions one link may hold open at once; a start beyond is refused.
    int maxOpenTransactionsPerLink = 64;

    // TLS protocol versions offered (OpenSSL's version numbers; 0 = no limit).
    int tlsMinVersion = 0x0303; // TLS 1.2
    int tlsMaxVersion = 0;
    // Names of the server certificate (OpenSSL's subjectAltName form).
    std::string certificateNames = "IP:127.0.0.1,IP:::1,DNS:localhost";

    // What a set title answers.
    std::string locationCountry = "XX";
    std::string locationRegion = "Local";
    uint32_t titleValue = 0;
    std::string titleText;

    // The time channel's skew and the timer service's table.
    TimeSettings time;
    // The telemetry version the groups of the telemetry channel should carry
    // (the client's number 3589: bytes 05 0E); another one is a finding.
    uint16_t telemetryVersion = 3589;
    // The content folder's files as download mirrors: rates and failures.
    MirrorSettings mirrors;
};

// Reads the optional settings file "gameserver.cfg" of the data folder
// (engine configuration text) over the defaults in settings. Keys:
// ChannelKey (32 hex digits), DevicePassword, MaxLinks, IdleSeconds,
// MaxSignedInLinksPerUser, MaxUploadBytes, MaxOpenTransactionsPerLink,
// LocationCountry, LocationRegion, TitleValue,
// TitleText, TelemetryVersion, MirrorRates, FailingMirrors. An invalid value keeps the default,
// with one log line naming the file and the key (never the value). False when the file exists but does
// not parse (one log line; every default stays).
bool loadSettingsFile(const std::string& path, ServerSettings& settings,
                      const std::function<void(const std::string&)>& log);

// Scripted misbehaviour for tests: the server asks before it answers.
struct FaultQuery {
    uint64_t connection = 0; // 1 for the first link accepted, then 2, ...
    LinkType linkType = LinkType::Plain;
    // At accept: channel 0 and command -1. For a message: its channel byte,
    // and for the user and transaction channels its command (-1 for other
    // channels).
    int channel = 0;
    int command = -1;
};

struct FaultAction {
    enum class Kind {
        None,       // behave
        Silence,    // ignore the message (at accept: never read from the link)
        ResultCode, // answer with this result code and no fields (user channel;
                    // a keep-alive's answer carries it as its event id; a
                    // transaction start answers with it as its accepted byte,
                    // so 0 refuses; a request or chunk gets it as its result)
        Garbage,    // answer with this many random bytes instead of a frame
        Close,      // close the link instead of answering
        CutReply,   // send only the first bytes of the reply, then nothing more
        Echo,       // send the message back as it came, on its own channel
                    // (a peer for channels this server does not serve; at
                    // accept it changes nothing)
        // Transaction channel only:
        ShortReply,  // the reply cut to its first `bytes` bytes (channel byte
                     // included); the link goes on
        WrongNonce,  // the replies carry a nonce that is not the transaction's
        ForeignReply, // the replies carry an id the link does not hold (a
                      // start reply: an id and nonce never handed out, and
                      // nothing is opened)
        FinalResult, // the request runs; its final reply carries `code`
                     // (the complex service: after the sub-requests' parts)
    };
    Kind kind = Kind::None;
    uint8_t code = 0;
    size_t bytes = 0;
};

using FaultHook = std::function<FaultAction(const FaultQuery&)>;
// Sees every message body a client sent (tests only: bodies carry keys and
// passwords, so nothing of them may reach a log).
using MessageObserver = std::function<void(const FaultQuery&, std::string_view body)>;
using LogFunction = std::function<void(const std::string&)>;

// A request of the transaction channel as a service sees it.
struct ServiceRequest {
    uint64_t connection = 0;
    uint64_t transactionId = 0;
    uint64_t user = 0; // the link's signed-in user, 0 when none
    uint8_t service = 0;
    std::string_view body;   // after the service letter
    std::string_view upload; // the assembled upload (empty without one)
    // A repeat of a complex request whose transaction token was applied for
    // the user: answer with the current values and change nothing.
    bool repeat = false;
    // Part of a complex request with a transaction token, which is applied
    // whole or not at all: a service with a settle step keeps its changes
    // open, and the server settles them once the whole request is known.
    bool held = false;
};

struct ServiceReply {
    uint8_t result = 0;
    std::string body; // after the result code
};

namespace Replies {

// A reply of the result code alone.
inline ServiceReply error(uint8_t result)
{
    return ServiceReply{result, {}};
}

} // namespace Replies

// A service behind one letter of the transaction channel.
struct ServiceHandler {
    // The length of the request body at the front of the bytes (a complex
    // request carries several bodies one after another, without lengths):
    // std::string_view::npos when they do not hold one.
    std::function<size_t(std::string_view bytes)> measure;
    // The replies in order; the last one ends the exchange (results 23 and
    // 26 say more follow). None: the request is not answered.
    std::function<std::vector<ServiceReply>(const ServiceRequest&)> handle;
    // The handler answers repeats itself (ServiceRequest::repeat); any other
    // service's part of a repeated complex request is answered empty.
    bool answersRepeats = false;
    // For a service that keeps its changes outside the account database:
    // commits (true) or drops (false) the changes of held requests. Called
    // once per request that held changes; nothing open is no fault.
    std::function<void(bool keep)> settle;
};

class GameServer {
public:
    GameServer(ServerSettings settings, LogFunction log);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Prepares the data folder (secret, database, CA and certificate), opens
    // the three ports and writes "client.cfg". False with one line naming the
    // file or port in error.
    bool start(std::string& error);

    int port(LinkType type) const;
    // "host:port" (the host in brackets when it holds a colon).
    std::string address(LinkType type) const;
    std::string caFile() const;
    // The HTTPS side: its port, "https://host:port", and the error reports
    // it has stored (oldest first).
    int httpsPort() const;
    std::string errorReportHost() const;
    std::vector<std::string> storedErrorReports() const;
    std::string clientSettingsFile() const;
    // The title configurations: the content folder, the address of its
    // newest package (empty when it has none), and scripted bodies for tests.
    std::string contentFolder() const;
    std::string gameConfigURL() const;
    void setConfigOverride(ConfigContent::Override hook);
    // The content folder's files as download mirrors: the settings that make
    // mirrors slow or failing, and the base URL of the mirror of that name
    // ("https://host:port/mirror/<name>/").
    void setMirrorSettings(const MirrorSettings& settings);
    std::string mirrorURL(const std::string& name) const;
    // The content folder's packages on the table-file server's POST: the
    // settings of a misbehaving server, the requests as read, and the address
    // ("https://host:port/dlc/").
    void setTableFileSettings(const TableFileSettings& settings);
    std::vector<TableFileRequest> tableFileRequests() const;
    std::string tableFilesURL() const;
    // The line the program prints once it listens.
    std::string readyLine() const;
    const ServerSettings& settings() const { return m_settings; }

    // Set before run.
    void setFaultHook(FaultHook hook);
    void setMessageObserver(MessageObserver observer);
    // Serves a letter of the transaction channel (any thread; replaces an
    // earlier handler). The letter 'T' is the complex service and stays the
    // server's own.
    void setService(uint8_t letter, ServiceHandler handler);

    // Runs the loop until stop(), *externalStop turning true, or runForSeconds
    // (when above 0) have passed.
    void run(double runForSeconds = 0, const std::atomic<bool>* externalStop = nullptr);
    // From any thread: the loop sends an event message (channel 'E', the
    // event id, the body) to the link with that serial, or to every link for
    // 0. Pushes made before a link exists do not reach it.
    void pushEvent(uint8_t eventId, std::string_view body, uint64_t connection = 0);
    // From any thread: the loop ends soon after.
    void stop();

    // The telemetry channel 'M' (telemetry.h), from any thread. The
    // configuration text answered to requests replaces the data folder's
    // file (nullopt: the file again).
    void setTelemetryConfig(std::optional<std::string> text);
    std::optional<std::string> telemetryConfig() const;
    // Sends the configuration unasked (the header names the link's signed-in
    // user, 0 when none) to the link with that serial, or to every link for 0.
    // Nothing is sent when there is no configuration text.
    void pushTelemetryConfig(uint64_t connection = 0);
    // Sends a message of the channel as given (the bytes after 'M').
    void pushTelemetryMessage(std::string_view body, uint64_t connection = 0);
    // Scripted answers to groups: each group takes the next queued one, the
    // rest the default (Verdict unless set).
    void queueTelemetryAcks(const std::vector<TelemetryAck>& acks);
    void setTelemetryAckDefault(const TelemetryAck& ack);
    // Sends the answers that Hold kept, oldest first, each after its delay.
    void releaseTelemetryAcks();
    // What came: the configuration requests and the groups (the newest
    // 4,096 of each since the start), and every stored event, oldest first.
    std::vector<TelemetryConfigRequest> telemetryConfigRequests() const;
    std::vector<TelemetryGroupReport> telemetryGroups() const;
    std::vector<TelemetryEventRecord> telemetryEvents() const;
    size_t telemetryEventCount() const;

    // Links open now (any thread).
    int linkCount() const { return m_linkCount.load(); }

private:
    void wakeLoop();

    struct Impl;
    ServerSettings m_settings;
    std::unique_ptr<Impl> m_impl;
    std::atomic<int> m_linkCount{0};
};

// The program's command line (a library function so tests run it in
// process). Prints the usage for --help; exit status 0 done, 1 when the data
// folder or a port cannot be used, 2 for bad usage. printLine receives each
// line of standard output as soon as it is ready (the ready line); without it
// the lines are appended to out.
int gameserverCommand(int argc, const char* const* argv, std::string& out, std::string& err,
                      const std::function<void(const std::string&)>& printLine, const std::atomic<bool>* stopFlag);
// The same with the tools' common signature.
int gameserverMain(int argc, const char* const* argv, std::string& out, std::string& err);

} // namespace GameServerTool

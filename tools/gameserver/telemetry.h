#pragma once
// The telemetry channel 'M': the title configuration (command 0) and the
// event groups (command 2) of the game's telemetry client.
//
// Command 0: a request `00 03` user (u64) hash (u64) is answered with the
// single byte 15 when the hash is the folded MD5 of the server's current
// configuration text, otherwise with `00 00` user (u64) length (u32) and the
// text. The text is the file "telemetry_config.txt" of the data folder, read
// at each request, unless a test has replaced it; without either the
// request is not answered.
//
// Command 2: every group is decoded with the server's own codec and checked.
// A group that does not parse or whose hash does not match is answered with
// status 1 and logged; otherwise the answer is status 0 and its group id,
// and its events are stored in "telemetry.db" of the data folder. Gaps in
// "GroupID" or "PreviousEvents" and a "TelemetryVersion" other than the
// expected one are findings: logged and listed, but the group is taken. A
// group that repeats the last one taken from the same client (its answer was
// lost) is answered again and not stored twice.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "telemetrywire.h"

struct sqlite3;

namespace GameServerTool {

constexpr const char* kTelemetryConfigFile = "telemetry_config.txt";
constexpr const char* kTelemetryDatabaseFile = "telemetry.db";

// How the server answers one group (scripted by tests; the default is
// Verdict for every group).
struct TelemetryAck {
    enum class Kind {
        Verdict,          // what the checks say: 0 and the group id, or 1
        SuccessWithId,    // 0 and groupId (the group's own when not given)
        SuccessWithoutId, // the status byte 0 alone
        Failure,          // this status alone
        Silence,          // no answer at all
        Hold,             // an answer kept until the test releases it
    };
    Kind kind = Kind::Verdict;
    std::optional<uint32_t> groupId;
    uint8_t status = 1;
    // The answer leaves this many seconds after the group came (not for
    // Silence; Hold: after the release).
    double delaySeconds = 0;

    static TelemetryAck verdict() { return {}; }
    static TelemetryAck successWithId(std::optional<uint32_t> id = std::nullopt)
    {
        return {Kind::SuccessWithId, id, 0, 0};
    }
    static TelemetryAck successWithoutId() { return {Kind::SuccessWithoutId, std::nullopt, 0, 0}; }
    static TelemetryAck failure(uint8_t status = 1) { return {Kind::Failure, std::nullopt, status, 0}; }
    static TelemetryAck silence() { return {Kind::Silence, std::nullopt, 0, 0}; }
    static TelemetryAck hold() { return {Kind::Hold, std::nullopt, 0, 0}; }
    TelemetryAck after(double seconds) const
    {
        TelemetryAck a = *this;
        a.delaySeconds = seconds;
        return a;
    }
};

// A configuration request as it came, and what it was answered.
struct TelemetryConfigRequest {
    uint64_t connection = 0; // the link's serial
    uint64_t linkUser = 0;   // the link's signed-in user, 0 when none
    uint64_t userId = 0;     // the user the request names
    uint64_t hash = 0;
    enum class Answer { Text, Unchanged, None } answer = Answer::None;
};

// A group as it came: its head, what the checks found and the answer.
struct TelemetryGroupReport {
    uint64_t connection = 0;
    uint64_t linkUser = 0;
    bool parsed = false;     // false: the bytes did not decode (why holds the reason)
    bool hashValid = false;
    bool accepted = false;   // passed the checks (parsed and hash valid)
    bool stored = false;     // its events went to the store
    bool duplicate = false;  // the last group taken from this client again
    uint32_t computedHash = 0;
    TelemetryGroup group;    // head; events decoded when parsed
    std::string why;         // the reason it was refused
    std::vector<std::string> findings; // gaps, a foreign telemetry version
    TelemetryAck::Kind answer = TelemetryAck::Kind::Verdict;
    std::string answerBytes; // the answer after 'M' (empty: none)
};

// One stored event.
struct TelemetryEventRecord {
    int64_t row = 0;       // order of arrival
    uint64_t user = 0;     // the group's "UserID"
    uint32_t groupId = 0;
    uint16_t typeId = 0;
    uint32_t number = 0;
    int64_t timeStamp = 0;
    std::vector<TelemetryValue> values;
    // A "StateChanged" (type 1) or "ParamChanged" (type 2) of the expected
    // shape: (id, [dimension], old, new).
    bool hasChange = false;
    TelemetryChange change;

    // One line of JSON: user, group, type, number, time (the stamp and,
    // decoded, "utc" in milliseconds since 1970 and "synced"), values, and
    // "state" or "parameter" with id, dim, old and new for a change.
    std::string json() const;
};

// Reads the stored events of a telemetry database, oldest first; false
// with the reason in error when the file cannot be read.
bool readTelemetryEvents(const std::string& databasePath, std::vector<TelemetryEventRecord>& out,
                         std::string& error);

// What the server's loop hands to the channel and gets back.
struct TelemetryLinkInfo {
    uint64_t connection = 0;
    uint64_t user = 0;
    // Groups of one client are checked against each other: its device id
    // from the set title, or the link when it sent none.
    std::string clientKey;
};

struct TelemetryOutgoing {
    std::string body; // the message after 'M' and the command ('M' included)
    double delaySeconds = 0;
    bool hold = false;
};

class TelemetryChannel {
public:
    // dataFolder holds the configuration file and the database.
    TelemetryChannel(std::string dataFolder, uint16_t expectedTelemetryVersion);
    ~TelemetryChannel();
    TelemetryChannel(const TelemetryChannel&) = delete;
    TelemetryChannel& operator=(const TelemetryChannel&) = delete;

    // Opens (makes) the database, mode 0600. False with the file named.
    bool open(std::string& error);
    void setLog(std::function<void(const std::string&)> log);

    // A message of the channel (the body after 'M'); the answers to send.
    std::vector<TelemetryOutgoing> handle(const TelemetryLinkInfo& link, std::string_view body);

    // The configuration: a test's text replaces the file's (nullopt: the
    // file again); the text in force (nullopt: none); the answer pushed to
    // a link whose signed-in user is user (nullopt when there is no text).
    void setConfigText(std::optional<std::string> text);
    std::optional<std::string> configText() const;
    std::optional<std::string> configMessage(uint64_t user) const;

    // Scripted answers: each group takes the next queued one, else the default.
    void queueAcks(const std::vector<TelemetryAck>& acks);
    void setDefaultAck(const TelemetryAck& ack);

    std::vector<TelemetryConfigRequest> configRequests() const;
    std::vector<TelemetryGroupReport> groupReports() const;
    std::vector<TelemetryEventRecord> events() const;
    // How many events are stored (cheaper than listing them).
    size_t eventCount() const;

private:
    struct Store;
    std::vector<TelemetryOutgoing> handleConfig(const TelemetryLinkInfo& link, std::string_view fields);
    std::vector<TelemetryOutgoing> handleGroup(const TelemetryLinkInfo& link, std::string_view fields);
    void say(const std::string& line);

    std::string m_folder;
    uint16_t m_expectedVersion;
    mutable std::mutex m_mutex;
    std::function<void(const std::string&)> m_log;
    std::optional<std::string> m_configOverride;
    std::deque<TelemetryAck> m_acks;
    TelemetryAck m_defaultAck;
    std::deque<TelemetryConfigRequest> m_configRequests;
    std::deque<TelemetryGroupReport> m_groups;
    std::unique_ptr<Store> m_store;
};

} // namespace GameServerTool

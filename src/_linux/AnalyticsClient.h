#pragma once
// The desktop's own analytics client, in place of the platform's analytics
// and crash-report client, which this platform lacks: it takes named events,
// with or without an ordered list of text parameters (ASCII), and hands them
// to one sink:
//   Null       the default: nothing is kept; one log line at start says so;
//   Recording  kept in memory in arrival order (tests read them);
//   File       appended as JSON lines to a file in the cache folder, for a
//              person to look at (the setting ZORUZOZ_ANALYTICS_FILE=1);
//              readable by the user alone, and bounded: a line that would
//              take it past the limit first moves it to "<path>.1" (the one
//              older file kept), with one log line.
// Nothing blocks and nothing goes to the network.
//
// The setting "third-party reporting enabled" (ZORUZOZ_THIRD_PARTY_REPORTING,
// on unless "0") gates every third-party client of the program: while it is
// off nothing reaches any sink.
//
// Main thread only. Ids are never logged, only whether one was given.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/purestring.h"

namespace ThirdPartyReporting {
// The setting "third-party reporting enabled": read from the environment on
// first use; tests and the settings screen may set it.
bool isEnabled();
void setEnabled(bool enabled);
} // namespace ThirdPartyReporting

class AnalyticsClient {
public:
    enum class eSink { Null, Recording, File };

    // One parameter: a key and a value, both ASCII.
    struct sParam {
        Qv::PureString key;
        Qv::PureString value;
    };
    // An event as the recording sink keeps it.
    struct sRecord {
        std::string name;
        bool hasParams = false;
        std::vector<std::pair<std::string, std::string>> params;
    };

    static AnalyticsClient& Get();
    ~AnalyticsClient();

    // The application's start: takes the analytics id (recorded as given or
    // empty) and, with the null sink, logs the one line
    // "analytics: no service on this platform".
    void Start(const Qv::PureString& applicationId);
    bool IsStarted() const { return m_Started; }

    // The sink from the settings: the file sink "analytics.jsonl" in the
    // cache folder when ZORUZOZ_ANALYTICS_FILE is "1", else the null sink.
    void ConfigureFromSettings();
    // Chooses the sink; the file sink appends to the given path (a file that
    // cannot be opened leaves the null sink, with one log line).
    void SetSink(eSink sink, const std::string& path = std::string());
    eSink GetSink() const { return m_Sink; }
    // The event file's limit in bytes (at least one line is always kept).
    static constexpr long kDefaultFileLimit = 1 << 20;
    void SetFileLimit(long bytes) { m_FileLimit = bytes; }

    // Logs an event by name, without a parameter dictionary.
    void LogEvent(const Qv::PureString& name);
    // Logs an event by name with its parameters in order.
    void LogEvent(const Qv::PureString& name, const sParam* params, int count);

    // The recording sink's events; Clear forgets them.
    const std::vector<sRecord>& GetRecords() const { return m_Records; }
    void Clear() { m_Records.clear(); }

private:
    AnalyticsClient() = default;
    void Deliver(const Qv::PureString& name, const sParam* params, int count, bool hasParams);
    void CloseFile();
    bool OpenFile();
    // Makes room for a line of that many bytes.
    void RotateFileFor(size_t bytes);

    eSink m_Sink = eSink::Null;
    std::FILE* m_File = nullptr;
    std::string m_Path;
    long m_FileBytes = 0;
    long m_FileLimit = kDefaultFileLimit;
    bool m_Started = false;
    std::vector<sRecord> m_Records;
};

#pragma once
// The attribution client as the desktop has it: the application delegate
// and the start-up configure it and tell it of launches, activities and
// opened addresses, and the metric listener tracks its events. It reaches no
// service; each call is reported (PlatformLib::ReportCall), and ids, keys and
// links are never put into a report or the log, only whether they were
// given. The analytics client is _linux/AnalyticsClient.h.
#include <string>
#include <utility>
#include <vector>

#include "base/purestring.h"
#include "base/qvstring.h"

class cAttributionDelegate;

// The attribution client's shared tracker.
class cAttributionTracker {
public:
    static cAttributionTracker& Get();
    // The tracker calls the delegate (the application delegate keeps it).
    void Configure(const Qv::PureString& developerKey, const Qv::PureString& appId, cAttributionDelegate* delegate);
    void TrackAppLaunch();
    void ContinueUserActivity(const Qv::PureString& activity);
    void HandleOpenURL(const Qv::PureString& url, const Qv::PureString& sourceApplication);
    cAttributionDelegate* GetDelegate() const { return m_Delegate; }

    // Our names for the service's predefined content-view event and its
    // content-id key.
    static constexpr const char* ContentViewEvent = "ContentView";
    static constexpr const char* ContentIdKey = "ContentId";
    // One value of an event: a key and a value.
    struct sParam {
        Qv::PureString key;
        Qv::PureString value;
    };
    // An event as the recording sink keeps it.
    struct sRecord {
        std::string name;
        std::vector<std::pair<std::string, std::string>> params;
    };
    // Where tracked events go: nowhere (the default; the first event logs
    // "attribution: no service on this platform"), or kept for tests. While
    // third-party reporting is off nothing reaches either.
    enum class eSink { Null, Recording };
    void SetSink(eSink sink) { m_Sink = sink; }
    // Tracks a named event with its values in order.
    void TrackEvent(const Qv::PureString& name, const sParam* params, int count);
    const std::vector<sRecord>& GetRecords() const { return m_Records; }
    void ClearRecords() { m_Records.clear(); }

private:
    cAttributionDelegate* m_Delegate = nullptr;
    eSink m_Sink = eSink::Null;
    bool m_NoServiceLogged = false;
    std::vector<sRecord> m_Records;
};

namespace Attribution {
// This platform has no attribution client: the attribution data of a run
// come from the text file that the setting ZORUZOZ_ATTRIBUTION_FILE names
// in the documents folder, one value per line (at most MaxAttributionLines
// lines of at most MaxAttributionLineBytes bytes; blank lines and longer
// ones are passed over). Only a plain file name is taken. True when the file
// was read (the texts may be empty); false without the setting (the
// default: no data), with a name that is not plain, or when the file cannot
// be read (one log line, never the values).
constexpr size_t MaxAttributionLines = 64;
constexpr size_t MaxAttributionLineBytes = 1024;
bool readAttributionData(const std::string& documentsFolder, std::vector<std::string>& texts);
// The same with the file name given (tests; the setting's reading above).
bool readAttributionFile(const std::string& documentsFolder, const std::string& fileName,
                         std::vector<std::string>& texts);

} // namespace Attribution

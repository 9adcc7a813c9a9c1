#pragma once
// Stand-ins of the services the application delegate and the start-up talk
// to until they land: the attribution and the ad clients, the game centre's
// view and the platform's application badge. Each records its calls
// (PlatformLib::ReportCall); ids, keys and links are never put into a record
// or the log, only whether they were given.
#include <string>
#include <vector>

#include "Process/PlatformLib/Process.h"
#include "base/purestring.h"
#include "base/qvstring.h"

#include <string>
#include <utility>
#include <vector>

// The analytics client is _linux/AnalyticsClient.h.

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

// The window layer's opaque handles (view_controllers.h).
struct UIWindow;
struct UIViewController;

// The ad presentation holder as the launch reaches it: the one the metric
// library installs, else one that only records the call.
class cQanAdSystem {
public:
    static cQanAdSystem& Get();
    // Null: the recording one again.
    static void Install(cQanAdSystem* system);
    virtual ~cQanAdSystem() = default;
    virtual void Init(UIWindow* window, UIViewController* rootViewController);
};

// The notice that the game centre is not signed in, while the scores
// library has not installed its own: it is recorded and stays up (it never
// runs).
class cGameCenterNotConnectedStandin : public PlatformLib::Process {
public:
    cGameCenterNotConnectedStandin();
};

// The game centre's view controller: shown and dismissed.
void presentGameCenterView();
void dismissGameCenterView();

namespace Standins {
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

// The application icon's badge number and the pending local notifications.
void setIconBadgeNumber(int number);
void cancelAllLocalNotifications();
// The platform's idle timer (the screen dims when it is on).
void setIdleTimerDisabled(bool disabled);
} // namespace Standins

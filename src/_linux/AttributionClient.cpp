/*
 * Stands in for an attribution service: it reads attribution texts from a local file and keeps or
 * drops tracked events without sending them anywhere. The tracker is one shared object whose
 * launch, activity and link calls are only reported to the call observer, while TrackEvent passes
 * the reporting setting shared with the analytics client and then goes by the chosen sink. The
 * file readers are separate from the tracker and share no state with it; they fill the caller's
 * list, clearing it first so that a failure leaves it empty.
 */
#include "_linux/AttributionClient.h"

#include <cstdlib>
#include <fstream>

#include "Process/PlatformLib/CallObserver.h"
#include "_linux/AnalyticsClient.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/log.h"

namespace {
// Turns a key or id into a word that can be reported without revealing the value.
const char* given(const Qv::PureString& value)
{
    return value.length() > 0 ? "given" : "empty";
}
} // namespace

Qv::Log log_attribution(Qv::log, Qv::PureString("attribution"), Qv::LogNotice);

namespace Attribution {

bool readAttributionFile(const std::string& documentsFolder, const std::string& fileName,
                         std::vector<std::string>& texts)
{
    texts.clear();
    // A plain name inside the documents folder: no folders, no way up.
    const bool plain = !fileName.empty() && fileName[0] != '.' &&
                       fileName.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
    if (!plain || documentsFolder.empty()) {
        log_attribution.log_(Qv::LogWarning, "attribution: the data file setting is not a plain file name; no data");
        return false;
    }
    std::ifstream file(documentsFolder + "/" + fileName, std::ios::binary);
    if (!file) {
        log_attribution.log_(Qv::LogWarning, "attribution: the data file could not be read; no data");
        return false;
    }
    std::string line;
    // The count is tested before reading, and only kept lines add to it, so blank and overlong
    // lines do not use up the 64 places.
    while (texts.size() < MaxAttributionLines && std::getline(file, line)) {
        // Files with Windows line ends leave a carriage return here. It is removed before the
        // tests, so a line holding nothing else counts as blank.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.size() <= MaxAttributionLineBytes)
            texts.push_back(line);
    }
    return true;
}

bool readAttributionData(const std::string& documentsFolder, std::vector<std::string>& texts)
{
    texts.clear();
    const char* setting = std::getenv("ZORUZOZ_ATTRIBUTION_FILE");
    // No setting is the normal case, so it returns without a log line.
    if (!setting || !*setting)
        return false;
    return readAttributionFile(documentsFolder, setting, texts);
}

} // namespace Attribution

cAttributionTracker& cAttributionTracker::Get()
{
    static cAttributionTracker tracker;
    return tracker;
}

void cAttributionTracker::Configure(const Qv::PureString& developerKey, const Qv::PureString& appId,
                                    cAttributionDelegate* delegate)
{
    Qv::EmbeddedString<128> text;
    text.format("cAttributionTracker::Configure key %n app %n", Qv::PureString(given(developerKey)),
                Qv::PureString(given(appId)));
    PlatformLib::ReportCall(text);
    // Only the pointer is stored and nothing here deletes it, so the delegate must outlive its use
    // through GetDelegate.
    m_Delegate = delegate;
}

void cAttributionTracker::TrackAppLaunch()
{
    PlatformLib::ReportCall("cAttributionTracker::TrackAppLaunch");
}

void cAttributionTracker::ContinueUserActivity(const Qv::PureString&)
{
    PlatformLib::ReportCall("cAttributionTracker::ContinueUserActivity");
}

void cAttributionTracker::HandleOpenURL(const Qv::PureString&, const Qv::PureString&)
{
    PlatformLib::ReportCall("cAttributionTracker::HandleOpenURL");
}

void cAttributionTracker::TrackEvent(const Qv::PureString& name, const sParam* params, int count)
{
    // This comes before the sink test, so while reporting is off the "no service" line is neither
    // logged nor marked as logged.
    if (!ThirdPartyReporting::isEnabled())
        return;
    if (m_Sink == eSink::Null) {
        if (!m_NoServiceLogged) {
            m_NoServiceLogged = true;
            log_attribution.log_(Qv::LogNotice, "attribution: no service on this platform");
        }
        return;
    }
    auto plain = [](const Qv::PureString& s) { return std::string(s.chars() ? s.chars() : "", size_t(s.length())); };
    sRecord record;
    record.name = plain(name);
    for (int i = 0; i < count; ++i)
        record.params.emplace_back(plain(params[i].key), plain(params[i].value));
    // The cast moves the record into the list instead of copying its strings.
    m_Records.push_back(static_cast<sRecord&&>(record));
}

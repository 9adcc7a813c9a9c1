// The desktop's analytics client, in place of the platform's analytics and
// crash-report client: its sinks and the third-party reporting setting.
#include "_linux/AnalyticsClient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Process/PlatformLib/System.h"
#include "Process/PlatformLib/CallObserver.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/log.h"

namespace {

// The category starts at the notice level, which lets through both the start-up line and the
// warnings about the event file.
Qv::Log log_analytics(Qv::log, Qv::PureString("analytics"), Qv::LogNotice);

// An unset or empty variable gives the fallback. Otherwise only the exact text "0" means off, so
// "1", "yes" and even "00" all count as on.
bool settingIsOn(const char* name, bool fallback)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return fallback;
    return std::strcmp(value, "0") != 0;
}

// The read flag records that the value is settled, either from the environment or by setEnabled,
// so the variable is looked up at most once.
struct ReportingSetting {
    bool read = false;
    bool enabled = true;
};

ReportingSetting& reportingSetting()
{
    static ReportingSetting setting;
    return setting;
}

// A JSON string of ASCII text: quotes, backslashes and control characters
// escaped, bytes outside ASCII as "?".
void appendJson(std::string& out, const Qv::PureString& text)
{
    out += '"';
    // Going by length rather than by a terminator lets a zero byte inside the text come out as an
    // escape.
    for (Qv::s32 i = 0; i < text.length(); ++i) {
        // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and
        // fall into the control-character branch.
        const unsigned char c = static_cast<unsigned char>(text.chars()[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else if (c >= 0x80) {
            out += '?';
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// Copies the text into a string that owns its bytes, so a record or path does not depend on the
// caller's buffer. Null characters with zero length give an empty string.
std::string plain(const Qv::PureString& text)
{
    return std::string(text.chars() ? text.chars() : "", static_cast<size_t>(text.length() > 0 ? text.length() : 0));
}

} // namespace

namespace ThirdPartyReporting {

bool isEnabled()
{
    ReportingSetting& setting = reportingSetting();
    if (!setting.read) {
        setting.read = true;
        setting.enabled = settingIsOn("ZORUZOZ_THIRD_PARTY_REPORTING", true);
    }
    return setting.enabled;
}

void setEnabled(bool enabled)
{
    ReportingSetting& setting = reportingSetting();
    // Marking the setting as read keeps a later isEnabled from replacing this choice with the
    // environment's value.
    setting.read = true;
    setting.enabled = enabled;
}

} // namespace ThirdPartyReporting

AnalyticsClient& AnalyticsClient::Get()
{
    static AnalyticsClient client;
    return client;
}

AnalyticsClient::~AnalyticsClient()
{
    CloseFile();
}

void AnalyticsClient::Start(const Qv::PureString& applicationId)
{
    Qv::EmbeddedString<128> text;
    text.format("AnalyticsClient::Start id %n", Qv::PureString(applicationId.length() > 0 ? "given" : "empty"));
    PlatformLib::ReportCall(text);
    m_Started = true;
    // The sink is looked at only here, so it has to be chosen before Start if the "no service"
    // line is not wanted.
    if (m_Sink == eSink::Null)
        log_analytics.log_(Qv::LogNotice, "analytics: no service on this platform");
}

void AnalyticsClient::ConfigureFromSettings()
{
    // With the setting off the sink is left as it is, which is Null unless SetSink was called
    // earlier.
    if (!settingIsOn("ZORUZOZ_ANALYTICS_FILE", false))
        return;
    const PlatformLib::System::PathString path =
        PlatformLib::System::Get()->GetExternalCacheFilePath(Qv::PureString("analytics.jsonl"));
    if (path.isEmpty()) {
        log_analytics.log_(Qv::LogWarning, "analytics: the cache folder's path is too long, no event file");
        return;
    }
    SetSink(eSink::File, plain(path.view()));
}

void AnalyticsClient::SetSink(eSink sink, const std::string& path)
{
    // The old stream is closed before m_Path changes, so at most one event file is open. Records
    // already kept in memory stay until Clear.
    CloseFile();
    m_Sink = sink;
    if (sink != eSink::File)
        return;
    m_Path = path;
    if (!OpenFile()) {
        m_Sink = eSink::Null;
        log_analytics.log_(Qv::LogWarning, "analytics: cannot open the event file %n, events are dropped",
                           Qv::PureString(path.c_str()));
    }
}

bool AnalyticsClient::OpenFile()
{
    // The user's own: an existing file made wider before is narrowed too.
    const int fd = ::open(m_Path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The size found here seeds m_FileBytes, so lines appended by earlier runs count towards the
    // limit. Anything but a regular file is refused, since the size and the later rename only make
    // sense for one.
    struct stat info;
    if (::fchmod(fd, 0600) != 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    // From here the stream owns the descriptor and fclose closes it; only when fdopen fails must
    // it be closed by hand.
    m_File = ::fdopen(fd, "a");
    if (!m_File) {
        ::close(fd);
        return false;
    }
    m_FileBytes = static_cast<long>(info.st_size);
    return true;
}

void AnalyticsClient::RotateFileFor(size_t bytes)
{
    // An empty file takes a line of any length, as moving it would gain no room. With the default
    // limit of 1048576, a file of 1048500 bytes still takes a line of 76 bytes, while one of 77
    // causes the move.
    if (m_FileBytes == 0 || m_FileBytes + static_cast<long>(bytes) <= m_FileLimit)
        return;
    // The stream must be closed first, because an open one would go on writing to the renamed
    // file. The rename replaces any earlier ".1", and OpenFile then starts a new file and resets
    // the byte count.
    CloseFile();
    const std::string older = m_Path + ".1";
    const bool moved = std::rename(m_Path.c_str(), older.c_str()) == 0;
    if (moved && OpenFile()) {
        log_analytics.log_(Qv::LogNotice, "analytics: the event file reached %n bytes and was moved to %n",
                           Qv::fs64(m_FileLimit), Qv::PureString(older.c_str()));
        return;
    }
    // The file is already closed here, so falling back to Null makes later events stop at the
    // switch in Deliver.
    m_Sink = eSink::Null;
    log_analytics.log_(Qv::LogWarning, "analytics: the event file is full and could not be moved, events are dropped");
}

void AnalyticsClient::CloseFile()
{
    if (m_File)
        std::fclose(m_File);
    m_File = nullptr;
}

void AnalyticsClient::LogEvent(const Qv::PureString& name)
{
    Deliver(name, nullptr, 0, false);
}

void AnalyticsClient::LogEvent(const Qv::PureString& name, const sParam* params, int count)
{
    // A null array counts as no parameters, but hasParams stays true, so the event is still told
    // apart from one logged by name alone.
    Deliver(name, params, params ? count : 0, true);
}

void AnalyticsClient::Deliver(const Qv::PureString& name, const sParam* params, int count, bool hasParams)
{
    // Asked for each event, so switching reporting off takes effect at once, even while a file is
    // open.
    if (!ThirdPartyReporting::isEnabled())
        return;
    switch (m_Sink) {
    case eSink::Null:
        return;
    case eSink::Recording: {
        sRecord record;
        record.name = plain(name);
        record.hasParams = hasParams;
        for (int i = 0; i < count; ++i)
            record.params.emplace_back(plain(params[i].key), plain(params[i].value));
        m_Records.push_back(std::move(record));
        return;
    }
    case eSink::File: {
        // The line is built whole before anything is written, because its full size decides the
        // rotation. An event "a" with one parameter gives {"event":"a","params":[["k","v"]]};
        // pairs in an array keep the order and allow repeated keys.
        std::string line = "{\"event\":";
        appendJson(line, name);
        if (hasParams) {
            line += ",\"params\":[";
            for (int i = 0; i < count; ++i) {
                line += i ? ",[" : "[";
                appendJson(line, params[i].key);
                line += ',';
                appendJson(line, params[i].value);
                line += ']';
            }
            line += ']';
        }
        line += "}\n";
        RotateFileFor(line.size());
        // m_File is checked after the rotation, which leaves it null when it fails. Flushing after
        // each line lets a reader see the event straight away.
        if (m_File && std::fwrite(line.data(), 1, line.size(), m_File) == line.size()) {
            std::fflush(m_File);
            m_FileBytes += static_cast<long>(line.size());
        }
        return;
    }
    }
}

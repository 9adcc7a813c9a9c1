/*
 * Reads a client settings file and hands its usable values to the account, network and telemetry
 * settings. ApplyClientSettingsFile loads and parses the whole file before it applies anything,
 * then takes the keys one by one through SettingsReader, which remembers whether a value was
 * refused. "GameServer" comes first because a bad one ends the run through the file before another
 * key is applied.
 */
#include "Process/QanGameServer/ClientSettingsFile.h"

#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/QanGameServer/AccountSettings.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "_linux/systeminfo.h"
#include "base/config.h"
#include "base/format.h"
#include "base/log.h"
#include "base/stdstring.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

Qv::Log log_clientsettings(Qv::log, Qv::PureString("account"), Qv::LogNotice);

std::string Text(const Qv::PureString& s)
{
    return Qv::stdString(s);
}

bool IsHttps(const std::string& address)
{
    static const std::string scheme = "https://";
    if (address.size() <= scheme.size())
        return false;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i])
            return false;
    return true;
}

// Holds references to the configuration and the path, so both must outlive the reader. Once a
// value is refused, AllTaken stays false for the rest of the file.
class SettingsReader {
public:
    SettingsReader(const Qv::Config& config, const std::string& path) : m_Config(config), m_Path(path) {}

    // The key's text: false when it is missing (nothing said) or not text
    // (refused with one line).
    bool Read(const char* key, std::string& value)
    {
        const Qv::ConfigNode* node = m_Config.findNode(Qv::PureString(key));
        if (!node)
            return false;
        if (!node->value.isText()) {
            Refuse(key);
            return false;
        }
        value = Text(node->value.getText());
        return true;
    }

    void Refuse(const char* key)
    {
        m_AllTaken = false;
        const Qv::PureString file(m_Path.c_str());
        const Qv::PureString name(key);
        log_clientsettings.log_(Qv::LogWarning, "%n: the value of \"%n\" is not usable; it is ignored", file, name);
    }

    bool AllTaken() const { return m_AllTaken; }

private:
    const Qv::Config& m_Config;
    const std::string& m_Path;
    bool m_AllTaken = true;
};

} // namespace

// Splits at the last colon, so that the colons of a bracketed IPv6 host stay in the host:
// "[::1]:443" gives "::1" and 443. A bare "::1:443" is refused, since its host part still contains
// a colon.
bool AccountSettings::IsHostPort(const Qv::PureString& text)
{
    const std::string s = Text(text);
    const size_t colon = s.rfind(':');
    // Needs a non-empty host and one to five port digits. In "host:65535" the colon is at 4 and
    // the size is 10, which just passes; a sixth digit makes the size 11 and fails. The limit also
    // keeps the port sum below from overflowing.
    if (colon == std::string::npos || colon == 0 || colon + 1 >= s.size() || colon + 6 < s.size())
        return false;
    std::string host = s.substr(0, colon);
    if (host.front() == '[') {
        // Three characters are the least that leave something between the brackets, so "[]" is
        // refused.
        if (host.size() < 3 || host.back() != ']')
            return false;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return false;
    }
    for (char c : host)
        if (c <= ' ' || c == '/' || c == '[' || c == ']' || c == '@')
            return false;
    long port = 0;
    for (size_t i = colon + 1; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        port = port * 10 + (s[i] - '0');
    }
    return port >= 1 && port <= 65535;
}

bool AccountSettings::ApplyClientSettingsFile(const Qv::PureString& pathText)
{
    const std::string path = Text(pathText);
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    if (in)
        contents << in.rdbuf();
    const Qv::PureString file(path.c_str());
    if (!in || in.bad()) {
        log_clientsettings.log_(Qv::LogWarning, "%n: the client settings file cannot be read; the run goes on without it",
                                file);
        return false;
    }
    const std::string text = contents.str();
    Qv::Config config;
    Qv::TextFileMessages messages;
    messages.setFileName(Qv::PureString(path.c_str()));
    // A load that succeeds but leaves a message also counts as a failure, so no key of a doubtful
    // file is applied.
    if (!config.load(Qv::PureString(text.data(), static_cast<Qv::s32>(text.size())), messages) ||
        !messages.isEmpty()) {
        log_clientsettings.log_(Qv::LogWarning, "%n: the client settings file does not parse; the run goes on without it",
                                file);
        return false;
    }

    SettingsReader reader(config, path);
    std::string value;
    if (reader.Read("GameServer", value)) {
        if (!IsHostPort(Qv::PureString(value.c_str()))) {
            // The rest of the file belongs to that server: without it the
            // run stays as it was.
            reader.Refuse("GameServer");
            return false;
        }
        // A missing "GameServer" is no error: the address stays as it was and the other keys are
        // still read. One that is present but not text has already been refused by Read, and the
        // branch below stops there.
        SetGameServerAddress(Qv::PureString(value.c_str()));
    } else if (!reader.AllTaken()) {
        return false;
    }
    if (reader.Read("CAFile", value)) {
        std::string file = value;
        // A relative name is taken from the settings file's own folder: "ca.pem" in
        // "/srv/game/client.cfg" becomes "/srv/game/ca.pem". When the path has no slash the name
        // is left as it is.
        if (!file.empty() && file.front() != '/') {
            const size_t slash = path.rfind('/');
            file = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + file;
        }
        // The file is opened only to see that it can be read; its contents are not checked here.
        if (!value.empty() && std::ifstream(file).good())
            PlatformLib::SetCAFile(Qv::PureString(file.c_str()));
        else
            reader.Refuse("CAFile");
    }
    if (reader.Read("ProbeAddress", value)) {
        if (IsHostPort(Qv::PureString(value.c_str())))
            SetProbeAddress(Qv::PureString(value.c_str()));
        else
            reader.Refuse("ProbeAddress");
    }
    if (reader.Read("ErrorReportHost", value)) {
        if (IsHttps(value))
            PlatformLib::SetErrorReportHost(Qv::PureString(value.c_str()));
        else
            reader.Refuse("ErrorReportHost");
    }
    if (reader.Read("NetworkType", value)) {
        const Qv::PureString number(value.c_str());
        // The text must be a 32-bit number before asS32 is used; a number that
        // setForcedNetworkType turns down is refused as well.
        if (!number.isS32() || !Qv::setForcedNetworkType(number.asS32()))
            reader.Refuse("NetworkType");
    }
    if (reader.Read("GameConfigURL", value)) {
        // Empty: no title configuration to fetch.
        if (value.empty() || IsHttps(value))
            PlatformLib::GameServerTelemetryParameters::ParameterGame_config_url().SetLocalValue(
                Qv::String(value.c_str()));
        else
            reader.Refuse("GameConfigURL");
    }
    return reader.AllTaken();
}

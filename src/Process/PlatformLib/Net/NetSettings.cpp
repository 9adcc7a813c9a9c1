/*
 * Holds the process-wide network settings and derives server URLs from one of them. Numbers and
 * flags live in atomics, while keys and texts sit behind a mutex each, so any thread may read or
 * change them. Setters that check their input return false and leave the old value in force. The
 * error report host is also the base for server addresses: its origin is cut out by
 * HttpsOriginLength and put before entries that are plain paths.
 */
#include "Process/PlatformLib/Net/NetSettings.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <strings.h>

#include <cctype>
#include <string>

#include "base/mutex.h"

namespace PlatformLib {

namespace {

constexpr int builtInPlatformId = 5;
constexpr double builtInHttpTimeLimit = 30.0;
constexpr long long builtInHttpBodyLimit = 16ll * 1024 * 1024;

std::atomic<int> platformIdSetting{builtInPlatformId};
std::atomic<double> httpTimeLimit{builtInHttpTimeLimit};
std::atomic<long long> httpBodyLimit{builtInHttpBodyLimit};
constexpr long long builtInStreamLimit = 16ll * 1024 * 1024;
std::atomic<long long> streamLimit{builtInStreamLimit};

} // namespace

int GetPlatformIdSetting()
{
    return platformIdSetting.load();
}

bool SetPlatformIdSetting(int id)
{
    if (id < 0 || id > 11)
        return false;
    platformIdSetting.store(id);
    return true;
}

double GetHttpTimeLimit()
{
    return httpTimeLimit.load();
}

bool SetHttpTimeLimit(double seconds)
{
    // NaN needs the isfinite test, because comparing it with 0.0 is false and would let it
    // through.
    if (!std::isfinite(seconds) || seconds <= 0.0)
        return false;
    httpTimeLimit.store(seconds);
    return true;
}

long long GetHttpBodyLimit()
{
    return httpBodyLimit.load();
}

namespace {

// Byte limits take 1 byte to 1 GiB.
bool StoreByteLimit(std::atomic<long long>& limit, long long bytes)
{
    // 0 is refused, so it cannot serve as "no limit"; 1073741824 is the largest value taken.
    if (bytes < 1 || bytes > 1024ll * 1024 * 1024)
        return false;
    limit.store(bytes);
    return true;
}

} // namespace

bool SetHttpBodyLimit(long long bytes)
{
    return StoreByteLimit(httpBodyLimit, bytes);
}

long long GetGameServerStreamLimit()
{
    return streamLimit.load();
}

bool SetGameServerStreamLimit(long long bytes)
{
    return StoreByteLimit(streamLimit, bytes);
}

namespace {

// A key setting read and written from any thread, starting as its built-in
// value.
class GuardedKey {
public:
    // The pointer itself is kept for Reset, so the text must live as long as this object; the
    // string literals passed below do.
    explicit GuardedKey(const char* builtIn) : m_BuiltIn(builtIn), m_Key(Qv::PureString(builtIn)) {}
    Key128Bit Get()
    {
        Qv::MutexLock lock(m_Mutex);
        return m_Key;
    }
    bool SetFromText(const Qv::PureString& hexDigits)
    {
        // Parsed and checked before the lock is taken, so a bad text leaves the current key
        // untouched and readers wait only for the assignment.
        const Key128Bit key(hexDigits);
        if (!key.IsValid())
            return false;
        Qv::MutexLock lock(m_Mutex);
        m_Key = key;
        return true;
    }
    void Reset()
    {
        Qv::MutexLock lock(m_Mutex);
        m_Key = Key128Bit(Qv::PureString(m_BuiltIn));
    }

private:
    Qv::Mutex m_Mutex;
    const char* m_BuiltIn;
    Key128Bit m_Key;
};

// The key the game server expects on its encrypted channels.
GuardedKey& channelKeyState()
{
    // Created on first use, which the language makes thread-safe, and never deleted, so it stays
    // usable by code still running at program exit. The other state functions below do the same.
    static GuardedKey* state = new GuardedKey("7C29D0E4B81A6F35C0E97D2A4B6F1358");
    return *state;
}

// The key the stored user slots were encrypted with.
GuardedKey& userStorageKeyState()
{
    static GuardedKey* state = new GuardedKey("B7E0D2C83F6A1E59C4A07B3D9E81F26C");
    return *state;
}

// A text setting read and written from any thread.
class GuardedText {
public:
    Qv::String Get()
    {
        // The returned copy is made before the lock is released, so a concurrent Set cannot change
        // the text halfway through.
        Qv::MutexLock lock(m_Mutex);
        return m_Text;
    }
    void Set(const Qv::PureString& text)
    {
        Qv::MutexLock lock(m_Mutex);
        m_Text = text;
    }

private:
    Qv::Mutex m_Mutex;
    Qv::String m_Text;
};

GuardedText& caFileState()
{
    static GuardedText* state = new GuardedText();
    return *state;
}

GuardedText& errorReportHostState()
{
    static GuardedText* state = new GuardedText();
    return *state;
}

} // namespace

Qv::String GetCAFile()
{
    return caFileState().Get();
}

void SetCAFile(const Qv::PureString& path)
{
    caFileState().Set(path);
}

Key128Bit GetChannelKey()
{
    return channelKeyState().Get();
}

bool SetChannelKeyFromText(const Qv::PureString& hexDigits)
{
    return channelKeyState().SetFromText(hexDigits);
}

void ResetChannelKey()
{
    channelKeyState().Reset();
}

Key128Bit GetUserStorageKey()
{
    return userStorageKeyState().Get();
}

bool SetUserStorageKeyFromText(const Qv::PureString& hexDigits)
{
    return userStorageKeyState().SetFromText(hexDigits);
}

void ResetUserStorageKey()
{
    userStorageKeyState().Reset();
}

namespace {

std::atomic<bool> credentialsOnUnencryptedLinks{false};

} // namespace

Qv::String GetErrorReportHost()
{
    return errorReportHostState().Get();
}

void SetErrorReportHost(const Qv::PureString& host)
{
    errorReportHostState().Set(host);
}

Qv::String GetErrorReportURL()
{
    // Read once, so the scheme test and the URL are built from the same text even if another
    // thread sets a new host meanwhile.
    const Qv::String host = GetErrorReportHost();
    const Qv::PureString scheme("https://");
    // Gives an empty URL unless at least one character follows the scheme. A path in the setting
    // is kept here: a host ending in "/app" leads to "/app/error_postback/error.php".
    if (host.length() <= scheme.length() || strncasecmp(host.chars(), scheme.chars(), static_cast<size_t>(scheme.length())) != 0)
        return Qv::String();
    Qv::String url(host);
    if (host.chars()[host.length() - 1] != '/')
        url += '/';
    url += Qv::PureString("error_postback/error.php");
    return url;
}

namespace {

// The length of "https://host[:port]" at the start of the text (the scheme
// in any case; the host a name or an address in brackets; the port 1 to
// 65535), or 0 when the text does not start with one. After it comes the
// end, "/", "?" or "#".
size_t HttpsOriginLength(const std::string& text)
{
    static const char scheme[] = "https://";
    const size_t schemeLength = sizeof scheme - 1;
    if (text.size() <= schemeLength || strncasecmp(text.c_str(), scheme, schemeLength) != 0)
        return 0;
    // With "host:8443/x" after the 8-character scheme, end is 17 and the authority is "host:8443".
    size_t end = text.find_first_of("/?#", schemeLength);
    if (end == std::string::npos)
        end = text.size();
    const std::string authority = text.substr(schemeLength, end - schemeLength);
    std::string host = authority;
    std::string port;
    // A bracketed address contains colons itself, so the port can only be looked for after the
    // closing bracket.
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        // A closing bracket at position 1 means "[]", an empty address.
        if (close == std::string::npos || close < 2)
            return 0;
        host = authority.substr(1, close - 1);
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return 0;
            port = rest.substr(1);
            if (port.empty())
                return 0;
        }
        for (char c : host)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                return 0;
    } else {
        // The first colon splits host and port; a second one lands in the port and fails the digit
        // check below.
        const size_t colon = authority.find(':');
        if (colon != std::string::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (port.empty())
                return 0;
        }
        // "@" is not among the accepted characters, so a user name before the host is refused.
        for (char c : host)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_')
                return 0;
    }
    // At most five digits keep the number at 99999 or below, so the sum cannot overflow before its
    // range is tested.
    if (host.empty() || port.size() > 5)
        return 0;
    long number = 0;
    for (char c : port) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    // Without a port the number stays 0, which must not count as out of range.
    if (!port.empty() && (number < 1 || number > 65535))
        return 0;
    // Nothing after the origin that a URL cannot carry.
    for (size_t i = end; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) <= ' ' || text[i] == 0x7F)
            return 0;
    return end;
}

bool IsServerPath(const std::string& text)
{
    // Two leading slashes are refused because in a URL reference they introduce another host, not
    // a path.
    if (text.size() < 1 || text.front() != '/' || (text.size() > 1 && text[1] == '/'))
        return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F)
            return false;
    return true;
}

std::string StdText(const Qv::PureString& text)
{
    // Using the length instead of stopping at a zero byte keeps an embedded one in the text, where
    // the character checks refuse it.
    return text.chars() && text.length() > 0 ? std::string(text.chars(), static_cast<size_t>(text.length()))
                                             : std::string();
}

} // namespace

Qv::String GetGameServerWebOrigin()
{
    const std::string host = StdText(GetErrorReportHost());
    const size_t length = HttpsOriginLength(host);
    if (length == 0)
        return Qv::String();
    const std::string origin = "https://" + host.substr(8, length - 8);
    return Qv::String(origin.c_str());
}

bool IsServerAddressEntry(const Qv::PureString& entry)
{
    const std::string text = StdText(entry);
    // Judges the form alone: a path passes here even while no host is set, though resolving it
    // then fails.
    return HttpsOriginLength(text) > 0 || IsServerPath(text);
}

bool ResolveServerAddress(const Qv::PureString& entry, Qv::String& url)
{
    const std::string text = StdText(entry);
    if (HttpsOriginLength(text) > 0) {
        // A full URL keeps its own host, path and query; just the scheme is normalised.
        url = Qv::String(("https://" + text.substr(8)).c_str());
        return true;
    }
    if (!IsServerPath(text))
        return false;
    const Qv::String origin = GetGameServerWebOrigin();
    // On failure the caller's url is left as it was.
    if (origin.isEmpty())
        return false;
    // The path joins the bare origin, so a path within the host setting plays no part here, unlike
    // in GetErrorReportURL.
    url = origin;
    url += entry;
    return true;
}

bool GetCredentialsOnUnencryptedLinks()
{
    return credentialsOnUnencryptedLinks.load();
}

void SetCredentialsOnUnencryptedLinks(bool allowed)
{
    credentialsOnUnencryptedLinks.store(allowed);
}

} // namespace PlatformLib

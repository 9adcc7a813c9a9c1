#include "Process/PlatformLib/Net/NetSettings.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <strings.h>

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
    explicit GuardedKey(const char* builtIn) : m_BuiltIn(builtIn), m_Key(Qv::PureString(builtIn)) {}
    Key128Bit Get()
    {
        Qv::MutexLock lock(m_Mutex);
        return m_Key;
    }
    bool SetFromText(const Qv::PureString& hexDigits)
    {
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
    const Qv::String host = GetErrorReportHost();
    const Qv::PureString scheme("https://");
    if (host.length() <= scheme.length() || strncasecmp(host.chars(), scheme.chars(), static_cast<size_t>(scheme.length())) != 0)
        return Qv::String();
    Qv::String url(host);
    if (host.chars()[host.length() - 1] != '/')
        url += '/';
    url += Qv::PureString("error_postback/error.php");
    return url;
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

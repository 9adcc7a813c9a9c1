#include "Process/PlatformLib/Net/NetSettings.h"

#include "base/mutex.h"

namespace PlatformLib {

namespace {

// The key the game server expects on its encrypted channels.
const char builtInChannelKey[] = "7C29D0E4B81A6F35C0E97D2A4B6F1358";

struct ChannelKeyState {
    Qv::Mutex mutex;
    Key128Bit key;
    ChannelKeyState() : key(Qv::PureString(builtInChannelKey)) {}
};

ChannelKeyState& channelKeyState()
{
    static ChannelKeyState* state = new ChannelKeyState();
    return *state;
}

struct CAFileState {
    Qv::Mutex mutex;
    Qv::String path;
};

CAFileState& caFileState()
{
    static CAFileState* state = new CAFileState();
    return *state;
}

} // namespace

Qv::String GetCAFile()
{
    CAFileState& state = caFileState();
    Qv::MutexLock lock(state.mutex);
    return state.path;
}

void SetCAFile(const Qv::PureString& path)
{
    CAFileState& state = caFileState();
    Qv::MutexLock lock(state.mutex);
    state.path = path;
}

Key128Bit GetChannelKey()
{
    ChannelKeyState& state = channelKeyState();
    Qv::MutexLock lock(state.mutex);
    return state.key;
}

bool SetChannelKeyFromText(const Qv::PureString& hexDigits)
{
    const Key128Bit key(hexDigits);
    if (!key.IsValid())
        return false;
    ChannelKeyState& state = channelKeyState();
    Qv::MutexLock lock(state.mutex);
    state.key = key;
    return true;
}

void ResetChannelKey()
{
    ChannelKeyState& state = channelKeyState();
    Qv::MutexLock lock(state.mutex);
    state.key = Key128Bit(Qv::PureString(builtInChannelKey));
}

} // namespace PlatformLib

/*
 * Keeps one 16-byte key behind a mutex and hands out copies. Reads and writes lock the same state,
 * so a reader gets one whole key and not parts of two.
 */
#include "_linux/filekey.h"

#include <cstring>

#include "base/hexdigit.h"
#include "base/mutex.h"

namespace Qv {

namespace {

const u8 builtInFileKey[16] = {0x3C, 0x9F, 0x12, 0xA7, 0x58, 0xE0, 0x4B, 0x6D,
                               0x91, 0x2E, 0xC4, 0x07, 0xB8, 0xF3, 0x65, 0x1A};

struct FileKeyState {
    Mutex mutex;
    u8 key[16];
    FileKeyState() { std::memcpy(key, builtInFileKey, 16); }
};

FileKeyState& fileKeyState()
{
    // Made at the first use and never deleted, so code that runs during exit still finds it.
    static FileKeyState* state = new FileKeyState();
    return *state;
}

} // namespace

void getFileKey(u8 key[16])
{
    FileKeyState& state = fileKeyState();
    MutexLock lock(state.mutex);
    std::memcpy(key, state.key, 16);
}

void setFileKey(const u8 key[16])
{
    FileKeyState& state = fileKeyState();
    MutexLock lock(state.mutex);
    std::memcpy(state.key, key, 16);
}

bool setFileKeyFromText(const PureString& hexDigits)
{
    if (hexDigits.length() != 32)
        return false;
    // Built up in a local array, so a bad digit at the very end still leaves the stored key whole.
    u8 key[16];
    for (s32 i = 0; i < 16; ++i) {
        const int high = hexValue(hexDigits[2 * i]);
        const int low = hexValue(hexDigits[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // Two digits make a byte, the high one first: "2f" gives 2 * 16 + 15 = 47.
        key[i] = static_cast<u8>(high * 16 + low);
    }
    setFileKey(key);
    return true;
}

void resetFileKey()
{
    setFileKey(builtInFileKey);
}

} // namespace Qv

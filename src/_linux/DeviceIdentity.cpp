// The desktop's device identity, in place of the phone's device identity
// services: the settings and the identifiers kept in the documents folder.
#include "_linux/DeviceIdentity.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Process/PlatformLib/System.h"

namespace DeviceIdentity {

namespace {

// Holds the test overrides beside the loaded identifiers. An adTracking of -1 means no override,
// and loaded is true only when both identifiers are present.
struct sState {
    bool osVersionSet = false;
    std::string osVersion;
    int adTracking = -1;
    bool folderSet = false;
    std::string folder;
    bool loaded = false;
    std::string advertisingId;
    std::string vendorId;
};

sState& State()
{
    static sState state;
    return state;
}

// Only upper-case digits pass, matching what MakeUuid writes; an identifier in lower case makes
// the file count as unreadable, and Load then replaces both.
bool IsUuid(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

// A random version-4 UUID in upper case; empty when the system gives no
// random bytes.
std::string MakeUuid()
{
    unsigned char bytes[16];
    size_t got = 0;
    // getrandom may return fewer bytes than asked for, so the loop goes on until all 16 are there.
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0)
            return std::string();
        got += static_cast<size_t>(n);
    }
    // The two masks set the version and variant bits of a random UUID: a byte 6 of 0xAB becomes
    // 0x4B, and a byte 8 of 0xFF becomes 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    // 32 digits and four hyphens make 36 characters, plus one for the terminator.
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return std::string(text, 36);
}

// The two lines of the file, when both are UUIDs.
bool ReadFile(const std::string& path, std::string& advertising, std::string& vendor)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // The buffer is larger than a valid file, so one that is too long shows up as a wrong count
    // instead of being cut to fit.
    char buffer[128];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    // Two identifiers of 36 characters with a newline after each make exactly 74 bytes, which puts
    // the newlines at 36 and 73.
    if (n != 74)
        return false;
    const std::string content(buffer, static_cast<size_t>(n));
    if (content[36] != '\n' || content[73] != '\n')
        return false;
    // The outputs are filled before they are checked, so after a false result they may hold bad
    // text; Load overwrites both in that case.
    advertising = content.substr(0, 36);
    vendor = content.substr(37, 36);
    return IsUuid(advertising) && IsUuid(vendor);
}

// Written through a temporary file renamed over the old one, owner-only.
void WriteFile(const std::string& path, const std::string& advertising, const std::string& vendor)
{
    // A leftover temporary file is removed first because O_EXCL refuses an existing name. The
    // content is synced before the rename, so the final name should not come to point at a
    // half-written file. Failures are not returned: the caller keeps its new identifiers in memory
    // for this run.
    const std::string temporary = path + ".tmp";
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    ::fchmod(fd, 0600);
    const std::string content = advertising + "\n" + vendor + "\n";
    const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!written || !synced || ::rename(temporary.c_str(), path.c_str()) != 0)
        ::unlink(temporary.c_str());
}

// Runs before either identifier is handed out. The file is read once, and a missing or malformed
// one replaces both identifiers together, so the pair in memory matches the pair written.
void Load()
{
    sState& state = State();
    if (state.loaded)
        return;
    const std::string path = FilePath();
    if (!ReadFile(path, state.advertisingId, state.vendorId)) {
        state.advertisingId = MakeUuid();
        state.vendorId = MakeUuid();
        if (state.advertisingId.empty() || state.vendorId.empty()) {
            // No random bytes: nothing is kept, and the next use tries again.
            state.advertisingId.clear();
            state.vendorId.clear();
            return;
        }
        WriteFile(path, state.advertisingId, state.vendorId);
    }
    state.loaded = true;
}

// The leading number of a version part ("1" of "1b"), 0 without one.
long PartValue(const std::string& part)
{
    long value = 0;
    for (char c : part) {
        if (c < '0' || c > '9')
            break;
        // Further digits are dropped once the value reaches nine digits, so it cannot overflow
        // even a 32-bit long: "1234567890" gives 123456789.
        if (value < 100000000)
            value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::string OsVersionText()
{
    const sState& state = State();
    // The test override wins over the environment, and the environment over the built-in "6.0".
    if (state.osVersionSet)
        return state.osVersion;
    const char* setting = std::getenv("ZORUZOZ_SYSTEM_VERSION");
    return setting && *setting ? std::string(setting) : std::string("6.0");
}

bool IsAdTrackingEnabled()
{
    const sState& state = State();
    // Any negative override falls through to the environment, where only the exact text "1" turns
    // tracking on; unset means off.
    if (state.adTracking >= 0)
        return state.adTracking == 1;
    const char* setting = std::getenv("ZORUZOZ_AD_TRACKING");
    return setting && std::strcmp(setting, "1") == 0;
}

std::string AdvertisingIdUuid()
{
    Load();
    return State().advertisingId;
}

std::string VendorIdUuid()
{
    Load();
    return State().vendorId;
}

int CompareVersions(const std::string& a, const std::string& b)
{
    // An empty version sorts below any other, and two empty ones are equal.
    if (a.empty() || b.empty())
        return a.empty() == b.empty() ? 0 : (a.empty() ? -1 : 1);
    size_t i = 0;
    size_t j = 0;
    // Parts are compared as numbers, and a side that has run out counts as 0. So "1.10" is above
    // "1.9" because 10 is greater than 9, and "6" equals "6.0".
    while (i < a.size() || j < b.size()) {
        // Without a further dot, find returns npos, which min brings down to the end of the text.
        const size_t endA = std::min(a.find('.', i), a.size());
        const size_t endB = std::min(b.find('.', j), b.size());
        const long partA = i < a.size() ? PartValue(a.substr(i, endA - i)) : 0;
        const long partB = j < b.size() ? PartValue(b.substr(j, endB - j)) : 0;
        if (partA != partB)
            return partA < partB ? -1 : 1;
        // Steps past the dot, or stays at the end, so the index never goes beyond the text while
        // the longer version is finished.
        i = endA < a.size() ? endA + 1 : a.size();
        j = endB < b.size() ? endB + 1 : b.size();
    }
    return 0;
}

void SetOsVersionForTests(const std::string& version)
{
    // An empty version removes the override and brings back the environment's value.
    State().osVersionSet = !version.empty();
    State().osVersion = version;
}

void SetAdTrackingForTests(int enabled)
{
    State().adTracking = enabled;
}

void SetFolderForTests(const std::string& folder)
{
    State().folderSet = !folder.empty();
    State().folder = folder;
    // Forces the next use to read or create the identifiers in the new folder instead of keeping
    // those of the old one.
    State().loaded = false;
}

// Forgets the identifiers in memory and deletes their file, so the next use makes a new pair. The
// overrides stay, and the file deleted is the one in the test folder when that is set.
void Reset()
{
    sState& state = State();
    state.loaded = false;
    state.advertisingId.clear();
    state.vendorId.clear();
    ::unlink(FilePath().c_str());
}

std::string FilePath()
{
    const sState& state = State();
    if (state.folderSet)
        return state.folder + "/device_identity";
    const PlatformLib::System::PathString path =
        PlatformLib::System::Get()->GetExternalCacheFilePath(Qv::PureString("device_identity"));
    return std::string(path.chars(), static_cast<size_t>(path.length()));
}

} // namespace DeviceIdentity

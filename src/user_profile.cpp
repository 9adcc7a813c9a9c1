/*
 * Loads, checks, holds and saves the player's settings and per-table results as one checksummed
 * file of tagged records. init() takes the file lock and starts a load; process() must then be
 * called regularly to collect the result, which setValuesFrom() verifies and hands to the sections
 * or to the reader of the old layout. After changing a section, a caller uses write(), and
 * process() later runs write_(), which sizes all sections, lets each write its record and starts a
 * save process. Most sections keep a saved copy to detect changes. Several accessors switch to the
 * sections of cUserProfileHandler while it is valid.
 */
#include "user_profile.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "Process/PlatformLib/ProcessManager.h"
#include "Process/ProfileFileIO.h"
#include "Process/UserProfileHandler.h"
#include "Process/ZoruzozProfileProcess.h"
#include "Events/Vocabulary/ProfileEvents.h"
#include "ad_system.h"
#include "_linux/datafolder.h"
#include "base/crc32.h"
#include "base/format.h"
#include "base/log.h"
#include "base/stdstring.h"
#include "platform_glue.h"
#include "shell_log.h"
#include "sfx_manager.h"

const char* const kProfileFileName = "profile.dat";
const char* const kOldProfileFileName = "standin_profile.dat";

UserProfile userProfile;

namespace {
// The sound manager starts at the player's volumes.
bool playerVolumes(float levels[3])
{
    // The slots are fixed by position: 0 is sfx, 1 is physical sfx and 2 is music.
    levels[0] = userProfile.sfxVolume();
    levels[1] = userProfile.physicalSfxVolume();
    levels[2] = userProfile.musicVolume();
    return true;
}
// The comma expression installs the callback during static initialisation, and the bool exists
// only to give it a place to run. userProfile is defined above in the same file, so it is
// constructed before the callback can be reached through this line.
const bool s_PlayerVolumesInstalled = (SfxManager::setVolumeSource(&playerVolumes), true);
} // namespace
UserProfileReader userProfileReaders[4];

namespace {

// The callbacks are optional and tested before each use. Without them a table id is its own
// family, no volume is pushed to the sound system and nobody is told of a load.
UserProfileServices s_profileServices;
// Null is a constant initialiser, so this is already valid when the constructor of userProfile,
// defined further up, asks for default scores. While it is null, empty high-score lists simply
// stay empty.
DefaultHighScoresSource s_defaultHighScores = nullptr;
Qv::String s_keyFolder;

// Only logs. The caller decides what follows: keep the defaults of the remaining fields, set
// m_Corrupt, or stop reading.
void damaged(const char* what)
{
    log_shell.log_(Qv::LogWarning, "profile %n: %n", Qv::PureString(kProfileFileName), Qv::PureString(what));
}

// The four bytes go out exactly as they lie in memory, so getFloat() has to read them back the
// same way.
void putFloat(DataBufferIOHandler& io, float value)
{
    io.WriteRaw(&value, 4);
}

float getFloat(DataBufferIOHandler& io)
{
    float value = 0.0f;
    io.ReadRaw(&value, 4);
    return value;
}

// A stored setting that must be a number from low to high: anything else (NaN,
// infinities, a wild value from a damaged or edited file) gives the default,
// with one log line.
float getSetting(DataBufferIOHandler& io, float low, float high, float fallback, const char* what)
{
    // The test is written to accept, because every ordered comparison with NaN is false. Turned
    // round into value < low || value > high, it would let NaN through.
    const float value = getFloat(io);
    if (value >= low && value <= high)
        return value;
    log_shell.log_(Qv::LogWarning, "profile: the stored %n (%n) is out of its range; the default is used",
                   Qv::PureString(what), Qv::ffloat(value));
    return fallback;
}

// A byte read as a bool is true only when it is 1.
bool getBool(DataBufferIOHandler& io)
{
    return io.se_read<Qv::u8>() == 1;
}

// A record from its size field: where it ends (never beyond the handler's
// data). Leaving the scope puts the handler after the record.
class Record {
public:
    // The handler must stand on the size field, just behind the record's id. The reading position
    // is then the first byte of the record's content.
    explicit Record(DataBufferIOHandler& io) : m_Io(io)
    {
        m_Size = io.se_read<Qv::u32>();
        // The sum is made in 64 bits so that a huge size cannot wrap. At position 10 a size of
        // 0xFFFFFFFF gives 4294967305, which is then clamped to the data; in 32 bits it would give
        // 9 and place the end before the start.
        const Qv::u64 end = Qv::u64(io.GetPosition()) + m_Size;
        m_End = end < io.GetSize() ? unsigned(end) : io.GetSize();
    }
    ~Record() { m_Io.SetPosition(m_End); }
    // A copy would have its own destructor and move the shared handler a second time.
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    // The size as stored, even when it reaches beyond the data. Use it to recognise a layout, and
    // left() to decide whether there is something to read.
    Qv::u32 size() const { return m_Size; }
    unsigned left() const { return m_Io.GetPosition() < m_End ? m_End - m_Io.GetPosition() : 0; }

private:
    DataBufferIOHandler& m_Io;
    Qv::u32 m_Size;
    unsigned m_End;
};

// A string (u8 length, bytes) that fits in the record; false ends the record.
bool readString(DataBufferIOHandler& io, const Record& record, Qv::String& out)
{
    if (record.left() < 1)
        return false;
    // The length byte is only looked at here; Read_str() consumes it together with the text. With
    // 10 bytes left and a length of 12 the string would need 13, so it is refused before anything
    // is read.
    const unsigned length = io.GetData()[io.GetPosition()];
    if (record.left() < 1 + length) {
        damaged("a text longer than its record; the rest of the record keeps its defaults");
        return false;
    }
    out = io.Read_str();
    return true;
}

void writeString(DataBufferIOHandler& io, const Qv::String& s)
{
    io.Write_str(s);
}

// The version at the start of a record of a fixed size: a record of another
// version or size is not taken, and the section goes back to its defaults.
bool takeFixedRecord(UserProfileSection& section, DataBufferIOHandler& io, const Record& record, Qv::s16 version)
{
    // GetDataSize() counts the version word but not the 6 bytes of id and size, which is what the
    // size field holds too. Adding a field to such a section therefore needs a new version, and
    // files of the former version fall back to defaults.
    if (io.se_read<Qv::s16>() != version || record.size() != Qv::u32(section.GetDataSize())) {
        section.ResetToDefault();
        return false;
    }
    return true;
}

// The length of a stored string is a single byte, so at most 255 bytes count. The sizes announced
// in the record headers are built on this number and must agree with what writeString() puts out.
int stringBytes(const Qv::String& s)
{
    return s.length() > 255 ? 255 : s.length();
}

// Insertion sort, highest score first. Only a strictly lower score is moved down, so equal scores
// keep their order and the earlier one stays ahead.
void sortHighScores(sLocalHighScore* entries, int count)
{
    for (int i = 1; i < count; ++i) {
        const sLocalHighScore entry = entries[i];
        int j = i;
        for (; j > 0 && entries[j - 1].score < entry.score; --j)
            entries[j] = entries[j - 1];
        entries[j] = entry;
    }
}

// Whether the bytes from pos to end are one whole profile of the layout from
// before the sections (after its version word): every field and all 45 table
// records there, nothing left over. A damaged file whose first word happens to
// be small is not one.
bool isWholeLegacyProfile(const Qv::u8* data, Qv::u64 pos, Qv::u64 end, Qv::s64 version)
{
    // pos must point just behind the version word. The steps below mirror the reads of
    // LegacyLoad() field by field, so the two have to be changed together.
    if (version < 1 || version > 255)
        return false;
    // Six words, the control codes and sensitivity, volumes, options, HUD,
    // the skipped words and stamps (the start tip from version 11 on).
    pos += 24 + 5 + 4 + 1 + 2 + 12 + 1 + 4 + 4 + 20 + (version >= 11 ? 8 : 0) + 8 + 32;
    // The fixed part is 117 bytes, or 125 from version 11 on. It is not compared with the end by
    // itself: if pos has already passed it, the first check in the loop fails. The 64-bit pos
    // cannot wrap on the way.
    for (int table = 0; table < 45; ++table) {
        if (pos + 21 > end)
            return false;
        // The 21 bytes are two 8-byte values, a 4-byte flag word and, at offset 20, the number of
        // scores.
        const unsigned entries = data[pos + 20];
        pos += 21;
        for (unsigned k = 0; k < entries; ++k) {
            if (pos + 1 > end)
                return false;
            // One score is a length byte, that many name bytes and an 8-byte score; a name of 6
            // bytes moves pos by 15.
            pos += 1 + Qv::u64(data[pos]) + 8;
            if (pos > end)
                return false;
        }
        if (pos + 4 > end)
            return false;
        const Qv::u64 length = Qv::u64(data[pos]) | Qv::u64(data[pos + 1]) << 8 | Qv::u64(data[pos + 2]) << 16 |
                               Qv::u64(data[pos + 3]) << 24;
        pos += 4 + length;
        if (pos > end)
            return false;
    }
    // An exact match is required: left-over bytes reject the data just as missing ones do.
    return pos == end;
}

// ------------------------------------------------------------------ key file

Qv::String keyPath()
{
    // A folder given to setProfileKeyFolder() wins over the library folder. With neither, the path
    // is empty, and the callers take that as having no place for a key.
    const Qv::String folder = s_keyFolder.length() > 0 ? s_keyFolder : getLibraryPath();
    Qv::String path;
    if (folder.length() > 0)
        path.format("%n/gameserver.key", folder);
    return path;
}

// Writes a temporary file and renames it over the real one, so a reader finds either the former
// key or the complete new one. On failure the former key file stays in place and the result is
// false.
bool storeKey(const Qv::PureString& key)
{
    const std::string path = Qv::stdString(keyPath());
    if (path.empty()) {
        log_shell.log_(Qv::LogWarning, "profile: no library folder; the game-server key is not kept");
        return false;
    }
    // A temporary file left by an interrupted run has to go first, since O_EXCL makes open() fail
    // when the name exists.
    const std::string temporary = path + ".tmp";
    ::unlink(temporary.c_str());
    // Mode 0600 lets only the owner read the key, and it applies from the moment the file is
    // created. O_NOFOLLOW refuses a symbolic link at this name.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool ok = fd >= 0;
    if (ok) {
        size_t done = 0;
        const size_t count = size_t(key.length());
        while (ok && done < count) {
            const ssize_t n = ::write(fd, key.chars() + done, count - done);
            if (n < 0 && errno == EINTR)
                continue;
            // A write of 0 bytes counts as a failure; otherwise the loop could turn forever
            // without progress.
            ok = n > 0;
            done += ok ? size_t(n) : 0;
        }
        // The data must reach the disk before the rename, or a crash could leave the final name on
        // an incomplete file. The call stands before "&& ok" so that it runs after a failed write
        // as well.
        ok = ::fsync(fd) == 0 && ok;
        // Here too the call comes first: the descriptor is closed whatever happened before.
        ok = ::close(fd) == 0 && ok;
        ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
        if (!ok)
            ::unlink(temporary.c_str());
    }
    if (!ok)
        log_shell.log_(Qv::LogWarning, "profile: the game-server key file %n cannot be written",
                       Qv::PureString(path.c_str()));
    return ok;
}

// Forgets the stored key: the file goes (a missing file is no error).
void removeKey()
{
    const std::string path = Qv::stdString(keyPath());
    if (path.empty())
        return;
    // A file that is already absent leaves the state that was asked for, so ENOENT is not
    // reported.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        log_shell.log_(Qv::LogWarning, "profile: the game-server key file %n cannot be removed",
                       Qv::PureString(path.c_str()));
}

// Reads the file anew on each call and keeps no copy in memory. A missing folder, a missing file
// and a failed read all give an empty key.
Qv::String loadKey()
{
    Qv::String key;
    const std::string path = Qv::stdString(keyPath());
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return key;
    char bytes[256];
    ssize_t n;
    do {
        n = ::read(fd, bytes, sizeof bytes);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    // At most 255 bytes are taken, the longest text a profile record can hold. A longer file comes
    // back cut.
    if (n > 0)
        key.set(bytes, Qv::s32(n > 255 ? 255 : n));
    return key;
}

} // namespace

void setUserProfileServices(const UserProfileServices& services)
{
    s_profileServices = services;
}

// Without the callback each table is its own family, so the id comes back unchanged.
int userProfileTableFamily(int contextId)
{
    return s_profileServices.tableFamily ? s_profileServices.tableFamily(contextId) : contextId;
}

void setDefaultHighScoresSource(DefaultHighScoresSource source)
{
    s_defaultHighScores = source;
}

void setProfileKeyFolder(const Qv::PureString& folder)
{
    s_keyFolder = folder;
}

// Writes the 6 bytes in front of every record: a 2-byte id and a 4-byte size. The size is
// GetDataSize() at this moment, so nothing that changes it may happen between this call and the
// end of Save().
void UserProfileSection::WriteHeader(DataBufferIOHandler& io) const
{
    io.se_write<Qv::u16>(Qv::u16(m_Id));
    io.se_write<Qv::u32>(Qv::u32(GetDataSize()));
}

// ------------------------------------------------------------------ flags

template<int N>
bool UserProfileFlagsSection<N>::Load(DataBufferIOHandler& io)
{
    // Words that the record does not hold become 0 instead of keeping their former value. With two
    // words and a record of 4 bytes, word 0 is read and word 1 is cleared.
    Record record(io);
    for (int i = 0; i < N; ++i)
        m_Words[i] = Qv::s32(record.size()) >= 4 * i + 1 && record.left() >= 4 ? io.se_read<Qv::u32>() : 0;
    for (int i = 0; i < N; ++i)
        m_Saved[i] = m_Words[i];
    return true;
}

template<int N>
void UserProfileFlagsSection<N>::Save(DataBufferIOHandler& io)
{
    WriteHeader(io);
    for (int i = 0; i < N; ++i) {
        io.se_write<Qv::u32>(m_Words[i]);
        m_Saved[i] = m_Words[i];
    }
}

// The member templates are defined in this source file, so other files can only link against the
// sizes instantiated here. Another N needs its own line.
template class UserProfileFlagsSection<1>;

// ------------------------------------------------------------------ arcade effects

bool UserProfileArcadeFXSection::Load(DataBufferIOHandler& io)
{
    Record record(io);
    if (!takeFixedRecord(*this, io, record, m_Version))
        return false;
    m_Values.ballTrailEnabled = getBool(io);
    m_Values.competitionNotifyEnabled = getBool(io);
    m_Values.popupScore = io.se_read<Qv::s32>();
    const Qv::s32 major = io.se_read<Qv::s32>();
    // A stored 0 is read as the largest 32-bit value, a threshold practically no score reaches.
    // DisableArcadeFX() leaves 0 in the field, so after a save and a load the same setting shows
    // up as 2147483647.
    m_Values.majorPopupScore = major == 0 ? 2147483647 : major;
    m_Saved = m_Values;
    return true;
}

void UserProfileArcadeFXSection::Save(DataBufferIOHandler& io)
{
    WriteHeader(io);
    io.se_write<Qv::s16>(m_Version);
    io.se_write<Qv::u8>(m_Values.ballTrailEnabled ? 1 : 0);
    io.se_write<Qv::u8>(m_Values.competitionNotifyEnabled ? 1 : 0);
    io.se_write<Qv::s32>(m_Values.popupScore);
    io.se_write<Qv::s32>(m_Values.majorPopupScore);
    m_Saved = m_Values;
}

// With competitionNotify false the notification setting is left as the player has it; the other
// three values are reset in either case.
void UserProfileArcadeFXSection::ResetToDefault(bool competitionNotify)
{
    m_Values.majorPopupScore = 1000000;
    m_Values.popupScore = 1;
    m_Values.ballTrailEnabled = true;
    if (competitionNotify)
        m_Values.competitionNotifyEnabled = true;
}

// Changes only the values in memory. The saved copy keeps the former ones, which is how
// IsChanged() can notice the difference.
void UserProfileArcadeFXSection::DisableArcadeFX()
{
    m_Values.ballTrailEnabled = false;
    m_Values.competitionNotifyEnabled = false;
    m_Values.popupScore = 0;
    m_Values.majorPopupScore = 0;
}

// ------------------------------------------------------------------ volumes, 3D, HUD

bool UserProfileSFXSection::IsChanged() const
{
    // Compares the bits, not the numbers. A NaN thus equals its own saved copy and does not make
    // the section look changed forever, as != on floats would.
    return memcmp(m_Volumes, m_Saved, sizeof m_Volumes) != 0;
}

void UserProfileSFXSection::ResetToDefault()
{
    for (float& v : m_Volumes)
        v = 0.5f;
}

bool UserProfileSFXSection::Load(DataBufferIOHandler& io)
{
    Record record(io);
    if (!takeFixedRecord(*this, io, record, m_Version))
        return false;
    // Each volume is checked on its own: one bad value becomes 0.5 and the other two are kept.
    for (float& v : m_Volumes)
        v = getSetting(io, 0.0f, 1.0f, 0.5f, "sound volume");
    memcpy(m_Saved, m_Volumes, sizeof m_Saved);
    return true;
}

void UserProfileSFXSection::Save(DataBufferIOHandler& io)
{
    WriteHeader(io);
    io.se_write<Qv::s16>(m_Version);
    for (float v : m_Volumes)
        putFloat(io, v);
    memcpy(m_Saved, m_Volumes, sizeof m_Saved);
}

bool UserProfile3DSettingsSection::Load(DataBufferIOHandler& io)
{
    Record record(io);
    if (!takeFixedRecord(*this, io, record, m_Version))
        return false;
    m_Stereo = getBool(io);
    m_Depth = getSetting(io, 0.0f, kMaxStereoDepth, 1.0f, "stereo depth");
    m_SavedStereo = m_Stereo;
    m_SavedDepth = m_Depth;
    return true;
}

void UserProfile3DSettingsSection::Save(DataBufferIOHandler& io)
{
    WriteHeader(io);
    io.se_write<Qv::s16>(m_Version);
    io.se_write<Qv::u8>(m_Stereo ? 1 : 0);
    putFloat(io, m_Depth);
    m_SavedStereo = m_Stereo;
    m_SavedDepth = m_Depth;
}

bool UserProfileTableHUDSection::Load(DataBufferIOHandler& io)
{
    Record record(io);
    if (!takeFixedRecord(*this, io, record, m_Version))
        return false;
    m_Values.safeframeX = io.se_read<Qv::u8>();
    m_Values.safeframeY = io.se_read<Qv::u8>();
    m_Values.tableHudLayout = io.se_read<Qv::s16>();
    m_Saved = m_Values;
    return true;
}

void UserProfileTableHUDSection::Save(DataBufferIOHandler& io)
{
    WriteHeader(io);
    io.se_write<Qv::s16>(m_Version);
    // The two safe-frame values are stored in one byte each and must lie in 0 to 255 to come back
    // unchanged.
    io.se_write<Qv::u8>(Qv::u8(m_Values.safeframeX));
    io.se_write<Qv::u8>(Qv::u8(m_Values.safeframeY));
    io.se_write<Qv::s16>(Qv::s16(m_Values.tableHudLayout));
    m_Saved = m_Values;
}

// ------------------------------------------------------------------ controls

bool UserProfileControlSection::Load(DataBufferIOHandler& io)
{
    Record record(io);
    const Qv::s16 version = io.se_read<Qv::s16>();
    // The exact record size by version, version word included. Version 3 is 2 + 8 codes + 4 + 1 +
    // 1 + 4 + 1 = 21; version 4 adds a float for 25 and version 5 a byte for 26. Version 2 is
    // accepted at any size, so its entry is not used.
    static const Qv::u32 kRequired[6] = {0, 0, 0, 21, 25, 26};
    if (version < 2 || version > 5 || (version > 2 && record.size() != kRequired[version])) {
        ResetToDefault();
        return false;
    }
    sControlValues& v = m_Values;
    v.control_arms = io.se_read<Qv::u8>();
    v.control_nudge = io.se_read<Qv::u8>();
    v.control_analogLaunch = io.se_read<Qv::u8>();
    v.control_digitalLaunch = io.se_read<Qv::u8>();
    v.control_viewMode = io.se_read<Qv::u8>();
    v.control_slowMotion = io.se_read<Qv::u8>();
    v.control_screenLayout = io.se_read<Qv::u8>();
    v.control_extra1 = io.se_read<Qv::u8>();
    v.control_nudgeSensitivity = getSetting(io, 0.0f, 1.0f, 0.6f, "nudge sensitivity");
    v.useVibration = getBool(io);
    v.control_extra2 = io.se_read<Qv::u8>();
    // Version 2 has no rumble fields, so they get fixed values here. The arm sensitivity before
    // version 4 and the last code before version 5 are not touched and keep what the section held
    // before the load.
    if (version == 2) {
        v.control_rumbleSensitivity = 0.05f;
        v.useRumble = false;
    } else {
        v.control_rumbleSensitivity = getSetting(io, 0.0f, 1.0f, 0.05f, "rumble sensitivity");
        v.useRumble = getBool(io);
        if (version >= 4)
            v.control_armSensitivity = getSetting(io, 0.0f, 1.0f, 0.05f, "flipper sensitivity");
        if (version >= 5)
            v.control_extra3 = io.se_read<Qv::u8>();
    }
    m_Saved = m_Values;
    return true;
}

void UserProfileControlSection::Save(DataBufferIOHandler& io)
{
    WriteHeader(io);
    io.se_write<Qv::s16>(m_Version);
    const sControlValues& v = m_Values;
    // The order of this list is the file layout, and Load() reads the eight codes in the same
    // order.
    for (Qv::u8 code : {v.control_arms, v.control_nudge, v.control_analogLaunch, v.control_digitalLaunch,
                        v.control_viewMode, v.control_slowMotion, v.control_screenLayout, v.control_extra1})
        io.se_write<Qv::u8>(code);
    putFloat(io, v.control_nudgeSensitivity);
    io.se_write<Qv::u8>(v.useVibration ? 1 : 0);
    io.se_write<Qv::u8>(v.control_extra2);
    putFloat(io, v.control_rumbleSensitivity);
    io.se_write<Qv::u8>(v.useRumble ? 1 : 0);
    putFloat(io, v.control_armSensitivity);
    io.se_write<Qv::u8>(v.control_extra3);
    m_Saved = m_Values;
}

// ------------------------------------------------------------------ AA

bool UserProfileAASection::Load(DataBufferIOHandler& io)
{
    Record record(io);
    const Qv::s16 version = io.se_read<Qv::s16>();
    // Version 10 is 2 + 3 * 8 + 1 + 8 + 8 + 7 = 50 bytes, and version 1 ends after the three
    // 8-byte values at 26. Versions 3 to 9 are taken without a size check, and version 2 is
    // refused.
    const bool current = version == 10 && record.size() == 50;
    const bool older = version >= 3 && version <= 9;
    const bool first = version == 1 && record.size() == 26;
    if (!current && !older && !first) {
        ResetToDefault();
        return false;
    }
    sAAValues& v = m_Values;
    v.accountValue = io.se_read<Qv::s64>();
    const Qv::u64 tip = io.se_read<Qv::u64>();
    // One 64-bit word carries two numbers, the id in the low half and the count in the high half:
    // 0x0000000200000007 is id 7 with a count of 2. Save() packs it the same way.
    v.startTipId = Qv::u32(tip);
    v.startTipCount = Qv::u32(tip >> 32);
    v.stampValue = io.se_read<Qv::s64>();
    if (first)
        return true;
    int flagCount = 7;
    if (current) {
        v.screenOrientation = io.se_read<Qv::u8>();
        v.rateUsState = io.se_read<Qv::u64>();
    } else {
        // The older layouts store this state as a signed byte. It is sign-extended first, so a
        // stored -1 becomes 64 one bits and not 255.
        v.rateUsState = Qv::u64(Qv::s64(io.se_read<Qv::s8>()));
        v.screenOrientation = 0;
        // Versions 4 to 9 gained one flag at a time: version 4 has 2 flags and version 9 has all
        // 7. Version 3 has none. Flags that are not in the record keep their present value.
        flagCount = version == 3 ? 0 : version - 2;
    }
    v.lastValue = io.se_read<Qv::u64>();
    for (int i = 0; i < flagCount; ++i)
        v.flags[i] = io.se_read<Qv::u8>();
    return true;
}

void UserProfileAASection::Save(DataBufferIOHandler& io)
{
    WriteHeader(io);
    io.se_write<Qv::s16>(m_Version);
    const sAAValues& v = m_Values;
    io.se_write<Qv::s64>(v.accountValue);
    io.se_write<Qv::u64>(Qv::u64(v.startTipId) | (Qv::u64(v.startTipCount) << 32));
    io.se_write<Qv::s64>(v.stampValue);
    io.se_write<Qv::u8>(v.screenOrientation);
    io.se_write<Qv::u64>(v.rateUsState);
    io.se_write<Qv::u64>(v.lastValue);
    for (Qv::u8 flag : v.flags)
        io.se_write<Qv::u8>(flag);
    m_Saved = m_Values;
}

// Decides whether a start tip may be shown and counts it when it may. Tips are ordered by id: a
// newer one replaces the remembered one, an older one is refused, and the same one is allowed
// until its count reaches maxCount. With maxCount 3 and a new tip, three calls return true and the
// fourth returns false.
bool UserProfileAASection::CheckStartTip(int tip, int maxCount)
{
    // No push-notification manager here, so its last message key is never the
    // start tip's.
    const Qv::u32 id = Qv::u32(tip);
    if (id > m_Values.startTipId) {
        m_Values.startTipId = id;
        // A negative tip turns into a very large unsigned id, so it ranks above all non-negative
        // ones. It is remembered but not counted, here and at the end of the method.
        m_Values.startTipCount = tip < 0 ? 0 : 1;
        return true;
    }
    if (id < m_Values.startTipId)
        return false;
    // -1 means no limit; the count then stays as it is.
    if (maxCount == -1)
        return true;
    if (Qv::s64(m_Values.startTipCount) >= maxCount)
        return false;
    m_Values.startTipCount += tip < 0 ? 0 : 1;
    return true;
}

// ------------------------------------------------------------------ game server

int UserProfileGameServerSection::GetDataSize() const
{
    // 39 is everything but the text: version 2, user id 8, three length bytes, then 1 + 4 + 8 + 8
    // + 1 + 4. A new field in Save() must be added to this number.
    return 39 + stringBytes(m_Values.userKey) + stringBytes(m_Values.userString2) + stringBytes(m_Values.userString3);
}

bool UserProfileGameServerSection::IsChanged() const
{
    const sGameServerValues& a = m_Values;
    const sGameServerValues& b = m_Saved;
    // m_KeyMoved forces a save after a key was taken out of the record, though no value differs.
    // The user byte, the user word and the two time stamps are not compared, so a change to them
    // alone is only written when something else causes a save.
    return m_KeyMoved || a.userID != b.userID || !(a.userKey == b.userKey) || !(a.userString2 == b.userString2) ||
           !(a.userString3 == b.userString3) || a.ppAccepted != b.ppAccepted || a.ppVersion != b.ppVersion;
}

bool UserProfileGameServerSection::Load(DataBufferIOHandler& io)
{
    Record record(io);
    const Qv::s16 version = io.se_read<Qv::s16>();
    // The smallest size by version, with all texts empty: version 1 is 2 + 8 + 1 + 1 = 12, and
    // each later version adds its field, up to 39 for version 7. Texts come on top, so this is a
    // lower limit and not an exact size.
    static const Qv::u32 kMinimum[8] = {0, 12, 13, 14, 18, 26, 34, 39};
    if (version < 1 || version > 7 || record.size() < kMinimum[version]) {
        ResetToDefault();
        return false;
    }
    sGameServerValues& v = m_Values;
    v.userID = io.se_read<Qv::u64>();
    Qv::String key;
    // The && stops at the first text that does not fit. The fields behind it have no known
    // position then, so none of them is read.
    bool whole = readString(io, record, key) && readString(io, record, v.userString2);
    if (whole && version >= 2)
        whole = readString(io, record, v.userString3);
    if (key.length() > 0) {
        // The key never stays in the profile: it goes to its own file, and
        // the next save writes the record without it.
        storeKey(key);
        m_KeyMoved = true;
    }
    v.userKey = Qv::String();
    // The key has already been dealt with above, so a record damaged further on still gives up its
    // key. The remaining fields keep their present values.
    if (!whole)
        return true;
    if (version >= 3)
        v.userByte = io.se_read<Qv::u8>();
    if (version >= 4)
        v.userWord = io.se_read<Qv::u32>();
    if (version >= 5)
        v.watchAdTimeStamp = io.se_read<Qv::u64>();
    if (version >= 6)
        v.tableStartTime = io.se_read<Qv::u64>();
    if (version >= 7) {
        v.ppAccepted = io.se_read<Qv::u8>() != 0;
        v.ppVersion = io.se_read<Qv::s32>();
    }
    return true;
}

void UserProfileGameServerSection::Save(DataBufferIOHandler& io)
{
    // Cleared before WriteHeader(), because the header takes its size from GetDataSize(), which
    // counts the key's bytes.
    m_Values.userKey = Qv::String();
    WriteHeader(io);
    io.se_write<Qv::s16>(m_Version);
    const sGameServerValues& v = m_Values;
    io.se_write<Qv::u64>(v.userID);
    writeString(io, v.userKey);
    writeString(io, v.userString2);
    writeString(io, v.userString3);
    io.se_write<Qv::u8>(v.userByte);
    io.se_write<Qv::u32>(v.userWord);
    io.se_write<Qv::u64>(v.watchAdTimeStamp);
    io.se_write<Qv::u64>(v.tableStartTime);
    io.se_write<Qv::u8>(v.ppAccepted ? 1 : 0);
    io.se_write<Qv::s32>(v.ppVersion);
    m_Saved = m_Values;
    m_KeyMoved = false;
}

void UserProfileGameServerSection::ClearSensitiveData()
{
    m_Values.userID = 0;
    m_Values.userKey = Qv::String();
    m_Values.userString2 = Qv::String();
    m_Values.userString3 = Qv::String();
    m_Values.userByte = 0;
    m_Values.userWord = 0;
    m_Values.watchAdTimeStamp = 0;
    // The key file on disk goes as well, so clearing this section takes effect at once and does
    // not wait for a profile save.
    removeKey();
}

// Goes straight to the key file. m_Values.userKey stays empty, the section does not become changed
// and no write() is needed.
void UserProfileGameServerSection::SetUserKey(const Qv::PureString& key)
{
    storeKey(key);
}

Qv::String UserProfileGameServerSection::GetUserKey() const
{
    return loadKey();
}

namespace {
int (*s_CurrentPPVersionSource)() = nullptr;
} // namespace

void setCurrentPPVersionSource(int (*source)())
{
    s_CurrentPPVersionSource = source;
}

void UserProfileGameServerSection::SetPPAccepted(bool accepted)
{
    // Accepting records the version that was accepted: the one from the installed source, or 1
    // without a source. Refusing sets -1.
    m_Values.ppAccepted = accepted;
    // The remote data's current policy version.
    m_Values.ppVersion = accepted ? (s_CurrentPPVersionSource ? s_CurrentPPVersionSource() : 1) : -1;
}

// ------------------------------------------------------------------ social network

bool UserProfileFacebookSection::IsChanged() const
{
    return socialState != m_Saved[0] || socialOption != m_Saved[1] || socialLinkWarningSeen != m_Saved[2] ||
           !(m_UserID == m_SavedUserID);
}

void UserProfileFacebookSection::ResetToDefault()
{
    socialState = 2;
    socialOption = 0;
    socialLinkWarningSeen = 0;
    m_UserID = Qv::String();
}

// Only the user id and the warning flag are personal data here; the link state and the option
// remain, unlike in ResetToDefault().
void UserProfileFacebookSection::ClearSensitiveData()
{
    m_UserID = Qv::String();
    socialLinkWarningSeen = 0;
}

void UserProfileFacebookSection::SetUserID(const Qv::PureString& id)
{
    m_UserID = id;
}

bool UserProfileFacebookSection::Load(DataBufferIOHandler& io)
{
    Record record(io);
    const Qv::s16 version = io.se_read<Qv::s16>();
    // Version 1 is the version word and a text, at least 3 bytes. Version 3 has three state bytes
    // before the text, at least 5 bytes. Version 2 is refused.
    if (!(version == 1 && record.size() >= 3) && !(version == 3 && record.size() >= 5)) {
        ResetToDefault();
        return false;
    }
    if (version == 3) {
        socialState = io.se_read<Qv::u8>();
        socialOption = io.se_read<Qv::u8>();
        socialLinkWarningSeen = io.se_read<Qv::u8>();
    }
    // The result is not needed, as the text is the last field: if it does not fit, the id just
    // keeps its value.
    readString(io, record, m_UserID);
    return true;
}

void UserProfileFacebookSection::Save(DataBufferIOHandler& io)
{
    WriteHeader(io);
    io.se_write<Qv::s16>(m_Version);
    io.se_write<Qv::u8>(socialState);
    io.se_write<Qv::u8>(socialOption);
    io.se_write<Qv::u8>(socialLinkWarningSeen);
    writeString(io, m_UserID);
    m_Saved[0] = socialState;
    m_Saved[1] = socialOption;
    m_Saved[2] = socialLinkWarningSeen;
    m_SavedUserID = m_UserID;
}

// ------------------------------------------------------------------ VIP

int UserProfileVIPSection::GetDataSize() const
{
    // 38 is 2 for the version, 4 for the count, 4 for the float and 7 * 4 for the integers. An
    // entry adds its 4-byte id, a length byte and the name, so a name of 6 bytes adds 11.
    int size = 38;
    for (const sVIPEntry& entry : m_Entries)
        size += 5 + stringBytes(entry.name);
    return size;
}

bool UserProfileVIPSection::IsChanged() const
{
    // Only the entry list is compared. The table target, the slots and the other numbers are
    // written along with it but do not cause a save by themselves.
    if (m_Entries.getCount() != m_Saved.getCount())
        return true;
    for (Qv::s32 i = 0; i < m_Entries.getCount(); ++i)
        if (m_Entries[i].id != m_Saved[i].id || !(m_Entries[i].name == m_Saved[i].name))
            return true;
    return false;
}

void UserProfileVIPSection::ResetToDefault()
{
    m_Entries.removeAll();
    m_TableTargetSeek = 0.0f;
    m_TableTarget = 2;
    m_LastPushNotifTable = -1;
    m_IterationNum = -1;
    m_CurrentTableContextID = 1;
    m_Slots[0] = 1;
    m_Slots[1] = 2;
    m_Slots[2] = 3;
}

void UserProfileVIPSection::ClearSensitiveData()
{
    ResetToDefault();
    // A cleared section differs from a default one in this value: 0 instead of -1.
    m_IterationNum = 0;
}

bool UserProfileVIPSection::Load(DataBufferIOHandler& io)
{
    Record record(io);
    const Qv::s16 version = io.se_read<Qv::s16>();
    if (version != 1 && version != 2) {
        ResetToDefault();
        return false;
    }
    const Qv::u32 count = io.se_read<Qv::u32>();
    for (Qv::u32 i = 0; i < count; ++i) {
        // Each entry takes at least 5 bytes: a damaged count stops here.
        sVIPEntry entry;
        if (record.left() < 5) {
            damaged("a VIP entry count larger than its record");
            return true;
        }
        entry.id = io.se_read<Qv::s32>();
        // readString() has logged the damage. Entries read so far are kept, and the numbers after
        // the list are not read, as their position depends on the texts.
        if (!readString(io, record, entry.name))
            return true;
        m_Entries.add(entry);
    }
    if (version == 2) {
        m_TableTargetSeek = getFloat(io);
        m_TableTarget = io.se_read<Qv::s32>();
        m_LastPushNotifTable = io.se_read<Qv::s32>();
        m_IterationNum = io.se_read<Qv::s32>();
        m_CurrentTableContextID = io.se_read<Qv::s32>();
        for (int& slot : m_Slots)
            slot = io.se_read<Qv::s32>();
    }
    return true;
}

void UserProfileVIPSection::Save(DataBufferIOHandler& io)
{
    WriteHeader(io);
    io.se_write<Qv::s16>(m_Version);
    io.se_write<Qv::u32>(Qv::u32(m_Entries.getCount()));
    for (const sVIPEntry& entry : m_Entries) {
        io.se_write<Qv::s32>(entry.id);
        writeString(io, entry.name);
    }
    putFloat(io, m_TableTargetSeek);
    // The order here is the file layout; Load() reads the same seven integers in this order after
    // the float.
    for (int value : {m_TableTarget, m_LastPushNotifTable, m_IterationNum, m_CurrentTableContextID, m_Slots[0],
                      m_Slots[1], m_Slots[2]})
        io.se_write<Qv::s32>(value);
    m_Saved = m_Entries;
}

// ------------------------------------------------------------------ ad system

bool UserProfileAdSystemSection::Load(DataBufferIOHandler& io)
{
    Record record(io);
    // Only the version is checked and not the size, so a record with more data behind these two
    // fields is accepted.
    if (io.se_read<Qv::s16>() != 1) {
        ResetToDefault();
        return false;
    }
    gamesStarted = io.se_read<Qv::u64>();
    rateUsMark = io.se_read<Qv::u32>();
    m_SavedGames = gamesStarted;
    m_SavedMark = rateUsMark;
    return true;
}

void UserProfileAdSystemSection::Save(DataBufferIOHandler& io)
{
    WriteHeader(io);
    io.se_write<Qv::s16>(m_Version);
    io.se_write<Qv::u64>(gamesStarted);
    io.se_write<Qv::u32>(rateUsMark);
    m_SavedGames = gamesStarted;
    m_SavedMark = rateUsMark;
}

// ------------------------------------------------------------------ egg unlock

UserProfileEggUnlockSection::UserProfileEggUnlockSection(Qv::s16 id, Qv::s16 version)
    : UserProfileSection(id), m_Version(version)
{
    // The saved copy is taken right after the defaults, so a fresh section counts as unchanged.
    ResetToDefault();
    for (int i = 0; i < 3; ++i)
        m_Saved[i] = m_Entries[i];
}

void UserProfileEggUnlockSection::ResetToDefault()
{
    for (int i = 0; i < 3; ++i) {
        m_Entries[i] = sEggUnlockEntry();
        // Ids are 1 to 3 and not 0 to 2: the entry at index 0 has id 1.
        m_Entries[i].id = Qv::s16(i + 1);
    }
    m_Entries[1].state = 128;
}

bool UserProfileEggUnlockSection::IsChanged() const
{
    for (int i = 0; i < 3; ++i) {
        const sEggUnlockEntry& a = m_Entries[i];
        const sEggUnlockEntry& b = m_Saved[i];
        if (a.id != b.id || a.state != b.state || a.values[0] != b.values[0] || a.values[1] != b.values[1])
            return true;
    }
    return false;
}

namespace {
void readEggEntries(DataBufferIOHandler& io, sEggUnlockEntry* entries)
{
    for (int i = 0; i < 3; ++i) {
        entries[i].id = io.se_read<Qv::s16>();
        entries[i].state = io.se_read<Qv::u8>();
        for (Qv::s64& value : entries[i].values)
            value = io.se_read<Qv::s64>();
    }
}
} // namespace

bool UserProfileEggUnlockSection::Load(DataBufferIOHandler& io)
{
    Record record(io);
    // 85 is the version, the entry count and three entries of 27 bytes (2 + 1 + 2 * 8).
    if (io.se_read<Qv::s16>() != m_Version || record.size() != 85) {
        ResetToDefault();
        return false;
    }
    // The stored entry count is passed over, because the size check above already settles that
    // there are three.
    io.se_read<Qv::s16>();
    readEggEntries(io, m_Entries);
    for (int i = 0; i < 3; ++i)
        m_Saved[i] = m_Entries[i];
    // Raised last, so whoever is called finds both the entries and the saved copy in their loaded
    // state. The counter tells how often that has happened.
    ++m_LoadedEvents;
    m_LoadedEvent();
    return true;
}

void UserProfileEggUnlockSection::Save(DataBufferIOHandler& io)
{
    WriteHeader(io);
    io.se_write<Qv::s16>(m_Version);
    io.se_write<Qv::s16>(3);
    for (int i = 0; i < 3; ++i) {
        io.se_write<Qv::s16>(m_Entries[i].id);
        io.se_write<Qv::u8>(m_Entries[i].state);
        for (Qv::s64 value : m_Entries[i].values)
            io.se_write<Qv::s64>(value);
        m_Saved[i] = m_Entries[i];
    }
}

// Takes the entries from a buffer that has another layout than the profile record: swapped byte
// order, an 8-byte value, a 4-byte version that must be 1, a 2-byte value and the entries. A null
// buffer, another version or too few bytes leave the defaults set on the first line. The saved
// copy is not touched, so new progress counts as a change.
void UserProfileEggUnlockSection::SetProgress(const RCOReference<DataBuffer>& buffer)
{
    ResetToDefault();
    if (!buffer)
        return;
    DataBufferIOHandler io(buffer);
    io.SetByteOrder(DataBufferIOHandler::kByteOrderSwapped);
    io.se_read<Qv::u64>();
    if (io.se_read<Qv::u32>() != 1)
        return;
    io.se_read<Qv::s16>();
    // All 81 bytes must be there before the first is read, so the entries are never half replaced.
    if (io.GetRemaining() < 3 * 27)
        return;
    readEggEntries(io, m_Entries);
}

// ------------------------------------------------------------------ table nodes

void sTableNodeBase::AddLocalHighScore(const Qv::PureUcs2& name, Qv::s64 score)
{
    // Relies on the list being sorted: in a full list the last slot holds the lowest score and is
    // the one to give way. If that is 500, a further 500 is dropped and 501 takes the slot; the
    // sort then moves it to its place.
    int slot = highScoreCount;
    if (highScoreCount >= kMaxHighScores) {
        slot = kMaxHighScores - 1;
        if (score <= highScores[slot].score)
            return;
    } else {
        ++highScoreCount;
    }
    highScores[slot].name.set(name);
    highScores[slot].score = score;
    sortHighScores(highScores, highScoreCount);
}

// Fills only an empty list; a single score of the player is enough to keep the defaults out.
void sTableNodeBase::SetDefaultLocalHighscores(int index)
{
    if (highScoreCount > 0)
        return;
    MarkChanged();
    if (!s_defaultHighScores)
        return;
    Qv::String names[kMaxHighScores];
    Qv::s64 scores[kMaxHighScores];
    int count = s_defaultHighScores(index, names, scores, kMaxHighScores);
    // The arrays and the list have kMaxHighScores places, so a source that reports more is cut
    // here. The scores are stored in the order given, without sorting.
    if (count > kMaxHighScores)
        count = kMaxHighScores;
    for (int i = 0; i < count; ++i) {
        sLocalHighScore& entry = highScores[highScoreCount++];
        entry.name.setAsUtf8(names[i].chars(), names[i].length());
        entry.score = scores[i];
    }
}

// The count must be 0 first, as SetDefaultLocalHighscores() leaves a list with scores alone.
void sTableNodeBase::ResetLocalHighscores(int index)
{
    highScoreCount = 0;
    SetDefaultLocalHighscores(index);
}

void sTableNodeBase::Reset()
{
    bestScore = 0;
    flags = 0;
    alias = -1;
    multiplier = 1;
    data = nullptr;
    highScoreCount = 0;
    skinOfTable = -1;
    installedSkins = 0;
}

// Has to follow Save() exactly. A node takes 8 + 2 + 1 + 4 + 1 = 16 bytes, plus its data when that
// is marked filled, plus 14 for each score (8 for the score and three 2-byte characters).
int UserProfileTablesSection::GetDataSize() const
{
    Qv::s64 size = 2;
    for (const sTableNodeBase& node : m_Nodes) {
        const DataBuffer* data = node.data.Get();
        size += 16 + (data && data->IsFilled() ? data->GetSize() : 0) + 14 * node.highScoreCount;
    }
    // The sum is 64-bit and is capped at the largest int instead of turning negative. A capped
    // size is above the limit in write_(), which then refuses the save.
    return size > 0x7FFFFFFF ? 0x7FFFFFFF : int(size);
}

bool UserProfileTablesSection::IsChanged() const
{
    for (const sTableNodeBase& node : m_Nodes)
        if (node.IsChanged())
            return true;
    return false;
}

void UserProfileTablesSection::ResetToDefault()
{
    for (sTableNodeBase& node : m_Nodes)
        node.Reset();
}

// Clears the best scores and multipliers only; local high scores, flags and table data stay.
void UserProfileTablesSection::ClearSensitiveData()
{
    for (sTableNodeBase& node : m_Nodes) {
        node.bestScore = 0;
        node.multiplier = 1;
        node.MarkChanged();
    }
}

void UserProfileTablesSection::DestroyNodes()
{
    for (sTableNodeBase& node : m_Nodes)
        node.data = nullptr;
}

void UserProfileTablesSection::SetDefaultLocalHighscores()
{
    for (int i = 0; i < kNodes; ++i)
        m_Nodes[i].SetDefaultLocalHighscores(i);
}

// Returns exactly the node of this index, without following an alias. The reference lets the
// caller write, so the node is marked as changed on every call, including calls that only read.
sTableNodeBase& UserProfileTablesSection::GetNodeAlt(int index)
{
    if (index < 0 || index >= kNodes) {
        log_shell.log_(Qv::LogWarning, "profile: no table node %n (0 to 127); its data is not kept",
                       Qv::fs32(index));
        // A bad index gets a spare node that is not part of m_Nodes and is therefore not saved. It
        // is emptied each time, so nothing from an earlier bad index shows up.
        m_Scratch.Reset();
        return m_Scratch;
    }
    m_Nodes[index].MarkChanged();
    return m_Nodes[index];
}

// Follows an alias for one step only. If node 5 has alias 9 and node 9 has alias 12, index 5 gives
// node 9. An alias outside the range counts as none.
sTableNodeBase& UserProfileTablesSection::GetNode(int index)
{
    sTableNodeBase& node = GetNodeAlt(index);
    if (&node == &m_Scratch || node.alias < 0 || node.alias >= kNodes)
        return node;
    return GetNodeAlt(node.alias);
}

bool UserProfileTablesSection::Load(DataBufferIOHandler& io)
{
    Record record(io);
    const Qv::s16 version = io.se_read<Qv::s16>();
    if (version < 1 || version > 3) {
        ResetToDefault();
        return false;
    }
    const int count = version == 3 ? kNodes : 64;
    // What must be there before a node is read: score, flags, multiplier (from version 2 on) and
    // data length, 15 bytes or 14 in version 1.
    const unsigned fixedBytes = 8 + 2 + (version >= 2 ? 1 : 0) + 4;
    for (int i = 0; i < count; ++i) {
        sTableNodeBase& node = m_Nodes[i];
        if (record.left() < fixedBytes) {
            damaged("a table record shorter than its nodes; the other nodes keep their defaults");
            break;
        }
        node.bestScore = io.se_read<Qv::s64>();
        node.flags = io.se_read<Qv::u16>();
        if (version >= 2)
            node.multiplier = io.se_read<Qv::u8>();
        const Qv::u32 length = io.se_read<Qv::u32>();
        if (length > record.left()) {
            damaged("a table's stored data longer than its record; the other nodes keep their defaults");
            break;
        }
        if (length > 0) {
            // A buffer that already exists keeps its size, since its owner may rely on it. With
            // 100 bytes stored and room for 60, 60 are read and 40 are skipped, so the position is
            // right for the next field. With less stored than there is room, the rest of the
            // buffer is left alone.
            if (node.data) {
                const unsigned take = length < node.data->GetSize() ? length : node.data->GetSize();
                io.ReadRaw(node.data->GetData(), take);
                io.SetPosition(io.GetPosition() + (length - take));
            } else {
                node.data = io.Read(int(length));
            }
            node.data->SetFilled(true);
        } else if (node.data) {
            node.data->SetFilled(false);
        }
        if (record.left() < 1)
            break;
        const int entries = io.se_read<Qv::u8>();
        node.highScoreCount = 0;
        for (int k = 0; k < entries; ++k) {
            if (record.left() < 14) {
                damaged("a high-score list longer than its record");
                break;
            }
            const Qv::s64 score = io.se_read<Qv::s64>();
            Qv::u16 units[3];
            int length3 = 0;
            for (Qv::u16& unit : units)
                unit = io.se_read<Qv::u16>();
            // Names have three fixed places; a shorter one is padded with zeros, so the first zero
            // ends it.
            while (length3 < 3 && units[length3] != 0)
                ++length3;
            // Scores beyond the limit have been read by now and are dropped. Reading them is
            // needed to reach the next node.
            if (node.highScoreCount < sTableNodeBase::kMaxHighScores) {
                sLocalHighScore& entry = node.highScores[node.highScoreCount++];
                entry.name.set(Qv::PureUcs2(units, length3));
                entry.score = score;
            }
        }
    }
    // Nodes without a single score, including those the record did not reach, get the default
    // list.
    SetDefaultLocalHighscores();
    return true;
}

void UserProfileTablesSection::Save(DataBufferIOHandler& io)
{
    WriteHeader(io);
    io.se_write<Qv::s16>(m_Version);
    for (const sTableNodeBase& node : m_Nodes) {
        io.se_write<Qv::s64>(node.bestScore);
        // Bits used only while the game runs are masked out, so they do not reach the file.
        io.se_write<Qv::u16>(Qv::u16(node.flags & sTableNodeBase::kStoredFlags));
        io.se_write<Qv::u8>(node.multiplier);
        const DataBuffer* data = node.data.Get();
        const Qv::u32 length = data && data->IsFilled() ? data->GetSize() : 0;
        io.se_write<Qv::u32>(length);
        if (length > 0)
            io.WriteRaw(data->GetData(), length);
        io.se_write<Qv::u8>(Qv::u8(node.highScoreCount));
        for (int k = 0; k < node.highScoreCount; ++k) {
            const sLocalHighScore& entry = node.highScores[k];
            io.se_write<Qv::s64>(entry.score);
            // Always writes three characters, which keeps an entry at the 14 bytes GetDataSize()
            // counts; longer names are cut.
            for (int c = 0; c < 3; ++c)
                io.se_write<Qv::u16>(c < entry.name.length() ? entry.name[c] : 0);
        }
    }
}

// ------------------------------------------------------------------ the profile

UserProfile::UserProfile()
{
    // The order here is the order of the records in the file. Reading goes by id, so it does not
    // depend on it.
    registerSection(&m_Tables);
    registerSection(&m_Flags);
    registerSection(&m_ArcadeFX);
    registerSection(&m_SFX);
    registerSection(&m_3D);
    registerSection(&m_HUD);
    registerSection(&m_Controls);
    registerSection(&m_AA);
    registerSection(&m_ScoreList);
    registerSection(&m_GameServer);
    registerSection(&m_Facebook);
    registerSection(&m_VIP);
    registerSection(&m_AdSystem);
    registerSection(&m_EggUnlock);
    setDefaultValues();
    m_Dirty = false;
    // Gives the start-up phase a lead: with the timer at 5, a write() right away makes it 6
    // seconds until the timed save.
    m_SaveTimer = 5.0f;
}

UserProfile::~UserProfile()
{
    m_Tables.DestroyNodes();
}

// A section beyond kMaxSections is not entered and so is neither loaded, reset nor saved. Raise
// the limit when adding one.
void UserProfile::registerSection(UserProfileSection* section)
{
    if (m_SectionCount < kMaxSections)
        m_Sections[m_SectionCount++] = section;
}

bool UserProfile::online()
{
    return cUserProfileHandler::Get()->IsValid();
}

// The section is chosen anew on each call. Do not keep the reference, as it may belong to the
// other set once online() changes its answer.
UserProfileArcadeFXSection& UserProfile::arcadeFX()
{
    return online() ? cUserProfileHandler::Get()->m_ArcadeFXSection : m_ArcadeFX;
}

const UserProfileArcadeFXSection& UserProfile::arcadeFX() const
{
    return online() ? cUserProfileHandler::Get()->m_ArcadeFXSection : m_ArcadeFX;
}

UserProfileSFXSection& UserProfile::sfx()
{
    return online() ? cUserProfileHandler::Get()->m_SFXSection : m_SFX;
}

const UserProfileSFXSection& UserProfile::sfx() const
{
    return online() ? cUserProfileHandler::Get()->m_SFXSection : m_SFX;
}

UserProfileTableHUDSection& UserProfile::hud()
{
    return online() ? cUserProfileHandler::Get()->m_TableHUDSection : m_HUD;
}

const UserProfileTableHUDSection& UserProfile::hud() const
{
    return online() ? cUserProfileHandler::Get()->m_TableHUDSection : m_HUD;
}

UserProfileControlSection& UserProfile::controls()
{
    return online() ? cUserProfileHandler::Get()->m_ControlSection : m_Controls;
}

const UserProfileControlSection& UserProfile::controls() const
{
    return online() ? cUserProfileHandler::Get()->m_ControlSection : m_Controls;
}

UserProfileTablesSection& UserProfile::tables()
{
    return online() ? cUserProfileHandler::Get()->m_TablesSection : m_Tables;
}

// Works once: later calls return at the guard, so the profile is not loaded over changes made
// since.
void UserProfile::init()
{
    if (m_LoadStarted)
        return;
    m_LoadStarted = true;
    m_Loaded = false;
    takeLock();
    gLoadProcess = cZoruzozLoadProfileProcess::Create();
    m_Corrupt = false;
    m_CopiedProfile = false;
    m_RewriteAfterReset = false;
}

void UserProfile::takeLock()
{
    // Two instances saving one file would cut each other's saves: the second
    // one reads the profile and plays, but never writes it.
    const Qv::String name = getProfileName();
    // The lock object is a member, so it is held for as long as the profile exists. A failed lock
    // does not stop the load; it only sets m_SaveBlocked.
    if (!m_Lock)
        m_Lock = std::make_unique<ProfileFiles::FileLock>();
    if (!ProfileFiles::LockForSaving(*m_Lock, name, "profile"))
        m_SaveBlocked = true;
}

bool UserProfile::isSaving() const
{
    return gSaveProcess.Get() != nullptr;
}

// The heartbeat of the profile: picks up a finished load or save, brings the sound volumes in line
// and starts a save that is due. dt is in seconds and only drives the save timers, so a call with
// 0 still collects results.
void UserProfile::process(float dt)
{
    if (gLoadProcess && gLoadProcess->GetState() == PlatformLib::eProcessState::Finished) {
        const RCOReference<DataBuffer> data = gLoadProcess->GetData();
        m_Corrupt = false;
        if (gLoadProcess->HasError()) {
            const int code = gLoadProcess->GetErrorCode();
            // Both codes mark the profile as corrupt, and code 3 also sets m_CopiedProfile. Other
            // codes leave both flags off, and the older profile is tried when no data came.
            if (code == 2 || code == 3)
                m_Corrupt = true;
            if (code == 3)
                m_CopiedProfile = true;
        }
        if (data)
            setValuesFrom(data->GetData(), int(data->GetSize()));
        else if (!m_Corrupt)
            takeOverOldProfile();
        // Reached for damage reported by the loader as well as for damage found by
        // setValuesFrom(). The damaged file is put aside first; if that fails, saving is switched
        // off, as the next save would overwrite it.
        if (m_Corrupt) {
            // The file of another instance (which holds the lock) stays.
            if (!m_SaveBlocked && !keepDamagedFile()) {
                m_SaveBlocked = true;
                log_shell.log_(Qv::LogWarning, "profile %n: it stays as it is; this run does not save the profile",
                               Qv::PureString(kProfileFileName));
            }
            clearSensitiveData();
            m_RewriteAfterReset = true;
        }
        gLoadProcess = nullptr;
        m_Loaded = true;
        cProfileChangedLiteEvent().Trigger();
    } else if (gSaveProcess && gSaveProcess->GetState() == PlatformLib::eProcessState::Finished) {
        if (gSaveProcess->HasError()) {
            // The sections count as saved; the retry writes them anyway, at
            // the next expiry or the limit from now.
            m_SaveNotice.Failed("profile", getProfileName(), gSaveProcess->GetWriteError());
            m_Dirty = true;
            m_UnsavedFor = 0.0f;
            m_RewriteAfterReset = true;
        } else {
            m_SaveNotice.Saved("profile", getProfileName());
            // Done only after a successful save. Before that the older file is the only place on
            // disk with the data.
            if (m_TakenOverFile.length() > 0) {
                // "profile.dat" holds the old file's data now: the old file
                // is renamed, never deleted.
                const std::string old = Qv::stdString(m_TakenOverFile);
                if (::rename(old.c_str(), (old + ".migrated").c_str()) != 0)
                    log_shell.log_(Qv::LogWarning, "profile: %n cannot be renamed after the take-over",
                                   m_TakenOverFile);
                m_TakenOverFile = Qv::String();
            }
        }
        gSaveProcess = nullptr;
        cProfileChangedLiteEvent().Trigger();
    }
    // Pushes only volumes that differ from those in use, and both callbacks are needed for that.
    // While an interstitial ad runs the volumes are left alone, so the profile does not undo a
    // change made for the ad.
    if (s_profileServices.getVolume && s_profileServices.setVolume &&
        !cAdSystemManager::Get().IsInterstitialAdOnProgress()) {
        const UserProfileSFXSection& volumes = sfx();
        for (int type = 0; type < 3; ++type)
            if (volumes.m_Volumes[type] != s_profileServices.getVolume(type))
                s_profileServices.setVolume(type, volumes.m_Volumes[type]);
    }
    m_SaveTimer -= dt;
    if (m_Dirty)
        m_UnsavedFor += dt;
    // Requests that keep coming move the save on, but never past the limit:
    // a change made while others follow it every second is still saved.
    if (m_SaveTimer <= 0.0f || (m_Dirty && m_UnsavedFor >= kMaxUnsavedSeconds)) {
        // Idle time must not pile up as a debt. After a minute without changes the timer is 0 and
        // not -60, so the next write() still waits its full second.
        if (m_SaveTimer < 0.0f)
            m_SaveTimer = 0.0f;
        if (m_Dirty) {
            m_Dirty = false;
            write_(false);
            cUserProfileHandler::Get()->Save();
        }
    }
}

// Only asks for a save. Each request adds a second, so a burst of changes ends in one save.
// m_UnsavedFor restarts only with the first request since the last save, because it measures how
// long the oldest change has been waiting.
void UserProfile::write()
{
    if (!m_Dirty)
        m_UnsavedFor = 0.0f;
    m_Dirty = true;
    m_SaveTimer += 1.0f;
}

void UserProfile::write_(bool)
{
    if (gSaveProcess) {
        gSaveProcess->Cancel();
        gSaveProcess = nullptr;
    }
    m_Dirty = false;
    // Spaces the saves out. A write() directly after a save from an expired timer waits about 31
    // seconds, or until the limit on unsaved time.
    m_SaveTimer += 30.0f;
    Qv::u64 sum = 0;
    bool changed = false;
    for (int i = 0; i < m_SectionCount; ++i) {
        // The 6 bytes are the id and size in front of each record. The sum is 64-bit, so large
        // sections cannot wrap it.
        sum += Qv::u64(m_Sections[i]->GetDataSize()) + 6;
        changed = changed || m_Sections[i]->IsChanged();
    }
    // The rewrite flag gets a save through although no section differs from its saved copy, as
    // after a damaged file or a failed save. A blocked profile is not written in any case.
    if ((!changed && !m_RewriteAfterReset) || m_SaveBlocked)
        return;
    // Sizes are passed on as signed 32-bit numbers below, so anything near that limit is refused
    // before memory is requested.
    if (sum + 12 > 0x7FFFFFF0u) {
        log_shell.log_(Qv::LogError, "profile %n: too large to save", Qv::PureString(kProfileFileName));
        return;
    }
    const RCOReference<DataBuffer> buffer(new DataBuffer(unsigned(sum + 12)));
    DataBufferIOHandler io(buffer);
    // The first 8 bytes are left open for length and check sum, which are known only when the rest
    // is written. The -1 that follows marks the layout with sections; an older profile has its
    // version number there.
    io.SetPosition(8);
    io.se_write<Qv::s32>(-1);
    // Each Save() must write exactly the bytes its GetDataSize() announced, since the buffer was
    // made to that measure. It also refreshes the section's saved copy, where it has one, before
    // the file is on disk, which is why a failed save needs the rewrite flag.
    for (int i = 0; i < m_SectionCount; ++i)
        m_Sections[i]->Save(io);
    // Covers the marker and the records but not the 8 bytes in front: records of 100 bytes give a
    // length of 104 in a buffer of 112.
    const Qv::u32 length = Qv::u32(sum + 4);
    const Qv::u32 crc = Qv::crc32(buffer->GetData() + 8, Qv::s32(length));
    io.SetPosition(0);
    io.se_write<Qv::u32>(length);
    io.se_write<Qv::u32>(crc);
    gSaveProcess = cZoruzozSaveProfileProcess::Create(buffer, true);
    m_RewriteAfterReset = false;
}

// Starts a save without waiting for the timer, but does not wait for its end; process() still has
// to collect the result.
void UserProfile::forceWrite(bool)
{
    write_(false);
    cUserProfileHandler::Get()->Save();
}

// Reports the damage once: asking clears the flag, so a second call returns false.
bool UserProfile::isCorrupt()
{
    if (!m_Corrupt)
        return false;
    m_Corrupt = false;
    return true;
}

void UserProfile::setDefaultValues()
{
    for (int i = 0; i < m_SectionCount; ++i)
        m_Sections[i]->ResetToDefault();
    m_ScoreList.Clear();
    // ResetToDefault() has wiped the nodes including their flags; this marks them as changed
    // again. The default lists come last because they go into empty lists only.
    m_Tables.ClearSensitiveData();
    m_Tables.SetDefaultLocalHighscores();
}

// Reaches beyond memory: the game-server section deletes the key file too. process() calls this
// after a damaged profile, so the key is lost along with it.
void UserProfile::clearSensitiveData()
{
    m_Tables.ClearSensitiveData();
    m_AA.ClearSensitiveData();
    m_GameServer.ClearSensitiveData();
    m_Facebook.ClearSensitiveData();
    m_VIP.ClearSensitiveData();
    m_AdSystem.ClearSensitiveData();
    m_ScoreList.Clear();
}

// Checks from the outside in: size, length, check sum, marker and then the records. Each step
// relies on the one before, so nothing is decoded until its bounds are known. Damage sets
// m_Corrupt, which process() acts on right after the call.
void UserProfile::setValuesFrom(const void* data, int size)
{
    if (size <= 0 || !data) {
        m_Corrupt = true;
        setDefaultValues();
        return;
    }
    if (size < 8) {
        damaged("shorter than its header");
        m_Corrupt = true;
        return;
    }
    const RCOReference<DataBuffer> buffer(new DataBuffer(unsigned(size)));
    memcpy(buffer->GetData(), data, size_t(size));
    DataBufferIOHandler io(buffer);
    const Qv::u32 length = io.se_read<Qv::u32>();
    const Qv::u32 crc = io.se_read<Qv::u32>();
    // Must come before the check sum, which would otherwise run past the buffer. It also ensures
    // that the length fits the signed cast below.
    if (Qv::s64(length) > Qv::s64(size) - 8) {
        damaged("its length is larger than the file");
        m_Corrupt = true;
        return;
    }
    // In a bare old profile of version 9 the first word is read as a length of 9, and the sum over
    // those 9 bytes does not match the second word. The data is then tried as the old layout,
    // whose fields start at byte 4.
    if (Qv::crc32(buffer->GetData() + 8, Qv::s32(length)) != crc) {
        // A profile from before the sections: its first word is its version.
        // Only a whole one is read as such; anything else is damaged.
        if (!isWholeLegacyProfile(buffer->GetData(), 4, unsigned(size), length)) {
            damaged("its check sum does not match");
            m_Corrupt = true;
            return;
        }
        io.SetPosition(4);
        LegacyLoad(int(length), io);
        return;
    }
    if (length < 4) {
        damaged("too short for its marker");
        m_Corrupt = true;
        return;
    }
    // Nothing past the checked bytes is read.
    buffer->SetSize(8 + length);
    DataBufferIOHandler checked(buffer);
    checked.SetPosition(8);
    const Qv::s32 marker = checked.se_read<Qv::s32>();
    // An old profile may also sit inside the checked frame. The marker is then its version, and
    // its fields start at byte 12, behind length, check sum and version.
    if (marker != -1 && !isWholeLegacyProfile(buffer->GetData(), 12, 8 + Qv::u64(length), marker)) {
        damaged("neither its marker nor an old profile");
        m_Corrupt = true;
        return;
    }
    if (marker != -1)
        LegacyLoad(marker, checked);
    else
        walkRecords(checked, 8 + length);
    if (s_profileServices.onProfileLoaded)
        s_profileServices.onProfileLoaded();
}

void UserProfile::walkRecords(DataBufferIOHandler& io, Qv::u32 end)
{
    const char* damage = nullptr;
    if (!readUserProfileRecords(io, end, m_Sections, m_SectionCount, &damage))
        damaged(damage);
}

// Walks records of id, size and content up to end and gives each known one to its section. It
// returns false with a reason in damage when a record does not fit; sections loaded before that
// keep what they read. On success damage is left untouched.
bool readUserProfileRecords(DataBufferIOHandler& io, Qv::u32 end, UserProfileSection* const* sections, int count,
                            const char** damage)
{
    DataBuffer* buffer = io.GetBuffer().Get();
    if (end > buffer->GetSize()) {
        *damage = "its length is beyond its end";
        return false;
    }
    while (io.GetPosition() < end) {
        const unsigned start = io.GetPosition();
        if (end - start < 6) {
            *damage = "its last record is cut short";
            return false;
        }
        const Qv::s16 id = io.se_read<Qv::s16>();
        const unsigned sizeAt = io.GetPosition();
        const Qv::u32 size = io.se_read<Qv::u32>();
        // Counted from the size field: its own 4 bytes and the content. The 64-bit sum keeps a
        // huge size from wrapping round to a small end.
        const Qv::u64 recordEnd = Qv::u64(sizeAt) + 4 + size;
        if (recordEnd > end) {
            *damage = "its last record is cut short";
            return false;
        }
        // The first section with the id gets the record. An unknown id is skipped, so a profile
        // with additional sections still loads.
        UserProfileSection* section = nullptr;
        for (int i = 0; i < count && !section; ++i)
            if (sections[i]->GetId() == id)
                section = sections[i];
        if (section) {
            // The section sees its own record only.
            const unsigned whole = buffer->GetSize();
            buffer->SetSize(unsigned(recordEnd));
            DataBufferIOHandler record(io.GetBuffer());
            // The buffer is shared with the walking handler, so the shorter size lasts only while
            // the record's handler is constructed.
            buffer->SetSize(whole);
            // Back to the size field, because Load() reads it again through its Record.
            record.SetPosition(sizeAt);
            section->Load(record);
        }
        // The next record is found by the stored size and not by how far the section read, so a
        // section that stops early does not disturb the others.
        io.SetPosition(unsigned(recordEnd));
    }
    return true;
}

// Reads the layout without records straight into the local sections; io must stand just behind the
// version. Values without a counterpart are read and dropped to keep the position. The caller has
// checked the whole structure with isWholeLegacyProfile(), which describes the same fields.
void UserProfile::LegacyLoad(int version, DataBufferIOHandler& io)
{
    for (int i = 0; i < 6; ++i)
        io.se_read<Qv::u32>();
    sControlValues& c = m_Controls.m_Values;
    c.control_arms = io.se_read<Qv::u8>();
    c.control_nudge = io.se_read<Qv::u8>();
    c.control_analogLaunch = io.se_read<Qv::u8>();
    c.control_digitalLaunch = io.se_read<Qv::u8>();
    c.control_viewMode = io.se_read<Qv::u8>();
    c.control_nudgeSensitivity = getSetting(io, 0.0f, 1.0f, 0.6f, "nudge sensitivity");
    io.se_read<Qv::u8>();
    c.control_slowMotion = io.se_read<Qv::u8>();
    c.control_screenLayout = io.se_read<Qv::u8>();
    for (float& v : m_SFX.m_Volumes)
        v = getSetting(io, 0.0f, 1.0f, 0.5f, "sound volume");
    io.se_read<Qv::u8>();
    // Single bits are settings and the upper half is the flag word. 0x00030114 has bits 2, 4 and 8
    // set, so vibration, arcade effects and competition notices are on, and the flag word is 3.
    const Qv::u32 options = io.se_read<Qv::u32>();
    c.useVibration = (options & (1u << 2)) != 0;
    if (options & (1u << 4))
        m_ArcadeFX.ResetToDefault();
    else
        m_ArcadeFX.DisableArcadeFX();
    // Must follow the branch above, as both ways out of it can set this value.
    m_ArcadeFX.m_Values.competitionNotifyEnabled = (options & (1u << 8)) != 0;
    m_Flags.m_Words[0] = options >> 16;
    m_HUD.m_Values.safeframeX = io.se_read<Qv::u8>();
    m_HUD.m_Values.safeframeY = io.se_read<Qv::u8>();
    m_HUD.m_Values.tableHudLayout = Qv::s16(io.se_read<Qv::u16>());
    io.se_read<Qv::u32>();
    io.se_read<Qv::s64>();
    io.se_read<Qv::s64>();
    if (version >= 11) {
        const Qv::u64 tip = io.se_read<Qv::u64>();
        m_AA.m_Values.startTipId = Qv::u32(tip);
        m_AA.m_Values.startTipCount = Qv::u32(tip >> 32);
    }
    m_AA.m_Values.stampValue = io.se_read<Qv::s64>();
    for (int i = 0; i < 8; ++i)
        io.se_read<Qv::u32>();
    for (int i = 0; i < 45; ++i) {
        if (io.GetRemaining() < 8 + 8 + 4 + 1)
            return;
        sTableNodeBase& node = m_Tables.GetNodeAlt(i);
        node.bestScore = io.se_read<Qv::s64>();
        io.se_read<Qv::s64>();
        // The assignment replaces the whole word, so the changed bit is added again; the node then
        // gets written in the present layout.
        node.flags = io.se_read<Qv::u32>() | sTableNodeBase::kChangedFlag;
        const int entries = io.se_read<Qv::u8>();
        // An old list replaces the default scores set at construction, while an empty one leaves
        // them in place.
        if (entries > 0)
            node.highScoreCount = 0;
        for (int k = 0; k < entries; ++k) {
            const unsigned bytes = io.se_read<Qv::u8>();
            if (io.GetRemaining() < bytes + 8) {
                damaged("an old high-score list longer than the file");
                return;
            }
            Qv::u16 units[3] = {0, 0, 0};
            // The length counts bytes and a character takes two. With 7 bytes, three characters
            // are read and the odd byte is skipped below. Characters after the third are read but
            // not kept.
            const unsigned chars = bytes / 2;
            for (unsigned u = 0; u < chars; ++u) {
                const Qv::u16 unit = io.se_read<Qv::u16>();
                if (u < 3)
                    units[u] = unit;
            }
            io.SetPosition(io.GetPosition() + (bytes & 1));
            const Qv::s64 score = io.se_read<Qv::s64>();
            // A list of more than ten keeps its ten highest.
            node.AddLocalHighScore(Qv::PureUcs2(units, chars < 3 ? Qv::s32(chars) : 3), score);
        }
        const Qv::u32 length = io.se_read<Qv::u32>();
        if (length > io.GetRemaining()) {
            damaged("an old table's stored data longer than the file");
            return;
        }
        if (length == 0) {
            node.data = nullptr;
        } else {
            node.data = io.Read(int(length));
            node.data->SetFilled(true);
        }
    }
}

bool UserProfile::IsOldUser()
{
    // Every node a catalogue table has; without a catalogue, every node.
    for (int i = 0; i < kTableNodes; ++i)
        if (tableNode(i).bestScore != 0)
            return true;
    return false;
}

// Follows the node's alias; tableNodeAlt() gives the node of the index itself. Both mark the node
// as changed.
sTableNodeBase& UserProfile::tableNode(int contextId)
{
    return tables().GetNode(contextId);
}

sTableNodeBase& UserProfile::tableNodeAlt(int contextId)
{
    return tables().GetNodeAlt(contextId);
}

void UserProfile::AddLocalHighScore(int contextId, const Qv::PureUcs2& name, long long score)
{
    // A score without a name is dropped, and no node is marked as changed.
    if (name.isEmpty())
        return;
    tableNode(contextId).AddLocalHighScore(name, score);
}

void UserProfile::SetDefaultLocalHighscores()
{
    tables().SetDefaultLocalHighscores();
}

// Resets the local section even while the handler's is in use, so the two agree when the profile
// goes offline again. The other resets below change only the section in use.
void UserProfile::resetArcadeFXToDefault(bool competitionNotify)
{
    if (online())
        cUserProfileHandler::Get()->m_ArcadeFXSection.ResetToDefault(competitionNotify);
    m_ArcadeFX.ResetToDefault(competitionNotify);
    write();
}

void UserProfile::setDefaultVolumes()
{
    sfx().ResetToDefault();
    write();
}

void UserProfile::resetTableHudLayoutToDefault()
{
    hud().ResetToDefault();
    write();
}

void UserProfile::resetControlsToDefault()
{
    controls().ResetToDefault();
    write();
}

bool UserProfile::keepDamagedFile()
{
    return ProfileFiles::KeepAside(getProfileName(), "profile");
}

// Starts a pending save at once and turns the process manager until it is collected. With dt 0 the
// save timer stands still, so the wait does not bring a timed save nearer.
void UserProfile::finishWriting()
{
    if (m_Dirty)
        write_(false);
    // The limit of 1000 rounds ends the wait even if the save does not finish; in that case
    // gSaveProcess is still set on return.
    for (int i = 0; i < 1000 && gSaveProcess; ++i) {
        PlatformLib::gProcessManager.Update();
        process(0.0f);
    }
}

// Loads within the call instead of over several frames. After 1000 rounds it returns whether or
// not the load is done, so m_Loaded tells if the values are from the file.
void UserProfile::loadNow()
{
    init();
    for (int i = 0; i < 1000 && !m_Loaded; ++i) {
        PlatformLib::gProcessManager.Update();
        process(0.0f);
    }
}

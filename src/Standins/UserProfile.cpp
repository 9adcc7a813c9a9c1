/*
 * Keeps the player's settings and the table nodes in memory and stores them in one hashed file.
 * Open sets defaults, loads the file and then fills empty high-score lists; a file that cannot be
 * used is moved aside. Changes are not written at once: write marks a save as pending and EndFrame
 * carries it out, waiting a while after a failure. Save writes a temporary file and renames it
 * over the old one, so a save that is cut off leaves the previous file whole. WriteTo and ReadFrom
 * have to agree on every field and its order.
 */
#include "Standins/UserProfile.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Hash.h"
#include "Standins/ProfileFileSeam.h"
#include "Standins/StandinCalls.h"
#include "_linux/datafolder.h"
#include "base/format.h"
#include "base/log.h"
#include "base/stringzeroterminator.h"

namespace {

// "ZZPF", then the layout version (1 lacks the nodes' skin bytes).
constexpr Qv::u32 kMagic = 0x5A5A5046u;
// Raise this when WriteTo changes its layout, and keep ReadFrom able to tell the older layouts
// apart.
constexpr Qv::u16 kVersion = 2;
constexpr Qv::s16 kDefaultHudLayout = 0x6010;
// Needs at least as many bytes as m_Controls, because resetControlsToDefault copies that many.
const Qv::u8 kDefaultControls[8] = {10, 19, 12, 0, 2, 15, 15, 0};

// While this is null, empty high-score lists stay empty.
DefaultHighScoresSource s_defaultHighScores = nullptr;

// The file's frame: a version byte (2, then three reserved bytes; 0 and 1
// have none), the 32-byte hash of the payload, the payload.
constexpr int kFileVersion = 2;
// 4 + 32 = 36 bytes in front of the payload.
constexpr int kHeaderBytes = 4 + PlatformLib::Hash::kSize;
// Larger files are not profiles.
constexpr off_t kMaxFileBytes = 64 << 20;
// Frames between attempts after a save failed.
constexpr int kRetryFrames = 300;
// Temporary files of saves that were cut off are removed after this long.
constexpr time_t kStaleTemporarySeconds = 60;

std::string text(const Qv::PureString& s)
{
    // A string without characters may give a null pointer, which std::string must not be built
    // from.
    return s.chars() ? std::string(s.chars(), static_cast<size_t>(s.length())) : std::string();
}

// The folder part of a path: "a/b.dat" gives "a", "/b.dat" gives "/", and "b.dat" gives ".".
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
}

// Carries on after partial writes and repeats calls interrupted by a signal, so true means that
// all bytes were taken.
bool writeAll(int fd, const char* data, size_t count)
{
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// Moves the file to a name that is not taken yet; the name it took, or empty.
std::string moveAside(const std::string& path)
{
    // Tries path.damaged, then path.damaged.1 up to path.damaged.999. A name is free only when
    // lstat reports ENOENT, so a dangling link counts as taken.
    for (int i = 0; i < 1000; ++i) {
        std::string aside = path + ".damaged";
        if (i > 0)
            aside += "." + std::to_string(i);
        struct stat info;
        if (::lstat(aside.c_str(), &info) == 0 || errno != ENOENT)
            continue;
        // A failed rename is not tried again under further names; SetAside takes the empty answer
        // as a reason to block saving.
        if (::rename(path.c_str(), aside.c_str()) == 0)
            return aside;
        return std::string();
    }
    return std::string();
}

// Removes what saves cut off by a kill left behind ("<name>.XXXXXX.tmp"),
// once it is old enough that no running save can own it.
void removeStaleTemporaries(const std::string& path)
{
    const std::string folder = folderOf(path);
    // For "/d/p.dat" the prefix is "p.dat.", the start of the names that Save gives its temporary
    // files.
    const std::string prefix = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1) + ".";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The 10 is six random characters plus the four of ".tmp": "p.dat.Ab12Cd.tmp" fits,
        // "p.dat.damaged" does not.
        if (name.size() != prefix.size() + 10 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        const std::string full = folder + "/" + name;
        struct stat info;
        // lstat looks at the entry itself, so a symbolic link with a fitting name is left alone.
        if (::lstat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode) && now - info.st_mtime > kStaleTemporarySeconds)
            ::unlink(full.c_str());
    }
    ::closedir(dir);
}

// Insertion sort, highest score first. The strict comparison keeps equal scores in their order, so
// the older of two equal entries stays ahead.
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

} // namespace

// To reach the lists that the first UserProfile::Get fills, the source has to be set before that
// call.
void setDefaultHighScoresSource(DefaultHighScoresSource source)
{
    s_defaultHighScores = source;
}

// ---------------------------------------------------------------- nodes

void sTableNodeBase::AddLocalHighScore(const Qv::PureUcs2& name, Qv::s64 score)
{
    int slot = highScoreCount;
    if (highScoreCount >= kMaxHighScores) {
        slot = kMaxHighScores - 1;
        // A tie keeps the old entry: with a full list ending in 100, a new 100 is dropped, while
        // 101 takes the last slot and is then sorted upwards.
        if (score <= highScores[slot].score)
            return;
    } else {
        ++highScoreCount;
    }
    highScores[slot].name.set(name);
    highScores[slot].score = score;
    sortHighScores(highScores, highScoreCount);
}

void sTableNodeBase::SetDefaultLocalHighscores(int index)
{
    // Leaving filled lists alone is what lets Open call this after loading without touching stored
    // scores.
    if (highScoreCount > 0)
        return;
    MarkChanged();
    if (!s_defaultHighScores)
        return;
    Qv::String names[kMaxHighScores];
    Qv::s64 scores[kMaxHighScores];
    int count = s_defaultHighScores(index, names, scores, kMaxHighScores);
    // The source's answer is capped before it bounds the loop, so it cannot run past the arrays;
    // zero or a negative count adds nothing.
    if (count > kMaxHighScores)
        count = kMaxHighScores;
    for (int i = 0; i < count; ++i) {
        sLocalHighScore& entry = highScores[highScoreCount++];
        entry.name.setAsUtf8(names[i].chars(), names[i].length());
        entry.score = scores[i];
    }
}

void sTableNodeBase::ResetLocalHighscores(int index)
{
    // Has to come first, because SetDefaultLocalHighscores does nothing while the list has
    // entries.
    highScoreCount = 0;
    SetDefaultLocalHighscores(index);
}

void sTableNodeBase::Reset()
{
    bestScore = 0;
    flags = 0;
    // A negative alias makes tableNode use the node itself.
    alias = -1;
    multiplier = 1;
    data = nullptr;
    // The old entries stay in the array, but the count alone decides which ones exist.
    highScoreCount = 0;
    skinOfTable = -1;
    installedSkins = 0;
}

// ---------------------------------------------------------------- profile

const char* const UserProfile::kFileName = "standin_profile.dat";

UserProfile::UserProfile()
{
    ResetSettings();
}

UserProfile::~UserProfile() = default;

UserProfile& UserProfile::Get()
{
    // Made at the first call and never deleted, so code that runs during exit can still use it.
    static UserProfile* profile = nullptr;
    if (!profile) {
        profile = new UserProfile();
        const Qv::String folder = Qv::getDataFolder();
        if (folder.length() > 0) {
            Qv::String path;
            path.format("%n/%n", folder, Qv::PureString(kFileName));
            profile->Open(path);
        } else {
            // m_Path stays empty in this case, and Save refuses to work without a path.
            Standins::log_standins.log_(Qv::LogWarning, "profile: no data folder, the profile is not kept");
        }
    }
    return *profile;
}

// Serves the constructor, Open before it loads, and Load when it has to undo a partly read file.
void UserProfile::ResetSettings()
{
    m_BallTrailEnabled = true;
    m_CompetitionNotifyEnabled = true;
    m_PopupScore = 1;
    m_MajorPopupScore = 1000000;
    m_Volumes[0] = m_Volumes[1] = m_Volumes[2] = 0.5f;
    m_StereoEnabled = true;
    m_StereoDepth = 1.0f;
    m_SafeframeX = 1;
    m_SafeframeY = 1;
    resetTableHudLayoutToDefault();
    resetControlsToDefault();
}

void UserProfile::resetTableHudLayoutToDefault()
{
    m_TableHudLayout = kDefaultHudLayout;
}

// Covers the nudge, vibration and arm settings as well as the control bytes; the other settings
// stay as they are.
void UserProfile::resetControlsToDefault()
{
    memcpy(m_Controls, kDefaultControls, sizeof m_Controls);
    m_NudgeSensitivity = 0.6f;
    m_UseVibration = 1;
    m_ArmSensitivity = 0.05f;
}

void UserProfile::ResetTableNodes()
{
    for (sTableNodeBase& node : m_Nodes)
        node.Reset();
}

// Gives the node at the index itself without following its alias. The node is marked as changed on
// every access, even if the caller only reads it.
sTableNodeBase& UserProfile::tableNodeAlt(int index)
{
    if (index < 0 || index >= kTableNodes) {
        Standins::log_standins.log_(Qv::LogWarning, "profile: no table node %n (0 to 127)", Qv::fs32(index));
        // A bad index gets a freshly reset spare node, so callers can use the reference without a
        // check. What they write there is not saved and is wiped at the next bad index.
        m_Scratch.Reset();
        return m_Scratch;
    }
    m_Nodes[index].MarkChanged();
    return m_Nodes[index];
}

// Follows one alias step only: if node 5 has alias 2, the answer is node 2, whatever alias node 2
// has. Both nodes are then marked as changed. An alias outside the table range is ignored.
sTableNodeBase& UserProfile::tableNode(int index)
{
    sTableNodeBase& node = tableNodeAlt(index);
    if (&node == &m_Scratch || node.alias < 0 || node.alias >= kTableNodes)
        return node;
    return tableNodeAlt(node.alias);
}

void UserProfile::AddLocalHighScore(int contextId, const Qv::PureUcs2& initials, Qv::s64 score)
{
    if (initials.isEmpty())
        return;
    // The score goes to the aliased node, so tables with the same alias share one list.
    tableNode(contextId).AddLocalHighScore(initials, score);
}

void UserProfile::SetDefaultLocalHighscores()
{
    // Goes to m_Nodes directly, so aliases are not followed and a node gets the defaults of its
    // own index.
    for (int i = 0; i < kTableNodes; ++i)
        m_Nodes[i].SetDefaultLocalHighscores(i);
}

// Same as write: the argument has no effect and the save still waits for EndFrame.
void UserProfile::forceWrite(bool)
{
    write();
}

void UserProfile::write()
{
    // Several requests within one frame lead to a single save.
    m_SavePending = true;
    // Something new to keep: a failed save is tried again at once.
    m_RetryFrames = 0;
}

// Meant to be called once per frame. After a failed save the next 300 calls only count down and
// the one after that tries again, unless write has cleared the wait. The request itself survives,
// because Save drops it only on success.
void UserProfile::EndFrame()
{
    if (!m_SavePending)
        return;
    if (m_RetryFrames > 0) {
        --m_RetryFrames;
        return;
    }
    if (!Save())
        m_RetryFrames = kRetryFrames;
}

// ---------------------------------------------------------------- the file

bool UserProfile::Open(const Qv::PureString& path)
{
    // State of an earlier file has to go first; a block left in m_SaveBlocked would keep the new
    // path from ever being saved.
    m_Path = path;
    m_SavePending = false;
    m_SaveBlocked = false;
    m_SaveFailureLogged = false;
    m_RetryFrames = 0;
    // Defaults come before Load, which leaves them in place when there is no usable file.
    ResetSettings();
    ResetTableNodes();
    removeStaleTemporaries(text(m_Path));
    const bool read = Load();
    // Comes after Load so that stored scores win; a node stored with an empty list gets the
    // defaults too.
    SetDefaultLocalHighscores();
    return read;
}

bool UserProfile::Load()
{
    // The path is a disk path, never an engine name: a '|' in it names no
    // package member.
    const std::string path = text(m_Path);
    // O_NONBLOCK keeps the open from waiting for a writer when a named pipe stands at the path;
    // the file type check then turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing file is normal at a first start, and there is nothing to set aside.
        if (errno != ENOENT)
            SetAside(Qv::PureString(strerror(errno)));
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool directory = S_ISDIR(info.st_mode);
        ::close(fd);
        if (directory) {
            // Nothing to set aside, and nowhere to save.
            m_SaveBlocked = true;
            Standins::log_standins.log_(Qv::LogWarning,
                                        "profile %n: a folder stands at the profile's path; defaults used, "
                                        "nothing is kept",
                                        m_Path);
        } else {
            SetAside(Qv::PureString("not a regular file"));
        }
        return false;
    }
    std::string bytes;
    // Checked before the buffer is sized, so an oversized file costs no memory. A file of exactly
    // 64 MiB still passes.
    bool readable = info.st_size <= kMaxFileBytes;
    if (readable) {
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, &bytes[done], bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            // An error or an early end of file leaves done short of the size, and the file then
            // counts as unreadable.
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        readable = done == bytes.size();
    }
    // Kept before close, which may change errno.
    const int readError = errno;
    ::close(fd);
    if (!readable) {
        SetAside(info.st_size > kMaxFileBytes ? Qv::PureString("too large") : Qv::PureString(strerror(readError)));
        return false;
    }

    // The frame: version, reserved bytes, hash, payload.
    size_t position = 0;
    // An empty file gives -1, which is refused below. The cast keeps byte values above 127 from
    // turning negative.
    const int version = bytes.empty() ? -1 : static_cast<Qv::u8>(bytes[0]);
    // The hash starts at byte 4 in version 2 and at byte 1 in versions 0 and 1, so the size check
    // asks for at least 36 or 33 bytes.
    position = version == kFileVersion ? 4 : 1;
    if (version < 0 || version > kFileVersion || bytes.size() < position + PlatformLib::Hash::kSize) {
        SetAside(Qv::PureString("damaged file"));
        return false;
    }
    char stored[PlatformLib::Hash::kSize];
    memcpy(stored, bytes.data() + position, sizeof stored);
    position += PlatformLib::Hash::kSize;
    const int payloadLength = static_cast<int>(bytes.size() - position);
    PlatformLib::Hash hash;
    // Save skips an empty payload in the same way, so both sides arrive at the same hash.
    if (payloadLength > 0)
        hash.Add(bytes.data() + position, payloadLength);
    char computed[PlatformLib::Hash::kSize];
    hash.GetBytes(computed);
    // Compared before anything is parsed, so a changed byte is noticed while the defaults are
    // still untouched.
    if (memcmp(stored, computed, sizeof stored) != 0) {
        SetAside(Qv::PureString("damaged contents"));
        return false;
    }
    const PlatformLib::RCOReference<PlatformLib::DataBuffer> payload =
        PlatformLib::DataBuffer::Copy(bytes.data() + position, payloadLength);
    PlatformLib::ReadBuffer in(payload);
    // A matching hash shows only that the bytes are the ones saved; the layout can still be
    // refused, for a higher version, say. ReadFrom stores values as it goes, so a refusal has to
    // put back the settings and nodes it may have half filled.
    if (!ReadFrom(in)) {
        ResetSettings();
        ResetTableNodes();
        SetAside(Qv::PureString("damaged contents"));
        return false;
    }
    return true;
}

void UserProfile::SetAside(const Qv::PureString& reason)
{
    // Each set-aside file keeps a name of its own; a file that cannot be
    // moved is never written over.
    const std::string aside = moveAside(text(m_Path));
    // The block lasts until the next Open.
    if (aside.empty())
        m_SaveBlocked = true;
    Qv::String message;
    message.format("profile %n: %n; defaults used, %n", m_Path, reason,
                   aside.empty() ? Qv::PureString("the file cannot be set aside and is not written over")
                                 : Qv::PureString(("the file set aside as " + aside).c_str()));
    // Passed as an argument, not as the format, because the path in it may contain format
    // characters.
    Standins::log_standins.log_(Qv::LogWarning, "%n", message);
}

// Takes the error as a value because the clean-up before the call may change errno. The answer is
// false so that Save can return it directly.
bool UserProfile::SaveFailed(const Qv::PureString& what, int error)
{
    // One line for a run of failures; the next success ends the run.
    if (!m_SaveFailureLogged) {
        m_SaveFailureLogged = true;
        Qv::String message;
        message.format("profile %n: not saved (%n: %n)", m_Path, what, Qv::PureString(strerror(error)));
        Standins::log_standins.log_(Qv::LogError, "%n", message);
    }
    return false;
}

namespace {
// Save closes its temporary file through this pointer, so a replacement can make the close report
// a failure; setting null brings back the system's close.
Standins::CloseFunction closeFile = &::close;
} // namespace

void Standins::setProfileCloseFunction(CloseFunction close)
{
    closeFile = close ? close : &::close;
}

bool UserProfile::Save()
{
    // Refuses without a log line. The request stays pending, so EndFrame asks again after its
    // usual wait.
    if (m_Path.length() == 0 || m_SaveBlocked)
        return false;
    // The payload is built in memory first, because its hash stands in front of it in the file.
    const PlatformLib::RCOReference<PlatformLib::WriteBuffer> out(new PlatformLib::WriteBuffer());
    WriteTo(*out);
    const char* payload = out->GetData();
    const int length = out->GetLength();
    PlatformLib::Hash hash;
    if (length > 0)
        hash.Add(payload, length);
    // Byte 0 is the version, bytes 1 to 3 are zero, and the hash fills bytes 4 to 35.
    char header[kHeaderBytes] = {static_cast<char>(kFileVersion), 0, 0, 0};
    hash.GetBytes(header + 4);

    // A temporary file of a name no other save uses (created exclusively,
    // readable by the player only), made durable, then renamed over the old
    // file, and the rename made durable in the folder.
    const std::string path = text(m_Path);
    // Has to lie in the same folder as the profile, because rename does not work across file
    // systems.
    std::string temporary = path + ".XXXXXX.tmp";
    // The 4 is the length of ".tmp", which follows the six X that mkostemps replaces.
    // removeStaleTemporaries depends on this pattern, so change both together.
    const int fd = ::mkostemps(&temporary[0], 4, O_CLOEXEC);
    if (fd < 0)
        return SaveFailed(Qv::PureString("cannot create a temporary file"), errno);
    ::fchmod(fd, 0600);
    // The fsync has to come before the rename; otherwise a power loss could leave the new name
    // with incomplete contents.
    if (!writeAll(fd, header, sizeof header) || !writeAll(fd, payload, static_cast<size_t>(length)) ||
        ::fsync(fd) != 0) {
        // Kept first, because close and unlink may overwrite errno.
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return SaveFailed(Qv::PureString("cannot write"), error);
    }
    // Some file systems report a failed write only here (a full disk on a
    // network share, say): the file is then not taken.
    if (closeFile(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return SaveFailed(Qv::PureString("cannot close"), error);
    }
    // Replaces the old file in one step: a reader finds either the old or the new one, and a
    // failure leaves the old one in place.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return SaveFailed(Qv::PureString("cannot rename"), error);
    }
    const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place here, so a folder that cannot be opened does not make the
    // save fail.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    m_SavePending = false;
    m_SaveFailureLogged = false;
    return true;
}

void UserProfile::WriteTo(PlatformLib::WriteBuffer& out) const
{
    // Nothing in the payload names its fields, so order and widths have to match ReadFrom. A new
    // field also needs its bytes in kSettingsBytes or nodeBytes there.
    out.WriteUInt32(kMagic);
    out.WriteUInt16(kVersion);
    out.WriteUInt8(m_BallTrailEnabled ? 1 : 0);
    out.WriteUInt8(m_CompetitionNotifyEnabled ? 1 : 0);
    out.WriteInt32(m_PopupScore);
    out.WriteInt32(m_MajorPopupScore);
    for (float volume : m_Volumes)
        out.WriteFloat32(volume);
    out.WriteUInt8(m_StereoEnabled ? 1 : 0);
    out.WriteFloat32(m_StereoDepth);
    out.WriteUInt8(static_cast<Qv::u8>(m_SafeframeX));
    out.WriteUInt8(static_cast<Qv::u8>(m_SafeframeY));
    out.WriteInt16(m_TableHudLayout);
    out.Write(static_cast<int>(sizeof m_Controls), reinterpret_cast<const char*>(m_Controls));
    out.WriteFloat32(m_NudgeSensitivity);
    out.WriteUInt8(m_UseVibration);
    out.WriteFloat32(m_ArmSensitivity);

    out.WriteUInt16(kTableNodes);
    for (const sTableNodeBase& node : m_Nodes) {
        // The alias is not stored, so after Open it is -1 until it is set again.
        out.WriteInt64(node.bestScore);
        // Flags outside kStoredFlags are dropped here and are therefore gone after a reload.
        out.WriteUInt16(static_cast<Qv::u16>(node.flags & sTableNodeBase::kStoredFlags));
        out.WriteUInt8(node.multiplier);
        out.WriteInt8(node.skinOfTable);
        out.WriteUInt8(node.installedSkins);
        const DataBuffer* data = node.data.Get();
        // Two bytes keep three cases apart: no buffer (0, 0), a buffer not yet filled (1, 0) and a
        // filled one (1, 1). The length alone could not tell a missing buffer from an empty one.
        out.WriteUInt8(data ? 1 : 0);
        out.WriteUInt8(data && data->IsFilled() ? 1 : 0);
        const Qv::u32 length = data ? data->GetSize() : 0;
        out.WriteUInt32(length);
        if (length > 0)
            out.Write(static_cast<int>(length), reinterpret_cast<const char*>(data->GetData()));
        out.WriteUInt8(static_cast<Qv::u8>(node.highScoreCount));
        for (int i = 0; i < node.highScoreCount; ++i) {
            const sLocalHighScore& entry = node.highScores[i];
            out.WriteInt64(entry.score);
            out.WriteUInt8(static_cast<Qv::u8>(entry.name.length()));
            // Three units are written whatever the length, so an entry takes 8 + 1 + 6 = 15 bytes;
            // a name of two units gets a 0 in third place.
            for (int k = 0; k < 3; ++k)
                out.WriteUInt16(k < entry.name.length() ? entry.name[k] : 0);
        }
    }
}

bool UserProfile::ReadFrom(PlatformLib::ReadBuffer& in)
{
    // Fixed part: magic, version, the settings and the node count.
    constexpr int kSettingsBytes = 4 + 2 + 2 + 8 + 12 + 5 + 2 + 2 + 8 + 4 + 1 + 4 + 2;
    // The sum is 56 bytes: the 8 covers the two popup scores, the 12 the three volumes and the
    // last 2 the node count. This one check covers the reads up to the node loop.
    if (in.GetRemaining() < kSettingsBytes || in.ReadUInt32() != kMagic)
        return false;
    const Qv::u16 version = in.ReadUInt16();
    if (version < 1 || version > kVersion)
        return false;
    // A byte other than 1 reads as false.
    m_BallTrailEnabled = in.ReadUInt8() == 1;
    m_CompetitionNotifyEnabled = in.ReadUInt8() == 1;
    m_PopupScore = in.ReadInt32();
    m_MajorPopupScore = in.ReadInt32();
    for (float& volume : m_Volumes)
        volume = in.ReadFloat32();
    m_StereoEnabled = in.ReadUInt8() == 1;
    m_StereoDepth = in.ReadFloat32();
    m_SafeframeX = in.ReadUInt8();
    m_SafeframeY = in.ReadUInt8();
    m_TableHudLayout = in.ReadInt16();
    in.Read(static_cast<int>(sizeof m_Controls), reinterpret_cast<char*>(m_Controls));
    m_NudgeSensitivity = in.ReadFloat32();
    m_UseVibration = in.ReadUInt8();
    m_ArmSensitivity = in.ReadFloat32();
    // A file with another number of nodes is refused as a whole instead of being loaded in part.
    if (in.ReadUInt16() != kTableNodes)
        return false;

    for (sTableNodeBase& node : m_Nodes) {
        // 19 bytes in version 2 and 17 in version 1, up to and including the data length; the data
        // and the scores have checks of their own.
        const int nodeBytes = 8 + 2 + 1 + (version >= 2 ? 2 : 0) + 1 + 1 + 4;
        if (in.GetRemaining() < nodeBytes)
            return false;
        node.bestScore = in.ReadInt64();
        node.flags = in.ReadUInt16();
        node.multiplier = in.ReadUInt8();
        // Version 1 files get the values that Reset uses.
        node.skinOfTable = version >= 2 ? in.ReadInt8() : -1;
        node.installedSkins = version >= 2 ? in.ReadUInt8() : 0;
        const Qv::u8 hasData = in.ReadUInt8();
        const Qv::u8 filled = in.ReadUInt8();
        const Qv::u32 length = in.ReadUInt32();
        // The length is compared with the bytes left before a buffer is allocated, so a wrong
        // length cannot ask for gigabytes. The comparison is unsigned, as a large length would
        // turn negative as an int.
        if (hasData > 1 || filled > 1 || (!hasData && length > 0) || length > Qv::u32(in.GetRemaining()))
            return false;
        node.data = nullptr;
        if (hasData) {
            DataBuffer* data = new DataBuffer(length);
            if (length > 0)
                in.Read(static_cast<int>(length), reinterpret_cast<char*>(data->GetData()));
            data->SetFilled(filled == 1);
            node.data = data;
        }
        if (in.GetRemaining() < 1)
            return false;
        const int count = in.ReadUInt8();
        // Checks the space for all entries at once: 4 scores need 60 bytes. The loop below then
        // needs no check per entry.
        if (count > sTableNodeBase::kMaxHighScores || in.GetRemaining() < count * (8 + 1 + 6))
            return false;
        node.highScoreCount = count;
        for (int i = 0; i < count; ++i) {
            sLocalHighScore& entry = node.highScores[i];
            entry.score = in.ReadInt64();
            const int length = in.ReadUInt8();
            if (length > 3)
                return false;
            // The three units are read even for a shorter name, so the position lands on the next
            // entry; only the first length units go into the name.
            Qv::u16 units[3];
            for (Qv::u16& unit : units)
                unit = in.ReadUInt16();
            entry.name.set(Qv::PureUcs2(units, length));
        }
    }
    // Bytes left over mean that the contents do not follow this layout, so the load is refused
    // even though all fields were read.
    return in.GetRemaining() == 0;
}

// The first start of a build with "profile.dat" takes over the profile file
// that earlier builds kept in the data folder ("standin_profile.dat"): its
// table data, high scores and settings. The old file is renamed once the new
// one is saved, never deleted; a damaged old file is left where it is.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Hash.h"
#include "_linux/datafolder.h"
#include "base/format.h"
#include "base/log.h"
#include "shell_log.h"
#include "user_profile.h"

namespace {

// "ZZPF", then the layout version (1 lacks the nodes' skin bytes).
constexpr Qv::u32 kMagic = 0x5A5A5046u;
constexpr Qv::u16 kLayoutVersion = 2;
// The file's frame: a version byte (2, then three reserved bytes; 0 and 1
// have none), the 32-byte hash of the payload, the payload.
constexpr int kFileVersion = 2;
// The cap is 67108864 bytes, far below the int range, so the payload length can later be narrowed
// to int without overflow.
constexpr off_t kMaxFileBytes = 64 << 20;

// Reads a whole regular file into bytes. An empty file succeeds with empty bytes, which the caller
// turns into version -1; after a failure bytes may hold partial data and must not be used.
bool readFile(const std::string& path, std::string& bytes)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO, which the S_ISREG test then refuses;
    // O_NOFOLLOW makes a symbolic link in the last path component fail.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxFileBytes;
    if (ok) {
        bytes.resize(size_t(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, &bytes[done], bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += size_t(n);
        }
        ok = done == bytes.size();
    }
    ::close(fd);
    return ok;
}

struct OldNode {
    Qv::s64 bestScore;
    Qv::u16 flags;
    Qv::u8 multiplier;
    RCOReference<DataBuffer> data;
    int count;
    sLocalHighScore highScores[sTableNodeBase::kMaxHighScores];
};

// Reads the payload into the profile; false (profile untouched) when it is
// damaged.
bool takeOver(PlatformLib::ReadBuffer& in, UserProfile& profile)
{
    // The terms follow the reads below in order and add up to 56 bytes, from the magic to the node
    // count, so this one check covers every read up to the node loop.
    constexpr int kSettingsBytes = 4 + 2 + 2 + 8 + 12 + 5 + 2 + 2 + 8 + 4 + 1 + 4 + 2;
    if (in.GetRemaining() < kSettingsBytes || in.ReadUInt32() != kMagic)
        return false;
    const Qv::u16 version = in.ReadUInt16();
    if (version < 1 || version > kLayoutVersion)
        return false;
    sArcadeFXValues fx;
    fx.ballTrailEnabled = in.ReadUInt8() == 1;
    fx.competitionNotifyEnabled = in.ReadUInt8() == 1;
    fx.popupScore = in.ReadInt32();
    fx.majorPopupScore = in.ReadInt32();
    float volumes[3];
    for (float& volume : volumes)
        volume = in.ReadFloat32();
    const bool stereo = in.ReadUInt8() == 1;
    const float depth = in.ReadFloat32();
    sTableHUDValues hud;
    hud.safeframeX = in.ReadUInt8();
    hud.safeframeY = in.ReadUInt8();
    hud.tableHudLayout = in.ReadInt16();
    Qv::u8 codes[8];
    in.Read(int(sizeof codes), reinterpret_cast<char*>(codes));
    const float nudgeSensitivity = in.ReadFloat32();
    const Qv::u8 vibration = in.ReadUInt8();
    const float armSensitivity = in.ReadFloat32();
    if (in.ReadUInt16() != UserProfile::kTableNodes)
        return false;

    static OldNode nodes[UserProfile::kTableNodes];
    for (OldNode& node : nodes) {
        // A node's fixed part is 17 bytes in version 1 and 19 in version 2, up to and including
        // the data length.
        const int nodeBytes = 8 + 2 + 1 + (version >= 2 ? 2 : 0) + 1 + 1 + 4;
        if (in.GetRemaining() < nodeBytes)
            return false;
        node.bestScore = in.ReadInt64();
        node.flags = in.ReadUInt16();
        node.multiplier = in.ReadUInt8();
        if (version >= 2) {
            in.ReadInt8();
            in.ReadUInt8();
        }
        const Qv::u8 hasData = in.ReadUInt8();
        const Qv::u8 filled = in.ReadUInt8();
        const Qv::u32 length = in.ReadUInt32();
        // The length is checked against the remaining bytes before the buffer is allocated, so a
        // damaged length cannot cause a huge allocation. Data flagged absent must have length 0.
        if (hasData > 1 || filled > 1 || (!hasData && length > 0) || length > Qv::u32(in.GetRemaining()))
            return false;
        node.data = nullptr;
        if (hasData) {
            node.data = new DataBuffer(length);
            if (length > 0)
                in.Read(int(length), reinterpret_cast<char*>(node.data->GetData()));
            node.data->SetFilled(filled == 1);
        }
        if (in.GetRemaining() < 1)
            return false;
        node.count = in.ReadUInt8();
        // Each score takes 15 bytes: 8 for the score, 1 for the name length, 6 for three UCS-2
        // units. Two scores thus need 30 remaining bytes.
        if (node.count > sTableNodeBase::kMaxHighScores || in.GetRemaining() < node.count * (8 + 1 + 6))
            return false;
        for (int i = 0; i < node.count; ++i) {
            node.highScores[i].score = in.ReadInt64();
            const int chars = in.ReadUInt8();
            if (chars > 3)
                return false;
            Qv::u16 units[3];
            // All three units are stored even for a shorter name, so all are read and only the
            // first chars are used.
            for (Qv::u16& unit : units)
                unit = in.ReadUInt16();
            node.highScores[i].name.set(Qv::PureUcs2(units, chars));
        }
    }
    // Leftover bytes also count as damage. This is the last check: past it nothing returns false,
    // so the nodes parsed so far reach the profile together or not at all.
    if (in.GetRemaining() != 0)
        return false;

    profile.m_ArcadeFX.m_Values = fx;
    for (int i = 0; i < 3; ++i)
        profile.m_SFX.m_Volumes[i] = volumes[i];
    profile.m_3D.m_Stereo = stereo;
    profile.m_3D.m_Depth = depth;
    profile.m_HUD.m_Values = hud;
    sControlValues& c = profile.m_Controls.m_Values;
    c.control_arms = codes[0];
    c.control_nudge = codes[1];
    c.control_analogLaunch = codes[2];
    c.control_digitalLaunch = codes[3];
    c.control_viewMode = codes[4];
    c.control_slowMotion = codes[5];
    c.control_screenLayout = codes[6];
    c.control_extra1 = codes[7];
    c.control_nudgeSensitivity = nudgeSensitivity;
    c.useVibration = vibration != 0;
    c.control_armSensitivity = armSensitivity;
    for (int i = 0; i < UserProfile::kTableNodes; ++i) {
        OldNode& old = nodes[i];
        sTableNodeBase& node = profile.m_Tables.m_Nodes[i];
        node.bestScore = old.bestScore;
        node.flags = old.flags | sTableNodeBase::kChangedFlag;
        node.multiplier = old.multiplier;
        node.data = old.data;
        old.data = nullptr;
        node.highScoreCount = old.count;
        for (int k = 0; k < old.count; ++k)
            node.highScores[k] = old.highScores[k];
    }
    profile.m_Tables.SetDefaultLocalHighscores();
    return true;
}

} // namespace

// Does nothing without a data folder or a readable old file. Otherwise it checks frame and hash
// before takeOver parses anything, and only a complete takeover leads to the save.
void UserProfile::takeOverOldProfile()
{
    const Qv::String folder = Qv::getDataFolder();
    if (folder.length() == 0)
        return;
    Qv::String oldPath;
    oldPath.format("%n/%n", folder, Qv::PureString(kOldProfileFileName));
    const std::string path(oldPath.chars(), size_t(oldPath.length()));
    std::string bytes;
    if (!readFile(path, bytes))
        return;
    // The cast to u8 keeps a first byte of 0x80 or more from turning negative where char is
    // signed; -1 is left to mean an empty file.
    const int version = bytes.empty() ? -1 : Qv::u8(bytes[0]);
    // The payload starts at byte 36 for version 2 (4 + 32) and at byte 33 for versions 0 and 1 (1
    // + 32).
    const size_t position = (version == kFileVersion ? 4 : 1) + PlatformLib::Hash::kSize;
    bool ok = version >= 0 && version <= kFileVersion && bytes.size() >= position;
    if (ok) {
        const int payloadLength = int(bytes.size() - position);
        PlatformLib::Hash hash;
        if (payloadLength > 0)
            hash.Add(bytes.data() + position, payloadLength);
        char computed[PlatformLib::Hash::kSize];
        hash.GetBytes(computed);
        // The stored hash sits directly before the payload, at bytes 4 to 35 in version 2. An
        // empty payload can match its hash, but takeOver then refuses it as too short.
        ok = memcmp(bytes.data() + position - PlatformLib::Hash::kSize, computed, sizeof computed) == 0;
        if (ok) {
            const PlatformLib::RCOReference<PlatformLib::DataBuffer> payload =
                PlatformLib::DataBuffer::Copy(bytes.data() + position, payloadLength);
            PlatformLib::ReadBuffer in(payload);
            ok = takeOver(in, *this);
        }
    }
    if (!ok) {
        log_shell.log_(Qv::LogWarning, "profile: the old profile %n is damaged and not taken over; it stays",
                       oldPath);
        return;
    }
    log_shell.log_(Qv::LogInfo, "profile: took over %n", oldPath);
    // Remembered before write_ runs, since the old file is to be renamed only after the new one is
    // saved.
    m_TakenOverFile = oldPath;
    // Saved at once, whatever the save timer says.
    m_RewriteAfterReset = true;
    write_(false);
}

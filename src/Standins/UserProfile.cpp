#include "Standins/UserProfile.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/ProtectedFile.h"
#include "Standins/StandinCalls.h"
#include "_linux/datafolder.h"
#include "base/format.h"
#include "base/log.h"
#include "base/stringzeroterminator.h"

namespace {

// "ZZPF", then the layout version (1 lacks the nodes' skin bytes).
constexpr Qv::u32 kMagic = 0x5A5A5046u;
constexpr Qv::u16 kVersion = 2;
constexpr Qv::s16 kDefaultHudLayout = 0x6010;
const Qv::u8 kDefaultControls[8] = {10, 19, 12, 0, 2, 15, 15, 0};

DefaultHighScoresSource s_defaultHighScores = nullptr;

bool renameFile(const Qv::PureString& from, const Qv::PureString& to)
{
    Qv::StringZeroTerminator<512> a(from);
    Qv::StringZeroTerminator<512> b(to);
    return ::rename(a.get(), b.get()) == 0;
}

void removeFile(const Qv::PureString& path)
{
    Qv::StringZeroTerminator<512> z(path);
    ::unlink(z.get());
}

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
    if (highScoreCount > 0)
        return;
    MarkChanged();
    if (!s_defaultHighScores)
        return;
    Qv::String names[kMaxHighScores];
    Qv::s64 scores[kMaxHighScores];
    int count = s_defaultHighScores(index, names, scores, kMaxHighScores);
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

// ---------------------------------------------------------------- profile

const char* const UserProfile::kFileName = "standin_profile.dat";

UserProfile::UserProfile()
{
    ResetSettings();
}

UserProfile::~UserProfile() = default;

UserProfile& UserProfile::Get()
{
    static UserProfile* profile = nullptr;
    if (!profile) {
        profile = new UserProfile();
        const Qv::String folder = Qv::getDataFolder();
        if (folder.length() > 0) {
            Qv::String path;
            path.format("%n/%n", folder, Qv::PureString(kFileName));
            profile->Open(path);
        } else {
            Standins::log_standins.log_(Qv::LogWarning, "profile: no data folder, the profile is not kept");
        }
    }
    return *profile;
}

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

sTableNodeBase& UserProfile::tableNodeAlt(int index)
{
    if (index < 0 || index >= kTableNodes) {
        Standins::log_standins.log_(Qv::LogWarning, "profile: no table node %n (0 to 127)", Qv::fs32(index));
        m_Scratch.Reset();
        return m_Scratch;
    }
    m_Nodes[index].MarkChanged();
    return m_Nodes[index];
}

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
    tableNode(contextId).AddLocalHighScore(initials, score);
}

void UserProfile::SetDefaultLocalHighscores()
{
    for (int i = 0; i < kTableNodes; ++i)
        m_Nodes[i].SetDefaultLocalHighscores(i);
}

void UserProfile::forceWrite(bool)
{
    m_SavePending = true;
}

void UserProfile::EndFrame()
{
    if (m_SavePending)
        Save();
}

// ---------------------------------------------------------------- the file

bool UserProfile::Open(const Qv::PureString& path)
{
    m_Path = path;
    m_SavePending = false;
    ResetSettings();
    ResetTableNodes();
    Load();
    SetDefaultLocalHighscores();
    return true;
}

void UserProfile::Load()
{
    PlatformLib::eFileErrorCodes code = PlatformLib::FileError_None;
    Qv::String text;
    const PlatformLib::RCOReference<PlatformLib::DataBuffer> buffer =
        PlatformLib::LoadFileJob::LoadData(m_Path, PlatformLib::FileSecurityLevel_Hashed, false, &code, &text);
    if (!buffer) {
        if (code == PlatformLib::FileError_Rejected)
            SetAside(text);
        else if (PlatformLib::FileInfo(m_Path).Exists())
            Standins::log_standins.log_(Qv::LogWarning, "profile %n: cannot be read (%n), defaults used", m_Path, text);
        return;
    }
    PlatformLib::ReadBuffer in(buffer);
    if (!ReadFrom(in)) {
        ResetSettings();
        ResetTableNodes();
        SetAside(Qv::PureString("damaged contents"));
    }
}

void UserProfile::SetAside(const Qv::PureString& reason)
{
    Qv::String aside;
    aside.format("%n.damaged", m_Path);
    const bool moved = renameFile(m_Path, aside);
    Qv::String message;
    message.format("profile %n: %n; defaults used%n", m_Path, reason,
                   Qv::PureString(moved ? ", the file set aside as .damaged" : ""));
    Standins::log_standins.log_(Qv::LogWarning, "%n", message);
}

bool UserProfile::Save()
{
    if (m_Path.length() == 0)
        return false;
    const PlatformLib::RCOReference<PlatformLib::WriteBuffer> out(new PlatformLib::WriteBuffer());
    WriteTo(*out);
    Qv::String temporary;
    temporary.format("%n.tmp", m_Path);
    Qv::String text;
    PlatformLib::eFileErrorCodes code = PlatformLib::FileError_None;
    PlatformLib::SaveFileJob::SaveData(temporary, PlatformLib::RCOReference<PlatformLib::DataBuffer>(out.Get()),
                                       PlatformLib::FileSecurityLevel_Hashed, &code, &text);
    if (code != PlatformLib::FileError_None || !renameFile(temporary, m_Path)) {
        removeFile(temporary);
        Standins::log_standins.log_(Qv::LogError, "profile %n: not saved (%n)", m_Path,
                                    code != PlatformLib::FileError_None ? Qv::PureString(text)
                                                                        : Qv::PureString("rename failed"));
        return false;
    }
    m_SavePending = false;
    return true;
}

void UserProfile::WriteTo(PlatformLib::WriteBuffer& out) const
{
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
        out.WriteInt64(node.bestScore);
        out.WriteUInt16(static_cast<Qv::u16>(node.flags & sTableNodeBase::kStoredFlags));
        out.WriteUInt8(node.multiplier);
        out.WriteInt8(node.skinOfTable);
        out.WriteUInt8(node.installedSkins);
        const DataBuffer* data = node.data.Get();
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
            for (int k = 0; k < 3; ++k)
                out.WriteUInt16(k < entry.name.length() ? entry.name[k] : 0);
        }
    }
}

bool UserProfile::ReadFrom(PlatformLib::ReadBuffer& in)
{
    // Fixed part: magic, version, the settings and the node count.
    constexpr int kSettingsBytes = 4 + 2 + 2 + 8 + 12 + 5 + 2 + 2 + 8 + 4 + 1 + 4 + 2;
    if (in.GetRemaining() < kSettingsBytes || in.ReadUInt32() != kMagic)
        return false;
    const Qv::u16 version = in.ReadUInt16();
    if (version < 1 || version > kVersion)
        return false;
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
    if (in.ReadUInt16() != kTableNodes)
        return false;

    for (sTableNodeBase& node : m_Nodes) {
        const int nodeBytes = 8 + 2 + 1 + (version >= 2 ? 2 : 0) + 1 + 1 + 4;
        if (in.GetRemaining() < nodeBytes)
            return false;
        node.bestScore = in.ReadInt64();
        node.flags = in.ReadUInt16();
        node.multiplier = in.ReadUInt8();
        node.skinOfTable = version >= 2 ? in.ReadInt8() : -1;
        node.installedSkins = version >= 2 ? in.ReadUInt8() : 0;
        const Qv::u8 hasData = in.ReadUInt8();
        const Qv::u8 filled = in.ReadUInt8();
        const Qv::u32 length = in.ReadUInt32();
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
        if (count > sTableNodeBase::kMaxHighScores || in.GetRemaining() < count * (8 + 1 + 6))
            return false;
        node.highScoreCount = count;
        for (int i = 0; i < count; ++i) {
            sLocalHighScore& entry = node.highScores[i];
            entry.score = in.ReadInt64();
            const int length = in.ReadUInt8();
            if (length > 3)
                return false;
            Qv::u16 units[3];
            for (Qv::u16& unit : units)
                unit = in.ReadUInt16();
            entry.name.set(Qv::PureUcs2(units, length));
        }
    }
    return in.GetRemaining() == 0;
}

// The stored table state (a running game written into a byte buffer and put
// back) and the permanent storage of the table's operator settings in the
// player profile (FRTable, declared in WYN.h).
//
// Layout of the state: [32-byte schema hash, when written with a hash]
// u32 version (44), u8 graphics version (low 8 bits), u32 scene-state length
// L and the scene's L bytes (ending with the play table's part), f32 game
// time, the ball manager's players' section, i8 table mode, u8 player count,
// u8 reserved, 3 reserved f32, u8 button count (8; none before version 17,
// when it is 5) and per button u8 flags (position + 0x80 visible + 0x40
// enabled) and two names, the tweaks, the statistics (from version 23) and
// the f32 time of the last game start (from version 18). u32 fields in the
// handler's byte order, f32 raw.
#include <cmath>
#include <vector>

#include "CFrond/Common/Flow/DelayedCall.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/Host/StateFloats.h"
#include "Process/PlatformLib/CallObserver.h"
#include "table_profile.h"
#include "base/format.h"
#include "base/memoryinputstream.h"
#include "base/outputstream.h"
#include "play_table.h"
#include "table_info.h"

namespace {

// The scene's state, of whatever length.
class GrowingOutputStream : public Qv::OutputStream {
public:
    void close() override {}
    Qv::s32 writeRaw(const void* data, Qv::s32 count) override
    {
        const auto* p = static_cast<const Qv::u8*>(data);
        bytes.insert(bytes.end(), p, p + count);
        return count;
    }
    void writeSafe(const void* data, Qv::s32 count) override { writeRaw(data, count); }
    Qv::s32 position() const override { return static_cast<Qv::s32>(bytes.size()); }

    std::vector<Qv::u8> bytes;
};

using WYNHost::ReadFloat;
using WYNHost::WriteFloat;

// Moves the position n bytes on, at most to the end.
void Skip(DataBufferIOHandler& in, unsigned n)
{
    in.SetPosition(in.GetPosition() + (n < in.GetRemaining() ? n : in.GetRemaining()));
}

FRStr ToFRStr(const Qv::String& text)
{
    FRStr out;
    out.Set(text.chars(), static_cast<unsigned>(text.length()));
    return out;
}

// The first version whose state carries each part.
enum { kButtonCountVersion = 17, kLastGameStartVersion = 18, kHashCheckVersion = 36 };

// Every override's mode is one of its own, the ball-save factor a finite
// number not below 0 and the game end's limit not below 0.
bool TweaksInRange(const WYNTweaks& tweaks)
{
    auto known = [](Qv::s32 mode) { return mode >= 0 && mode <= 2; };
    return known(tweaks.ballSave.mode) && known(tweaks.ballNumber.mode) && known(tweaks.specialGameEnd.mode) &&
           std::isfinite(tweaks.ballSave.factor) && tweaks.ballSave.factor >= 0.0f && tweaks.specialGameEnd.limit >= 0;
}

void LogRefused(const char* why)
{
    if (log_wyn.isLogging(Qv::LogWarning))
        log_wyn.log_(Qv::LogWarning, "the stored table state is refused: %n", Qv::PureString(why));
}

} // namespace

// --- writing

bool FRTable::GetStoredState(DataBufferIOHandler& out, bool withHash)
{
    DumpState();
    SetSaveVersion(kSaveVersion);
    if (withHash)
        GetSaveGameHash(kSaveVersion).Write(out);
    out.se_write<Qv::u32>(kSaveVersion);
    out.se_write<Qv::u8>(static_cast<Qv::u8>(tableInfo ? tableInfo->gfxVersion : 0));

    GrowingOutputStream sceneState;
    scene->getState(sceneState);
    out.se_write<Qv::u32>(static_cast<Qv::u32>(sceneState.bytes.size()));
    if (!sceneState.bytes.empty())
        out.WriteRaw(sceneState.bytes.data(), static_cast<unsigned>(sceneState.bytes.size()));

    WriteFloat(out, GetTime());
    bool complete = !ballManager || ballManager->GetStoredState(out);
    out.se_write<Qv::s8>(static_cast<Qv::s8>(tableMode));
    out.se_write<Qv::u8>(static_cast<Qv::u8>(playerCount));
    out.se_write<Qv::u8>(0);
    for (int i = 0; i < 3; ++i)
        WriteFloat(out, 0.0f);
    out.se_write<Qv::u8>(kOSBCount);
    for (const OSBState& button : osbStates) {
        out.se_write<Qv::u8>(static_cast<Qv::u8>((button.position & 0x3F) | (button.visible ? 0x80 : 0) |
                                                  (button.enabled ? 0x40 : 0)));
        out.Write_str(button.texture);
        out.Write_str(button.disabledTexture);
    }
    tweaks.Save(out);
    statistics.Save(out);
    WriteFloat(out, lastGameStartTime);

    complete = complete && !out.HasOverflowed();
    if (out.GetBuffer())
        out.GetBuffer()->SetFilled(complete);
    if (!complete && log_wyn.isLogging(Qv::LogWarning))
        log_wyn.log_(Qv::LogWarning, "the table state does not fit its buffer of %n bytes; it is not stored",
                     Qv::fu32(out.GetSize()));
    return complete;
}

// --- reading

bool FRTable::ReadHeader(DataBufferIOHandler& in, bool withHash, FRHash& hash, int& version)
{
    hash = FRHash();
    if (withHash)
        hash.Read(in);
    const Qv::u32 stored = in.se_read<Qv::u32>();
    if (stored > Qv::u32(kSaveVersion)) {
        LogRefused("its version is newer than this program's");
        return false;
    }
    version = static_cast<int>(stored);
    if (withHash && version >= kHashCheckVersion && FRHash::Compare(GetSaveGameHash(stored), hash) != 0) {
        LogRefused("it was written for another logic");
        return false;
    }
    const Qv::u8 graphics = in.se_read<Qv::u8>();
    if (graphics != static_cast<Qv::u8>(tableInfo ? tableInfo->gfxVersion : 0)) {
        LogRefused("it was written for another graphics version");
        return false;
    }
    return true;
}

bool FRTable::CheckStoredState(DataBufferIOHandler& in, bool withHash)
{
    FRHash hash;
    int version = 0;
    if (!ReadHeader(in, withHash, hash, version))
        return false;
    const Qv::u32 length = in.se_read<Qv::u32>();
    if (in.HasReadPastEnd() || length > in.GetRemaining()) {
        LogRefused("its scene block runs past its end");
        return false;
    }
    {
        Qv::MemoryInputStream block(in.GetData() + in.GetPosition(), static_cast<Qv::s32>(length));
        if (!scene->checkStoredState(block, version)) {
            LogRefused("its scene block is damaged or does not fit the table");
            return false;
        }
    }
    Skip(in, length);
    if (!std::isfinite(ReadFloat(in)) && !in.HasReadPastEnd()) {
        LogRefused("its game time is not a finite number");
        return false;
    }
    const unsigned section = in.GetPosition();
    if (ballManager) {
        // The players' logic states are read at the state's version.
        const int running = GetSaveVersion();
        SetSaveVersion(version);
        const bool players = ballManager->CheckStoredState(in, version);
        SetSaveVersion(running);
        if (!players)
            return false;
    }
    const int sectionPlayers = ballManager && version >= 2 && section < in.GetSize() ? in.GetData()[section] : -1;
    const int mode = in.se_read<Qv::s8>();
    const int count = in.se_read<Qv::u8>();
    Qv::u8 reserved[1 + 12];
    in.ReadRaw(reserved, sizeof reserved);
    const int buttons = version >= kButtonCountVersion ? in.se_read<Qv::u8>() : 5;
    if (in.HasReadPastEnd()) {
        LogRefused("it is cut short");
        return false;
    }
    if (mode < -1 || mode > 1) {
        LogRefused("its table mode is out of range");
        return false;
    }
    // Split play has no player count; every other mode one to four players,
    // the ball manager's own count when a game was started.
    if (count > BallManager::kMaxPlayers || (mode == -1) != (count == 0) ||
        (sectionPlayers > 0 && count > 0 && sectionPlayers != count)) {
        LogRefused("its player count is out of range or disagrees with its players");
        return false;
    }
    if (buttons > kOSBCount) {
        LogRefused("it holds more on-screen buttons than the table has");
        return false;
    }
    for (int i = 0; i < buttons; ++i) {
        in.se_read<Qv::u8>();
        in.Read_str();
        in.Read_str();
    }
    WYNTweaks scratch(tweaks);
    scratch.Load(in, version);
    if (!TweaksInRange(scratch)) {
        LogRefused("its rule overrides are out of range");
        return false;
    }
    if (version >= GameStatistics::kFirstVersion) {
        in.se_read<Qv::u64>();
        const float time = ReadFloat(in);
        in.se_read<Qv::u32>();
        const int samples = in.se_read<Qv::u8>();
        if (!std::isfinite(time) || samples > GameStatistics::kMaxSamples) {
            LogRefused("its statistics are out of range");
            return false;
        }
        for (int i = 0; i < samples; ++i)
            in.se_read<Qv::u64>();
    }
    if (version >= kLastGameStartVersion && !std::isfinite(ReadFloat(in)) && !in.HasReadPastEnd()) {
        LogRefused("its last game start is not a finite number");
        return false;
    }
    if (in.HasReadPastEnd()) {
        LogRefused("it is cut short");
        return false;
    }
    return true;
}

bool FRTable::LoadHeader(DataBufferIOHandler& in, bool withHash)
{
    FRHash hash;
    int version = 0;
    if (!ReadHeader(in, withHash, hash, version))
        return false;
    Reset();
    DelayedCallBase::ResetDelayedCalls(this);
    storedHash = hash;
    SetSaveVersion(version);
    return true;
}

void FRTable::LoadPhysicsState(DataBufferIOHandler& in)
{
    const Qv::u32 length = in.se_read<Qv::u32>();
    const unsigned start = in.GetPosition();
    const Qv::u32 present = length < in.GetRemaining() ? length : in.GetRemaining();
    Qv::MemoryInputStream block(in.GetData() + start, static_cast<Qv::s32>(present));
    scene->loadState(block, GetSaveVersion());
    // Past the block whatever the scene read of it.
    in.SetPosition(start + present);
}

bool FRTable::LoadTableLogicState(DataBufferIOHandler& in)
{
    const int version = GetSaveVersion();
    SetTime(ReadFloat(in));
    if (ballManager && !ballManager->SetStoredState(in, version))
        return false;
    tableMode = in.se_read<Qv::s8>();
    playerCount = in.se_read<Qv::u8>();
    Skip(in, 1 + 12);
    const int buttons = version >= kButtonCountVersion ? in.se_read<Qv::u8>() : 5;
    for (int i = 0; i < buttons; ++i) {
        const Qv::u8 flags = in.se_read<Qv::u8>();
        const FRStr texture = ToFRStr(in.Read_str());
        const FRStr disabled = ToFRStr(in.Read_str());
        SetOSBState(i, (flags & 0x80) != 0, (flags & 0x40) != 0, flags & 0x3F, texture, disabled);
    }
    for (int i = buttons; i < kOSBCount; ++i)
        SetOSBState(i, false, false, 0, FRStr(), FRStr());
    tweaks.Load(in, version);
    statistics.Load(in, version);
    if (version >= kLastGameStartVersion)
        lastGameStartTime = ReadFloat(in);
    firstStepDone = true;
    OperatorMenuFactorySettingsWarning();
    if (dotMatrix)
        dotMatrix->DisplayInterfaces();
    SetArcadeFXs(arcadeEffects);
    if (s_gameTypeSink)
        s_gameTypeSink(playerCount >= 2 ? playerCount : tableMode);
    return true;
}

bool FRTable::SetStoredState(DataBufferIOHandler& in, bool withHash)
{
    // The whole state, every player's logic state with it, is checked before
    // any of it is applied: a refused state leaves the table as it was.
    const unsigned start = in.GetPosition();
    const bool valid = CheckStoredState(in, withHash);
    in.SetPosition(start);
    if (!valid)
        return false;
    if (!LoadHeader(in, withHash))
        return false;
    LoadPhysicsState(in);
    if (LoadTableLogicState(in)) {
        scene->reapplyLampStates();
        return true;
    }
    LogRefused("a player's logic state could not be restored");
    return false;
}

// --- permanent storage

void FRTable::LoadPermanent()
{
    const RCOReference<DataBuffer> buffer = scene->permanentStorage();
    if (!buffer || !buffer->IsFilled())
        return;
    const PermanentStorage::LoadResult result = permanentStorage.Load(buffer);
    if (result == PermanentStorage::kLoaded || !log_wyn.isLogging(Qv::LogWarning))
        return;
    // The defaults stay; the next commit writes a clean blob.
    const Qv::PureString table = tableInfo ? Qv::PureString(tableInfo->shortName) : Qv::PureString();
    log_wyn.log_(Qv::LogWarning,
                 result == PermanentStorage::kLoadOtherLayout
                     ? "the stored operator settings of table \"%n\" are of another layout; the defaults are used"
                     : "the stored operator settings of table \"%n\" are damaged; the defaults are used",
                 table);
}

void FRTable::CommitPermanent()
{
    PlatformLib::ReportCall("FRTable::CommitPermanent");
    // Without its logic the table has bound no settings nor audits: what it
    // would write are bare defaults over the player's stored ones.
    if (!logicLoaded)
        return;
    // A stored blob of another layout (a cut or changed logic file) stays as
    // it is: this session's values are not written over it.
    if (permanentStorage.KeepsStoredBlob()) {
        if (!m_permanentKeptLogged && log_wyn.isLogging(Qv::LogWarning)) {
            const Qv::PureString table = tableInfo ? Qv::PureString(tableInfo->shortName) : Qv::PureString();
            log_wyn.log_(Qv::LogWarning,
                         "the stored operator settings of table \"%n\" are of another layout and stay; this "
                         "session's are not kept",
                         table);
        }
        m_permanentKeptLogged = true;
        return;
    }
    RCOReference<DataBuffer> buffer(new DataBuffer(PermanentStorage::kDefaultBufferSize));
    if (!permanentStorage.Save(kSaveVersion, buffer)) {
        if (log_wyn.isLogging(Qv::LogWarning))
            log_wyn.log_(Qv::LogWarning, "the table's operator settings do not fit their buffer; the stored ones stay");
        return;
    }
    if (scene->setPermanentStorage(buffer))
        TableProfile::Get().RequestSave();
}

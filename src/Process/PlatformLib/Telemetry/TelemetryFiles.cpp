// The telemetry service's state registry and default state, the choice of
// the state file at start (and the move from the older file name), the
// current user's blob of stored parameter and state values, and the reader
// of the save streams that older installations wrote (stream versions 0 to
// 11).
//
// Per-user blob, version 12 (all integers big-endian):
//   u16 P, then P entries: u16 parameter id, u16 size n, n bytes stored form
//   u16 S, then S entries: u16 state id,     u16 size n, n bytes stored form
// Each entry is read from exactly its n bytes and reading goes on right
// after them, whatever the parameter or state consumed: one entry whose
// stored form changed (a type that changed, a text read with another length
// prefix) cannot shift the entries after it. An entry that needs more than
// its n bytes leaves its parameter or state unchanged. A blob cut inside an
// entry keeps what was applied before the cut.
#include <cstdio>
#include <cstring>
#include <string>

#include "Process/PlatformLib/Telemetry/GameServerParameter.h"
#include "Process/PlatformLib/Telemetry/GameServerState.h"
#include "Process/PlatformLib/System.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"

namespace PlatformLib {

namespace {

constexpr Qv::u8 kBlobVersion = 12;
// A blob entry's size field is 16 bits wide.
constexpr int kMaxEntrySize = 65535;
constexpr int kMaxEntryCount = 65535;
// Seconds from 0001-01-01 to 1970-01-01: older streams below version 5 kept
// "LastForcedStateTime" in Unix seconds.
constexpr Qv::s64 kUnixEpochSeconds = 62135596800LL;
// The highest connection type an older group may carry.
constexpr int kLastConnectionType = eGSConnectionType_MobileUnknown;

// Writes one entry (id, size, stored form) and gives the size written; an
// entry whose stored form does not fit the 16-bit size is taken back and
// gives -1.
template<class Item>
int WriteBlobEntry(WriteBuffer& blob, const Item& item)
{
    const int start = blob.GetWritePosition();
    blob.WriteUInt16(static_cast<Qv::u16>(item.GetId() & 0xFFFF));
    blob.WriteUInt16(0);
    item.Write(blob);
    const int size = blob.GetWritePosition() - start - 4;
    if (size > kMaxEntrySize) {
        blob.SetWritePosition(start);
        blob.SetLength(start);
        return -1;
    }
    int sizeAt = start + 2;
    blob.DataBuffer::WriteUInt16(sizeAt, static_cast<Qv::u16>(size));
    return size;
}

// Writes the count and the entries of one registry; counts what did not fit.
template<class Registry>
void WriteBlobPart(WriteBuffer& blob, const Registry& byName, int& skipped)
{
    const int countAt = blob.GetWritePosition();
    blob.WriteUInt16(0);
    int count = 0;
    for (typename Registry::ConstIterator it(byName); it.Next();) {
        if (count == kMaxEntryCount || WriteBlobEntry(blob, *it.GetValue()) < 0) {
            ++skipped;
            continue;
        }
        ++count;
    }
    int at = countAt;
    blob.DataBuffer::WriteUInt16(at, static_cast<Qv::u16>(count));
}

template<class Registry>
int BlobPartSize(const Registry& byName)
{
    int size = 2;
    for (typename Registry::ConstIterator it(byName); it.Next();)
        size += 4 + it.GetValue()->GetDataSize();
    return size;
}

// Reads the count and the entries of one registry from the blob. False when
// the blob ended before the part did (the rest of the blob is not read).
template<class Registry>
bool ReadBlobPart(ReadBuffer& blob, const Registry& byID, int version, int& failed)
{
    if (blob.GetRemaining() < 2)
        return false;
    const int count = blob.ReadUInt16();
    for (int i = 0; i < count; ++i) {
        if (blob.GetRemaining() < 4)
            return false;
        const Qv::u16 id = blob.ReadUInt16();
        const int size = blob.ReadUInt16();
        if (blob.GetRemaining() < size)
            return false;
        const int start = blob.GetPosition();
        if (auto* const* item = byID.FindValue(id)) {
            ReadBuffer entry = ReadBuffer::Attach(blob.GetData() + start, size);
            if (!(*item)->Read(entry, version))
                ++failed;
        }
        blob.SetPosition(start + size);
    }
    return true;
}

// An older state file that holds nothing to load goes aside, as a damaged
// current one does.
void KeepOlderStateFileAside(const System::PathString& older)
{
    Qv::String damagedName;
    damagedName.format("%n.damaged", Qv::PureString(GameServerTelemetry::LegacyStateFileName));
    const System::PathString damaged = System::Get()->GetExternalCacheFilePath(damagedName);
    const std::string from(older.view().chars(), size_t(older.view().length()));
    const std::string to(damaged.view().chars(), size_t(damaged.view().length()));
    if (!to.empty() && std::rename(from.c_str(), to.c_str()) == 0)
        log_telemetry.log_(Qv::LogWarning, "the older telemetry state file is empty and is kept as %n", damagedName);
}

} // namespace

// ---------------------------------------------------------------- registry

void GameServerTelemetry::RegisterState(GameServerStateBase& state)
{
    ScopedLock<PLock> lock(m_Lock);
    m_StatesByName[state.GetName()] = &state;
    m_StatesByID[static_cast<Qv::u16>(state.GetId() & 0xFFFF)] = &state;
}

void GameServerTelemetry::UnregisterState(GameServerStateBase& state)
{
    ScopedLock<PLock> lock(m_Lock);
    GameServerStateBase* const* byName = m_StatesByName.FindValue(state.GetName());
    if (byName && *byName == &state)
        m_StatesByName.Remove(state.GetName());
    const Qv::u16 id = static_cast<Qv::u16>(state.GetId() & 0xFFFF);
    GameServerStateBase* const* byID = m_StatesByID.FindValue(id);
    if (byID && *byID == &state)
        m_StatesByID.Remove(id);
}

GameServerStateBase* GameServerTelemetry::GetState(const Qv::PureString& name) const
{
    ScopedLock<PLock> lock(m_Lock);
    GameServerStateBase* const* found = m_StatesByName.FindValue(Qv::String(name));
    return found ? *found : nullptr;
}

GameServerStrCollectionState* GameServerTelemetry::GetStrCollectionState(const Qv::PureString& name) const
{
    GameServerStateBase* state = GetState(name);
    if (!state || !state->IsCollection() || state->GetType() != GameServerStateBase::TypeStr)
        return nullptr;
    return static_cast<GameServerStrCollectionState*>(state);
}

namespace GameServerTelemetryDefaultStates {

GameServerEnumState<eGSConnectionType>& StateConnectionType()
{
    static GameServerEnumState<eGSConnectionType> state(Qv::PureString("ConnectionType"), 1, Qv::PureString("Global"),
                                                        GameServerStateBase::kNoDim, 1, 999999,
                                                        eGSConnectionType_None);
    return state;
}

} // namespace GameServerTelemetryDefaultStates

void GameServerTelemetry::CreateDefaultStates()
{
    ScopedLock<PLock> lock(m_Lock);
    GameServerTelemetryDefaultStates::StateConnectionType().Get();
}

void GameServerTelemetry::SetConnectionType(eGSConnectionType type)
{
    ScopedLock<PLock> lock(m_Lock);
    m_ConnectionType = type;
    GameServerTelemetryDefaultStates::StateConnectionType().Set(type);
}

eGSConnectionType GameServerTelemetry::GetConnectionType() const
{
    ScopedLock<PLock> lock(m_Lock);
    return m_ConnectionType;
}

void GameServerTelemetry::InitializeStates()
{
    ScopedLock<PLock> lock(m_Lock);
    if (GetCurrentUserID() == 0)
        return;
    for (HashMap<Qv::String, GameServerStateBase*>::Iterator it(m_StatesByName); it.Next();)
        it.GetValue()->OnInitialized();
}

void GameServerTelemetry::ReportAllStates()
{
    ScopedLock<PLock> lock(m_Lock);
    for (HashMap<Qv::String, GameServerStateBase*>::Iterator it(m_StatesByName); it.Next();)
        it.GetValue()->CreateTelemetryEvent();
}

// ---------------------------------------------------------------- state file

void GameServerTelemetry::StartStateLoad()
{
    // Older installations kept the state unprotected under another name; it
    // is read only when the current file is missing, and stays until its
    // bytes are saved under the current name (FinishStateMigration).
    m_LoadJob = nullptr;
    const System::PathString current = System::Get()->GetExternalCacheFilePath(Qv::PureString(StateFileName));
    const System::PathString older = System::Get()->GetExternalCacheFilePath(Qv::PureString(LegacyStateFileName));
    const FileInfo olderFile(older.view());
    if (!FileInfo(current.view()).Exists() && olderFile.Exists() && olderFile.GetSize() == 0)
        KeepOlderStateFileAside(older);
    else if (!FileInfo(current.view()).Exists() && olderFile.Exists())
        m_LoadJob = new LoadFileFromCacheJob(Qv::PureString(LegacyStateFileName), FileSecurityLevel_Plain, false);
    if (!m_LoadJob)
        m_LoadJob = new LoadFileFromCacheJob(Qv::PureString(StateFileName), FileSecurityLevel_Encrypted, false);
    m_LoadJob->SetMaxFileSize(StoredFileLimit());
    WaitForJob(JobReference(m_LoadJob.Get()), eSubProcessFinishTask::None, eSubProcessFinishTask::None,
               eSubProcessFinishTask::Cancel);
}

void GameServerTelemetry::FinishStateMigration()
{
    if (!m_SaveJob || m_SaveJob->HasError())
        return;
    const System::PathString older = System::Get()->GetExternalCacheFilePath(Qv::PureString(LegacyStateFileName));
    const System::PathString current = System::Get()->GetExternalCacheFilePath(Qv::PureString(StateFileName));
    if (older.view().isEmpty() || !FileInfo(older.view()).Exists() || !FileInfo(current.view()).Exists())
        return;
    // No plain copy of the queue or of the users' values outlives the move.
    const std::string path(older.view().chars(), size_t(older.view().length()));
    if (std::remove(path.c_str()) == 0)
        log_telemetry.log_(Qv::LogNotice, "the telemetry state moved from %n to %n", Qv::PureString(LegacyStateFileName),
                           Qv::PureString(StateFileName));
    else
        log_telemetry.log_(Qv::LogWarning, "the older telemetry state file %n could not be removed",
                           Qv::PureString(LegacyStateFileName));
}

// ---------------------------------------------------------------- blob

void GameServerTelemetry::SaveParamsAndStates()
{
    ScopedLock<PLock> lock(m_Lock);
    if (!m_CurrentUser)
        return;
    const int size = BlobPartSize(m_ParametersByName) + BlobPartSize(m_StatesByName);
    RCOReference<WriteBuffer> blob(new WriteBuffer(size));
    int skipped = 0;
    WriteBlobPart(*blob, m_ParametersByName, skipped);
    WriteBlobPart(*blob, m_StatesByName, skipped);
    if (skipped > 0)
        log_telemetry.log_(Qv::LogWarning, "telemetry: %n stored values too large for the user's data, not kept",
                           skipped);
    m_CurrentUser->SetParameterAndStateDataVersion(kBlobVersion);
    m_CurrentUser->SetParameterAndStateData(RCOReference<DataBuffer>(blob.Get()));
}

void GameServerTelemetry::LoadParamsAndStates()
{
    ScopedLock<PLock> lock(m_Lock);
    if (!m_CurrentUser)
        return;
    const RCOReference<DataBuffer> data = m_CurrentUser->GetParameterAndStateData();
    if (!data)
        return;
    const int version = m_CurrentUser->GetParameterAndStateDataVersion();
    ReadBuffer blob(data);
    int failed = 0;
    const bool whole =
        ReadBlobPart(blob, m_ParametersByID, version, failed) && ReadBlobPart(blob, m_StatesByID, version, failed);
    if (!whole && data->GetLength() > 0)
        log_telemetry.log_(Qv::LogWarning, "telemetry: the user's stored values end early (%n bytes); what they "
                           "hold before is read", data->GetLength());
    if (failed > 0)
        log_telemetry.log_(Qv::LogWarning, "telemetry: %n stored values did not fit their entries, kept as they were",
                           failed);
}

// ---------------------------------------------------------------- older streams

namespace {

// The bytes of a length-prefixed piece of an older stream, or false when the
// length announces more than the stream holds.
bool TakePiece(ReadBuffer& in, Qv::s64 length, ReadBuffer& piece)
{
    if (length < 0 || in.GetRemaining() < length)
        return false;
    piece = ReadBuffer::Attach(in.GetData() + in.GetPosition(), static_cast<int>(length));
    in.SetPosition(in.GetPosition() + static_cast<int>(length));
    return true;
}

TelemetryDataSectionClient& NewestGroup(TelemetrySendQueue& queue)
{
    TelemetrySendQueue::Iterator last(&queue);
    last.Last();
    return last.GetValue();
}

// The user's entry of "Users", created with its id when missing.
TelemetryUserStateSection& UserEntry(TelemetryStateSection& state, Qv::u64 userID)
{
    TelemetryUsers& users = state.GetUsers();
    if (TelemetryUserStateSection* user = users.FindValue(userID))
        return *user;
    TelemetryUserStateSection& user = users[userID];
    user.SetUserID(userID);
    return user;
}

// Packs one event of a stream below version 8 into the newest group when it
// has room, else into a new group. False for an event larger than an empty
// group, which is passed over.
bool LoadEvent(const OlderTelemetryStream& service, Qv::u64 userID, const ReadBuffer& event, Qv::u32& runningTotal)
{
    const int length = event.GetLength();
    TelemetryStateSection& state = service.m_State;
    TelemetrySendQueue& queue = state.GetSendQueue();
    if (!queue.IsEmpty()) {
        TelemetryDataSectionClient& newest = NewestGroup(queue);
        const RCOReference<DataBuffer>& data = newest.GetData();
        if (data && data->GetMaxLength() >= data->GetLength() + length) {
            int at = data->GetLength();
            data->Write(at, length, event.GetData());
            newest.SetEventNum(static_cast<Qv::u16>(newest.GetEventNum() + 1));
            return true;
        }
    }
    if (length > service.m_PacketSize)
        return false;
    if (!queue.IsEmpty())
        runningTotal += NewestGroup(queue).GetEventNum();
    TelemetryDataSectionClient group;
    group.SetUserID(userID);
    group.SetGroupID(state.GetNextGroupID());
    group.SetTelemetryVersion(service.m_TelemetryVersion);
    group.SetConnectionType(service.m_ConnectionType);
    // The events counted before this group, as a group closed now carries
    // them.
    group.SetPreviousEvents(runningTotal);
    RCOReference<WriteBuffer> data = service.m_EventBuffers.GetBuffer(service.m_PacketSize, 1);
    data->Write(length, event.GetData());
    group.SetData(RCOReference<DataBuffer>(data.Get()));
    group.SetEventNum(1);
    queue.Push(group);
    state.SetPreviousEvents(runningTotal);
    state.SetNextGroupID(state.GetNextGroupID() + 1);
    return true;
}

// A group of an older stream from its blob (blob version g), appended to the
// send queue (its hash follows once the stream is read).
void LoadEventGroup(const OlderTelemetryStream& service, ReadBuffer& blob)
{
    TelemetryDataSectionClient group;
    const int version = blob.ReadUInt8();
    if (version >= 4)
        blob.ReadUInt64();
    if (version >= 5)
        group.SetGroupID(blob.ReadUInt32());
    group.SetTelemetryVersion(blob.ReadUInt16());
    group.SetRetryCount(blob.ReadUInt8());
    group.SetUserID(blob.ReadUInt64());
    blob.ReadUInt64();
    blob.ReadUInt8();
    const int type = blob.ReadUInt8();
    if (type > kLastConnectionType) {
        // Stored as read, the group would fail to read back from the stream
        // this client writes.
        log_telemetry.log_(Qv::LogWarning, "telemetry: an older group carries the connection type %n, kept as None",
                           type);
        group.SetConnectionType(eGSConnectionType_None);
    } else {
        group.SetConnectionType(static_cast<eGSConnectionType>(type));
    }
    group.SetPreviousEvents(blob.ReadUInt32());
    group.SetEventNum(blob.ReadUInt16());
    const int length = blob.GetRemaining();
    RCOReference<WriteBuffer> data = service.m_EventBuffers.GetBuffer(length, 1);
    if (length > 0)
        data->Write(length, blob.GetData() + blob.GetPosition());
    blob.SetPosition(blob.GetLength());
    group.SetData(RCOReference<DataBuffer>(data.Get()));
    service.m_State.GetSendQueue().Push(group);
}

// The rest of the reader becomes the user's blob, of the stream's version.
void LoadUserData(const OlderTelemetryStream& service, Qv::u64 userID, ReadBuffer& blob)
{
    TelemetryUserStateSection& user = UserEntry(service.m_State, userID);
    const int length = blob.GetRemaining();
    RCOReference<DataBuffer> data(new DataBuffer(length));
    if (length > 0)
        std::memcpy(data->GetData(), blob.GetData() + blob.GetPosition(), static_cast<size_t>(length));
    blob.SetPosition(blob.GetLength());
    user.SetParameterAndStateData(data);
    user.SetParameterAndStateDataVersion(static_cast<Qv::u8>(service.m_StreamVersion));
}

bool ReadLegacyStream(const OlderTelemetryStream& service, ReadBuffer& in)
{
    const int version = service.m_StreamVersion;
    TelemetryStateSection& state = service.m_State;
    Qv::u32 runningTotal = 0;
    if (version < 8) {
        in.ReadUInt32();
        runningTotal = in.ReadUInt32();
    }
    const int counters = in.ReadUInt16();
    for (int i = 0; i < counters; ++i) {
        const Qv::u16 type = in.ReadUInt16();
        state.GetEventIDMap()[type] = in.ReadUInt32();
    }
    state.GetSendQueue().Create(16);

    if (version < 8) {
        const Qv::u32 events = in.ReadUInt32();
        for (Qv::u32 i = 0; i < events && in.GetRemaining() > 0; ++i) {
            Qv::u64 userID = 0;
            if (version >= 6) {
                userID = in.ReadUInt64();
            } else if (version >= 4) {
                in.ReadUInt8();
                userID = in.ReadUInt64();
            } else {
                in.ReadUInt8();
                userID = service.m_ConnectionUserID;
            }
            ReadBuffer event;
            if (!TakePiece(in, in.ReadUInt16(), event))
                return false;
            if (!LoadEvent(service, userID, event, runningTotal))
                log_telemetry.log_(Qv::LogWarning,
                                   "telemetry: an older event of %n bytes is larger than a group, passed over",
                                   event.GetLength());
        }
    } else {
        const int groups = in.ReadUInt16();
        for (int i = 0; i < groups; ++i) {
            ReadBuffer blob;
            if (!TakePiece(in, in.ReadUInt16(), blob))
                return false;
            LoadEventGroup(service, blob);
        }
    }

    state.GetUsers().Init(32);
    if (version < 4) {
        LoadUserData(service, service.m_ConnectionUserID, in);
    } else {
        const int users = in.ReadUInt8();
        for (int i = 0; i < users; ++i) {
            const Qv::u64 userID = in.ReadUInt64();
            if (version < 8) {
                // The first user's blob is the whole rest of the stream.
                LoadUserData(service, userID, in);
                break;
            }
            ReadBuffer data;
            if (!TakePiece(in, in.ReadUInt32(), data))
                return false;
            data.ReadUInt32();
            if (version >= 9)
                data.ReadUInt32();
            LoadUserData(service, userID, data);
        }
    }
    TelemetryUserStateSection& current = UserEntry(state, service.m_ConnectionUserID);

    if (in.GetRemaining() >= 8) {
        Qv::u64 stored = in.ReadUInt64();
        if (version < 5)
            stored = (stored + static_cast<Qv::u64>(kUnixEpochSeconds)) << 24;
        DateTime time;
        time.FromQvTime(Qv::BigTime(static_cast<Qv::s64>(stored)));
        current.SetLastForcedStateTime(time);
    }
    if (version >= 3 && version <= 7 && in.GetRemaining() >= 4) {
        ReadBuffer blob;
        if (!TakePiece(in, in.ReadUInt32(), blob))
            return false;
        LoadEventGroup(service, blob);
    }
    if (version >= 7 && in.GetRemaining() >= 8)
        state.SetLastValidUserID(in.ReadUInt64());
    return true;
}

} // namespace

bool ReadOlderTelemetryStream(ReadBuffer& in, const OlderTelemetryStream& target)
{
    const bool whole = ReadLegacyStream(target, in);
    // Older groups carry no hash, and packed groups grew after they were
    // made: every group gets the hash of what it holds now, or the server
    // would refuse it.
    TelemetrySendQueue& queue = target.m_State.GetSendQueue();
    TelemetrySendQueue::Iterator group(&queue);
    for (bool more = group.First(); more && group.IsValid(); more = group.Next())
        if (group.IsValid())
            group.GetValue().SetSectionHash();
    return whole;
}

void GameServerTelemetry::LegacyLoadFromStream(ReadBuffer& in)
{
    ScopedLock<PLock> lock(m_Lock);
    const GameServerConnection* connection = GetConnection();
    const OlderTelemetryStream target{
        m_State,
        m_EventBuffers,
        m_StreamVersion,
        m_PacketSize,
        connection ? static_cast<Qv::u16>(connection->GetParams().m_MetricVersion & 0xFFFF) : Qv::u16(0),
        GetConnectionType(),
        GetConnectionUserID()};
    // "Users" is read anew: the current user is chosen again after.
    m_CurrentUser = nullptr;
    if (!ReadOlderTelemetryStream(in, target))
        log_telemetry.log_(Qv::LogWarning,
                           "telemetry: an older state stream (version %n) announces more bytes than it holds, "
                           "read up to there",
                           m_StreamVersion);
    MakeCurrentUser(GetConnectionUserID());
    m_EventBuffers.CollectGarbage();
}

} // namespace PlatformLib

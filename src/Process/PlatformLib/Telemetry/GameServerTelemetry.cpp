/*
 * Drives the telemetry service through numbered start and stop steps held in m_StartStep, with a
 * repeating work step between them. Start restores the stored state or, when that fails, loads a
 * stored title configuration; work follows the connection's user, sends what is due and renews the
 * configuration; stop counts the steps back down while it saves and flushes. Events, the send
 * queue and the per-user values live in m_State under the recursive m_Lock, and m_CurrentUser
 * points into it. A user switch must therefore save the old user's values first, and replacing
 * m_State must set the pointer again.
 */
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"

#include <cstdio>
#include <string>

#include "Process/PlatformLib/JobQueue.h"
#include "Process/PlatformLib/Net/GameServer.h"
#include "Process/PlatformLib/Net/GameServerTime.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "Process/PlatformLib/System.h"
#include "Process/PlatformLib/Time.h"
#include "Process/PlatformLib/Utils.h"
#include "base/format.h"

namespace PlatformLib {

Qv::Log log_telemetry(Qv::log, Qv::PureString("telemetry"), Qv::LogNotice);

namespace {

// Exactly these two values count as connected here, while OnStop and OnGamePaused compare by order
// with >= Connected. A new enum value has to be checked against both forms.
bool IsConnectedState(eGameServerConnectionState state)
{
    return state == eGameServerConnectionState_Connected || state == eGameServerConnectionState_SignedIn;
}

// Returned by value: a view() taken in an argument list stays valid only until the end of that
// full expression, so it must not be stored.
Qv::EmbeddedString<32> UserIDText(Qv::u64 id)
{
    Qv::EmbeddedString<32> text;
    text.format("%n", id);
    return text;
}

// std::rename and std::remove need terminated text, which a pointer with a length does not
// promise, hence the copy. A null pointer becomes "" because std::string must not be built from
// null.
std::string PathText(const Qv::PureString& path)
{
    return std::string(path.chars() ? path.chars() : "", static_cast<size_t>(path.length()));
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

GameServerTelemetry::GameServerTelemetry()
    : Service(Qv::PureString("GameServerTelemetry"), true),
      GameServerChannel(GameServer::Get()->GetConnection(), 'M', Qv::PureString("GameServerTelemetry")),
      m_StartStep(0),
      m_ConfigVersion(0),
      m_ConfigHash(0),
      m_StreamVersion(StreamVersion),
      m_MaxQueueSizeKB(1024),
      m_SendTimeout(30),
      m_PacketSize(10240),
      m_ForceStateSendFreq(86400),
      m_ResendDelay(5),
      m_LastAckTime(Time::GetTime()),
      m_LastConfigRequestTime(Time::GetTime()),
      m_LastCheckTime(0.0),
      m_SendHold(0.0),
      m_ConfigSource(eTitleConfigSource_None),
      m_WaitingForAck(false),
      m_SendingEnabled(true),
      m_SavingDisabled(false),
      m_ParametersByName(32),
      m_ParametersByID(32),
      m_StatesByName(32),
      m_StatesByID(32),
      m_CurrentUser(nullptr),
      m_ResendDelayLeft(0.0),
      m_ConfigCandidate(0),
      m_ConnectionType(eGSConnectionType_None),
      m_RecordingEvents(false)
{
    DependsOn(JobManager::Get());
    // The service also works without a connection; GetConnectionUserID then gives 0 and
    // GetConnectionState gives Disconnected.
    if (GameServerConnection* connection = Connection())
        AddChild(connection);

    m_BackgroundHandler.Register(System::Get()->m_BackgroundEvent,
                                 Qv::Delegate<void()>::create<&GameServerTelemetry::OnGamePaused>(this));
    if (GameServerConnection* connection = Connection())
        m_ConnectionStateHandler.Register(
            connection->GetStateChangedEvent(),
            Qv::Delegate<void(eGameServerConnectionState)>::create<&GameServerTelemetry::OnConnectionStateChanged>(this));
    m_NetworkTypeHandler.Register(
        Online::Get()->GetNetworkTypeEvent(),
        Qv::Delegate<void(NetworkType, NetworkType)>::create<&GameServerTelemetry::OnNetworkTypeChanged>(this));

    // User 0 stands for nobody signed in. With this entry in place m_CurrentUser is set before the
    // first event or stored value needs an owner.
    MakeCurrentUser(0);
    UpdateParameters();
    ScopedLock<PLock> lock(m_Lock);
    m_State.SetEventBuffer(m_EventBuffers.GetBuffer(m_PacketSize, 1));
}

GameServerTelemetry::~GameServerTelemetry()
{
    // The delegates hold a plain pointer to this object, so they are detached before its members
    // go away.
    m_BackgroundHandler.Unregister();
    m_ConnectionStateHandler.Unregister();
    m_NetworkTypeHandler.Unregister();
}

// ---------------------------------------------------------------------------
// Process steps

bool GameServerTelemetry::OnStart(double dt)
{
    // Each call runs one step and returns false until the start is complete. Step 0 falls through
    // to step 1, because creating the default states waits for nothing.
    switch (m_StartStep) {
    case 0:
        // The service's own event types exist before any thread sends.
        GetParameterEventType();
        CreateDefaultStates();
        m_StartStep = 1;
        [[fallthrough]];
    case 1:
        StartStateLoad();
        m_StartStep = 2;
        return false;
    case 2: {
        // Load reads the job that step 1 started. When it succeeds, m_LoadJob is cleared below,
        // and that is what makes step 3 pass over its configuration part; otherwise m_LoadJob is
        // reused for the configuration file.
        if (Load()) {
            // Writes the very bytes that were just read under the current file name. A state that
            // came from the older file name thus also exists under the new one before step 3
            // finishes the migration.
            m_SaveJob = new SaveFileToCacheJob(Qv::PureString(StateFileName), m_LoadedStream, FileSecurityLevel_Encrypted);
            WaitForJob(JobReference(m_SaveJob.Get()), eSubProcessFinishTask::None, eSubProcessFinishTask::None,
                       eSubProcessFinishTask::Cancel);
            m_LoadJob = nullptr;
        } else {
            StartConfigLoad(0);
        }
        m_LoadedStream = nullptr;
        InitializeStates();
        m_NetworkTypeHandler.Register(
            Online::Get()->GetNetworkTypeEvent(),
            Qv::Delegate<void(NetworkType, NetworkType)>::create<&GameServerTelemetry::OnNetworkTypeChanged>(this));
        m_StartStep = 3;
        return false;
    }
    case 3:
        // The buffer is read here without asking whether the job is finished, so this step relies
        // on the WaitForJob call in StartConfigLoad. A null job means there is nothing to read.
        if (m_LoadJob) {
            RCOReference<DataBuffer> data(m_LoadJob->GetBuffer().Get());
            if (data) {
                ReadBuffer reader(data);
                ProcessConfig(reader, eTitleConfigSource_Local);
            } else {
                log_telemetry.log_(Qv::LogWarning, "the stored title configuration %n did not load: %n",
                                   m_LoadJob->GetFileName(), m_LoadJob->GetErrorText());
                // A damaged cache would stand in front of the next candidate
                // at every start: it goes aside and the next one loads.
                if (m_ConfigCandidate == 0 && m_LoadJob->GetErrorCode() == FileError_Rejected) {
                    // Has to run before StartConfigLoad, which clears the m_LoadJob that the file
                    // name is taken from.
                    KeepDamagedFile("the stored title configuration");
                    StartConfigLoad(1);
                    // m_StartStep is still 3, so the next call handles the new candidate with the
                    // same code. The test for candidate 0 limits this to one repeat.
                    return false;
                }
            }
            m_LoadJob = nullptr;
        }
        // Comes before m_SaveJob is released, so the write-back job still exists while the
        // migration is completed.
        FinishStateMigration();
        m_SaveJob = nullptr;
        m_StartStep = 4;
        return true;
    default:
        return true;
    }
}

bool GameServerTelemetry::OnWork(double dt)
{
    // Runs first so that the reports and sends below already work with the connection's present
    // user.
    if (GetConnectionUserID() != GetCurrentUserID())
        HandleUserChange();
    CheckSendStates();
    CheckSendData(false);
    const eGameServerConnectionState state = GetConnectionState();
    if (IsConnectedState(state) && Time::GetTime() - m_LastConfigRequestTime > ConfigRequestPeriod)
        SendConfigRequest();
    // Relies on the order of the enum: at Connecting or below, an acknowledgement expected from
    // the earlier connection is no longer waited for.
    if (state <= eGameServerConnectionState_Connecting)
        m_WaitingForAck = false;
    return false;
}

bool GameServerTelemetry::OnStop(double dt)
{
    // A load that is still running is cancelled first, and the steps below wait until
    // CancelJobAndWait has nothing left to wait for.
    if (m_LoadJob && !m_LoadJob->IsFinished()) {
        if (CancelJobAndWait(JobReference(m_LoadJob.Get())))
            return false;
    }
    // Stopping starts from the step the start had reached. A service stopped at step 2, for
    // example, writes no "EXIT" event and does no flush, but still saves once.
    switch (m_StartStep) {
    case 4:
        CreateSaveEvent(Qv::PureString("EXIT"));
        // Saved before the flush, so the events are on disk even if the process ends while
        // sending. Step 2 saves again to record what the flush changed.
        Save();
        m_StartStep = 3;
        [[fallthrough]];
    case 3:
        // Repeats over several calls while there is a connection and data to send, for at most
        // StopSendBudget (2 seconds) in this state. What is left then stays in the saved state.
        if (GetConnectionState() >= eGameServerConnectionState_Connected && HasPendingData() &&
            GetTimeInState() < StopSendBudget) {
            CheckSendData(true);
            return false;
        }
        m_StartStep = 2;
        return false;
    case 2:
        Save();
        // From here on Save returns at once, so a late pause cannot write the file again.
        m_SavingDisabled = true;
        m_StartStep = 1;
        return false;
    case 1:
        m_StartStep = 0;
        return true;
    default:
        return true;
    }
}

void GameServerTelemetry::OnDataReceived(ReadBuffer& in)
{
    if (in.GetRemaining() <= 0)
        return;
    // Reading the command byte moves the position, so both handlers start at the byte after it.
    // Unknown commands are ignored.
    switch (in.ReadUInt8()) {
    case eTelemetryServerCommand_Config:
        ProcessConfig(in, eTitleConfigSource_Server);
        break;
    case eTelemetryServerCommand_Data:
        ProcessDataAck(in);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// The state stream

bool GameServerTelemetry::Load()
{
    RCOReference<DataBuffer> data = m_LoadJob ? RCOReference<DataBuffer>(m_LoadJob->GetBuffer().Get())
                                              : RCOReference<DataBuffer>();
    bool loaded = false;
    if (data) {
        ReadBuffer reader(data);
        loaded = LoadFromStream(reader);
    }
    // Kept only after a successful read, since step 2 writes these bytes back as the state file.
    m_LoadedStream = loaded ? data : RCOReference<DataBuffer>();

    if (!m_LoadJob || m_LoadJob->HasError() || !data) {
        const Qv::String text = m_LoadJob ? m_LoadJob->GetErrorText() : Qv::String("No data !");
        CreateEvent(Qv::PureString("ME_IOError"), Qv::PureString(text));
        // Only rejected content is put aside; any other load error is reported by the event and
        // the file stays in place.
        if (m_LoadJob && m_LoadJob->GetErrorCode() == FileError_Rejected)
            KeepDamagedFile("the telemetry state file");
    } else if (data->GetLength() == 0) {
        CreateEvent(Qv::PureString("ME_IOError"), Qv::PureString("No data !"));
        KeepDamagedFile("the telemetry state file");
    } else if (loaded) {
        // One lock around the arguments makes the three numbers belong to the same moment. They
        // are evaluated before the event is created, so it does not count itself.
        ScopedLock<PLock> lock(m_Lock);
        CreateEvent(Qv::PureString("ME_StateLoaded"), UserIDText(GetCurrentUserID()).view(),
                    static_cast<Qv::s64>(m_State.GetEventNum()),
                    static_cast<Qv::s64>(m_State.GetSendQueue().GetCount()),
                    static_cast<Qv::s64>(m_State.GetNextEventID()));
    } else {
        CreateEvent(Qv::PureString("ME_IOError"), Qv::PureString("Failed to parse file !"));
        KeepDamagedFile("the telemetry state file");
    }
    return loaded;
}

bool GameServerTelemetry::LoadFromStream(ReadBuffer& in)
{
    if (in.GetRemaining() <= 0)
        return false;
    m_StreamVersion = in.ReadUInt8();
    bool read = true;
    if (m_StreamVersion < StreamVersion) {
        // Gives no result back, so "read" stays true and an older stream goes on to the same steps
        // as a current one.
        LegacyLoadFromStream(in);
    } else {
        // All or nothing: a record that fails halfway leaves the state as it
        // was. Version-1 data holds no event numbers, so the running ones
        // stay.
        const bool holdsEventNumbers = in.GetRemaining() > 0 && in.GetData()[in.GetPosition()] == 0;
        TelemetryStateSection fresh;
        read = fresh.Read(in);
        if (read) {
            ScopedLock<PLock> lock(m_Lock);
            // The flag was taken by peeking at the record's first byte before Read consumed it.
            // Without stored numbers the map of the running state is carried over, so types that
            // are already registered do not start counting again.
            if (!holdsEventNumbers)
                fresh.SetEventIDMap(m_State.GetEventIDMap());
            if (!fresh.GetEventBuffer())
                fresh.SetEventBuffer(m_EventBuffers.GetBuffer(m_PacketSize, 1));
            // This replaces the "Users" map that m_CurrentUser points into, so the pointer is
            // cleared under the same lock and set again by MakeCurrentUser below.
            m_State = fresh;
            m_CurrentUser = nullptr;
        } else {
            log_telemetry.log_(Qv::LogWarning, "the telemetry state stream did not parse; the state stays as it was");
        }
    }
    // Also runs after a failed read, so there is a current user on every path past the version
    // byte.
    MakeCurrentUser(GetConnectionUserID());
    if (!read)
        return false;
    LoadParamsAndStates();
    // The stored values may set the queue's limit the restored queue meets.
    UpdateParameters();
    FitRestoredQueue();
    return true;
}

void GameServerTelemetry::Save()
{
    if (m_SavingDisabled)
        return;
    // Puts the current user's live values into its record first; the size and the stream below
    // would otherwise miss them.
    SaveParamsAndStates();
    RCOReference<WriteBuffer> stream;
    {
        ScopedLock<PLock> lock(m_Lock);
        // The extra byte is the stream version. Measuring and writing share one lock, so no event
        // can enlarge the record in between.
        stream = new WriteBuffer(m_State.GetDataSize() + 1);
        SaveToStream(*stream);
    }
    RCOReference<SaveFileToCacheJob> job(
        new SaveFileToCacheJob(Qv::PureString(StateFileName), RCOReference<DataBuffer>(stream.Get()),
                               FileSecurityLevel_Encrypted));
    // Called directly instead of being queued, so the file is written on this thread before Save
    // returns, as pausing and stopping need. m_Lock is already released, so other threads can add
    // events during the disk access.
    job->OnRun();
    // The event is created after the stream was filled, so it can only appear in a later save.
    if (job->HasError())
        CreateEvent(Qv::PureString("ME_IOError"), Qv::PureString(job->GetErrorText()));
}

void GameServerTelemetry::SaveToStream(WriteBuffer& out)
{
    ScopedLock<PLock> lock(m_Lock);
    // LoadFromStream reads this byte first and chooses the layout by it.
    out.WriteUInt8(StreamVersion);
    m_State.Write(out);
}

void GameServerTelemetry::StartConfigLoad(int first)
{
    m_LoadJob = nullptr;
    System* system = System::Get();
    // The position in this array is the candidate number that the switch below and start step 3
    // use, so all three must change together.
    const System::PathString candidates[] = {
        system->GetExternalCacheFilePath(Qv::PureString(ConfigCacheFileName)),
        system->GetExternalCacheFilePath(Qv::PureString(LegacyConfigCacheFileName)),
        system->GetGameDataFilePath(Qv::PureString(ShippedConfigFileName)),
    };
    // Takes the first existing file from "first" on. With first = 1 and only the shipped file
    // present it stops at 2; with no file it ends at 3, and the default case leaves m_LoadJob
    // null.
    for (m_ConfigCandidate = first; m_ConfigCandidate < 3; ++m_ConfigCandidate)
        if (FileInfo(candidates[m_ConfigCandidate].view()).Exists())
            break;
    switch (m_ConfigCandidate) {
    case 0:
        m_LoadJob = new LoadFileFromCacheJob(Qv::PureString(ConfigCacheFileName), FileSecurityLevel_Encrypted, false);
        break;
    case 1:
        m_LoadJob = new LoadFileFromCacheJob(Qv::PureString(LegacyConfigCacheFileName), FileSecurityLevel_Plain, true);
        break;
    case 2:
        // The two cache jobs take a bare file name, while this one takes the full path built
        // above.
        m_LoadJob = new LoadFileJob(candidates[2].view(), FileSecurityLevel_Encrypted, false);
        break;
    default:
        return;
    }
    m_LoadJob->SetMaxFileSize(StoredFileLimit());
    WaitForJob(JobReference(m_LoadJob.Get()), eSubProcessFinishTask::None, eSubProcessFinishTask::None,
               eSubProcessFinishTask::Cancel);
}

Qv::s64 GameServerTelemetry::StoredFileLimit() const
{
    // The limit in force at start is the program's own until the state's
    // stored values are read: room for a larger configured one.
    const Qv::s64 limit = Qv::s64(m_MaxQueueSizeKB > 0 ? m_MaxQueueSizeKB : 1024) * 1024;
    // With the initial 1024 KB the limit is 1,048,576 bytes, which gives 4 MiB + 16 MiB =
    // 20,971,520 bytes. The 64-bit type keeps a large configured value from overflowing.
    return 4 * limit + Qv::s64(16) * 1024 * 1024;
}

void GameServerTelemetry::KeepDamagedFile(const char* what)
{
    if (!m_LoadJob || m_LoadJob->GetFileName().isEmpty())
        return;
    // The job holds the whole path; the file keeps its folder.
    const Qv::PureString loaded = m_LoadJob->GetFileName();
    // Walks back to just after the last slash: for "cache/GameStateCache.dat" start goes from 24
    // to 6 and the name is "GameStateCache.dat". Without a slash start reaches 0 and the whole
    // text is the name.
    int start = loaded.length();
    while (start > 0 && loaded.chars()[start - 1] != '/')
        --start;
    const Qv::PureString name(loaded.chars() + start, loaded.length() - start);
    // The path is rebuilt in the external cache folder, so if no file of that name exists there,
    // nothing is renamed.
    const System::PathString path = System::Get()->GetExternalCacheFilePath(name);
    if (path.view().isEmpty() || !FileInfo(path.view()).Exists())
        return;
    Qv::String damagedName;
    damagedName.format("%n.damaged", name);
    const System::PathString damaged = System::Get()->GetExternalCacheFilePath(damagedName);
    if (damaged.view().isEmpty())
        return;
    if (std::rename(PathText(path.view()).c_str(), PathText(damaged.view()).c_str()) == 0)
        log_telemetry.log_(Qv::LogWarning, "%n did not load and is kept as %n", Qv::PureString(what), damagedName);
    else
        log_telemetry.log_(Qv::LogWarning, "%n did not load and could not be kept aside", Qv::PureString(what));
}

// ---------------------------------------------------------------------------
// Users

TelemetryUserStateSection& GameServerTelemetry::MakeCurrentUser(Qv::u64 userID)
{
    // Finds or creates the entry. The returned reference points into "Users", so use it only until
    // that map changes or m_State is replaced.
    ScopedLock<PLock> lock(m_Lock);
    TelemetryUsers& users = m_State.GetUsers();
    TelemetryUserStateSection* entry = users.FindValue(userID);
    if (!entry)
        entry = &users.InsertElement(userID);
    entry->SetUserID(userID);
    m_CurrentUser = entry;
    return *entry;
}

Qv::u64 GameServerTelemetry::GetCurrentUserID() const
{
    ScopedLock<PLock> lock(m_Lock);
    return m_CurrentUser ? m_CurrentUser->GetUserID() : 0;
}

// This id can differ from GetCurrentUserID for a while: OnWork compares the two and calls
// HandleUserChange to bring them together.
Qv::u64 GameServerTelemetry::GetConnectionUserID() const
{
    const GameServerConnection* connection = Connection();
    return connection ? connection->GetUserID() : 0;
}

eGameServerConnectionState GameServerTelemetry::GetConnectionState() const
{
    const GameServerConnection* connection = Connection();
    return connection ? connection->GetConnectionState() : eGameServerConnectionState_Disconnected;
}

bool GameServerTelemetry::HasPendingData() const
{
    ScopedLock<PLock> lock(m_Lock);
    return m_State.GetEventNum() > 0 || !m_State.GetSendQueue().IsEmpty();
}

void GameServerTelemetry::HandleUserChange()
{
    // Held for the whole switch, so no other thread sees the new user together with the old user's
    // values. The methods called here lock again, which the recursive lock allows.
    ScopedLock<PLock> lock(m_Lock);
    const Qv::u64 oldID = GetCurrentUserID();
    const Qv::u64 newID = GetConnectionUserID();
    // Created while the old user is still current. The last value is 1 when nobody was signed in
    // before, else 0.
    CreateEvent(Qv::PureString("ME_UserChanged"), UserIDText(oldID).view(), UserIDText(newID).view(),
                static_cast<Qv::s64>(oldID == 0 ? 1 : 0));
    // Must come before MakeCurrentUser, because the values go into the current user's record;
    // after the switch the old user's values would overwrite the new user's.
    SaveParamsAndStates();
    MakeCurrentUser(newID);
    AddEventsToSendQueue();
    UpdateEventGroups();
    LoadParamsAndStates();
    if (oldID == 0)
        InitializeStates();
    // Configuration replies are tied to a user id, so the new user needs a request of its own.
    if (IsConnectedState(GetConnectionState()))
        SendConfigRequest();
}

void GameServerTelemetry::CheckSendStates()
{
    ScopedLock<PLock> lock(m_Lock);
    // A frequency of 0 turns the periodic full report off.
    if (!m_CurrentUser || m_ForceStateSendFreq == 0 || !IsConnectedState(GetConnectionState()))
        return;
    const DateTime now = GameServerTime::Get()->GetUTCTime(true);
    // Computed in time ticks with a 64-bit product. With 86400 seconds, a report made at noon is
    // due again at noon the next day.
    const Qv::s64 due =
        m_CurrentUser->GetLastForcedStateTime().ToQvTime().getValue() +
        static_cast<Qv::s64>(m_ForceStateSendFreq) * Qv::BigTime::ONE_SECOND;
    if (now.ToQvTime().getValue() < due)
        return;
    // The time is stored in the user's own record, so it is saved with the state and each user has
    // a separate period.
    m_CurrentUser->SetLastForcedStateTime(now);
    ReportAllStates();
    ReportAllParameters();
}

void GameServerTelemetry::CreateSaveEvent(const Qv::PureString& reason)
{
    ScopedLock<PLock> lock(m_Lock);
    // The counts are read before this event is added, so they describe the state without it.
    CreateEvent(Qv::PureString("ME_SavingState"), UserIDText(GetCurrentUserID()).view(),
                static_cast<Qv::s64>(m_State.GetEventNum()), static_cast<Qv::s64>(m_State.GetSendQueue().GetCount()),
                static_cast<Qv::s64>(m_State.GetNextEventID()), reason);
}

// ---------------------------------------------------------------------------
// The title configuration

void GameServerTelemetry::SendConfigRequest()
{
    // The size matches the three writes below: 1 version byte, 8 bytes of user id and 8 bytes of
    // hash, 17 in all.
    RCOReference<WriteBuffer> message = CreateSendBuffer(eTelemetryServerCommand_Config, 1 + 8 + 8);
    message->WriteUInt8(ConfigRequestVersion);
    message->WriteUInt64(GetCurrentUserID());
    // Zero says that no configuration is in use yet. Otherwise the hash identifies the one held,
    // which the server may answer with the single byte ConfigUnchanged.
    message->WriteUInt64(m_ConfigSource != eTitleConfigSource_None ? m_ConfigHash : 0);
    Send(message);
    // Every request restarts the hourly period, including those sent after sign-in or a user
    // change.
    m_LastConfigRequestTime = Time::GetTime();
}

void GameServerTelemetry::ProcessConfig(ReadBuffer& in, eTitleConfigSource source)
{
    // 13 is the header of a server reply: 1 byte, 8 bytes of user id and 4 bytes of length. Local
    // data has no such header, but anything shorter is ignored as well.
    if (in.GetRemaining() < 13) {
        // The single byte ConfigUnchanged keeps the configuration in use and only marks it as
        // confirmed by the server, even if it was loaded from a local file.
        if (source == eTitleConfigSource_Server && in.GetRemaining() == 1 && in.ReadUInt8() == ConfigUnchanged)
            m_ConfigSource = eTitleConfigSource_Server;
        return;
    }
    if (source == eTitleConfigSource_Server) {
        in.ReadUInt8();
        const Qv::u64 userID = in.ReadUInt64();
        const Qv::u32 length = in.ReadUInt32();
        // A reply for another user can arrive when the user changed after the request; it is
        // dropped, as are empty and truncated ones.
        if (length == 0 || userID != GetCurrentUserID() || static_cast<Qv::u32>(in.GetRemaining()) < length)
            return;
    }
    // Copied because the bytes are needed beyond this message: they stay in m_ConfigData and go to
    // the save job.
    RCOReference<DataBuffer> payload = DataBuffer::Copy(in.GetData() + in.GetPosition(), in.GetRemaining());
    in.SetPosition(in.GetLength());
    if (!payload)
        return;
    m_ConfigData = payload;
    m_ConfigHash = payload->GetMD5Hash();

    // A payload in the engine's package container is unpacked first, as
    // configuration files are; its digest stays that of the bytes received.
    ReadBuffer text(payload);
    if (payload->IsQVP(0)) {
        RCOReference<DataBuffer> member = text.UnQVP(Qv::PureString(), -1);
        if (member)
            text.Set(member);
        else
            text.Set(RCOReference<DataBuffer>(new DataBuffer()));
    }
    // Starts from an empty serializer, so sections missing from the new configuration do not
    // survive from the previous one.
    m_Config = Serializer();
    m_Config.LoadFromConfigMemory(text);
    if (!m_Config.GetSection<TelemetryClientSection>(Qv::PureString("TelemetryClient")))
        log_telemetry.log_(Qv::LogWarning, "a title configuration without a TelemetryClient section (source %n)",
                           static_cast<Qv::s32>(source));
    OnConfigChanged(source);

    if (System* system = System::Get()) {
        const System::PathString legacy = system->GetExternalCacheFilePath(Qv::PureString(LegacyConfigCacheFileName));
        if (!legacy.view().isEmpty() && FileInfo(legacy.view()).Exists())
            std::remove(PathText(legacy.view()).c_str());
    }
    // Saves the payload without the reply header and still packed, the form start step 3 passes
    // back in as Local. Local sources are saved too, so a configuration from the older cache or
    // the shipped file becomes candidate 0 for a later start.
    m_ConfigSaveJob = new SaveFileToCacheJob(Qv::PureString(ConfigCacheFileName), payload, FileSecurityLevel_Encrypted);
    // Queued and not waited for; the member keeps a reference to the job after this method
    // returns.
    m_ConfigSaveJob->Start(m_ConfigSaveJob->GetDefaultQueueName());
}

// ---------------------------------------------------------------------------
// Handlers

void GameServerTelemetry::OnGamePaused()
{
    CreateSaveEvent(Qv::PureString("PAUSE"));
    // The first save secures the data before time is spent on sending; the one at the end records
    // what the sending removed from the queue.
    Save();
    if (!HasPendingData() || GetConnectionState() < eGameServerConnectionState_Connected)
        return;
    // The budget counts rounds, not measured time: 2.0 in steps of 0.01 is about 200 rounds. Time
    // spent inside the calls comes on top of the sleeps.
    for (double budget = BackgroundSendBudget; budget > 0.0 && HasPendingData(); budget -= 0.01) {
        CheckSendData(true);
        // This handler blocks its caller, so the processes are updated by hand to let the
        // connection send and receive between rounds.
        gProcessManager.Update();
        PSleep(10);
    }
    Save();
}

void GameServerTelemetry::OnConnectionStateChanged(eGameServerConnectionState state)
{
    if (state == eGameServerConnectionState_SignedIn) {
        SendConfigRequest();
    } else if (state == eGameServerConnectionState_Connected) {
        const eGameServerConnectionState now = GetConnectionState();
        // Asks the connection again instead of trusting the event's value. While it is still
        // connecting or signing in no request goes out here; the SignedIn event brings one.
        if (now != eGameServerConnectionState_Connecting && now != eGameServerConnectionState_SigningIn)
            SendConfigRequest();
    }
}

eGSConnectionType GameServerTelemetry::ConnectionTypeOfNetwork(int networkType)
{
    switch (networkType) {
    case -1:
    case 0:
        return eGSConnectionType_None;
    case 1:
        return eGSConnectionType_Wired;
    case 2:
        return eGSConnectionType_Wifi;
    case 3:
        return eGSConnectionType_2G;
    case 4:
        return eGSConnectionType_3G;
    case 5:
        return eGSConnectionType_4G;
    default:
        return eGSConnectionType_MobileUnknown;
    }
}

void GameServerTelemetry::OnNetworkTypeChanged(NetworkType previous, NetworkType current)
{
    // Passed as a plain integer because the mapping also covers -1 and values it does not know.
    SetConnectionType(ConnectionTypeOfNetwork(static_cast<int>(current)));
}

} // namespace PlatformLib

#pragma once
// The telemetry client: the one service that every part of the program
// reports to. It is at once a long-running service of the process manager
// and the game-server connection's channel 'M', and it
//   - keeps the registries of server parameters, server states and telemetry
//     event types and answers lookups by name from any thread;
//   - collects telemetry events into a persistent send queue and sends them
//     in groups (GameServerTelemetrySend.cpp);
//   - requests the title configuration from the game server (hourly, after
//     sign-in and after a user change), caches it in "SystemConfigCache.dat"
//     and applies it to every parameter;
//   - keeps its whole state, per game-server user, in "GameStateCache.dat"
//     (TelemetryFiles.cpp) and saves it when the application goes to the
//     background and when the service stops;
//   - follows the signed-in user of the connection and the device's network
//     type.
//
// This title configuration is the telemetry client's own. It is not the
// game's configuration (cGameConfig) nor the game server's online
// configuration (GameServerConfig).
//
// Threads: the process steps, the channel's messages, saving and the
// configuration run on the main thread. Events, registrations and lookups
// come from any thread; the recursive telemetry lock m_Lock guards the
// registries, the open event buffer and the ring buffer, the send queue, the
// state record and the current user. The event-type list takes no lock of
// its own: types register at start, before events flow.
#include <climits>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/HashMap.h"
#include "Process/PlatformLib/Lock.h"
#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/Online.h"
#include "Process/PlatformLib/ProtectedFile.h"
#include "Process/PlatformLib/RingBuffer.h"
#include "Process/PlatformLib/Serializer.h"
#include "Process/PlatformLib/Service.h"
#include "Process/PlatformLib/Singleton.h"
#include "Process/PlatformLib/Telemetry/TelemetryRecords.h"
#include "Process/PlatformLib/Telemetry/GameServerEvent.h"
#include "Process/PlatformLib/Telemetry/GameServerParameter.h"
#include "Process/PlatformLib/Telemetry/GameServerState.h"
#include "base/dynamicarray.h"
#include "base/log.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

// The telemetry client's one log channel.
extern Qv::Log log_telemetry;

// Where the title configuration in use came from.
enum eTitleConfigSource : Qv::s32 {
    eTitleConfigSource_None = 0,   // no configuration yet
    eTitleConfigSource_Local = 1,  // the program's own files (cache or shipped default)
    eTitleConfigSource_Server = 2, // the game server
};

// The first byte of every telemetry message after the channel byte.
enum eTelemetryServerCommand : Qv::u8 {
    eTelemetryServerCommand_Config = 0, // configuration request and reply
    eTelemetryServerCommand_Data = 2,   // an event group and its acknowledgement
};

class GameServerStateBase;

class GameServerTelemetry : public Service, public GameServerChannel, public Singleton<GameServerTelemetry> {
public:
    using ConfigChangedEvent = Event<void(const Serializer&, eTitleConfigSource)>;
    using ParameterChangedEvent = Event<void(const Qv::PureString&, GameServerParameterBase*)>;

    // The file names and the stream format of the state.
    static constexpr const char* StateFileName = "GameStateCache.dat";
    static constexpr const char* DamagedStateFileName = "GameStateCache.dat.damaged";
    static constexpr const char* LegacyStateFileName = "Telemetry.dat";
    static constexpr const char* ConfigCacheFileName = "SystemConfigCache.dat";
    static constexpr const char* LegacyConfigCacheFileName = "TelemetryConfigCache.qvp";
    static constexpr const char* ShippedConfigFileName = "SystemConfig.dat";
    static constexpr Qv::u8 StreamVersion = 12;
    // The byte after the command of a configuration request.
    static constexpr Qv::u8 ConfigRequestVersion = 3;
    // The reply that says the configuration has not changed.
    static constexpr Qv::u8 ConfigUnchanged = 15;
    static constexpr double ConfigRequestPeriod = 3600.0;
    static constexpr double BackgroundSendBudget = 2.0;
    static constexpr double StopSendBudget = 2.0;
    static constexpr Qv::s32 NoDim = -2147483647 - 1;
    static constexpr int EventPageSize = 65536;

    ~GameServerTelemetry() override;

    // Reaches GetState(name) and CreateSendBuffer(command, size) below too.
    using Process::GetState;
    using GameServerChannel::CreateSendBuffer;

    // --- process steps and the channel

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    void OnDataReceived(ReadBuffer& in) override;

    // --- registries (any thread)

    void RegisterParameter(GameServerParameterBase& parameter);
    // Removes the parameter from both registries where the entry is this
    // object (a parameter that lives shorter than the service).
    void UnregisterParameter(GameServerParameterBase& parameter);
    GameServerParameterBase* GetParameter(const Qv::PureString& name) const;
    // The parameter's value when it exists with the getter's type, else the
    // default.
    long long GetIntParameterValue(const Qv::PureString& name, long long defaultValue) const;
    float GetFloatParameterValue(const Qv::PureString& name, float defaultValue) const;
    Qv::String GetStrParameterValue(const Qv::PureString& name, const Qv::PureString& defaultValue) const;
    bool GetBoolParameterValue(const Qv::PureString& name, bool defaultValue) const;
    GameServerFloatParameter* GetFloatParameter(const Qv::PureString& name) const;

    void RegisterState(GameServerStateBase& state);
    void UnregisterState(GameServerStateBase& state);
    GameServerStateBase* GetState(const Qv::PureString& name) const;
    // The text collection state of that name ("SYSID3", the hashed account
    // ids), or null.
    GameServerStrCollectionState* GetStrCollectionState(const Qv::PureString& name) const;

    void RegisterEventType(const GameServerEventType& type);
    // The first registered type of that name, or null. A linear scan.
    const GameServerEventType* GetEventTypeByName(const Qv::PureString& name) const;
    // An event of the type of that name with up to 20 values; nothing when
    // no type of that name is registered.
    template<class... P>
    void CreateEvent(const Qv::PureString& typeName, const P&... parameters)
    {
        if (const GameServerEventType* type = GetEventTypeByName(typeName))
            GameServerEvent event(*type, parameters...);
    }

    ParameterChangedEvent& GetParameterChangedEvent() { return m_ParameterChangedEvent; }
    ConfigChangedEvent& GetConfigChangedEvent() { return m_ConfigChangedEvent; }

    // --- persistence and configuration (main thread)

    // Reads the start-up load job's data into the state and raises one of
    // "ME_IOError" or "ME_StateLoaded". Whether the stream was read.
    bool Load();
    // A save stream into the state: the version byte, then the state record
    // (read into a fresh record that replaces the state only when the whole
    // read succeeded) or, below version 12, the older layout. Then the
    // connection's user becomes the current user and its stored values are
    // applied. False for an empty stream or a failed record.
    bool LoadFromStream(ReadBuffer& in);
    // Saves the state as "GameStateCache.dat" at once; nothing once stopping
    // has saved for the last time.
    void Save();
    void SaveToStream(WriteBuffer& out);
    // The stream layouts older than version 12.
    void LegacyLoadFromStream(ReadBuffer& in);
    // The current user's stored parameter and state values (its blob).
    void LoadParamsAndStates();
    void SaveParamsAndStates();
    void InitializeStates();
    void HandleUserChange();
    void SendConfigRequest();
    void ProcessConfig(ReadBuffer& in, eTitleConfigSource source);
    void OnConfigChanged(eTitleConfigSource source);
    void UpdateParameters();
    void CheckSendStates();
    void CreateSaveEvent(const Qv::PureString& reason);

    // --- handlers

    void OnGamePaused();
    void OnConnectionStateChanged(eGameServerConnectionState state);
    void OnNetworkTypeChanged(NetworkType previous, NetworkType current);
    // The connection type of a network type: 0 None, 1 Wired, 2 Wifi, 3 2G,
    // 4 3G, 5 4G, 255 MobileUnknown; -1 (not read yet) is None and any other
    // value MobileUnknown.
    static eGSConnectionType ConnectionTypeOfNetwork(int networkType);

    // --- sending (GameServerTelemetrySend.cpp)

    void SendEvent(const GameServerEvent& event);
    void AddEventsToSendQueue();
    void CheckSendData(bool force);
    int SendData();
    RCOReference<WriteBuffer> CreateSendBuffer(eTelemetryServerCommand command, int size);
    void ProcessDataAck(ReadBuffer& in);
    void FinishSend(Qv::u32 groupID);
    void UpdateEventGroups();

    // --- the current user and the connection type

    // Makes the "Users" entry of the id the current user (created with its
    // "UserID" set when missing). Under the lock.
    TelemetryUserStateSection& MakeCurrentUser(Qv::u64 userID);
    Qv::u64 GetCurrentUserID() const;
    // The connection's signed-in user id, 0 without a connection.
    Qv::u64 GetConnectionUserID() const;
    eGameServerConnectionState GetConnectionState() const;
    // Whether events sit in the open buffer or groups in the queue.
    bool HasPendingData() const;
    // The value of the "ConnectionType" state, set under the lock.
    void SetConnectionType(eGSConnectionType type);
    eGSConnectionType GetConnectionType() const;

    // --- events read back for tests

    // One event as it was written for sending, read back from its bytes.
    struct RecordedEvent {
        int typeId = 0;
        Qv::String typeName;
        Qv::String category;
        Qv::u32 number = 0;
        Qv::s64 timeStamp = 0;
        Qv::DynamicArray<GameServerEventValue> parameters; // every tagged sub-value
    };
    static constexpr int kMaxRecordedEvents = 1024;
    // While on, every event written for sending is read back from its bytes
    // and kept, the latest kMaxRecordedEvents of them.
    void SetEventRecording(bool on);
    bool IsRecordingEvents() const;
    // The kept events (a copy), oldest first.
    Qv::DynamicArray<RecordedEvent> GetRecordedEvents() const;
    void ClearRecordedEvents();
    void KeepRecordedEvent(const RecordedEvent& event);
    // The next number of the type's events ("EventIDMap", from 0 at the
    // type's registration).
    Qv::u32 TakeEventNumber(int typeId);

    // --- fields: written on the main thread or under m_Lock; public so that
    // the service's parts and its tests reach them

    ConfigChangedEvent m_ConfigChangedEvent;
    ParameterChangedEvent m_ParameterChangedEvent;
    EventHandler<void()> m_BackgroundHandler;
    EventHandler<void(eGameServerConnectionState)> m_ConnectionStateHandler;
    EventHandler<void(NetworkType, NetworkType)> m_NetworkTypeHandler;
    mutable PLock m_Lock;
    Qv::s32 m_StartStep;
    Qv::s32 m_ConfigVersion;
    Qv::u64 m_ConfigHash;
    Qv::s32 m_StreamVersion;
    Qv::s32 m_MaxQueueSizeKB;
    Qv::s32 m_SendTimeout;
    Qv::s32 m_PacketSize;
    Qv::s32 m_ForceStateSendFreq;
    Qv::s32 m_ResendDelay;
    double m_LastAckTime;
    double m_LastConfigRequestTime;
    double m_LastCheckTime;
    double m_SendHold;
    RCOReference<DataBuffer> m_ConfigData;
    Serializer m_Config;
    Qv::s32 m_ConfigSource;
    bool m_WaitingForAck;
    bool m_SendingEnabled;
    bool m_SavingDisabled;
    Qv::DynamicArray<const GameServerEventType*> m_EventTypes;
    UnlockedDynamicRingBuffer<EventPageSize> m_EventBuffers;
    HashMap<Qv::String, GameServerParameterBase*> m_ParametersByName;
    HashMap<Qv::u16, GameServerParameterBase*> m_ParametersByID;
    HashMap<Qv::String, GameServerStateBase*> m_StatesByName;
    HashMap<Qv::u16, GameServerStateBase*> m_StatesByID;
    TelemetryStateSection m_State;
    // An entry of m_State's "Users"; set again whenever "Users" changes.
    TelemetryUserStateSection* m_CurrentUser;
    double m_ResendDelayLeft;
    RCOReference<LoadFileJob> m_LoadJob;
    RCOReference<SaveFileJob> m_SaveJob;

    // The stream bytes the start-up load read, kept for the write-back.
    RCOReference<DataBuffer> m_LoadedStream;
    // The stored configuration candidate m_LoadJob reads at start.
    int m_ConfigCandidate;
    // The latest save of "SystemConfigCache.dat" (not waited for).
    RCOReference<SaveFileJob> m_ConfigSaveJob;
    // The connection type the default state reports.
    eGSConnectionType m_ConnectionType;
    // Events read back for tests.
    bool m_RecordingEvents;
    Qv::DynamicArray<RecordedEvent> m_RecordedEvents;

private:
    friend class Singleton<GameServerTelemetry>;
    GameServerTelemetry();

    // Start step 1: the state file's load job (TelemetryFiles.cpp).
    void StartStateLoad();
    // Start step 0: the default states exist and are registered.
    void CreateDefaultStates();
    // The periodic full report: every state, then every parameter.
    void ReportAllStates();
    void ReportAllParameters();
    // Hands a parameter its configured text (null: none) for the
    // configuration version (GameServerTelemetryParameters.cpp).
    void ApplyParameterText(GameServerParameterBase& parameter, const Qv::PureString* text,
                            eTitleConfigSource source);
    // Puts the load job's file, which did not load, aside as
    // "<name>.damaged"; what names it in the log line.
    void KeepDamagedFile(const char* what);
    // Start steps 2 and 3: the load job of the first stored title
    // configuration from candidate first on that exists (0 the cache, 1 the
    // older cache, 2 the shipped file), or none.
    void StartConfigLoad(int first);
    // The largest state or configuration file read at start: far above what
    // the queue's limit lets the state hold.
    Qv::s64 StoredFileLimit() const;
    // A restored send queue counts toward the queue's limit: its groups and
    // the open buffer move into the ring, and the oldest groups beyond the
    // limit are dropped (GameServerTelemetrySend.cpp).
    void FitRestoredQueue();
    // Start step 3: once the state read from the older file name is saved
    // under the current one, the older file goes (TelemetryFiles.cpp).
    void FinishStateMigration();
    // The connection the channel belongs to, or null.
    GameServerConnection* Connection() const { return GetConnection(); }
};

// What reading a save stream older than version 12 fills and the values a
// group made from its events carries: the service's own, or a tool's.
struct OlderTelemetryStream {
    TelemetryStateSection& m_State;
    UnlockedDynamicRingBuffer<GameServerTelemetry::EventPageSize>& m_EventBuffers;
    int m_StreamVersion;
    int m_PacketSize;
    Qv::u16 m_TelemetryVersion;
    eGSConnectionType m_ConnectionType;
    // The user of a stream that stores none (below version 4) and the one
    // whose "LastForcedStateTime" the stream holds.
    Qv::u64 m_ConnectionUserID;
};
// Items 2 to 12 of an older stream into the target's state; every group
// gets the hash of what it holds. False where a length announces more bytes
// than the stream holds: what came before stays.
bool ReadOlderTelemetryStream(ReadBuffer& in, const OlderTelemetryStream& target);

} // namespace PlatformLib

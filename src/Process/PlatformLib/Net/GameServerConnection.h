#pragma once
// The game-server connection: its public and internal states, the connect
// parameters and the user-info cache that maps authentication ids to the
// game-server user id and key the server issued at registration.
//
// The cache is class-wide: every connection of the run shares it, and it is
// kept in the cache file "Misc.dat" (protected at level 2). File layout,
// big-endian:
//   u8 version (2), u8 entry count,
//   per entry: authentication id (1-byte length), u64 user id, user key
//              (1-byte length),
//   from version 2 on: the last signed-in user's authentication id
//              (1-byte length).
// The count is one byte: a cache of more than 255 users writes 255 of them,
// the last signed-in user always among them.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/HashMap.h"
#include "Process/PlatformLib/Lock.h"
#include "Process/PlatformLib/Net/GameServerTypes.h"
#include "Process/PlatformLib/Net/TCPChannel.h"
#include "Process/PlatformLib/Process.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

namespace PlatformLib {

extern const Qv::PureStaticString ConnectionStateNames[5];

// The connection's own steps.
enum eGameServerInternalState : Qv::u8 {
    eGameServerInternalState_Idle = 0,
    eGameServerInternalState_Connecting = 1,
    eGameServerInternalState_SettingTitleID = 2,
    eGameServerInternalState_SettingTitleIDFinished = 3,
    eGameServerInternalState_Connected = 4,
    eGameServerInternalState_Registering = 5,
    eGameServerInternalState_Registered = 6,
    eGameServerInternalState_Signingin = 7,
    eGameServerInternalState_Signedin = 8,
    eGameServerInternalState_Working = 9,
    eGameServerInternalState_CheckingInternetConnection = 10,
    eGameServerInternalState_Disconnecting = 11,
    eGameServerInternalState_Disconnected = 12,
    eGameServerInternalState_Count = 13,
};
extern const Qv::PureStaticString InternalConnectionStateNames[eGameServerInternalState_Count];

// The name of a public or internal state; the empty text for other values.
Qv::PureString GetConnectionStateName(int state);
Qv::PureString GetInternalConnectionStateName(int state);

// What a caller hands to Connect.
struct GameServerConnectionParams {
    eConnectionType m_ConnectionType = CT_SSL;
    Qv::s32 m_MetricVersion = -1; // sent as its low 16 bits
    Qv::String m_ServerAddress;   // "host:port"
    Qv::String m_TitleID;
    Qv::String m_TitleVersion = Qv::String("Alpha");
    Qv::String m_UserName;
    Qv::String m_AuthID;
    Qv::String m_AuthPassword;
    Qv::String m_AuthInfo; // JSON; made from the id when empty
    eGameServerAuthenticationType m_AuthType = eGameServerAuthenticationType_Google;
    eGameServerAuthenticationType m_SigninAuthType = eGameServerAuthenticationType_Qan;
    bool m_ClientFlag = false;
    bool m_OneShotFlag = false; // cleared after a successful sign-in
    Qv::u64 m_UserID = 0;       // 0: not known yet
    Qv::String m_UserKey;
};

struct GameServerUserInfo {
    Qv::u64 m_UserID = 0;
    Qv::String m_UserKey;
};

// The authentication info made from an authentication id:
// {"Common":"<id>"}, the id escaped as a JSON string, no blanks.
Qv::String MakeCommonAuthenticationInfo(const Qv::PureString& authID);

class GameServerConnection;
class GameServerSetTitleIDProcess;
class GameServerRegisterProcess;
class GameServerSigninProcess;
class LoadFileFromCacheJob;
class SaveFileToCacheJob;
class HTTPBase;

// A party that talks over the connection under a one-byte id. Constructing
// one appends it to the connection's channels; destroying it takes it off.
class GameServerChannel {
public:
    GameServerChannel(GameServerConnection* connection, Qv::u8 id, const Qv::PureString& name);
    virtual ~GameServerChannel();
    GameServerChannel(const GameServerChannel&) = delete;
    GameServerChannel& operator=(const GameServerChannel&) = delete;

    // A packet body for this channel, its position just after the id byte.
    virtual void OnDataReceived(ReadBuffer& in) = 0;

    // A buffer holding the channel id, with room for size more bytes.
    RCOReference<WriteBuffer> CreateSendBuffer(int size);
    void Send(const RCOReference<WriteBuffer>& buffer);

    Qv::u8 GetChannelID() const { return m_ChannelID; }
    const Qv::String& GetChannelName() const { return m_ChannelName; }
    // Null once the connection is gone.
    GameServerConnection* GetConnection() const { return m_Connection; }

private:
    friend class GameServerConnection;
    Qv::u8 m_ChannelID;
    Qv::String m_ChannelName;
    GameServerConnection* m_Connection;
};

// The one long-lived link of the client to the game server: it owns the TCP
// channel, hands each packet body to the channel whose id it starts with,
// keeps the link alive, notices silence, reconnects with a growing random
// delay and sets the title, registers and signs in until the user is
// signed in. Runs on the main thread.
class GameServerConnection : public Process {
public:
    static constexpr Qv::u8 UserInfoCacheVersion = 2;
    static constexpr int MaxCachedUsers = 255;
    static constexpr double InitialDelay = 0.5;      // reconnect and sign-in delays after a reset
    static constexpr double MaxDelay = 60.0;         // delays stop growing here
    static constexpr double KeepAliveAfter = 10.0;   // seconds without sending
    static constexpr double SilenceLimit = 31.0;     // seconds without receiving
    static constexpr double SuspendedGap = 10.0;     // a longer step gap: the application was away
    static constexpr double WorkingCheckPeriod = 1.0;

    using StateChangedEvent = Event<void(eGameServerConnectionState)>;
    using ErrorEvent = Event<void(int)>;

    GameServerConnection();
    ~GameServerConnection() override;

    // Connects and signs in with these parameters (see the state table).
    void Connect(const GameServerConnectionParams& params);
    // Connects without signing in; only while idle.
    void Connect(const Qv::PureString& serverAddress, const Qv::PureString& titleID, Qv::s32 metricVersion,
                 eConnectionType type);
    // Drops the link; with reconnect the connection comes back on its own.
    void Disconnect(bool reconnect);
    // Only while working: tells the server and forgets the user.
    void Signout();

    // A buffer for a message of size bytes on channel id, the id already in
    // it. Without a TCP channel the buffer is a local one that Send drops.
    RCOReference<WriteBuffer> CreateSendBuffer(Qv::u8 id, int size);
    // Records the send time; hands the buffer to the TCP channel if there is one.
    void Send(const RCOReference<WriteBuffer>& buffer);
    // The TCP channel cannot take more now.
    bool IsSending();

    void RegisterChannel(GameServerChannel* channel);
    void UnregisterChannel(GameServerChannel* channel);
    const Qv::DynamicArray<GameServerChannel*>& GetChannels() const { return m_Channels; }

    bool IsLoginInfoValid() const;
    void ClearUserData();
    // Forgets the cached user (and saves the cache file) and the connection's user data.
    void DeleteUserInfo(const Qv::PureString& authID);
    // DeleteUserInfo, then a new transaction on this connection's
    // transaction manager that asks the server to delete the user's private
    // data; the caller runs it. None without a transaction manager.
    RCOReference<Process> DeletePrivateData(const Qv::PureString& authID, eGameServerAuthenticationType type);
    // Whether messages that carry account credentials may go over this
    // connection's link: only over TLS, unless the setting allows the links
    // that do not encrypt and verify the server (for local tests).
    bool MayCarryCredentials() const;
    // The user's name as the server knows it (after the server accepted a new one).
    void SetUserName(const Qv::PureString& name) { m_Params.m_UserName = name; }
    // Puts the MD5 of the value into entry id of the telemetry state "SYSID3".
    static void SetSysID(eMetricSystemID id, const Qv::PureString& value);

    // The link is usable (see the checks); false after handling the error.
    // The user-channel processes call it while they wait.
    bool CheckConnection(double dt);
    void HandleConnectionError(eGameServerErrorCode code, double dt, const Qv::PureString& details);
    // The system's pause: the delays start over.
    void OnGamePaused();
    // The TCP channel's callback for each packet body.
    void HandleReceivedData(PPtr<TCPChannelBase> channel, ReadBuffer& body);

    StateChangedEvent& GetStateChangedEvent() { return m_StateChangedEvent; }
    ErrorEvent& GetErrorEvent() { return m_ErrorEvent; }

    eGameServerConnectionState GetConnectionState() const { return m_State; }
    eGameServerInternalState GetInternalState() const { return m_InternalState; }
    const GameServerConnectionParams& GetParams() const { return m_Params; }
    Qv::u64 GetUserID() const { return m_Params.m_UserID; }
    const Qv::String& GetUserKey() const { return m_Params.m_UserKey; }
    const Qv::String& GetUserName() const { return m_Params.m_UserName; }
    const Qv::String& GetTitleID() const { return m_Params.m_TitleID; }
    const Qv::String& GetServerAddress() const { return m_Params.m_ServerAddress; }
    eConnectionType GetConnectionType() const { return m_Params.m_ConnectionType; }
    eGameServerAuthenticationType GetAuthType() const { return m_Params.m_AuthType; }
    const GeoLocation& GetLocation() const { return m_Location; }
    Qv::u32 GetSetTitleValue() const { return m_SetTitleValue; }
    Qv::PureString GetSetTitleText() const { return m_SetTitleText.view(); }
    Qv::u8 GetSigninResultByte() const { return m_SigninResultByte; }
    eGameServerErrorCode GetLastConnectionError() const { return m_LastConnectionError; }
    bool GetAutoSignin() const { return m_AutoSignin; }
    bool GetReconnect() const { return m_Reconnect; }
    double GetReconnectDelay() const { return m_ReconnectDelay; }
    double GetReconnectCountdown() const { return m_ReconnectCountdown; }
    double GetSigninDelay() const { return m_SigninDelay; }
    double GetSigninCountdown() const { return m_SigninCountdown; }
    const PPtr<TCPChannelBase>& GetTCPChannel() const { return m_TCPChannel; }
    // The uptimes of the last message sent and of the last one received.
    double GetSendTime() const { return m_SendTime; }
    double GetReceiveTime() const { return m_ReceiveTime; }

    // --- the process
    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;

    // --- the user-info cache (any thread; guarded by the cache lock)

    // The cached user id and key of the authentication id: true and both
    // copied, or false and both left alone.
    static bool GetUserInfo(const Qv::PureString& authID, Qv::u64& userID, Qv::String& userKey);
    // Inserts or replaces the entry and makes the id the last user's.
    static void SetUserInfo(const Qv::PureString& authID, Qv::u64 userID, const Qv::PureString& userKey);
    // Removes the entry; false when there was none.
    static bool RemoveUserInfo(const Qv::PureString& authID);
    static Qv::String GetLastUserAuthID();
    static int GetCachedUserCount();
    // Empties the cache and the last user.
    static void ClearUserInfoCache();

    // Reads a cache file's bytes into the cache (entries replace equal
    // ids). Stops quietly at the first field the bytes do not hold, keeping
    // what was read before it.
    static void LoadUserInfoCache(ReadBuffer& reader);
    // The cache in the file layout, version 2, sized to fit.
    static RCOReference<WriteBuffer> SaveUserInfoCache();
    // The cache file's name.
    static const char* const UserInfoCacheFileName;

    // The connection reports without a connection of their own go to: the
    // game-server facade's, set when the facade is made; a connection
    // clears it when it goes.
    static GameServerConnection* GetFacadeConnection();
    static void SetFacadeConnection(GameServerConnection* connection);

    // The error reports of one operation in its current hour.
    struct ErrorReportWindow {
        Qv::String operation;
        double start = 0.0;
        int count = 0;
    };
    // The counts of this connection's reports (ReportError keeps them).
    Qv::DynamicArray<ErrorReportWindow>& GetErrorReportWindows() { return m_ErrorReportWindows; }

protected:
    // The TCP channel of a new link (tests put in their own).
    virtual PPtr<TCPChannelBase> CreateTCPChannel();
    // For connections made by tests: the public state (firing the event)
    // and the user a sign-in leaves behind.
    void SetConnectionState(eGameServerConnectionState state);
    GameServerConnectionParams& MutableParams() { return m_Params; }

private:
    void SetInternalState(eGameServerInternalState state);
    bool ShouldReconnect(double dt);
    bool ShouldSignin(double dt);
    void ResetDelays();
    void UpdateUserAuthID();
    void SendCommand(Qv::u8 command);
    void DropTCPChannel();
    void RegisterPauseHandler();
    void StepSettingTitleIDFinished();
    void StepRegistered();
    void StepSignedin();
    void StepCheckingInternetConnection();
    void StepDisconnecting();

    eGameServerConnectionState m_State;
    eGameServerInternalState m_InternalState;
    int m_StartStep;
    int m_StopStep;
    GameServerConnectionParams m_Params;
    double m_SendTime;
    double m_ReceiveTime;
    PPtr<TCPChannelBase> m_TCPChannel;
    RCOReference<GameServerSetTitleIDProcess> m_SetTitleIDProcess;
    RCOReference<GameServerRegisterProcess> m_RegisterProcess;
    RCOReference<GameServerSigninProcess> m_SigninProcess;
    RCOReference<LoadFileFromCacheJob> m_LoadJob;
    RCOReference<SaveFileToCacheJob> m_SaveJob;
    RCOReference<HTTPBase> m_ReportProcess;
    Qv::DynamicArray<GameServerChannel*> m_Channels;
    eGameServerErrorCode m_LastConnectionError;
    GeoLocation m_Location;
    Qv::u32 m_SetTitleValue;
    Qv::EmbeddedString<128> m_SetTitleText;
    Qv::u8 m_SigninResultByte;
    bool m_AutoSignin;
    bool m_Reconnect;
    double m_ReconnectDelay;
    double m_ReconnectCountdown;
    double m_SigninDelay;
    double m_SigninCountdown;
    StateChangedEvent m_StateChangedEvent;
    ErrorEvent m_ErrorEvent;
    EventHandler<void()> m_PauseHandler;
    double m_LastWorkTime;
    Qv::DynamicArray<ErrorReportWindow> m_ErrorReportWindows;

    static HashMap<Qv::String, GameServerUserInfo> m_UserInfoCache;
    static Qv::String m_LastUserAuthID;
    static PLock m_UserInfoCacheLock;
};

// Sends an error report about a failed operation of the connection (the
// facade's when null) to the error-report form and records it as the
// telemetry event "GameServerError". The answer is the report's HTTP
// process, null when no request could be made (no https error-report host):
// a caller that waits reads that as a failed report. The report holds
// account data and is never logged.
// Limited, at most MaxErrorReportsPerHour reports of one operation on one
// connection go out in an hour (counted from its first report of that
// hour); further ones are neither posted nor recorded, and the answer is
// null.
RCOReference<HTTPBase> ReportError(const Qv::PureString& operation, eGameServerErrorCode code,
                                   const Qv::PureString& details, GameServerConnection* connection,
                                   bool limited = true);

constexpr int MaxErrorReportsPerHour = 4;
constexpr double ErrorReportWindowSeconds = 3600.0;
// Counts a report of the operation against its hour on the connection
// (null: the reports without any connection): false when the hour's reports
// are used up.
bool TakeErrorReportSlot(GameServerConnection* connection, const Qv::PureString& operation);
// Forgets the counts of the reports without any connection (tests).
void ResetErrorReportLimits();

} // namespace PlatformLib

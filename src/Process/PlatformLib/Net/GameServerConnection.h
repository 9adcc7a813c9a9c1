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
#include "Process/PlatformLib/HashMap.h"
#include "Process/PlatformLib/Lock.h"
#include "Process/PlatformLib/Net/GameServerTypes.h"
#include "Process/PlatformLib/Net/TCPChannel.h"
#include "base/purestring.h"
#include "base/qvstring.h"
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

class GameServerConnection {
public:
    static constexpr Qv::u8 UserInfoCacheVersion = 2;
    static constexpr int MaxCachedUsers = 255;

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

private:
    static HashMap<Qv::String, GameServerUserInfo> m_UserInfoCache;
    static Qv::String m_LastUserAuthID;
    static PLock m_UserInfoCacheLock;
};

} // namespace PlatformLib

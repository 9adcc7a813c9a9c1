/*
 * Keeps a link to the game server up through a state machine: OnWork runs one step of
 * m_InternalState per call, from opening the TCP channel through naming the title, registering and
 * signing in to watching the link. Each request is a process the machine waits for, and the state
 * after it reads the result. Packets go by their first byte to the registered channels, which send
 * through the same connection. A locked table of user ids and keys, saved to a file, lets a known
 * user skip registration. A lost link is reported, closed and retried with growing pauses.
 */
#include "Process/PlatformLib/Net/GameServerConnection.h"

#include <algorithm>

#include "Process/PlatformLib/JSON.h"
#include "Process/PlatformLib/MD5.h"
#include "Process/PlatformLib/Net/GameServerAccountTransactions.h"
#include "Process/PlatformLib/Net/GameServerErrorReport.h"
#include "Process/PlatformLib/Net/GameServerUserProcesses.h"
#include "Process/PlatformLib/Net/HTTP.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Online.h"
#include "Process/PlatformLib/ProtectedFile.h"
#include "Process/PlatformLib/Random64.h"
#include "Process/PlatformLib/System.h"
#include "Process/PlatformLib/Time.h"
#include "base/dynamicarray.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"

namespace PlatformLib {

// The index is the numeric connection state, so the order must follow that enumeration; the size 5
// is repeated as the bound in GetConnectionStateName and both must change together.
const Qv::PureStaticString ConnectionStateNames[5] = {
    "Disconnected", "Connecting", "Connected", "SigningIn", "SignedIn",
};

// Indexed by eGameServerInternalState. A state added to the enumeration needs its name at the same
// position here, since these names also go into error reports when the link gives no details of
// its own.
const Qv::PureStaticString InternalConnectionStateNames[eGameServerInternalState_Count] = {
    "Idle",      "Connecting", "SettingTitleID", "SettingTitleIDFinished",     "Connected",     "Registering",
    "Registered", "Signingin", "Signedin",       "Working", "CheckingInternetConnection", "Disconnecting",
    "Disconnected",
};

Qv::PureString GetConnectionStateName(int state)
{
    // A number outside the table gives an empty name instead of reading past the array, so 5 and
    // -1 both give "".
    if (state < 0 || state >= 5)
        return Qv::PureString();
    return ConnectionStateNames[state];
}

Qv::PureString GetInternalConnectionStateName(int state)
{
    if (state < 0 || state >= eGameServerInternalState_Count)
        return Qv::PureString();
    return InternalConnectionStateNames[state];
}

// Cuts the builder's pretty layout down to one line. A built text of 25 characters, for example,
// loses 3 in front and 2 behind, which leaves 20 for the entry, and the two braces put back make
// 22.
Qv::String MakeCommonAuthenticationInfo(const Qv::PureString& authID)
{
    // The builder escapes; its layout is "{\n\t" entry "\n}", and an escaped
    // entry holds no raw line break or tab, so dropping those gives the
    // compact form.
    JSONBuilder builder;
    builder.AddValue("Common", authID);
    const Qv::PureString text = builder.GetData();
    constexpr int kOpen = 3;  // "{\n\t"
    constexpr int kClose = 2; // "\n}"
    // Below 5 characters the length computed for the entry would be negative, so an empty object
    // is returned instead.
    if (text.length() < kOpen + kClose)
        return Qv::String("{}");
    Qv::String out("{");
    out += Qv::PureString(text.chars() + kOpen, text.length() - kOpen - kClose);
    out += Qv::PureString("}");
    return out;
}

// ---------------------------------------------------------------------------
// The user-info cache

HashMap<Qv::String, GameServerUserInfo> GameServerConnection::m_UserInfoCache;
// The auth id given to the latest SetUserInfo call, or read from the cache file. It shares the
// table's lock, and removing that user's entry does not clear it.
Qv::String GameServerConnection::m_LastUserAuthID;
PLock GameServerConnection::m_UserInfoCacheLock;

// Copies the pair out under the lock. When the id is unknown, userID and userKey are left as they
// were, which both Connect methods rely on because they pass their own parameters as outputs.
bool GameServerConnection::GetUserInfo(const Qv::PureString& authID, Qv::u64& userID, Qv::String& userKey)
{
    ScopedLock<PLock> lock(m_UserInfoCacheLock);
    GameServerUserInfo info;
    if (!m_UserInfoCache.Find(Qv::String(authID), info))
        return false;
    userID = info.m_UserID;
    userKey = info.m_UserKey;
    return true;
}

// Adds the user or overwrites the entry, and makes this user the last one as well. The reference
// into the table is used only while the lock is held.
void GameServerConnection::SetUserInfo(const Qv::PureString& authID, Qv::u64 userID, const Qv::PureString& userKey)
{
    ScopedLock<PLock> lock(m_UserInfoCacheLock);
    m_LastUserAuthID = authID;
    GameServerUserInfo& info = m_UserInfoCache[Qv::String(authID)];
    info.m_UserID = userID;
    info.m_UserKey = userKey;
}

bool GameServerConnection::RemoveUserInfo(const Qv::PureString& authID)
{
    ScopedLock<PLock> lock(m_UserInfoCacheLock);
    return m_UserInfoCache.Remove(Qv::String(authID));
}

Qv::String GameServerConnection::GetLastUserAuthID()
{
    ScopedLock<PLock> lock(m_UserInfoCacheLock);
    return m_LastUserAuthID;
}

int GameServerConnection::GetCachedUserCount()
{
    ScopedLock<PLock> lock(m_UserInfoCacheLock);
    return static_cast<int>(m_UserInfoCache.GetCount());
}

void GameServerConnection::ClearUserInfoCache()
{
    ScopedLock<PLock> lock(m_UserInfoCacheLock);
    m_UserInfoCache.Destroy();
    m_LastUserAuthID.clear();
}

// Reads a version byte, a count byte, the entries (auth id, 8-byte user id, key) and, from version
// 2 on, the last user's auth id. Entries are merged into the table, replacing those with the same
// auth id. Data that ends early keeps the entries read so far.
void GameServerConnection::LoadUserInfoCache(ReadBuffer& reader)
{
    ScopedLock<PLock> lock(m_UserInfoCacheLock);
    if (reader.GetRemaining() < 2)
        return;
    const int version = reader.ReadUInt8();
    const int count = reader.ReadUInt8();
    for (int i = 0; i < count; ++i) {
        if (reader.GetRemaining() < 1)
            return;
        const Qv::String authID(reader.ReadQvString1L());
        // What must still follow the auth id is at least 9 bytes: 8 for the user id and 1 for the
        // length of the key, which may be empty.
        if (reader.GetRemaining() < 9)
            return;
        GameServerUserInfo info;
        info.m_UserID = reader.ReadUInt64();
        info.m_UserKey = reader.ReadQvString1L();
        m_UserInfoCache[authID] = info;
    }
    // Version 1 files end after the entries, so the last user stays as it was for them.
    if (version > 1 && reader.GetRemaining() >= 1)
        m_LastUserAuthID = reader.ReadQvString1L();
}

// Writes the layout that LoadUserInfoCache reads. The count comes before the entries and the
// buffer is sized in advance, so a first pass counts and measures and a second one writes. The
// lock is held through both, because a change in between would make the count and the size
// disagree with the entries.
RCOReference<WriteBuffer> GameServerConnection::SaveUserInfoCache()
{
    ScopedLock<PLock> lock(m_UserInfoCacheLock);
    auto entrySize = [](const Qv::PureString& authID, const GameServerUserInfo& info) {
        // Each text has a single length byte, hence the cap of 255. An id of 2 characters with a
        // key of 3 takes 1 + 2 + 8 + 1 + 3 = 15 bytes.
        return 1 + std::min(authID.length(), 255) + 8 + 1 + std::min(info.m_UserKey.length(), 255);
    };

    // The last user first, so that a cut list keeps it; then the others in
    // the table's order up to the limit.
    GameServerUserInfo lastInfo;
    const bool haveLast = m_UserInfoCache.Find(m_LastUserAuthID, lastInfo);
    int count = haveLast ? 1 : 0;
    // Two bytes for version and count, then the last user's id that closes the file. With the
    // 15-byte entry of the id "ab" as the only and last user, the size is 2 + 1 + 2 + 15 = 20.
    int size = 2 + 1 + std::min(m_LastUserAuthID.length(), 255);
    if (haveLast)
        size += entrySize(m_LastUserAuthID, lastInfo);
    for (HashMap<Qv::String, GameServerUserInfo>::ConstIterator it(m_UserInfoCache); it.Next();) {
        // The count is stored in one byte, so MaxCachedUsers must not exceed 255.
        if (count >= MaxCachedUsers)
            break;
        // The last user is counted before the loop; counting it again here would announce one
        // entry too many.
        if (haveLast && it.GetKey() == m_LastUserAuthID)
            continue;
        size += entrySize(it.GetKey(), it.GetValue());
        ++count;
    }

    RCOReference<WriteBuffer> out(new WriteBuffer(size));
    out->WriteUInt8(UserInfoCacheVersion);
    out->WriteUInt8(static_cast<Qv::u8>(count));
    auto writeEntry = [&out](const Qv::PureString& authID, const GameServerUserInfo& info) {
        out->WriteQvString1L(authID);
        out->WriteUInt64(info.m_UserID);
        out->WriteQvString1L(info.m_UserKey);
    };
    int written = 0;
    if (haveLast) {
        writeEntry(m_LastUserAuthID, lastInfo);
        ++written;
    }
    for (HashMap<Qv::String, GameServerUserInfo>::ConstIterator it(m_UserInfoCache); it.Next();) {
        // Stops at the count already written in the header. This loop has to skip and stop by the
        // same rules as the measuring loop above.
        if (written >= count)
            break;
        if (haveLast && it.GetKey() == m_LastUserAuthID)
            continue;
        writeEntry(it.GetKey(), it.GetValue());
        ++written;
    }
    // Written even when the table has no entry for it, since the reader expects this text after
    // the entries of the current version.
    out->WriteQvString1L(m_LastUserAuthID);
    return out;
}

} // namespace PlatformLib

// ---------------------------------------------------------------------------
// Channels

namespace PlatformLib {

// A channel enters the connection's list on construction and leaves it on destruction. The pointer
// does not own the connection and may be null, in which case the channel builds buffers but sends
// nothing.
GameServerChannel::GameServerChannel(GameServerConnection* connection, Qv::u8 id, const Qv::PureString& name)
    : m_ChannelID(id), m_ChannelName(name), m_Connection(connection)
{
    if (m_Connection)
        m_Connection->RegisterChannel(this);
}

GameServerChannel::~GameServerChannel()
{
    if (m_Connection)
        m_Connection->UnregisterChannel(this);
}

RCOReference<WriteBuffer> GameServerChannel::CreateSendBuffer(int size)
{
    // Without a connection the caller still gets a buffer that starts with the channel id, so
    // message code needs no case of its own; Send then drops it.
    if (!m_Connection) {
        RCOReference<WriteBuffer> local(new WriteBuffer(size + 1));
        local->WriteUInt8(m_ChannelID);
        return local;
    }
    return m_Connection->CreateSendBuffer(m_ChannelID, size);
}

void GameServerChannel::Send(const RCOReference<WriteBuffer>& buffer)
{
    if (m_Connection)
        m_Connection->Send(buffer);
}

// ---------------------------------------------------------------------------
// The connection

namespace {

// Not owned. The destructor of the connection it points to resets it, and ReportError falls back
// to it when given no connection.
GameServerConnection* gFacadeConnection = nullptr;

double Now()
{
    return Time::GetTime();
}

} // namespace

const char* const GameServerConnection::UserInfoCacheFileName = "Misc.dat";

GameServerConnection* GameServerConnection::GetFacadeConnection()
{
    return gFacadeConnection;
}

void GameServerConnection::SetFacadeConnection(GameServerConnection* connection)
{
    gFacadeConnection = connection;
}

// The start values let the first title request go out without a pause (m_SigninCountdown is 0),
// while a reconnect waits InitialDelay. The connection then idles, as m_Reconnect is false, until
// one of the Connect methods is called.
GameServerConnection::GameServerConnection()
    : Process(Qv::PureString("GameServerConnection"), true),
      m_State(eGameServerConnectionState_Disconnected),
      m_InternalState(eGameServerInternalState_Idle),
      m_StartStep(0),
      m_StopStep(0),
      m_SendTime(0.0),
      m_ReceiveTime(Now()),
      m_LastConnectionError(eGameServerErrorCode_OK),
      m_Location(Qv::PureString("-"), Qv::PureString("-")),
      m_SetTitleValue(0),
      m_SigninResultByte(0),
      m_AutoSignin(false),
      m_Reconnect(false),
      m_ReconnectDelay(InitialDelay),
      m_ReconnectCountdown(InitialDelay),
      m_SigninDelay(InitialDelay),
      m_SigninCountdown(0.0),
      m_LastWorkTime(Now())
{
    // Until a caller configures it, a report names no title version.
    m_Params.m_TitleID = Qv::PureString("UNKNOWN");
    m_Params.m_TitleVersion.clear();
}

GameServerConnection::~GameServerConnection()
{
    // The pause delegate is bound to this object, so it has to be gone before the object is.
    m_PauseHandler.Unregister();
    // Channels may outlive the connection. Clearing their back pointers keeps their own
    // destructors from calling UnregisterChannel on a destroyed object.
    for (GameServerChannel* channel : m_Channels)
        channel->m_Connection = nullptr;
    m_Channels.removeAll();
    if (gFacadeConnection == this)
        gFacadeConnection = nullptr;
}

// The coarse state that others see, as opposed to the step in m_InternalState. Handlers run only
// on a real change and after the member is set, so they read the new state; they may call back
// into the connection.
void GameServerConnection::SetConnectionState(eGameServerConnectionState state)
{
    if (m_State == state)
        return;
    m_State = state;
    m_StateChangedEvent.Trigger(state);
}

void GameServerConnection::SetInternalState(eGameServerInternalState state)
{
    m_InternalState = state;
    // Starts the clock for the Working step. Otherwise its first check would measure the gap from
    // a much earlier time and could take it for a suspended application.
    if (state == eGameServerInternalState_Working)
        m_LastWorkTime = Now();
}

void GameServerConnection::RegisterPauseHandler()
{
    m_PauseHandler.Register(System::Get()->m_BackgroundEvent,
                            Qv::Delegate<void()>::create<&GameServerConnection::OnGamePaused>(this));
}

// Starts a connection that also signs the user in. From Idle it opens the link; from Connected it
// goes straight to signing in, or to registering when the user id is 0. While the link is still
// being set up it only replaces the parameters and turns automatic sign-in on, and the Connected
// step picks them up later. From Registering onward the call is ignored.
void GameServerConnection::Connect(const GameServerConnectionParams& params)
{
    if (m_InternalState > eGameServerInternalState_Connected)
        return;
    m_Params = params;
    if (m_Params.m_AuthInfo.isEmpty()) {
        if (params.m_AuthType == eGameServerAuthenticationType_Facebook ||
            params.m_AuthType == eGameServerAuthenticationType_FacebookPerPlatf)
            m_Params.m_AuthInfo = cFacebookHandler::Get()->GetAuthenticationString();
        else
            m_Params.m_AuthInfo = MakeCommonAuthenticationInfo(m_Params.m_AuthID);
    }
    RegisterPauseHandler();
    // An incomplete id and key pair is looked up by auth id. A hit replaces both values, so a user
    // known from the cache signs in without registering again.
    if (m_Params.m_UserID == 0 || m_Params.m_UserKey.isEmpty())
        GetUserInfo(m_Params.m_AuthID, m_Params.m_UserID, m_Params.m_UserKey);
    m_AutoSignin = true;
    if (m_InternalState == eGameServerInternalState_Idle) {
        SetInternalState(eGameServerInternalState_Connecting);
    } else if (m_InternalState == eGameServerInternalState_Connected && IsLoginInfoValid()) {
        SetInternalState(m_Params.m_UserID != 0 ? eGameServerInternalState_Signingin
                                                : eGameServerInternalState_Registering);
    } else {
        return;
    }
    SetConnectionState(eGameServerConnectionState_Connecting);
}

// Opens the link without signing in, and only from Idle. The last user's id and key are filled in
// when cached, but with m_AutoSignin off the machine rests in Connected until the other Connect
// supplies a user.
void GameServerConnection::Connect(const Qv::PureString& serverAddress, const Qv::PureString& titleID,
                                   Qv::s32 metricVersion, eConnectionType type)
{
    if (m_InternalState != eGameServerInternalState_Idle)
        return;
    // Must come before the lookup, which fills in the id and key only on a hit; otherwise values
    // of an earlier user could remain.
    ClearUserData();
    GetUserInfo(GetLastUserAuthID(), m_Params.m_UserID, m_Params.m_UserKey);
    m_Params.m_ServerAddress = serverAddress;
    m_Params.m_TitleID = titleID;
    m_Params.m_MetricVersion = metricVersion;
    m_Params.m_ConnectionType = type;
    m_AutoSignin = false;
    SetInternalState(eGameServerInternalState_Connecting);
    SetConnectionState(eGameServerConnectionState_Connecting);
    RegisterPauseHandler();
}

// Starts an orderly close that the next steps carry out: Disconnecting, Disconnected, Idle. The
// flag decides whether Idle opens the link again by itself. A call while idle or already closing
// changes nothing, not even the flag.
void GameServerConnection::Disconnect(bool reconnect)
{
    if (m_InternalState == eGameServerInternalState_Idle || m_InternalState == eGameServerInternalState_Disconnecting ||
        m_InternalState == eGameServerInternalState_Disconnected)
        return;
    CancelWait(false);
    SetConnectionState(eGameServerConnectionState_Disconnected);
    m_Reconnect = reconnect;
    SetInternalState(eGameServerInternalState_Disconnecting);
}

// Tells the server and returns to Connected with the link open. Clearing the user data keeps the
// Connected step from signing in again for those types that need an id.
void GameServerConnection::Signout()
{
    if (m_InternalState != eGameServerInternalState_Working)
        return;
    SendCommand(eUserChannelCommand_Signout);
    ClearUserData();
    SetConnectionState(eGameServerConnectionState_Connected);
    SetInternalState(eGameServerInternalState_Connected);
}

RCOReference<WriteBuffer> GameServerConnection::CreateSendBuffer(Qv::u8 id, int size)
{
    RCOReference<WriteBuffer> buffer;
    // One byte more than the caller's size, for the channel id in front. SendCommand asks for 1
    // and so sends 2 bytes: the id and the command.
    if (m_TCPChannel)
        buffer = m_TCPChannel->CreateSendBuffer(size + 1);
    if (!buffer)
        buffer = new WriteBuffer(size + 1); // no link: Send drops it
    buffer->WriteUInt8(id);
    return buffer;
}

void GameServerConnection::Send(const RCOReference<WriteBuffer>& buffer)
{
    // CheckConnection measures from here when a keep-alive is due, so every message sent postpones
    // the next one.
    m_SendTime = Now();
    if (m_TCPChannel && buffer)
        m_TCPChannel->Send(buffer);
}

bool GameServerConnection::IsSending()
{
    return m_TCPChannel && m_TCPChannel->IsSending();
}

// The list does not own the channels and is not checked for duplicates. When two share an id,
// HandleReceivedData gives packets to the one registered first.
void GameServerConnection::RegisterChannel(GameServerChannel* channel)
{
    if (channel)
        m_Channels.add(channel);
}

void GameServerConnection::UnregisterChannel(GameServerChannel* channel)
{
    for (Qv::s32 i = 0; i < m_Channels.getCount(); ++i) {
        if (m_Channels[i] == channel) {
            m_Channels.removeAt(i);
            channel->m_Connection = nullptr;
            return;
        }
    }
}

// Tells whether an automatic sign-in can be tried. A user id with its key is enough, and the
// Random type needs nothing. The others need an auth id, and Google a password too.
bool GameServerConnection::IsLoginInfoValid() const
{
    if (m_Params.m_UserID != 0 && !m_Params.m_UserKey.isEmpty())
        return true;
    if (m_Params.m_AuthType == eGameServerAuthenticationType_Random)
        return true;
    return !m_Params.m_AuthID.isEmpty() &&
           (m_Params.m_AuthType != eGameServerAuthenticationType_Google || !m_Params.m_AuthPassword.isEmpty());
}

// Forgets who the user is but keeps the auth type, the title, the server address and the versions,
// so the link can go on in use for another user.
void GameServerConnection::ClearUserData()
{
    m_Params.m_UserID = 0;
    m_Params.m_UserKey.clear();
    m_Params.m_UserName.clear();
    m_Params.m_AuthID.clear();
    m_Params.m_AuthPassword.clear();
    m_Params.m_AuthInfo.clear();
}

namespace {

// The hexadecimal MD5 digest of the text's bytes, lower-case unless asked.
Qv::String MD5Hex(const Qv::PureString& text, bool upperCase = false)
{
    // Each byte gives two digits, the high half first: 0xA7 becomes "a7", or "A7" in upper case.
    // The 16 bytes fill the 32 characters exactly; there is no terminator, so the length is passed
    // along.
    MD5 md5;
    md5.CalcDigest(text.chars(), text.length());
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    char hex[32];
    const Qv::u8* digest = md5.GetDigest();
    for (int i = 0; i < 16; ++i) {
        hex[2 * i] = digits[digest[i] >> 4];
        hex[2 * i + 1] = digits[digest[i] & 15];
    }
    return Qv::String(Qv::PureString(hex, 32));
}

// Takes the table's contents as bytes now and lets a job write them to the file, so changes made
// after this call need a save of their own. The caller's member holds on to the job.
void SaveCacheFile(RCOReference<SaveFileToCacheJob>& job)
{
    RCOReference<WriteBuffer> data = GameServerConnection::SaveUserInfoCache();
    job = new SaveFileToCacheJob(Qv::PureString(GameServerConnection::UserInfoCacheFileName),
                                 RCOReference<DataBuffer>(data.Get()), FileSecurityLevel_Encrypted);
    job->Start(Qv::PureString());
}

} // namespace

void GameServerConnection::DeleteUserInfo(const Qv::PureString& authID)
{
    // The entry is removed before the user data is cleared, because authID may refer to the
    // connection's own parameter, which ClearUserData empties.
    RemoveUserInfo(authID);
    SaveCacheFile(m_SaveJob);
    ClearUserData();
}

// Forgets the user locally first, then asks the server to delete its data through the transaction
// channel. Without such a channel the result is empty and only the local deletion has taken place.
RCOReference<Process> GameServerConnection::DeletePrivateData(const Qv::PureString& authID,
                                                            eGameServerAuthenticationType type)
{
    // The id is copied first: it may be the connection's own, which the
    // deletion of the user's data clears.
    const Qv::String userText(authID);
    DeleteUserInfo(userText);
    for (GameServerChannel* channel : m_Channels)
        if (channel->GetChannelID() == GameServerTransactionManager::ChannelID)
            if (auto* manager = dynamic_cast<GameServerTransactionManager*>(channel))
                return RCOReference<Process>(new GameServerDeletePrivateDataTransaction(*manager, type, userText));
    return RCOReference<Process>();
}

// Connections of type CT_Normal and CT_AES may carry credentials only when the network setting
// permits it; the other types may without it.
bool GameServerConnection::MayCarryCredentials() const
{
    const eConnectionType type = m_Params.m_ConnectionType;
    return (type != CT_Normal && type != CT_AES) || GetCredentialsOnUnencryptedLinks();
}

void GameServerConnection::SetSysID(eMetricSystemID id, const Qv::PureString& value)
{
    GameServerStrCollectionState* collection = GameServerTelemetry::Get()->GetStrCollectionState("SYSID3");
    // The range check has to precede GetState, which is called with the id as it is. Nothing is
    // recorded when the collection does not exist.
    if (!collection || id >= eMetricSystemID_Count)
        return;
    // The server reads these ids as 32 upper-case hexadecimal digits.
    collection->GetState(id)->Set(MD5Hex(value, true));
}

// Runs after a successful sign-in, when the user id and key are known to be accepted. It records
// the auth id for telemetry, makes this user the last one and saves the table.
void GameServerConnection::UpdateUserAuthID()
{
    SetSysID(MetricSYSIDFromAuthType(m_Params.m_AuthType), m_Params.m_AuthID);
    SetUserInfo(m_Params.m_AuthID, m_Params.m_UserID, m_Params.m_UserKey);
    SaveCacheFile(m_SaveJob);
}

void GameServerConnection::SendCommand(Qv::u8 command)
{
    RCOReference<WriteBuffer> buffer = CreateSendBuffer(UserChannelID, 1);
    buffer->WriteUInt8(command);
    Send(buffer);
}

void GameServerConnection::ResetDelays()
{
    m_ReconnectDelay = InitialDelay;
    m_ReconnectCountdown = InitialDelay;
    m_SigninDelay = InitialDelay;
    m_SigninCountdown = 0.0;
}

// Attempts after a pause begin again at the shortest delay, with no wait left over before the next
// sign-in.
void GameServerConnection::OnGamePaused()
{
    ResetDelays();
}

// Tells whether Idle may open the link now. A call that finds time left only takes dt off and
// refuses, so 0.5 s left with steps of 0.2 s gives 0.3, 0.1 and -0.1, and the fourth call
// succeeds. No time is counted while there is no network.
bool GameServerConnection::ShouldReconnect(double dt)
{
    if (!m_Reconnect || m_Params.m_ServerAddress.isEmpty())
        return false;
    if (Online::Get()->GetNetworkType() == NetworkType_None)
        return false;
    if (m_ReconnectCountdown > 0.0) {
        m_ReconnectCountdown -= dt;
        return false;
    }
    // Grows the delay by a random factor from 1 to 2, which also keeps many clients from returning
    // at the same moment. A delay of 4 s, if below MaxDelay, becomes 6 s with a factor of 1.5.
    // Growth stops once MaxDelay is reached, so the last step can end above it.
    if (m_ReconnectDelay < MaxDelay)
        m_ReconnectDelay *= DefaultRandom::Get()->GetFloat32(1.0f, 2.0f);
    m_ReconnectCountdown = m_ReconnectDelay;
    return true;
}

// The same countdown for requests over an open link. The title request and the sign-in share it,
// and a success of either resets it, so repeated failures get further and further apart.
bool GameServerConnection::ShouldSignin(double dt)
{
    if (!m_TCPChannel || m_TCPChannel->GetState() != eProcessState::Work)
        return false;
    if (m_SigninCountdown > 0.0) {
        m_SigninCountdown -= dt;
        return false;
    }
    if (m_SigninDelay < MaxDelay)
        m_SigninDelay *= DefaultRandom::Get()->GetFloat32(1.0f, 2.0f);
    m_SigninCountdown = m_SigninDelay;
    return true;
}

PPtr<TCPChannelBase> GameServerConnection::CreateTCPChannel()
{
    return PPtr<TCPChannelBase>(
        new DefaultTCPChannel(m_Params.m_ServerAddress, m_Params.m_ConnectionType, TCPPacket_Framed));
}

// Gets rid of a channel at once, unlike the Disconnecting step, which waits for it to stop. The
// packet handler is taken off first, so cancelling cannot deliver data to this object. The local
// keeps the pointer for the calls that follow.
void GameServerConnection::DropTCPChannel()
{
    if (!m_TCPChannel)
        return;
    PPtr<TCPChannelBase> channel(std::move(m_TCPChannel));
    channel->SetPacketHandler(TCPPacketHandler());
    RemoveChild(channel.Get());
    if (!channel->IsEnded())
        channel->Cancel();
}

// Checks the link and keeps it alive. On false, HandleConnectionError has already moved the
// machine to another state, so a caller must not set a state for the step it was about to make.
bool GameServerConnection::CheckConnection(double dt)
{
    if (!m_TCPChannel) {
        HandleConnectionError(eGameServerErrorCode_NotConnected, dt, Qv::PureString());
        return false;
    }
    if (m_TCPChannel->GetState() != eProcessState::Work) {
        HandleConnectionError(eGameServerErrorCode_NotConnected, dt,
                              GetTCPDetailedErrorName(m_TCPChannel->GetDetailedError()));
        return false;
    }
    const double now = Now();
    if (now - m_SendTime > KeepAliveAfter)
        SendCommand(eUserChannelCommand_KeepAlive);
    // Silence is measured from the last packet received on any channel, or from the start of
    // connecting when none has come yet.
    if (now - m_ReceiveTime > SilenceLimit) {
        HandleConnectionError(eGameServerErrorCode_Timeout, dt, Qv::PureString());
        return false;
    }
    return true;
}

// Two ways out for a broken link. After a gap longer than SuspendedGap the application was
// probably away, so handlers are told and the link is reopened without a report. Otherwise a
// report is posted and its outcome is judged in CheckingInternetConnection before the link is
// closed.
void GameServerConnection::HandleConnectionError(eGameServerErrorCode code, double dt, const Qv::PureString& details)
{
    m_LastConnectionError = code;
    if (dt > SuspendedGap) {
        m_ErrorEvent.Trigger(code);
        Disconnect(true);
        return;
    }
    CancelWait(true);
    // Has to be read before the state changes below; afterwards the name would be that of the
    // internet check and not of the step that failed.
    const Qv::PureString what = details.isEmpty() ? GetInternalConnectionStateName(m_InternalState) : details;
    // The report doubles as the check for internet (the connection reads a
    // failed post as no internet), and the reconnect's back-off spaces these
    // out already: never held back.
    m_ReportProcess = ReportError(Qv::PureString("Connection"), code, what, this, false);
    SetInternalState(eGameServerInternalState_CheckingInternetConnection);
    // When there is no report to wait for, the check runs at the next step and counts the missing
    // report as a failure.
    if (m_ReportProcess)
        WaitForProcess(ProcessReference(m_ReportProcess.Get()), eSubProcessFinishTask::None,
                       eSubProcessFinishTask::None, eSubProcessFinishTask::None, eProcessState::Finished);
}

// The first byte names the channel and the rest of the body goes to the first one registered under
// it; packets for an unknown id are dropped. Even a packet too short to deliver counts as a sign
// of life.
void GameServerConnection::HandleReceivedData(PPtr<TCPChannelBase>, ReadBuffer& body)
{
    m_ReceiveTime = Now();
    if (body.GetRemaining() < 2)
        return;
    const Qv::u8 id = body.ReadUInt8();
    for (GameServerChannel* channel : m_Channels) {
        if (channel->GetChannelID() == id) {
            channel->OnDataReceived(body);
            // Leaves the loop at once, since the channel's handler may have changed the list being
            // walked.
            return;
        }
    }
}

// Runs twice: the first call starts loading the cache file and waits for it, the second merges
// what was read. The machine in OnWork thus begins with known users already in the table.
bool GameServerConnection::OnStart(double)
{
    if (m_StartStep == 0) {
        m_LoadJob = new LoadFileFromCacheJob(Qv::PureString(UserInfoCacheFileName), FileSecurityLevel_Encrypted, false);
        m_StartStep = 1;
        WaitForJob(JobReference(m_LoadJob.Get()), eSubProcessFinishTask::None, eSubProcessFinishTask::None,
                   eSubProcessFinishTask::None);
        return false;
    }
    if (m_LoadJob && m_LoadJob->GetBuffer()) {
        ReadBuffer reader(m_LoadJob->GetBuffer());
        LoadUserInfoCache(reader);
    }
    m_LoadJob = nullptr;
    ClearError(); // a missing cache file is no fault
    return true;
}

// Reads the result of the title request. On success the delays are reset, so the sign-in that may
// follow goes out without a pause. On failure the title is requested again over the same link,
// spaced out by ShouldSignin.
void GameServerConnection::StepSettingTitleIDFinished()
{
    // Moving the pointer out leaves the member empty for the next request. A missing process is
    // treated as a connection failure here and in the two steps below.
    RCOReference<GameServerSetTitleIDProcess> process(std::move(m_SetTitleIDProcess));
    if (process && !process->HasError()) {
        m_Location = process->GetLocation();
        m_SetTitleValue = process->GetValue();
        m_SetTitleText = process->GetText();
        ResetDelays();
        SetInternalState(eGameServerInternalState_Connected);
        return;
    }
    const eGameServerErrorCode code = process ? static_cast<eGameServerErrorCode>(process->GetErrorCode())
                                              : eGameServerErrorCode_NotConnected;
    ReportError(Qv::PureString("SetTitleID"), code, Qv::PureString(), this);
    m_ErrorEvent.Trigger(code);
    SetInternalState(eGameServerInternalState_SettingTitleID);
}

void GameServerConnection::StepRegistered()
{
    RCOReference<GameServerRegisterProcess> process(std::move(m_RegisterProcess));
    if (process && !process->HasError()) {
        m_Params.m_UserID = process->GetUserID();
        m_Params.m_UserKey = process->GetUserKey();
        // The new id and key are held only in the parameters for now; they reach the table and its
        // file once the sign-in succeeds.
        SetInternalState(eGameServerInternalState_Signingin);
        return;
    }
    const eGameServerErrorCode code = process ? static_cast<eGameServerErrorCode>(process->GetErrorCode())
                                              : eGameServerErrorCode_NotConnected;
    ReportError(Qv::PureString("Register"), code, Qv::PureString(), this);
    m_ErrorEvent.Trigger(code);
    // These answers would come back the same with the same data, so automatic sign-in is turned
    // off. After other errors the Connected step tries again when ShouldSignin allows.
    if (code == eGameServerErrorCode_UM_AuthenticationFailed || code == eGameServerErrorCode_UM_Disabled)
        m_AutoSignin = false;
    SetInternalState(eGameServerInternalState_Connected);
}

// Reads the result of the sign-in and picks the next state: work on success, a new registration
// when the server does not accept the user, a close for good when it turns the client away, and a
// later retry for the rest.
void GameServerConnection::StepSignedin()
{
    RCOReference<GameServerSigninProcess> process(std::move(m_SigninProcess));
    const eGameServerErrorCode code =
        !process ? eGameServerErrorCode_NotConnected
                 : (process->HasError() ? static_cast<eGameServerErrorCode>(process->GetErrorCode())
                                        : eGameServerErrorCode_OK);
    GameServerTelemetry::Get()->CreateEvent(Qv::PureString("GameServerConnect"),
                                            static_cast<long long>(m_Params.m_AuthType),
                                            Qv::PureString(MD5Hex(m_Params.m_AuthID)), GetGSErrorName(code));
    if (code != eGameServerErrorCode_OK)
        ReportError(Qv::PureString("Signin"), code, Qv::PureString(), this);
    switch (code) {
    case eGameServerErrorCode_OK:
        UpdateUserAuthID();
        SetConnectionState(eGameServerConnectionState_SignedIn);
        m_Params.m_OneShotFlag = false;
        m_Params.m_UserName = process->GetUserName();
        m_SigninResultByte = process->GetResultByte();
        m_SigninDelay = InitialDelay;
        m_SigninCountdown = InitialDelay;
        SetInternalState(eGameServerInternalState_Working);
        return;
    case eGameServerErrorCode_UM_NotRegistered:
        // Without id and key the user counts as new, and the registration that follows fills in
        // both again.
        m_Params.m_UserID = 0;
        m_Params.m_UserKey.clear();
        [[fallthrough]];
    case eGameServerErrorCode_UM_AuthenticationFailed:
        // Registering needs an auth id. A user known only by id and key cannot be registered anew,
        // so the machine stays connected without a user.
        if (m_Params.m_AuthID.isEmpty()) {
            m_AutoSignin = false;
            SetInternalState(eGameServerInternalState_Connected);
        } else {
            SetInternalState(eGameServerInternalState_Registering);
        }
        break;
    case eGameServerErrorCode_UM_PlatformMismatch:
    case eGameServerErrorCode_UM_TooManyConnections:
    case eGameServerErrorCode_UM_Disabled:
        // No automatic reconnect: the machine stays idle until Connect is called.
        Disconnect(false);
        break;
    default:
        SetInternalState(eGameServerInternalState_Connected);
        break;
    }
    // Registering again is still part of signing in and is not announced as an error; the other
    // failures are.
    if (m_InternalState != eGameServerInternalState_Registering && m_InternalState != eGameServerInternalState_Working)
        m_ErrorEvent.Trigger(code);
}

// A report that could be posted proves there is internet, so the original error is passed on. If
// the post failed, the handlers get NoInternetConnection instead.
void GameServerConnection::StepCheckingInternetConnection()
{
    const bool failed = !m_ReportProcess || m_ReportProcess->HasError();
    m_ReportProcess = nullptr;
    m_ErrorEvent.Trigger(failed ? eGameServerErrorCode_NoInternetConnection : m_LastConnectionError);
    // A handler of the event above may have closed the connection itself. Going on would then turn
    // m_Reconnect back on against its wish.
    if (m_InternalState == eGameServerInternalState_Idle || m_InternalState == eGameServerInternalState_Disconnecting ||
        m_InternalState == eGameServerInternalState_Disconnected)
        return;
    CancelWait(false);
    SetConnectionState(eGameServerConnectionState_Disconnected);
    m_Reconnect = true;
    SetInternalState(eGameServerInternalState_Disconnecting);
}

void GameServerConnection::StepDisconnecting()
{
    if (m_TCPChannel && m_State >= eGameServerConnectionState_Connected)
        SendCommand(eUserChannelCommand_Disconnect);
    CancelProcess(m_SetTitleIDProcess);
    CancelProcess(m_RegisterProcess);
    CancelProcess(m_SigninProcess);
    // The state is set before waiting, because the wait only takes effect after this step returns;
    // the next step then finds the channel stopped and releases it.
    SetInternalState(eGameServerInternalState_Disconnected);
    if (m_TCPChannel) {
        m_TCPChannel->SetPacketHandler(TCPPacketHandler());
        if (!m_TCPChannel->IsEnded())
            StopProcessAndWait(ProcessReference(m_TCPChannel.Get()));
    }
}

// Runs the step for the present state and returns false throughout, so the process works until it
// is stopped. A step that starts a request sets the following state first and then waits, so the
// next call already reads the result.
bool GameServerConnection::OnWork(double dt)
{
    switch (m_InternalState) {
    case eGameServerInternalState_Idle:
        ClearError();
        if (ShouldReconnect(dt))
            SetInternalState(eGameServerInternalState_Connecting);
        break;
    case eGameServerInternalState_Connecting: {
        // From here on a lost link is opened again, until Disconnect(false) says otherwise.
        m_Reconnect = true;
        // Restarts the silence limit; the time without a link would otherwise count and could end
        // the new one at its first check.
        m_ReceiveTime = Now();
        SetConnectionState(eGameServerConnectionState_Connecting);
        DropTCPChannel();
        m_TCPChannel = CreateTCPChannel();
        m_TCPChannel->SetPacketHandler(TCPPacketHandler::create<&GameServerConnection::HandleReceivedData>(this));
        AddChild(m_TCPChannel.Get());
        SetInternalState(eGameServerInternalState_SettingTitleID);
        WaitForProcessStartup(ProcessReference(m_TCPChannel.Get()), eSubProcessFinishTask::None,
                              eSubProcessFinishTask::None, eSubProcessFinishTask::None);
        break;
    }
    case eGameServerInternalState_SettingTitleID:
        // The order matters: a broken link is dealt with first, and the countdown of ShouldSignin
        // advances only while the link holds.
        if (CheckConnection(dt) && ShouldSignin(dt)) {
            m_SetTitleIDProcess = new GameServerSetTitleIDProcess(*this, m_Params.m_TitleID);
            SetInternalState(eGameServerInternalState_SettingTitleIDFinished);
            WaitForProcess(ProcessReference(m_SetTitleIDProcess.Get()), eSubProcessFinishTask::None,
                           eSubProcessFinishTask::None, eSubProcessFinishTask::None, eProcessState::Finished);
        }
        break;
    case eGameServerInternalState_SettingTitleIDFinished:
        StepSettingTitleIDFinished();
        break;
    case eGameServerInternalState_Connected:
        if (CheckConnection(dt)) {
            // Reaching this state proves the server is usable, so the next loss of the link starts
            // again from the shortest delay.
            m_ReconnectDelay = InitialDelay;
            m_ReconnectCountdown = InitialDelay;
            if (m_AutoSignin && IsLoginInfoValid()) {
                SetConnectionState(eGameServerConnectionState_SigningIn);
                if (ShouldSignin(dt))
                    SetInternalState(m_Params.m_UserID != 0 ? eGameServerInternalState_Signingin
                                                            : eGameServerInternalState_Registering);
            } else {
                SetConnectionState(eGameServerConnectionState_Connected);
            }
        }
        break;
    case eGameServerInternalState_Registering:
        // The user data may have been cleared since this state was chosen, so it is checked again
        // before the request is built.
        if (m_AutoSignin && IsLoginInfoValid()) {
            SetConnectionState(eGameServerConnectionState_SigningIn);
            m_RegisterProcess = new GameServerRegisterProcess(
                *this, m_Params.m_TitleID, m_Params.m_UserName, m_Params.m_AuthType, m_Params.m_AuthID,
                m_Params.m_AuthPassword, m_Params.m_AuthInfo, m_Params.m_ClientFlag);
            SetInternalState(eGameServerInternalState_Registered);
            WaitForProcess(ProcessReference(m_RegisterProcess.Get()), eSubProcessFinishTask::None,
                           eSubProcessFinishTask::None, eSubProcessFinishTask::None, eProcessState::Finished);
        } else {
            SetInternalState(eGameServerInternalState_Connected);
        }
        break;
    case eGameServerInternalState_Registered:
        StepRegistered();
        break;
    case eGameServerInternalState_Signingin:
        SetConnectionState(eGameServerConnectionState_SigningIn);
        m_SigninProcess = new GameServerSigninProcess(
            *this, m_Params.m_TitleID, m_Params.m_TitleVersion, m_Params.m_UserID, m_Params.m_UserKey,
            m_Params.m_UserName, m_Params.m_AuthID, m_Params.m_MetricVersion, m_Params.m_SigninAuthType,
            m_Params.m_ClientFlag, m_Params.m_OneShotFlag);
        SetInternalState(eGameServerInternalState_Signedin);
        WaitForProcess(ProcessReference(m_SigninProcess.Get()), eSubProcessFinishTask::None,
                       eSubProcessFinishTask::None, eSubProcessFinishTask::None, eProcessState::Finished);
        break;
    case eGameServerInternalState_Signedin:
        StepSignedin();
        break;
    case eGameServerInternalState_Working: {
        // The step sleeps between checks, so the runtime's dt does not show
        // how long the application was away; the clock does.
        const double now = Now();
        const double gap = now - m_LastWorkTime;
        m_LastWorkTime = now;
        // The larger of the two is passed on. With a dt of 0.1 s but 600 s on the clock since the
        // last check, HandleConnectionError sees 600 and can recognise a suspended application.
        CheckConnection(gap > dt ? gap : dt);
        // Sleeps only while the link is good; when the check has changed the state, the next step
        // should follow without that pause.
        if (m_InternalState == eGameServerInternalState_Working)
            Sleep(WorkingCheckPeriod);
        break;
    }
    case eGameServerInternalState_CheckingInternetConnection:
        StepCheckingInternetConnection();
        break;
    case eGameServerInternalState_Disconnecting:
        StepDisconnecting();
        break;
    case eGameServerInternalState_Disconnected:
        if (m_TCPChannel) {
            // The channel has stopped by now, so it can be released before Idle creates another.
            RemoveChild(m_TCPChannel.Get());
            m_TCPChannel = nullptr;
        }
        SetInternalState(eGameServerInternalState_Idle);
        // The wait before the reconnect uses the delay as grown so far, and ShouldReconnect
        // lengthens it with each attempt until Connected is reached.
        m_ReconnectCountdown = m_ReconnectDelay;
        SetConnectionState(eGameServerConnectionState_Disconnected);
        break;
    default:
        Disconnect(true);
        break;
    }
    return false;
}

// Stops in stages, one per call, returning true when the last is done. m_StopStep advances before
// each wait, so the call after the wait goes on with the next stage. The requests stop before the
// channel, because they still use it.
bool GameServerConnection::OnStop(double)
{
    switch (m_StopStep) {
    case 0:
        // Must come before the state is set below, since the test relies on m_State to know
        // whether the server is listening for commands.
        if (m_TCPChannel && m_State >= eGameServerConnectionState_Connected)
            SendCommand(eUserChannelCommand_Disconnect);
        CancelWait(false);
        SetInternalState(eGameServerInternalState_Idle);
        SetConnectionState(eGameServerConnectionState_Disconnected);
        m_StopStep = 1;
        return false;
    case 1:
        m_StopStep = 2;
        if (m_RegisterProcess && !m_RegisterProcess->IsEnded())
            StopProcessAndWait(ProcessReference(m_RegisterProcess.Get()));
        return false;
    case 2:
        m_StopStep = 3;
        if (m_SigninProcess && !m_SigninProcess->IsEnded())
            StopProcessAndWait(ProcessReference(m_SigninProcess.Get()));
        return false;
    case 3:
        m_StopStep = 4;
        if (m_TCPChannel) {
            m_TCPChannel->SetPacketHandler(TCPPacketHandler());
            if (!m_TCPChannel->IsEnded())
                StopProcessAndWait(ProcessReference(m_TCPChannel.Get()));
        }
        return false;
    default:
        m_PauseHandler.Unregister();
        // Back to the first stage, so a later stop runs through all of them again.
        m_StopStep = 0;
        return true;
    }
}

bool GameServerConnection::OnCancel(double dt)
{
    return OnStop(dt);
}

// ---------------------------------------------------------------------------
// Error reports

namespace {

// Counts reports made without a connection. A connection keeps its own windows, so the two limits
// do not affect each other.
Qv::DynamicArray<GameServerConnection::ErrorReportWindow>& UnconnectedReportWindows()
{
    static Qv::DynamicArray<GameServerConnection::ErrorReportWindow> windows;
    return windows;
}

} // namespace

// Takes one of the reports allowed to an operation within its window, and refuses when they are
// used up. Each operation has its own window, so a failing "Signin" does not use up the reports of
// "Register". The window starts with its first report and does not slide.
bool TakeErrorReportSlot(GameServerConnection* connection, const Qv::PureString& operation)
{
    const double now = Time::GetTime();
    Qv::DynamicArray<GameServerConnection::ErrorReportWindow>& windows =
        connection ? connection->GetErrorReportWindows() : UnconnectedReportWindows();
    GameServerConnection::ErrorReportWindow* window = nullptr;
    for (int i = 0; i < windows.getCount() && !window; ++i)
        if (windows[i].operation == operation)
            window = &windows[i];
    if (!window) {
        window = &windows.add();
        window->operation = operation;
        window->start = now;
    }
    // A clock that was set back would leave the start in the future and the window open far too
    // long, so that case begins a new one too.
    if (now - window->start >= ErrorReportWindowSeconds || now < window->start) {
        window->start = now;
        window->count = 0;
    }
    if (window->count >= MaxErrorReportsPerHour)
        return false;
    ++window->count;
    return true;
}

void ResetErrorReportLimits()
{
    UnconnectedReportWindows().removeAll();
}

// Records the error in telemetry and posts a report with the device, the user and the connection's
// state. The result is empty when the limit held the report back, in which case telemetry gets no
// event either, or when no report address is set. HandleConnectionError passes limited as false
// and waits for the returned post.
RCOReference<HTTPBase> ReportError(const Qv::PureString& operation, eGameServerErrorCode code,
                                   const Qv::PureString& details, GameServerConnection* connection, bool limited)
{
    if (!connection)
        connection = GameServerConnection::GetFacadeConnection();
    // An operation that keeps failing (a server answering 208 to every
    // request) would post a report each time: a few an hour tell as much.
    if (limited && !TakeErrorReportSlot(connection, operation))
        return RCOReference<HTTPBase>();
    GameServerTelemetry::Get()->CreateEvent(Qv::PureString("GameServerError"), operation, GetGSErrorName(code),
                                            details);

    GameServerErrorReportFields fields;
    System* system = System::Get();
    fields.m_DeviceName = system->GetDeviceName();
    fields.m_Platform = GetGSPlatform();
    fields.m_OSVersion = system->GetOSVersion();
    fields.m_DeviceID = system->GetDeviceID();
    if (connection) {
        const GameServerConnectionParams& params = connection->GetParams();
        fields.m_ServerAddress = params.m_ServerAddress;
        fields.m_UserID = params.m_UserID;
        fields.m_UserName = params.m_UserName;
        fields.m_TitleID = params.m_TitleID;
        fields.m_TitleVersion = params.m_TitleVersion;
        fields.m_MetricVersion = params.m_MetricVersion;
        fields.m_AuthID = params.m_AuthID;
        fields.m_AuthType = params.m_AuthType;
        fields.m_ConnectionState = connection->GetConnectionState();
    } else {
        // The same values as the constructor of a connection sets, so a report made before any
        // connection exists looks like one from a connection not yet configured.
        fields.m_TitleID = Qv::PureString("UNKNOWN");
        fields.m_TitleVersion.clear();
    }
    fields.m_Operation = operation;
    fields.m_ErrorCode = code;
    fields.m_Details = details;

    // Checked after the telemetry event, which is therefore recorded even when there is nowhere to
    // post.
    const Qv::String url = GetErrorReportURL();
    if (url.isEmpty())
        return RCOReference<HTTPBase>();
    const Qv::String body = BuildErrorReportBody(fields);
    RCOReference<WriteBuffer> data = WriteBuffer::Copy(body.chars(), body.length());
    return RCOReference<HTTPBase>(new IphoneHTTP(url, RCOReference<DataBuffer>(data.Get())));
}

} // namespace PlatformLib

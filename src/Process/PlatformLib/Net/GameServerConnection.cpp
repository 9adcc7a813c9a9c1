#include "Process/PlatformLib/Net/GameServerConnection.h"

#include <algorithm>

#include "Process/PlatformLib/JSON.h"

namespace PlatformLib {

const Qv::PureStaticString ConnectionStateNames[5] = {
    "Disconnected", "Connecting", "Connected", "SigningIn", "SignedIn",
};

const Qv::PureStaticString InternalConnectionStateNames[eGameServerInternalState_Count] = {
    "Idle",      "Connecting", "SettingTitleID", "SettingTitleIDFinished",     "Connected",     "Registering",
    "Registered", "Signingin", "Signedin",       "Working", "CheckingInternetConnection", "Disconnecting",
    "Disconnected",
};

Qv::PureString GetConnectionStateName(int state)
{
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
Qv::String GameServerConnection::m_LastUserAuthID;
PLock GameServerConnection::m_UserInfoCacheLock;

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
        if (reader.GetRemaining() < 9)
            return;
        GameServerUserInfo info;
        info.m_UserID = reader.ReadUInt64();
        info.m_UserKey = reader.ReadQvString1L();
        m_UserInfoCache[authID] = info;
    }
    if (version > 1 && reader.GetRemaining() >= 1)
        m_LastUserAuthID = reader.ReadQvString1L();
}

RCOReference<WriteBuffer> GameServerConnection::SaveUserInfoCache()
{
    ScopedLock<PLock> lock(m_UserInfoCacheLock);
    auto entrySize = [](const Qv::PureString& authID, const GameServerUserInfo& info) {
        return 1 + std::min(authID.length(), 255) + 8 + 1 + std::min(info.m_UserKey.length(), 255);
    };

    // The last user first, so that a cut list keeps it; then the others in
    // the table's order up to the limit.
    GameServerUserInfo lastInfo;
    const bool haveLast = m_UserInfoCache.Find(m_LastUserAuthID, lastInfo);
    int count = haveLast ? 1 : 0;
    int size = 2 + 1 + std::min(m_LastUserAuthID.length(), 255);
    if (haveLast)
        size += entrySize(m_LastUserAuthID, lastInfo);
    for (HashMap<Qv::String, GameServerUserInfo>::ConstIterator it(m_UserInfoCache); it.Next();) {
        if (count >= MaxCachedUsers)
            break;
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
        if (written >= count)
            break;
        if (haveLast && it.GetKey() == m_LastUserAuthID)
            continue;
        writeEntry(it.GetKey(), it.GetValue());
        ++written;
    }
    out->WriteQvString1L(m_LastUserAuthID);
    return out;
}

} // namespace PlatformLib

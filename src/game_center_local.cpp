#include "game_center_local.h"

#include <cstdlib>
#include <string>

LocalGameCenter& LocalGameCenter::Get()
{
    static LocalGameCenter service;
    static const bool settled = (service.ApplySettings(), true);
    (void)settled;
    return service;
}

void LocalGameCenter::ApplySettings()
{
    ApplyFriendsSetting();
    const char* setting = std::getenv("ZORUZOZ_GAME_CENTER_PLAYER");
    if (!setting || !*setting)
        return;
    const std::string text(setting);
    const std::size_t space = text.find(' ');
    const std::string id = text.substr(0, space);
    const std::string alias = space == std::string::npos ? id : text.substr(space + 1);
    SetPlayer(Qv::PureString(id.c_str()), Qv::PureString(alias.c_str()), true);
}

void LocalGameCenter::SetPlayer(const Qv::PureString& playerId, const Qv::PureString& alias, bool signedIn)
{
    m_PlayerId = playerId;
    m_Alias = alias;
    m_SignedIn = signedIn;
}

void LocalGameCenter::SetAuthenticateHandler(AuthenticateHandler handler)
{
    m_Handler = std::move(handler);
    Authenticate();
}

void LocalGameCenter::Authenticate()
{
    if (!m_Handler)
        return;
    ++m_SignIns;
    // A copy: the handler may install a new one while it runs.
    const AuthenticateHandler handler = m_Handler;
    handler(m_SignedIn ? nullptr : "the local player is not signed in");
}

bool LocalGameCenter::ReportAchievement(const Qv::PureString& identifier)
{
    if (m_FailReports)
        return false;
    for (const Qv::String& known : m_Reported)
        if (known == identifier)
            return true;
    m_Reported.add(Qv::String(identifier));
    return true;
}

bool LocalGameCenter::LoadAchievements(Qv::DynamicArray<Qv::String>& identifiers)
{
    ++m_AchievementLoads;
    identifiers.removeAll();
    if (m_FailLoads)
        return false;
    identifiers = m_Reported;
    return true;
}

int LocalGameCenter::LoadFriendsCount()
{
    ++m_FriendLoads;
    return m_Friends.getCount();
}

bool LocalGameCenter::LoadFriends(Qv::DynamicArray<Qv::String>& playerIds)
{
    ++m_FriendLoads;
    playerIds.removeAll();
    if (m_FailLoads)
        return false;
    playerIds = m_Friends;
    return true;
}

void LocalGameCenter::SetFriends(const Qv::DynamicArray<Qv::String>& playerIds)
{
    m_Friends = playerIds;
}

void LocalGameCenter::ApplyFriendsSetting()
{
    const char* setting = std::getenv("ZORUZOZ_GAME_CENTER_FRIENDS");
    if (!setting)
        return;
    m_Friends.removeAll();
    const std::string text(setting);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t", at);
        if (start == std::string::npos)
            break;
        std::size_t end = text.find_first_of(" \t", start);
        if (end == std::string::npos)
            end = text.size();
        m_Friends.add(Qv::String(Qv::PureString(text.substr(start, end - start).c_str())));
        at = end;
    }
}

void LocalGameCenter::Reset()
{
    *this = LocalGameCenter();
}

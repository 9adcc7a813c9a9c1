/*
 * Signs the local player in and passes the result on to the facade net and the game-server
 * connection, and answers which achievements are unlocked. Control runs from Init through
 * authenticateLocalPlayer into a handler held by LocalGameCenter, which calls onLoggedIn. The
 * sign-in leaves its outcome in three file-level variables, which the achievement calls and
 * IsAuthenticated read. Achievements are remembered by identifier text, so each numeric id goes
 * through convertACH first.
 */
#include "game_center.h"

#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "achievement_handler.h"
#include "Game/TOVGame.h"
#include "app_delegate.h"
#include "base/dynamicarray.h"
#include "base/format.h"
#include "base/log.h"
#include "_linux/LocalGameCenter.h"
#include "net.h"
#include "shell_log.h"

cAppleRankingSystemHandler gRankingSystem;

namespace {

// The game centre's system ids of the player's id and alias.
constexpr PlatformLib::eMetricSystemID kPlayerIdSysId = PlatformLib::eMetricSystemID(2);
constexpr PlatformLib::eMetricSystemID kAliasSysId = PlatformLib::eMetricSystemID(13);

bool s_authenticated = false;
// The id taken by the last successful sign-in. A failed one leaves it, so the same player coming
// back later is not treated as new.
Qv::String s_oldId;
// Holds identifiers as convertACH builds them, each at most once.
Qv::DynamicArray<Qv::String> s_achievements;

struct LeaderboardRow {
    Qv::s64 id;
    const char* identifier;
};
// The numbers in the names do not follow the ids: -28 is 240 but -30 is 230, so a row cannot be
// worked out from its neighbours.
constexpr LeaderboardRow kLeaderboards[] = {
    {978836, "CINDERS_LB_ProScore"}, {978876, "CINDERS_LB_TeamScore"}, {-26, "QP_LB_220"},
    {-28, "QP_LB_240"},              {-30, "QP_LB_230"},               {-260, "QP_LB_260"},
};

bool known(const Qv::PureString& identifier)
{
    for (const Qv::String& achievement : s_achievements)
        if (achievement == identifier)
            return true;
    return false;
}

void loadAchievementsAndFriends()
{
    LocalGameCenter& service = LocalGameCenter::Get();
    Qv::DynamicArray<Qv::String> loaded;
    // A failed load hands back an empty list and the function carries on, so the previous player's
    // achievements are forgotten in either case.
    if (!service.LoadAchievements(loaded))
        log_shell.log_(Qv::LogWarning, "Error in refreshing achievements: %n", Qv::PureString("the load failed"));
    s_achievements.removeAll();
    cZoruzozAchievementHandler::Get().Reset();
    for (const Qv::String& identifier : loaded)
        s_achievements.add(identifier);
    // The friends are counted once signed in (the authentication's metric
    // event carried the count; the desktop sends none).
    service.LoadFriendsCount();
}

} // namespace

// A row wins over the general pattern: -26 gives "QP_LB_220", while 5 has no row and gives
// "CINDERS_LB_5".
Qv::String GameCenter::convertLB(Qv::s64 scoreboardId)
{
    for (const LeaderboardRow& row : kLeaderboards)
        if (row.id == scoreboardId)
            return Qv::String(row.identifier);
    Qv::String identifier;
    identifier.format("CINDERS_LB_%n", Qv::fs64(scoreboardId));
    return identifier;
}

Qv::String GameCenter::convertACH(Qv::s64 achievementId)
{
    Qv::String identifier;
    identifier.format("CINDERS_ACH_%n", Qv::fs64(achievementId));
    return identifier;
}

bool GameCenter::isThisScoreboardIDForNewServer(Qv::s64 scoreboardId)
{
    return scoreboardId < 0;
}

// Flips the sign, so 26 becomes -26 and -26 becomes 26. The subtraction is unsigned because
// negating INT_MIN as an int would overflow.
int GameCenter::convertLBForOwnServer(int scoreboardId)
{
    // Wraps for the one id without a negative (INT_MIN stays itself).
    return int(0u - unsigned(scoreboardId));
}

void GameCenter::authenticateLocalPlayer()
{
    LocalGameCenter::Get().SetAuthenticateHandler([](const char* error) {
        // Must come before onLoggedIn, which overwrites s_oldId with the new player's id.
        net.OnUserLoggedOut(s_oldId);
        if (!error)
            onLoggedIn();
        else
            log_shell.log_(Qv::LogNotice, "Error in authenticating local player: %n", Qv::PureString(error));
    });
}

void GameCenter::onLoggedIn()
{
    const LocalGameCenter& player = LocalGameCenter::Get();
    if (!player.IsAuthenticated()) {
        s_authenticated = false;
        return;
    }
    s_authenticated = true;
    PlatformLib::GameServerConnection::SetSysID(kPlayerIdSysId, player.GetPlayerID());
    PlatformLib::GameServerConnection::SetSysID(kAliasSysId, player.GetAlias());

    const Qv::String userId = GetUserIDFromLocalUser();
    // Compared before s_oldId is replaced. A repeated sign-in of the same player still informs net
    // but skips the reload.
    const bool newUser = userId != s_oldId;
    s_oldId = userId;
    net.OnUserLoggedIn(userId, player.GetAlias());
    if (newUser)
        loadAchievementsAndFriends();
}

void GameCenter::unlockAchievement(Qv::s64 achievementId)
{
    const Qv::String identifier = convertACH(achievementId);
    if (!LocalGameCenter::Get().ReportAchievement(identifier)) {
        log_shell.log_(Qv::LogWarning, "Error in reporting achievements: %n", Qv::PureString("the report failed"));
        return;
    }
    // The service also accepts a repeated report, so an achievement unlocked twice gets here twice
    // and must not be added again.
    if (!known(identifier))
        s_achievements.add(identifier);
}

bool GameCenter::isAchievementUnlocked(Qv::s64 achievementId)
{
    // The service may have gained a player since the last sign-in. The handler runs inside this
    // call, so the list is already reloaded when it is searched below.
    if (LocalGameCenter::Get().IsAuthenticated() && !s_authenticated)
        authenticateLocalPlayer();
    return known(convertACH(achievementId));
}

Qv::String GameCenter::GetUserIDFromLocalUser()
{
    const LocalGameCenter& player = LocalGameCenter::Get();
    if (!player.IsAuthenticated() || player.GetPlayerID().length() < 2)
        return Qv::String();
    return Qv::String(player.GetPlayerID().sub(2));
}

Qv::String GameCenter::GetUserName()
{
    const LocalGameCenter& player = LocalGameCenter::Get();
    return player.IsAuthenticated() ? player.GetAlias() : Qv::String();
}

bool GameCenter::IsAuthenticated()
{
    // The outcome of the last sign-in, whereas IsUserConnected asks the service for its present
    // state. The two can differ until the next sign-in runs.
    return s_authenticated;
}

// The handler stays installed in the service. With s_oldId cleared, the next sign-in loads the
// achievements again even for the same player.
void GameCenter::Reset()
{
    s_authenticated = false;
    s_oldId.clear();
    s_achievements.removeAll();
}

void cAppleRankingSystemHandler::Init()
{
    GameCenter::authenticateLocalPlayer();
}

void cAppleRankingSystemHandler::OpenDashboard()
{
    tovAppDelegate::Get().showGameCenter();
}

bool cAppleRankingSystemHandler::IsUserConnected() const
{
    return LocalGameCenter::Get().IsAuthenticated();
}

#pragma once
// The desktop has no game-centre service, so the program talks to a small
// local one of its own: its local player (an id with the service's
// two-character prefix, an alias, signed in or not) comes from the settings
// and is not signed in unless they say so; the achievements it is told of
// are kept for the run; the player's friends (their player ids) come from
// the settings or a test, none unless they say so. Reports and loads
// succeed unless a test asks them to fail. Main thread only.
#include <functional>

#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"

class LocalGameCenter {
public:
    // Called with null when the player is signed in, else with an error text.
    using AuthenticateHandler = std::function<void(const char* error)>;

    static LocalGameCenter& Get();

    // The settings' player. A sign-in (authenticate handler) sees the
    // player as set at that moment.
    void SetPlayer(const Qv::PureString& playerId, const Qv::PureString& alias, bool signedIn);
    // Reads the setting ZORUZOZ_GAME_CENTER_PLAYER, "<id> <alias>" (the
    // alias is the rest of the text, the id when there is none): that
    // player, signed in. Unset or empty leaves the player as it is.
    void ApplySettings();

    bool IsAuthenticated() const { return m_SignedIn; }
    const Qv::String& GetPlayerID() const { return m_PlayerId; }
    const Qv::String& GetAlias() const { return m_Alias; }

    // Installs the handler and runs it at once with the player's state, as
    // the service answers a new handler; Authenticate runs it again.
    void SetAuthenticateHandler(AuthenticateHandler handler);
    void Authenticate();

    // Keeps the identifier as reported (100 %); false (nothing kept) when
    // reports fail.
    bool ReportAchievement(const Qv::PureString& identifier);
    // The identifiers reported so far; false (none) when loads fail.
    bool LoadAchievements(Qv::DynamicArray<Qv::String>& identifiers);
    // The number of the player's friends.
    int LoadFriendsCount();
    // The friends' player ids; false (none) when loads fail.
    bool LoadFriends(Qv::DynamicArray<Qv::String>& playerIds);
    // The player's friends from now on.
    void SetFriends(const Qv::DynamicArray<Qv::String>& playerIds);
    // Reads the setting ZORUZOZ_GAME_CENTER_FRIENDS, player ids separated
    // by blanks. Unset leaves the friends as they are.
    void ApplyFriendsSetting();

    // Counts of sign-ins and loads, so that callers can see what was asked.
    int GetSignIns() const { return m_SignIns; }
    int GetAchievementLoads() const { return m_AchievementLoads; }
    int GetFriendLoads() const { return m_FriendLoads; }

    // Tests: the next reports and loads fail (or no longer do).
    bool m_FailReports = false;
    bool m_FailLoads = false;

    // Tests: the service as at the start of a run.
    void Reset();

private:
    Qv::String m_PlayerId;
    Qv::String m_Alias;
    bool m_SignedIn = false;
    AuthenticateHandler m_Handler;
    Qv::DynamicArray<Qv::String> m_Reported;
    Qv::DynamicArray<Qv::String> m_Friends;
    int m_SignIns = 0;
    int m_AchievementLoads = 0;
    int m_FriendLoads = 0;
};

#pragma once
// The online-state facade (the global net): whether there is internet,
// whether a game-server user is signed in and who, the platform account
// (game-centre) user, and the events that tell of their changes. It mirrors
// the game-server facade's sign-in state and the internet check through the
// online services (online_services.h), and the game-centre glue's reports. Main
// thread only.
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/OnlineID.h"
#include "Process/PlatformLib/Net/ScoreboardCache.h"
#include "Process/PlatformLib/Process.h"
#include "base/qvstring.h"
#include "online_services.h"

// What a finished leaderboard query read, handed with the leaderboard-data
// event: the board, the kind (0 a range of the board, 2 the friends'
// scores), the rows (8 bits), the board's size and, for the friends'
// scores, the rows' ids in row order (valid only while the event runs).
struct sLBDataInfo {
    int m_LeaderboardID = 0;
    Qv::u8 m_Kind = 0;
    Qv::u8 m_RowCount = 0;
    int m_One = 1;
    int m_Size = 0;
    const Qv::DynamicArray<PlatformLib::OnlineID>* m_IDs = nullptr;
    int m_Reserved0 = 0;
    int m_Reserved1 = 0;
};

class Net {
public:
    enum { UserSignedIn = 1, UserSignedOut = 2 };
    enum { NetAvailabilityChanged = 1 };
    enum { PlatformAccountLoggedIn = 1, PlatformAccountLoggedOut = 2 };

    Net() = default;
    Net(const Net&) = delete;
    Net& operator=(const Net&) = delete;

    // Resets the internet and game-server state (a game-centre player
    // already signed in stays), follows the game-server facade's state
    // changes and takes its current state at once.
    void Init();
    // The facade's state: 0 or 2 sign the user out, 4 signs the facade's user
    // in; other states change nothing.
    void OnSiginStateChanged(int state);
    // The internet check's availability now.
    bool IsInternet();
    // Internet (as Update last saw it) and a signed-in game-server user.
    bool IsUserOnline() const;
    // The internet flag as Update last saw it.
    bool HasInternet() const { return m_Internet; }
    // True when there is internet and a signed-in user; otherwise starts a
    // connect-and-sign-in process that calls back with its result, and
    // answers false.
    bool ForceSignInIfNeeded(const Qv::Delegate<void(bool)>& callback);
    // Reads the availability; fires the net event when it changed.
    void Update();
    void SetUserOnlineName(const Qv::PureUcs2& name);
    const Qv::Ucs2& GetUserOnlineName() const { return m_UserOnlineName; }
    sQGSAuthInfo GetThirdpartyAuthInfo() const { return m_AuthInfo; }
    // The game-centre player logged in (id, alias) or out.
    void OnUserLoggedIn(const Qv::String& userId, const Qv::PureString& alias);
    void OnUserLoggedOut(const Qv::String& previousUserId);

    const PlatformLib::OnlineID& GetGameServerUser() const { return m_GameServerUser; }
    bool IsPlatformAccountLoggedIn() const { return m_PlatformAccountLoggedIn; }

    // Nobody (-1) until a user signs in.
    PlatformLib::OnlineID m_GameServerUser{Qv::PureString("-1"), -1};
    PlatformLib::OnlineID m_SecondUser{Qv::PureString("-1"), -1};
    bool m_Flag1 = false;
    bool m_Flag2 = false;
    bool m_Flag3 = false;
    // UserSignedIn / UserSignedOut.
    PlatformLib::Event<void(int)> eUserEvents;
    // NetAvailabilityChanged.
    PlatformLib::Event<void(int)> eNetEvent;
    // PlatformAccountLoggedIn / PlatformAccountLoggedOut.
    PlatformLib::Event<void(int)> ePlatformAccountEvent;
    // The user's online name changed.
    PlatformLib::Event<void(Qv::PureUcs2)> eNameEvent;
    // A leaderboard query finished with rows: the query, what it read and
    // its rows.
    PlatformLib::Event<void(PlatformLib::Process*, const sLBDataInfo&,
                            const PlatformLib::RCOReference<PlatformLib::ScoreboardCache>&)>
        eLeaderboardDataEvent;

private:
    Qv::Ucs2 m_UserOnlineName;
    bool m_Internet = false;
    bool m_PlatformAccountLoggedIn = false;
    sQGSAuthInfo m_AuthInfo;
    PlatformLib::EventHandler<void(int)> m_StateHandler;
};

extern Net net;

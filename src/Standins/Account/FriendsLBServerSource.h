#pragma once
// The friends' boards from our game server: the caller and the caller's
// friends on a board (the scoreboard query of task 4), read through the
// signed-in facade's transaction manager. The account services install it
// into the friends' board holder at start.
#include "Process/PlatformLib/Net/GameServerScoreboard.h"
#include "Standins/Achievements.h"

class cFriendsLBServerSource : public cFriendsLBSource {
public:
    // The friends' query asks for rows from the first, at most this many.
    static constexpr int QueryFirst = 1;
    static constexpr int QueryCount = 100;
    // Every score group, and the option of the friends' reader.
    static constexpr int QueryFilter = int(0x80000000u);
    static constexpr unsigned QueryOption = 5;

    cFriendsLBServerSource();
    ~cFriendsLBServerSource() override;

    bool IsSignedIn() const override;
    long long GetUserID() const override;
    // The online-state facade's user name.
    Qv::Ucs2 GetUserName() const override;
    // The profile's pending score of the board.
    long long GetLocalScore(int board) const override;
    // The first catalogue table of the board (its all-time leaderboard),
    // unless a group: a higher server score becomes the profile's best, and
    // a pending score no higher than it no longer waits for the server.
    void OnOwnRow(int board, long long score) override;
    bool StartFetch(int board) override;
    // The rows in the server's order: id, rank as the place, score (above
    // the largest signed value: the largest), the name fitted to 32
    // characters.
    int PollFetch(FriendsLBData& data) override;
    void CancelFetch() override;

    // The one the account services install.
    static cFriendsLBServerSource& Get();

private:
    // The facade's name changed: the boards' rows of the player follow.
    void OnUserNameChanged(Qv::PureUcs2 name);

    PlatformLib::RCOReference<PlatformLib::GSScoreboardQueryTransaction> m_Query;
    PlatformLib::EventHandler<void(Qv::PureUcs2)> m_NameHandler;
};

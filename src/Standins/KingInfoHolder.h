#pragma once
// Stand-in of the best-friend holder until the social scores exist: who is
// king among the player's friends on the friends' leaderboard of view 1.
// Nothing is fetched; a test (or whoever knows) sets the state, the king
// and the node and raises the change counter through SetForTest.
//
// States: 0 not online, 2 loading, 3 no king (an empty list or the best
// score is not positive), 4 only the player on the list, 5 a friend is
// king, 6 the player is king.
#include "Process/PlatformLib/Net/OnlineID.h"
#include "Process/PlatformLib/Singleton.h"
#include "Standins/Achievements.h"
#include "base/sharedobject.h"
#include "base/ucs2.h"

class ZoruzozKingInfoHolder : public PlatformLib::Singleton<ZoruzozKingInfoHolder> {
    friend class PlatformLib::Singleton<ZoruzozKingInfoHolder>;

public:
    enum eState : int {
        StateOffline = 0,
        StateLoading = 2,
        StateNoKing = 3,
        StateAlone = 4,
        StateFriendKing = 5,
        StatePlayerKing = 6,
    };
    // The friends' leaderboard view the holder watches.
    static constexpr int ViewID = 1;

    int GetState() const { return m_State; }
    int GetChangeCounter() const { return m_ChangeCounter; }
    const PlatformLib::OnlineID& GetKingID() const { return m_KingID; }
    Qv::PureUcs2 GetKingName() const { return m_KingName.view(); }
    long long GetKingScore() const { return m_KingScore; }
    // The friends' leaderboard node of view 1 (null before any).
    const Qv::SharedPointer<FriendsLBNode>& GetNode() const { return m_Node; }
    // Asks for the view again when its data are older than maxAge seconds
    // (recorded; the stand-in has nothing to fetch).
    void UpdateIfNeed(float maxAge);
    int GetUpdateRequests() const { return m_UpdateRequests; }

    // Tests: a new reading of the holder; the change counter goes up.
    void SetForTest(int state, const PlatformLib::OnlineID& king, const Qv::PureUcs2& name, long long score,
                    const Qv::SharedPointer<FriendsLBNode>& node);
    // Back to the state at start (not online, no king, no node).
    void ResetForTest();

private:
    ZoruzozKingInfoHolder() = default;

    int m_State = StateOffline;
    int m_ChangeCounter = 0;
    PlatformLib::OnlineID m_KingID;
    Qv::EmbeddedUcs2<32> m_KingName;
    long long m_KingScore = 0;
    Qv::SharedPointer<FriendsLBNode> m_Node;
    int m_UpdateRequests = 0;
};

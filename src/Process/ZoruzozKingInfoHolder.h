#pragma once
// Who is king among the player's friends: the top row of the friends'
// leaderboard of view 1, with name and score, and whether the king changed.
// A long-lived service: it follows the online state, takes the friends'
// leaderboard node of view 1 from the cache and evaluates it whenever the
// node's data changed. The king pane polls it and redraws when the change
// counter moves.
//
// King states: 0 none yet (offline or reset), 2 loading, 3 no king (an empty
// board or a top score below 1), 4 only the player on the board, 5 a friend
// is king, 6 the player is king.
//
// Phases: 0 idle, 1 waiting for the first data, 2 watching, 255 a refresh
// was asked for. Main thread only.
#include "Process/FriendsLBData.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/OnlineID.h"
#include "Process/PlatformLib/Service.h"
#include "Process/PlatformLib/Singleton.h"
#include "achievement_handler.h"
#include "base/sharedobject.h"
#include "base/ucs2.h"

class ZoruzozKingInfoHolder : public PlatformLib::Service, public PlatformLib::Singleton<ZoruzozKingInfoHolder> {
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
    enum ePhase : Qv::u8 { PhaseIdle = 0, PhaseWaiting = 1, PhaseWatching = 2, PhaseRefresh = 255 };
    // The friends' leaderboard view the holder watches.
    static constexpr int ViewID = 1;
    // The age the online check asks the cache for.
    static constexpr float MaxAgeSeconds = 300.0f;

    ~ZoruzozKingInfoHolder() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;

    void OnUserEvent(int kind);
    void OnNetEvent(int kind);
    void CheckOnlineState();
    // Evaluates the node's rows (nothing without a node or data).
    void Update(const Qv::SharedPointer<FriendsLBNode>& node);
    void SetKing(const PlatformLib::OnlineID& id, const Qv::PureUcs2& name, long long score);
    void Reset();
    // Asks the cache again when the node is older than maxAge seconds (only
    // while watching).
    void UpdateIfNeed(float maxAge);

    int GetState() const { return m_KingState; }
    int GetChangeCounter() const { return m_ChangeCounter; }
    Qv::u8 GetPhase() const { return m_Phase; }
    const PlatformLib::OnlineID& GetKingID() const { return m_KingID; }
    Qv::PureUcs2 GetKingName() const { return m_KingName.view(); }
    long long GetKingScore() const { return m_KingScore; }
    const PlatformLib::OnlineID& GetPlayerID() const { return m_PlayerID; }
    const PlatformLib::OnlineID& GetPreviousKingID() const { return m_PreviousKingID; }
    const PlatformLib::OnlineID& GetPreviousPlayerID() const { return m_PreviousPlayerID; }
    // The friends' leaderboard node of view 1 (null before any).
    const Qv::SharedPointer<FriendsLBNode>& GetNode() const { return m_Node; }

    // Tests of the panes: a reading of the holder as given (watching the
    // node); the change counter goes up.
    void SetForTest(int state, const PlatformLib::OnlineID& king, const Qv::PureUcs2& name, long long score,
                    const Qv::SharedPointer<FriendsLBNode>& node);
    // Back to the state at start (idle, no king, no node).
    void ResetForTest();

private:
    ZoruzozKingInfoHolder();

    int m_ChangeCounter = 0;
    Qv::u8 m_Phase = PhaseIdle;
    int m_KingState = StateOffline;
    float m_LastSeenUpdate = 0.0f;
    long long m_KingScore = 0;
    Qv::EmbeddedUcs2<32> m_KingName;
    PlatformLib::OnlineID m_KingID{Qv::PureString("-1"), -1};
    PlatformLib::OnlineID m_PlayerID{Qv::PureString("-1"), -1};
    PlatformLib::OnlineID m_PreviousKingID{Qv::PureString("-1"), -1};
    PlatformLib::OnlineID m_PreviousPlayerID{Qv::PureString("-1"), -1};
    Qv::SharedPointer<FriendsLBNode> m_Node;
    PlatformLib::EventHandler<void(int)> m_UserHandler;
    PlatformLib::EventHandler<void(int)> m_NetHandler;
};

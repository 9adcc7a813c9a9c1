#pragma once
// The friends' leaderboards: for every scoreboard (a "view") the player's
// friends with their best scores and the player's own place among them, kept
// in memory one node per view. FriendsLBInfoHolder is the long-lived service
// that fetches them from the game server in the background, one at a time,
// keeps the nodes that screens hold fresh (every 300 s), merges in the
// player's scores the server does not know yet and fires the node-changed
// event when a node changed.
//
// The rows, the nodes and the entry points are FriendsLBData.h's, built with
// the lowest application libraries. The service itself is the scores
// library's: its start-up creates it (ScoresServices::Start).
//
// State: 0 inactive, 1 active (a user online). Fetch phase: 0 idle,
// 1 fetching, 2 cooling down after a failure (300 frames). Main thread only.
#include "Process/FriendsLBData.h"
#include "Process/GetScoreOfFriendsProcess.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/OnlineID.h"
#include "Process/PlatformLib/Net/ScoreboardCache.h"
#include "Process/PlatformLib/Service.h"
#include "Process/PlatformLib/Singleton.h"
#include "base/dynamicarray.h"
#include "base/sharedobject.h"
#include "base/ucs2.h"

class cFacebookFriendsHandler;

class FriendsLBInfoHolder : public PlatformLib::Service,
                            public PlatformLib::Singleton<FriendsLBInfoHolder>,
                            public FriendsLBInfoHolderBase {
    friend class PlatformLib::Singleton<FriendsLBInfoHolder>;

public:
    using FriendLBNode = FriendsLBNode;
    using FriendLBData = FriendsLBData;
    using sFriendLBEntry = sFriendsLBEntry;

    enum ePhase : Qv::u8 { PhaseIdle = 0, PhaseFetching = 1, PhaseCoolDown = 2 };
    // A node a screen holds is fetched again when older than this.
    static constexpr float RefreshAgeSeconds = 300.0f;
    // Frames without a fetch after a failed one.
    static constexpr int FailureCoolDownFrames = 300;

    // The entry points are FriendsLB's (the base's).

    // --- the service
    ~FriendsLBInfoHolder() override;
    bool OnStart(double dt) override;
    bool OnWork(double dt) override;

    void CheckOnlineState();
    void Reset() override;
    void OnUserEvent(int kind);
    void OnNetEvent(int kind);
    void OnUserNameChanged(Qv::PureUcs2 name);
    // Once per user: asks for the boards of every catalogue table but the
    // one at the skipped index (-1: none).
    void UpdateProfile(int skip);
    // Queues every node somebody besides the holder holds (without force
    // only those without data).
    void UpdateReferencedNodes(bool force);
    // One step of the fetching.
    void UpdateNodes();

    Qv::u8 GetPhase() const { return m_Phase; }
    // The view being fetched, or -1.
    int GetFetchingView() const;

protected:
    FriendsLBInfoHolder();

    void UpdateNodeOfView(int view, long long score) override;
    bool IsFetchingView(int view) const override;
    bool IsWorking() const override;
    void StartFetch(int view);

    Qv::u8 m_Phase = PhaseIdle;
    int m_FriendListVersion = 0;
    PlatformLib::PPtr<GetScoreOfFriendsProcess> m_Fetch;
    cFacebookFriendsHandler* m_FriendsHandler = nullptr;
    PlatformLib::EventHandler<void(int)> m_UserHandler;
    PlatformLib::EventHandler<void(int)> m_NetHandler;
    PlatformLib::EventHandler<void(Qv::PureUcs2)> m_NameHandler;
};

#pragma once
// The friends' leaderboards as every library reads them: the rows of one
// scoreboard view (FriendsLBData), the node a screen keeps of a view
// (FriendsLBNode), and the entry points (FriendsLB) that answer with or
// without the scores library's service (FriendsLBInfoHolder.h), which
// fetches them from the game server. Built with the lowest application
// libraries, so that every screen, the profile and the table flow read them
// without the scores library. Until the service exists the entry points
// answer from a plain node list that never fetches (the libraries' own tests
// run that way). Main thread only.
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/OnlineID.h"
#include "base/dynamicarray.h"
#include "base/sharedobject.h"
#include "base/ucs2.h"

namespace PlatformLib {
class ScoreboardCache;
} // namespace PlatformLib

class cFacebookFriendsHandler;

// One row of a friends' leaderboard.
struct sFriendsLBEntry {
    PlatformLib::OnlineID m_UserID;
    long long m_Score = 0;
    // The rank the server gave the row (0 for rows made here); lists that
    // show the row write the place they show.
    int m_Place = 0;
    // Display name, cut to 31 characters and an ellipsis.
    Qv::EmbeddedUcs2<32> m_Name;

    // The name to show: a social friend whose extra data let the social name
    // be shown is shown by it; every other row by its stored name.
    void GetName(Qv::EmbeddedUcs2<32>& name) const;
};

// The rows of one view: at most 101, sorted by ByScore, and where the
// player's own row is.
class FriendsLBData : public Qv::VSharedObject {
public:
    static constexpr int MaxEntries = 101;

    // Higher score first; equal scores by the lower rank.
    static bool ByScore(const sFriendsLBEntry& a, const sFriendsLBEntry& b);

    // Appends a row (nothing beyond MaxEntries).
    void Add(const PlatformLib::OnlineID& user, long long score, const Qv::PureUcs2& name);
    void Add(const PlatformLib::OnlineID& user, long long score, int place, const Qv::PureUcs2& name);
    // Sorts by ByScore and finds the player's index again by the id (-1 when
    // absent, or for id -1).
    void Sort(long long playerId);
    void FindOwnIndex(long long playerId);
    // Every row gone; the player's index -1.
    void Clear();
    // A new local score of the player: a score below the player's row
    // changes nothing (false); otherwise the row takes it, or a row is added
    // at the end (rank 0, the name) while there are at most 100 rows (a full
    // board: false). Without keepOrder the rows are sorted again.
    bool UpdateUserScore(long long score, const PlatformLib::OnlineID& player, const Qv::PureUcs2& name,
                         bool keepOrder);
    // The player's row takes the new name (false without a row).
    bool ChangeUserName(const Qv::PureUcs2& name);

    // --- filled by the service (the scores library builds these)
    // The rows of a fetched friends' board in its order (at most 101), the
    // player's row noted (and handed to UpdateProfileNode), the player's
    // pending score merged; sorted unless keepOrder and nothing was merged.
    void Update(const PlatformLib::ScoreboardCache& cache, const PlatformLib::OnlineID& player, bool keepOrder);
    // One row per social friend (score 0, rank 0, no name), the player's
    // pending score merged.
    void Update(const cFacebookFriendsHandler& friends, const PlatformLib::OnlineID& player);
    // UpdateUserScore with the online name of the facade.
    bool UpdateUserScore(long long score, const PlatformLib::OnlineID& player, bool keepOrder);
    // The higher of the profile's pending score for the view and the local
    // score holder's merged in (keeping the order); false when there is none
    // or it changed nothing.
    bool SetLocalScoreIfNeed(const PlatformLib::OnlineID& player);
    // The player's own server row: the first catalogue table of the view
    // (unless a group) takes a higher score as its profile best, and the
    // view's pending score no longer waits for the game server.
    void UpdateProfileNode(int view, int row, const PlatformLib::ScoreboardCache& cache);

    sFriendsLBEntry m_Entries[MaxEntries];
    int m_Count = 0;
    int m_OwnIndex = -1;
    int m_ViewID = -1;
};

// The friends' leaderboard of one view; screens keep references to nodes.
class FriendsLBNode : public Qv::VSharedObject {
public:
    explicit FriendsLBNode(int leaderboardId) : m_LeaderboardId(leaderboardId) {}
    int m_LeaderboardId;
    int GetViewID() const { return m_LeaderboardId; }
    // Null until the first successful fetch.
    Qv::SharedPointer<FriendsLBData> m_Data;
    // The rows' scores and the index of the player's row (-1: none), kept
    // in step with the data.
    Qv::DynamicArray<Qv::s64> m_Scores;
    int m_Own = -1;
    // Uptime seconds when the data was last filled or changed (0: never).
    float m_UpdateTime = 0.0f;
    bool m_HasData = false;

    // New data (null: none); the update time becomes now.
    void SetData(const Qv::SharedPointer<FriendsLBData>& data);
    // The scores and the player's index follow the data again.
    void Refresh();
    // The data dropped, update time 0 (the node stays).
    void ClearData();
};

// What the entry points reach of the service: its nodes and update list, its
// state and the player. Built with the entry points, so that the libraries
// below the scores library never touch the service's own type.
// The entry points (valid with or without the service).
class FriendsLB {
public:
    // Fired with the node's index when a node's data was filled, a local
    // score or the player's name changed it.
    static PlatformLib::Event<void(int)>& NodeChangedEvent();
    // The node of the view, made when new; asks for a fetch when the node
    // has no data or is older than maxAge seconds (never for a negative or
    // NaN age, nor while nobody is online).
    static Qv::SharedPointer<FriendsLBNode> GetLBData(int leaderboardId, float maxAge);
    // The player made a new local score on the view: merged into the node's
    // data; the node-changed event fires when it changed.
    static void UpdateNode(int leaderboardId, long long score);
    // The node at the index of the node list, or null.
    static Qv::SharedPointer<FriendsLBNode> GetNode(int index);
    // The node of the view, made when new (never null); no fetch.
    static Qv::SharedPointer<FriendsLBNode> FindOrCreateNode(int leaderboardId);
    // Tests: the node GetLBData answers for every view (null: the view's own).
    static void SetLBDataForTest(const Qv::SharedPointer<FriendsLBNode>& node);
    // Tests: every node forgotten, no fetch; the service (when there is one)
    // inactive.
    static void ResetForTest();

    // All tables' boards were asked for once for the current user.
    static bool m_ProfileUpdated;
};

class FriendsLBInfoHolderBase : public FriendsLB {
public:
    enum eState : Qv::u8 { StateInactive = 0, StateActive = 1 };

    virtual ~FriendsLBInfoHolderBase();
    // The service once it exists, else null.
    static FriendsLBInfoHolderBase* GetInstance();
    // Puts another holder (a test's) where the entry points reach it; the
    // one it replaces, to put back.
    static FriendsLBInfoHolderBase* ReplaceInstance(FriendsLBInfoHolderBase* holder);

    int FindNodeOfView(int view) const;
    // The index of the view's node, made when new.
    int GetCreateNode(int view);
    // The view is queued, or a fetch without error runs for it.
    bool IsUnderUpdate(int view) const;
    void InsertViewToUpdateList(int view);
    // GetLBData on the service's nodes.
    Qv::SharedPointer<FriendsLBNode> GetLBDataOfView(int view, float maxAge);
    // State 0: every node loses its data (the nodes stay), no fetch, nothing
    // queued.
    virtual void Reset();
    // UpdateNode on the service's nodes.
    virtual void UpdateNodeOfView(int view, long long score);

    Qv::u8 GetStateValue() const { return m_HolderState; }
    int GetCoolDown() const { return m_CoolDown; }
    const PlatformLib::OnlineID& GetPlayerID() const { return m_PlayerID; }
    const Qv::DynamicArray<int>& GetUpdateList() const { return m_UpdateList; }
    int GetNodeCount() const { return m_Nodes.getCount(); }

protected:
    // The service registers itself; the nodes handed out before it existed
    // become its first ones.
    FriendsLBInfoHolderBase();

    // A fetch without error runs for the view.
    virtual bool IsFetchingView(int view) const;
    // The service's process is in its working state.
    virtual bool IsWorking() const;
    // The node is held by somebody besides the holder.
    static bool IsReferenced(const FriendsLBNode& node) { return node.getReferenceCount() > 1; }

    Qv::u8 m_HolderState = StateInactive;
    int m_CoolDown = 0;
    PlatformLib::OnlineID m_PlayerID{Qv::PureString("-1"), -1};
    Qv::DynamicArray<Qv::SharedPointer<FriendsLBNode>> m_Nodes;
    // Views waiting for a fetch, each at most once; served from the end.
    Qv::DynamicArray<int> m_UpdateList;

    friend class FriendsLB;
    friend class FriendsLBInfoHolder;
};

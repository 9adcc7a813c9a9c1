#pragma once
// Stand-ins of the score services the table flow object asks at the start of
// a game, until they exist: the achievement handler (which achievements are
// unlocked; ids it did not know are registered as locked) and the friends'
// leaderboard data (a counted node per leaderboard, fetched when older than
// the age asked). Calls are recorded (Standins::recordCall).
//
// The friends' boards: one node per board, kept for the whole run (screens
// hold references to them). While the player is signed in and a source of
// boards is installed (the account services install the game server's),
// GetLBData with an age of 0 or more fetches a node older than that age: the
// player and the player's friends with their scores, at most 101 entries in
// place order; a board somebody keeps is fetched again when its data are
// older than 300 s. Fetches run one at a time on a process of their own; signing
// out drops every node's data (the nodes stay); a failed fetch pauses
// fetching for 300 steps and queues the board again while a screen holds it.
// The player's local scores and online name merge into the boards' data, and
// a fetched board takes the player's pending score when it is higher. Tests
// may set a node's data directly (FriendsLBNode::SetData).
#include <string>
#include <vector>

#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Net/OnlineID.h"
#include "base/dynamicarray.h"
#include "base/sharedobject.h"
#include "base/ucs2.h"

class cGUIQVTexture;

// The achievements as every library asks them: which are unlocked, unlocking
// one, whether the platform's achievements can be reached, and the social
// trophy groups the screens show. The scores library's achievements service
// installs itself behind it at start-up (Install); without it (libraries'
// own tests) the handler keeps the marks itself: an id it did not know is
// registered as locked and recorded (Standins::recordCall), AchievementsEnabled
// is the setting m_Enabled and no trophy group exists unless a test adds one.
class cZoruzozAchievementHandler {
public:
    static cZoruzozAchievementHandler& Get();

    // What answers the questions once installed.
    class cService {
    public:
        virtual ~cService() = default;
        virtual bool AchievementsEnabled() const = 0;
        virtual bool IsAchivementUnlocked(int id) = 0;
        virtual void SetUnlocked(int id) = 0;
        virtual void Reset() = 0;
    };
    // Null: the handler's own marks again.
    static void Install(cService* service);
    static cService* GetService();

    // --- social trophy groups: the trophy list's groups in its order (the
    // service fills them from the list; tests may add their own). Per group
    // its id, its picture and its trophies; per trophy index the name of its
    // icon picture.
    struct sSocialTrophy {
        int m_AchievementId = 0;
        std::string m_NameKey;
        std::string m_DescriptionKey;
        std::string m_DoneKey;
        std::string m_TexturePath;
    };
    struct sSocialTrophyGroup {
        int m_Id = 0;
        std::vector<std::string> m_IconPaths;
        // The name of the group's picture and its trophies.
        std::string m_Texture;
        std::vector<sSocialTrophy> m_Trophies;
        // The group's loaded picture when the service holds one (owned by
        // the service's group; null otherwise).
        cGUIQVTexture* m_Picture = nullptr;
    };
    // The first trophy with that achievement id, groups in list order: the
    // group's id (not its position) and the trophy's index in the group;
    // false (both left as they are) when no group has it.
    bool FindSocialTrophy(int trophyId, int& groupId, int& index) const;
    // The index of the first group with that id (a table's context id), or -1.
    int FindSocialTrophyGrp(int id) const;
    // The group at the index, or null.
    const sSocialTrophyGroup* GetSocialTrophyGrp(int index) const;
    std::vector<sSocialTrophyGroup> m_SocialTrophyGroups;

    // The platform's achievement service can be reached.
    bool AchievementsEnabled() const;
    // Whether the id is unlocked; an unknown id is registered as locked.
    bool IsAchivementUnlocked(int id);
    void SetUnlocked(int id);
    // SetUnlocked unless IsAchivementUnlocked answers true.
    void SetUnlockedIfNot(int id);
    // Every mark cleared.
    void Reset();

    // Without a service: the answer of AchievementsEnabled.
    bool m_Enabled = false;
    // Raised whenever an achievement changes (lets views redraw only then);
    // the service raises it too.
    int m_ChangeCounter = 0;

private:
    struct Entry {
        int id;
        bool unlocked;
    };
    Entry* find(int id);

    Qv::DynamicArray<Entry> m_Entries;
    cService* m_Service = nullptr;
};

// One friend's score on a leaderboard view.
struct sFriendsLBEntry {
    PlatformLib::OnlineID m_UserID;
    long long m_Score = 0;
    // The place: the rank the server gave the entry (0 for entries made
    // here); lists that show the entry write the place they show.
    int m_Place = 0;
    Qv::EmbeddedUcs2<32> m_Name;

    // The name to show: a social friend's own name when the friend's user
    // data carry one, else the stored name (at most 32 characters).
    void GetName(Qv::EmbeddedUcs2<32>& name) const;
};

// The friends' leaderboard of one view as it arrived: at most 101 entries,
// highest score first, and where the player's own entry is.
class FriendsLBData : public Qv::VSharedObject {
public:
    static constexpr int MaxEntries = 101;

    // Appends an entry (nothing beyond MaxEntries).
    void Add(const PlatformLib::OnlineID& user, long long score, const Qv::PureUcs2& name);
    // The same with the place the server gave it.
    void Add(const PlatformLib::OnlineID& user, long long score, int place, const Qv::PureUcs2& name);
    // Higher score first, equal scores by ascending place; the player's index
    // found again by the id (-1 when absent, or for id -1).
    void Sort(long long playerId);
    void FindOwnIndex(long long playerId);
    // Every entry gone; the player's index -1.
    void Clear();
    // A new local score of the player: a score below the player's row
    // changes nothing (false); otherwise the row takes it, or a row is added
    // (rank 0, the name) while there are at most 100 rows. Without keepOrder
    // the rows are sorted again.
    bool UpdateUserScore(long long score, const PlatformLib::OnlineID& player, const Qv::PureUcs2& name,
                         bool keepOrder);
    // The player's row takes the new name (false without a row).
    bool ChangeUserName(const Qv::PureUcs2& name);

    sFriendsLBEntry m_Entries[MaxEntries];
    int m_Count = 0;
    int m_OwnIndex = -1;
    int m_ViewID = -1;
};

// The friends' scores of one leaderboard.
class FriendsLBNode : public Qv::VSharedObject {
public:
    explicit FriendsLBNode(int leaderboardId) : m_LeaderboardId(leaderboardId) {}
    int m_LeaderboardId;
    int GetViewID() const { return m_LeaderboardId; }
    // The entries with names and ids once they arrived (null until then).
    Qv::SharedPointer<FriendsLBData> m_Data;
    // The entries' scores and the index of the player's own entry (-1: none).
    Qv::DynamicArray<Qv::s64> m_Scores;
    int m_Own = -1;
    // Uptime seconds of the last update; whether any data have arrived.
    float m_UpdateTime = 0.0f;
    bool m_HasData = false;

    // New data (null: none): the scores and the player's index follow it;
    // the update time becomes now.
    void SetData(const Qv::SharedPointer<FriendsLBData>& data);
    // The data dropped (the node stays).
    void ClearData();
};

// Where the friends' boards come from: the account services install the
// game server's (the caller and the caller's friends of a board). One fetch
// at a time.
class cFriendsLBSource {
public:
    virtual ~cFriendsLBSource() = default;
    // The player is signed in; the player's user id (-1: none).
    virtual bool IsSignedIn() const = 0;
    virtual long long GetUserID() const = 0;
    // The player's online name, for a row the player's local score adds.
    virtual Qv::Ucs2 GetUserName() const { return Qv::Ucs2(); }
    // The player's score on the board that may not have reached the server
    // yet (0: none); a fetched board takes it when it is higher.
    virtual long long GetLocalScore(int /*board*/) const { return 0; }
    // The player's own row was on the board as the server sent it: the
    // profile may learn the score from it.
    virtual void OnOwnRow(int /*board*/, long long /*score*/) {}
    // Starts fetching the board; false when it cannot start.
    virtual bool StartFetch(int board) = 0;
    // The running fetch: 0 still running, 1 done (its entries written into
    // data, in the server's order, at most FriendsLBData::MaxEntries), -1
    // failed.
    virtual int PollFetch(FriendsLBData& data) = 0;
    virtual void CancelFetch() = 0;
};

class FriendsLBInfoHolder {
public:
    using FriendLBNode = FriendsLBNode;
    using FriendLBData = FriendsLBData;
    using sFriendLBEntry = sFriendsLBEntry;

    // Fired with the node's index when a node got new data.
    static PlatformLib::Event<void(int)>& NodeChangedEvent();
    // The node of the leaderboard (fetched again when older than maxAge
    // seconds; the stand-in has nothing to fetch).
    static Qv::SharedPointer<FriendsLBNode> GetLBData(int leaderboardId, float maxAge);
    // The player made a new local score on the board: merged into the
    // board's data while signed in; the node-changed event fires when the
    // data changed.
    static void UpdateNode(int leaderboardId, long long score);
    // The player's online name changed: the player's row of every board
    // takes it (the node-changed event fires for each).
    static void OnUserNameChanged(const Qv::PureUcs2& name);
    // The node of the index in the holder's nodes (the stand-in holds the
    // test node as node 0); null for other indices.
    static Qv::SharedPointer<FriendsLBNode> GetNode(int index);
    // Tests: the node GetLBData answers for every board (null: the board's
    // own node, as before).
    static void SetLBDataForTest(const Qv::SharedPointer<FriendsLBNode>& node);

    // --- the boards from the installed source
    // Null: none (nothing is fetched).
    static void SetSource(cFriendsLBSource* source);
    static cFriendsLBSource* GetSource();
    // The board's node, made when new (never null).
    static Qv::SharedPointer<FriendsLBNode> FindOrCreateNode(int leaderboardId);
    // One step of the fetching (the holder's process runs it every frame):
    // sign-out drops the data; otherwise the next asked board is fetched.
    static void Step();
    // A fetch runs or boards wait for one.
    static bool IsFetching();
    // Tests: every node forgotten, no fetch, no source.
    static void ResetForTest();
};

#pragma once
// Stand-ins of the score services the table flow object asks at the start of
// a game, until they exist: the achievement handler (which achievements are
// unlocked; ids it did not know are registered as locked) and the friends'
// leaderboard data (a counted node per leaderboard, fetched when older than
// the age asked). Calls are recorded (Standins::recordCall).
#include <string>
#include <vector>

#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Net/OnlineID.h"
#include "base/dynamicarray.h"
#include "base/sharedobject.h"
#include "base/ucs2.h"

class cZoruzozAchievementHandler {
public:
    static cZoruzozAchievementHandler& Get();

    // --- social trophy groups (until the social network exists, filled by
    // whoever knows them; none by default): per group an id and, per
    // achievement index, the path of its icon texture.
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
        // The group's own texture and its trophies (settable by tests).
        std::string m_Texture;
        std::vector<sSocialTrophy> m_Trophies;
    };
    // The group and index of the trophy with that achievement id; false
    // (both left as they are) when no group has it.
    bool FindSocialTrophy(int trophyId, int& group, int& index) const;
    // The index of the group with that id (a table's context id), or -1.
    int FindSocialTrophyGrp(int id) const;
    // The group at the index, or null.
    const sSocialTrophyGroup* GetSocialTrophyGrp(int index) const;
    std::vector<sSocialTrophyGroup> m_SocialTrophyGroups;

    // The platform's achievement service can be reached (a setting here).
    bool AchievementsEnabled() const { return m_Enabled; }
    // Registers an unknown id as locked.
    bool IsAchivementUnlocked(int id);
    void SetUnlocked(int id);
    // Every id forgotten.
    void Reset();

    bool m_Enabled = false;
    // Raised whenever an achievement changes (lets views redraw only then).
    int m_ChangeCounter = 0;

private:
    struct Entry {
        int id;
        bool unlocked;
    };
    Entry* find(int id);

    Qv::DynamicArray<Entry> m_Entries;
};

// One friend's score on a leaderboard view.
struct sFriendsLBEntry {
    PlatformLib::OnlineID m_UserID;
    long long m_Score = 0;
    Qv::EmbeddedUcs2<32> m_Name;

    void GetName(Qv::EmbeddedUcs2<32>& name) const { name = m_Name; }
};

// The friends' leaderboard of one view as it arrived: at most 101 entries,
// highest score first, and where the player's own entry is.
class FriendsLBData : public Qv::VSharedObject {
public:
    static constexpr int MaxEntries = 101;

    // Appends an entry (nothing beyond MaxEntries).
    void Add(const PlatformLib::OnlineID& user, long long score, const Qv::PureUcs2& name);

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
    // Records a local score of a table.
    static void UpdateNode(int table, long long score);
    // The node of the index in the holder's nodes (the stand-in holds the
    // test node as node 0); null for other indices.
    static Qv::SharedPointer<FriendsLBNode> GetNode(int index);
    // Tests: the node GetLBData answers (null: an empty one, as before).
    static void SetLBDataForTest(const Qv::SharedPointer<FriendsLBNode>& node);
};

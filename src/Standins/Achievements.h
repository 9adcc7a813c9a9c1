#pragma once
// Stand-ins of the score services the table flow object asks at the start of
// a game, until they exist: the achievement handler (which achievements are
// unlocked; ids it did not know are registered as locked) and the friends'
// leaderboard data (a counted node per leaderboard, fetched when older than
// the age asked). Calls are recorded (Standins::recordCall).
#include <string>
#include <vector>

#include "base/dynamicarray.h"
#include "base/sharedobject.h"

class cZoruzozAchievementHandler {
public:
    static cZoruzozAchievementHandler& Get();

    // --- social trophy groups (until the social network exists, filled by
    // whoever knows them; none by default): per group an id and, per
    // achievement index, the path of its icon texture.
    struct sSocialTrophyGroup {
        int m_Id = 0;
        std::vector<std::string> m_IconPaths;
    };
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

// The friends' scores of one leaderboard.
class FriendsLBNode : public Qv::VSharedObject {
public:
    explicit FriendsLBNode(int leaderboardId) : m_LeaderboardId(leaderboardId) {}
    int m_LeaderboardId;
    // The entries' scores and the index of the player's own entry (-1: none).
    Qv::DynamicArray<Qv::s64> m_Scores;
    int m_Own = -1;
    // Uptime seconds of the last update; whether any data have arrived.
    float m_UpdateTime = 0.0f;
    bool m_HasData = false;
};

class FriendsLBInfoHolder {
public:
    // The node of the leaderboard (fetched again when older than maxAge
    // seconds; the stand-in has nothing to fetch).
    static Qv::SharedPointer<FriendsLBNode> GetLBData(int leaderboardId, float maxAge);
    // Records a local score of a table.
    static void UpdateNode(int table, long long score);
    // Tests: the node GetLBData answers (null: an empty one, as before).
    static void SetLBDataForTest(const Qv::SharedPointer<FriendsLBNode>& node);
};

#pragma once
// The achievement handler: the table flow object asks it at the start of a
// game which achievements are unlocked, the table marks them, the result,
// trophy and collection screens read them and the trophy groups.
#include <string>
#include <vector>

#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/OnlineID.h"
#include "base/dynamicarray.h"
#include "base/sharedobject.h"
#include "base/ucs2.h"

class cGUIQVTexture;

// The achievements as every library asks them: which are unlocked, unlocking
// one, whether the platform's achievements can be reached, and the social
// trophy groups the screens show. The scores library's achievements service
// installs itself behind it at start-up (Install); without it (libraries'
// own tests) the handler keeps the marks itself: an id it did not know is
// registered as locked and recorded (PlatformLib::ReportCall), AchievementsEnabled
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

#pragma once
// The achievements service: the one place that knows which achievements the
// player has unlocked. An achievement is an int id, the "SystemID" of a
// trophy in the trophy list; the same number names it on the game centre, on
// the social network and in the analytics event.
//
// The service reads the trophy list "game_cfg.qvp|SocialTrophyList.cfg" once
// (Init): groups of trophies with their text keys and pictures. It keeps the
// known ids, each with an unlocked mark, in memory only: each run rebuilds
// them from the two services and from its own unlocks. An unlock starts the
// social and the game centre's unlock, marks the id and fires the unlocked
// event and the analytics event. After start-up and after each social sign-in
// it merges the player's social achievements; after each change of the
// game-server user it asks the game centre about every id not yet marked, one
// a frame, one second after the sign-in.
//
// The program's start installs it behind cZoruzozAchievementHandler (Start),
// through which every library asks; it lives for the whole run. Main thread
// only.
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/OnlineID.h"
#include "Process/PlatformLib/Service.h"
#include "Process/PlatformLib/Singleton.h"
#include "achievement_handler.h"
#include "base/dynamicarray.h"
#include "base/embeddedstring.h"
#include "base/purestring.h"

#include "GUI/RTISystem/ClassRTI.h"

namespace Qv {
struct ConfigNode;
class FileSystem;
} // namespace Qv

class cConfigSerializer;
class cFacebookAchievementProcess;
class cGUIQVTexture;
class cZoruzozCheckAchiProcess;
class cZoruzozSocialTrophyGroup;

// The class record of the trophy groups: the keys without a property (the
// trophies) go to the group.
class cZoruzozSocialTrophyGroupRTIClass : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
};

// One group of the trophy list: its id (-1 until "ID" is set), its picture
// ("TextureName", loaded at once) and its trophies ("Trophies", in file
// order).
class cZoruzozSocialTrophyGroup {
    RTI_DECLARE_CLASS_WITH(cZoruzozSocialTrophyGroup, cZoruzozSocialTrophyGroupRTIClass)
public:
    struct sTrophyEntry {
        int m_SystemID = 0;
        // String-table keys of the title, of the text while locked and once
        // unlocked; the picture shown once unlocked.
        Qv::EmbeddedString<32> m_Name;
        Qv::EmbeddedString<32> m_Description;
        Qv::EmbeddedString<32> m_UnlockedDescription;
        Qv::EmbeddedString<64> m_Texture;
    };

    cZoruzozSocialTrophyGroup() = default;
    virtual ~cZoruzozSocialTrophyGroup();
    cZoruzozSocialTrophyGroup(const cZoruzozSocialTrophyGroup&) = delete;
    cZoruzozSocialTrophyGroup& operator=(const cZoruzozSocialTrophyGroup&) = delete;

    // A new picture that loads the named file at once.
    void SetTextureName(const Qv::String& name);
    // "Trophies" with a list value: each structure item is one trophy with
    // "SystemID", "Name", "Desc" and "Texture" (a missing one stops the
    // program naming the file) and "UnlockedDesc" (else the "Desc" text).
    // Other items and other keys are passed over. Texts longer than their
    // fields are cut on a character boundary, with one log line per file.
    void SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer);

    int GetID() const { return m_ID; }
    cGUIQVTexture* GetTexture() const { return m_Texture; }
    const Qv::DynamicArray<sTrophyEntry>& GetTrophies() const { return m_Trophies; }

    int m_ID = -1;
    cGUIQVTexture* m_Texture = nullptr;
    Qv::DynamicArray<sTrophyEntry> m_Trophies;
};

class cZoruzozAchievementService : public PlatformLib::Service,
                                   public PlatformLib::Singleton<cZoruzozAchievementService>,
                                   public cZoruzozAchievementHandler::cService {
public:
    struct sAchiInfo {
        int m_ID = 0;
        bool m_Unlocked = false;
    };
    // Seconds from a game-server sign-in to the game centre's first check.
    static constexpr float CheckDelay = 1.0f;
    // The trophy list in the game data.
    static constexpr const char* TrophyListName = "game_cfg.qvp|SocialTrophyList.cfg";

    cZoruzozAchievementService();
    ~cZoruzozAchievementService() override;

    // The program's start once the game data are loaded: installs the
    // service behind the handler, reads the trophy list and starts the full
    // game (the game object's calls, until it makes them itself).
    static void Start();
    // The handler's own marks again (the service stays).
    static void Uninstall();

    // Reads the trophy list of the game data and uploads the group pictures;
    // the check delay becomes 0.
    void Init();
    // The same with the list file named (tests: a fixture package).
    void Init(const Qv::PureString& fileName);
    // Runs OnFullGameInitialized; false.
    bool InitFullGame(bool fullGame);
    // The first call sets the full-game flag and, while the social network
    // is connected, starts the read of the player's social achievements.
    void OnFullGameInitialized();

    // The full game runs and a player of the game centre is signed in.
    bool AchievementsEnabled() const override;
    // False before the full game; else the id's mark (an unknown id is
    // appended as locked).
    bool IsAchivementUnlocked(int id) override;
    // Starts both unlocks (even for a marked id) and raises the change
    // counter; an id not marked yet is marked (appended when unknown) and
    // the unlocked event and the analytics event fire.
    void SetUnlocked(int id) override;
    void SetUnlockedIfNot(int id);
    // Position of the first group with that id, or -1.
    int FindSocialTrophyGrp(int id) const;
    // The first trophy with that system id: its group's ID and its index.
    bool FindSocialTrophy(int id, int& groupId, int& index) const;
    // Every mark cleared (the ids stay), the running check cancelled, the
    // check walk back at the first achievement.
    void Reset() override;
    // The game-server user event: 1 (and 3) a user signed in, 2 signed out;
    // any other kind stops the program (a program error).
    void OnUserEvent(int kind);
    // A social sign-in starts a new read of the player's social achievements.
    void OnFacebookConnectionStateChanged(bool connected);

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    void Cancel() override;

    // --- what the service holds
    int GetChangeCounter() const;
    const PlatformLib::OnlineID& GetCurrentUser() const { return m_CurrentUser; }
    const PlatformLib::OnlineID& GetLastResetUser() const { return m_LastResetUser; }
    float GetCheckDelay() const { return m_CheckDelay; }
    const Qv::DynamicArray<sAchiInfo>& GetAchievements() const { return m_Achievements; }
    int GetCheckIndex() const { return m_CheckIndex; }
    const PlatformLib::PPtr<cZoruzozCheckAchiProcess>& GetCheckProcess() const { return m_CheckProcess; }
    const PlatformLib::PPtr<cFacebookAchievementProcess>& GetSocialReadProcess() const { return m_SocialReadProcess; }
    const Qv::DynamicArray<cZoruzozSocialTrophyGroup*>& GetTrophyGroups() const { return m_TrophyGroups; }
    bool IsFullGame() const { return m_FullGame; }

    // Fired with the id when SetUnlocked marks an achievement.
    PlatformLib::Event<void(int)> m_UnlockedEvent;

    // Tests: back to a new service's state (no achievements, no groups, no
    // user, no full game, no processes held).
    void ResetForTest();

private:
    void RaiseChangeCounter();
    sAchiInfo* Find(int id);
    // Marks the id, appended when unknown; false when it was marked before.
    bool Mark(int id);
    // The handler's trophy records, as the screens read them, from the groups.
    void PublishTrophyGroups();
    void DeleteTrophyGroups();

    PlatformLib::OnlineID m_CurrentUser{Qv::PureString("-1"), -1};
    PlatformLib::OnlineID m_LastResetUser{Qv::PureString("-1"), -1};
    float m_CheckDelay = 0.0f;
    Qv::DynamicArray<sAchiInfo> m_Achievements;
    int m_CheckIndex = 0;
    PlatformLib::PPtr<cZoruzozCheckAchiProcess> m_CheckProcess;
    PlatformLib::PPtr<cFacebookAchievementProcess> m_SocialReadProcess;
    Qv::DynamicArray<cZoruzozSocialTrophyGroup*> m_TrophyGroups;
    bool m_FullGame = false;

    PlatformLib::EventHandler<void(int)> m_UserHandler;
    PlatformLib::EventHandler<void(bool)> m_ConnectionHandler;
};

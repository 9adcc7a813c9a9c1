#pragma once
// The portable forms of an achievement's unlock and of the question whether
// an achievement is unlocked; the game centre's processes implement them.
// Main thread only.
#include "Process/PlatformLib/Process.h"

class cZoruzozUnlockAchievement : public PlatformLib::Process {
public:
    // Unlocks the achievement on both services: starts the player's social
    // unlock, then returns the game centre's unlock. Both run by themselves;
    // the caller need not keep either.
    static PlatformLib::PPtr<cZoruzozUnlockAchievement> Create(int achievementId);

    int GetAchievementID() const { return m_AchievementID; }

protected:
    // The process starts on the process manager's next update.
    explicit cZoruzozUnlockAchievement(int achievementId);

    int m_AchievementID;
};

class cZoruzozCheckAchiProcess : public PlatformLib::Process {
public:
    // The game centre's question for the achievement.
    static PlatformLib::PPtr<cZoruzozCheckAchiProcess> Create(int achievementId);

    int GetAchievementID() const { return m_AchievementID; }
    // Whether the achievement is unlocked (once the process has finished).
    bool IsUnlocked() const { return m_Unlocked; }

protected:
    explicit cZoruzozCheckAchiProcess(int achievementId);

    int m_AchievementID;
    int m_Reserved = 0;
    bool m_Unlocked = false;
};

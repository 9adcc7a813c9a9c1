/*
 * Hands out the processes that unlock an achievement and that ask whether one is unlocked, with
 * Apple's implementations behind the portable base types.
 */
#include "Process/ZoruzozAchievementProcesses.h"

#include "Process/AppleGameCenterProcesses.h"
#include "Process/Facebook/FacebookAchievementProcess.h"

cZoruzozUnlockAchievement::cZoruzozUnlockAchievement(int achievementId)
    : PlatformLib::Process(Qv::PureString("cZoruzozUnlockAchievement"), true), m_AchievementID(achievementId)
{
}

PlatformLib::PPtr<cZoruzozUnlockAchievement> cZoruzozUnlockAchievement::Create(int achievementId)
{
    // The caller receives only Apple's process, so how the Facebook job ends cannot be read from
    // the returned pointer. Both get the same id.
    cFacebookAchievementProcess::Create(cFacebookAchievementProcess::JobUnlock, achievementId);
    return PlatformLib::PPtr<cZoruzozUnlockAchievement>(new cAppleUnlockAchievement(achievementId));
}

cZoruzozCheckAchiProcess::cZoruzozCheckAchiProcess(int achievementId)
    : PlatformLib::Process(Qv::PureString("cZoruzozCheckAchiProcess"), true), m_AchievementID(achievementId)
{
}

PlatformLib::PPtr<cZoruzozCheckAchiProcess> cZoruzozCheckAchiProcess::Create(int achievementId)
{
    return PlatformLib::PPtr<cZoruzozCheckAchiProcess>(new cAppleCheckAchiProcess(achievementId));
}

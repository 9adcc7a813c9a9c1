// The shell's answers to the table game's flow object: the player's flipper
// sensitivity from the profile, the achievements from the achievement
// handler, and the session's start event. Installed when the program loads
// the shell's library.
#include "Events/Vocabulary/TableEvents.h"
#include "achievement_handler.h"
#include "table_flow_services.h"
#include "user_profile.h"

namespace {

struct InstallShellTableFlowServices {
    InstallShellTableFlowServices()
    {
        sTableFlowServices& services = sTableFlowServices::Get();
        services.armSensitivity = [] { return userProfile.control_armSensitivity(); };
        services.achievementsEnabled = [] { return cZoruzozAchievementHandler::Get().AchievementsEnabled(); };
        services.knowAchievement = [](int id) { cZoruzozAchievementHandler::Get().IsAchivementUnlocked(id); };
        services.sessionStarted = [] { cZoruzozStartSessionEvent::Trigger(); };
    }
} s_InstallShellTableFlowServices;

} // namespace

#include "Process/MetagameServices.h"

#include <memory>

#include "Process/KORSyncPlayedGamesProcess.h"
#include "Process/MEK/KOREggUnlockProgressHandler.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/MEKStartGameProcess.h"

namespace {

// Held here until the game object owns it.
std::unique_ptr<cKOREggUnlockProgressHandlerImpl> s_EggUnlockProgress;

} // namespace

void MetagameServices::Start()
{
    cKOROnlineConfig* config = cKOROnlineConfig::Get();
    cQGSOnlineConfigBase::SetCurrent(config);
    // The handler hears the package the configuration reads at once.
    cMEKBoosterHandler::Get();
    config->Init();
    cKORSyncPlayedGamesProcess::Install(cKORSyncPlayedGamesProcessImpl::Get());
    if (!s_EggUnlockProgress) {
        s_EggUnlockProgress = std::make_unique<cKOREggUnlockProgressHandlerImpl>();
        s_EggUnlockProgress->Init();
    }
    cKOREggUnlockProgressHandler::Install(s_EggUnlockProgress.get());
    // Every table game starts through the start-game processes from here on.
    MEKStartGame::Install();
}

void MetagameServices::Stop()
{
    cKORSyncPlayedGamesProcess::Install(nullptr);
    MEKStartGame::Uninstall();
    s_EggUnlockProgress.reset();
}

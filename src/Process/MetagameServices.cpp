#include "Process/MetagameServices.h"

#include <memory>

#include "Game/BuyInHandler.h"
#include "Game/CompetitionHandler.h"
#include "Game/MEK/MEKGame.h"
#include "Process/KORSyncPlayedGamesProcess.h"
#include "Process/MEK/KOREggUnlockProgressHandler.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/MEK/MEKBuyInProcess.h"
#include "Process/MEKStartGameProcess.h"

namespace {

// Held here only when no game object owns it (the libraries' own tests).
std::unique_ptr<cKOREggUnlockProgressHandlerImpl> s_EggUnlockProgress;

} // namespace

void MetagameServices::Start()
{
    cKOROnlineConfig* config = cKOROnlineConfig::Get();
    cQGSOnlineConfigBase::SetCurrent(config);
    // The handler hears the package the configuration reads at once.
    cMEKBoosterHandler::Get();
    cMEKGame* game = cMEKGame::GetIfCreated();
    // The game object's start-up has read the configuration already.
    if (!game)
        config->Init();
    cKORSyncPlayedGamesProcess::Install(cKORSyncPlayedGamesProcessImpl::Get());
    if (game) {
        cKOREggUnlockProgressHandler::Install(&game->GetEggUnlockProgress());
    } else {
        if (!s_EggUnlockProgress) {
            s_EggUnlockProgress = std::make_unique<cKOREggUnlockProgressHandlerImpl>();
            s_EggUnlockProgress->Init();
        }
        cKOREggUnlockProgressHandler::Install(s_EggUnlockProgress.get());
    }
    // Every table game starts through the start-game processes from here on.
    MEKStartGame::Install();
    // Tables made from now on chase the friends' and own goals.
    CompetitionHandlerImpl::Install();
    // Single online games offer the buy-in of an extra ball.
    BuyInHandlerImpl::Install();
    cIntroduceBuyInTokenAtStartUpImpl::Install();
}

void MetagameServices::Stop()
{
    cKORSyncPlayedGamesProcess::Install(nullptr);
    MEKStartGame::Uninstall();
    CompetitionHandlerImpl::Uninstall();
    BuyInHandlerImpl::Uninstall();
    cIntroduceBuyInTokenAtStartUpImpl::Uninstall();
    if (cMEKGame* game = cMEKGame::GetIfCreated(); game && cKOREggUnlockProgressHandler::Get() == &game->GetEggUnlockProgress())
        cKOREggUnlockProgressHandler::Install(nullptr);
    s_EggUnlockProgress.reset();
}

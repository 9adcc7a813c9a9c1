#include "Process/MetagameServices.h"

#include "Process/KORSyncPlayedGamesProcess.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBoosterHandler.h"

void MetagameServices::Start()
{
    PlatformLib::GameServerTelemetryParameters::DeclareProductOnlineConfigParameters();
    cKOROnlineConfig* config = cKOROnlineConfig::Get();
    cQGSOnlineConfigBase::SetCurrent(config);
    // The handler hears the package the configuration reads at once.
    cMEKBoosterHandler::Get();
    config->Init();
    cKORSyncPlayedGamesProcess::Install(cKORSyncPlayedGamesProcessImpl::Get());
}

void MetagameServices::Stop()
{
    cKORSyncPlayedGamesProcess::Install(nullptr);
}

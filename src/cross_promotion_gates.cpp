#include "cross_promotion_gates.h"

#include "Process/PlatformLib/CallObserver.h"
#include "base/embeddedstring.h"
#include "base/format.h"

namespace {

cKORSyncPlayedGamesProcess* s_InstalledPlayedGames = nullptr;

} // namespace

cKORSyncPlayedGamesProcess* cKORSyncPlayedGamesProcess::Get()
{
    if (s_InstalledPlayedGames)
        return s_InstalledPlayedGames;
    // Made once, kept to the end of the run.
    static cKORSyncPlayedGamesProcess* settings = new cKORSyncPlayedGamesProcess();
    return settings;
}

void cKORSyncPlayedGamesProcess::Install(cKORSyncPlayedGamesProcess* process) { s_InstalledPlayedGames = process; }

cKORSyncPlayedGamesProcess::~cKORSyncPlayedGamesProcess()
{
    if (s_InstalledPlayedGames == this)
        s_InstalledPlayedGames = nullptr;
}



/*
 * Routes a request to start a table: Create reports the call, then passes it to the starter if one
 * is set, else to the factory, else logs a warning.
 */
#include "TOV_GUI/Screens/StartGameProcess.h"

#include "Process/PlatformLib/CallObserver.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/log.h"

namespace {
Qv::Log log_start_game(Qv::log, Qv::PureString("gamestart"), Qv::LogNotice);
}

// The processes themselves are the meta-game library's; this is the one
// door the lower libraries call.
cMEKStartGameBaseProcess* cMEKStartGameBaseProcess::Create(int tableId, eGameType gameType, bool offline, bool restart)
{
    Qv::EmbeddedString<128> text;
    text.format("cMEKStartGameBaseProcess::Create %n %n %n %n", Qv::fs32(tableId), Qv::fs32(gameType),
                Qv::fbool(offline), Qv::fbool(restart));
    PlatformLib::ReportCall(text);
    // The starter takes precedence over the factory. Its bool answer is dropped, so the caller
    // gets null whether or not it started anything.
    if (s_Starter) {
        s_Starter(tableId, gameType, offline, restart);
        return nullptr;
    }
    if (!s_Factory) {
        log_start_game.log_(Qv::LogWarning, "start-game: no start-game processes; table %n does not start",
                            Qv::fs32(tableId));
        return nullptr;
    }
    return s_Factory(tableId, gameType, offline, restart);
}

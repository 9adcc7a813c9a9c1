#include "Standins/Screens/StartGameProcess.h"

#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"
#include "base/format.h"

bool cMEKStartGameBaseProcess::Create(int tableId, int gameType, bool offline, bool flag)
{
    Qv::EmbeddedString<128> text;
    text.format("cMEKStartGameBaseProcess::Create %n %n %n %n", Qv::fs32(tableId), Qv::fs32(gameType),
                Qv::fbool(offline), Qv::fbool(flag));
    Standins::recordCall(text);
    return s_Starter && s_Starter(tableId, gameType, offline, flag);
}

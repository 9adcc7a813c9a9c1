#pragma once
// The game server's connection as the account processes reach it: through
// the game server, which is made on first use.
#include "Process/PlatformLib/Net/GameServer.h"

namespace QGS {

inline PlatformLib::GameServerConnection* Connection()
{
    return PlatformLib::GameServer::Get()->GetConnection();
}

} // namespace QGS

#pragma once
// Stand-in of the title configuration service until it lands: the
// game-server facade creates it first, before the connection. It holds no
// configuration.
#include "Process/PlatformLib/Singleton.h"

namespace PlatformLib {

class GameServerConfig : public Singleton<GameServerConfig> {
public:
    GameServerConfig() = default;
};

} // namespace PlatformLib

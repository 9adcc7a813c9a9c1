#pragma once
// The time stamp of the latest game start or restart, which the metric
// listener keeps. The game's clock itself is PlatformLib::GameServerTime
// (Process/PlatformLib/Net/GameServerTime.h).
#include "base/qvtypes.h"

// The time stamp of the latest game start or table restart (main thread).
extern Qv::s64 gTimeStampForStartOrRestartGame;

/*
 * Defines the shared start time stamp, zero until something sets it.
 */
#include "Standins/GameServerTime.h"

Qv::s64 gTimeStampForStartOrRestartGame = 0;

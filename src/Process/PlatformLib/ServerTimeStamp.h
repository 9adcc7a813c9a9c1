#pragma once
// The time stamp of the game's clock that agrees with the game server, for
// the code below the network layer that stamps what it reports (the game's
// events): an engine big-time value, negated while the clock has not been
// synchronised with the server.
//
// The clock itself is the network layer's (Net/GameServerTime.h), which puts
// its stamp here when its library loads; a program without it stamps 0.
#include "base/qvtypes.h"

namespace PlatformLib {
namespace ServerTimeStamp {

using Source = Qv::s64 (*)();

inline Source& Installed()
{
    static Source source = nullptr;
    return source;
}

// The stamp of now; 0 without a clock.
inline Qv::s64 Now()
{
    const Source source = Installed();
    return source ? source() : 0;
}

// Null goes back to no clock.
inline void Install(Source source) { Installed() = source; }

} // namespace ServerTimeStamp
} // namespace PlatformLib

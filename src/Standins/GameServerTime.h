#pragma once
// Stand-in of the game server's clock: no server synchronises it, so the
// time stamp is the device's UTC wall clock (negated, as an unsynchronised
// stamp is, unless the caller asks for the plain value). Tests may replace
// the clock. Also the time stamp of the latest game start or restart, which
// the metric listener keeps.
#include "base/qvtypes.h"

namespace PlatformLib {

class GameServerTime {
public:
    using Clock = Qv::s64 (*)();

    static GameServerTime* Get();

    // The engine big-time value of now; negated while unsynchronised unless
    // plain is set.
    Qv::s64 GetTimeStamp(bool plain) const;
    bool IsSynchronised() const { return false; }
    // A replacement clock (engine big-time values); null restores the wall
    // clock. Any thread.
    static void SetClock(Clock clock);

private:
    GameServerTime() = default;
};

} // namespace PlatformLib

// The time stamp of the latest game start or table restart (main thread).
extern Qv::s64 gTimeStampForStartOrRestartGame;

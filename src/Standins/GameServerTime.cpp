#include "Standins/GameServerTime.h"

#include <atomic>

#include "base/bigtime.h"

Qv::s64 gTimeStampForStartOrRestartGame = 0;

namespace PlatformLib {

namespace {
std::atomic<GameServerTime::Clock> s_clock{nullptr};
}

GameServerTime* GameServerTime::Get()
{
    static GameServerTime service;
    return &service;
}

Qv::s64 GameServerTime::GetTimeStamp(bool plain) const
{
    Qv::s64 now;
    if (Clock clock = s_clock.load()) {
        now = clock();
    } else {
        Qv::BigTime time;
        time.setToUtcTime();
        now = time.getValue();
    }
    return plain || IsSynchronised() ? now : -now;
}

void GameServerTime::SetClock(Clock clock)
{
    s_clock.store(clock);
}

} // namespace PlatformLib

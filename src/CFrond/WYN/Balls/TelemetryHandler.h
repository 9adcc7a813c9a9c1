#pragma once
// The process-wide hub of two table events for listeners outside the table
// logic (the metric listeners, the meta-game): a ball the stuck-ball barrier
// had to free (with its position) and the end of a ball-out that used no
// extra ball. It lives from its first Get to the end of the process, so a
// subscriber outlives every table; the events fire on the thread that runs
// the table's logic.
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Singleton.h"
#include "base/vector.h"

class TelemetryHandler : public PlatformLib::Singleton<TelemetryHandler> {
public:
    PlatformLib::Event<void(Qv::Vector3_float)> ballSearch;
    PlatformLib::Event<void()> ballOut;

private:
    friend class PlatformLib::Singleton<TelemetryHandler>;
    TelemetryHandler() = default;
};

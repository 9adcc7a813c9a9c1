#pragma once
// Stand-ins of what the start-up sequence and the start-up pop-ups need of
// the metric and meta-game services until those land: the server parameter
// that lets the player skip the splash, and the process that introduces
// buy-in tokens to the player (recorded; it finishes at once).
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"

namespace PlatformLib {
namespace GameServerTelemetryParameters {
// "LogoSkippable" (bool, true): a tap may end a splash clip.
GameServerBoolParameter& ParameterLogoSkippable();
} // namespace GameServerTelemetryParameters
} // namespace PlatformLib

// Introduces buy-in tokens after the start-up; runs by itself. Recorded as
// "cIntroduceBuyInTokenAtStartUp" when made.
class cIntroduceBuyInTokenAtStartUp : public PlatformLib::Process {
public:
    cIntroduceBuyInTokenAtStartUp();
    // Made so far in this run.
    static inline int s_Created = 0;
};

#pragma once
// Stand-in of what the start-up pop-ups need of the meta-game services until
// it lands: the process that introduces buy-in tokens to the player
// (recorded; it finishes at once). The splash's server parameter
// "LogoSkippable" is the telemetry catalogue's (included here for the
// start-up's users).
#include "Process/PlatformLib/Process.h"
#include "Events/Telemetry/TelemetryCatalogue.h"

// Introduces buy-in tokens after the start-up; runs by itself. Recorded as
// "cIntroduceBuyInTokenAtStartUp" when made.
class cIntroduceBuyInTokenAtStartUp : public PlatformLib::Process {
public:
    cIntroduceBuyInTokenAtStartUp();
    // Made so far in this run.
    static inline int s_Created = 0;
};

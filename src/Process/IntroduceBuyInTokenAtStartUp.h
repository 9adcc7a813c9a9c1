#pragma once
// What the start-up pop-ups need of the meta-game services: the process that
// introduces buy-in tokens to the player. The start-up makes it through
// Create: the meta-game's process once its start-up installed the factory;
// else (programs without the meta-game) this base, which reports itself and
// finishes at once. The splash's server parameter "LogoSkippable" is the
// telemetry catalogue's (included here for the start-up's users).
#include "Process/PlatformLib/Process.h"
#include "Events/Telemetry/TelemetryCatalogue.h"

// Introduces buy-in tokens after the start-up; runs by itself. Recorded as
// "cIntroduceBuyInTokenAtStartUp" when made.
class cIntroduceBuyInTokenAtStartUp : public PlatformLib::Process {
public:
    using Factory = cIntroduceBuyInTokenAtStartUp* (*)();
    // A new process from the installed factory (none: this base); it
    // registers itself with the process manager.
    static cIntroduceBuyInTokenAtStartUp* Create();
    static void SetFactory(Factory factory);

    cIntroduceBuyInTokenAtStartUp();
    // Made so far in this run.
    static inline int s_Created = 0;

protected:
    // The installed process's own start: counted, not recorded.
    struct sInstalled {};
    explicit cIntroduceBuyInTokenAtStartUp(sInstalled);
};

#pragma once
// The submission of the profile's pending scores, as the end of a single
// game starts it: Create makes the service's own form (the scores library
// installs the form that delivers to our game server and the game centre at
// start-up). Without one installed, as in the GUI shell's own tests, no
// submission is made and the scores wait in the profile.
#include "Process/PlatformLib/Process.h"

class cSubmitScoreProcess : public PlatformLib::Process {
public:
    using Maker = PlatformLib::PPtr<PlatformLib::Process> (*)();

    // A new submission, registered: it starts on the next update. Null when
    // no form is installed.
    static PlatformLib::PPtr<PlatformLib::Process> Create();
    // Null: none again.
    static void SetMaker(Maker maker) { s_Maker = maker; }
    static Maker GetMaker() { return s_Maker; }

protected:
    cSubmitScoreProcess() : PlatformLib::Process(Qv::PureString("cSubmitScoreProcess"), true) {}

private:
    static inline Maker s_Maker = nullptr;
};

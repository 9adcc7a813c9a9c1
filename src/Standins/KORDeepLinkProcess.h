#pragma once
// Stand-in of the meta-game's deep-link process until it lands: the one
// process is made on first use (the main menu's root screen makes sure it
// exists) and runs, doing nothing, for the whole run. Making it is recorded
// as the stand-in call "cKORDeepLinkProcess::Start". Main thread only.
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/Singleton.h"

class cKORDeepLinkProcess : public PlatformLib::Process, public PlatformLib::Singleton<cKORDeepLinkProcess> {
public:
    bool OnWork(double dt) override;

private:
    friend class PlatformLib::Singleton<cKORDeepLinkProcess>;
    cKORDeepLinkProcess();
};

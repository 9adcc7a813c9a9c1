#pragma once
// Applies the remove-ads purchase in one frame: from then on every catalogue
// entry, also one a later rescan adds, reports its ads removed. It writes
// nothing: the store's verified entitlement record of the purchase, written
// when it was delivered, brings the flag back at every start; set without a
// purchase it holds for the run only. Callers create it and keep no
// reference. Main thread only; never sets an error.
#include "Process/PlatformLib/Process.h"

class cMEKRemoveAllAdsProcess : public PlatformLib::Process {
public:
    cMEKRemoveAllAdsProcess();

    bool OnWork(double dt) override;
};

#pragma once
// Stand-in of the store's restore of purchases that the menus start until
// the store lands, with its name. It records its start
// (Standins::recordCall) and ends at its first step; nothing is restored.
#include "Process/PlatformLib/Process.h"

class cKORRestorePurchasesProcess : public PlatformLib::Process {
public:
    // Records "cKORRestorePurchasesProcess".
    cKORRestorePurchasesProcess();
};

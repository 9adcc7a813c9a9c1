#pragma once
// The store's restore of purchases as the menus start it. It records its
// start (PlatformLib::ReportCall); the store installs its restore behind it
// (SetFactory), which this process runs and whose error code it takes.
// Without one it ends at its first step; nothing is restored.
#include "TOV_GUI/Screens/StoreFlowProcess.h"

class cKORRestorePurchasesProcess : public cStoreFlowProcess {
public:
    using Factory = PlatformLib::PPtr<PlatformLib::Process> (*)();
    // Null: nothing restored again.
    static void SetFactory(Factory factory);

    // Records "cKORRestorePurchasesProcess".
    cKORRestorePurchasesProcess();
    // The store's restore run by this process (null without a store).
    PlatformLib::Process* GetRestore() const { return m_Flow.Get(); }
};

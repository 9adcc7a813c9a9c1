#pragma once
// The store's restore of purchases as the menus start it. It records its
// start (Standins::recordCall); the store installs its restore behind it
// (SetFactory), which this process runs and whose error code it takes.
// Without one it ends at its first step; nothing is restored.
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"

class cKORRestorePurchasesProcess : public PlatformLib::Process {
public:
    using Factory = PlatformLib::PPtr<PlatformLib::Process> (*)();
    // Null: nothing restored again.
    static void SetFactory(Factory factory);

    // Records "cKORRestorePurchasesProcess".
    cKORRestorePurchasesProcess();
    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;
    // The store's restore run by this process (null without a store).
    PlatformLib::Process* GetRestore() const { return m_Restore.Get(); }

private:
    PlatformLib::PPtr<PlatformLib::Process> m_Restore;
    bool m_Waited = false;
};

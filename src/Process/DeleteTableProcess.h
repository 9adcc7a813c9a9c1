#pragma once
// Deleting a downloaded table after the player confirms it: the menus call
// Create with the active table and keep no reference. The store installs the
// deletion (the question, the removal of the table's package from the
// download folder, the rescan) behind Create at start-up; until then (and in
// tests of the screens) Create records the call ("cDeleteTableProcess
// <table>") and gives a process that ends at its first step.
#include "Process/PlatformLib/Process.h"

class cDeleteTableProcess : public PlatformLib::Process {
public:
    using Factory = cDeleteTableProcess* (*)(int tableContextId);

    // Never null; the process is registered and starts on the next frame.
    static cDeleteTableProcess* Create(int tableContextId);
    // The implementation behind Create (null: the recording default again).
    static void SetFactory(Factory factory);

    int GetTableId() const { return m_TableContextId; }

protected:
    explicit cDeleteTableProcess(int tableContextId);

    int m_TableContextId;
};

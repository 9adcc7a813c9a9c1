#pragma once
// Updating a downloaded table: the menus call Create with the active table
// and keep no reference. The store installs the update (the table's newest
// package fetched again, then the packages rescanned) behind Create at
// start-up; until then (and in tests of the screens) Create records the call
// ("cKORUpdateTableProcess <table>") and gives a process that ends at its
// first step.
#include "Process/PlatformLib/Process.h"

class cKORUpdateTableProcess : public PlatformLib::Process {
public:
    using Factory = cKORUpdateTableProcess* (*)(int tableContextId);

    // Never null; the process is registered and starts on the next frame.
    static cKORUpdateTableProcess* Create(int tableContextId);
    // The implementation behind Create (null: the recording default again).
    static void SetFactory(Factory factory);

    int GetTableId() const { return m_TableContextId; }

protected:
    explicit cKORUpdateTableProcess(int tableContextId);

    int m_TableContextId;
};

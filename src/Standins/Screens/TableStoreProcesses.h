#pragma once
// Stand-ins of the store's table processes the table screen and the menus
// start until the store lands, with their names: updating a downloaded
// table (downloading it again), deleting it after the player confirms, and
// restoring the store purchases. Each records its start
// (Standins::recordCall) with its table and ends at its first step; nothing
// is downloaded, deleted or restored.
#include "Process/PlatformLib/Process.h"

class cKORUpdateTableProcess : public PlatformLib::Process {
public:
    // Records "cKORUpdateTableProcess <table>".
    explicit cKORUpdateTableProcess(int tableId);
    int GetTableId() const { return m_TableId; }

private:
    int m_TableId;
};

class cDeleteTableProcess : public PlatformLib::Process {
public:
    // Records "cDeleteTableProcess <table>".
    explicit cDeleteTableProcess(int tableId);
    int GetTableId() const { return m_TableId; }

private:
    int m_TableId;
};

class cKORRestorePurchasesProcess : public PlatformLib::Process {
public:
    // Records "cKORRestorePurchasesProcess".
    cKORRestorePurchasesProcess();
};

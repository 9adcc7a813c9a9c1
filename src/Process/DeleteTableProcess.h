#pragma once
// Deleting a downloaded table after the player confirms it: the menus call
// Create with the active table and keep no reference. The store installs the
// deletion (the question, the removal of the table's package from the
// download folder, the rescan) behind Create at start-up; until then Create
// records "cDeleteTableProcess <table>".
#include "Process/InstallableTableProcess.h"

class cDeleteTableProcess : public tInstallableTableProcess<cDeleteTableProcess> {
public:
    static constexpr const char* kName = "cDeleteTableProcess";

protected:
    explicit cDeleteTableProcess(int tableContextId) : tInstallableTableProcess(tableContextId) {}
};

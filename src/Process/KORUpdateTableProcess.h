#pragma once
// Updating a downloaded table: the menus call Create with the active table
// and keep no reference. The store installs the update (the table's newest
// package fetched again, then the packages rescanned) behind Create at
// start-up; until then Create records "cKORUpdateTableProcess <table>".
#include "Process/InstallableTableProcess.h"

class cKORUpdateTableProcess : public tInstallableTableProcess<cKORUpdateTableProcess> {
public:
    static constexpr const char* kName = "cKORUpdateTableProcess";

protected:
    explicit cKORUpdateTableProcess(int tableContextId) : tInstallableTableProcess(tableContextId) {}
};

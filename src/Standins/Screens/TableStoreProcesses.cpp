/*
 * Constructing the process reports its name as a call, before any step of it runs.
 */
#include "Standins/Screens/TableStoreProcesses.h"

#include "Standins/StandinCalls.h"

cKORRestorePurchasesProcess::cKORRestorePurchasesProcess()
    : PlatformLib::Process(Qv::PureString("cKORRestorePurchasesProcess"), true)
{
    Standins::recordCall(Qv::PureString("cKORRestorePurchasesProcess"));
}

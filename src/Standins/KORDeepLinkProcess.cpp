/*
 * Records the process's creation from its constructor; its step does no work and returns false
 * each time.
 */
#include "Standins/KORDeepLinkProcess.h"

#include "Standins/StandinCalls.h"

cKORDeepLinkProcess::cKORDeepLinkProcess() : PlatformLib::Process(Qv::PureString("cKORDeepLinkProcess"), true)
{
    Standins::recordCall(Qv::PureString("cKORDeepLinkProcess::Start"));
}

bool cKORDeepLinkProcess::OnWork(double) { return false; }

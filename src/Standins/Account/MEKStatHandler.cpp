/*
 * Counts the UpdateFBInfo calls in a file-local counter and records each by name; the reset clears
 * only the count.
 */
#include "Standins/Account/MEKStatHandler.h"

#include "Standins/StandinCalls.h"

namespace {
int s_updateFBInfoCount = 0;
}

void cMEKStatHandler::UpdateFBInfo()
{
    ++s_updateFBInfoCount;
    Standins::recordCall(Qv::PureString("cMEKStatHandler::UpdateFBInfo"));
}

int cMEKStatHandler::GetUpdateFBInfoCount()
{
    return s_updateFBInfoCount;
}

void cMEKStatHandler::ResetForTest()
{
    s_updateFBInfoCount = 0;
}

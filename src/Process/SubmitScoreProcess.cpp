/*
 * Delegates creation to the installed maker, or returns null without one.
 */
#include "Process/SubmitScoreProcess.h"

PlatformLib::PPtr<PlatformLib::Process> cSubmitScoreProcess::Create()
{
    if (!s_Maker)
        return PlatformLib::PPtr<PlatformLib::Process>();
    return s_Maker();
}

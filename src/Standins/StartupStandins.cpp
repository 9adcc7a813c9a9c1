/*
 * Each construction raises the run-wide count s_Created and records the process's name as a call.
 */
#include "Standins/StartupStandins.h"

#include "Standins/StandinCalls.h"

cIntroduceBuyInTokenAtStartUp::cIntroduceBuyInTokenAtStartUp()
    : PlatformLib::Process(Qv::PureString("cIntroduceBuyInTokenAtStartUp"), true)
{
    ++s_Created;
    Standins::recordCall(Qv::PureString("cIntroduceBuyInTokenAtStartUp"));
}

/*
 * A process whose work step never reports that it is done.
 */
#include "Process/QPSkillzGameProcess.h"

cQPSkillzGameProcess::cQPSkillzGameProcess() : PlatformLib::Process(Qv::PureString("cSkillzGameProcess"), true) {}

bool cQPSkillzGameProcess::OnWork(double)
{
    // Never done by itself.
    return false;
}

/*
 * A process that does no work and never reports itself finished.
 */
#include "Process/Store/KORSpecialSaleProcess.h"

cKORSpecialSaleProcess::cKORSpecialSaleProcess() : PlatformLib::Process(Qv::PureString("cKORSpecialSaleProcess"), true)
{
}

bool cKORSpecialSaleProcess::OnWork(double)
{
    return false;
}

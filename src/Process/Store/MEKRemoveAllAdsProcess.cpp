#include "Process/Store/MEKRemoveAllAdsProcess.h"

#include "cross_promotion_gates.h"

cMEKRemoveAllAdsProcess::cMEKRemoveAllAdsProcess()
    : PlatformLib::Process(Qv::PureString("cMEKRemoveAllAdsProcess"), true)
{
}

bool cMEKRemoveAllAdsProcess::OnWork(double)
{
    // The catalogue keeps the ads-removed flag once for all its entries.
    TableCatalogue::adsRemoved = true;
    return true;
}

#include "Process/PlatformLib/Net/ResolveAddressJob.h"

namespace PlatformLib {

ResolveAddressJob::ResolveAddressJob(const Qv::PureString& address, const CompletionDelegate& onDone)
    : Job("ResolveAddress", "ResolveAddress", onDone), m_Address(address)
{
    SetRunInPlace(false);
}

void ResolveAddressJob::OnRun()
{
    const int result = SocketBase::ResolveAddress(m_Address, m_Addresses);
    if (result != 0)
        SetError(result);
}

bool ResolveAddressJob::FindFirstAddressByType(eAddressType type, IPNetworkAddress& out) const
{
    for (const IPNetworkAddress& address : m_Addresses) {
        if (address.GetType() == type) {
            out = address;
            return true;
        }
    }
    return false;
}

} // namespace PlatformLib

/*
 * Runs one address lookup as a job: OnRun fills m_Addresses through the overridable Resolve and
 * turns a nonzero result into the job's error.
 */
#include "Process/PlatformLib/Net/ResolveAddressJob.h"

namespace PlatformLib {

ResolveAddressJob::ResolveAddressJob(const Qv::PureString& address, const CompletionDelegate& onDone)
    : Job("ResolveAddress", "ResolveAddress", onDone), m_Address(address)
{
    SetRunInPlace(false);
}

void ResolveAddressJob::OnRun()
{
    const int result = Resolve(m_Address, m_Addresses);
    if (result != 0)
        SetError(result);
}

int ResolveAddressJob::Resolve(const Qv::PureString& address, Qv::DynamicArray<IPNetworkAddress>& out)
{
    return SocketBase::ResolveAddress(address, out);
}

// The resolver's order decides among several addresses of one family; without a match, out keeps
// its old value.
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

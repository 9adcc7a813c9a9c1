#pragma once
// Resolves a "host:port" text on the worker thread of the queue
// "ResolveAddress"; the completion comes on the main thread.
#include "Process/PlatformLib/Job.h"
#include "Process/PlatformLib/Net/Socket.h"
#include "base/dynamicarray.h"
#include "base/qvstring.h"

namespace PlatformLib {

class ResolveAddressJob : public Job {
public:
    explicit ResolveAddressJob(const Qv::PureString& address,
                               const CompletionDelegate& onDone = CompletionDelegate());

    // Runs on the worker thread and touches only this job's fields.
    void OnRun() override;

    // Copies the first address of the family; false when there is none.
    bool FindFirstAddressByType(eAddressType type, IPNetworkAddress& out) const;

    const Qv::String& GetAddressText() const { return m_Address; }
    const Qv::DynamicArray<IPNetworkAddress>& GetAddresses() const { return m_Addresses; }

protected:
    // The resolution itself: SocketBase::ResolveAddress (tests answer with
    // their own lists instead of asking the system).
    virtual int Resolve(const Qv::PureString& address, Qv::DynamicArray<IPNetworkAddress>& out);

private:
    Qv::String m_Address;
    Qv::DynamicArray<IPNetworkAddress> m_Addresses;
};

} // namespace PlatformLib

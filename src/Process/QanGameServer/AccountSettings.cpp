#include "Process/QanGameServer/AccountSettings.h"

namespace {

Qv::String& ProbeAddress()
{
    static Qv::String* address = new Qv::String();
    return *address;
}

} // namespace

const Qv::String& AccountSettings::GetProbeAddress()
{
    return ProbeAddress();
}

void AccountSettings::SetProbeAddress(const Qv::PureString& address)
{
    ProbeAddress() = address;
}

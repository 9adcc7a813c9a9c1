#include "Process/QanGameServer/AccountSettings.h"

#include <cstdlib>

namespace {

Qv::String& ProbeAddress()
{
    // The setting ZORUZOZ_INTERNET_PROBE gives the first value.
    static Qv::String* address = [] {
        const char* setting = std::getenv("ZORUZOZ_INTERNET_PROBE");
        return new Qv::String(Qv::PureString(setting ? setting : ""));
    }();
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

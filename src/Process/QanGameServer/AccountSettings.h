#pragma once
// Settings of the account and online-operation services.
#include "base/purestring.h"
#include "base/qvstring.h"

namespace AccountSettings {

// The "host:port" the internet check connects to, first from the setting
// ZORUZOZ_INTERNET_PROBE. Empty (the default): no
// probe runs and the device counts as offline, so a plain run never signs in.
const Qv::String& GetProbeAddress();
void SetProbeAddress(const Qv::PureString& address);

} // namespace AccountSettings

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

// The password that goes with the device's id when the player signs in with
// the device's identity, first from the setting ZORUZOZ_DEVICE_PASSWORD,
// else the game server's device-account password. A secret: never logged.
const Qv::String& GetDevicePassword();
void SetDevicePassword(const Qv::PureString& password);

// The game server's "host:port": the address set for the run when there is
// one (the client settings file's), else the remote data's.
Qv::String GetGameServerAddress();
// Empty goes back to the remote data's address.
void SetGameServerAddress(const Qv::PureString& address);

} // namespace AccountSettings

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
// the device's identity: the setting ZORUZOZ_DEVICE_PASSWORD when it is set,
// else the device's own secret, drawn once and kept in the private file
// "device_secret" of the data folder (the id is no secret: it must not be
// enough to sign in as the player). A secret: never logged nor shown.
const Qv::String& GetDevicePassword();
// Empty goes back to the device's own secret.
void SetDevicePassword(const Qv::PureString& password);

// The game server's "host:port": the address set for the run when there is
// one (the client settings file's), else the remote data's.
Qv::String GetGameServerAddress();
// Empty goes back to the remote data's address.
void SetGameServerAddress(const Qv::PureString& address);

} // namespace AccountSettings

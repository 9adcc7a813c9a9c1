#pragma once
// The client settings file a game server writes for its clients
// ("client.cfg", engine configuration text): where the game server is, the
// CA that issued its certificate (relative to the file), the internet
// check's address, the error-report form, the network type to assume and the
// newest title configuration's address. Each valid key sets its setting for
// the run; a missing file or an invalid value gives one log line naming the
// file (and the key, never the value) and changes nothing else, so the run
// goes on with what it has. An unusable "GameServer" leaves every other key
// of the file unused too (they describe that server).
#include "base/purestring.h"

namespace AccountSettings {

// Applies the file's keys; false when the file cannot be read or parsed, or
// when a key's value was refused.
bool ApplyClientSettingsFile(const Qv::PureString& path);

// Whether text is "host:port" with a non-empty host (an IPv6 host in
// brackets) and a port from 1 to 65535.
bool IsHostPort(const Qv::PureString& text);

} // namespace AccountSettings

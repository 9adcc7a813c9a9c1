#pragma once
// Settings of the network layer. Each starts as its built-in value and may be
// replaced by the application from its configuration; setters refuse text
// they cannot take and keep the value they had.
//
// The channel key encrypts the game-server channels of type "AES". It is a
// secret: nothing logs or prints it.
#include "Process/PlatformLib/ProtectedBuffer.h"
#include "base/purestring.h"
#include "base/qvstring.h"

namespace PlatformLib {

// The current channel key (always valid).
Key128Bit GetChannelKey();
// Takes the key from exactly 32 hexadecimal digits; other text is refused
// (false) and the key stays as it was.
bool SetChannelKeyFromText(const Qv::PureString& hexDigits);
// Back to the built-in key.
void ResetChannelKey();

// The certificate authority file (PEM) that TLS connections trust besides
// the system's trust store; empty for none. Peer verification is always on:
// this only adds to what is trusted (a local test server's CA). A file that
// cannot be read is reported when a connection is set up and then ignored.
Qv::String GetCAFile();
void SetCAFile(const Qv::PureString& path);

} // namespace PlatformLib

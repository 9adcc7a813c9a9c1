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

// The platform id this client gives the game server (an eGSPlatform value,
// 5 "iOS" unless the application sets another).
int GetPlatformIdSetting();
// Takes an id of the platform table (0 to 11); others are refused (false).
bool SetPlatformIdSetting(int id);
// The time limit of one HTTP request, in seconds (30 unless set).
double GetHttpTimeLimit();
// Takes a positive, finite number of seconds; others are refused.
bool SetHttpTimeLimit(double seconds);
// The largest HTTP reply body a request keeps, in bytes (16 MiB unless set);
// a larger reply fails the request.
long long GetHttpBodyLimit();
// Takes 1 byte to 1 GiB; others are refused.
bool SetHttpBodyLimit(long long bytes);

// The largest reply a game-server transaction assembles from stream pieces,
// in bytes (16 MiB unless set); a stream announcing more fails the
// transaction before any room is made for it.
long long GetGameServerStreamLimit();
// Takes 1 byte to 1 GiB; others are refused.
bool SetGameServerStreamLimit(long long bytes);

// The current channel key (always valid).
Key128Bit GetChannelKey();
// Takes the key from exactly 32 hexadecimal digits; other text is refused
// (false) and the key stays as it was.
bool SetChannelKeyFromText(const Qv::PureString& hexDigits);
// Back to the built-in key.
void ResetChannelKey();

// The key that encrypts the user's storage slots before they are uploaded and
// decrypts them when read back. The same for every user, so that slots
// stored by earlier clients stay readable. A secret like the channel key.
Key128Bit GetUserStorageKey();
// Exactly 32 hexadecimal digits; other text is refused and the key stays.
bool SetUserStorageKeyFromText(const Qv::PureString& hexDigits);
void ResetUserStorageKey();

// The certificate authority file (PEM) that TLS connections trust besides
// the system's trust store; empty for none. Peer verification is always on:
// this only adds to what is trusted (a local test server's CA). A file that
// cannot be read is reported when a connection is set up and then ignored.
Qv::String GetCAFile();
void SetCAFile(const Qv::PureString& path);

// The host of the error-report form, an https address such as
// "https://reports.example.org" (empty unless set: no reports are sent).
Qv::String GetErrorReportHost();
void SetErrorReportHost(const Qv::PureString& host);
// The form's address, "<host>/error_postback/error.php"; empty when no host
// is set or the host is not an https address (reports then count as failed).
Qv::String GetErrorReportURL();

// The origin ("https://host:port", the scheme in lower case) of our game
// server's web side, which serves the error-report form, the title
// configurations, the download mirrors and the table-file server: that of
// the error-report host. Empty while none is set or it is not a
// well-formed https address.
Qv::String GetGameServerWebOrigin();
// A server address of a list (the remote data's table-file servers, the
// download configuration's mirrors) as the URL to use: an https address
// whose scheme may have any case (written back in lower case) and whose
// host and port are well formed, or a path ("/...") on the game server's
// web side (GetGameServerWebOrigin). False for anything else, and for a
// path while no web side is known.
bool ResolveServerAddress(const Qv::PureString& entry, Qv::String& url);
// Whether the entry can be taken into such a list: a well-formed https
// address or a path.
bool IsServerAddressEntry(const Qv::PureString& entry);

// Whether register and sign-in requests, which carry account credentials,
// may go over links without encryption (connection types 0 and 1). Off
// unless set.
bool GetCredentialsOnUnencryptedLinks();
void SetCredentialsOnUnencryptedLinks(bool allowed);

} // namespace PlatformLib

#pragma once
// The stable identifier of this installation: a random UUID kept in a file of
// the program's data folder, where a phone keeps it in its keychain. It serves
// as a sign-in identity, so the file is private to the user (mode 0600) and
// the identifier is never logged.
#include "base/qvstring.h"

namespace Qv {

// The file's name inside the data folder.
extern const char* const deviceIdFileName;

// A new random (version 4) UUID in its upper-case 8-4-4-4-12 text form, from
// the kernel's random source.
String makeUuidText();

// True for 36 characters: hexadecimal digits with '-' at 8, 13, 18 and 23.
bool isUuidText(const PureString& text);

// Reads the identifier stored in the folder. A missing, unreadable or damaged
// file, or one that is not a private regular file of this user (any group or
// other permission, another owner, a link), is replaced by a new identifier.
// True with the stored text; false when nothing could be stored, text then
// holding a new identifier that lasts only as long as the caller keeps it.
bool loadOrCreateDeviceId(const PureString& folder, String& text);

// The device's own secret, drawn once (a random UUID) and kept like the
// identifier in a private file of its own: the password of the account the
// device signs in with. Never logged.
extern const char* const deviceSecretFileName;
bool loadOrCreateDeviceSecret(const PureString& folder, String& text);

} // namespace Qv

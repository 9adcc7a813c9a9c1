#pragma once
// The key of encrypted save files: a setting of this layer. It starts as the
// built-in key, with which every existing encrypted file was written, so
// those stay readable; the application shell may set another from its
// configuration. The key is secret: nothing logs or prints it.
#include "base/purestring.h"
#include "base/qvtypes.h"

namespace Qv {

// The current file key (16 bytes).
void getFileKey(u8 key[16]);
// Replaces the file key.
void setFileKey(const u8 key[16]);
// Takes the key from exactly 32 hexadecimal digits; other text is refused
// (false) and the key stays as it was.
bool setFileKeyFromText(const PureString& hexDigits);
// Back to the built-in key.
void resetFileKey();

} // namespace Qv

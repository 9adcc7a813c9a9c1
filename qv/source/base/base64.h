#pragma once
// Base64 with the RFC 4648 alphabet (A-Z a-z 0-9 + /). Decoding stops at the end
// or the first '=' and skips characters outside the alphabet; a final group of a
// single character is a fatal stop (callers decoding outside text should check
// that the number of alphabet characters modulo 4 is not 1).
#include "base/qvstring.h"

namespace Qv {

// Number of bytes the text decodes to.
s32 getBase64DecodedLength(const PureString& text);

// Decodes into out (sized by getBase64DecodedLength); returns the bytes written.
s32 getBase64Decoded(void* out, const PureString& text);

// Encodes count bytes; a CR LF goes before each group of four output characters
// once lineLength characters have been written on the line. No input gives the
// null string.
String getBase64Encoded(const void* bytes, s32 count, s32 lineLength);

} // namespace Qv

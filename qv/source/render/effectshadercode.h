#pragma once
// Cutting one pass's GLSL text out of an effect's shader code.
//
// The shader code holds text shared by every shader and sections:
//   // QVBEGIN mainVS
//   ...the text of the section "mainVS"...
//   // QVEND
// A pass's shader is all text outside sections plus the sections named by
// its function. "#line" lines and empty lines are dropped; every output line
// ends with one line feed.
//
// The engine's shaders write constructors with precision type names
// ("color4_t(...)" for "lowp vec4(...)"), which strict GLSL ES compilers
// reject in constructor position; the precision rewrite turns the known
// forms into plain GLSL types.
#include "base/purestring.h"

namespace Qv {

class String;

// Copies the lines of the code that belong to the section (with
// onlySection, only the section's own lines) into out, rewritten when asked.
// Lines may be of any length.
void filterShaderCode(PureString code, PureString section, bool onlySection, bool rewritePrecision, String& out);

// Rewrites one line in place (sweeps over the replacement pairs until
// nothing changes); the line never grows. Returns the new length.
s32 rewritePrecisionTypes(char* line, s32 length);

// The replacement pairs, in the order they are tried.
s32 getPrecisionRewriteCount();
PureString getPrecisionRewriteSource(s32 i);
PureString getPrecisionRewriteReplacement(s32 i);

} // namespace Qv

#pragma once
// The order of loading lists of loaded files: by directory part, then extension,
// then the rest of the name.
#include "base/purestring.h"

namespace Qv {

// -1, 0 or 1: the directory parts (before the last '/' or '\') decide first,
// then the extensions (from the last '.'), then the names before the dots, each
// in the order of PureString::compare.
s32 directoryExtensionFilenameCompare(ConstString a, ConstString b);

} // namespace Qv

#pragma once
// Raising the process's soft limit of open files.
//
// The file system keeps up to 1024 pooled file streams open at once, and the
// process also holds the standard streams, sockets and audio devices. Linux
// usually starts processes with a soft limit of 1024 descriptors, so without
// raising it a must-succeed open could fail with EMFILE before the pool is
// exhausted. Start-up calls this once, before any file is opened.
#include "base/qvtypes.h"

namespace Qv {

// Raises the soft limit of open files (RLIMIT_NOFILE) toward the hard limit,
// never above `ceiling` (0 means up to the hard limit itself). Never lowers
// an existing soft limit. Returns the soft limit in force afterwards, or -1
// when the limit could not be read.
s64 raiseOpenFileLimit(s64 ceiling = 0);

} // namespace Qv

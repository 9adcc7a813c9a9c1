#pragma once
// The absolute path of the running program.
//
// Relative file names resolve against the directory of the program path. A
// bare or relative argv[0] would make that depend on the working directory,
// so the process entry passes the path the kernel reports instead.

namespace Qv {

// The absolute, NUL-terminated path of the executable, read once from
// /proc/self/exe. When that link cannot be read, the absolute form of
// `fallback` (usually argv[0]) is used, and failing that `fallback` itself
// (an empty text for null). The text lives until the process ends.
const char* getExecutablePath(const char* fallback = nullptr);

} // namespace Qv

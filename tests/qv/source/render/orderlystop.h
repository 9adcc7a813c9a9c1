#pragma once
// Damaged texture files are tried in a child process whose fatal-stop hook
// exits with a known code: the child ends in order when it exits normally or
// through that hook, never by a crash or a sanitizer report.
#include <sys/wait.h>
#include <unistd.h>

namespace texturetest {

inline constexpr int kStopCode = 77;

// The child's fatal-stop hook.
inline void stopHook() { _exit(kStopCode); }

// The exit predicate for EXPECT_EXIT.
inline bool endedInOrder(int status)
{
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == kStopCode);
}

} // namespace texturetest

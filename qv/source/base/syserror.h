#pragma once
// The orderly fatal stop of must-succeed operations, the error record of may-fail
// system operations, and the byte order of the engine's target platforms.
#include "base/qvtypes.h"

namespace Qv {

// Ends the whole process in an orderly way: runs the stop hook (if any), writes
// "fatal stop" and the reason (when given) to standard error and aborts.
// Reachable from any thread; never returns.
[[noreturn]] void fatalStop(const char* reason = nullptr);

// Stops when the condition does not hold.
inline void fatalUnless(bool condition, const char* reason = nullptr)
{
    if (!condition)
        fatalStop(reason);
}

// While one lives on a thread, a fatal stop of that thread does not end the
// process: fatalStop throws a StoppedUnderTrap instead, which the trap's
// owner catches around a trial of outside content (a downloaded table's
// member read into a throwaway object). Whatever the trial built may be
// left half made; only its destructors run. Traps nest.
class FatalStopTrap {
public:
    FatalStopTrap();
    ~FatalStopTrap();
    FatalStopTrap(const FatalStopTrap&) = delete;
    FatalStopTrap& operator=(const FatalStopTrap&) = delete;
    // Whether a trap lives on the calling thread.
    static bool isArmed();
};

// What a fatal stop under a trap throws: the reason it was given and the
// file the trapped thread was reading then (see TrappedFileScope), each cut
// to fit and empty when none.
struct StoppedUnderTrap {
    char reason[256];
    char file[256];
};

// While one lives, the thread reads the file (a path, not owned: it must
// outlive the scope): a trapped stop meanwhile names it. Scopes nest; the
// innermost names the file.
class TrappedFileScope {
public:
    TrappedFileScope(const char* path, s32 length);
    ~TrappedFileScope();
    TrappedFileScope(const TrappedFileScope&) = delete;
    TrappedFileScope& operator=(const TrappedFileScope&) = delete;

private:
    const char* m_previousPath;
    s32 m_previousLength;
};

// Called once by fatalStop before the process ends (for example to flush the
// engine's buffered standard streams). Null removes the hook.
using FatalStopHook = void (*)();
void setFatalStopHook(FatalStopHook hook);

class SysError {
public:
    enum Kind : s32 {
        None = 0,
        EndOfData = 1,
        System = 2,
        FileNotFound = 3,
        ChecksumMismatch = 4,
    };

    constexpr SysError() = default;
    constexpr SysError(s32 kind, s32 number) : m_kind(kind), m_number(number) {}

    // Kind 3 for ENOENT, kind 2 for any other non-zero number, kind 0 for zero;
    // the number is stored in every case. Without an argument the current errno is taken.
    void setFromErrno();
    void setFromErrno(s32 number);

    void set(s32 kind, s32 number = 0)
    {
        m_kind = kind;
        m_number = number;
    }
    void clear() { set(None, 0); }

    s32 getKind() const { return m_kind; }
    s32 getNumber() const { return m_number; }
    bool isError() const { return m_kind != None; }

    s32 m_kind = None;
    s32 m_number = 0;
};

// Target platforms are numbered 1 to 10.
using QvPlatform = s32;

// Platforms 1, 2 and 9 are big-endian, 3 to 8 and 10 little-endian; any other
// number is fatal.
bool isLittleEndian(QvPlatform platform);

} // namespace Qv

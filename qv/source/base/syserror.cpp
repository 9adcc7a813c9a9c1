/*
 * Ends the process on a fatal stop, or throws to the trap's owner when the calling thread has a
 * trap armed. Trap depth and the file being read are kept per thread, so one thread's trap never
 * shields another. The stop hook and the stopping flag are shared by all threads and therefore
 * atomic.
 */
#include "base/syserror.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace Qv {

namespace {

std::atomic<FatalStopHook> g_fatalStopHook{nullptr};
std::atomic<bool> g_stopping{false};

// Continues after a partial write; an error or a zero count drops the rest.
void writeStderr(const char* text)
{
    std::size_t n = std::strlen(text);
    while (n > 0) {
        const ssize_t w = ::write(2, text, n);
        if (w <= 0)
            return;
        text += w;
        n -= static_cast<std::size_t>(w);
    }
}

thread_local int t_trapDepth = 0;
thread_local const char* t_trappedPath = nullptr;
thread_local s32 t_trappedPathLength = 0;

} // namespace

TrappedFileScope::TrappedFileScope(const char* path, s32 length)
    : m_previousPath(t_trappedPath), m_previousLength(t_trappedPathLength)
{
    // A null path hides the outer scope's file, so a stop in here names none.
    t_trappedPath = path;
    t_trappedPathLength = path && length > 0 ? length : 0;
}

TrappedFileScope::~TrappedFileScope()
{
    // Scopes must end in reverse order of creation, since each puts back what it found.
    t_trappedPath = m_previousPath;
    t_trappedPathLength = m_previousLength;
}

FatalStopTrap::FatalStopTrap()
{
    ++t_trapDepth;
}

FatalStopTrap::~FatalStopTrap()
{
    --t_trapDepth;
}

bool FatalStopTrap::isArmed()
{
    return t_trapDepth > 0;
}

void setFatalStopHook(FatalStopHook hook)
{
    g_fatalStopHook.store(hook);
}

void fatalStop(const char* reason)
{
    if (t_trapDepth > 0) {
        // Zero-filled, and both copies leave the last byte alone, so the cut texts stay
        // NUL-terminated.
        StoppedUnderTrap stopped{};
        if (reason)
            std::strncpy(stopped.reason, reason, sizeof stopped.reason - 1);
        if (t_trappedPath) {
            const std::size_t n = std::min(std::size_t(t_trappedPathLength), sizeof stopped.file - 1);
            std::memcpy(stopped.file, t_trappedPath, n);
        }
        throw stopped;
    }
    // Only the first thread runs the hook; a stop from inside the hook, or from
    // another thread meanwhile, goes straight to the end.
    const bool first = !g_stopping.exchange(true);
    if (first) {
        if (FatalStopHook hook = g_fatalStopHook.load())
            hook();
    }
    // Abort does not flush stdio buffers.
    std::fflush(stdout);
    writeStderr("fatal stop");
    if (reason && *reason) {
        writeStderr(": ");
        writeStderr(reason);
    }
    writeStderr("\n");
    std::abort();
}

void SysError::setFromErrno()
{
    setFromErrno(errno);
}

void SysError::setFromErrno(s32 number)
{
    m_number = number;
    if (number == 0)
        m_kind = None;
    else if (number == ENOENT)
        m_kind = FileNotFound;
    else
        m_kind = System;
}

bool isLittleEndian(QvPlatform platform)
{
    if (platform < 1 || platform > 10)
        fatalStop("isLittleEndian: unknown platform");
    // Bit platform - 1 is set for little-endian: 0x2FC has bits 2 to 7 and 9, so platform 3 tests
    // bit 2 and gives true.
    return ((0x2FCu >> (platform - 1)) & 1u) != 0;
}

} // namespace Qv

#include "base/syserror.h"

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

} // namespace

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
        StoppedUnderTrap stopped{};
        if (reason)
            std::strncpy(stopped.reason, reason, sizeof stopped.reason - 1);
        throw stopped;
    }
    // Only the first thread runs the hook; a stop from inside the hook, or from
    // another thread meanwhile, goes straight to the end.
    const bool first = !g_stopping.exchange(true);
    if (first) {
        if (FatalStopHook hook = g_fatalStopHook.load())
            hook();
    }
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
    return ((0x2FCu >> (platform - 1)) & 1u) != 0;
}

} // namespace Qv

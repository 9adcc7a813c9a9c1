/*
 * Forks children that run a test body and report to the parent over a pipe: first the byte 'S',
 * then the frame count as a raw int. Fork hands the write end to the child's Run and keeps the
 * read end in the returned object. WaitStarted has to come before WaitEnded, because both take the
 * next bytes of the same stream. Reap collects the wait status once and keeps it for later calls;
 * KillNow and the destructor go through it too.
 */
#include "support/killtrial.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace zztest {

namespace {

void WriteAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    // A write may take fewer bytes than asked, so the rest is sent in further rounds.
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ::_exit(90);
        bytes += n;
        size -= size_t(n);
    }
}

} // namespace

void KillTrialChild::Run::Started()
{
    const char byte = 'S';
    WriteAll(m_Report, &byte, 1);
}

void KillTrialChild::Run::Frame(int frame)
{
    // Frame numbers start at 0, so NoFrameKill (-1) does not match any that Frames passes. With 3,
    // steps 0, 1 and 2 have run and step 3 has not. SIGKILL cannot be caught, so no handler or
    // destructor runs.
    if (frame == m_KillAfterFrame)
        ::raise(SIGKILL);
}

int KillTrialChild::Run::Frames(const std::function<void()>& step, const std::function<bool()>& done, int limit)
{
    int frame = 0;
    // The condition is asked before each step, so a run that is already done returns 0. At the
    // limit it is not asked again.
    for (; frame < limit && !done(); ++frame) {
        Frame(frame);
        step();
    }
    return frame;
}

void KillTrialChild::Run::End(int frames)
{
    WriteAll(m_Report, &frames, sizeof frames);
    // pause returns after a handled signal, hence the loop.
    while (m_HoldAtEnd)
        ::pause();
    ::_exit(0);
}

void KillTrialChild::Run::Fail(int code)
{
    ::_exit(code == 0 ? 1 : code);
}

KillTrialChild KillTrialChild::Fork(int killAfterFrame, bool holdAtEnd, const std::function<void(Run&)>& body)
{
    int fds[2] = {-1, -1};
    if (::pipe(fds) != 0)
        return KillTrialChild(-1, -1);
    // Stdio output still buffered here would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Run run;
        run.m_KillAfterFrame = killAfterFrame;
        run.m_HoldAtEnd = holdAtEnd;
        run.m_Report = fds[1];
        body(run);
        ::_exit(91); // the body did not end its run
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return KillTrialChild(-1, -1);
    }
    return KillTrialChild(pid, fds[0]);
}

KillTrialChild KillTrialChild::ForkNextStart(const std::function<int()>& body)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    // Without a pipe both waits return false at once. Only the low eight bits of the body's result
    // reach the parent: 256 arrives as 0.
    return KillTrialChild(pid, -1);
}

KillTrialChild::KillTrialChild(KillTrialChild&& other) noexcept
    : m_Pid(other.m_Pid), m_Report(other.m_Report), m_Status(other.m_Status), m_Reaped(other.m_Reaped)
{
    // The emptied source must neither kill the child nor close the pipe when it is destroyed.
    other.m_Pid = -1;
    other.m_Report = -1;
}

KillTrialChild::~KillTrialChild()
{
    if (m_Pid > 0 && !m_Reaped)
        KillNow();
    if (m_Report >= 0)
        ::close(m_Report);
}

bool KillTrialChild::ReadBytes(void* data, size_t size, std::chrono::milliseconds limit)
{
    if (m_Report < 0)
        return false;
    char* bytes = static_cast<char*>(data);
    // One fixed deadline covers all rounds, so interrupted polls and partial reads do not extend
    // the limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (size > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{m_Report, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = ::read(m_Report, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means end of file, which can arrive because Fork closed the parent's own copy of
        // the write end.
        if (n <= 0)
            return false; // the child ended first
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

bool KillTrialChild::WaitStarted(std::chrono::milliseconds limit)
{
    char byte = 0;
    return ReadBytes(&byte, 1, limit) && byte == 'S';
}

bool KillTrialChild::WaitEnded(int& frames, std::chrono::milliseconds limit)
{
    return ReadBytes(&frames, sizeof frames, limit);
}

int KillTrialChild::KillNow()
{
    if (m_Pid <= 0)
        return 0;
    // Once reaped, the pid may belong to another process, so it gets no signal.
    if (!m_Reaped)
        ::kill(m_Pid, SIGKILL);
    return Reap(std::chrono::milliseconds(60000));
}

int KillTrialChild::Reap(std::chrono::milliseconds limit)
{
    if (m_Pid <= 0 || m_Reaped)
        return m_Status;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const pid_t done = ::waitpid(m_Pid, &m_Status, WNOHANG);
        if (done == m_Pid || (done < 0 && errno != EINTR)) {
            m_Reaped = true;
            return m_Status;
        }
        // Tested after waitpid, so even a limit of 0 returns the real status of a child that has
        // already ended.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(m_Pid, SIGKILL);
            ::waitpid(m_Pid, &m_Status, 0);
            m_Reaped = true;
            // A child that had to be killed did not end by itself.
            m_Status = -1;
            return m_Status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string KillTrialChild::Describe(int status)
{
    if (status == -1)
        return "did not end in time";
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGKILL ? "killed by SIGKILL" : "killed by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status))
        return "exited with " + std::to_string(WEXITSTATUS(status));
    return "status " + std::to_string(status);
}

int KillTrialChild::Scale()
{
    const char* text = std::getenv("ZZ_KILL_TRIALS_SCALE");
    if (!text)
        return 1;
    char* end = nullptr;
    const long scale = std::strtol(text, &end, 10);
    // The whole text must be a number in range: "5" gives 5, while "5x", "0" and "101" give 1.
    return end != text && *end == 0 && scale >= 1 && scale <= 100 ? int(scale) : 1;
}

} // namespace zztest

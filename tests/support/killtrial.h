#pragma once
// Kill trials in child processes. The test forks a child for each run (a
// purchase, a claim); the child is killed with SIGKILL by itself after a
// given frame, or by anyone holding its pid (the parent at a moment after
// the run began, the game server's thread when a message arrives). The next
// start is another child forked from the same parent on the same folders, so
// both begin from the state the test set up, and the parent checks what they
// left on disk and on the server.
//
// A child reports through a pipe: one byte when its run proper begins (the
// set-up before, a sign-in, is not part of what the trial cuts) and the
// number of frames the run took when it ends. Children leave through _exit:
// nothing of the test framework runs in them, and their findings are their
// exit status.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace zztest {

class KillTrialChild {
public:
    // The child's side of a run.
    class Run {
    public:
        // The run proper begins.
        void Started();
        // Before the frame: the child kills itself when the parent named it.
        void Frame(int frame);
        // Steps frames (each after Frame) until done holds, at most limit:
        // the frames stepped.
        int Frames(const std::function<void()>& step, const std::function<bool()>& done, int limit = 20000);
        // The run ended after this many frames: reported; then the child
        // waits to be killed (a run the parent kills at a moment) or exits 0.
        [[noreturn]] void End(int frames);
        // The set-up failed: exits with the code (not 0).
        [[noreturn]] static void Fail(int code);

    private:
        friend class KillTrialChild;
        int m_KillAfterFrame = -1;
        bool m_HoldAtEnd = false;
        int m_Report = -1;
    };

    // No self-kill: the run ends (and holds when holdAtEnd is set).
    static constexpr int NoFrameKill = -1;

    // Forks the child; it runs the body, which ends with Run::End or _exit.
    static KillTrialChild Fork(int killAfterFrame, bool holdAtEnd, const std::function<void(Run&)>& body);
    // The next start: a child that runs the body and exits with its status.
    static KillTrialChild ForkNextStart(const std::function<int()>& body);

    KillTrialChild(KillTrialChild&& other) noexcept;
    KillTrialChild& operator=(KillTrialChild&&) = delete;
    KillTrialChild(const KillTrialChild&) = delete;
    ~KillTrialChild();

    pid_t Pid() const { return m_Pid; }
    // Waits (at most the limit) for the run's start; false when the child
    // ended or went quiet first.
    bool WaitStarted(std::chrono::milliseconds limit);
    // Waits (at most the limit) for the run's end and its frame count.
    bool WaitEnded(int& frames, std::chrono::milliseconds limit);
    // Kills the child (a dead one stays dead) and reaps it: its wait status.
    int KillNow();
    // Waits for the child's end (at most the limit, then kills it): its wait
    // status, -1 when it had to be killed.
    int Reap(std::chrono::milliseconds limit);

    // "killed by SIGKILL", "exited with 3", ... for messages.
    static std::string Describe(int status);

    // How many times the default number of trials a run asks for: the
    // environment's ZZ_KILL_TRIALS_SCALE (1 to 100; 1 when unset or bad).
    static int Scale();

private:
    KillTrialChild(pid_t pid, int report) : m_Pid(pid), m_Report(report) {}
    bool ReadBytes(void* data, size_t size, std::chrono::milliseconds limit);

    pid_t m_Pid = -1;
    int m_Report = -1;
    int m_Status = 0;
    bool m_Reaped = false;
};

} // namespace zztest

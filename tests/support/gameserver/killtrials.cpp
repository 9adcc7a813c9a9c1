#include "support/gameserver/killtrials.h"

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "wire.h"

namespace zztest {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr milliseconds kRunLimit(60000);

bool Killed(int status)
{
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The server's links of the last runs have gone: a fork then copies a
// server thread that waits for the next link, not one in the middle of a
// link's work (holding a lock the child would wait on for good). Before each
// run and before the check, whose next start is a fork too.
void AwaitNoLinks(TestGameServer& server)
{
    const auto deadline = steady_clock::now() + milliseconds(10000);
    while (server.linkCount() > 0 && steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(1));
}

// Counts the transaction messages of the child being watched and kills it
// when the target one arrives.
class MessageKiller {
public:
    explicit MessageKiller(TestGameServer& server) : m_Server(server)
    {
        m_Server.watchMessages([this](const GameServerReceivedMessage& message) {
            if (message.body.empty() || uint8_t(message.body[0]) != GameServerTool::kTransactionChannel)
                return;
            const pid_t pid = m_Pid.load();
            if (pid <= 0)
                return;
            const int count = ++m_Count;
            if (count == m_Target.load()) {
                ::kill(pid, SIGKILL);
                m_Fired = true;
            }
        });
    }
    ~MessageKiller() { m_Server.watchMessages({}); }
    // Watches the child; target 0 only counts.
    void Watch(pid_t pid, int target)
    {
        m_Fired = false;
        m_Count = 0;
        m_Target = target;
        m_Pid = pid;
    }
    void Stop() { m_Pid = 0; }
    int Count() const { return m_Count.load(); }
    bool Fired() const { return m_Fired.load(); }

private:
    TestGameServer& m_Server;
    std::atomic<pid_t> m_Pid{0};
    std::atomic<int> m_Count{0};
    std::atomic<int> m_Target{0};
    std::atomic<bool> m_Fired{false};
};

} // namespace

std::string KillTrialCounts::Describe() const
{
    return std::to_string(Total()) + " (" + std::to_string(afterFrame) + " after a frame of " +
           std::to_string(frames) + ", " + std::to_string(atMessage) + " as one of " + std::to_string(messages) +
           " transaction messages arrived, " + std::to_string(atMoment) + " at a moment, " +
           std::to_string(ranToEnd) + " ran to the end first)";
}

void ExpectNextStart(const std::function<int()>& body, const std::string& trial)
{
    KillTrialChild next = KillTrialChild::ForkNextStart(body);
    const int status = next.Reap(kRunLimit);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << trial << ": the next start " << KillTrialChild::Describe(status);
}

KillTrialCounts RunKillTrials(TestGameServer& server, const KillTrialPlan& plan)
{
    KillTrialCounts counts;
    const int scale = KillTrialChild::Scale();
    MessageKiller killer(server);

    // The uncut run: its frames, its messages after its start, its time.
    plan.setUp();
    AwaitNoLinks(server);
    steady_clock::duration took{};
    int firstMessage = 0;
    {
        KillTrialChild uncut = KillTrialChild::Fork(KillTrialChild::NoFrameKill, false, plan.run);
        killer.Watch(uncut.Pid(), 0);
        if (!uncut.WaitStarted(kRunLimit)) {
            ADD_FAILURE() << "the uncut run did not start: " << KillTrialChild::Describe(uncut.Reap(kRunLimit));
            return counts;
        }
        const auto begun = steady_clock::now();
        firstMessage = killer.Count();
        if (!uncut.WaitEnded(counts.frames, kRunLimit)) {
            ADD_FAILURE() << "the uncut run did not end: " << KillTrialChild::Describe(uncut.Reap(kRunLimit));
            return counts;
        }
        took = steady_clock::now() - begun;
        const int status = uncut.Reap(kRunLimit);
        killer.Stop();
        counts.messages = killer.Count() - firstMessage;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ADD_FAILURE() << "the uncut run " << KillTrialChild::Describe(status);
            return counts;
        }
        AwaitNoLinks(server);
        plan.check("the uncut run");
    }

    // One trial: the child forked, killed as the way of the trial says.
    auto trial = [&](const std::string& name, int killAfterFrame, int message, milliseconds::rep momentUs) {
        SCOPED_TRACE(name);
        plan.setUp();
        AwaitNoLinks(server);
        const bool hold = killAfterFrame == KillTrialChild::NoFrameKill;
        KillTrialChild child = KillTrialChild::Fork(killAfterFrame, hold, plan.run);
        killer.Watch(child.Pid(), message);
        int status = 0;
        int frames = 0;
        if (momentUs >= 0) {
            if (child.WaitStarted(kRunLimit))
                std::this_thread::sleep_for(std::chrono::microseconds(momentUs));
            status = child.KillNow();
        } else if (hold) {
            // Killed by the server's thread, or at the end when the message
            // never came.
            if (child.WaitStarted(kRunLimit) && child.WaitEnded(frames, kRunLimit))
                ++counts.ranToEnd, status = child.KillNow();
            else
                status = child.Reap(kRunLimit);
        } else {
            status = child.Reap(kRunLimit);
        }
        killer.Stop();
        if (Killed(status)) {
            if (momentUs >= 0)
                ++counts.atMoment;
            else if (hold && killer.Fired())
                ++counts.atMessage;
            else if (!hold)
                ++counts.afterFrame;
        } else if (!hold && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            // The run was quicker this time: it ended before that frame.
            ++counts.ranToEnd;
        } else {
            ADD_FAILURE() << "the run " << KillTrialChild::Describe(status);
        }
        AwaitNoLinks(server);
        plan.check(name);
    };

    const int stride = 1 + counts.frames / (plan.frameTrials * scale);
    for (int frame = 0; frame <= counts.frames + 2; frame += stride)
        trial("killed after frame " + std::to_string(frame), frame, 0, -1);
    for (int message = 1; message <= counts.messages + 1; ++message)
        trial("killed as its transaction message " + std::to_string(message) + " arrived", KillTrialChild::NoFrameKill,
              firstMessage + message, -1);
    std::mt19937 random(plan.seed);
    const int moments = plan.moments * scale;
    const auto tookUs = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
    for (int i = 0; i < moments; ++i) {
        const double at = (i + std::uniform_real_distribution<double>(0.0, 1.0)(random)) / moments;
        const auto momentUs = static_cast<milliseconds::rep>(double(tookUs) * at);
        trial("killed " + std::to_string(momentUs) + " us after its start", KillTrialChild::NoFrameKill, 0, momentUs);
    }
    return counts;
}

} // namespace zztest

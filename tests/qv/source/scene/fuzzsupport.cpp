/*
 * Damages a valid file in a repeatable way and runs a loader on each damaged copy in a forked
 * child, so that a crash or a hang costs one case and not the whole test run. The child's exit
 * status gives the verdict and its output comes back through a pipe; nothing else the child
 * changes reaches the parent. Each case builds its own FuzzMutator from its own seed, so a failing
 * case can be repeated alone.
 */
#include "fuzzsupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/syserror.h"

namespace scenetest {

using Qv::u32;
using Qv::u8;

namespace {

constexpr int kFuzzStopCode = 77;

void fuzzStopHook() { _exit(kFuzzStopCode); }

} // namespace

FuzzResult runInChild(const std::function<void()> &body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {FuzzOutcome::Failed, "pipe failed"};
    // Text still buffered here would be copied into the child and could come out a second time, in
    // the captured output.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0)
        return {FuzzOutcome::Failed, "fork failed"};
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[1]);
        // SIGALRM kills a child that hangs, and the parent then reports it as Failed with the
        // signal's number.
        alarm(20);
        Qv::setFatalStopHook(&fuzzStopHook);
        body();
        // _exit flushes no stdio buffers, so a body that prints to stdout has to flush it itself.
        _exit(0);
    }
    // While the parent holds a write end, read never reports the end of the pipe and the loop
    // below would not finish.
    close(fds[1]);
    std::string output;
    char buffer[4096];
    for (;;) {
        // The pipe is drained before waitpid, since a child blocked on a full pipe would never
        // exit.
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        output.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {FuzzOutcome::Loaded, output};
    if (WIFEXITED(status) && WEXITSTATUS(status) == kFuzzStopCode)
        return {FuzzOutcome::OrderlyStop, output};
    std::string detail = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                             : "exit code " + std::to_string(WEXITSTATUS(status));
    return {FuzzOutcome::Failed, detail + "\n" + output};
}

void expectMutationsEndInOrder(const std::vector<u8> &base, const std::vector<u32> &interesting, u32 firstSeed,
                               int cases, const std::function<void(const std::vector<u8> &bytes, int i)> &use)
{
    int loaded = 0, stopped = 0;
    for (int i = 0; i < cases; ++i) {
        FuzzMutator mutator(firstSeed + static_cast<u32>(i), interesting);
        const std::vector<u8> bytes = mutator.mutate(base);
        const FuzzResult r = runInChild([&] { use(bytes, i); });
        if (r.outcome == FuzzOutcome::Loaded)
            ++loaded;
        else if (r.outcome == FuzzOutcome::OrderlyStop)
            ++stopped;
        else
            ADD_FAILURE() << "case " << i << " (" << bytes.size() << " bytes) did not end in order: " << r.detail;
    }
    // With 200 cases each outcome must come up at least 11 times; otherwise the edits are too mild
    // or too harsh to test much.
    EXPECT_GT(loaded, cases / 20);
    EXPECT_GT(stopped, cases / 20);
}

FuzzMutator::FuzzMutator(u32 seed, std::vector<u32> interesting)
    : m_state(seed * 2654435761u + 12345u), m_interesting(std::move(interesting))
{
}

u32 FuzzMutator::next()
{
    m_state = m_state * 1664525u + 1013904223u;
    return m_state >> 8;
}

std::vector<u8> FuzzMutator::mutate(std::vector<u8> bytes)
{
    const int edits = 1 + static_cast<int>(below(3));
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        switch (below(5)) {
        case 0: // flip bits of a byte
            // The mask is 1 to 255, never 0, so the byte does change.
            bytes[below(bytes.size())] ^= static_cast<u8>(1 + below(255));
            break;
        case 1: { // a word with an interesting value
            if (bytes.size() < 4)
                break;
            const size_t at = below(bytes.size() - 3);
            const u32 v = m_interesting.empty() ? 0 : m_interesting[below(m_interesting.size())];
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = static_cast<u8>(v >> (8 * i));
            break;
        }
        case 2: // cut the tail
            bytes.resize(below(bytes.size()));
            break;
        case 3: { // drop a run
            const size_t at = below(bytes.size());
            const size_t n = 1 + below(16);
            bytes.erase(bytes.begin() + static_cast<long>(at),
                        bytes.begin() + static_cast<long>(std::min(bytes.size(), at + n)));
            break;
        }
        default: { // repeat a run
            const size_t at = below(bytes.size());
            const size_t n = std::min(bytes.size() - at, 1 + below(24));
            // Copied first, because a vector cannot insert a range of its own elements.
            std::vector<u8> run(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n));
            bytes.insert(bytes.begin() + static_cast<long>(at), run.begin(), run.end());
            break;
        }
        }
    }
    return bytes;
}

} // namespace scenetest

#pragma once
// Kill trials of a run against the local game server, each run in a child
// process killed with SIGKILL (support/killtrial.h):
// - after each frame of the run (every frame of a short run, in strides for
//   a long one);
// - when the server receives each transaction message of the run: the
//   server's thread kills the child as the message arrives and then goes on
//   with it, so a request is applied and its answer never heard;
// - at moments spread over the run's time, which fall inside frames too.
// A first uncut run measures the frames, messages and time. Before each trial
// the test's set-up runs (fresh folders); after it the test's check (the
// next start and what it must leave). Every wait is bounded.
#include <functional>
#include <string>

#include "support/gameserver/testgameserver.h"
#include "support/killtrial.h"

namespace zztest {

struct KillTrialPlan {
    // The run, in the child: set up (sign in), Started, the frames through
    // Frame, then End.
    std::function<void(KillTrialChild::Run&)> run;
    // Before each run, in the parent: back to the state the run starts from.
    std::function<void()> setUp;
    // After each run, in the parent: the next start and the checks. The
    // name says which trial it was.
    std::function<void(const std::string& trial)> check;
    // Frame trials at most (times the scale) and timed moments (times the
    // scale).
    int frameTrials = 24;
    int moments = 8;
    unsigned seed = 226;
};

struct KillTrialCounts {
    int frames = 0;      // frames of the uncut run
    int messages = 0;    // its transaction messages after its start
    int afterFrame = 0;  // trials killed after a frame
    int atMessage = 0;   // killed as a message arrived
    int atMoment = 0;    // killed at a moment
    int ranToEnd = 0;    // trials whose run ended before its kill came
    int Total() const { return afterFrame + atMessage + atMoment + ranToEnd; }
    std::string Describe() const;
};

// Runs the uncut run and the trials; failures are the test's (gtest).
KillTrialCounts RunKillTrials(TestGameServer& server, const KillTrialPlan& plan);

// The next start after a trial, in a child: the body's result must be 0.
void ExpectNextStart(const std::function<int()>& body, const std::string& trial);

} // namespace zztest

#pragma once
// Shared pieces of the flow-control node tests.
#include <functional>
#include <string>
#include <vector>

#include "CFrond/Common/Nodes/Numbers.h"
#include "support/logic/logictext.h"

namespace flowtest {

// A test node: "bump" adds 100 to the referenced number's value without
// any signal (as a change made behind a router's back would).
class FlowBump : public FRTarget {
    FR_NODE(FlowBump, FRTarget);
    IntNumber* Number = nullptr;
    void Onbump();
};

// A test node whose "int" slot keeps the address of the value it received.
class FlowAddress : public FRTarget {
    FR_NODE(FlowAddress, FRTarget);
    const Qv::s64* Last = nullptr;
    void Onint(const Qv::s64& value) { Last = &value; }
};

// One LogicProbe per name ("p = LogicProbe('p')"), then the logic lines.
std::vector<std::string> withProbes(const std::vector<std::string>& lines, const std::vector<std::string>& probes);

// A logic file driven frame by frame (1/60 s) by a script, twice: 100
// frames in one engine, and 50 frames whose stored state a fresh engine
// restores before it runs frames 51 to 100.
struct ResumedRun {
    std::string whole;       // the probes' trace of frames 1 .. 100 of the one engine
    std::string wholeFrom51; // its part from frame 51 on
    std::string resumed;     // the trace of the fresh engine's frames 51 .. 100
};
// beforeRun (when given) runs before each of the two runs begins.
ResumedRun runAndResume(const std::string& fixture,
                        const std::function<void(zztest::TestLogicEngine&, long long frame)>& script,
                        const std::function<void()>& beforeRun = nullptr);

} // namespace flowtest

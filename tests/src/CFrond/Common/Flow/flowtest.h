#pragma once
// Shared pieces of the flow-control node tests.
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

} // namespace flowtest

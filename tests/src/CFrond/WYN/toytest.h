#pragma once
// Helpers of the toy tests: a test table with the toy animation "toy" on the
// node "toy", logic lines of toys, controllers and probes, and frames run
// until something happened.
#include <functional>
#include <string>
#include <vector>

#include "support/logcapture.h"
#include "support/logic/logicsupport.h"
#include "support/logic/logictext.h"
#include "support/table/tablehost.h"
#include "support/table/toyanimation.h"

class MechanicsBase;

namespace toytest {

// Clips "s0" .. "s<n-1>" of `frames` frames each (30 a second).
std::vector<zztest::ToyClip> stateClips(int n, float frames = 6.0f);
// The toy "t" of the type (a size in its name), on the animation "toy",
// clip<i> = "s<i>" for each of its `states` states but those left without.
std::vector<std::string> toyLines(const std::string& type, int states, const std::vector<int>& without = {});
// A probe named "<node>.<signal>" on the node's signal, into the probe's
// slot ("void", "int", "float").
void addProbe(std::vector<std::string>& lines, const std::string& node, const std::string& signal,
              const std::string& slot);
// The node's signal (of Qv::s64) to a probe as addProbe does and on to the
// target's slot, through a replicator.
void addTappedLink(std::vector<std::string>& lines, const std::string& node, const std::string& signal,
                   const std::string& target, const std::string& slot);

struct ToyTable {
    ToyTable(const std::vector<std::string>& lines, const std::vector<zztest::ToyClip>& clips,
             int logicVersion = 13);

    MechanicsBase& toy(const std::string& id = "t");
    // Steps frames until `done` holds; false when it did not within
    // maxFrames.
    bool stepUntil(const std::function<bool()>& done, int maxFrames = 600);
    // Steps until the toy rests (not changing, its player still).
    bool settle(const std::string& id = "t");
    // What the probes heard since the last call (nodeSummary).
    std::string heard();
    bool call(const std::string& node, const std::string& slot) { return zztest::call(host, node, slot); }
    bool callInt(const std::string& node, const std::string& slot, long long v)
    {
        return zztest::callInt(host, node, slot, v);
    }

    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};
    zztest::LogCapture capture{log_wyn};
    zztest::TestTableHost host;
    bool loaded = false;
};

} // namespace toytest

#pragma once
// Node classes of the queue, snapshot and host-interface tests. Type names
// start with "Tst" so they never meet real node types.
#include <string>
#include <utility>
#include <vector>

#include "CFrond/Common/FRProcessable.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"
#include "base/dynamicarray.h"

namespace frproc {

// Every Process call of workers, as the worker's name, and every phase call
// of TstSnapPhases nodes, as "name:Phase".
std::vector<std::string>& processLog();
std::vector<std::string>& snapPhaseLog();

// A processable of queue N (types "TstWorkerA" for queue 0 .. "TstWorkerI"
// for queue 8) that logs its Process calls and, on its next Process, runs a
// script of enables and disables of other workers ('+' name / '-' name).
// Its two processing states are saved properties.
template<int N>
class TstWorker : public FRProcessableTarget<N> {
    FR_NODE(TstWorker, FRProcessableTarget<N>);
    std::vector<std::pair<char, std::string>> script;
    int processCount = 0;
    void Process(float dt) override;
    void OnEnable() { this->EnableProcess(); }
    void OnDisable() { this->DisableProcess(); }
};

// Counts down "Remaining" by the frame time while enabled; each time it runs
// out it fires "expired" and starts over from "Period". Starts by itself
// when "processEnabled" is set in the file.
class TstCountdown : public FRProcessableTarget<7> {
    FR_NODE(TstCountdown, FRProcessableTarget<7>);
    float Period = 1.0f;
    float Remaining = 0.0f;
    static inline int s_expired = -1;
    void Initialize() override;
    void Process(float dt) override;
    // Back to the registered processing state, a full period left.
    void Reset() override;
    void OnStart();
    void OnStop() { DisableProcess(); }
};

// Counts "increment"s; fires "reached" when the count reaches "Target" and
// "count" with every new count.
class TstTally : public FRTarget {
    FR_NODE(TstTally, FRTarget);
    Qv::s64 Count = 0;
    Qv::s64 Target = 5;
    static inline int s_reached = -1;
    static inline int s_count = -1;
    void OnIncrement();
    void Reset() override { Count = 0; }
};

// One saved property of each basic kind, a node reference and a list.
class TstSnapMix : public FRTarget {
    FR_NODE(TstSnapMix, FRTarget);
    bool Flag = false;
    int Small = 0;
    Qv::s64 Big = 0;
    float Ratio = 0.0f;
    FRUcs2 Title;
    FRStr Tag;
    FRTarget* Link = nullptr;
    Qv::DynamicArray<Qv::s64> Numbers;
};

// No saved property at all.
class TstNoSaved : public FRTarget {
    FR_NODE(TstNoSaved, FRTarget);
    Qv::s64 Scratch = 0;
};

// Logs its save and load phases; PostLoad answers "WantsPostPostLoad" and
// the post-post-load priority comes from "Priority".
class TstSnapPhases : public FRTarget {
    FR_NODE(TstSnapPhases, FRTarget);
    bool WantsPostPostLoad = false;
    Qv::s64 Priority = 0;
    Qv::s64 Value = 0;
    void PreInitialize() override { SetPostPostLoadPriority(static_cast<int>(Priority)); }
    void PreSave() override { note("PreSave"); }
    void PostSave() override { note("PostSave"); }
    void PreLoad() override { note("PreLoad"); }
    bool PostLoad() override
    {
        note("PostLoad");
        return WantsPostPostLoad;
    }
    void PostPostLoad() override { note("PostPostLoad"); }
    void note(const char* phase);
};

} // namespace frproc

#pragma once
// Helpers of the logic host's tests: processable probes of every queue, the
// well-known objects as logic lines, and the recorded calls of the host's
// steps.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CFrond/Common/FRProcessable.h"
#include "CFrond/WYN/WYN.h"
#include "support/logic/logicengine.h"
#include "support/table/hosttable.h"

namespace hosttest {

// A frame of the table at 60 Hz.
constexpr float kDt = 1.0f / 60.0f;

// The UCS-2 text of a UTF-8 one.
inline FRUcs2 ucs2(const char* utf8)
{
    FRUcs2 text;
    text.Set(utf8);
    return text;
}

// A processable of queue N (types "HostQueue0" to "HostQueue8"), switched
// on from its initialisation, that records "Q<N>" each time it is processed
// and its initialisation phases as "Probe::<phase>".
template<int N>
class HostQueueProbe : public FRProcessableTarget<N> {
    FR_NODE(HostQueueProbe, FRProcessableTarget<N>);
    void PreInitialize() override;
    void Initialize() override;
    void PostInitialize() override;
    void Reset() override;
    void Process(float dt) override;
};

// The well-known objects and one probe of each queue, as logic lines.
std::vector<std::string> wellKnownObjects();
std::vector<std::string> queueProbes();

// Counts the firings of an event it is registered with.
struct EventCounter {
    int* count;
    void Fire() { ++*count; }
};

// The catalogue entry of the packed sample table (its logic file and its
// models).
TableInfo sampleTableInfo();

// A host over the packed sample table (single play unless told), its models
// read and initialised (not yet post-initialised); shut down when it goes.
struct SampleTableHost {
    explicit SampleTableHost(int mode = 0);
    ~SampleTableHost();
    TableInfo info;
    std::unique_ptr<FRTable> host;
};

// A host over the folder's logic and the models written from their text
// descriptions (path in the folder, modelgen text; "textured.fx" is at
// hand), its resources loaded, not yet initialised.
std::unique_ptr<FRTable> hostOverModels(zztest::TableFolder& folder,
                                        const std::vector<std::pair<std::string, std::string>>& models);

// Writes the folder's models ("gfx/table.qvm", ...) from their model-text
// descriptions, then makes the host over it (checking its logic loaded).
std::unique_ptr<FRTable> hostWithModels(zztest::TableFolder& folder,
                                        const std::vector<std::pair<std::string, std::string>>& models);

// Writes the folder's models with our model tool: a table whose playfield
// corners and shadow level stand as a ball needs them, with the extra node
// lines, a score model and the ball model "ball.qvm".
void writeBallTableModels(zztest::TableFolder& folder, const std::string& extraTableNodes = "");

// Calls the slot of the object with the short id, with the value at the
// address, as a connected signal would; false (nothing called) when the
// object or its slot is missing.
bool callSlot(FRTable& host, const char* id, const char* slot, void* value);

// Writes each model text (modelgen's form) as the folder's file of the
// name, both relative to the folder.
void writeModels(zztest::TableFolder& folder, const std::vector<std::pair<std::string, std::string>>& models);

// The probes that heard something, with their values ("name(value)"),
// joined with ", "; the log is cleared.
std::string heard(zztest::SignalLog& log);

// The calls recorded since the last clear, filtered to those starting with
// one of the prefixes, joined with ", ".
std::string calls(const std::vector<std::string>& prefixes);

} // namespace hosttest

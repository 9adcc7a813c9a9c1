/*
 * Builds table hosts over written or packed models and turns what they did into strings that a
 * test can compare. Models must be on disk before loading; the makers that load them construct the
 * FRTable, check its logic, queue the model files and let the global load repository read them.
 * The probes report through the recorded calls, which calls() filters and joins. Because the load
 * and upload repositories outlive a test, a listener registered before main empties both after
 * each one.
 */
#include "hosttest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "CFrond/Common/FRDeclare.h"
#include "game_flow.h"
#include "support/callrecord.h"
#include "modelgen.h"
#include "modelwriter.h"
#include "render/uploadrepository.h"

namespace hosttest {

namespace {
template<int N>
const char* probeTypeName()
{
    // There is one name for each instance made below. An instance with N above 8 would read past
    // the table, so a tenth queue needs a new name here as well.
    static const char names[9][16] = {"HostQueue0", "HostQueue1", "HostQueue2", "HostQueue3", "HostQueue4",
                                      "HostQueue5", "HostQueue6", "HostQueue7", "HostQueue8"};
    return names[N];
}

void record(const std::string& text)
{
    zztest::recordCall(Qv::PureString(text.c_str()));
}
} // namespace

template<int N>
void HostQueueProbe<N>::PreInitialize()
{
    record("Probe::PreInitialize");
}

template<int N>
void HostQueueProbe<N>::Initialize()
{
    record("Probe::Initialize");
    this->EnableProcess();
}

template<int N>
void HostQueueProbe<N>::PostInitialize()
{
    record("Probe::PostInitialize");
}

template<int N>
void HostQueueProbe<N>::Reset()
{
    // The base resets first, so that whatever it does to the processing state, the probe ends up
    // enabled and goes on recording after a reset.
    FRProcessableTarget<N>::Reset();
    this->EnableProcess();
}

template<int N>
void HostQueueProbe<N>::Process(float)
{
    // Queue 3 records "Q3", so the order of these entries in the recorded calls is the order in
    // which the queues were processed.
    record("Q" + std::to_string(N));
}

// One description serves the whole template; probeTypeName<N>() gives each instance its own type
// name, which logic lines such as q3 = HostQueue3('Q3') use. The explicit instances are needed
// because the members are defined in this source file and not in the header.
FR_NODE_TEMPLATE_BEGIN((int N), HostQueueProbe, (N), probeTypeName<N>())
FR_NODE_END()

FR_NODE_TEMPLATE_INSTANCE(HostQueueProbe, (0))
FR_NODE_TEMPLATE_INSTANCE(HostQueueProbe, (1))
FR_NODE_TEMPLATE_INSTANCE(HostQueueProbe, (2))
FR_NODE_TEMPLATE_INSTANCE(HostQueueProbe, (3))
FR_NODE_TEMPLATE_INSTANCE(HostQueueProbe, (4))
FR_NODE_TEMPLATE_INSTANCE(HostQueueProbe, (5))
FR_NODE_TEMPLATE_INSTANCE(HostQueueProbe, (6))
FR_NODE_TEMPLATE_INSTANCE(HostQueueProbe, (7))
FR_NODE_TEMPLATE_INSTANCE(HostQueueProbe, (8))

std::vector<std::string> wellKnownObjects()
{
    // The name left of the equals sign is the short id by which tests look the object up and by
    // which further logic lines refer to it.
    return {"bm = BallManager('BallManager')",   "sb = ScoreBoard('ScoreBoard')",
            "cm = CameraManager('CameraManager')", "nm = NudgeManager('NudgeManager')",
            "st = StickBarrier('StickBarrier')", "om = OperatorMenu('OperatorMenu')",
            "sh = SettingsHandler('SettingsHandler')", "pd = TablePyhicsDescriptor('TablePyhicsDescriptor')",
            "la = LauncherBase('Launcher')"};
}

std::unique_ptr<FRTable> hostWithModels(zztest::TableFolder& folder,
                                        const std::vector<std::pair<std::string, std::string>>& models)
{
    writeModels(folder, models);
    auto host = zztest::makeHost(folder);
    // A failed load prints the host's own messages. The check does not stop the caller, which
    // still gets the host back.
    EXPECT_TRUE(host->logicLoaded) << std::string(host->loadMessages.chars(), size_t(host->loadMessages.length()));
    return host;
}

void writeBallTableModels(zztest::TableFolder& folder, const std::string& extraTableNodes)
{
    // The corners span 0.52 by 1 around the origin. The extra nodes are appended to the text after
    // a line end, so they must be complete lines themselves.
    writeModels(folder, {{"gfx/table.qvm", "node playfieldTopLeft at -0.26 0 -0.5\n"
                                           "node playfieldBottomRight at 0.26 0 0.5\n"
                                           "node default_shadow at 0 0.02 0\n" +
                                               extraTableNodes},
                         {"gfx/score.qvm", "node Text00\n"},
                         {"gfx/ball.qvm", "node ball\nnode shadow\n"}});
}

bool callSlot(FRTable& host, const char* id, const char* slot, void* value)
{
    FRTarget* target = host.FindObjectByShortID(Qv::PureString(id));
    const int index = target ? target->FindSlot(Qv::PureString(slot)) : -1;
    if (index < 0)
        return false;
    // The handler receives the bare address, so value must point to the type that the slot
    // expects; nothing here checks it.
    target->GetSlot(static_cast<unsigned>(index)).m_Handler._Call(target, value);
    return true;
}

TableInfo sampleTableInfo()
{
    const std::string root = std::string(ZZ_SAMPLE_TABLE_PACKAGE) + "|";
    TableInfo info;
    info.rootPath = Qv::String(root.c_str());
    info.gfxPath = Qv::String((root + "gfx/").c_str());
    info.version = 0;
    info.contextId = -1;
    info.appVersion = 63;
    return info;
}

std::unique_ptr<FRTable> hostOverModels(zztest::TableFolder& folder,
                                        const std::vector<std::pair<std::string, std::string>>& models)
{
    std::filesystem::create_directories(folder.file("gfx"));
    // The effect is in place before writeModels runs, since that function hands the folder to the
    // model parser. copy_file throws when its target exists, so a folder serves one call.
    std::filesystem::copy_file(std::string(ZZ_EFFECTS_DIR) + "/textured.fx", folder.file("textured.fx"));
    writeModels(folder, models);
    auto host = std::make_unique<FRTable>(&folder.info(), 0, WYNTweaks(), 13, 0, -1);
    EXPECT_TRUE(host->logicLoaded) << std::string(host->loadMessages.chars(), size_t(host->loadMessages.length()));
    host->AddToLoadRepository("table.qvm", "score.qvm");
    gameFlow.getLoadRepository().load_(nullptr, false);
    return host;
}

// info is declared before host, so it is filled before its address is passed on and is destroyed
// after the host.
SampleTableHost::SampleTableHost(int mode) : info(sampleTableInfo())
{
    host = std::make_unique<FRTable>(&info, mode, WYNTweaks(), 13, 0, -1);
    EXPECT_TRUE(host->logicLoaded);
    host->AddToLoadRepository("table.qvm", "score.qvm");
    gameFlow.getLoadRepository().load_(nullptr, false);
    host->Initialize();
}

SampleTableHost::~SampleTableHost()
{
    host->Shutdown();
}

void writeModels(zztest::TableFolder& folder, const std::vector<std::pair<std::string, std::string>>& models)
{
    for (const auto& [name, text] : models) {
        // Names may carry a folder, as "gfx/table.qvm" does; for a bare name this is the table
        // folder itself, which create_directories accepts.
        std::filesystem::create_directories(std::filesystem::path(folder.file(name)).parent_path());
        ModelTool::ModelDescription model;
        std::string problem;
        EXPECT_TRUE(ModelTool::describeModelText(text, folder.file(""), model, problem)) << name << ": " << problem;
        EXPECT_TRUE(ModelTool::saveModel(model, folder.file(name))) << name;
    }
}

std::string heard(zztest::SignalLog& log)
{
    std::string out = log.byNode();
    log.clear();
    return out;
}

std::vector<std::string> queueProbes()
{
    std::vector<std::string> lines;
    for (int n = 0; n < 9; ++n)
        lines.push_back("q" + std::to_string(n) + " = HostQueue" + std::to_string(n) + "('Q" + std::to_string(n) +
                        "')");
    return lines;
}

std::string calls(const std::vector<std::string>& prefixes)
{
    std::string out;
    for (const Qv::String& call : zztest::recordedCalls()) {
        const std::string text(call.chars(), static_cast<size_t>(call.length()));
        for (const std::string& prefix : prefixes) {
            if (text.compare(0, prefix.size(), prefix) == 0) {
                out += (out.empty() ? "" : ", ") + text;
                // One matching prefix is enough; without the break, a call that matches two
                // prefixes would be listed twice. The result keeps the order of recording, not
                // that of the prefixes.
                break;
            }
        }
    }
    return out;
}

} // namespace hosttest

namespace {

// A host queues its scene's files on the game flow's load repository, which
// is global: whatever a test left queued (and did not load) goes with it.
class LoadQueueCleaner : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        gameFlow.getLoadRepository().removeAll();
        gameFlow.getUploadRepository().removeAllResources();
    }
};

// The initialiser runs before main, hence before the first test. Append passes ownership of the
// listener to the test framework.
const bool loadQueueCleanerAdded = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LoadQueueCleaner);
    return true;
}();

} // namespace

// The remote data package: parsing a package of 200 preview tables (with
// offer-id sets for each) into the handler, as a download or the start-up
// does; the check that a downloaded package passes before it is used.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/SQVM.h"
#include "base/system.h"
#include "game_config.h"
#include "qvpackwriter.h"
#include "voz_handler.h"

namespace {

// Builds the package in memory, the same on each call: 200 preview tables and 200 offer sets in
// two config texts, plus two small text members. Table and offer set of one step share a
// ContextID, counted from 1: i = 0 gives T1 and S1, both with ContextID 1.
std::vector<Qv::u8> packageOf200Tables()
{
    std::string previews;
    std::string offers;
    for (int i = 0; i < 200; ++i) {
        const std::string id = std::to_string(i + 1);
        previews += "T" + id + " = { Class = cPreviewTableInfo ContextID = " + id + " NameKey = TABLE" + id +
                    "_NAME PackageName = Table" + id + " FileName = Table" + id + ".qvp SkinColor1 = 0xFF8000 }\n";
        offers += "S" + id + " = { Class = cOfferIDSet ContextID = " + id + " OfferIDs_BENCH = [ { Type = 1 ID = t" +
                  id + " } ] }\n";
    }
    std::vector<QvpTool::MemberDesc> members(4);
    members[0].name = "version.txt";
    members[1].name = "dlc_servers.txt";
    members[2].name = "PreviewTables.cfg";
    members[3].name = "OfferIDs.cfg";
    // The order must match the member names above, since the loop below pairs text and member by
    // index alone.
    const std::string texts[] = {"1\n", "https://127.0.0.1:8443/dlc/\n", previews, offers};
    for (int i = 0; i < 4; ++i)
        members[i].data.assign(texts[i].begin(), texts[i].end());
    std::vector<Qv::u8> bytes;
    QvpTool::buildPackage(members, QvpTool::PackOptions(), bytes);
    return bytes;
}

// Sets up what both benchmarks need, once per process: the library may call a benchmark function
// several times while it looks for an iteration count, and the static flag turns the later calls
// into a plain return.
void prepare()
{
    static bool ready = false;
    if (ready)
        return;
    Qv::initializeSystem(0, nullptr);
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
    gGameConfig.TitleID = Qv::PureString("BENCH");
    ready = true;
}

// One handler takes all the loads, so from the second iteration on a load meets a handler that is
// already filled. The counter is read after the last one; loads that added to the old contents
// instead of replacing them would show as more than 200.
void BM_CreateData200Previews(benchmark::State& state)
{
    prepare();
    std::vector<Qv::u8> bytes = packageOf200Tables();
    VOZHandler handler;
    for (auto _ : state) {
        handler.CreateFromBuffer(bytes.data(), int(bytes.size()));
        benchmark::DoNotOptimize(handler.m_PreviewTableInfos.getCount());
    }
    state.counters["previews"] = double(handler.m_PreviewTableInfos.getCount());
}
BENCHMARK(BM_CreateData200Previews)->Unit(benchmark::kMillisecond);

void BM_CheckPackage200Previews(benchmark::State& state)
{
    prepare();
    std::vector<Qv::u8> bytes = packageOf200Tables();
    for (auto _ : state) {
        Qv::String reason;
        benchmark::DoNotOptimize(VOZHandler::CheckPackageBytes(bytes.data(), int(bytes.size()), reason));
    }
}
BENCHMARK(BM_CheckPackage200Previews)->Unit(benchmark::kMillisecond);

} // namespace

// The player profile: building the file image of 128 tables that each keep
// 4 KiB of stored data, reading it back, and the per-frame step.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "Process/PlatformLib/ProcessManager.h"
#include "Process/ProfileFileIO.h"
#include "Process/ZoruzozProfileProcess.h"
#include "user_profile.h"

namespace {

// A folder of its own for the saves, removed at the end.
struct BenchFolder {
    BenchFolder()
    {
        char pattern[] = "/tmp/zzprofilebench.XXXXXX";
        if (::mkdtemp(pattern))
            path = pattern;
        setProfileFolder(Qv::PureString(path.c_str()));
    }
    ~BenchFolder()
    {
        setProfileFolder(Qv::PureString());
        ::unlink((path + "/profile.dat").c_str());
        ::rmdir(path.c_str());
    }
    std::string path;
};

void fill(UserProfile& profile)
{
    for (int i = 0; i < profile.nTableNodes(); ++i) {
        sTableNodeBase& node = profile.tableNodeAlt(i);
        node.data = new DataBuffer(4096);
        memset(node.data->GetData(), i, 4096);
        node.data->SetFilled(true);
        node.bestScore = i * 1000;
    }
}

void BM_ProfileWrite(benchmark::State& state)
{
    BenchFolder folder;
    UserProfile profile;
    fill(profile);
    for (auto _ : state) {
        profile.write_();
        state.PauseTiming();
        profile.finishWriting();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * 128 * 4096);
}
BENCHMARK(BM_ProfileWrite)->Unit(benchmark::kMicrosecond);

void BM_ProfileSetValuesFrom(benchmark::State& state)
{
    BenchFolder folder;
    UserProfile profile;
    fill(profile);
    profile.write_();
    profile.finishWriting();
    std::string bytes;
    if (FILE* f = fopen((folder.path + "/profile.dat").c_str(), "rb")) {
        char chunk[65536];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
            bytes.append(chunk, n);
        fclose(f);
    }
    UserProfile reader;
    for (auto _ : state)
        reader.setValuesFrom(bytes.data(), int(bytes.size()));
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_ProfileSetValuesFrom)->Unit(benchmark::kMicrosecond);

// A frame with nothing to load or save.
void BM_ProfileProcess(benchmark::State& state)
{
    UserProfile profile;
    for (auto _ : state)
        profile.process(1.0f / 60.0f);
}
BENCHMARK(BM_ProfileProcess);

} // namespace

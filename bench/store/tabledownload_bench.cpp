// The table download's work off the network: the digest check a finished
// package passes before it is installed (100 MB, reported in bytes per
// second; it runs on the download check's worker queue, so a frame never
// waits for it), and the rescan of the table packages that follows an
// arrived table, with 20 packages in the library folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Process/PlatformLib/Net/DownloaderValidatorJob.h"
#include "_linux/datafolder.h"
#include "_linux/libraryfolder.h"
#include "base/sha256.h"
#include "base/stdstring.h"
#include "base/system.h"
#include "platform_glue.h"
#include "qvpackwriter.h"
#include "table_info.h"

namespace {

std::string Folder()
{
    // The static local builds the path once, so each call returns the same folder; the process id
    // in the name keeps two runs at the same time apart.
    static const std::string folder =
        (std::filesystem::temp_directory_path() / ("zzbench-store." + std::to_string(getpid()))).string();
    return folder;
}

void Prepare()
{
    // Both benchmarks call this first, and the flag lets only the first call start the engine. The
    // folder is created before it becomes the data folder, so it exists by the time a benchmark
    // writes into it.
    static bool ready = false;
    if (ready)
        return;
    Qv::initializeSystem(0, nullptr);
    std::filesystem::create_directories(Folder());
    Qv::setDataFolder(Qv::PureString(Folder().c_str()));
    ready = true;
}

std::string HexOf(const Qv::u32 words[8])
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Shifts run from 28 down to 0, so each word gives eight digits, highest first, with leading
    // zeros kept: 0x0000001f becomes "0000001f". Eight words make the 64 characters of a SHA-256
    // digest.
    for (int i = 0; i < 8; ++i)
        for (int shift = 28; shift >= 0; shift -= 4)
            out += digits[(words[i] >> shift) & 0xF];
    return out;
}

void BM_DigestCheckOf100MBPackage(benchmark::State& state)
{
    Prepare();
    // 104,857,600 bytes, which still fits the signed 32-bit length that sha256 is given below.
    const size_t size = 100u << 20;
    std::vector<char> bytes(size);
    // A fixed seed gives the same bytes in every run. The unsigned product wraps by definition,
    // and bits 16 to 23 are taken because the lowest bits of such a generator repeat after short
    // periods.
    unsigned x = 12345;
    for (char& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<char>(x >> 16);
    }
    const std::string path = Folder() + "/digest.qvp.tmp";
    // The stream is a temporary: it is destroyed at the end of this statement, which flushes and
    // closes the file before the check reads it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
    Qv::u32 words[8];
    // The expected digest comes from the bytes in memory and before the loop, so its cost is not
    // in the measured time.
    Qv::sha256(words, bytes.data(), static_cast<Qv::s32>(size));
    const std::string digest = HexOf(words);
    for (auto _ : state) {
        const bool matches = PlatformLib::DownloadDigestMatches(Qv::PureString(path.c_str()),
                                                                Qv::PureString(digest.c_str()));
        if (!matches)
            state.SkipWithError("the digest does not match");
        benchmark::DoNotOptimize(matches);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
    std::filesystem::remove(path);
}
BENCHMARK(BM_DigestCheckOf100MBPackage)->Unit(benchmark::kMillisecond);

void BM_RefreshFsTableInfoWith20Packages(benchmark::State& state)
{
    Prepare();
    const std::string library = Qv::stdString(getLibraryPath());
    // The id goes into the file name, the name and contextId in the text, and the filler bytes, so
    // no two packages are alike. All are written before the timed loop.
    for (int id = 1; id <= 20; ++id) {
        QvpTool::MemberDesc description;
        description.name = "meta/table.cfg";
        const std::string text = "name=Table " + std::to_string(id) + "\ncontextId=" + std::to_string(id) + "\n";
        description.data.assign(text.begin(), text.end());
        QvpTool::MemberDesc data;
        data.name = "table/logic.bin";
        data.data.assign(64 * 1024, static_cast<Qv::u8>(id));
        QvpTool::PackOptions options;
        options.version = 3;
        std::vector<Qv::u8> out;
        QvpTool::buildPackage({description, data}, options, out);
        QvpTool::writeWholeFile(library + "/StoreTable" + std::to_string(id) + ".qvp", out);
    }
    initializeTableInfo();
    for (auto _ : state) {
        refreshFsTableInfo();
        // The count must be exactly 20 after every pass: a package skipped or counted twice ends
        // the run with an error instead of a misleading time.
        if (tableInfo.getCount() != 20)
            state.SkipWithError("not every package was read");
    }
    initializeTableInfo();
}
BENCHMARK(BM_RefreshFsTableInfoWith20Packages)->Unit(benchmark::kMillisecond);

} // namespace

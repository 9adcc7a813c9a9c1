// String tables of 5,000 keys: a lookup by key (a bisection over the sorted
// keys; "allocations" counts allocations per lookup, expected 0) and loading
// the list file of those keys (each key is checked against those already
// read, so the load grows with the square of the count).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "applet.h"
#include "base/simplememoryfilesystem.h"
#include "string_table.h"
#include "tests/support/countingnew.h"

namespace {

constexpr int kKeys = 5000;

std::string keyOf(int i)
{
    return "MENU_ITEM_" + std::to_string(i * 7919 % 100003) + "_TEXT";
}

// The list file: marker, then one "[key] {text}" line per key, unsorted.
const std::string& listBytes()
{
    static const std::string bytes = [] {
        std::string s = "<UTF-8>\n";
        for (int i = 0; i < kKeys; ++i)
            s += "[" + keyOf(i) + "] {Text number " + std::to_string(i) + " of the menu, with \xc3\xa9 and \xc3\xbc}\n";
        return s;
    }();
    return bytes;
}

void load(StringTable& table)
{
    Qv::SimpleMemoryFileSystem fileSystem;
    fileSystem.setNMaxOpenedFiles(2);
    const std::string& bytes = listBytes();
    fileSystem.addEntry(Qv::PureString("bench/strings_eng.lst"), bytes.data(), static_cast<Qv::s32>(bytes.size()));
    table.addFile(fileSystem, Qv::PureString("bench/strings"), true, false);
}

void getData(benchmark::State& state)
{
    gApplet.SetLanguageCode(Qv::PureString("eng"));
    gApplet.SetFallbackLanguageCode(Qv::PureString("eng"));
    StringTable table;
    load(table);
    if (table.getCount() != kKeys)
        state.SkipWithError("the list did not load");
    std::vector<std::string> keys;
    std::mt19937 random(5);
    for (int i = 0; i < 1024; ++i)
        keys.push_back(keyOf(int(random() % kKeys)));
    keys.push_back("NOT_IN_THE_TABLE");
    size_t next = 0;
    long allocations = 0;
    for (auto _ : state) {
        const std::string& key = keys[next];
        next = next + 1 == keys.size() ? 0 : next + 1;
        const long before = zztest::allocationCount.load();
        zztest::countAllocations = true;
        const Qv::Ucs2& text = table.getData(Qv::PureString(key.data(), Qv::s32(key.size())));
        zztest::countAllocations = false;
        allocations += zztest::allocationCount.load() - before;
        benchmark::DoNotOptimize(text.units());
    }
    state.counters["allocations"] = benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(getData);

void addFile(benchmark::State& state)
{
    gApplet.SetLanguageCode(Qv::PureString("eng"));
    gApplet.SetFallbackLanguageCode(Qv::PureString("eng"));
    for (auto _ : state) {
        StringTable table;
        load(table);
        benchmark::DoNotOptimize(table.getCount());
    }
    state.counters["keys"] = kKeys;
}
BENCHMARK(addFile)->Unit(benchmark::kMillisecond);

} // namespace

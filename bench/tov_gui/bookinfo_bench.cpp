// The help book's page list from its string table: a key base with 255
// chapters of four pages each (the most chapters a book holds: 1,020 pages) among
// 2,000 other keys. The keys are looked up when the book is filled, the
// texts only when a page is shown, so this is the whole cost of filling a
// book. Reported: the CPU time per fill and the allocations of the last
// fill (goal: none once the page list has its room; a fill formats its
// keys into fixed buffers).
#include <benchmark/benchmark.h>

#include "bench/tov_gui/guibenchengine.h"

#include <string>

#include "TOV_GUI/Screens/ZIR2/BookScreen.h"
#include "base/memoryinputstream.h"
#include "string_table.h"
#include "tests/support/allocationcount.h"

namespace {

constexpr int kChapters = 255;
constexpr int kPagesPerChapter = 4;
constexpr int kOtherKeys = 2000;

std::string Chapter(int c) { return std::string("HTP_BENCH_") + (c < 10 ? "0" : "") + std::to_string(c); }

void BM_BookInfoCreate(benchmark::State& state)
{
    zzbench::startGuiEngine();
    std::string list = "<UTF-8>\n";
    for (int c = 1; c <= kChapters; ++c) {
        list += "[" + Chapter(c) + "_HEAD]{Chapter " + std::to_string(c) + "}\n";
        for (int k = 1; k <= kPagesPerChapter; ++k)
            list += "[" + Chapter(c) + "_" + std::to_string(k) + "]{A page of the chapter.}\n";
    }
    for (int i = 0; i < kOtherKeys; ++i)
        list += "[OTHER_KEY_" + std::to_string(i) + "]{Another text}\n";
    StringTable table;
    Qv::MemoryInputStream stream(list.data(), static_cast<Qv::s32>(list.size()));
    table.readList(stream);
    table.addFile(Qv::PureString("/nonexistent/none"), true, false);

    BookInfo book;
    long allocations = 0;
    for (auto _ : state) {
        zztest::allocationCount = 0;
        zztest::countAllocations = true;
        book.Create(Qv::PureString("gui_cfg.qvp|"), Qv::PureString("HOWTOPLAY"), Qv::PureString("HTP_BENCH"), &table,
                    2, 2);
        zztest::countAllocations = false;
        allocations = zztest::allocationCount.load();
        benchmark::DoNotOptimize(book.m_Pages.getCount());
    }
    state.counters["pages"] = static_cast<double>(book.GetPageCount());
    state.counters["allocations_per_fill"] = static_cast<double>(allocations);
    if (book.GetPageCount() != kChapters * kPagesPerChapter)
        state.SkipWithError("the book does not hold every page");
}
BENCHMARK(BM_BookInfoCreate)->Unit(benchmark::kMicrosecond);

} // namespace

// Texts laid out through a table's font object into pooled texts
// (DotMatrix::Text), as the display's messages and the operator menu do it:
// a 20-character string with and without upper-casing, then drawn.
// "allocations" counts allocations per call after warm-up (the pool hands
// out a text whose entries are large enough).
#include <benchmark/benchmark.h>

#include <string>

#include "CFrond/Common/FREngine.h"
#include "CFrond/WYN/DotMatrix.h"
#include "CFrond/WYN/FRFont.h"
#include "Process/PlatformLib/BlockAllocator.h"
#include "base/memoryinputstream.h"
#include "benchfonts.h"
#include "dmdfiles.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_font.h"
#include "CFrond/WYN/Display/dotmatrix_image.h"
#include "tests/support/allocationcount.h"

namespace {

void layOutText(benchmark::State& state)
{
    const bool allCaps = state.range(0) != 0;
    const DmdTool::Bytes bytes = alphabetFontBytes();
    {
        DotMatrixDevice device;
        device.clearPresentBuffer(0);
        FREngine engine(16, 44, 0, "bench");
        auto* dmd = static_cast<DotMatrix*>(engine.AddObject("DotMatrix", "dmd", "dmd", true));
        auto* font = static_cast<FRFont*>(engine.AddObject("Font", "font", "font", true));
        font->font_file = FRStr::Ref("bench.dmf");
        font->space1 = 1;
        font->space2 = 3;
        font->AllCaps = allCaps;
        dmd->SetDMD(&device);
        font->AddToLoadRepository();
        Qv::MemoryInputStream in(bytes.data(), Qv::s32(bytes.size()));
        font->deviceFont->loadableLoad(Qv::PureString("bench.dmf"), in, nullptr);
        const std::u16string chars = allCaps ? u"zoruzoz score bonusx" : u"ZORUZOZ SCORE BONUSX";
        FRUcs2 string;
        string.Set(reinterpret_cast<const FRUcs2::Unit*>(chars.data()), unsigned(chars.size()));
        DotMatrix::Text(font, string);
        const long before = zztest::allocationCount.load();
        zztest::countAllocations = true;
        for (auto _ : state) {
            FRDotMatrixTextRef text = DotMatrix::Text(font, string);
            device.drawText(*text.Get(), 3, 12, 0, 0, 128, 32);
            benchmark::DoNotOptimize(device.presentBuffer);
        }
        zztest::countAllocations = false;
        state.counters["allocations"] =
            benchmark::Counter(double(zztest::allocationCount.load() - before), benchmark::Counter::kAvgIterations);
    }
    FRDotMatrixTextPool::CleanupGlobalMemory();
    dotMatrixImageRepository.destroy();
    gameAllocator.destroy();
}
BENCHMARK(layOutText)->Arg(0)->Arg(1);

} // namespace

// The dot-matrix display's hot paths: drawing full 128 x 32 frames byte-wise
// against dot by dot (opaque, transparent and mixed frames), drawing a text
// of 20 characters in a 5 x 7 font, and loading a movie of 300 frames half
// of which repeat. "allocations" counts allocations per call after warm-up
// (drawing allocates nothing); "stored_share" is the share of the movie's
// dot bytes the image store keeps.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Process/PlatformLib/BlockAllocator.h"
#include "base/memoryinputstream.h"
#include "benchfonts.h"
#include "dmdfiles.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_font.h"
#include "CFrond/WYN/Display/dotmatrix_image.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"
#include "CFrond/WYN/Display/dotmatrix_text.h"
#include "tests/support/countingnew.h"

namespace {

// A full frame: 0 all opaque, 1 all transparent, 2 about half transparent.
DmdTool::Image frame(int kind, unsigned seed)
{
    // A generator seeded per call makes equal arguments give equal dots, which loadMovie uses to
    // make frames that repeat.
    std::mt19937 random(seed);
    DmdTool::Image f;
    f.width = 128;
    f.height = 32;
    for (int k = 0; k < 4096; ++k) {
        const unsigned r = random();
        // One random bit decides transparency in a mixed frame, hence about half. Opaque dots take
        // 0 to 2, and 3 is kept for transparent: r = 8 gives 3 in a mixed frame and 8 % 3 = 2 in
        // an opaque one.
        const bool transparent = kind == 1 || (kind == 2 && (r & 8));
        f.dots.push_back(transparent ? 3 : uint8_t(r % 3));
    }
    return f;
}

void drawFrame(benchmark::State& state)
{
    // The image below only points into these packed bytes, so they have to live until the last
    // draw.
    const DmdTool::Bytes packed = DmdTool::packDots(frame(int(state.range(0)), 7).dots);
    DotMatrixImage image;
    image.dots = packed.data();
    image.width = 128;
    image.height = 32;
    std::vector<Qv::u8> buffer(4096, 1);
    const bool byteWise = state.range(1) != 0;
    for (auto _ : state) {
        drawDotMatrixImage(buffer.data(), image, 0, 0, 0, 0, 128, 32, byteWise);
        benchmark::DoNotOptimize(buffer.data());
    }
    static const char* const kinds[] = {"opaque", "transparent", "mixed"};
    state.SetLabel(std::string(kinds[state.range(0)]) + (byteWise ? ", byte-wise" : ", dot by dot"));
}
// Three kinds of frame times two ways of drawing make six runs; the second argument 1 selects
// byte-wise.
BENCHMARK(drawFrame)->ArgsProduct({{0, 1, 2}, {1, 0}});

} // namespace

// Defined outside the unnamed namespace, which is closed before it and reopened after it, because
// benchfonts.h declares it for other benchmarks to link against.
DmdTool::Bytes alphabetFontBytes()
{
    DmdTool::Font source;
    for (uint32_t code = 0x41; code <= 0x5A; ++code) {
        DmdTool::Glyph g;
        g.code = code;
        g.advance = 5;
        // Each letter takes the first 35 dots of a random full frame, reread as rows of 5, so dot
        // 5 of the frame starts the glyph's second row. The letter's code is the seed: letters get
        // their own pattern, and the same one on every run.
        g.image = frame(2, code);
        g.image.width = 5;
        g.image.height = 7;
        g.image.dots.resize(35);
        source.glyphs.push_back(g);
    }
    DmdTool::Bytes bytes;
    std::string error;
    DmdTool::encodeFont(source, bytes, error);
    return bytes;
}

namespace {

void drawText(benchmark::State& state)
{
    const DmdTool::Bytes bytes = alphabetFontBytes();
    {
        // The inner scope ends the life of text, font and device before the image repository and
        // the allocator are destroyed below.
        DotMatrixDevice device;
        device.clearPresentBuffer(0);
        DotMatrixFont font(device.safeDump, 1, 3, 0);
        Qv::MemoryInputStream in(bytes.data(), Qv::s32(bytes.size()));
        font.loadableLoad(Qv::PureString("bench.dmf"), in, nullptr);
        const Qv::u16 chars[20] = {'Z', 'O', 'R', 'U', 'Z', 'O', 'Z', ' ', 'S', 'C',
                                   'O', 'R', 'E', ' ', 'B', 'O', 'N', 'U', 'S', 'X'};
        DotMatrixText text;
        // A first layout before counting starts lets the text grow to 20 entries, so that growth
        // is not charged to the measured calls. The font has glyphs for A to Z only, so the two
        // spaces have none.
        font.getText(text, Qv::PureUcs2(chars, 20));
        const long before = zztest::allocationCount.load();
        zztest::countAllocations = true;
        for (auto _ : state) {
            font.getText(text, Qv::PureUcs2(chars, 20));
            device.drawText(text, 3, 12, 0, 0, 128, 32);
            benchmark::DoNotOptimize(device.presentBuffer);
        }
        zztest::countAllocations = false;
        state.counters["allocations"] =
            benchmark::Counter(double(zztest::allocationCount.load() - before), benchmark::Counter::kAvgIterations);
    }
    dotMatrixImageRepository.destroy();
    gameAllocator.destroy();
}
BENCHMARK(drawText);

void loadMovie(benchmark::State& state)
{
    DmdTool::Movie movie;
    // Frames 150 to 299 reuse the seeds 0 to 149, so frame 150 equals frame 0. With equal frames
    // stored once, stored_share comes to 150 / 300 = 0.5.
    for (int i = 0; i < 300; ++i)
        movie.frames.push_back(frame(2, unsigned(i < 150 ? i : i - 150)));
    DmdTool::Bytes bytes;
    std::string error;
    DmdTool::encodeMovie(movie, bytes, error);
    double share = 0;
    for (auto _ : state) {
        DmxProcessDump playing, idle;
        auto* m = new (gameAllocator.allocate(sizeof(DotMatrixMovie))) DotMatrixMovie(playing, idle, 15);
        Qv::MemoryInputStream in(bytes.data(), Qv::s32(bytes.size()));
        m->loadableLoad(Qv::PureString("bench.dmv"), in, nullptr);
        // Read before the repository is destroyed; the value of the last iteration is the one
        // reported.
        share = double(dotMatrixImageRepository.storedBytes) / double(dotMatrixImageRepository.requestedBytes);
        // The teardown is not timed, but it has to happen in each iteration: with the images of
        // the last pass still stored, the next load would find all its frames there. The movie
        // lies in gameAllocator's memory, so the allocator goes last.
        state.PauseTiming();
        idle.liquidateNodes();
        dotMatrixImageRepository.destroy();
        gameAllocator.destroy();
        state.ResumeTiming();
    }
    state.counters["stored_share"] = share;
}
BENCHMARK(loadMovie)->Unit(benchmark::kMicrosecond);

} // namespace

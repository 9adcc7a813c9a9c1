// Loading a table's logic: a synthetic file of 10,000 nodes (30,000 property
// values, 10,000 connections) in its text form and in its binary form made
// by our converter. Reports the load time, the file size and the engine's
// block memory afterwards.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRLoadReport.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "base/memoryinputstream.h"
#include "logicconvert.h"

namespace {

// A node with a number, a ratio and a reference, passing values on.
class BenchLoadNode : public FRTarget {
    FR_NODE(BenchLoadNode, FRTarget);
    // One signal handle for the whole class, which Onin passes to EmitSignal; it starts at -1 and
    // is handed to FR_SIGNAL below.
    static inline int s_out = -1;
    Qv::s64 Value = 0;
    float Ratio = 0.0f;
    FRTarget* Next = nullptr;
    // The connections in the file form a closed ring, so a value sent to one node would be passed
    // on without end. The benchmark only loads the nodes and sends nothing.
    void Onin(const Qv::s64& value) { EmitSignal(s_out, value + Value); }
};

// The names registered here are the ones the generated text uses (.Value, .Ratio, .Next, 'in',
// 'out'); renaming one means changing benchText as well.
FR_NODE_BEGIN(BenchLoadNode, "BenchLoadNode")
    FR_PROP(Value, FRInt64PVP, 0, 2);
    FR_PROP(Ratio, FRFloatPVP, 0.0f, 2);
    FR_PROP(Next, FRObjectPVPFRTarget, nullptr, 2);
    FR_SLOT("in", Onin);
    FR_SIGNAL(s_out, "out", "Qv::s64");
FR_NODE_END()

constexpr int kNodes = 10000;

const std::string& benchText()
{
    static const std::string text = [] {
        std::string t = "bd = 'bench_table'\nsetupTypeTable([\n'BenchLoadNode',\n])\ndef setup():\n";
        // All nodes are created before any property is set, because Next of node i names node i +
        // 1, which must already be known.
        for (int i = 0; i < kNodes; ++i)
            t += "    n" + std::to_string(i) + " = f(0, 'Node" + std::to_string(i) + "')\n";
        for (int i = 0; i < kNodes; ++i) {
            const std::string id = "    n" + std::to_string(i);
            t += id + ".Value = " + std::to_string(i * 7) + "\n";
            // The fraction .25 is exact in a float; node 123 gets 23.25.
            t += id + ".Ratio = " + std::to_string(i % 100) + ".25\n";
            t += id + ".Next = n" + std::to_string((i + 1) % kNodes) + "\n";
        }
        // The loop makes 9,999 connections and the line after it the last one, back to n0. That
        // line spells out n9999, so it has to change together with kNodes.
        for (int i = 0; i + 1 < kNodes; ++i)
            t += "    n" + std::to_string(i) + ".connect('out', n" + std::to_string(i + 1) + ", 'in')\n";
        t += "    n9999.connect('out', n0, 'in')\n    return\n";
        return t;
    }();
    return text;
}

// Converts once and keeps the result, so the conversion is no part of the timed load. A refused
// conversion is kept too, as an empty vector, which the caller has to test for.
const std::vector<Qv::u8>& benchBinary()
{
    static const std::vector<Qv::u8> binary = [] {
        const std::string& text = benchText();
        std::vector<Qv::u8> out;
        FRLoadReport report;
        if (!LogicConvert::convertTextToBinary(std::vector<Qv::u8>(text.begin(), text.end()), out, report))
            out.clear();
        return out;
    }();
    return binary;
}

// Shared by both forms; load is the parse call and returns whether it succeeded. Each iteration
// takes a new engine and a new stream, so parsing starts at the first byte with no nodes present.
// Making and destroying the engine is part of the time.
template<class Load>
void benchLoad(benchmark::State& state, const void* data, size_t size, Load load)
{
    double blockBytes = 0;
    double usedBytes = 0;
    for (auto _ : state) {
        FREngine engine(10000, 0, 0, Qv::PureString("bench"));
        Qv::MemoryInputStream stream(data, static_cast<Qv::s32>(size));
        // The count also catches a parse that reports success but leaves more or fewer than 10,000
        // objects.
        if (!load(engine, stream) || engine.GetObjectCount() != kNodes) {
            state.SkipWithError("the file did not load");
            return;
        }
        // Taken while the engine still exists; the counters after the loop show the last
        // iteration's values.
        blockBytes = engine.GetTotalBlockBytes();
        usedBytes = engine.GetUsed();
        benchmark::DoNotOptimize(engine.GetObject(kNodes - 1));
    }
    state.counters["file_bytes"] = static_cast<double>(size);
    state.counters["block_bytes"] = blockBytes;
    state.counters["block_used"] = usedBytes;
    state.counters["nodes"] = kNodes;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_FRLoadText10000(benchmark::State& state)
{
    const std::string& text = benchText();
    benchLoad(state, text.data(), text.size(),
              [](FREngine& engine, Qv::InputStream& stream) { return engine.ParseTxt(stream, true); });
}
BENCHMARK(BM_FRLoadText10000)->Unit(benchmark::kMillisecond);

void BM_FRLoadBinary10000(benchmark::State& state)
{
    const std::vector<Qv::u8>& binary = benchBinary();
    if (binary.empty()) {
        state.SkipWithError("the converter refused the file");
        return;
    }
    benchLoad(state, binary.data(), binary.size(),
              [](FREngine& engine, Qv::InputStream& stream) { return engine.ParseBin(stream, true); });
}
BENCHMARK(BM_FRLoadBinary10000)->Unit(benchmark::kMillisecond);

// The copy of the text is made before the loop and not timed. The output vector is new each time,
// so its growth counts as part of the conversion.
void BM_FRConvertTextToBinary10000(benchmark::State& state)
{
    const std::string& text = benchText();
    const std::vector<Qv::u8> bytes(text.begin(), text.end());
    for (auto _ : state) {
        std::vector<Qv::u8> out;
        FRLoadReport report;
        benchmark::DoNotOptimize(LogicConvert::convertTextToBinary(bytes, out, report));
    }
}
BENCHMARK(BM_FRConvertTextToBinary10000)->Unit(benchmark::kMillisecond);

} // namespace

// The slots and number accessors of 64-item integer and float arrays: each
// operation alone, on a node whose signals are connected to a sink array,
// counting heap allocations (there should be none).
#include <benchmark/benchmark.h>

#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/Flow/Arrays.h"
#include "tests/support/allocationcount.h"

namespace {

// Times one array operation per benchmark. BM_Array builds an engine, connects the signals, fills
// part of the array and then repeats the operation picked by its ArrayOp template argument, so the
// choice costs nothing inside the timed loop. The array is not reset between passes, so each call
// works on the state left by the one before. The macros at the end register BM_Array for every
// pair of item type and operation.
enum class ArrayOp {
    Set,
    Get,
    Pop,
    Idx,
    SetPointer,
    ShiftUp,
    ShiftDown,
    DeleteItem,
    GetItemAsInt,
    GetItemAsFloat,
    SetItemAsInt,
    SetItemAsFloat,
};

template<class T>
const char* ArrayType()
{
    // The name must match T, because BM_Array casts the object created under it to ArrayOf<T>
    // without a check. Its size must also match the index mask in the loop.
    return std::is_same_v<T, float> ? "ArrayFLOAT64" : "ArrayINT64";
}

// A 64-item array, half of it filled, whose signals reach a second array
// ("idx" of an integer array, which answers "outOfRange", unconnected; a
// float item goes to "set" of a float array).
template<class T, ArrayOp Op>
void BM_Array(benchmark::State& state)
{
    FREngine engine(8, 20, 0, "bench");
    auto* array = static_cast<ArrayOf<T>*>(engine.AddObject(ArrayType<T>(), "a", "a", false));
    FRTarget* sink = engine.AddObject("ArrayINT8", "sink", "sink", false);
    for (const char* signal : {"pointer", "noItem", "underflow", "overflow"})
        FRTarget::Connect(array, signal, sink, "idx", static_cast<unsigned>(engine.GetConnectorCount()));
    if constexpr (std::is_same_v<T, Qv::s64>) {
        FRTarget::Connect(array, "item", sink, "idx", static_cast<unsigned>(engine.GetConnectorCount()));
    } else {
        FRTarget* floats = engine.AddObject("ArrayFLOAT8", "floats", "floats", false);
        FRTarget::Connect(array, "item", floats, "set", static_cast<unsigned>(engine.GetConnectorCount()));
    }
    engine.Initialize();
    // Items 0 to 31 become 1 to 32, so item 5 holds 6. The loop bound must not exceed the array's
    // 64 items.
    for (int k = 0; k < 32; ++k)
        array->Item[k] = static_cast<T>(k + 1);
    const T value = static_cast<T>(7);
    Qv::s64 index = 5;
    Qv::s64 sum = 0;
    float fsum = 0.0f;
    unsigned at = 0;
    // The counter is not set to zero here. It is shared by the whole process, so the value before
    // the loop is kept and subtracted afterwards.
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state) {
        // Walks the indices 1, 2, up to 63, then 64 & 63 gives 0 and the walk starts again. The
        // mask works as a wrap only because 64 is a power of two.
        at = (at + 1) & 63u;
        index = static_cast<Qv::s64>(at);
        // Resolved at compile time. The last else takes whatever has no branch of its own, so a
        // new ArrayOp without a branch would be timed as SetItemAsFloat.
        if constexpr (Op == ArrayOp::Set)
            array->Onset(value);
        else if constexpr (Op == ArrayOp::Get)
            array->Onget();
        else if constexpr (Op == ArrayOp::Pop)
            array->Onpop();
        else if constexpr (Op == ArrayOp::Idx)
            array->Onidx(index);
        else if constexpr (Op == ArrayOp::SetPointer)
            array->OnsetPointer(index);
        else if constexpr (Op == ArrayOp::ShiftUp)
            array->OnshiftUp();
        else if constexpr (Op == ArrayOp::ShiftDown)
            array->OnshiftDown();
        else if constexpr (Op == ArrayOp::DeleteItem)
            array->OndeleteItem(index);
        else if constexpr (Op == ArrayOp::GetItemAsInt)
            sum += array->GetItemAsInt(at);
        else if constexpr (Op == ArrayOp::GetItemAsFloat)
            fsum += array->GetItemAsFloat(at);
        else if constexpr (Op == ArrayOp::SetItemAsInt)
            array->SetItemAsInt(at, static_cast<int>(at));
        else
            array->SetItemAsFloat(at, 2.5f);
        benchmark::DoNotOptimize(array->Pointer);
    }
    // Read before the counter entry below is created, since adding an entry to state.counters
    // allocates itself.
    const long allocations = zztest::allocationCount.load() - before;
    zztest::countAllocations = false;
    // The sums are consumed so that the compiler cannot drop the getter calls as unused work; for
    // the other operations they stay 0.
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(fsum);
    state.counters["allocs"] = static_cast<double>(allocations);
}

// #T writes the argument as it is spelled, so Int and Set give "BM_IntArray_Set". The aliases
// below keep the colons of Qv::s64 out of the names.
#define ZZ_ARRAY_BENCH(T, Op)                                                                                          \
    BENCHMARK_TEMPLATE(BM_Array, T, ArrayOp::Op)->Name("BM_" #T "Array_" #Op)
#define ZZ_ARRAY_BENCHES(T)                                                                                            \
    ZZ_ARRAY_BENCH(T, Set);                                                                                            \
    ZZ_ARRAY_BENCH(T, Get);                                                                                            \
    ZZ_ARRAY_BENCH(T, Pop);                                                                                            \
    ZZ_ARRAY_BENCH(T, Idx);                                                                                            \
    ZZ_ARRAY_BENCH(T, SetPointer);                                                                                     \
    ZZ_ARRAY_BENCH(T, ShiftUp);                                                                                        \
    ZZ_ARRAY_BENCH(T, ShiftDown);                                                                                      \
    ZZ_ARRAY_BENCH(T, DeleteItem);                                                                                     \
    ZZ_ARRAY_BENCH(T, GetItemAsInt);                                                                                   \
    ZZ_ARRAY_BENCH(T, GetItemAsFloat);                                                                                 \
    ZZ_ARRAY_BENCH(T, SetItemAsInt);                                                                                   \
    ZZ_ARRAY_BENCH(T, SetItemAsFloat)

using Int = Qv::s64;
using Float = float;
// Registers twelve benchmarks, one per ArrayOp; the semicolon here ends the last of them.
ZZ_ARRAY_BENCHES(Int);
ZZ_ARRAY_BENCHES(Float);

} // namespace

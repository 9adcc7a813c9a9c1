// The telemetry client's state: the write and read of a state holding 1 MiB
// of queued groups (MB/s, and the allocations of one writer), and its save as
// the service does it (the stream, then the protected level-2 file).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/ProtectedFile.h"
#include "Process/PlatformLib/Telemetry/TelemetryRecords.h"
#include "base/filesystem.h"
#include "support/allocationcount.h"

namespace {

using namespace PlatformLib;

// 103 groups of 10,240 bytes of events: the default packet size, a little
// over 1 MiB in all.
const TelemetryStateSection& QueuedState()
{
    // Built on the first call and shared as const by the three benchmarks, each of which fetches
    // it before its loop so that the filling is not timed.
    static const TelemetryStateSection state = [] {
        TelemetryStateSection made;
        std::string events(10240, 'e');
        for (Qv::u32 i = 0; i < 103; ++i) {
            TelemetryDataSectionClient group;
            group.SetGroupID(i);
            group.SetUserID(42);
            group.SetTelemetryVersion(3589);
            group.SetEventNum(300);
            group.SetData(DataBuffer::Copy(events.data(), static_cast<int>(events.size())));
            // The hash is made last, once the fields and the data are in place; a setter called
            // after it would change a group that is already hashed.
            group.SetSectionHash();
            made.GetSendQueue().Push(group);
        }
        // The user's key is the same 42 that the queued groups carry as their user ID.
        made.GetUsers()[42].SetUserID(42);
        return made;
    }();
    return state;
}

void TelemetryStateWrite(benchmark::State& state)
{
    const TelemetryStateSection& queued = QueuedState();
    // The extra byte is for the UInt8 written ahead of the state.
    const int size = queued.GetDataSize() + 1;
    // The counter is not reset, so the result is the difference of two readings, with counting
    // switched on only around the loop.
    const long before = zztest::allocationCount.load();
    zztest::countAllocations = true;
    for (auto _ : state) {
        // The buffer is made inside the loop, so its own allocations count towards each write.
        RCOReference<WriteBuffer> stream(new WriteBuffer(size));
        stream->WriteUInt8(12);
        benchmark::DoNotOptimize(queued.Write(*stream));
    }
    zztest::countAllocations = false;
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(zztest::allocationCount.load() - before) / static_cast<double>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(TelemetryStateWrite)->Unit(benchmark::kMillisecond);

void TelemetryStateRead(benchmark::State& state)
{
    const TelemetryStateSection& queued = QueuedState();
    // No leading byte here: the reader below starts directly at the state, so the buffer needs
    // only the state's size.
    RCOReference<WriteBuffer> stream(new WriteBuffer(queued.GetDataSize()));
    queued.Write(*stream);
    for (auto _ : state) {
        // A fresh state for each pass keeps groups from an earlier read out of this one. Its
        // construction and destruction are part of the measured time.
        TelemetryStateSection read;
        ReadBuffer reader{PPtr<WriteBuffer>(stream)};
        benchmark::DoNotOptimize(read.Read(reader));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * stream->GetLength());
}
BENCHMARK(TelemetryStateRead)->Unit(benchmark::kMillisecond);

// The service's save: the stream and the level-2 file written through a
// temporary name and renamed.
void TelemetryStateSave(benchmark::State& state)
{
    // Only a limit of 0 is replaced; one that is already set is left alone.
    if (Qv::fileSystem_default.getNMaxOpenedFiles() == 0)
        Qv::fileSystem_default.setNMaxOpenedFiles(16);
    char folder[] = "/tmp/zzbench.XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/GameStateCache.dat";
    const TelemetryStateSection& queued = QueuedState();
    for (auto _ : state) {
        // Serialising is repeated for each save, so the time covers both the stream and the file.
        RCOReference<WriteBuffer> stream(new WriteBuffer(queued.GetDataSize() + 1));
        stream->WriteUInt8(12);
        queued.Write(*stream);
        eFileErrorCodes code = FileError_None;
        // The outcome is taken from code, which is set back to FileError_None in every pass. On a
        // failure the break leads to the clean-up below, unlike a return.
        SaveFileJob::SaveData(Qv::PureString(path.c_str()), RCOReference<DataBuffer>(stream.Get()),
                              FileSecurityLevel_Encrypted, &code, nullptr);
        if (code != FileError_None) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (queued.GetDataSize() + 1));
    // The file goes first, because remove() deletes a folder only when it is empty.
    std::remove(path.c_str());
    std::remove(folder);
}
BENCHMARK(TelemetryStateSave)->Unit(benchmark::kMillisecond);

} // namespace

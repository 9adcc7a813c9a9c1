// Sections: writing and reading 10,000 small records, and loading a
// configuration text of many sections.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Process/PlatformLib/ConfigFile.h"
#include "Process/PlatformLib/LoggerSection.h"
#include "Process/PlatformLib/Serializer.h"

using PlatformLib::DataBuffer;
using PlatformLib::LoggerSection;
using PlatformLib::RCOReference;
using PlatformLib::ReadBuffer;
using PlatformLib::WriteBuffer;

namespace {

// Times logger records through writing, reading and hashing, then the loading of generated
// configuration text. benchRecord makes one record, benchRecords the whole set, and benchWriteAll
// puts a set into one buffer, which is the measured work of the write run but only preparation for
// the read run. The read and load runs also check their result and report an error when it is
// incomplete, so a fast failure does not pass for a good time.
constexpr int kRecords = 10000;

// A small record: a flag, a level and two named channels (16 bytes).
LoggerSection benchRecord(int i)
{
    LoggerSection record("bench", true);
    // The index alone decides the contents, so every run sees the same data and the pattern
    // repeats every 12 records. Record 5, for example, has the flag set, level 2 and "gui" at
    // channel level 1.
    record.SetUseLogFile((i & 1) != 0);
    record.SetLevel(static_cast<PlatformLib::eLogLevel>(i % 3));
    LoggerSection::ChannelList channels;
    channels.add(LoggerSection::Channel(Qv::String("net"), PlatformLib::eLogChanelLevel_Full));
    channels.add(LoggerSection::Channel(Qv::String("gui"), static_cast<PlatformLib::eLogChanelLevel>(i % 4)));
    record.SetChannels(channels);
    return record;
}

// Adds up the sizes first so the buffer is created with room for everything: 10,000 records of 16
// bytes ask for 160,000. Records then follow each other with no separator, so a reader has to take
// them in the same order. The write run times the size pass as well.
RCOReference<WriteBuffer> benchWriteAll(const std::vector<LoggerSection>& records)
{
    int size = 0;
    for (const LoggerSection& record : records)
        size += record.GetDataSize();
    RCOReference<WriteBuffer> buffer(new WriteBuffer(size));
    for (const LoggerSection& record : records)
        record.Write(*buffer);
    return buffer;
}

std::vector<LoggerSection> benchRecords()
{
    std::vector<LoggerSection> records;
    records.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i)
        records.push_back(benchRecord(i));
    return records;
}

void BM_SectionWrite10k(benchmark::State& state)
{
    const std::vector<LoggerSection> records = benchRecords();
    for (auto _ : state) {
        RCOReference<WriteBuffer> buffer = benchWriteAll(records);
        benchmark::DoNotOptimize(buffer->GetData());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SectionWrite10k)->Unit(benchmark::kMillisecond);

void BM_SectionRead10k(benchmark::State& state)
{
    const RCOReference<WriteBuffer> buffer = benchWriteAll(benchRecords());
    // One record is the target of all reads, so the run does not pay for constructing 10,000 of
    // them.
    LoggerSection record("read", true);
    for (auto _ : state) {
        ReadBuffer reader(buffer);
        int ok = 0;
        // Each Read continues where the previous one stopped, so one bad record can also spoil
        // those behind it; the count must reach all 10,000.
        for (int i = 0; i < kRecords; ++i)
            ok += record.Read(reader) ? 1 : 0;
        if (ok != kRecords)
            state.SkipWithError("a record did not read back");
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SectionRead10k)->Unit(benchmark::kMillisecond);

void BM_SectionHash10k(benchmark::State& state)
{
    const std::vector<LoggerSection> records = benchRecords();
    for (auto _ : state) {
        Qv::u32 all = 0;
        // XOR merely ties all the hashes into one value to keep them alive. It is no checksum of
        // the set, since equal hashes cancel in pairs and the records repeat.
        for (const LoggerSection& record : records)
            all ^= record.CalcHash();
        benchmark::DoNotOptimize(all);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SectionHash10k)->Unit(benchmark::kMillisecond);

// A text of 1,000 logger entries (about 100 KB) loaded into a serializer.
void BM_SerializerLoad1000(benchmark::State& state)
{
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        // The number makes each entry name unique, from L0 to L999, which the check for exactly
        // 1,000 entries relies on.
        text += "L" + std::to_string(i) +
                ":Logger = {\n\tUseLogFile = \"true\"\n\tLevel = \"Debug\"\n\tChannels = [\n\t\t\"net:Full\"\n"
                "\t\t\"gui:Off\"\n\t]\n}\n";
    }
    const ReadBuffer reader(DataBuffer::Copy(text.data(), static_cast<int>(text.size())));
    for (auto _ : state) {
        // A new serializer each pass makes the count come from this load alone; its construction
        // and destruction are timed too.
        PlatformLib::Serializer serializer;
        serializer.LoadFromConfigMemory(reader);
        if (serializer.getCount() != 1000)
            state.SkipWithError("entries missing");
        benchmark::DoNotOptimize(serializer.getCount());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SerializerLoad1000)->Unit(benchmark::kMillisecond);

// Tokenizing a 1 MB configuration text and building its tree (which stops
// at the node limit).
void BM_ConfigParse1MB(benchmark::State& state)
{
    std::string text;
    int i = 0;
    // Whole entries are added until the text reaches 1,048,576 bytes, so it ends a few bytes over
    // and never in the middle of an entry. At 55 to 63 bytes each that takes about 17,000 entries.
    while (text.size() < (1u << 20)) {
        text += "Entry" + std::to_string(i) + " = { Name = \"item " + std::to_string(i) +
                "\" Values = [ 1 2 3 ] } # note\n";
        ++i;
    }
    const ReadBuffer reader(DataBuffer::Copy(text.data(), static_cast<int>(text.size())));
    for (auto _ : state) {
        PlatformLib::ConfigFile config;
        config.Parse(reader);
        benchmark::DoNotOptimize(config.GetNodes().getCount());
    }
    // The rate is based on the full text handed to Parse, not on the number of nodes kept.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ConfigParse1MB)->Unit(benchmark::kMillisecond);

} // namespace

// Bounded fuzzing of record reads and configuration texts: every mutated
// input ends in a failure or in a record that writes and reads back, with no
// sanitizer report.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Process/PlatformLib/ConfigFile.h"
#include "Process/PlatformLib/LoggerSection.h"
#include "Process/PlatformLib/Serializer.h"
#include "section_test_records.h"

using namespace PlatformLib;

namespace {

using FuzzBytes = std::vector<unsigned char>;

// Sizes the buffer from GetDataSize and then checks that Write produced exactly that many bytes.
// Each record that passes through here is therefore tested for agreement between the two.
FuzzBytes fuzzWrite(const Section& section)
{
    const int size = section.GetDataSize();
    RCOReference<WriteBuffer> buffer(new WriteBuffer(size));
    EXPECT_TRUE(section.Write(*buffer));
    EXPECT_EQ(buffer->GetLength(), size);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(buffer->GetData());
    return FuzzBytes(p, p + buffer->GetLength());
}

ReadBuffer fuzzReader(const FuzzBytes& bytes)
{
    return ReadBuffer(DataBuffer::Copy(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
}

// Applies one to three random changes: a flipped bit, a replaced byte, a cut, inserted bytes, an
// extreme word or a repeated chunk. The caller owns the generator, so a fixed seed repeats the
// whole sequence.
void fuzzMutate(FuzzBytes& bytes, std::mt19937& random)
{
    // Gives an index from 0 to n - 1. Zero is handled apart because a remainder by zero is
    // undefined.
    auto pick = [&](size_t n) { return n == 0 ? size_t(0) : static_cast<size_t>(random() % n); };
    const int steps = 1 + static_cast<int>(random() % 3);
    for (int s = 0; s < steps; ++s) {
        switch (random() % 6) {
        case 0:
            if (!bytes.empty())
                bytes[pick(bytes.size())] ^= static_cast<unsigned char>(1u << (random() % 8));
            break;
        case 1:
            if (!bytes.empty())
                bytes[pick(bytes.size())] = static_cast<unsigned char>(random());
            break;
        case 2:
            // The new size lies between 0 and the current one, so this step only shortens the
            // input or leaves it alone.
            bytes.resize(pick(bytes.size() + 1));
            break;
        case 3: {
            // The extra 1 lets the position equal the size, which appends.
            const size_t at = pick(bytes.size() + 1);
            const size_t n = 1 + random() % 6;
            for (size_t i = 0; i < n; ++i)
                bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<unsigned char>(random()));
            break;
        }
        case 4:
            if (bytes.size() >= 4) {
                // The last valid start is size - 4. With exactly four bytes, pick(1) gives 0 and
                // the whole input is overwritten.
                const size_t at = pick(bytes.size() - 3);
                // Counts and lengths at their extremes.
                static const unsigned char words[3][4] = {{0xFF, 0xFF, 0xFF, 0xFF}, {0x7F, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0}};
                const unsigned char* word = words[random() % 3];
                for (size_t i = 0; i < 4; ++i)
                    bytes[at + i] = word[i];
            }
            break;
        default:
            if (!bytes.empty()) {
                const size_t at = pick(bytes.size());
                // Since at is below the size, at least one byte remains, and n cannot reach past
                // the end.
                const size_t n = 1 + pick(bytes.size() - at);
                // The chunk is copied out first because a vector must not insert a range of its
                // own elements into itself.
                FuzzBytes chunk(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n));
                bytes.insert(bytes.begin() + static_cast<long>(pick(bytes.size() + 1)), chunk.begin(), chunk.end());
            }
            break;
        }
    }
}

// A record that was read writes exactly its size and reads back.
template<class S>
void fuzzCheckRecord(const S& section, bool bytesStable)
{
    const FuzzBytes first = fuzzWrite(section);
    S again("again", true);
    ReadBuffer reader = fuzzReader(first);
    // A failed ASSERT leaves only this function, so the caller has to look at HasFailure itself.
    ASSERT_TRUE(again.Read(reader));
    const FuzzBytes second = fuzzWrite(again);
    if (bytesStable) {
        EXPECT_EQ(second, first);
    } else {
        // Kinds whose second write may differ in its bytes are held only to the same size.
        EXPECT_EQ(second.size(), first.size());
    }
}

template<class S>
int fuzzRecords(const FuzzBytes& seed, int rounds, unsigned int randomSeed, bool bytesStable)
{
    // Returns how many mutated inputs were accepted. Callers require more than zero, since
    // otherwise no record would have been written and read back.
    std::mt19937 random(randomSeed);
    int accepted = 0;
    for (int round = 0; round < rounds; ++round) {
        // Every round starts again from the intact seed. Changes that piled up over the rounds
        // would soon leave nothing the reader accepts.
        FuzzBytes bytes = seed;
        fuzzMutate(bytes, random);
        S section("fuzz", true);
        ReadBuffer reader = fuzzReader(bytes);
        // A refused read is a valid outcome, so the round simply ends.
        if (!section.Read(reader))
            continue;
        ++accepted;
        fuzzCheckRecord(section, bytesStable);
        // Stops at the first failing record, so that one fault is not reported thousands of times.
        if (::testing::Test::HasFailure())
            return accepted;
    }
    return accepted;
}

// Applies one to four changes to a configuration text: an inserted fragment, a short erasure, a
// cut or a random byte.
void fuzzMutateText(std::string& text, std::mt19937& random)
{
    // Fragments made of the syntax's own marks and words change the structure more often than
    // random bytes would. The run of twenty nines is larger than any 64-bit integer.
    static const char* const fragments[] = {"{", "}", "[", "]", "=", "\"", "'", "`", "#", ",", ":", " ", "\n", "\r",
                                         "\t", "NULL", "<NULL>", "a", "L:Logger", "x = 1", "Channels", "{ }", "[ ]",
                                         "\xEF\xBB\xBF", "99999999999999999999", "-", "0x1F", "Item"};
    auto pick = [&](size_t n) { return n == 0 ? size_t(0) : static_cast<size_t>(random() % n); };
    const int steps = 1 + static_cast<int>(random() % 4);
    for (int s = 0; s < steps; ++s) {
        switch (random() % 4) {
        case 0:
            text.insert(pick(text.size() + 1), fragments[random() % (sizeof(fragments) / sizeof(fragments[0]))]);
            break;
        case 1:
            if (!text.empty()) {
                const size_t at = pick(text.size());
                // The start must be inside the text, while erase itself limits the count to what
                // is left.
                text.erase(at, 1 + pick(8));
            }
            break;
        case 2:
            text.resize(pick(text.size() + 1));
            break;
        default:
            if (!text.empty())
                text[pick(text.size())] = static_cast<char>(random());
            break;
        }
    }
}

// Produces a seed text by saving a filled record through the Serializer, so the fuzzed input has
// the form that the library itself writes. The output buffer has to be set before SaveToConfig, as
// the text is read back from it.
std::string fuzzSavedSink()
{
    sectiontest::KitchenSinkSection sink("k", true);
    sink.m_Data = DataBuffer::Copy("some bytes", 10);
    sink.m_StaticData = DataBuffer::Copy("static", 6);
    sink.m_Writer = WriteBuffer::Copy("wb", 2);
    sink.m_Numbers.add(4);
    sink.m_Small.add(1);
    sink.m_Scores.InsertElement(Qv::String("s")) = 3;
    sink.m_Places.InsertElement(1) = sectiontest::PointSection();
    sink.m_Trail.Push(sectiontest::PointSection());
    Serializer serializer;
    serializer.add(RCOReference<Section>(new sectiontest::KitchenSinkSection(sink)));
    ConfigFile config;
    config.SetOutput(RCOReference<WriteBuffer>(new WriteBuffer()));
    serializer.SaveToConfig(config);
    return std::string(config.GetOutput()->GetData(), static_cast<size_t>(config.GetOutput()->GetLength()));
}

// Walks the whole tree through its links; the number of nodes reached.
int fuzzWalk(const ConfigPosition& position, int depth)
{
    // An invalid position counts as no node, and the depth limit ends the descent if child links
    // should form a loop.
    if (!position.IsValid() || depth > 70000)
        return 0;
    // Counts this node plus everything below it, so a root with two leaves gives 3.
    int count = 1;
    for (ConfigPosition child = position.GetFirstChild(); child.IsValid(); child = child.GetNext())
        count += fuzzWalk(child, depth + 1);
    return count;
}

} // namespace

TEST(PlatformSectionFuzz, MutatedLoggerRecords)
{
    LoggerSection logger("L", true);
    LoggerSection::ChannelList channels;
    channels.add(LoggerSection::Channel(Qv::String("net"), eLogChanelLevel_Full));
    channels.add(LoggerSection::Channel(Qv::String("gui"), eLogChanelLevel_Minimal));
    // The empty name puts a string of length zero into the seed.
    channels.add(LoggerSection::Channel(Qv::String(""), eLogChanelLevel_Off));
    logger.SetChannels(channels);
    // For this record the second write must match the first byte for byte.
    const int accepted = fuzzRecords<LoggerSection>(fuzzWrite(logger), 4000, 1234u, true);
    EXPECT_GT(accepted, 0);
}

TEST(PlatformSectionFuzz, MutatedRecordsOfEveryKind)
{
    sectiontest::KitchenSinkSection sink("k", true);
    sink.m_Data = DataBuffer::Copy("data", 4);
    sink.m_StaticData = DataBuffer::Copy("static", 6);
    sink.m_Writer = WriteBuffer::Copy("writer", 6);
    sink.m_Numbers.add(1);
    sink.m_Numbers.add(2);
    sink.m_Small.add(3);
    sink.m_Scores.InsertElement(Qv::String("a")) = 1;
    sink.m_Places.InsertElement(4) = sectiontest::PointSection();
    sink.m_Trail.Push(sectiontest::PointSection());
    // This kind is compared by size alone.
    const int accepted = fuzzRecords<sectiontest::KitchenSinkSection>(fuzzWrite(sink), 3000, 99u, false);
    EXPECT_GT(accepted, 0);

    sectiontest::VersionedSection versioned("v", true);
    EXPECT_GT(fuzzRecords<sectiontest::VersionedSection>(fuzzWrite(versioned), 1000, 7u, true), 0);
}

TEST(PlatformSectionFuzz, MutatedConfigurationTexts)
{
    // The seeds are a compact logger text, a saved record with many kinds of field, and a text
    // holding two sections. The rounds take them in turn.
    const std::string seeds[] = {
        "L:Logger = { UseLogFile = \"true\" Level = \"Release\" Channels = [ \"a:Full\" \"b:Off\" ] }",
        fuzzSavedSink(),
        "P:TestPlain = { First = 1 Second = 2 } V:TestVersioned = { A = 1 Old = 2 New = 3 Tail = 4 }",
    };
    std::mt19937 random(4321u);
    int loaded = 0;
    for (int round = 0; round < 1500; ++round) {
        std::string text = seeds[static_cast<size_t>(round) % (sizeof(seeds) / sizeof(seeds[0]))];
        fuzzMutateText(text, random);
        const ReadBuffer reader(DataBuffer::Copy(text.data(), static_cast<int>(text.size())));

        // Every dialect gives a tree whose links stay inside it.
        for (int format = 0; format < 3; ++format) {
            ConfigFile config;
            // The result is not checked, because a damaged text may be refused; what counts is the
            // tree left behind.
            config.Parse(reader, static_cast<eConfigFormat>(format));
            const int reached = fuzzWalk(config.GetRoot(), 0);
            // More nodes reached than exist would mean that some node was reached twice.
            ASSERT_LE(reached, config.GetNodes().getCount());
        }

        Serializer serializer;
        // Loading must report success even for damaged text. The number of sections it yields may
        // be zero, so they are counted across all rounds.
        ASSERT_TRUE(serializer.LoadFromConfigMemory(reader));
        for (Qv::s32 i = 0; i < serializer.getCount(); ++i) {
            ++loaded;
            const Section& section = *serializer[i];
            const FuzzBytes bytes = fuzzWrite(section);
            // Creates an empty section of the same kind from its type name, since the concrete
            // class is not known here.
            RCOReference<Section> again = Section::Create(section.GetTypeName(), "again", true, nullptr);
            ASSERT_TRUE(again);
            ReadBuffer back = fuzzReader(bytes);
            const bool readBack = again->Read(back);
            // A null static data buffer writes a length of -1, which that kind
            // refuses to read.
            const auto* sink = dynamic_cast<const sectiontest::KitchenSinkSection*>(&section);
            if (sink && !sink->m_StaticData) {
                EXPECT_FALSE(readBack);
                continue;
            }
            // Prints the mutated text on failure, so that the case can be repeated alone.
            ASSERT_TRUE(readBack) << text;
        }
    }
    EXPECT_GT(loaded, 0);
}

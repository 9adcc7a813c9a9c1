// The host interface's texts and switches, and the game statistics' score
// curve with its stored block.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/WYNTexts.h"
#include "applet.h"
#include "string_table.h"
#include "base/simplememoryfilesystem.h"
#include "CFrond/WYN/Input/controller.h"

namespace {

std::string utf8(const FRUcs2& text)
{
    std::string s;
    for (unsigned i = 0; i < text.GetLength(); ++i) {
        const unsigned u = text.GetText()[i];
        s += u < 0x80 ? static_cast<char>(u) : '?';
    }
    return s;
}

// Fills a string table from the bytes of one English list.
void load(StringTable& table, const std::string& list)
{
    Qv::SimpleMemoryFileSystem files;
    files.setNMaxOpenedFiles(1);
    files.addEntry(Qv::PureString("texts_eng.lst"), list.data(), static_cast<Qv::s32>(list.size()));
    table.initialize();
    table.addFile(files, Qv::PureString("texts"), true, false);
}

class WYNInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        load(tableStringTable, "<UTF-8>\n[A]{table A}[B]{table B}[Long]{long key}");
        load(tableStringTable_eng, "<UTF-8>\n[A]{eng A}[C]{eng C}");
    }
    void TearDown() override
    {
        tableStringTable.initialize();
        tableStringTable_eng.initialize();
        gApplet.SetLanguageCode(Qv::PureString("eng"));
    }
    WYNInterface host;
};

TEST_F(WYNInterfaceTest, TextsFallBackFromTheTableToEnglishToTheKey)
{
    struct Case {
        const char* key;
        bool english;
        const char* text;
    };
    const Case cases[] = {
        {"A", false, "table A"}, // the table's list first
        {"C", false, "eng C"},   // then the English list
        {"D", false, "D"},       // then the key itself
        {"", false, ""},         // an empty key is an empty text
        {"", true, ""},
        {"A", true, "eng A"}, // English asked for
        {"B", true, "B"},     // the table's text is not English
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(utf8(host.GetString(Qv::PureString("section"), Qv::PureString(k.key), k.english)), k.text);
        const std::u16string wide(k.key, k.key + std::char_traits<char>::length(k.key));
        const Qv::PureUcs2 key(reinterpret_cast<const Qv::u16*>(wide.data()), static_cast<Qv::s32>(wide.size()));
        EXPECT_EQ(utf8(host.GetStringU16(Qv::PureString("section"), key, k.english)), k.text);
    }
    EXPECT_EQ(utf8(host.GetEngString(Qv::PureString(), Qv::PureString("B"))), "B");
    EXPECT_EQ(utf8(host.GetEngString(Qv::PureString(), Qv::PureString(""))), "");
}

// Without the shell's string tables (a program of the table alone) every
// text is its key and localisation is off; the shell's come back after.
TEST_F(WYNInterfaceTest, WithoutTheShellsTextsEveryTextIsItsKey)
{
    const WYNTextSource* const shell = WYNTextSource::Install(nullptr);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(utf8(host.GetString(Qv::PureString("section"), Qv::PureString("A"), false)), "A");
    EXPECT_EQ(utf8(host.GetString(Qv::PureString("section"), Qv::PureString("C"), true)), "C");
    EXPECT_EQ(utf8(host.GetEngString(Qv::PureString(), Qv::PureString(""))), "");
    EXPECT_FALSE(host.IsLocalizationEnabled());
    EXPECT_EQ(WYNTextSource::Install(shell), nullptr);
    EXPECT_EQ(utf8(host.GetString(Qv::PureString("section"), Qv::PureString("A"), false)), "table A");
    EXPECT_TRUE(host.IsLocalizationEnabled());
}

TEST_F(WYNInterfaceTest, LongUcs2KeysAreCutAtACharacterBoundary)
{
    // "ab" and 400 euro signs (3 bytes each): 2 + 340 * 3 = 1022 bytes fit
    // the 1024-byte buffer, the 341st sign does not.
    std::u16string key = u"ab";
    key.append(400, u'\u20AC');
    const Qv::PureUcs2 view(reinterpret_cast<const Qv::u16*>(key.data()), static_cast<Qv::s32>(key.size()));
    const FRUcs2 text = host.GetEngStringU16(Qv::PureString(), view);
    ASSERT_EQ(text.GetLength(), 342u);
    EXPECT_EQ(text.GetText()[1], u'b');
    EXPECT_EQ(text.GetText()[341], 0x20AC);

    // Two-byte letters: "a" and 400 of them (801 bytes) fit; with 600 the
    // key is cut after 511 of them (1023 bytes).
    std::u16string full = u"a";
    full.append(400, u'\u00E9');
    const Qv::PureUcs2 fullView(reinterpret_cast<const Qv::u16*>(full.data()), static_cast<Qv::s32>(full.size()));
    EXPECT_EQ(host.GetStringU16(Qv::PureString(), fullView, false).GetLength(), 1u + 400u);
    full.append(200, u'\u00E9');
    const Qv::PureUcs2 longView(reinterpret_cast<const Qv::u16*>(full.data()), static_cast<Qv::s32>(full.size()));
    EXPECT_EQ(host.GetStringU16(Qv::PureString(), longView, false).GetLength(), 1u + 511u);
}

TEST_F(WYNInterfaceTest, SwitchesAndTheProcessWideInstance)
{
    EXPECT_TRUE(host.IsFreeViewEnabled());
    EXPECT_TRUE(host.IsLocalizationEnabled());
    gApplet.SetLanguageCode(Qv::PureString("jap"));
    EXPECT_FALSE(host.IsLocalizationEnabled());

    controller.activeNode->controlMethod = 1;
    EXPECT_EQ(host.GetControlMethod(), 1);
    controller.activeNode->controlMethod = 0;

    // The program's instance (another one of this test program stands aside).
    FRInterface* const other = FRInterface::m_Instance;
    FRInterface::m_Instance = nullptr;
    FRInterface::CreateInterface<WYNInterface>();
    EXPECT_NE(dynamic_cast<WYNInterface*>(FRInterface::m_Instance), nullptr);
    // The score separator comes through the texts: none here, so ','.
    EXPECT_EQ(FRInterface::m_Instance->GetScoreSeparatorChar(), u',');
    delete FRInterface::m_Instance;
    EXPECT_EQ(FRInterface::m_Instance, nullptr);
    FRInterface::m_Instance = other;
}

// ---------------------------------------------------------------------------
// GameStatistics

TEST(GameStatistics, SamplesHoldTheTotalOfTheirLastAward)
{
    GameStatistics stats;
    stats.AddScore(0.5, 10);
    stats.AddScore(0.9, 5);
    stats.AddScore(3.2, 100); // skips intervals 1 and 2
    EXPECT_EQ(stats.score, 115u);
    EXPECT_EQ(stats.count, 4);
    const Qv::u64 expected[] = {15, 115, 115, 115};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stats.samples[i], expected[i]) << i;
    EXPECT_DOUBLE_EQ(stats.time, 3.2);
    // An earlier time only rewrites its own sample.
    stats.AddScore(1.5, 1);
    EXPECT_EQ(stats.count, 4);
    EXPECT_EQ(stats.samples[1], 116u);
    EXPECT_EQ(stats.samples[3], 115u);
}

TEST(GameStatistics, AFullCurveIsHalved)
{
    // 250 s at width 1 on an empty curve: one halving, width 2, interval 125.
    GameStatistics first;
    first.AddScore(250.0, 7);
    EXPECT_EQ(first.sampleWidth, 2u);
    EXPECT_EQ(first.count, 126);
    EXPECT_EQ(first.samples[0], 7u);
    EXPECT_EQ(first.samples[125], 7u);

    // 200 samples of totals 1..200, then one more award.
    GameStatistics full;
    for (int t = 0; t < 200; ++t)
        full.AddScore(t, 1);
    ASSERT_EQ(full.count, 200);
    full.AddScore(200.0, 1);
    EXPECT_EQ(full.sampleWidth, 2u);
    EXPECT_EQ(full.count, 101);
    EXPECT_EQ(full.samples[0], 2u);
    EXPECT_EQ(full.samples[99], 200u);
    EXPECT_EQ(full.samples[100], 201u);

    // An odd count, halved twice.
    GameStatistics odd;
    for (int t = 0; t < 5; ++t)
        odd.AddScore(t, 1);
    odd.AddScore(400.0, 1);
    EXPECT_EQ(odd.sampleWidth, 4u);
    EXPECT_EQ(odd.count, 101);
    const Qv::u64 head[] = {4, 5, 5, 6};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(odd.samples[i], head[i]) << i;
    EXPECT_EQ(odd.samples[100], 6u);
}

TEST(GameStatistics, TimesThatCannotBePlacedCountAsZero)
{
    const double times[] = {-5.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    for (double t : times) {
        GameStatistics stats;
        stats.AddScore(t, 3);
        EXPECT_EQ(stats.count, 1) << t;
        EXPECT_EQ(stats.samples[0], 3u) << t;
        EXPECT_EQ(stats.time, 0.0) << t;
    }
    // A time far beyond any game ends with the widest interval, not a loop.
    GameStatistics stats;
    stats.AddScore(1e300, 1);
    EXPECT_EQ(stats.sampleWidth, 0x80000000u);
    EXPECT_EQ(stats.count, 200);
}

RCOReference<DataBuffer> buffer(unsigned capacity)
{
    return RCOReference<DataBuffer>(new DataBuffer(capacity));
}

TEST(GameStatistics, SaveAndLoad)
{
    GameStatistics stats;
    for (int t = 0; t < 300; t += 7)
        stats.AddScore(t, 11);
    RCOReference<DataBuffer> data = buffer(4096);
    DataBufferIOHandler out(data);
    stats.Save(out);
    EXPECT_EQ(out.GetPosition(), 8u + 4u + 4u + 1u + 8u * unsigned(stats.count));

    DataBufferIOHandler in(data);
    GameStatistics loaded;
    loaded.AddScore(1.0, 99);
    loaded.Load(in, 44);
    EXPECT_EQ(loaded.score, stats.score);
    EXPECT_FLOAT_EQ(static_cast<float>(loaded.time), static_cast<float>(stats.time));
    EXPECT_EQ(loaded.sampleWidth, stats.sampleWidth);
    ASSERT_EQ(loaded.count, stats.count);
    for (int i = 0; i < stats.count; ++i)
        EXPECT_EQ(loaded.samples[i], stats.samples[i]) << i;

    // Before version 23 nothing is read and the reset values stay.
    DataBufferIOHandler old(data);
    loaded.Load(old, 22);
    EXPECT_EQ(old.GetPosition(), 0u);
    EXPECT_EQ(loaded.score, 0u);
    EXPECT_EQ(loaded.time, 0.0);
    EXPECT_EQ(loaded.sampleWidth, 1u);
    EXPECT_EQ(loaded.count, 0);
}

TEST(GameStatistics, DamagedBlocks)
{
    // 250 samples and a width of 0, then a field of what follows.
    RCOReference<DataBuffer> data = buffer(4096);
    DataBufferIOHandler out(data);
    out.se_write<Qv::u64>(1000);
    const float t = 12.5f;
    out.WriteRaw(&t, sizeof t);
    out.se_write<Qv::u32>(0);
    out.se_write<Qv::u8>(250);
    for (Qv::u64 i = 0; i < 250; ++i)
        out.se_write<Qv::u64>(i * 3);
    out.se_write<Qv::u32>(0xC0FFEEu);

    DataBufferIOHandler in(data);
    GameStatistics stats;
    stats.Load(in, 23);
    EXPECT_EQ(stats.count, 200);
    EXPECT_EQ(stats.samples[199], 597u);
    EXPECT_EQ(stats.sampleWidth, 1u);
    EXPECT_EQ(in.se_read<Qv::u32>(), 0xC0FFEEu); // the rest was skipped
    stats.AddScore(250.0, 1);                    // no division by zero, no endless halving
    EXPECT_EQ(stats.sampleWidth, 2u);
    EXPECT_EQ(stats.samples[125], 1001u);

    // A block that ends before its count.
    RCOReference<DataBuffer> shortData = buffer(16);
    DataBufferIOHandler shortOut(shortData);
    shortOut.se_write<Qv::u64>(5);
    shortOut.WriteRaw(&t, sizeof t);
    shortOut.se_write<Qv::u32>(4);
    DataBufferIOHandler shortIn(shortData);
    stats.Load(shortIn, 30);
    EXPECT_EQ(stats.score, 5u);
    EXPECT_EQ(stats.sampleWidth, 4u);
    EXPECT_EQ(stats.count, 0);
}

} // namespace

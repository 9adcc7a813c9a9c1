// The string-table stand-in's list reader: the marker line, keys and texts
// in either order, CRLF, repeated keys, the language fallbacks and missing
// lists.
#include <gtest/gtest.h>

#include <string>

#include "Standins/Applet.h"
#include "Standins/StandinCalls.h"
#include "Standins/StringTable.h"
#include "base/memoryinputstream.h"
#include "support/logcapture.h"
#include "support/testsupport.h"

namespace {

// Feeds small lists to the string table, from memory or from files in a temporary folder, and
// compares the texts found by key. ListTable passes its bytes straight to readList, while the
// StringTableFiles tests go through addFile, where the applet's language code selects the list.
// Texts are compared as plain ASCII, with each unit from 0x80 up shown as '?'. The language code
// is shared, so the fixture sets it back to eng after each test.
std::string utf8(const Qv::PureUcs2& text)
{
    std::string s;
    for (Qv::s32 i = 0; i < text.length(); ++i)
        s += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return s;
}

// A table read from the bytes of one list, sorted.
struct ListTable {
    // No list stands behind the path given to addFile, so it adds no entries and the count comes
    // from readList alone.
    explicit ListTable(const std::string& bytes)
    {
        Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
        marked = table.readList(stream);
        table.addFile(Qv::PureString("/nonexistent/none"), true, false);
    }
    std::string text(const char* key) const { return utf8(table.getData(Qv::PureString(key))); }

    StringTable table;
    bool marked = false;
};

TEST(StringTableList, EntriesOfAList)
{
    zztest::LogCapture log(Standins::log_standins);
    struct Case {
        const char* list;
        const char* key;
        const char* text;
    };
    // A line break inside a text comes out as \n even when the list has \r\n. For a repeated key
    // the last text wins. The two bytes of an accented letter become one unit, so that text reads
    // ?t?. A text without its closing brace gives no entry, though the marker still counts.
    const Case cases[] = {
        {"texts <UTF-8> of a table\n[A]{x}", "A", "x"},
        {"<UTF-8>\r\n[A]{x}\r\n[B]{y\r\nz}\r\n", "A", "x"},
        {"<UTF-8>\r\n[A]{x}\r\n[B]{y\r\nz}\r\n", "B", "y\nz"},
        {"<UTF-8>\n{text first}[KEY]", "KEY", "text first"},
        {"<UTF-8>\n[K]{a [bracket] inside}", "K", "a [bracket] inside"},
        {"<UTF-8>\n[K]{one}\n[K]{two}", "K", "two"},
        {"<UTF-8>\ncomment between [K1]{v1} entries [K2]{v2}", "K2", "v2"},
        {"<UTF-8>\n[K]{\xC3\xA9t\xC3\xA9}", "K", "?t?"},
        {"<UTF-8>\n[K]{unfinished", "K", "NOT_LOCALIZED_YET"},
    };
    for (const Case& c : cases) {
        ListTable t(c.list);
        EXPECT_TRUE(t.marked) << c.list;
        EXPECT_EQ(t.text(c.key), c.text) << c.list;
    }
}

TEST(StringTableList, NoMarkerNoEntries)
{
    // The marker needs its angle brackets; without them even the well-formed [A]{x} is left out.
    ListTable t("UTF-8 without brackets\n[A]{x}");
    EXPECT_FALSE(t.marked);
    EXPECT_EQ(t.table.getCount(), 0);
    EXPECT_EQ(t.table.getIndex(Qv::PureString("A")), -1);
    EXPECT_EQ(t.text("A"), "NOT_LOCALIZED_YET");
}

TEST(StringTableList, LookupsAreSortedByBytes)
{
    // Byte order puts capitals first and a prefix before the longer key, so the table holds B, a,
    // ab, b whatever the order in the list.
    ListTable t("<UTF-8>\n[b]{2}[B]{1}[a]{3}[ab]{4}");
    ASSERT_EQ(t.table.getCount(), 4);
    EXPECT_EQ(std::string(t.table.getEntry(0).key.chars(), 1), "B");
    EXPECT_EQ(utf8(t.table.getData(t.table.getIndex(Qv::PureString("ab")))), "4");
    // An index past the end gives an empty text, unlike an unknown key, which gives
    // NOT_LOCALIZED_YET.
    EXPECT_EQ(t.table.getData(99).length(), 0);
}

class StringTableFiles : public ::testing::Test {
protected:
    void TearDown() override { gApplet.SetLanguageCode(Qv::PureString("eng")); }
    // The path has no language or extension; the lists themselves are named with an ending such as
    // _eng.lst.
    std::string base() const { return m_dir.file("texts"); }

    zztest::TempDir m_dir;
};

TEST_F(StringTableFiles, LanguageThenEnglish)
{
    ASSERT_TRUE(zztest::writeFile(base() + "_eng.lst", "<UTF-8>\n[A]{english}"));
    ASSERT_TRUE(zztest::writeFile(base() + "_fr.lst", "<UTF-8>\n[A]{french}"));
    StringTable table;
    gApplet.SetLanguageCode(Qv::PureString("fr"));
    table.addFile(Qv::PureString(base().c_str()), true, false);
    EXPECT_EQ(utf8(table.getData(Qv::PureString("A"))), "french");

    StringTable english;
    // There is no list for ger, so the English one is read instead.
    gApplet.SetLanguageCode(Qv::PureString("ger"));
    english.addFile(Qv::PureString(base().c_str()), true, false);
    // Adding the same file again must not list its name twice.
    english.addFile(Qv::PureString(base().c_str()), true, false);
    EXPECT_EQ(utf8(english.getData(Qv::PureString("A"))), "english");
    EXPECT_EQ(english.getFileNames().getCount(), 1);

    StringTable hack;
    hack.addFile_enghack(Qv::PureString(base().c_str()), true, false);
    EXPECT_EQ(utf8(hack.getData(Qv::PureString("A"))), "english");
}

TEST_F(StringTableFiles, ASecondFileOverridesAndAMissingOneIsEmpty)
{
    ASSERT_TRUE(zztest::writeFile(base() + "_eng.lst", "<UTF-8>\n[A]{first}[B]{kept}"));
    ASSERT_TRUE(zztest::writeFile(m_dir.file("more_eng.lst"), "<UTF-8>\n[A]{second}"));
    zztest::LogCapture log(Standins::log_standins);
    StringTable table;
    table.addFile(Qv::PureString(base().c_str()), false, false);
    // Files merge key by key: A is replaced by the later file, while B, which that file lacks,
    // keeps its first text.
    table.addFile(Qv::PureString(m_dir.file("more").c_str()), true, false);
    table.addFile(Qv::PureString(m_dir.file("missing").c_str()), true, false);
    EXPECT_EQ(utf8(table.getData(Qv::PureString("A"))), "second");
    EXPECT_EQ(utf8(table.getData(Qv::PureString("B"))), "kept");
    EXPECT_EQ(log.countContaining("no list file"), 1);

    // This file exists but has no marker, so it gets a different log line from the missing one and
    // its C is not taken.
    ASSERT_TRUE(zztest::writeFile(m_dir.file("plain_eng.lst"), "no marker\n[C]{x}"));
    table.addFile(Qv::PureString(m_dir.file("plain").c_str()), true, false);
    EXPECT_EQ(table.getIndex(Qv::PureString("C")), -1);
    EXPECT_EQ(log.countContaining("no <UTF-8> marker"), 1);
}

} // namespace

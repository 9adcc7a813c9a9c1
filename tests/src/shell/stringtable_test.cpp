// The string tables' list reader: the marker line, keys and texts in either
// order, CRLF, repeated keys, the limits, the language fallbacks, missing and
// unmarked lists, and the program's own text package.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "applet.h"
#include "base/memoryinputstream.h"
#include "qvpackwriter.h"
#include "shell_log.h"
#include "shelltext.h"
#include "string_table.h"
#include "support/logcapture.h"
#include "support/testsupport.h"

namespace {

using shelltest::utf8;

// A table read from the bytes of one list, sorted.
struct ListTable {
    // Reads the bytes directly through readList, without a file, so a test can look at the marked
    // and cut results as well as the entries.
    explicit ListTable(const std::string& bytes)
    {
        Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
        result = table.readList(stream);
        // The path doesn't exist, so no entries are added; the call is here for the sorting, which
        // lookups by key depend on.
        table.addFile(Qv::PureString("/nonexistent/none"), true, false);
    }
    std::string text(const char* key) const { return utf8(table.getData(Qv::PureString(key))); }

    StringTable table;
    StringTable::ListResult result;
};

TEST(StringTableList, EntriesOfAList)
{
    zztest::LogCapture log(log_shell);
    struct Case {
        const char* list;
        const char* key;
        const char* text;
    };
    // The marker may stand anywhere in the first line. Brackets inside a text stay part of it, but
    // when the text comes first and holds the only bracketed word, that word also becomes its key.
    // A repeated key takes its last text, the \r of a CRLF is dropped, and a text without its
    // closing brace is not stored. The two UTF-8 bytes of an accented letter become one unit, so
    // "?t?" has three units, not five.
    const Case cases[] = {
        {"texts <UTF-8> of a table\n[A]{x}", "A", "x"},
        {"<UTF-8>\r\n[A]{x}\r\n[B]{y\r\nz}\r\n", "A", "x"},
        {"<UTF-8>\r\n[A]{x}\r\n[B]{y\r\nz}\r\n", "B", "y\nz"},
        {"<UTF-8>\n{text first}[KEY]", "KEY", "text first"},
        {"<UTF-8>\n[K]{a [bracket] inside}", "K", "a [bracket] inside"},
        {"<UTF-8>\n{a [K2] key inside}", "K2", "a [K2] key inside"},
        {"<UTF-8>\n[K]{one}\n[K]{two}", "K", "two"},
        {"<UTF-8>\ncomment between [K1]{v1} entries [K2]{v2}", "K2", "v2"},
        {"<UTF-8>\n[K]{\xC3\xA9t\xC3\xA9}", "K", "?t?"},
        {"<UTF-8>\n[K]{unfinished", "K", "NOT_LOCALIZED_YET"},
    };
    for (const Case& c : cases) {
        ListTable t(c.list);
        EXPECT_TRUE(t.result.marked) << c.list;
        EXPECT_FALSE(t.result.cut) << c.list;
        EXPECT_EQ(t.text(c.key), c.text) << c.list;
    }
}

TEST(StringTableList, NoMarkerNoEntries)
{
    // "UTF-8" without its angle brackets is no marker, and the entry after it is then not read.
    ListTable t("UTF-8 without brackets\n[A]{x}");
    EXPECT_FALSE(t.result.marked);
    EXPECT_EQ(t.table.getCount(), 0);
    EXPECT_EQ(t.table.getIndex(Qv::PureString("A")), -1);
    EXPECT_EQ(t.text("A"), "NOT_LOCALIZED_YET");
}

TEST(StringTableList, LookupsAreSortedByBytes)
{
    // The order is that of signed bytes: 0xE9 is -23, B is 66, a is 97 and b is 98, which gives
    // the accented key, B, a, ab, b.
    ListTable t("<UTF-8>\n[b]{2}[B]{1}[a]{3}[ab]{4}[\xC3\xA9]{5}");
    ASSERT_EQ(t.table.getCount(), 5);
    // Keys keep one byte per character; as a signed byte U+00E9 sorts first.
    EXPECT_EQ(static_cast<unsigned char>(t.table.getEntry(0).key.chars()[0]), 0xE9);
    EXPECT_EQ(std::string(t.table.getEntry(1).key.chars(), 1), "B");
    EXPECT_EQ(utf8(t.table.getData(t.table.getIndex(Qv::PureString("ab")))), "4");
    // An index outside the table gives an empty text, unlike an unknown key, which gives
    // NOT_LOCALIZED_YET.
    EXPECT_EQ(t.table.getData(99).length(), 0);
    EXPECT_EQ(t.table.getData(-1).length(), 0);
}

TEST(StringTableList, LongKeysAndTextsAreCutAtTheLimits)
{
    // Ten characters over each limit, so both the key and the text have to be cut.
    const std::string longKey(StringTable::kMaxKeyLength + 10, 'K');
    const std::string longText(StringTable::kMaxTextLength + 10, 't');
    ListTable t("<UTF-8>\n[" + longKey + "]{short}[S]{" + longText + "}[after]{fine}");
    EXPECT_TRUE(t.result.cut);
    // The cut key is stored in its shortened form, so it is found by its first kMaxKeyLength
    // characters.
    EXPECT_EQ(t.text(longKey.substr(0, StringTable::kMaxKeyLength).c_str()), "short");
    EXPECT_EQ(t.table.getData(Qv::PureString("S")).length(), StringTable::kMaxTextLength);
    // Shows that the reader skips the surplus up to the closing brace and goes on with the next
    // entry.
    EXPECT_EQ(t.text("after"), "fine");

    // A key and a text of exactly the limit fit, so cut must stay false.
    ListTable exact("<UTF-8>\n[" + longKey.substr(0, StringTable::kMaxKeyLength) + "]{" +
                    longText.substr(0, StringTable::kMaxTextLength) + "}");
    EXPECT_FALSE(exact.result.cut);
    EXPECT_EQ(exact.table.getCount(), 1);
}

// Language, game-data path and the GUI's table are global, so TearDown resets all three whether or
// not the test touched them.
class StringTableFiles : public ::testing::Test {
protected:
    void TearDown() override
    {
        gApplet.SetLanguageCode(Qv::PureString("eng"));
        gApplet.SetGameDataPath(Qv::PureString());
        StringTable::destroyInstance();
    }
    // The name without language or ending; addFile turns it into "texts_fr.lst" or
    // "texts_eng.lst".
    std::string base() const { return m_dir.file("texts"); }

    zztest::TempDir m_dir;
};

TEST_F(StringTableFiles, LanguageThenEnglish)
{
    ASSERT_TRUE(zztest::writeFile(base() + "_eng.lst", "<UTF-8>\n[A]{english}"));
    ASSERT_TRUE(zztest::writeFile(base() + "_fr.lst", "<UTF-8>\n[A]{french}"));
    StringTable table;
    // The language must be set before addFile, which picks the file by the code in force at that
    // moment.
    gApplet.SetLanguageCode(Qv::PureString("fr"));
    table.addFile(Qv::PureString(base().c_str()), true, false);
    EXPECT_EQ(utf8(table.getData(Qv::PureString("A"))), "french");

    StringTable english;
    // There is no German list in the folder, so the English one is read in its place.
    gApplet.SetLanguageCode(Qv::PureString("ger"));
    english.addFile(Qv::PureString(base().c_str()), true, false);
    // Adding the same name again leaves one entry in the list of file names.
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
    zztest::LogCapture log(log_shell);
    StringTable table;
    table.addFile(Qv::PureString(base().c_str()), false, false);
    // Key A is in both files and takes the later text; B is only in the first and stays.
    table.addFile(Qv::PureString(m_dir.file("more").c_str()), true, false);
    table.addFile(Qv::PureString(m_dir.file("missing").c_str()), true, false);
    EXPECT_EQ(utf8(table.getData(Qv::PureString("A"))), "second");
    EXPECT_EQ(utf8(table.getData(Qv::PureString("B"))), "kept");
    // The capture covers all three calls, so a count of 1 means that only the missing file was
    // reported.
    EXPECT_EQ(log.countContaining("no list file"), 1);

    // A list without the marker is skipped; the table keeps what it had.
    ASSERT_TRUE(zztest::writeFile(m_dir.file("plain_eng.lst"), "no marker\n[C]{x}[A]{replaced}"));
    table.addFile(Qv::PureString(m_dir.file("plain").c_str()), true, false);
    EXPECT_EQ(table.getIndex(Qv::PureString("C")), -1);
    // The unmarked list also has a text for A; that it isn't used shows the whole list is dropped,
    // not just its new keys.
    EXPECT_EQ(utf8(table.getData(Qv::PureString("A"))), "second");
    EXPECT_EQ(log.countContaining("no <UTF-8> marker"), 1);

    // A missing English list of the running table reads as empty.
    StringTable english;
    english.addFile_enghack(Qv::PureString(m_dir.file("missing").c_str()), true, false);
    EXPECT_EQ(english.getCount(), 0);
    // The capture has been running since the start: one line from the earlier missing file and one
    // from this.
    EXPECT_EQ(log.countContaining("no list file"), 2);

    // Cut keys are reported once for the file.
    const std::string longKey(StringTable::kMaxKeyLength + 1, 'k');
    // The keys are one and two characters too long, so both are cut, yet the log gets a single
    // line.
    ASSERT_TRUE(zztest::writeFile(m_dir.file("long_eng.lst"), "<UTF-8>\n[" + longKey + "]{a}[" + longKey + "x]{b}"));
    table.addFile(Qv::PureString(m_dir.file("long").c_str()), true, false);
    EXPECT_EQ(log.countContaining("cut"), 1);
}

TEST_F(StringTableFiles, AFrenchTableWithoutItsListReadsEnglishOnce)
{
    ASSERT_TRUE(zztest::writeFile(base() + "_eng.lst", "<UTF-8>\n[A]{english}"));
    gApplet.SetLanguageCode(Qv::PureString("fr"));
    zztest::LogCapture log(log_shell);
    StringTable table;
    table.addFile(Qv::PureString(base().c_str()), true, false);
    EXPECT_EQ(utf8(table.getData(Qv::PureString("A"))), "english");
    // One entry shows that falling back to English did not add the list twice.
    EXPECT_EQ(table.getCount(), 1);
    // Falling back to English is normal and must not be logged as a problem.
    EXPECT_EQ(log.countContaining("string list"), 0);
}

// The GUI's table from a "txt.qvp" in the game-data folder.
void writeTextPackage(const std::string& folder, const std::string& guiList)
{
    // ASSERT macros need a function returning void and leave only this helper on failure; the
    // calling test goes on and fails at its own checks.
    std::vector<QvpTool::MemberDesc> members(1);
    members[0].name = "gui_eng.lst";
    members[0].data.assign(guiList.begin(), guiList.end());
    std::vector<Qv::u8> package;
    ASSERT_TRUE(QvpTool::buildPackage(members, QvpTool::PackOptions(), package));
    ASSERT_TRUE(QvpTool::writeWholeFile(folder + "/txt.qvp", package));
}

TEST_F(StringTableFiles, TheGuiTableComesFromTheGameDataPackage)
{
    writeTextPackage(m_dir.path(), "<UTF-8>\n[MBOK]{OK}[ABC]{abc}");
    // The folder needs its trailing slash, since the package name is joined straight onto it.
    gApplet.SetGameDataPath(Qv::PureString((m_dir.path() + "/").c_str()));
    StringTable::createInstance();
    ASSERT_NE(StringTable::sInstance, nullptr);
    EXPECT_EQ(utf8(StringTable::sInstance->getData(Qv::PureString("MBOK"))), "OK");
    // ABC comes second in the list but sorts before MBOK, so index 0 shows the table was sorted
    // after reading.
    EXPECT_EQ(StringTable::sInstance->getIndex(Qv::PureString("ABC")), 0);
}

TEST_F(StringTableFiles, AnUnmarkedGuiListStopsTheProgramNamingIt)
{
    // In this style the child runs the test again from its start, so it writes its own package and
    // sets its own path before it stops.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    writeTextPackage(m_dir.path(), "UTF-8 but no marker\n[MBOK]{OK}");
    gApplet.SetGameDataPath(Qv::PureString((m_dir.path() + "/").c_str()));
    // The bar between package and member is escaped because a plain one means "or" in the pattern,
    // and either half alone would then match.
    EXPECT_DEATH(StringTable::createInstance(), "txt.qvp\\|gui_eng.lst: no <UTF-8> marker");
}

TEST(StringTableProgramTexts, TheBuiltPackageHoldsTheGuiAndCommonLists)
{
    // Uses the real package from the program's data folder, unlike the tests above, which write
    // their own.
    gApplet.SetGameDataPath(Qv::PureString(ZZ_PROGRAM_DATA_DIR "/"));
    zztest::LogCapture log(log_shell);
    StringTable::createInstance();
    EXPECT_EQ(utf8(StringTable::sInstance->getData(Qv::PureString("MBOK"))), "OK");
    StringTable::destroyInstance();
    StringTable common;
    // The part after the bar is the member inside the package, here in its Common folder, again
    // without language or ending.
    common.addFile_enghack(Qv::PureString(ZZ_PROGRAM_DATA_DIR "/txt.qvp|Common/common_txt"), true, false);
    EXPECT_EQ(utf8(common.getData(Qv::PureString("ALL-TIME"))), "ALL-TIME");
    // Covers both reads: neither the GUI's list nor the common one may produce a message about a
    // string list.
    EXPECT_EQ(log.countContaining("string list"), 0);
    gApplet.SetGameDataPath(Qv::PureString());
}

} // namespace

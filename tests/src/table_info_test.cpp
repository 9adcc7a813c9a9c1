// The "table.cfg" reader: the format's rules, the keys, the defaults and
// what a damaged description gives.
#include <gtest/gtest.h>

#include <string>

#include "applet.h"
#include "base/memoryinputstream.h"
#include "support/logcapture.h"
#include "table_info.h"
#include "table_path.h"
#include "tablehosttest.h"

namespace {

using tablehosttest::str;

// Runs the reader over text held in memory and returns the filled TableInfo, so a test can compare
// fields directly. The last argument names the source in logged problems: the tests search for
// "T.qvp|meta/table.cfg:2: ", the name followed by a line number that counts from one.
TableInfo parse(const std::string& text)
{
    // The length is passed explicitly, so the reader stops at the end of the text and needs no
    // closing newline. The text lives until parse returns, which covers the whole read.
    Qv::MemoryInputStream stream(text.data(), static_cast<Qv::s32>(text.size()));
    TableInfo info;
    parseTableCfg(stream, info, Qv::PureString("T.qvp|meta/table.cfg"));
    return info;
}

class TableCfgTest : public ::testing::Test {
protected:
    // The language lives in the global gApplet and decides which description is taken. Putting
    // "eng" back here also covers a test that left early through an ASSERT.
    void TearDown() override { gApplet.SetLanguageCode(Qv::PureString("eng")); }
};

TEST_F(TableCfgTest, ANameAloneGivesTheDefaults)
{
    // The single line has no line ending, so the end of the stream must close a line too. With
    // nothing else given, packName and description take the name.
    const TableInfo info = parse("name=Foo");
    EXPECT_EQ(str(info.name), "Foo");
    EXPECT_EQ(str(info.packName), "Foo");
    EXPECT_EQ(str(info.description), "Foo");
    EXPECT_EQ(str(info.shortName), "TABLE");
    EXPECT_TRUE(info.featuresKey.isEmpty());
    EXPECT_EQ(info.contextId, -1);
    EXPECT_EQ(info.PITid, -1);
    EXPECT_EQ(info.guiIndex, -1);
    EXPECT_EQ(info.appVersion, 1);
    EXPECT_EQ(info.version, 0);
    EXPECT_EQ(info.frondVersion, 1u);
    EXPECT_EQ(info.skinOfTable, -1);
    EXPECT_FALSE(info.baseTable);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(info.skinColor1[i], 1.0f);
        EXPECT_EQ(info.skinColor2[i], 1.0f);
    }
    // Index 14 is the last one a key can reach; higher numbers are refused with "above 14".
    EXPECT_EQ(info.systemAchievements[14], -1);
    EXPECT_EQ(info.defaultHighScores.count, 0);
}

TEST_F(TableCfgTest, KeysAreMatchedAsTheyStand)
{
    struct Case {
        const char* text;
        Qv::s32 contextId;
    };
    // Numbers follow the C prefixes: 0x10 is 16 and 010 is octal 8. A blank before or after the
    // key, or a different case, makes it an unknown key and leaves -1. The byte order mark is a
    // separate literal because the "c" of "contextId" would otherwise be read as part of the hex
    // escape.
    const Case cases[] = {
        {"contextId=12", 12},
        {"contextId=0x10", 16},
        {"contextId=010", 8},
        {"  contextId=12", -1},
        {"contextId =12", -1},
        {"ContextId=12", -1},
        {"\xEF\xBB\xBF" "contextId=12", 12},
        {"name=A\r\ncontextId=3\r\n", 3},
        {"contextId=3\ncontextId=4", 4},
        {"\n\nid=1\ncontextId=5", 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.text).contextId, c.contextId) << c.text;
}

TEST_F(TableCfgTest, EveryKey)
{
    // Two leaderboard lines carry no usable number. The lines after them must still be read, which
    // the checks from hideForMirror on would show.
    const TableInfo info = parse("name=Big Table\n"
                                 "shortName=BIG\n"
                                 "featuresKey=BIG_FEATURES\n"
                                 "packName=Pack\n"
                                 "PITid=1000\n"
                                 "demoOfferId=18446744073709551615\n"
                                 "fullOfferId=0x10\n"
                                 "groupId=3\n"
                                 "guiIndex=4\n"
                                 "guiCategory=5\n"
                                 "leaderboardId_allTime=6\n"
                                 "leaderboardId_3min=7\n"
                                 "leaderboardId_weekly=not a number\n"
                                 "leaderboardId_speed=\n"
                                 "hideForMirror=glass\n"
                                 "hideForMirror=roof\n"
                                 "achievementNFriends03=33\n"
                                 "systemachievement14=44\n"
                                 "appVersion=63\n"
                                 "version=2\n"
                                 "frondVersion=44\n"
                                 "debugVersion=9\n"
                                 "gfxVersion=1\n"
                                 "baseTable=2\n"
                                 "skinOfTable=300\n"
                                 "skinColor1=16744448\n"
                                 "skinColor2=0x0000FF\n"
                                 "plunger=Launcher:0.1:0.2:0.3:0.4\n"
                                 "highScore=ABC:1000000\n");
    EXPECT_EQ(str(info.name), "Big Table");
    EXPECT_EQ(str(info.shortName), "BIG");
    EXPECT_EQ(str(info.featuresKey), "BIG_FEATURES");
    EXPECT_EQ(str(info.packName), "Pack");
    EXPECT_EQ(str(info.description), "Big Table");
    EXPECT_EQ(info.PITid, 1000);
    // This is 2 to the 64th less one, the largest unsigned 64-bit value; a signed parse could not
    // hold it.
    EXPECT_EQ(info.demoOfferId, 18446744073709551615ull);
    EXPECT_EQ(info.fullOfferId, 16u);
    EXPECT_EQ(info.groupId, 3);
    EXPECT_EQ(info.guiIndex, 4);
    EXPECT_EQ(info.guiCategory, 5);
    EXPECT_EQ(info.leaderboardIdAllTime, 6);
    EXPECT_EQ(info.leaderboardId3Min, 7);
    // A repeated hideForMirror key adds an entry, unlike contextId, where the later line replaces
    // the earlier. The ASSERT guards the index below.
    ASSERT_EQ(info.hideForMirror.getCount(), 2);
    EXPECT_EQ(str(info.hideForMirror[1]), "roof");
    EXPECT_EQ(info.friendAchievements[3], 33);
    EXPECT_EQ(info.systemAchievements[14], 44);
    EXPECT_EQ(info.appVersion, 63);
    EXPECT_EQ(info.version, 2);
    EXPECT_EQ(info.frondVersion, 44u);
    EXPECT_EQ(info.debugVersion, 9u);
    EXPECT_EQ(info.gfxVersion, 1u);
    // The line says 2, so a value other than 1 also counts as true.
    EXPECT_TRUE(info.baseTable);
    EXPECT_EQ(info.skinOfTable, 44); // 300 & 0xFF
    // 16744448 is 0xFF8000: red 0xFF gives 1, green 0x80 gives 128/255 and blue 0 gives 0. Red is
    // in the high byte, so 0x0000FF sets component 2 alone.
    EXPECT_FLOAT_EQ(info.skinColor1[0], 1.0f);
    EXPECT_FLOAT_EQ(info.skinColor1[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(info.skinColor1[2], 0.0f);
    EXPECT_FLOAT_EQ(info.skinColor2[2], 1.0f);
    ASSERT_EQ(info.plungers.count, 1);
    EXPECT_EQ(str(info.plungerName(0)), "Launcher");
    EXPECT_FLOAT_EQ(info.plungers.entries[0].values[3], 0.4f);
    ASSERT_EQ(info.defaultHighScores.count, 1);
    EXPECT_EQ(str(info.highScoreName(0)), "ABC");
    EXPECT_EQ(info.defaultHighScores.entries[0].nameLength, 3u);
    EXPECT_EQ(info.defaultHighScores.entries[0].score, 1000000);
}

TEST_F(TableCfgTest, TheDescriptionOfTheLanguage)
{
    // With "fr" set, the French text wins in either order of the lines. English comes next, then
    // the name, and a German text is passed over.
    gApplet.SetLanguageCode(Qv::PureString("fr"));
    EXPECT_EQ(str(parse("description_eng=E\ndescription_fr=F").description), "F");
    EXPECT_EQ(str(parse("description_fr=F\ndescription_eng=E").description), "F");
    EXPECT_EQ(str(parse("description_eng=E\nname=N").description), "E");
    EXPECT_EQ(str(parse("description_ger=G\nname=N").description), "N");
    gApplet.SetLanguageCode(Qv::PureString("eng"));
    // The same language given twice keeps the later text.
    EXPECT_EQ(str(parse("description_eng=E1\ndescription_eng=E2").description), "E2");
}

TEST_F(TableCfgTest, TextsOutsideUcs2)
{
    zztest::LogCapture log(log_table);
    // A name with a character above U+FFFF keeps the earlier name; a
    // description keeps the character's low 16 bits.
    const TableInfo info = parse("name=Old\nname=A\xF0\x9F\x98\x80\ndescription_eng=B\xF0\x9F\x98\x80");
    EXPECT_EQ(str(info.name), "Old");
    // The four bytes F0 9F 98 80 are U+1F600. Cut to 16 bits that is the single unit 0xF600, so
    // with "B" the length is 2; a surrogate pair would make it 3.
    ASSERT_EQ(info.description.length(), 2);
    EXPECT_EQ(info.description[1], 0xF600);
    EXPECT_EQ(log.count("T.qvp|meta/table.cfg:2: "), 1);
}

TEST_F(TableCfgTest, DamagedLinesKeepTheDefaultsAndSaySo)
{
    struct Case {
        const char* line;
        const char* problem;
    };
    // Every bad line here must leave its field at the default and log the given part of a message.
    const Case cases[] = {
        {"contextId=12x", "not a number"},
        {"contextId=", "not a number"},
        {"frondVersion=-", "not a number"},
        {"skinColor1=red", "not a number"},
        {"highScore=ABC", "no ':'"},
        {"highScore=ABC:lots", "not a number"},
        {"plunger=LauncherOnly", "not a number"},
        {"plunger=L:1:2:x:4", "not a number"},
        {"systemachievement15=3", "above 14"},
        {"achievementNFriends99=3", "above 14"},
    };
    for (const Case& c : cases) {
        zztest::LogCapture log(log_table);
        const TableInfo info = parse(std::string("name=T\n") + c.line + "\nversion=5");
        EXPECT_EQ(info.contextId, -1) << c.line;
        EXPECT_EQ(info.frondVersion, 1u) << c.line;
        EXPECT_EQ(info.skinColor1[0], 1.0f) << c.line;
        EXPECT_EQ(info.defaultHighScores.count, 0) << c.line;
        EXPECT_EQ(info.plungers.count, 0) << c.line;
        EXPECT_EQ(info.version, 5) << c.line;
        // One bad line gives exactly one message. This is an ASSERT because the next checks read
        // log.lines[0].
        ASSERT_EQ(log.lines.size(), 1u) << c.line;
        EXPECT_EQ(log.count("T.qvp|meta/table.cfg:2: "), 1) << log.lines[0];
        EXPECT_NE(log.lines[0].find(c.problem), std::string::npos) << log.lines[0];
    }
    // Two digits that are not digits: not an achievement key at all.
    zztest::LogCapture log(log_table);
    // "AB" does not form an index, so the key is unknown and passes silently, whereas "15" is an
    // index out of range and is logged.
    EXPECT_EQ(parse("systemachievementAB=3").systemAchievements[0], -1);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(TableCfgTest, FixedTablesHoldTheirLimits)
{
    zztest::LogCapture log(log_table);
    // Eleven scores N0 to N10 and then LONGNAME make twelve lines for ten places, hence two
    // messages. Eleven plungers give one. The tables keep the first ten, so entry 9 is N9 with 100
    // - 9 = 91.
    std::string text;
    for (int i = 0; i < 11; ++i)
        text += "highScore=N" + std::to_string(i) + ":" + std::to_string(100 - i) + "\n";
    text += "highScore=LONGNAME:5\n";
    for (int i = 0; i < 11; ++i)
        text += "plunger=" + std::string(i == 0 ? 200 : 3, 'p') + ":1:2:3:4\n";
    const TableInfo info = parse(text);
    ASSERT_EQ(info.defaultHighScores.count, 10);
    EXPECT_EQ(str(info.highScoreName(9)), "N9");
    EXPECT_EQ(info.defaultHighScores.entries[9].score, 91);
    ASSERT_EQ(info.plungers.count, 10);
    // The first plunger's name has 200 characters and is cut to 128; the entry itself is kept.
    EXPECT_EQ(info.plungers.entries[0].nameLength, 128u);
    EXPECT_EQ(log.countContaining("more than 10 high scores"), 2);
    EXPECT_EQ(log.countContaining("more than 10 plungers"), 1);

    // Names longer than the field are cut to it.
    const TableInfo longName = parse("highScore=LONGNAME:5");
    EXPECT_EQ(str(longName.highScoreName(0)), "LONG");

    // A copy takes the used entries.
    TableInfo copy;
    // Assigning to an existing object exercises the copy assignment, not the copy constructor.
    copy = info;
    EXPECT_EQ(copy.defaultHighScores.count, 10);
    EXPECT_EQ(str(copy.plungerName(3)), "ppp");
}

TEST_F(TableCfgTest, LongLinesAreCut)
{
    const TableInfo info = parse("name=" + std::string(2000, 'a') + "\ncontextId=7");
    // A line holds 1024 characters and "name=" uses 5 of them, leaving 1019. The rest is dropped
    // up to the line end, so contextId on the next line is still found.
    EXPECT_EQ(info.name.length(), 1024 - 5);
    EXPECT_EQ(info.contextId, 7);
}

TEST(TableCfgTokens, NextToken)
{
    // NextToken returns the text before the separator and moves rest past it. Two separators in a
    // row give an empty token, and so does an exhausted rest, so an empty result alone does not
    // mean the end.
    Qv::PureString rest("a:bc::d");
    EXPECT_EQ(str(NextToken(rest, ':')), "a");
    EXPECT_EQ(str(NextToken(rest, ':')), "bc");
    EXPECT_EQ(str(NextToken(rest, ':')), "");
    EXPECT_EQ(str(rest), "d");
    EXPECT_EQ(str(NextToken(rest, ':')), "d");
    EXPECT_TRUE(rest.isEmpty());
    EXPECT_EQ(str(NextToken(rest, ':')), "");
}

TEST(TableFileNames, OnlyPlainRelativeNamesAreJoined)
{
    struct Case {
        const char* name;
        bool plain;
    };
    // A part of the path is refused when it is exactly "..", with either slash; "a..b" and "..."
    // pass. Leading slashes, the empty name and a bar are refused as well.
    const Case cases[] = {
        {"gfx/table.qvm", true},   {"a..b/c", true},       {".hidden", true},       {"dotmatrix/...", true},
        {"", false},               {"/etc/passwd", false}, {"\\share\\x", false},   {"..", false},
        {"../x", false},           {"gfx/../../x", false}, {"gfx\\..\\x", false},   {"gfx/..", false},
        {"other.qvp|x", false},    {"a|b", false},
    };
    zztest::LogCapture log(log_table);
    for (const Case& c : cases) {
        Qv::String path;
        EXPECT_EQ(joinTableFileName(Qv::PureString("T.qvp|"), Qv::PureString(c.name), path), c.plain) << c.name;
        // A refused name leaves the output path empty.
        EXPECT_EQ(str(path), c.plain ? std::string("T.qvp|") + c.name : std::string()) << c.name;
    }
    // The list holds ten refused names, and each logs one message.
    EXPECT_EQ(log.countContaining("not a plain relative file name"), 10);
    // The explicit length carries the zero byte into the string; a plain literal would end at "a".
    const char withNul[] = {'a', '\0', 'b'};
    EXPECT_FALSE(isPlainTableFileName(Qv::PureString(withNul, 3)));
}

} // namespace

namespace {

// A downloaded package's name from remote data is joined to its folder only
// when it is a plain package name that stays inside the folder.
TEST(TablePath, DownloadedPackagesArePlainNamesInsideTheirFolder)
{
    struct Case {
        const char* folder;
        const char* name;
        const char* path; // empty: refused
    };
    // A trailing slash of the folder is not doubled. The name may hold no separator, blank or
    // percent sign, may not start with a dot, and must end in lower-case ".qvp". An empty folder
    // is refused too.
    const Case cases[] = {
        {"/lib", "StoreTable1.qvp", "/lib/StoreTable1.qvp"},
        {"/lib/", "a-b_c.2.qvp", "/lib/a-b_c.2.qvp"},
        {"data/Library", "T.qvp", "data/Library/T.qvp"},
        {"/lib", "sub/T.qvp", ""},
        {"/lib", "../T.qvp", ""},
        {"/lib", "..qvp", ""},
        {"/lib", ".T.qvp", ""},
        {"/lib", "T.qvp.exe", ""},
        {"/lib", "T.QVP", ""},
        {"/lib", ".qvp", ""},
        {"/lib", "T b.qvp", ""},
        {"/lib", "T%2f.qvp", ""},
        {"", "T.qvp", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + c.name);
        // The path starts with other text, so a refusal has to clear it and not merely leave it
        // alone.
        Qv::String path(Qv::PureString("stale"));
        EXPECT_EQ(joinPackageFilePath(Qv::PureString(c.folder), Qv::PureString(c.name), path), *c.path != '\0');
        EXPECT_EQ(str(path), c.path);
    }
    // An installed table's package file is its data path up to the last bar.
    EXPECT_EQ(str(tablePackageFileOf(Qv::PureString("/lib/T.qvp|"))), "/lib/T.qvp");
    // Without a bar there is no package file, and the result is empty.
    EXPECT_EQ(str(tablePackageFileOf(Qv::PureString("/lib/T/"))), "");
}

} // namespace

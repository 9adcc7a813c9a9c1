// The packed sample table as the program finds it: its members, both
// configurations, its logic file, its texts, its icon and its textures; and
// the tool that makes the icon.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CFrond/Common/FRLoadReport.h"
#include "string_table.h"
#include "_linux/libraryfolder.h"
#include "base/config.h"
#include "base/filesystem.h"
#include "base/memoryinputstream.h"
#include "base/wholefile.h"
#include "render/bitmaploader.h"
#include "render/texture.h"
#include "scene/animation.h"
#include "support/logic/logicengine.h"
#include "support/testsupport.h"
#include "table_info.h"
#include "tablehosttest.h"

namespace {

using tablehosttest::kPackage;
using tablehosttest::str;
using tablehosttest::view;

// A member's path is the package's path, a bar and the name inside: "table.cfg" gives kPackage +
// "|table.cfg". The catalogue test expects rootPath to be the same form with nothing after the
// bar.
std::string member(const std::string& name)
{
    return kPackage + "|" + name;
}

// No failure is reported from here. A test that depends on the bytes checks for itself, as the
// icon test does when it asks for at least 24 bytes before it reads the header.
std::string readMember(const std::string& name)
{
    Qv::String bytes;
    Qv::ereadWholeFile(*Qv::fileSystem, view(member(name)), bytes);
    return str(bytes);
}

// Little-endian: the bytes 10 00 00 00 give 16. Each byte passes through u8 first, because a plain
// char may be signed; a byte such as 0xCD would then extend to 0xFFFFFFCD and fill the upper bits
// of the result. The caller makes sure that offset + 3 lies inside the string.
Qv::u32 u32At(const std::string& bytes, size_t offset)
{
    return Qv::u32(Qv::u8(bytes[offset])) | (Qv::u32(Qv::u8(bytes[offset + 1])) << 8) |
           (Qv::u32(Qv::u8(bytes[offset + 2])) << 16) | (Qv::u32(Qv::u8(bytes[offset + 3])) << 24);
}

// The checks are EXPECTs, so one run names every member that is absent and not just the first.
TEST(SampleTable, HoldsWhatATableNeeds)
{
    for (const char* name : {"meta/table.cfg", "meta/icon.qvt", "table.cfg", "table_txt_eng.lst", "HTP_eng.lst",
                             "game/FR/skeleton_00.py", "playfield.col", "gfx/table.qvm", "gfx/trophy.qvm",
                             "gfx/trophy.qva"})
        EXPECT_TRUE(Qv::fileSystem->exists(view(member(name)))) << name;
}

// The animation files that the rules' elements name ("Animation = 'x'") lie
// beside the table model, where the table looks for them, and load.
TEST(SampleTable, EveryAnimationItsRulesNameIsBesideTheModel)
{
    const std::string logic = readMember("game/FR/skeleton_00.py");
    const std::string key = ".Animation = '";
    std::vector<std::string> names;
    // The key is 14 characters long, so a match at 100 puts the name's start at 114, and the name
    // runs up to the next quote. The search goes on one character past each match. A name that is
    // used twice is listed twice and counts twice below.
    for (size_t at = logic.find(key); at != std::string::npos; at = logic.find(key, at + 1)) {
        const size_t start = at + key.size();
        names.push_back(logic.substr(start, logic.find('\'', start) - start));
    }
    // Without this count, a new way of writing the assignment in the logic file would leave the
    // list empty, and the loop below would pass with nothing checked. A rule element that gains or
    // loses an animation changes the number.
    EXPECT_EQ(names.size(), 6u); // the bumpers' rings, the ramp gate, the button, the kicker
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string file = "gfx/" + name + ".qva";
        ASSERT_TRUE(Qv::fileSystem->exists(view(member(file))));
        const std::string bytes = readMember(file);
        Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
        Qv::Fp::Animation animation;
        EXPECT_TRUE(animation.loadableLoad(view(member(file)), stream, nullptr));
    }
}

// The rule sheet of the table guide: a chapter for each of the guide's three
// pages (the targets, the lock, the bumpers), under the table's short name.
TEST(SampleTable, ItsRuleSheetHasAChapterForEachGuidePage)
{
    StringTable texts;
    // The name goes in without language or extension. The package holds the sheet as
    // "HTP_eng.lst", so the string table completes the name itself.
    texts.addFile(view(member("HTP")), true, false);
    for (const char* chapter : {"HTP_SAMPLE_01", "HTP_SAMPLE_02", "HTP_SAMPLE_03"}) {
        // A chapter needs its heading and at least its first text, for example HTP_SAMPLE_02_HEAD
        // and HTP_SAMPLE_02_1.
        for (const char* suffix : {"_HEAD", "_1"}) {
            const std::string name = std::string(chapter) + suffix;
            EXPECT_FALSE(str(texts.getData(view(name))).empty()) << name;
        }
    }
    // A negative index means that the table has no such text. This ties the sheet to exactly three
    // chapters; a fourth guide page needs its own entry above.
    EXPECT_LT(texts.getIndex(Qv::PureString("HTP_SAMPLE_04_HEAD")), 0);
}

TEST(SampleTable, ItsBumperRingsAreAnimationsWithTheRingClip)
{
    for (const char* name : {"gfx/bumper_ring1.qva", "gfx/bumper_ring2.qva", "gfx/bumper_ring3.qva"}) {
        SCOPED_TRACE(name);
        const std::string bytes = readMember(name);
        Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
        Qv::Fp::Animation animation;
        ASSERT_TRUE(animation.loadableLoad(view(member(name)), stream, nullptr));
        // The clip is looked up by name and must also be the first one in the file.
        EXPECT_EQ(animation.findClipIndexByName(Qv::PureString("ring")), 0);
        ASSERT_EQ(animation.m_nodes.getCount(), 1);
        // Character 15 of "gfx/bumper_ring1.qva" is the digit, so the single node must be called
        // "bumperRing1" in the first file, and likewise 2 and 3. A change of the folder or file
        // name moves that position.
        EXPECT_EQ(str(animation.m_nodes[0].name.view()), std::string("bumperRing") + name[15]);
    }
}

TEST(SampleTable, TheCatalogueListsIt)
{
    // The catalogue is filled by looking through the library folder, so the folder that holds the
    // package has to be set before the refresh.
    Qv::setLibraryFolder(view(std::filesystem::path(kPackage).parent_path().string()));
    initializeTableInfo();
    refreshFsTableInfo();
    const Qv::s32 index = findTableInfoByContextId(10);
    // The index is negative when the table is not found. The check has to stop the test, since the
    // index is used on tableInfo next.
    ASSERT_GE(index, 0);
    const TableInfo& info = tableInfo[index];
    EXPECT_EQ(str(info.name), "Sample Table");
    EXPECT_EQ(str(info.shortName), "SAMPLE");
    EXPECT_EQ(info.PITid, 1000);
    EXPECT_EQ(info.frondVersion, 44u);
    EXPECT_EQ(info.gfxVersion, 0u);
    EXPECT_EQ(info.appVersion, 63);
    EXPECT_EQ(info.defaultHighScores.count, 3);
    EXPECT_EQ(str(info.rootPath), kPackage + "|");
    EXPECT_EQ(str(info.gameDataPathPlatform()), kPackage + "|game");
    // Both lists and the library folder are global and outlive the test, so they are cleared for
    // the tests that follow. info refers into tableInfo, so this has to come after the last look
    // at it.
    eraseTableInfo(fsTableInfo);
    eraseTableInfo(tableInfo);
    Qv::setLibraryFolder(Qv::PureString());
}

TEST(SampleTable, RootConfigurationWithPostEffect)
{
    Qv::TextFileMessages messages;
    Qv::Config config;
    ASSERT_TRUE(config.eloadFromFile(view(member("table.cfg")), messages)) << str(messages.getText());
    Qv::Config* pe = config.subConfig(Qv::PureString("pe"));
    // A null here means that the configuration has no "pe" section; the test stops before the
    // pointer is used.
    ASSERT_NE(pe, nullptr);
    // Values are compared as the text in the file, so "0.30" would fail although the number is the
    // same.
    EXPECT_EQ(str(pe->findValue(Qv::PureString("glowAmount"))), "0.3");
}

TEST(SampleTable, LogicFileLoads)
{
    const std::string text = readMember("game/FR/skeleton_00.py");
    ASSERT_FALSE(text.empty());
    Qv::MemoryInputStream stream(text.data(), static_cast<Qv::s32>(text.size()));
    // The engine is made for 44, the number that the catalogue test finds as the table's
    // frondVersion.
    zztest::TestLogicEngine engine(44);
    FRLoadReport report;
    const bool loaded = engine.ParseTxt(stream, false, &report);
    EXPECT_TRUE(loaded);
    // The report is checked apart from the result, so a file that loads with complaints still
    // fails, and its messages are printed. The object count then rules out a load that succeeded
    // but made nothing.
    EXPECT_TRUE(report.IsClean()) << str(report.GetMessages());
    EXPECT_GT(engine.GetObjectCount(), 0);
}

TEST(SampleTable, TextsAndIcon)
{
    StringTable texts;
    texts.addFile(view(member("table_txt")), true, false);
    EXPECT_EQ(str(texts.getData(Qv::PureString("LANG_LANG"))), "lang_ENG");
    // A text added to or taken out of the table's list changes this number.
    EXPECT_EQ(texts.getCount(), 61); // nothing read past the member

    const std::string icon = readMember("meta/icon.qvt");
    // The header is six 32-bit words, at offsets 0 to 20. The size is checked first because u32At
    // does no range check.
    ASSERT_GE(icon.size(), 24u);
    EXPECT_EQ(u32At(icon, 0), 0xCD1A5651u); // the engine container
    EXPECT_EQ(u32At(icon, 4), 16u);         // plane texture
    EXPECT_EQ(u32At(icon, 8), 22u);         // RGBA8
    EXPECT_EQ(u32At(icon, 12), 32u);
    EXPECT_EQ(u32At(icon, 16), 32u);
    EXPECT_EQ(u32At(icon, 20), 1u);
    // 24 + 4096 = 4120 bytes: the header and one 32 by 32 picture at 4 bytes a pixel, with no
    // smaller mip levels after it.
    EXPECT_EQ(icon.size(), 24u + 32u * 32u * 4u);
}

TEST(SampleTable, TexturesLoadWithTheirMipChains)
{
    struct Case {
        const char* name;
        Qv::s32 format, side, mips;
    };
    // The counts are full chains down to one pixel: 256, 128, 64, 32, 16, 8, 4, 2, 1 makes 9
    // levels, a side of 128 makes 8 and one of 64 makes 7.
    const Case cases[] = {{"textures/playfield.qvt", Qv::DXT1, 256, 9},
                          {"textures/arrow_insert.qvt", Qv::DXT5, 128, 8},
                          {"textures/lamp_glow.qvt", Qv::RGBA8, 64, 7}};
    for (const Case& c : cases) {
        std::unique_ptr<Qv::Texture> t(Qv::BitmapLoader::sloadTexture(view(member(c.name)), nullptr, nullptr));
        // A dynamic_cast of null is null, so the one check below catches both a texture that did
        // not load and one of another kind.
        auto* plane = dynamic_cast<Qv::PlaneTexture*>(t.get());
        ASSERT_NE(plane, nullptr) << c.name;
        EXPECT_EQ(plane->m_format, c.format) << c.name;
        EXPECT_EQ(plane->m_width, c.side) << c.name;
        EXPECT_EQ(plane->m_height, c.side) << c.name;
        EXPECT_EQ(plane->m_mipCount, c.mips) << c.name;
    }
}

// qvtpicture on a picture; its exit status, its messages in err.
int runPictureTool(const std::string& arguments, std::string& err)
{
    zztest::TempDir dir;
    // The arguments go through the shell unquoted, which lets one string carry several of them; a
    // path with a space in it would be split.
    const std::string command = std::string(ZZ_QVTPICTURE) + " " + arguments + " >/dev/null 2>" + dir.file("err");
    const int status = std::system(command.c_str());
    err = zztest::readFile(dir.file("err"));
    // A tool that was ended by a signal gives -1, which matches none of the expected statuses.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The tool's exit status tells the kinds of failure apart: 2 for a wrong command line, 1 for a
// picture that cannot be read or is malformed, 0 for success or help.
TEST(PictureTool, WritesTheTextureOrSaysWhatIsWrong)
{
    zztest::TempDir dir;
    std::string err;
    EXPECT_EQ(runPictureTool("--help", err), 0);
    EXPECT_EQ(runPictureTool("", err), 2);
    EXPECT_EQ(runPictureTool("--bogus a b", err), 2);

    const std::string good = dir.file("good.txt");
    ASSERT_TRUE(zztest::writeFile(good, "# two by one\ncolour a 102030\ncolour b 40506070\nrow ab\n"));
    EXPECT_EQ(runPictureTool(good + " " + dir.file("good.qvt"), err), 0) << err;
    const std::string bytes = zztest::readFile(dir.file("good.qvt"));
    // The 24-byte header and two pixels of 4 bytes.
    ASSERT_EQ(bytes.size(), 24u + 8u);
    // A colour of six digits gets the alpha FF, so 102030 is written as 10 20 30 FF; with eight
    // digits the last two are the alpha.
    EXPECT_EQ(bytes.substr(24), std::string("\x10\x20\x30\xFF\x40\x50\x60\x70", 8));

    struct Case {
        const char* picture;
        const char* message;
    };
    const Case cases[] = {
        {"colour a 102030\nrow ab\n", ":2: the pixel character 'b' has no colour"},
        {"colour a 10203\nrow a\n", ":1: the colour \"10203\""},
        {"colour a 102030\nrow aa\nrow a\n", ":3: this row has 1 pixels"},
        {"# nothing\n", ": the picture has no rows"},
        {"pixel a\n", ":1: unknown item"},
    };
    for (const Case& c : cases) {
        const std::string bad = dir.file("bad.txt");
        ASSERT_TRUE(zztest::writeFile(bad, c.picture));
        EXPECT_EQ(runPictureTool(bad + " " + dir.file("bad.qvt"), err), 1) << c.picture;
        // The message has to begin with the path of the picture as it was given, directly followed
        // by the line number or the text.
        EXPECT_NE(err.find(bad + c.message), std::string::npos) << err;
    }
    EXPECT_EQ(runPictureTool(dir.file("absent.txt") + " " + dir.file("x.qvt"), err), 1);
}

} // namespace

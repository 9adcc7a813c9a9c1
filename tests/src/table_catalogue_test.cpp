// The scan of the installed tables' folder (--library) and the data folder's
// "Library/Caches" (downloads, which never follow --library) into the catalogue:
// folders and packages, first context id wins, skins with their base
// tables, the filled fields, and what the profile takes from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "_linux/datafolder.h"
#include "applet.h"
#include "table_info_holder.h"
#include "sfx_manager.h"
#include "string_table.h"
#include "user_profile.h"
#include "_linux/libraryfolder.h"
#include "qvpackwriter.h"
#include "xbox360/xaudio.h"
#include "support/logcapture.h"
#include "support/testsupport.h"
#include "table_info.h"
#include "table_path.h"
#include "wavwriter.h"
#include "tablehosttest.h"

namespace {

using tablehosttest::str;
using tablehosttest::view;

struct Member {
    std::string name;
    std::string bytes;
};

void writeTree(const std::string& root, const std::vector<Member>& members)
{
    for (const Member& m : members) {
        const std::string file = root + "/" + m.name;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        ASSERT_TRUE(zztest::writeFile(file, m.bytes));
    }
}

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_dir.file("lib"));
        std::filesystem::create_directories(m_dir.file("data/Library/Caches"));
        Qv::setLibraryFolder(view(m_dir.file("lib")));
        Qv::setDataFolder(view(m_dir.file("data")));
        StringTable::createInstance();
        sfxManager.reset();
    }
    void TearDown() override
    {
        eraseTableInfo(fsTableInfo);
        eraseTableInfo(tableInfo);
        StringTable::destroyInstance();
        Qv::setLibraryFolder(Qv::PureString());
        Qv::setDataFolder(view(m_savedData));
        gApplet.SetLimitedDevice(false);
        sfxManager.reset();
    }

    // A table folder below the library folder.
    void folder(const std::string& path, const std::vector<Member>& members) { writeTree(lib(path), members); }
    // A package below the library folder, packed by qvpack from a folder.
    void package(const std::string& path, const std::vector<Member>& members)
    {
        const std::string stage = m_dir.file("stage/" + path);
        writeTree(stage, members);
        const std::string output = lib(path);
        const char* const argv[] = {"qvpack", "-q", "-o", output.c_str(), "--dir", stage.c_str()};
        std::string out, err;
        ASSERT_EQ(QvpTool::qvpackMain(6, argv, out, err), 0) << err;
    }
    // "Caches/..." and "Library/..." name the data folder's library and its
    // caches, anything else the --library folder.
    std::string lib(const std::string& path) const
    {
        if (path.rfind("Caches/", 0) == 0)
            return m_dir.file("data/Library/" + path);
        if (path.rfind("Library/", 0) == 0)
            return m_dir.file("data/" + path);
        return m_dir.file("lib/" + path);
    }
    const TableInfo* byContextId(Qv::s32 id) const
    {
        const Qv::s32 i = findTableInfoByContextId(id);
        return i >= 0 ? &tableInfo[i] : nullptr;
    }

    zztest::TempDir m_dir;
    const std::string m_savedData = str(Qv::getDataFolder());
};

// A WAV file the sound manager reads: 16-bit mono, four silent frames.
std::string tinyWav()
{
    const WavTool::Bytes bytes =
        WavTool::riff({WavTool::chunk("fmt ", WavTool::pcmFormat(1, 22050, 16)), WavTool::chunk("data", WavTool::Bytes(8, 0))});
    return std::string(bytes.begin(), bytes.end());
}

Member description(const std::string& lines)
{
    return {"meta/table.cfg", lines};
}

TEST_F(CatalogueTest, TablesOfTheInstalledFolderTheLibraryAndItsCaches)
{
    package("Alpha.qvp", {description("name=Alpha\ncontextId=1")});
    package("Library/Beta.qvp", {description("name=Beta\ncontextId=2")});
    package("Caches/Gamma.qvp", {description("name=Gamma\ncontextId=3")});
    initializeTableInfo();
    refreshFsTableInfo();
    ASSERT_EQ(tableInfo.getCount(), 3);
    for (Qv::s32 id : {1, 2, 3})
        EXPECT_NE(byContextId(id), nullptr) << id;
    EXPECT_EQ(str(byContextId(2)->rootPath), lib("Library/Beta.qvp|"));
}

TEST_F(CatalogueTest, FoldersAndPackagesOfBothFolders)
{
    std::filesystem::create_directories(lib("Alpha/meta/skin2")); // an empty skin2 folder does not count
    folder("Alpha", {description("name=Alpha\ncontextId=1\nhighScore=AAA:300\nhighScore=BB:200"),
                     {"meta/vo_table_name.wav", tinyWav()},
                     {"HTP_eng.lst", "<UTF-8>\n[HTP_ALPHA_1]{Shoot the ramp.}"},
                     {"game_oldgen/FR/skeleton_00.py", "# rules"}});
    package("Beta.qvp", {description("name=Beta\ncontextId=2\nPITid=2000"),
                         {"meta/skin2/colours.cfg", "x"},
                         {"game/FR/skeleton_00.py", "# rules"}});
    // The same table again in "Caches": the library folder's copy wins.
    package("Caches/Beta2.qvp", {description("name=Beta again\ncontextId=2")});
    package("Caches/Gamma.qvp", {description("name=Gamma\ncontextId=3")});
    // Not tables: a file, a folder without a description, a damaged package.
    ASSERT_TRUE(zztest::writeFile(lib("notes.txt"), "hello"));
    std::filesystem::create_directories(lib("Empty/meta"));
    std::filesystem::create_directories(lib("Odd/meta/table.cfg"));
    ASSERT_TRUE(zztest::writeFile(lib("Broken.qvp"), std::string(64, '\x5A')));

    zztest::LogCapture log(log_table);
    initializeTableInfo();
    refreshFsTableInfo();
    EXPECT_EQ(tableInfoStamp, 1);
    ASSERT_EQ(tableInfo.getCount(), 3);
    EXPECT_EQ(log.countContaining("context id 2 is taken"), 1);
    EXPECT_EQ(log.countContaining(lib("Odd/meta/table.cfg") + ": cannot be read"), 1);
    // Every package the catalogue drops is named with the reason.
    EXPECT_EQ(log.countContaining("table package " + lib("Broken.qvp") +
                                  ": left out, it cannot be read or holds no meta/table.cfg"),
              1);

    const TableInfo* alpha = byContextId(1);
    ASSERT_NE(alpha, nullptr);
    const std::string alphaRoot = lib("Alpha/");
    EXPECT_EQ(str(alpha->rootPath), alphaRoot);
    EXPECT_EQ(str(alpha->metaPath), alphaRoot + "meta/");
    EXPECT_EQ(str(alpha->sfxPath), alphaRoot + "sfx/");
    EXPECT_EQ(str(alpha->gfxPath), alphaRoot + "gfx/");
    EXPECT_EQ(str(alpha->skinPath), alphaRoot + "meta/skin/");
    EXPECT_EQ(str(alpha->gameDataPathCommon()), alphaRoot + "game");
    EXPECT_EQ(str(alpha->gameDataPathPlatform()), alphaRoot + "game_oldgen");
    ASSERT_EQ(alpha->nameWithIconPrefix.length(), 7);
    EXPECT_EQ(alpha->nameWithIconPrefix[0], 0xF000);
    EXPECT_EQ(alpha->nameWithIconPrefix[1], ' ');
    EXPECT_EQ(alpha->nameWithIconSuffix[5], ' ');
    EXPECT_EQ(alpha->nameWithIconSuffix[6], 0xF000);
    EXPECT_EQ(str(sfxManager.getWavePath(alpha->nameVoiceOver)), alphaRoot + "meta/vo_table_name.wav");
    EXPECT_EQ(str(StringTable::sInstance->getData(Qv::PureString("HTP_ALPHA_1"))), "Shoot the ramp.");
    // No icon file: the icons stay empty, and the log says so.
    EXPECT_FALSE(alpha->icon);
    EXPECT_FALSE(alpha->iconUnlocked);
    EXPECT_GE(log.countContaining(alphaRoot + "meta/icon.qvt"), 1);

    const TableInfo* beta = byContextId(2);
    ASSERT_NE(beta, nullptr);
    const std::string betaRoot = lib("Beta.qvp|");
    EXPECT_EQ(str(beta->name), "Beta");
    EXPECT_EQ(str(beta->rootPath), betaRoot);
    EXPECT_EQ(str(beta->skinPath), betaRoot + "meta/skin2/");
    EXPECT_EQ(str(beta->gameDataPathPlatform()), betaRoot + "game");
    EXPECT_EQ(beta->nameVoiceOver, -1);
    EXPECT_EQ(beta->PITid, 2000);

    const TableInfo* gamma = byContextId(3);
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(str(gamma->rootPath), lib("Caches/Gamma.qvp|"));
    EXPECT_EQ(str(gamma->gameDataPathPlatform()), lib("Caches/Gamma.qvp|game_mobil"));

    // A second refresh reads the same again.
    refreshFsTableInfo();
    EXPECT_EQ(tableInfoStamp, 2);
    EXPECT_EQ(tableInfo.getCount(), 3);
    EXPECT_EQ(findTableInfoByContextId(4), -1);
}

TEST_F(CatalogueTest, ADamagedSpokenNameIsSilentAndTheScanGoesOn)
{
    // A spoken name cut in its data chunk, and an 8-bit one, in packages.
    std::string cut = tinyWav();
    cut.resize(cut.size() - 3);
    const WavTool::Bytes eightBit = WavTool::riff(
        {WavTool::chunk("fmt ", WavTool::pcmFormat(1, 22050, 8)), WavTool::chunk("data", WavTool::Bytes(5, 128))});
    package("Cut.qvp", {description("name=Cut\ncontextId=4"), {"meta/vo_table_name.wav", cut}});
    package("Eight.qvp",
            {description("name=Eight\ncontextId=5"), {"meta/vo_table_name.wav", std::string(eightBit.begin(), eightBit.end())}});
    package("NoMeta.qvp", {{"game/FR/skeleton_00.py", "# rules"}});
    zztest::LogCapture audio(Qv::log_audio);
    zztest::LogCapture log(log_table);
    initializeTableInfo();
    refreshFsTableInfo();
    ASSERT_EQ(tableInfo.getCount(), 2);
    EXPECT_EQ(log.countContaining("table package " + lib("NoMeta.qvp") + ": left out"), 1);
    const TableInfo* cutTable = byContextId(4);
    ASSERT_NE(cutTable, nullptr);
    EXPECT_EQ(audio.countContaining("WAV file " + lib("Cut.qvp") + "|meta/vo_table_name.wav refused"), 1);
    const TableInfo* eight = byContextId(5);
    ASSERT_NE(eight, nullptr);
    ASSERT_GE(eight->nameVoiceOver, 0);
    // The widened sound plays; the cut one is silent.
    EXPECT_TRUE(sfxManager.play(eight->nameVoiceOver, 1.0f, SfxManager::VoiceEffects, false).IsValid() ||
                sfxManager.getVoiceCount() == 0);
    EXPECT_FALSE(sfxManager.play(cutTable->nameVoiceOver, 1.0f, SfxManager::VoiceEffects, false).IsValid());
}

// A table package cut short (an interrupted download) whose description
// still reads is left out at the scan with one line naming the first member
// past its end: it is never offered, so no load of its sounds meets the
// missing bytes. The whole package is a table.
TEST_F(CatalogueTest, ACutPackageIsLeftOutNamingTheMemberOutsideIt)
{
    // Bytes that do not compress, so that the cut falls in the sound.
    std::string sound = tinyWav();
    Qv::u32 noise = 12345;
    for (int i = 0; i < 6000; ++i) {
        noise = noise * 1103515245u + 12345u;
        sound += char(noise >> 24);
    }
    package("Cut.qvp", {description("name=Cut\ncontextId=4"), {"sfx/ball.wav", sound}});
    const std::string file = lib("Cut.qvp");
    const std::string whole = zztest::readFile(file);
    ASSERT_TRUE(zztest::writeFile(file, whole.substr(0, whole.size() - 100)));
    zztest::LogCapture log(log_table);
    initializeTableInfo();
    refreshFsTableInfo();
    EXPECT_EQ(findTableInfoByContextId(4), -1);
    EXPECT_EQ(log.countContaining("table package " + file + ": left out"), 1);
    EXPECT_EQ(log.countContaining("sfx/ball.wav"), 1);
    // The catalogue read again (the program reads it more than once at its
    // start) meets the same package: it is not said again.
    initializeTableInfo();
    EXPECT_EQ(findTableInfoByContextId(4), -1);
    EXPECT_EQ(log.countContaining("table package " + file + ": left out"), 1);

    ASSERT_TRUE(zztest::writeFile(file, whole));
    refreshFsTableInfo();
    EXPECT_NE(findTableInfoByContextId(4), -1);
}

// A package from outside the program whose model (by its header), animation
// or texture would stop the engine at the table's load is left out with one line naming
// the member, and set aside so that the table downloads again; the intact
// sample table passes the same check. The program's own folder is not
// checked: its content keeps the orderly stop at load.
TEST_F(CatalogueTest, APackageWhoseModelAnimationOrTextureDoesNotLoadIsLeftOutAndSetAside)
{
    const std::string sample = ZZ_SAMPLE_STAGE_DIR;
    // The sample table packed again, with one member changed.
    auto packSample = [&](const std::string& path, const std::string& member,
                          const std::function<void(std::string&)>& damage) {
        const std::string stage = m_dir.file("stage/" + path);
        std::filesystem::remove_all(stage);
        std::filesystem::create_directories(stage);
        std::filesystem::copy(sample, stage, std::filesystem::copy_options::recursive);
        if (!member.empty()) {
            std::string bytes = zztest::readFile(stage + "/" + member);
            ASSERT_GT(bytes.size(), 64u) << member;
            damage(bytes);
            ASSERT_TRUE(zztest::writeFile(stage + "/" + member, bytes));
        }
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        const char* const argv[] = {"qvpack", "-q", "-o", path.c_str(), "--dir", stage.c_str()};
        std::string out, err;
        ASSERT_EQ(QvpTool::qvpackMain(6, argv, out, err), 0) << err;
    };
    const auto flipHeader = [](std::string& bytes) { bytes[0] = char(bytes[0] ^ 0x5A); };
    const auto cut = [](std::string& bytes) { bytes.resize(bytes.size() / 2); };

    packSample(lib("Sample.qvp"), "", nullptr);
    zztest::LogCapture intact(log_table);
    initializeTableInfo();
    refreshFsTableInfo();
    ASSERT_EQ(tableInfo.getCount(), 1);
    EXPECT_EQ(intact.countContaining("does not load"), 0);
    std::filesystem::remove(lib("Sample.qvp"));

    struct Case {
        const char* member;
        std::function<void(std::string&)> damage;
    };
    const Case cases[] = {
        {"gfx/ball.qvm", flipHeader},
        {"gfx/pics0001.qvt", cut},
        {"gfx/kicker.qva", flipHeader},
        {"gfx/textures/playfield.qvt", flipHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const std::string file = lib("Library/Sample.qvp");
        packSample(file, c.member, c.damage);
        zztest::LogCapture log(log_table);
        initializeTableInfo();
        refreshFsTableInfo();
        EXPECT_EQ(tableInfo.getCount(), 0);
        EXPECT_EQ(log.countContaining("table package " + file + ": left out, its member " + c.member +
                                      " does not load"),
                  1);
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_TRUE(std::filesystem::exists(file + ".damaged"));
        // Set aside: the next scan does not meet it again.
        refreshFsTableInfo();
        EXPECT_EQ(log.countContaining("does not load"), 1);
    }

    // The program's own folder keeps its content as it is.
    const std::string own = m_dir.file("program/Sample.qvp");
    packSample(own, "gfx/ball.qvm", flipHeader);
    setApplicationTableFolder(view(m_dir.file("program")));
    initializeTableInfo();
    gReadCinderTableInfo = true;
    refreshFsTableInfo();
    setApplicationTableFolder(Qv::PureString());
    gReadCinderTableInfo = false;
    EXPECT_EQ(tableInfo.getCount(), 1);
    EXPECT_TRUE(std::filesystem::exists(own));
}

TEST_F(CatalogueTest, SkinsBringTheirBaseTable)
{
    const Member base = {"meta/base/table.cfg", "name=Base\ncontextId=5\nbaseTable=1"};
    // A skin whose base table is not installed: skin and base.
    package("SkinA.qvp", {description("name=Skin A\ncontextId=50\nskinOfTable=5"), base});
    // A skin whose base table is installed: the skin only.
    folder("Installed", {description("name=Installed\ncontextId=6\nbaseTable=1")});
    package("Caches/SkinB.qvp", {description("name=Skin B\ncontextId=60\nskinOfTable=6"),
                                 {"meta/base/table.cfg", "name=Not again\ncontextId=6"}});

    initializeTableInfo();
    refreshFsTableInfo();
    ASSERT_EQ(tableInfo.getCount(), 4);
    const TableInfo* skinBase = byContextId(5);
    ASSERT_NE(skinBase, nullptr);
    EXPECT_EQ(str(skinBase->name), "Base");
    EXPECT_TRUE(skinBase->baseTable);
    EXPECT_EQ(str(skinBase->rootPath), lib("SkinA.qvp|"));
    EXPECT_EQ(str(skinBase->metaPath), lib("SkinA.qvp|meta/base/"));
    EXPECT_EQ(str(skinBase->gfxPath), lib("SkinA.qvp|gfx/"));
    ASSERT_NE(byContextId(50), nullptr);
    EXPECT_EQ(str(byContextId(6)->name), "Installed");
    EXPECT_EQ(byContextId(60)->skinOfTable, 6);
}

TEST_F(CatalogueTest, NamesThatLeaveTheLibraryAreLeftOut)
{
    folder("Good", {description("name=Good\ncontextId=1")});
    folder("a|b", {description("name=Piped\ncontextId=2")});
    zztest::LogCapture log(log_table);
    initializeTableInfo();
    refreshFsTableInfo();
    ASSERT_EQ(tableInfo.getCount(), 1);
    EXPECT_EQ(str(tableInfo[0].name), "Good");
    EXPECT_EQ(log.countContaining("\"a|b\" is not a plain relative file name"), 1);
}

TEST_F(CatalogueTest, NoLibraryNoTables)
{
    Qv::setLibraryFolder(view(m_dir.file("missing")));
    initializeTableInfo();
    refreshFsTableInfo();
    EXPECT_EQ(tableInfo.getCount(), 0);
    EXPECT_EQ(tableInfoStamp, 1);
}

TEST_F(CatalogueTest, LimitedDevicesLoadNoSpokenName)
{
    gApplet.SetLimitedDevice(true);
    folder("Alpha", {description("name=Alpha\ncontextId=1"), {"meta/vo_table_name.ogg", "OggS"}});
    initializeTableInfo();
    refreshFsTableInfo();
    ASSERT_EQ(tableInfo.getCount(), 1);
    EXPECT_EQ(tableInfo[0].nameVoiceOver, -1);

    gActiveTableID = 1;
    eraseTableIconsForLimitedDevice(tableInfo);
    EXPECT_TRUE(tableInfo[0].iconsLoaded);
    gActiveTableID = -1;
    eraseTableIconsForLimitedDevice(tableInfo);
    EXPECT_FALSE(tableInfo[0].iconsLoaded);
    loadTableIconsForLimitedDevice(tableInfo);
    EXPECT_TRUE(tableInfo[0].iconsLoaded);
}

TEST_F(CatalogueTest, TheProfileTakesTheDefaultHighScores)
{
    folder("Alpha", {description("name=Alpha\ncontextId=1\nhighScore=AAAA:300\nhighScore=BB:200")});
    initializeTableInfo();
    refreshFsTableInfo();
    UserProfile profile;
    profile.SetDefaultLocalHighscores();
    const sTableNodeBase& node = profile.tableNodeAlt(1);
    ASSERT_EQ(node.highScoreCount, 2);
    EXPECT_EQ(node.highScores[0].name.length(), 3);
    EXPECT_EQ(node.highScores[0].score, 300);
    EXPECT_EQ(node.highScores[1].score, 200);
    EXPECT_EQ(profile.tableNodeAlt(2).highScoreCount, 0);
    setDefaultHighScoresSource(nullptr);
}

} // namespace

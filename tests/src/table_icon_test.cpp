// The catalogue's icons: loaded by content from "meta/icon.qvt" (the engine's
// texture file, or a TGA under that name), shared through the bitmap
// repository, released with the records; a file that is no texture stops.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "string_table.h"
#include "_linux/libraryfolder.h"
#include "render/bitmaprepository.h"
#include "render/pixelformat.h"
#include "render/texture.h"
#include "support/testsupport.h"
#include "table_info.h"
#include "tablehosttest.h"

namespace {

using tablehosttest::kPackage;
using tablehosttest::str;
using tablehosttest::twoPixelTga;
using tablehosttest::view;

class IconTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The records hold references to the icon textures, so both arrays let go of them before
        // the repository is cleaned.
        eraseTableInfo(fsTableInfo);
        eraseTableInfo(tableInfo);
        cleanTableIconRepository();
        Qv::setLibraryFolder(Qv::PureString());
    }
    // The folder has to be set before the scan, which looks for packages there. Afterwards the
    // tests read the result from tableInfo.
    void scan(const std::string& folder)
    {
        Qv::setLibraryFolder(view(folder));
        initializeTableInfo();
        refreshFsTableInfo();
    }
    // Builds the least a table package needs here: a folder with a configuration and an icon file
    // holding the given bytes. It returns void because the ASSERT macros need that.
    void iconFolder(const std::string& table, const std::string& icon)
    {
        const std::string meta = m_dir.file(table + "/meta");
        std::filesystem::create_directories(meta);
        ASSERT_TRUE(zztest::writeFile(meta + "/table.cfg", "name=" + table + "\ncontextId=4"));
        ASSERT_TRUE(zztest::writeFile(meta + "/icon.qvt", icon));
    }

    zztest::TempDir m_dir;
};

TEST_F(IconTest, TheSampleTableIconIsSharedAndReleased)
{
    // The library folder is the one that contains the package, hence the parent path.
    scan(std::filesystem::path(kPackage).parent_path().string());
    const Qv::s32 index = findTableInfoByContextId(10);
    ASSERT_GE(index, 0);
    const TableInfo& info = tableInfo[index];
    EXPECT_TRUE(info.iconsLoaded);
    ASSERT_TRUE(info.icon);
    EXPECT_EQ(info.icon.get(), info.iconUnlocked.get());
    // Kept as a plain pointer that adds no reference, so the counts below are not disturbed by the
    // test itself.
    const auto* texture = static_cast<const Qv::PlaneTexture*>(info.icon.get());
    EXPECT_EQ(texture->m_width, 32);
    EXPECT_EQ(texture->m_height, 32);
    EXPECT_EQ(texture->m_format, Qv::RGBA8);
    const std::string name = kPackage + "|meta/icon.qvt";
    EXPECT_EQ(str(texture->getName()), name);
    const Qv::s32 slot = Qv::bitmapRepository.findTexture(view(name));
    ASSERT_GE(slot, 0);
    // The repository, and icon and unlocked icon in both arrays.
    EXPECT_EQ(texture->getReferenceCount(), 5);

    // A second refresh finds the texture in the repository.
    refreshFsTableInfo();
    EXPECT_EQ(tableInfo[findTableInfoByContextId(10)].icon.get(), texture);
    EXPECT_EQ(texture->getReferenceCount(), 5);

    // Clearing one array would leave the other's two references. Once both are cleared the texture
    // also leaves the repository, so the plain pointer must not be used from here on.
    eraseTableIconsForLimitedDevice(tableInfo);
    eraseTableIconsForLimitedDevice(fsTableInfo);
    EXPECT_FALSE(tableInfo[findTableInfoByContextId(10)].icon);
    EXPECT_EQ(Qv::bitmapRepository.findTexture(view(name)), -1);
    loadTableIconsForLimitedDevice(tableInfo);
    EXPECT_TRUE(tableInfo[findTableInfoByContextId(10)].icon);
}

TEST_F(IconTest, ATgaUnderTheNameLoadsByItsContent)
{
    iconFolder("Tga", twoPixelTga());
    scan(m_dir.path());
    ASSERT_EQ(tableInfo.getCount(), 1);
    ASSERT_TRUE(tableInfo[0].icon);
    const auto* texture = static_cast<const Qv::PlaneTexture*>(tableInfo[0].icon.get());
    EXPECT_EQ(texture->m_width, 2);
    EXPECT_EQ(texture->m_format, Qv::RGBA8);
    // Two pixels of four bytes. The explicit length makes the comparison cover exactly these, and
    // the second pixel's alpha of 0x80 shows that transparency is kept.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(texture->getPixels()), 8),
              std::string("\x10\x20\x30\xFF\x40\x50\x60\x80", 8));
}

TEST_F(IconTest, AFileThatIsNoTextureStopsNamingIt)
{
    iconFolder("Bad", "QV\x1A\xCD\x10\x00\x00\x00 not a texture");
    // The death test runs the scan in a child process, so the stop does not end the test program.
    // The message must contain the file's path, so that a broken package can be found.
    EXPECT_DEATH(scan(m_dir.path()), "texture file .*Bad/meta/icon.qvt: not a texture the loaders know");
}

} // namespace

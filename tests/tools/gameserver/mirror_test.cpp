// The server's download mirrors: the fingerprints they announce, the paths
// they take, and the settings file's mirror keys.
#include <gtest/gtest.h>

#include <string>

#include "base/config.h"
#include "mirror.h"

using namespace GameServerTool;

namespace {

TEST(GameServerMirror, FingerprintsOfPackagesComeFromTheHeaderOthersFromTheContent)
{
    // A version-3 package header: magic, type 5, version 3, size, then 32
    // fingerprint bytes (here 0..31).
    std::string package("\x51\x56\x1A\xCD\x05\0\0\0\x03\0\0\0", 12);
    package += std::string(8, '\0');
    // These 32 bytes are the fingerprint the header carries; the text after them must not affect
    // the result.
    for (int i = 0; i < 32; ++i)
        package.push_back(static_cast<char>(i));
    package += "rest";
    // The expected text is the Base64 of the header bytes: 0, 1, 2 become "AAEC", and 32 bytes
    // make 44 characters with one "=" at the end. A hash of the content would give something else.
    EXPECT_EQ(MirrorContent::fingerprintOf(package), "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");
    // SHA-256 of "abc".
    EXPECT_EQ(MirrorContent::fingerprintOf("abc"), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
    // A version-2 header is no fingerprinted package.
    std::string older = package;
    // Byte 8 is the low byte of the version. Nothing else changes, so a different result shows
    // that the stored bytes are used for version 3 but not for version 2.
    older[8] = 2;
    EXPECT_NE(MirrorContent::fingerprintOf(older), MirrorContent::fingerprintOf(package));
}

TEST(GameServerMirror, PathsNamePlainFilesOfAMirror)
{
    struct Case {
        const char* rest;
        bool ok;
    };
    // A path needs a mirror name, a slash and a file, which may lie in subfolders. Empty parts,
    // ".." and a percent escape are refused, wherever they stand.
    const Case cases[] = {
        {"a/table.qvp", true},   {"slow-1/x_y.bin", true}, {"a/../secret", false}, {"a/..", false},
        {"a/iOS_tov_kor2/DLC/file", true}, {"a/sub/../file", false}, {"a//file", false},
        {"/file", false},         {"a/", false},          {"a", false},
        {"a/fi%2fle", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        std::string mirror;
        std::string file;
        EXPECT_EQ(MirrorContent::splitPath(c.rest, mirror, file), c.ok);
    }
}

TEST(GameServerMirror, TheSettingsFileGivesRatesAndFailingMirrors)
{
    struct Case {
        const char* text;
        size_t rates;
        size_t failing;
        int logLines;
    };
    // The counts include the "kept" entry that is set before each load. A valid list replaces the
    // old one, so two rates give 2 and not 3, and an empty list clears it to 0. A bad list costs
    // one log line and leaves a count of 1, as does an absent key, without the line.
    const Case cases[] = {
        {"MirrorRates = [ \"slow:1000\" \"fast:1000000\" ]\nFailingMirrors = [ \"bad\" ]\n", 2, 1, 0},
        {"MirrorRates = [ \"slow:0\" ]\n", 1, 1, 1},
        {"MirrorRates = [ \"slow\" ]\n", 1, 1, 1},
        {"MirrorRates = [ \"../x:5\" ]\n", 1, 1, 1},
        {"FailingMirrors = [ \"a/b\" ]\n", 1, 1, 1},
        {"FailingMirrors = [ ]\n", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Qv::Config config;
        Qv::TextFileMessages messages;
        ASSERT_TRUE(config.load(Qv::PureString(c.text), messages));
        MirrorSettings settings;
        settings.rates["kept"] = 5;
        settings.failing.insert("kept");
        int lines = 0;
        loadMirrorSettings(config, "gameserver.cfg", settings, [&](const std::string& line) {
            ++lines;
            // rfind with position 0 matches only at the start, so each line must begin with the
            // file name passed in.
            EXPECT_EQ(line.rfind("gameserver.cfg: ", 0), 0u);
        });
        EXPECT_EQ(settings.rates.size(), c.rates);
        EXPECT_EQ(settings.failing.size(), c.failing);
        EXPECT_EQ(lines, c.logLines);
    }
}

} // namespace

/*
 * Checks the Linux side of the platform layer: the data folder, a device identifier kept in a
 * file, language and system facts, a forced network type, service values and the file key. Choices
 * that depend on the environment are tested through functions that take the settings as arguments,
 * so tables of cases need no change to the real environment. File tests work in a temporary folder
 * and look at the mode bits on disk. Data folder, network type and file key are state of the whole
 * process, so the tests that change them put them back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>

#include "_linux/datafolder.h"
#include "_linux/deviceid.h"
#include "_linux/filekey.h"
#include "_linux/platformservices.h"
#include "_linux/systeminfo.h"
#include "support/testsupport.h"

namespace {

// Copies by length and reads a null character pointer as empty text.
std::string LinuxTestText(const Qv::PureString& s)
{
    return std::string(s.chars() ? s.chars() : "", static_cast<size_t>(s.length()));
}

// Returns -1 if the entry is missing or cannot be looked at. lstat reports on the entry itself, so
// a symbolic link, which shows 0777 on Linux, cannot pass for a private file.
int LinuxTestMode(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return -1;
    // The mask keeps the permission bits with setuid, setgid and sticky and drops the file type,
    // so a result of 0700 rules those three out as well.
    return static_cast<int>(info.st_mode & 07777);
}

TEST(LinuxDataFolder, DataHomeFollowsTheXdgRules)
{
    struct Case {
        const char* xdg;
        const char* home;
        const char* account;
        const char* expected;
    };
    // The order of preference runs from left to right, and a path that is not absolute is passed
    // over: with no xdg and the home "relative", "/acct" is used. A slash at the end of the home
    // is not doubled, so "/home/u/" gives "/home/u/.local/share".
    const Case cases[] = {
        {"/x/data", "/home/u", "/acct", "/x/data"},
        {"relative/data", "/home/u", nullptr, "/home/u/.local/share"}, // only absolute paths count
        {"", "/home/u/", nullptr, "/home/u/.local/share"},
        {nullptr, nullptr, "/acct", "/acct/.local/share"},
        {nullptr, "relative", "/acct", "/acct/.local/share"},
        {nullptr, "/", nullptr, "/.local/share"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinuxTestText(Qv::dataHomeFrom(c.xdg, c.home, c.account)), c.expected)
            << (c.xdg ? c.xdg : "null") << " " << (c.home ? c.home : "null");
}

TEST(LinuxDataFolder, OverrideIsCreatedPrivateOnFirstUse)
{
    zztest::TempDir dir;
    // Three levels are missing below the temporary folder. The first and the last are both checked
    // for 0700, so parents made on the way have to be private too.
    const std::string folder = dir.file("a/b/zoruzoz");
    // Kept for the last line of the test, because the override applies to the whole process and
    // another test reads the folder as well.
    const Qv::String before = Qv::getDataFolder();
    Qv::setDataFolder(Qv::PureString(folder.c_str()));
    EXPECT_EQ(LinuxTestMode(folder), -1); // nothing made before it is used
    EXPECT_EQ(LinuxTestText(Qv::getDataFolder()), folder);
    EXPECT_EQ(LinuxTestMode(folder), 0700);
    EXPECT_EQ(LinuxTestMode(dir.file("a")), 0700);
    Qv::setDataFolder(before);
}

TEST(LinuxDeviceId, MadeOnceStoredPrivatelyAndKept)
{
    zztest::TempDir dir;
    const std::string file = dir.file("device_id");
    Qv::String first, second;
    ASSERT_TRUE(Qv::loadOrCreateDeviceId(Qv::PureString(dir.path().c_str()), first));
    EXPECT_TRUE(Qv::isUuidText(first));
    // Index 14 opens the third group of the 8-4-4-4-12 form: 8 + 1 + 4 + 1 = 14. That place holds
    // the version digit.
    EXPECT_EQ(first[14], '4'); // version 4
    EXPECT_EQ(LinuxTestMode(file), 0600);
    ASSERT_TRUE(Qv::loadOrCreateDeviceId(Qv::PureString(dir.path().c_str()), second));
    EXPECT_EQ(LinuxTestText(first), LinuxTestText(second));
    // Two new identifiers differ, so the equal pair above came from the file and not from a
    // generator that repeats itself.
    EXPECT_NE(LinuxTestText(Qv::makeUuidText()), LinuxTestText(Qv::makeUuidText()));
}

TEST(LinuxDeviceId, UnsafeOrDamagedFilesAreReplaced)
{
    zztest::TempDir dir;
    const Qv::PureString folder(dir.path().c_str());
    const std::string file = dir.file("device_id");
    const std::string known = "01234567-89AB-4CDE-8F01-23456789ABCD";

    // A private file with a valid identifier is taken as it is.
    ASSERT_TRUE(zztest::writeFile(file, known + "\n"));
    ::chmod(file.c_str(), 0600);
    Qv::String text;
    ASSERT_TRUE(Qv::loadOrCreateDeviceId(folder, text));
    // The file ended in a newline, which is accepted and not part of the result.
    EXPECT_EQ(LinuxTestText(text), known);

    // Readable by the group or the world: refused and made afresh.
    for (int mode : {0640, 0604, 0620}) {
        // Written again in each round, as the round before replaced it. 0640 lets the group read,
        // 0604 lets others read and 0620 lets the group write; each alone is enough to refuse the
        // file.
        ASSERT_TRUE(zztest::writeFile(file, known));
        ::chmod(file.c_str(), static_cast<mode_t>(mode));
        ASSERT_TRUE(Qv::loadOrCreateDeviceId(folder, text));
        EXPECT_NE(LinuxTestText(text), known) << mode;
        EXPECT_EQ(LinuxTestMode(file), 0600) << mode;
    }

    // Damaged content.
    ASSERT_TRUE(zztest::writeFile(file, "not an identifier"));
    ::chmod(file.c_str(), 0600);
    ASSERT_TRUE(Qv::loadOrCreateDeviceId(folder, text));
    EXPECT_TRUE(Qv::isUuidText(text));

    // A link is not followed: it is replaced and its target left alone.
    const std::string target = dir.file("target");
    // The target has valid text and a private mode, so being reached through a link is the only
    // reason left to refuse it.
    ASSERT_TRUE(zztest::writeFile(target, known));
    ::chmod(target.c_str(), 0600);
    ::unlink(file.c_str());
    ASSERT_EQ(::symlink(target.c_str(), file.c_str()), 0);
    ASSERT_TRUE(Qv::loadOrCreateDeviceId(folder, text));
    EXPECT_NE(LinuxTestText(text), known);
    EXPECT_EQ(LinuxTestMode(file), 0600);
    EXPECT_EQ(zztest::readFile(target), known);
}

TEST(LinuxDeviceId, UnwritableFolderGivesAnIdentifierThatIsNotKept)
{
    zztest::TempDir dir;
    const std::string missing = dir.file("no/such/folder");
    Qv::String text;
    // The result tells whether the identifier was stored, not whether there is one: the text is
    // valid although the call returns false.
    EXPECT_FALSE(Qv::loadOrCreateDeviceId(Qv::PureString(missing.c_str()), text));
    EXPECT_TRUE(Qv::isUuidText(text));
}

TEST(LinuxDeviceId, UuidTextShape)
{
    // Lower and upper case may be mixed. The others break one rule each: 35 characters instead of
    // 36, a plus where a hyphen belongs, and a G among the hexadecimal digits.
    EXPECT_TRUE(Qv::isUuidText("01234567-89ab-4cde-8f01-23456789ABCD"));
    EXPECT_FALSE(Qv::isUuidText("01234567-89AB-4CDE-8F01-23456789ABC"));
    EXPECT_FALSE(Qv::isUuidText("01234567+89AB-4CDE-8F01-23456789ABCD"));
    EXPECT_FALSE(Qv::isUuidText("0123456G-89AB-4CDE-8F01-23456789ABCD"));
}

TEST(LinuxSystemInfo, LanguageFromTheLocaleSettings)
{
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    };
    // LC_ALL goes before LC_MESSAGES, and that before LANG. LANGUAGE is a list that goes before
    // them unless the locale is C: "pt_BR:en" gives its first entry, and ":sv" skips the empty
    // one. Encoding and modifier are cut off, so "fr_CA.UTF-8@euro" becomes "fr-CA".
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", "de-DE"},
        {nullptr, nullptr, "fr_CA.UTF-8@euro", "de_DE.UTF-8", "fr-CA"},
        {nullptr, "en_GB", "fr_CA", "de_DE", "en-GB"},
        {"pt_BR:en", nullptr, nullptr, "de_DE.UTF-8", "pt-BR"},
        {":sv", nullptr, nullptr, "de_DE.UTF-8", "sv"},
        {"pt_BR", nullptr, nullptr, "C", ""}, // LANGUAGE does not count under the C locale
        {nullptr, nullptr, nullptr, "POSIX", ""},
        {nullptr, nullptr, nullptr, "C.UTF-8", ""},
        {nullptr, nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, nullptr, "de_DE\"x", ""}, // never anything but letters, digits and '-'
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinuxTestText(Qv::preferredLanguageFrom(c.language, c.lcAll, c.lcMessages, c.lang)), c.expected)
            << (c.lang ? c.lang : "null");
}

TEST(LinuxSystemInfo, UnameAccountAndReachability)
{
    EXPECT_EQ(LinuxTestText(Qv::getSystemName()), "Linux");
    EXPECT_GT(Qv::getSystemVersion().length(), 0);
    EXPECT_GT(Qv::getMachineName().length(), 0);
    EXPECT_GT(Qv::getAccountName().length(), 0);
    // Depends on the network of the machine that runs the test, so both results are accepted.
    const Qv::s32 type = Qv::getReachableNetworkType();
    EXPECT_TRUE(type == 0 || type == 2) << type;
}

TEST(LinuxSystemInfo, ForcedNetworkTypeReplacesTheRouteCheck)
{
    // -1 means that no type is forced, and the route check then decides.
    EXPECT_EQ(Qv::getForcedNetworkType(), -1);
    EXPECT_EQ(Qv::getNetworkType(), Qv::getReachableNetworkType());
    EXPECT_EQ(Qv::platformServices().GetNetworkType(), Qv::getReachableNetworkType());
    for (Qv::s32 type : {0, 2, 255}) {
        ASSERT_TRUE(Qv::setForcedNetworkType(type));
        EXPECT_EQ(Qv::getNetworkType(), type);
        EXPECT_EQ(Qv::platformServices().GetNetworkType(), type);
    }
    // These lie next to the accepted values, such as 1 and 3 around 2. The 255 set last stays in
    // force, so a refused value changes nothing.
    for (Qv::s32 refused : {-2, 1, 3, 254, 256}) {
        EXPECT_FALSE(Qv::setForcedNetworkType(refused));
        EXPECT_EQ(Qv::getForcedNetworkType(), 255);
    }
    ASSERT_TRUE(Qv::setForcedNetworkType(-1));
    EXPECT_EQ(Qv::getNetworkType(), Qv::getReachableNetworkType());
}

TEST(LinuxPlatformServices, ScreenDiagonalAndDefaults)
{
    // 768 x 1024 points on a tablet: 1280 / 132 inches.
    EXPECT_EQ(LinuxTestText(Qv::PlatformServices::formatScreenDiagonal(768.0f, 1024.0f, 1)), "9.696970");
    // 600 x 800 points on a phone, and with the idiom unknown: 1000 / 163 inches.
    EXPECT_EQ(LinuxTestText(Qv::PlatformServices::formatScreenDiagonal(600.0f, 800.0f, 0)), "6.134969");
    // The diagonal is the root of 600 * 600 + 800 * 800 = 1000000, so 1000 points; -1 takes the
    // same divisor as 0.
    EXPECT_EQ(LinuxTestText(Qv::PlatformServices::formatScreenDiagonal(600.0f, 800.0f, -1)), "6.134969");

    Qv::PlatformServices& services = Qv::platformServices();
    EXPECT_EQ(LinuxTestText(services.getDocumentPath()), LinuxTestText(Qv::getDataFolder()));
    EXPECT_EQ(LinuxTestText(services.getDeviceType()), LinuxTestText(Qv::getMachineName()));
    EXPECT_EQ(LinuxTestText(services.getGameVersionCode()), Qv::gameVersionCode);
}

TEST(LinuxFileKey, SettingWithBuiltInDefault)
{
    Qv::u8 builtIn[16], key[16];
    // Read before anything is set, so the later comparisons need no copy of the key in the test.
    Qv::getFileKey(builtIn);
    EXPECT_FALSE(Qv::setFileKeyFromText("00112233445566778899AABBCCDDEEF"));   // 31 digits
    EXPECT_FALSE(Qv::setFileKeyFromText("00112233445566778899AABBCCDDEEFG"));  // not hexadecimal
    EXPECT_FALSE(Qv::setFileKeyFromText("00112233445566778899AABBCCDDEEFF0")); // 33 digits
    Qv::getFileKey(key);
    // Three refusals left the key as it was, so a bad text does not overwrite part of it.
    EXPECT_EQ(std::memcmp(key, builtIn, 16), 0);
    EXPECT_TRUE(Qv::setFileKeyFromText("00112233445566778899aabbccddeeff"));
    Qv::getFileKey(key);
    // Two digits make one byte: digits 20 and 21, counted from 0, are "aa" and land in key[10].
    // Lower case is accepted.
    EXPECT_EQ(key[0], 0x00);
    EXPECT_EQ(key[10], 0xAA);
    EXPECT_EQ(key[15], 0xFF);
    Qv::resetFileKey();
    Qv::getFileKey(key);
    EXPECT_EQ(std::memcmp(key, builtIn, 16), 0);
}

} // namespace

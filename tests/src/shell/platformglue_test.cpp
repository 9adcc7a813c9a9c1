// The platform functions: the language walk, memory, the screen diagonal,
// Base64, the folders and their modes, the catalogue's folders, the address
// launcher (a fake xdg-open first on PATH) and the promotion page.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "_linux/datafolder.h"
#include "_linux/libraryfolder.h"
#include "_linux/platformservices.h"
#include "_linux/ViewControllers.h"
#include "_linux/systeminfo.h"
#include "platform_glue.h"
#include "recordinglauncher.h"
#include "shell_log.h"
#include "shelltext.h"
#include "support/logcapture.h"
#include "support/testsupport.h"

namespace {

using shelltest::str;

// Checks the platform functions mostly through variants that take their input as arguments, such
// as languageCodeFrom and totalMemoryFrom, so the results do not depend on the machine. The live
// functions are only asked for loose facts, such as more than 1 for the memory. The language
// setting, the screen size, the folders and PATH are shared by the whole process, so a test or its
// fixture puts them back or clears them afterwards. The folder and launcher fixtures work inside a
// temporary directory.
Qv::DynamicArray<Qv::String> tags(std::initializer_list<const char*> list)
{
    Qv::DynamicArray<Qv::String> out;
    for (const char* t : list)
        out.add(Qv::String(t));
    return out;
}

TEST(PlatformGlueLanguage, FirstSupportedLanguageWins)
{
    struct Case {
        std::initializer_list<const char*> tags;
        const char* code;
    };
    // The list is walked in order and the region is ignored: pt-PT has no code, so de-DE gives
    // ger. With en-GB before de the first one wins, and a list without a supported language, or an
    // empty one, falls back to eng.
    const Case cases[] = {
        {{"pt-PT", "de-DE", "en-US"}, "ger"},
        {{"fr-CA"}, "fr"},
        {{"it"}, "ita"},
        {{"es-MX", "en"}, "spa"},
        {{"en-GB", "de"}, "eng"},
        {{"pt", "ja"}, "eng"},
        {{}, "eng"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(languageCodeFrom(tags(c.tags)), c.code);
}

TEST(PlatformGlueLanguage, TheWholeLanguageListThenTheLocale)
{
    // The three languages of the first argument come before the locale, which makes four.
    // Underscores become hyphens and the .UTF-8 ending is dropped. The walk then passes over pt-BR
    // and stops at de-DE.
    const Qv::DynamicArray<Qv::String> list = Qv::preferredLanguagesFrom("pt_BR:de_DE:en", nullptr, nullptr, "fr_FR.UTF-8");
    ASSERT_EQ(list.getCount(), 4);
    EXPECT_EQ(str(list[0]), "pt-BR");
    EXPECT_EQ(str(list[1]), "de-DE");
    EXPECT_EQ(str(list[3]), "fr-FR");
    EXPECT_STREQ(languageCodeFrom(list), "ger");
    // Under the C locale gettext ignores LANGUAGE.
    EXPECT_EQ(Qv::preferredLanguagesFrom("de", nullptr, nullptr, "C").getCount(), 0);
    EXPECT_EQ(Qv::preferredLanguagesFrom(nullptr, nullptr, nullptr, nullptr).getCount(), 0);

    setLanguageSetting(Qv::PureString("it"));
    EXPECT_STREQ(appleLanguage(), "ita");
    // The setting is shared by the process, so it is cleared for the tests that follow.
    setLanguageSetting(Qv::PureString());
}

TEST(PlatformGlueDevice, MemoryFromSysinfo)
{
    zztest::LogCapture log(log_shell);
    // The total is a count of units and the last argument is the unit's size: 215 * 256 units of
    // 4096 bytes are 215 MiB, the same scale as 214 MiB counted in single bytes.
    EXPECT_EQ(totalMemoryFrom(0, 214ul << 20, 1), 214);
    EXPECT_EQ(totalMemoryFrom(0, 215ul * 256, 4096), 215);
    // A failed query, given as -1, yields 1 and one log line instead of 0. The live call below
    // must therefore exceed 1 to count as a real answer.
    EXPECT_EQ(totalMemoryFrom(-1, 0, 0), 1);
    EXPECT_EQ(log.countContaining("Failed to fetch vm statistics"), 1);
    EXPECT_GT(GetTotalMemory(), 1);
}

TEST(PlatformGlueDevice, ScreenDiagonals)
{
    // The diagonal of 320 by 480 is about 576.9 pixels, and 3.54 means about 163 pixels per unit.
    // For 768 by 1024 it is 1280 pixels, and 9.70 means about 132. The tolerance covers rounding
    // to two decimals.
    EXPECT_NEAR(std::stod(str(Qv::PlatformServices::formatScreenDiagonal(320, 480, 0))), 3.54, 0.005);
    EXPECT_NEAR(std::stod(str(Qv::PlatformServices::formatScreenDiagonal(768, 1024, 1))), 9.70, 0.005);
    Qv::platformServices().setScreenSize(320, 480, 0);
    EXPECT_NEAR(std::stod(str(GetScreenDiagonalSize())), 3.54, 0.005);
    Qv::platformServices().setScreenSize(0, 0, -1);
    EXPECT_GT(getDeviceUID().length(), 0);
    // Two calls must give the same id, so it is not made anew for each question.
    EXPECT_EQ(str(getDeviceUID()), str(getDeviceUID()));
    EXPECT_FALSE(isOtherAudioPlaying());
}

TEST(PlatformGlueDevice, TheDesktopIsATablet)
{
    EXPECT_EQ(applePlatform, 0);
}

TEST(PlatformGlueBase64, Rfc4648Vectors)
{
    // The inputs run through the lengths 0 to 6, so each remainder of a division by 3 occurs, and
    // with it no, one and two padding characters.
    const char* const vectors[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                                      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& v : vectors) {
        EXPECT_EQ(str(Base64::encode(v[0], static_cast<Qv::s32>(strlen(v[0])))), v[1]) << v[0];
        Qv::DynamicArray<Qv::u8> bytes;
        ASSERT_TRUE(Base64::decode(v[1], static_cast<Qv::s32>(strlen(v[1])), bytes)) << v[1];
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.begin()), static_cast<size_t>(bytes.getCount())), v[0]);
    }
    // 100 bytes encode to 136 characters, longer than the 76 at which MIME encoders break lines;
    // here the text must stay on one line.
    const std::string longText(100, 'x');
    EXPECT_EQ(str(Base64::encode(longText.data(), 100)).find('\n'), std::string::npos);
}

TEST(PlatformGlueBase64, DecodingCases)
{
    Qv::DynamicArray<Qv::u8> bytes;
    // Lengths that are no multiple of 4 are refused, and the output stays empty.
    EXPECT_FALSE(Base64::decode("Zm9", 3, bytes));
    EXPECT_EQ(bytes.getCount(), 0);
    EXPECT_FALSE(Base64::decode(nullptr, 0, bytes));
    EXPECT_FALSE(Base64::decode("Zm9vY", 5, bytes));
    // Outside the alphabet: 0; white space is not skipped.
    ASSERT_TRUE(Base64::decode("A A=", 4, bytes));
    // Four characters with one padding sign give two bytes. The space counts as value 0, like the
    // letter A, so both bytes are 0.
    ASSERT_EQ(bytes.getCount(), 2);
    EXPECT_EQ(bytes[0], 0);
    ASSERT_TRUE(Base64::decode("Zm9vYg==", 8, bytes));
    // Eight characters stand for six bytes, less one for each padding sign: 4 here and 5 below.
    // The count also shows that decode replaces the array's content and does not append to it.
    EXPECT_EQ(bytes.getCount(), 4);
    ASSERT_TRUE(Base64::decode("Zm9vYmE=", 8, bytes));
    EXPECT_EQ(bytes.getCount(), 5);
}

mode_t modeOf(const std::string& path)
{
    struct stat st = {};
    // A path that cannot be read gives 0, which matches no expected mode. The mask keeps the
    // special bits too, so a comparison with 0700 is exact.
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class PlatformGlueFolders : public ::testing::Test {
protected:
    void SetUp() override { Qv::setDataFolder(Qv::PureString(m_dir.path().c_str())); }
    void TearDown() override
    {
        Qv::setLibraryFolder(Qv::PureString());
        Qv::setDataFolder(Qv::PureString(m_saved.c_str()));
    }

    // Set when the fixture is constructed, before SetUp moves the data folder, so TearDown can
    // restore the real one.
    std::string m_saved = str(Qv::getDataFolder());
    zztest::TempDir m_dir;
};

TEST_F(PlatformGlueFolders, PrivateFoldersInTheDataFolder)
{
    // The three path calls come before the mode checks, since the folders are expected to exist by
    // then.
    EXPECT_EQ(str(getDocumentPath()), m_dir.file("Documents"));
    EXPECT_EQ(str(getLibraryPath()), m_dir.file("Library"));
    EXPECT_EQ(str(getLibraryCachesPath()), m_dir.file("Library/Caches"));
    for (const char* folder : {"Documents", "Library", "Library/Caches"})
        EXPECT_EQ(modeOf(m_dir.file(folder)), 0700u) << folder;

    installShellPlatformServices();
    EXPECT_EQ(str(Qv::platformServices().getDocumentPath()), m_dir.file("Documents"));
    Qv::setPlatformServices(nullptr);
}

TEST_F(PlatformGlueFolders, LibraryElsewhereKeepsTheCachesInTheDataFolder)
{
    zztest::TempDir elsewhere;
    Qv::setLibraryFolder(Qv::PureString(elsewhere.path().c_str()));
    EXPECT_EQ(str(Qv::getLibraryFolder()), elsewhere.path());
    // Only getLibraryFolder follows the new place; the caches and getLibraryPath stay in the data
    // folder.
    EXPECT_EQ(str(getLibraryCachesPath()), m_dir.file("Library/Caches"));
    EXPECT_EQ(str(getLibraryPath()), m_dir.file("Library"));
}

// A fake launcher first on PATH writes each argument on a line of its own.
class PlatformGlueLauncher : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_launcher.written());
        const char* path = getenv("PATH");
        m_savedPath = path ? path : "";
        // The fake's directory goes in front so that its xdg-open is found first. The old PATH
        // stays behind it because the script itself needs mv.
        setenv("PATH", (m_dir.path() + ":" + m_savedPath).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", m_savedPath.c_str(), 1); }

    std::string received() { return m_launcher.received(); }

    zztest::TempDir m_dir;
    // Uses m_dir in its initialiser, so it must stay declared after it.
    zztest::RecordingLauncher m_launcher{m_dir.path(), "xdg-open"};
    std::string m_savedPath;
};

TEST_F(PlatformGlueLauncher, AnAddressArrivesAsOneUnchangedArgument)
{
    // Spaces, a semicolon, an ampersand and command substitutions would split or run if a shell
    // read the address. The file named in it would then exist, and the last check of this test
    // looks for it.
    const std::string address = "https://example.invalid/a b;c $(touch " + m_dir.file("pwned") + ")&x=`id`";
    ASSERT_TRUE(openURL(Qv::PureString(address.c_str())));
    EXPECT_EQ(received(), address + "\n");
    EXPECT_NE(access(m_dir.file("pwned").c_str(), F_OK), 0);
}

TEST_F(PlatformGlueLauncher, OnlyWebAddressesOpen)
{
    zztest::LogCapture log(log_shell);
    // The last address has a web scheme inside but starts like an option, so looking for the
    // scheme anywhere in the text would not be enough.
    for (const char* address : {"javascript:alert(1)", "file:///etc/passwd", "ftp://host/x", "", "-h https://x"})
        EXPECT_FALSE(openURL(Qv::PureString(address))) << address;
    EXPECT_EQ(log.countContaining("address refused"), 5);
    // The length 10 includes a zero byte after the host. A C string would end there, so the
    // launcher would get another address than the one checked.
    EXPECT_FALSE(openURL(Qv::PureString("http://a\0b", 10)));
    // Without a store host, rating opens nothing.
    EXPECT_FALSE(rate());
    EXPECT_EQ(str(storeAddress(Qv::PureString("store.example"), Qv::PureString("42"))),
              "https://store.example/us/app/apple-store/id42?mt=8");
    // The scheme is compared without regard to case, and the address is passed on as written.
    ASSERT_TRUE(PlayYoutube(Qv::PureString("HTTP://video.example/v")));
    EXPECT_EQ(received(), "HTTP://video.example/v\n");
}

TEST(PlatformGlueState, PromotionOnceAndTheSmallHolders)
{
    // The flag lasts for the whole process, so it is reset first to keep the test independent of
    // the order of tests.
    forgetPromotionShown();
    EXPECT_FALSE(wasPromotionShown());
    zztest::LogCapture log(log_pages);
    showPromotion();
    showPromotion();
    EXPECT_TRUE(wasPromotionShown());
    EXPECT_EQ(log.countContaining("promotion page"), 1);

    cZoruzozAVCHandler avc;
    avc.EnableDisplay();
    // Enabling without an earlier disable keeps the count at 0 and does not take it below. Two
    // disables and one enable then leave 1.
    EXPECT_EQ(avc.GetDisableCount(), 0);
    avc.DisableDisplay();
    avc.DisableDisplay();
    avc.EnableDisplay();
    EXPECT_EQ(avc.GetDisableCount(), 1);
    struct Case {
        unsigned flags;
        bool online;
        bool enabled;
    };
    // In these four cases the result is true exactly when the lowest flag bit and online differ: 2
    // has that bit clear, so online gives true, while 3 has it set and gives false.
    for (const Case& c : {Case{0, false, false}, Case{1, false, true}, Case{3, true, false}, Case{2, true, true}}) {
        avc.Init(c.flags, c.online);
        EXPECT_EQ(avc.IsEnabled(), c.enabled) << c.flags << c.online;
    }
    EXPECT_EQ(gNationList.m_Selected, -1);
    EXPECT_EQ(gNationList.m_Count, 0);
}

} // namespace

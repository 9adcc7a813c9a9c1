// The platform pages through the shell's services: rotation, the promotion
// page and the agreement of the game data in the desktop's browser.
#include <gtest/gtest.h>

#include <cstdlib>

#include <string>

#include "applet.h"
#include "base/simplememoryfilesystem.h"
#include "frame_tick.h"
#include "platform_glue.h"
#include "recordinglauncher.h"
#include "shelltext.h"
#include "string_table.h"
#include "support/testsupport.h"
#include "_linux/ViewControllers.h"

namespace {

using shelltest::str;

// Routes opened addresses into a recording launcher, so a test can compare the exact text a page
// would have sent to the desktop's browser. The launcher, page address and rotation flag outlive a
// single test, which is why TearDown puts them back.
class ViewControllersLauncher : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here skips the test body, so no page is presented without the recorder in
        // place; TearDown still runs.
        ASSERT_TRUE(m_launcher.written());
        setUrlLauncher(Qv::PureString(m_launcher.path().c_str()));
    }
    void TearDown() override
    {
        setUrlLauncher(Qv::PureString());
        ViewController::setPageAddress(Qv::PureString());
        RootViewController::setRotate(true);
    }

    zztest::TempDir m_dir;
    // Declared after m_dir because its initializer calls m_dir.path(); members are built in
    // declaration order and destroyed in reverse.
    zztest::RecordingLauncher m_launcher{m_dir.path(), "launcher"};
};

TEST_F(ViewControllersLauncher, RotationFollowsTheRootAndThePromotionExitEnablesIt)
{
    // Starts from false so that the true values checked after present() can only come from the
    // page's exit.
    RootViewController::setRotate(false);
    EXPECT_FALSE(RootViewController::shouldAutorotate());
    EXPECT_FALSE(rotateEnabled);
    EXPECT_EQ(RootViewController::supportedInterfaceOrientations(), 30);

    ViewController::setPageAddress(Qv::PureString("https://promo.example/page?a=1"));
    ViewController page;
    EXPECT_FALSE(page.shouldAutorotate());
    page.present();
    EXPECT_EQ(m_launcher.received(), "https://promo.example/page?a=1\n");
    // The exit is the page's end: rotations are followed again.
    EXPECT_FALSE(page.IsShown());
    EXPECT_TRUE(RootViewController::shouldAutorotate());
    EXPECT_TRUE(rotateEnabled);
}

TEST_F(ViewControllersLauncher, WithoutAnAddressFromTheProgramThePromotionPageIsTheSetting)
{
    ::setenv("ZORUZOZ_PROMOTION_URL", "https://promo.example/from-setting", 1);
    EXPECT_EQ(str(ViewController::getPageAddress()), "https://promo.example/from-setting");
    ViewController page;
    page.present();
    EXPECT_EQ(m_launcher.received(), "https://promo.example/from-setting\n");
    // The program's own address goes first.
    ViewController::setPageAddress(Qv::PureString("https://promo.example/set"));
    EXPECT_EQ(str(ViewController::getPageAddress()), "https://promo.example/set");
    ::unsetenv("ZORUZOZ_PROMOTION_URL");
    // The setting is already removed, so clearing the program's address leaves neither source and
    // the result is empty.
    ViewController::setPageAddress(Qv::PureString());
    EXPECT_EQ(str(ViewController::getPageAddress()), "");
}

TEST_F(ViewControllersLauncher, TheAgreementOpensOurPageAsAFileAddress)
{
    const std::string data = m_dir.path() + "/data/";
    const Qv::String saved = gApplet.GetGameDataPath();
    gApplet.SetGameDataPath(Qv::PureString(data.c_str()));
    EULAViewController eula(1024.0f, 768.0f, 0);
    EXPECT_FALSE(eula.IsFinished());
    eula.Show();
    EXPECT_TRUE(eula.IsFinished());
    EXPECT_EQ(m_launcher.received(), "file://" + data + "eula/eula.htm\n");
    // The checks above are EXPECTs, which carry on after a failure, so this restore is still
    // reached.
    gApplet.SetGameDataPath(saved);
}

TEST(ViewControllersTexts, ThePromotionsExitButtonIsTheStringTablesContinue)
{
    StringTable* const saved = StringTable::sInstance;
    const std::string list = "<UTF-8>\n[CONTINUE] {WEITER}\n";
    Qv::SimpleMemoryFileSystem files;
    files.setNMaxOpenedFiles(2);
    // The entry is pages_eng.lst while addFile is given only "pages", so the title check also
    // depends on that name leading to this entry.
    files.addEntry(Qv::PureString("pages_eng.lst"), list.data(), Qv::s32(list.size()));
    StringTable table;
    table.addFile(files, Qv::PureString("pages"), true, false);
    // The global now points at a local table, so it must be put back before this test returns.
    StringTable::sInstance = &table;
    ViewController page;
    page.viewDidLoad();
    EXPECT_EQ(shelltest::utf8(page.GetExitTitle()), "WEITER");
    // Without the GUI's table the title stays as it was.
    StringTable::sInstance = nullptr;
    // The same page is loaded again, so WEITER can only be the title kept from the first load.
    page.viewDidLoad();
    EXPECT_EQ(shelltest::utf8(page.GetExitTitle()), "WEITER");
    StringTable::sInstance = saved;
}

} // namespace

// The applet: language codes, the cursor count, the memory class, the
// developer configuration's text direction and the presence handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/PlatformLib/ProcessManager.h"
#include "Process/ZoruzozPresenceHandler.h"
#include "support/callrecord.h"
#include "applet.h"

namespace {

// Only whole codes match: "fr" is accepted but "fre" is not, and "engl" fails although it starts
// with "eng".
TEST(AppletTest, LanguagesOfTheEfigsList)
{
    cApplet applet;
    EXPECT_EQ(applet.GetLanguageCode(), Qv::PureString("eng"));
    for (const char* code : {"eng", "us_en", "fr", "us_fr", "ita", "ger", "spa", "us_spa"}) {
        applet.SetLanguageCode(Qv::PureString(code));
        EXPECT_TRUE(applet.IsEFIGS()) << code;
    }
    for (const char* code : {"fre", "en", "de", "", "engl"}) {
        applet.SetLanguageCode(Qv::PureString(code));
        EXPECT_FALSE(applet.IsEFIGS()) << code;
    }
    // The loop above leaves "engl" set, so finding "eng" again shows that Init resets the
    // language.
    applet.Init();
    EXPECT_EQ(applet.GetLanguageCode(), Qv::PureString("eng"));
    EXPECT_EQ(applet.GetFallbackLanguageCode(), Qv::PureString("eng"));
}

TEST(AppletTest, CursorCountNeverGoesBelowZero)
{
    cApplet applet;
    // A hide at zero is dropped and not owed: the two shows and one hide that follow give 1, not
    // 0.
    applet.HideCursor();
    EXPECT_EQ(applet.GetCursorCount(), 0);
    applet.ShowCursor();
    applet.ShowCursor();
    applet.HideCursor();
    EXPECT_EQ(applet.GetCursorCount(), 1);
    applet.HideCursor();
    applet.HideCursor();
    EXPECT_EQ(applet.GetCursorCount(), 0);
}

TEST(AppletTest, MemoryClass)
{
    // The limit lies between 214 and 215 megabytes, so both neighbours are pinned.
    struct Case {
        int megabytes;
        bool limited;
    };
    // 1 is what a failed memory query answers.
    for (const Case& c : {Case{214, true}, Case{215, false}, Case{1, true}, Case{16000, false}})
        EXPECT_EQ(cApplet::IsLimitedMemory(c.megabytes), c.limited) << c.megabytes;
}

// The order matters here: SetPresence records nothing until Init has run, and the handler is asked
// for only after Init.
TEST(AppletTest, InitTakesTheDeviceAndPresenceFollowsIt)
{
    zztest::clearRecordedCalls();
    cApplet applet;
    applet.SetPresence(Qv::PureString("RP_MENU")); // before Init: nothing
    EXPECT_TRUE(zztest::recordedCalls().isEmpty());
    // Raises the count to 1 first, so that the 0 below proves that Init resets it.
    applet.ShowCursor();
    applet.Init();
    EXPECT_EQ(applet.GetCursorCount(), 0);
    EXPECT_GT(applet.GetDeviceUID().length(), 0);
    EXPECT_FALSE(applet.IsTVDevice());
    EXPECT_NE(applet.GetPresenceHandler(), nullptr);
    applet.SetPresence(Qv::PureString("RP_TABLE"));
    ASSERT_EQ(zztest::recordedCalls().getCount(), 1);
    EXPECT_EQ(zztest::recordedCalls()[0], Qv::PureString("cApplet::SetPresence RP_TABLE"));
    zztest::clearRecordedCalls();
    // The platform has no presence service: the handler's process ends at
    // its first update and texts set afterwards go nowhere.
    PlatformLib::gProcessManager.Update();
    EXPECT_EQ(applet.GetPresenceHandler()->GetState(), PlatformLib::eProcessState::Finished);
    EXPECT_FALSE(applet.GetPresenceHandler()->HasError());
    // Checks only that setting a text on a finished handler does no harm. The record is then
    // emptied for later tests.
    applet.SetPresence(Qv::PureString("RP_MAINMENU"));
    zztest::clearRecordedCalls();
}

TEST(AppletTest, TextDirectionFromTheDeveloperConfiguration)
{
    EXPECT_TRUE(gApplet.IsTextFromLeftToRight());
    // DevConfig is global, so the flag is put back below or later tests would see right-to-left
    // text.
    DevConfig.rightToLeftText = true;
    EXPECT_FALSE(gApplet.IsTextFromLeftToRight());
    DevConfig.rightToLeftText = false;
}

} // namespace

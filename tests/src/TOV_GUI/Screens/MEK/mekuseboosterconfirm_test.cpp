// The booster use confirmation on the program's own movie and binding with
// scripted boosters: the booster's texts with its effect and pack size,
// Use whatever "BackEnabled" says, Back answering with and without it, and
// a booster without a code.
#include <gtest/gtest.h>

#include "TOV_GUI/Screens/MEK/MEKUseBoosterConfirmScreen.h"
#include "mekboosterpopupkit.h"

namespace mekboostertest {

using UsePopup = cMEKUseBoosterConfirmScreen;

class UseBoosterTest : public BoosterPopupTest {
protected:
    // A new instance for each call, so the result and the counters start afresh even when a test
    // opens the box several times in a loop. It returns what Open reports, which the callers
    // assert before they touch the popup.
    bool OpenUse(int index)
    {
        m_Use = new cMEKUseBoosterMBoxInstance(index);
        return Open(m_Use.Get());
    }
    UsePopup* Popup() const { return Screen<UsePopup>("UseBoosterScreen"); }

    // Held by the fixture so that the tests can still read the result and the counters after the
    // box has ended.
    PlatformLib::PPtr<cMEKUseBoosterMBoxInstance> m_Use;
};

TEST_F(UseBoosterTest, TheBoosterShowsItsTextsEffectAndPackSize)
{
    const struct {
        int index;
        const char* name;
        const char* title;
        const char* desc;
        const char* num;
        const char* icon;
    } cases[] = {
        {0, "BUYIN_NORMAL_NAME", "Tokens", "Token desc 7/", "x5", "buyin"},
        {1, "BUYIN50_NORMAL_NAME", "Chest", "Chest desc 7", "x50", "buyin50"},
        // Only ASCII letters change case.
        {2, "SPEEDUP_NORMAL_NAME", "Speed", "Speed desc 7", "x3", "SpeedUp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(OpenUse(c.index));
        UsePopup* popup = Popup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(Ascii(popup->GetNameKey()), c.name);
        EXPECT_EQ(asciiOf(popup->GetTitleText()), c.title);
        EXPECT_EQ(asciiOf(popup->GetDescText()), c.desc);
        EXPECT_EQ(asciiOf(popup->GetNumText()), c.num);
        EXPECT_EQ(FileOf(popup->GetIconName()), std::string("gui_booster_icon_") + c.icon + ".qvt");
        ASSERT_TRUE(popup->m_TimeBackground.IsValid());
        EXPECT_FALSE(NodeShown(popup->m_TimeBackground));
        // Ends this case's box before the next one opens. The screen object outlives its box, so
        // the same pointer can be asked afterwards and must have dropped its booster index to -1.
        zzgui::endAllBoxes(*m_Driver);
        EXPECT_EQ(popup->GetBoosterIndex(), -1);
    }
}

TEST_F(UseBoosterTest, UseClosesWith0WhateverBackEnabledSays)
{
    for (bool backEnabled : {false, true}) {
        ASSERT_TRUE(OpenUse(0));
        Popup()->m_BackEnabled = backEnabled;
        Press(Popup(), UsePopup::IdUse);
        ASSERT_TRUE(UntilEnded());
        EXPECT_EQ(m_Use->m_Result, 0);
        EXPECT_EQ(m_Use->m_Answered, 1);
        EXPECT_EQ(m_Use->m_Use, 1);
    }
}

TEST_F(UseBoosterTest, BackAnswersAtOnceButClosesOnlyWithBackEnabled)
{
    ASSERT_TRUE(OpenUse(1));
    Popup()->m_BackEnabled = false;
    Press(Popup(), UsePopup::IdBack);
    // Thirty frames give a closing box time to end, so being open afterwards means that Back did
    // not start a close, although the answer was already counted.
    Frames(30);
    EXPECT_TRUE(IsOpen());
    EXPECT_EQ(m_Use->m_Answered, 1);
    EXPECT_EQ(m_Use->m_Use, 0);

    Popup()->m_BackEnabled = true;
    Press(Popup(), UsePopup::IdBack);
    ASSERT_TRUE(UntilEnded());
    EXPECT_EQ(m_Use->m_Result, 6);
    EXPECT_EQ(m_Use->m_Use, 0);
}

TEST_F(UseBoosterTest, ABoosterWithoutCodeClosesWithoutAnAnswer)
{
    // This box ends without a press, so it goes straight to the handler instead of through
    // OpenUse, and m_Instance is set by hand first.
    m_Use = new cMEKUseBoosterMBoxInstance(3);
    m_Instance = m_Use.Get();
    cGUIMsgBoxHandler::Get()->OpenMsgBox(m_Use.Get(), 0);
    ASSERT_TRUE(UntilEnded());
    // Result 6 is also what Back gives; only the answer count of 0 tells the two ways of closing
    // apart.
    EXPECT_EQ(m_Use->m_Result, 6);
    EXPECT_EQ(m_Use->m_Answered, 0);
}

} // namespace mekboostertest

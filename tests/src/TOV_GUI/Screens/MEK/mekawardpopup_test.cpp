// The token award and gift popups on the program's own movies and
// bindings: the award's texts for a beaten record and for a deep-link
// reward, the gift's fixed texts and picture, Collect, Back with
// "BackEnabled" collecting as well, and the meta-game's award opening the
// product's popup through the award instance it has always made.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Process/MEK/MEKAwardBuyInTokenProcess.h"
#include "TOV_GUI/Screens/MEK/MEKAwardBuyInTokenPopupScreen.h"
#include "TOV_GUI/Screens/MEK/MEKGiftBuyInTokenPopupScreen.h"
#include "TOV_GUI/Screens/MEKAwardBuyInTokenMBoxInstance.h"
#include "mekboosterpopupkit.h"

namespace mekboostertest {

using AwardPopup = cMEKAwardBuyInTokenPopupScreen;
using GiftPopup = cMEKGiftBuyInTokenPopupScreen;

class TokenPopupTest : public BoosterPopupTest {
protected:
    bool OpenAward(const char* code, int count, bool deepLink)
    {
        m_Award = new cMEKAwardBuyInTokenMBoxInstance(Qv::PureString(code), count);
        m_Award->SetDeepLinkReward(deepLink);
        return Open(m_Award.Get());
    }
    AwardPopup* Award() const { return Screen<AwardPopup>("AwardBoosterScreen"); }
    GiftPopup* Gift() const { return Screen<GiftPopup>("GiftBoosterScreen"); }
    static std::string IconFile(const cMEKTokenPopupScreenBase& popup) { return FileOf(popup.GetIconName()); }

    // Frames until done() holds; the award's sign-in and grant run child
    // processes whose links answer at the machine's pace, so the bound is
    // time, far above the slowest machine.
    template<class F>
    bool FramesUntil(F done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    PlatformLib::PPtr<cMEKAwardBuyInTokenMBoxInstance> m_Award;
};

TEST(TokenInstances, TheAwardGoesFirstAndKeepsItsCodeWithinItsField)
{
    // Loading the product's screens installed the popup behind the award.
    EXPECT_TRUE(cMEKAwardBuyInTokenMBoxInstance::IsPopupInstalled());
    PlatformLib::PPtr<cMEKAwardBuyInTokenMBoxInstance> award(new cMEKAwardBuyInTokenMBoxInstance(
        Qv::PureString("buyin_with_a_code_far_longer_than_its_field"), 3));
    EXPECT_EQ(award->m_ScreenName, Qv::PureString("AwardBoosterScreen"));
    EXPECT_EQ(award->m_ActivationValue, 128);
    EXPECT_EQ(award->m_Priority, 0);
    EXPECT_EQ(award->m_HandlerInterface, &cGUIPopupScreenLayerInterface::s_ClassRTI);
    EXPECT_EQ(award->GetCode().length(), 32);
    EXPECT_FALSE(award->IsDeepLinkReward());
    PlatformLib::PPtr<cMEKGiftBuyInTokenMBoxInstance> gift(new cMEKGiftBuyInTokenMBoxInstance(10));
    EXPECT_EQ(gift->m_ScreenName, Qv::PureString("GiftBoosterScreen"));
    EXPECT_EQ(gift->m_Priority, 0);
    EXPECT_EQ(gift->m_TokenCount, 10);
}

TEST_F(TokenPopupTest, TheAwardSaysWhyTheTokensCame)
{
    const struct {
        bool deepLink;
        const char* title;
        const char* descKey;
        const char* desc;
    } cases[] = {
        {false, "Record", "BUYIN_NORMAL_DESC", "Token desc 7/3"},
        {true, "Gift", "REWARD_RESURRECTION_TOKENS", "Link reward 7/3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descKey);
        // As the award process and the deep-link reward make and open it.
        ASSERT_TRUE(OpenAward("buyin", 3, c.deepLink));
        AwardPopup* popup = Award();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->GetShown(), m_Award.Get());
        EXPECT_EQ(popup->IsDeepLinkReward(), c.deepLink);
        EXPECT_EQ(Ascii(popup->GetTitleKey()), c.deepLink ? "GIFT_BUYIN_TITLE" : "BEAT_OWN_RECORD_REWARD_DESC");
        EXPECT_EQ(asciiOf(popup->GetTitleText()), c.title);
        EXPECT_EQ(Ascii(popup->GetDescKey()), c.descKey);
        EXPECT_EQ(asciiOf(popup->GetDescText()), c.desc);
        EXPECT_EQ(asciiOf(popup->GetNumText()), "x3");
        EXPECT_EQ(IconFile(*popup), "gui_booster_icon_buyin.qvt");
        ASSERT_TRUE(popup->m_TimeBackground.IsValid());
        EXPECT_FALSE(NodeShown(popup->m_TimeBackground));
        Press(popup, AwardPopup::IdCollect);
        ASSERT_TRUE(UntilEnded());
        EXPECT_EQ(m_Award->m_Result, 0);
    }
}

TEST_F(TokenPopupTest, TheGiftShowsItsFixedTextsAndTheTokensPicture)
{
    // The gift shows the buy-in token whatever code it carries.
    PlatformLib::PPtr<cMEKGiftBuyInTokenMBoxInstance> gift(
        new cMEKGiftBuyInTokenMBoxInstance(10, Qv::PureString("buyin50")));
    ASSERT_TRUE(Open(gift.Get()));
    GiftPopup* popup = Gift();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(asciiOf(popup->GetTitleText()), "Gift");
    EXPECT_EQ(asciiOf(popup->GetDescText()), "Gift desc");
    EXPECT_EQ(asciiOf(popup->GetNumText()), "x10");
    EXPECT_EQ(IconFile(*popup), "gui_booster_icon_buyin.qvt");
    Press(popup, GiftPopup::IdCollect);
    ASSERT_TRUE(UntilEnded());
    EXPECT_EQ(gift->m_Result, 0);
}

TEST_F(TokenPopupTest, BackDoesNothingWithoutBackEnabledAndCollectsWithIt)
{
    ASSERT_TRUE(OpenAward("buyin", 2, false));
    // The program keeps Back off on the award.
    EXPECT_FALSE(Award()->IsBackEnabled());
    EXPECT_TRUE(m_Driver->sendButton(GUI::GUI_BUTTON_BACK));
    Frames(30);
    EXPECT_TRUE(IsOpen());

    Award()->m_BackEnabled = true;
    EXPECT_TRUE(m_Driver->sendButton(GUI::GUI_BUTTON_BACK));
    ASSERT_TRUE(UntilEnded());
    EXPECT_EQ(m_Award->m_Result, 0);
    Award()->m_BackEnabled = false;
}

TEST_F(TokenPopupTest, TheMetaGamesAwardShowsTheProductsPopupAndGoesOnAfterBack)
{
    PlatformLib::PPtr<cMEKAwardBuyInTokenProcess> award(new cMEKAwardBuyInTokenProcess());
    ASSERT_TRUE(zzgui::untilPopupShown(*m_Driver, *m_Layer));
    AwardPopup* popup = Award();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetShown(), award->GetAwardBox());
    EXPECT_EQ(Ascii(popup->GetTitleKey()), "BEAT_OWN_RECORD_REWARD_DESC");
    EXPECT_EQ(award->GetStep(), cMEKAwardBuyInTokenProcess::StepAwardAnswer);
    // With Back enabled, Back answers as Collect does: the award goes on
    // to grant the tokens.
    popup->m_BackEnabled = true;
    EXPECT_TRUE(m_Driver->sendButton(GUI::GUI_BUTTON_BACK));
    EXPECT_TRUE(FramesUntil([&] { return award->GetStep() != cMEKAwardBuyInTokenProcess::StepAwardAnswer; }));
    popup->m_BackEnabled = false;
    EXPECT_GT(award->GetStep(), cMEKAwardBuyInTokenProcess::StepAwardAnswer);
    EXPECT_FALSE(award->HasError());
    award->Cancel();
    EXPECT_TRUE(FramesUntil([&] { return award->IsEnded(); }));
}

} // namespace mekboostertest

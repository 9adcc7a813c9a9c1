// The booster purchase popup on the program's own movie and binding, with
// scripted boosters and purchases and the store's price lookup answered
// from its cache (or not at all): the pack's texts by kind, the price
// caption, the purchase's outcomes quiet and not quiet, Back with and
// without "BackEnabled" and the buy-in token's question, and the price
// button's text limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GUI/GraphicsLib.h"
#include "Process/Store/GetPriceOfSKUProcess.h"
#include "_linux/PhoneStore.h"
#include "support/callrecord.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/Screens/MEK/MEKBuyBoosterPopupScreen.h"
#include "TOV_GUI/Screens/MEK/MEKUseBoosterConfirmScreen.h"
#include "mekboosterpopupkit.h"
#include "support/testsupport.h"

namespace mekboostertest {

using BuyPopup = cMEKBuyBoosterPopupScreen;

// Counts the recorded calls whose text begins with the prefix: rfind with start 0 can match at
// position 0 and nowhere else, so a text that holds the prefix further on adds nothing. Calls from
// earlier steps count too, so a test that expects an exact number clears the records first.
int Recorded(const std::string& prefix)
{
    int count = 0;
    const Qv::DynamicArray<Qv::String> calls = zztest::recordedCalls();
    for (int i = 0; i < calls.getCount(); ++i)
        count += Ascii(calls[i]).rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

Qv::Ucs2 Text(const char* ascii)
{
    Qv::Ucs2 text;
    text.set(ascii, Qv::s32(std::string(ascii).size()));
    return text;
}

// Adds the purchase popup's own instance to the shared fixture. m_Booster holds the instance of
// the latest opening beyond the popup's end, so that tests can read its result and its purchase
// process afterwards.
class BuyBoosterPopupTest : public BoosterPopupTest {
protected:
    // Replaces m_Booster with a fresh instance, so the result and process of an earlier opening
    // have to be read before the next call.
    bool OpenBooster(int index, bool quiet)
    {
        m_Booster = new cMEKBuyBoosterMBoxInstance(index, quiet);
        return Open(m_Booster.Get());
    }
    // Finds the screen by its name, whether or not it is the one showing. Tests rely on this after
    // the popup has ended, to see what it let go of, and while another popup holds the layer.
    BuyPopup* Popup() const { return Screen<BuyPopup>("PurchaseBoosterScreen"); }
    void Cache(const char* product, const char* price)
    {
        // The amount is fixed at 2.99 and EUR while the shown text is the caller's, so a test can
        // tell the caption from the numbers that reach the purchase.
        cQPGetPriceOfSKUProcess::AddToCachedSKUs(Qv::PureString(product), 2.99f, Qv::PureString("EUR"), Text(price),
                                                 0.0f, Qv::PureString(), Qv::PureUcs2());
    }
    // Runs at most 60 frames and stops at the first result. Exactly one result counts as success:
    // none after 60 frames fails, and so do two arriving in the same frame.
    bool UntilPriceShown()
    {
        for (int i = 0; i < 60 && Popup()->GetPriceResultsShown() == 0; ++i)
            Frames(1);
        return Popup()->GetPriceResultsShown() == 1;
    }
    // The question box on channel 1, answered with its button (0 yes, 1 no).
    cGUIMsgBoxInstance* Question() const { return cGUIMsgBoxHandler::Get()->GetChannel(1)->GetShownInstance(); }
    // The button goes into m_Result before the close, so the answer is in place when the box ends;
    // the 30 frames then let the popup react. A missing box ends this helper but not the calling
    // test, because ASSERT_NE returns from its own function.
    void Answer(int button)
    {
        cGUIMsgBoxInstance* box = Question();
        ASSERT_NE(box, nullptr);
        box->m_Result = Qv::s8(button);
        cGUIMsgBoxHandler::Get()->CloseMsgBox(box);
        Frames(30);
    }

    PlatformLib::PPtr<cMEKBuyBoosterMBoxInstance> m_Booster;
};

// Checks the bare instance without a driver or layer. Its priority 10 stands below the continue
// offer's 20, and that lower number is what lets a purchase pre-empt the offer.
TEST(BuyBoosterInstance, AsksForItsScreenAmongTheFollowUps)
{
    PlatformLib::PPtr<cMEKBuyBoosterMBoxInstance> instance(new cMEKBuyBoosterMBoxInstance(2, true));
    EXPECT_EQ(instance->m_ScreenName, Qv::PureString("PurchaseBoosterScreen"));
    EXPECT_EQ(instance->m_ActivationValue, 128);
    EXPECT_EQ(instance->m_Priority, 10);
    EXPECT_EQ(instance->m_Quiet, 1);
    EXPECT_EQ(instance->m_BoosterIndex, 2);
    EXPECT_EQ(instance->GetBuyBoosterProcess(), nullptr);
}

TEST_F(BuyBoosterPopupTest, ThePackKindNamesTheTextsAndOnlyASoldPackAsksForAPrice)
{
    const struct {
        int index;
        // Product, amount and kind of the scripted pack. Kind 2 leads to the SPECIAL keys, 1 to
        // VIP and 0 to NORMAL, and the amount is the number text: Pack("zz.buyin5", 5, 2) shows
        // "Special tokens" and "5".
        sMEKBoosterSKU pack;
        const char* name;
        const char* desc;
        const char* nameText;
        const char* num;
        const char* icon;
        bool lookup;
    } cases[] = {
        {0, Pack("zz.buyin5", 5, 2), "BUYIN_SPECIAL_NAME", "BUYIN_SPECIAL_DESC", "Special tokens", "5", "buyin", true},
        {0, Pack("zz.buyin5", 5, 1), "BUYIN_VIP_NAME", "BUYIN_VIP_DESC", "VIP tokens", "5", "buyin", true},
        // Every booster's pack goes by the buy-in's keys.
        {1, Pack("zz.buyin50", 50, 0), "BUYIN_NORMAL_NAME", "BUYIN_NORMAL_DESC", "Tokens", "50", "buyin50", true},
        // Nothing to sell: the normal kind whatever the pack says, no price.
        {1, Pack("zz.buyin50", 0, 2), "BUYIN_NORMAL_NAME", "BUYIN_NORMAL_DESC", "Tokens", "0", "buyin50", false},
        {2, Pack("", 3, 1), "BUYIN_NORMAL_NAME", "BUYIN_NORMAL_DESC", "Tokens", "3", "SpeedUp", false},
    };
    for (const auto& c : cases) {
        // The number is part of the trace because three cases share the name BUYIN_NORMAL_NAME.
        SCOPED_TRACE(c.name + std::string(" ") + c.num);
        TheWorld().packs[c.index] = c.pack;
        ASSERT_TRUE(OpenBooster(c.index, false));
        BuyPopup* popup = Popup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->GetInstance(), m_Booster.Get());
        EXPECT_EQ(Ascii(popup->GetNameKey()), c.name);
        EXPECT_EQ(Ascii(popup->GetDescKey()), c.desc);
        EXPECT_EQ(asciiOf(popup->GetNameText()), c.nameText);
        EXPECT_EQ(asciiOf(popup->GetNumText()), c.num);
        EXPECT_EQ(asciiOf(popup->GetPurchaseCaption()), "Buy");
        EXPECT_EQ(FileOf(popup->GetIconName()), std::string("gui_booster_icon_") + c.icon + ".qvt");
        EXPECT_EQ(popup->GetPriceLookup() != nullptr, c.lookup);
        // The program preloads the pictures of its own boosters.
        if (c.index < 2) {
            EXPECT_NE(GUI::gGUI.GetGraphicsLib().GetPreloadedTextureByName(popup->GetIconName()), nullptr);
        }
        // The screen object outlives its showing, so the pointer stays usable and the checks below
        // see the state left behind. Ending the popup also clears the layer for the next case.
        zzgui::endAllBoxes(*m_Driver);
        EXPECT_EQ(popup->GetPriceLookup(), nullptr) << "dropped with the showing";
        EXPECT_EQ(popup->GetBoosterIndex(), -1);
    }
}

TEST_F(BuyBoosterPopupTest, ABoosterWithoutCodeClosesAtOnce)
{
    m_Booster = new cMEKBuyBoosterMBoxInstance(3, false);
    m_Instance = m_Booster.Get();
    // Opened through the handler directly, since this popup is expected to end by itself and not
    // to stand open. Its result 6 is the one that Back and a cancelled purchase give as well.
    cGUIMsgBoxHandler::Get()->OpenMsgBox(m_Booster.Get(), 0);
    ASSERT_TRUE(UntilEnded());
    EXPECT_EQ(m_Booster->m_Result, 6);
    EXPECT_EQ(TheWorld().purchases, 0);
}

TEST_F(BuyBoosterPopupTest, TheLookedUpPriceIsTheCaptionThePurchasesPriceAndTheCancelEventsProduct)
{
    // The cache is filled before the popup opens so that its lookup finds an answer there. The
    // records are cleared so that the single cancel event counted below can come from this popup
    // alone.
    Cache("zz.buyin5", "2,99 E");
    zztest::clearRecordedCalls();
    ASSERT_TRUE(OpenBooster(0, false));
    ASSERT_TRUE(UntilPriceShown());
    BuyPopup* popup = Popup();
    EXPECT_EQ(asciiOf(popup->GetPurchaseCaption()), "2,99 E");
    EXPECT_EQ(Ascii(popup->GetProductId()), "zz.buyin5");

    // Back without "BackEnabled": the popup stays, the event still fires.
    popup->m_BackEnabled = false;
    Press(popup, BuyPopup::IdBack);
    Frames(30);
    EXPECT_TRUE(IsOpen());
    EXPECT_EQ(Question(), nullptr);
    EXPECT_EQ(Recorded("cPurchaseIAPCancelEvent zz.buyin5 0 0 1"), 1);

    Press(popup, BuyPopup::IdPurchase);
    ASSERT_EQ(TheWorld().purchases, 1);
    EXPECT_EQ(Ascii(TheWorld().purchase->code), "buyin");
    // Price and currency come from the cache entry and not from the caption: the text reads "2,99
    // E", the purchase gets 2.99 and "EUR".
    EXPECT_FLOAT_EQ(TheWorld().purchase->price, 2.99f);
    EXPECT_EQ(Ascii(TheWorld().purchase->currency), "EUR");
    EXPECT_FALSE(TheWorld().purchase->quiet);
    EXPECT_EQ(m_Booster->GetBuyBoosterProcess(), TheWorld().purchase.Get());
    // A second press while it runs buys nothing more.
    Press(popup, BuyPopup::IdPurchase);
    EXPECT_EQ(TheWorld().purchases, 1);
}

TEST_F(BuyBoosterPopupTest, ANotQuietPurchaseClosesOnItsOutcome)
{
    enum Outcome { Success, Cancel, Error };
    const struct {
        Outcome outcome;
        int result; // -1: stays open
    } cases[] = {{Success, 0}, {Cancel, 6}, {Error, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        ASSERT_TRUE(OpenBooster(1, false));
        Press(Popup(), BuyPopup::IdPurchase);
        ASSERT_NE(TheWorld().purchase, nullptr);
        // Ten frames without an outcome show that the press alone does not end a popup that is not
        // quiet, unlike the quiet one in the next test.
        Frames(10);
        EXPECT_TRUE(IsOpen()) << "open while the purchase runs";
        if (c.outcome == Success)
            TheWorld().purchase->Succeed();
        else if (c.outcome == Cancel)
            TheWorld().purchase->Cancel();
        else
            TheWorld().purchase->Fail();
        // A popup that should stay gives no event to wait for, so 60 frames have to pass with it
        // still open. It is then ended by hand, as the failed purchase leaves it standing.
        if (c.result < 0) {
            Frames(60);
            EXPECT_TRUE(IsOpen());
            zzgui::endAllBoxes(*m_Driver);
        } else {
            ASSERT_TRUE(UntilEnded());
            EXPECT_EQ(m_Booster->m_Result, c.result);
        }
    }
}

// With a quiet instance the result 0 means that the purchase was started, not that it succeeded:
// the process has no outcome yet when the popup is gone. Its owner follows it through the
// instance's process.
TEST_F(BuyBoosterPopupTest, AQuietPurchaseClosesAtOnceAndRunsOn)
{
    ASSERT_TRUE(OpenBooster(0, true));
    Press(Popup(), BuyPopup::IdPurchase);
    ASSERT_TRUE(UntilEnded());
    EXPECT_EQ(m_Booster->m_Result, 0);
    ASSERT_NE(TheWorld().purchase, nullptr);
    EXPECT_TRUE(TheWorld().purchase->quiet);
    EXPECT_FALSE(TheWorld().purchase->IsEnded());
    EXPECT_EQ(m_Booster->GetBuyBoosterProcess(), TheWorld().purchase.Get());
    EXPECT_EQ(Popup()->GetInstance(), nullptr);
}

TEST_F(BuyBoosterPopupTest, PurchaseWaitsForTheLookupAndGoesWithoutAPriceWhenItFails)
{
    // No cached price and a store that does not answer: presses wait.
    PhoneStore::Store::Get().SetAnswerRequests(false);
    ASSERT_TRUE(OpenBooster(0, false));
    ASSERT_NE(Popup()->GetPriceLookup(), nullptr);
    Frames(30);
    Press(Popup(), BuyPopup::IdPurchase);
    EXPECT_EQ(TheWorld().purchases, 0);
    // This popup still has its unanswered lookup, so it is ended before the store's switch goes
    // back; the next opening then starts a lookup of its own and fails for being offline, not for
    // a silent store.
    zzgui::endAllBoxes(*m_Driver);
    PhoneStore::Store::Get().SetAnswerRequests(true);

    // Offline the lookup fails: it is dropped, "BUY" stays and the
    // purchase goes without a price.
    cQPiOSGetPriceOfSKUProcess::SetOnlineCheck([] { return false; });
    ASSERT_TRUE(OpenBooster(0, false));
    Frames(10);
    EXPECT_EQ(Popup()->GetPriceLookup(), nullptr) << "a failed lookup is dropped";
    EXPECT_EQ(Popup()->GetPriceResultsShown(), 0);
    EXPECT_EQ(asciiOf(Popup()->GetPurchaseCaption()), "Buy");
    // The same press that had no effect under a pending lookup now buys, because no lookup is left
    // to wait for.
    Press(Popup(), BuyPopup::IdPurchase);
    ASSERT_EQ(TheWorld().purchases, 1);
    EXPECT_EQ(TheWorld().purchase->price, 0.0f);
    EXPECT_TRUE(TheWorld().purchase->currency.isEmpty());
}

// Booster 1 closes on Back with 6 straight away. Booster 0, the buy-in token, puts a question in
// between, and a yes ends with the same 6.
TEST_F(BuyBoosterPopupTest, BackWithBackEnabledAsksOnlyForTheBuyInToken)
{
    // The program's binding enables Back.
    ASSERT_TRUE(OpenBooster(1, false));
    EXPECT_TRUE(Popup()->IsBackEnabled());
    Press(Popup(), BuyPopup::IdBack);
    ASSERT_TRUE(UntilEnded());
    EXPECT_EQ(m_Booster->m_Result, 6);
    EXPECT_EQ(Question(), nullptr);

    ASSERT_TRUE(OpenBooster(0, false));
    Press(Popup(), BuyPopup::IdBack);
    Frames(30);
    ASSERT_NE(Question(), nullptr);
    EXPECT_EQ(asciiOf(Question()->m_Text), "Sure?");
    // A second Back while it asks asks nothing more.
    Press(Popup(), BuyPopup::IdBack);
    Frames(5);
    // The question being shown is not part of the queue, so a count of 0 means that the second
    // press added no further box.
    EXPECT_EQ(cGUIMsgBoxHandler::Get()->GetChannel(1)->GetQueue().getCount(), 0);
    Answer(1); // "GUI_NO"
    EXPECT_TRUE(IsOpen());
    Press(Popup(), BuyPopup::IdBack);
    Frames(30);
    Answer(0); // "GUI_YES"
    ASSERT_TRUE(UntilEnded());
    EXPECT_EQ(m_Booster->m_Result, 6);
}

// The purchase is started before Back is pressed, so the popup has a running purchase and an open
// question at once, and the purchase wins.
TEST_F(BuyBoosterPopupTest, AYesAfterThePopupHasGoneClosesNothing)
{
    ASSERT_TRUE(OpenBooster(0, false));
    Press(Popup(), BuyPopup::IdPurchase);
    Press(Popup(), BuyPopup::IdBack);
    Frames(30);
    ASSERT_NE(Question(), nullptr);
    // The purchase ends the popup while the question is up; another popup
    // takes the layer.
    TheWorld().purchase->Succeed();
    ASSERT_TRUE(UntilEnded());
    EXPECT_EQ(m_Booster->m_Result, 0);
    PlatformLib::PPtr<cMEKUseBoosterMBoxInstance> other(new cMEKUseBoosterMBoxInstance(1));
    ASSERT_TRUE(Open(other.Get()));
    // The question went with its popup; a late yes still closes nothing.
    for (int i = 0; i < 120 && Question(); ++i)
        Frames(1);
    EXPECT_EQ(Question(), nullptr);
    // Called on the handler directly with no box, as a late answer. The result must stay at the
    // purchase's 0 and not turn into Back's 6, and the popup now on the layer must not be closed
    // in its place.
    Popup()->OnBackYes(nullptr);
    Frames(30);
    EXPECT_TRUE(IsOpen()) << "the other popup stays";
    EXPECT_EQ(m_Booster->m_Result, 0);
}

// The limit is 32 units, and a surrogate pair is never split. 40 plain units are cut to 32. With
// 31 plain units and a pair, a cut at 32 would keep half the pair, so 31 remain; 30 and a pair
// make exactly 32 and fit.
TEST(BuyBoosterPopupButton, ThePriceTextIsCutAtAWholeCharacter)
{
    cMEKBuyBoosterPopupButton button;
    EXPECT_EQ(button.GetBoosterIndex(), -1);
    const struct {
        int plain;
        bool pair; // a surrogate pair after the plain units
        int kept;
    } cases[] = {{10, false, 10}, {40, false, 32}, {31, true, 31}, {30, true, 32}};
    for (const auto& c : cases) {
        // Room for the longest case, 40 units; a longer case needs a larger array.
        Qv::u16 units[64];
        int n = 0;
        for (int i = 0; i < c.plain; ++i)
            units[n++] = Qv::u16('0' + i % 10);
        if (c.pair) {
            units[n++] = 0xD83D;
            units[n++] = 0xDE00;
        }
        button.SetCaptionText(Qv::PureUcs2(units, n));
        EXPECT_EQ(button.GetPriceText().length(), c.kept) << c.plain << (c.pair ? " + pair" : "");
    }
}

} // namespace mekboostertest

namespace mekboostertest {

// Ties two data files together: a pack id added to the booster configuration also needs a product
// with a price above zero in the store's sample list, or this test fails with that id.
TEST(BoosterSampleProducts, ThePhoneStoreSellsEveryBoosterPackOfTheSampleConfiguration)
{
    const std::string root = std::string(ZZ_GUI_SOURCE_DIR) + "../../";
    const std::vector<PhoneStore::Product> products = PhoneStore::Store::ParseProducts(
        zztest::readFile(root + "data/store/sample_products.cfg"), "sample_products.cfg");
    const std::string boosters = zztest::readFile(root + "data/gameconfig/mek_booster_sku_config.cfg");
    int packs = 0;
    for (size_t at = boosters.find("ID = "); at != std::string::npos; at = boosters.find("ID = ", at + 1)) {
        // The id starts after the five characters of "ID = " and runs to the next space or
        // newline. If neither follows, the count becomes huge and substr stops at the end of the
        // text.
        const std::string id = boosters.substr(at + 5, boosters.find_first_of(" \n", at + 5) - at - 5);
        const bool sold = std::any_of(products.begin(), products.end(),
                                      [&](const PhoneStore::Product& p) { return p.id == id && p.price > 0.0f; });
        EXPECT_TRUE(sold) << id;
        ++packs;
    }
    // Without a lower bound the test would pass on an empty or differently formatted file, since
    // the loop would find no pack to check.
    EXPECT_GE(packs, 3);
}

} // namespace mekboostertest

// The social-account link warning as a real booster purchase meets it: the
// purchase of a player without a linked account waits on the program's
// popup, Continue (the checkbox left alone) answers 6 and the purchase goes
// on to the store; with the player's "do not show again" setting no popup
// stands in the way.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/MEK/MEKBuyBoosterProcess.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/Store/AppStoreHandler.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "support/callrecord.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/FacebookLinkWarning.h"
#include "TOV_GUI/Screens/MEK/MEKFacebookLinkWarningPopupScreen.h"
#include "applet.h"
#include "producttestkit.h"
#include "src/Process/MEK/metagame_support.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/offerpopups.h"
#include "support/online/fakeonlineservices.h"
#include "user_profile.h"

namespace linkwarntest {
// The warning's own tests' packages: the program's GUI, the warning's movie
// and the program's binding of it on a popup layer (linkwarn_menu.cfg).
zzgui::GuiPackages& WarningPackages();
} // namespace linkwarntest

namespace linkwarnpurchasetest {

using Warning = cMEKFacebookLinkWarningPopupScreen;
using Buy = cMEKBuyBoosterProcess;

// One booster with one pack the store sells.
const char* const kSKUs = "Boosters = [ { Code = buyin SKUs = [ { ID = buyin5 SetSize = 5 } ] } ]\n";

size_t CallsOf(const char* name)
{
    size_t count = 0;
    for (const Qv::String& call : zztest::recordedCalls()) {
        const std::string text(call.chars(), size_t(call.length()));
        count += text.rfind(name, 0) == 0 ? 1 : 0;
    }
    return count;
}

class LinkWarningPurchaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        userProfile.m_Facebook.socialLinkWarningSeen = 0;
        gApplet.SetTVDevice(false);
        cFacebookHandler::Get()->ResetForTest();
        // Signed in with internet: the purchase goes straight to its warning.
        gQANGameServer.m_State = 4;
        m_Online.SetInternet(true);
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(linkwarntest::WarningPackages());
        m_Layer = zzgui::startPopupMenu(*m_Driver, "linkwarn_menu.cfg");
        ASSERT_NE(m_Layer, nullptr);
        m_Driver->frames(2);
        // A booster handler left by an earlier test ends first: the fresh one
        // reads this test's packs.
        EndBoosterHandler();
        delete cKOROnlineConfig::GetIfCreated();
        cKOROnlineConfig::Get();
        cMEKBoosterHandler::Get();
        metagametest::Deliver(metagametest::Package({{"mek_booster_sku_config.cfg", kSKUs}}));
        ASSERT_EQ(cMEKBoosterHandler::Get()->GetSKU(Qv::PureString("buyin"), -1).m_PackSize, 5);
        zztest::clearRecordedCalls();
    }
    void TearDown() override
    {
        if (m_Buy && !m_Buy->IsEnded() && m_Driver) {
            m_Buy->Cancel();
            for (int i = 0; i < 120 && !m_Buy->IsEnded(); ++i)
                m_Driver->frame();
        }
        m_Buy = nullptr;
        if (m_Driver)
            zzgui::endAllBoxes(*m_Driver);
        if (m_Driver)
            EndBoosterHandler();
        m_Driver.reset();
        delete cKOROnlineConfig::GetIfCreated();
        iOSAppStoreHandler::Get()->ResetForTest();
        cFacebookHandler::Get()->ResetForTest();
        gQANGameServer.m_State = 0;
        userProfile.m_Facebook.socialLinkWarningSeen = 0;
    }
    void EndBoosterHandler()
    {
        if (PlatformLib::PPtr<PlatformLib::Process> handler{cMEKBoosterHandler::GetIfCreated()}) {
            handler->Shutdown();
            for (int i = 0; i < 60 && !handler->IsEnded(); ++i)
                m_Driver->frame();
        }
    }
    // Starts the purchase and runs frames until it asks the store (true) or
    // ends or a second passes; whether a popup showed on the way.
    bool StartAndRunToStore(bool& popupShown)
    {
        m_Buy = new Buy(Qv::PureString("buyin"), 0, 0.99f, Qv::String("USD"), false);
        popupShown = false;
        for (int i = 0; i < 60; ++i) {
            m_Driver->frame();
            popupShown = popupShown || m_Layer->GetState() != cGUIPopupScreenLayer::StateIdle;
            if (m_Buy->GetStep() == Buy::StepStoreResult || m_Buy->IsEnded())
                break;
        }
        return m_Buy->GetStep() == Buy::StepStoreResult;
    }
    Warning* Screen() const
    {
        GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString(cMEKFacebookLinkWarningMBoxInstance::ScreenName));
        return screen ? dynamic_cast<Warning*>(screen->GetHandler()) : nullptr;
    }

    zztest::FakeOnlineServices m_Online;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cGUIPopupScreenLayer* m_Layer = nullptr;
    PlatformLib::PPtr<Buy> m_Buy;
};

} // namespace linkwarnpurchasetest

using namespace linkwarnpurchasetest;

TEST_F(LinkWarningPurchaseTest, AnUnlinkedPurchaseWaitsOnThePopupAndContinueLetsItReachTheStore)
{
    m_Buy = new Buy(Qv::PureString("buyin"), 0, 0.99f, Qv::String("USD"), false);
    ASSERT_TRUE(zzgui::untilPopupShown(*m_Driver, *m_Layer));
    PlatformLib::PPtr<cMEKFacebookLinkWarningMBoxInstance> box(
        dynamic_cast<cMEKFacebookLinkWarningMBoxInstance*>(m_Layer->GetShownInstance()));
    ASSERT_NE(box.Get(), nullptr) << "the purchase's own warning box is the one shown";
    ASSERT_NE(Screen(), nullptr);
    // The purchase holds while the warning stands.
    m_Driver->frames(20);
    EXPECT_EQ(m_Buy->GetStep(), Buy::StepLinkWarning);
    EXPECT_FALSE(m_Buy->IsEnded());
    EXPECT_EQ(CallsOf("cIAPPurchase"), 0u);

    Screen()->GetComponentGroup()->OnComponentEvent(0, Warning::IdContinue);
    bool reachedStore = false;
    for (int i = 0; i < 120 && !m_Buy->IsEnded(); ++i) {
        m_Driver->frame();
        reachedStore = reachedStore || m_Buy->GetStep() == Buy::StepStoreResult;
    }
    EXPECT_EQ(box->m_Result, 6);
    EXPECT_TRUE(reachedStore);
    // This machine's store refuses payments: the purchase ends with the
    // store's answer, not at the warning.
    ASSERT_TRUE(m_Buy->IsEnded());
    EXPECT_EQ(CallsOf("cIAPPurchaseFailedEvent"), 1u);
    EXPECT_EQ(CallsOf("cMEKFacebookLinkWarningMBoxInstance"), 1u);
    EXPECT_EQ(userProfile.m_Facebook.socialLinkWarningSeen, 0);
    // The popup goes once its way out has run.
    for (int i = 0; i < 120 && m_Layer->GetState() != cGUIPopupScreenLayer::StateIdle; ++i)
        m_Driver->frame();
    EXPECT_EQ(m_Layer->GetState(), cGUIPopupScreenLayer::StateIdle);
}

TEST_F(LinkWarningPurchaseTest, WithTheSettingOnOrALinkedAccountThePurchaseGoesStraightToTheStore)
{
    struct Case {
        const char* name;
        bool seen;
        bool linked;
    } cases[] = {{"do not show again", true, false}, {"linked account", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zztest::clearRecordedCalls();
        userProfile.m_Facebook.socialLinkWarningSeen = c.seen ? 1 : 0;
        cFacebookHandler::Get()->SetLoginForTest(Qv::PureString(c.linked ? "fb42" : ""), Qv::PureString(""),
                                                 Qv::PureString(""));
        bool popupShown = true;
        EXPECT_TRUE(StartAndRunToStore(popupShown));
        EXPECT_FALSE(popupShown);
        EXPECT_EQ(CallsOf("cMEKFacebookLinkWarningMBoxInstance"), 0u);
        for (int i = 0; i < 120 && !m_Buy->IsEnded(); ++i)
            m_Driver->frame();
        EXPECT_TRUE(m_Buy->IsEnded());
        m_Buy = nullptr;
    }
}

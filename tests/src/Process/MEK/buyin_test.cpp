// The buy-in of an extra ball against our game server, the continue popup
// scripted: who is offered one, the token spent with one add of -1 that the
// server refuses below 0, the popup's other answers and the ends without an
// extra ball.
#include <gtest/gtest.h>

#include "BuyInHandler.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKAwardBuyInTokenProcess.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/MEK/MEKBuyInProcess.h"
#include "Process/PlatformLib/Net/GameServerProfileRequest.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Standins/Screens/KORBuyInMBoxInstance.h"
#include "Standins/StandinCalls.h"
#include "metagame_support.h"
#include "net.h"
#include "src/Process/QanGameServer/signedinfixture.h"

namespace buyintest {

class BuyIn : public accounttest::SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        delete cKOROnlineConfig::GetIfCreated();
        cKOROnlineConfig::Get();
        cMEKBoosterHandler::Get();
        m_Online.SetInternet(true);
        Standins::clearRecordedCalls();
    }
    void TearDown() override
    {
        cKORBuyInMBoxInstance::s_Script = cKORBuyInMBoxInstance::sScript();
        m_Online.SetInternet(false);
        m_Online.SetState(0);
        net.Init();
        net.Update();
        gQANGameServer.SetRestrictedUser(false);
        metagametest::EndProcess(cMEKBoosterHandler::GetIfCreated());
        delete cKOROnlineConfig::GetIfCreated();
        SignedInFixture::TearDown();
    }
    // Signed in on our server, as the online-state facade sees it too.
    bool GoOnline()
    {
        if (!SignIn())
            return false;
        m_Online.m_UserID = 77;
        m_Online.SetInternet(true);
        m_Online.SetState(4);
        net.Init();
        net.Update();
        return net.IsUserOnline();
    }
    long long Tokens()
    {
        PlatformLib::PPtr<PlatformLib::GameServerProfileRequest> request(
            new PlatformLib::GameServerProfileRequest(Qv::PureString("test")));
        request->CreateIntOperation(Qv::PureString("BOOSTER_buyin"), PlatformLib::eUserProfileOperation_Read, 0, 0, 0,
                                    PlatformLib::eUserProfileOverflowHandling_None, false);
        EXPECT_TRUE(StepUntil([&] { return request->IsEnded(); }));
        auto* item = static_cast<PlatformLib::ProfileRequestItemInt*>(
            request->GetProperty(Qv::PureString("BOOSTER_buyin"), false));
        return item ? item->GetNewValue() : -999;
    }
    void Credit(int tokens)
    {
        PlatformLib::PPtr<cMEKAwardBuyInTokenProcess> credit(new cMEKAwardBuyInTokenProcess(tokens));
        ASSERT_TRUE(StepUntil([&] { return credit->IsEnded(); }));
        ASSERT_FALSE(credit->HasError());
    }
    // An offer answered with the choice; whether it gave the extra ball.
    bool Offer(Qv::s8 choice, bool accepted = true)
    {
        cKORBuyInMBoxInstance::s_Script.choice = choice;
        cKORBuyInMBoxInstance::s_Script.accepted = accepted;
        BuyInHandlerImpl handler;
        handler.OnGameStarted(0, false);
        EXPECT_TRUE(handler.Enabled());
        handler.StartPurchase();
        EXPECT_FALSE(handler.Enabled());
        EXPECT_TRUE(StepUntil([&] { return handler.IsPurchaseFinished(); }))
            << (handler.GetProcess() ? static_cast<cMEKBuyInProcess*>(handler.GetProcess())->GetStep() : -1) << " "
            << int(handler.GetProcess() ? int(handler.GetProcess()->GetState()) : -1);
        // A second game end in the same game is offered nothing.
        handler.StartPurchase();
        EXPECT_TRUE(handler.IsPurchaseFinished());
        return handler.IsExtraBallPurchased();
    }
};

TEST_F(BuyIn, OnlySingleOnlineGamesOfAnUnrestrictedUserAreOffered)
{
    struct Case {
        int gameType;
        bool offline;
        bool enabled;
    };
    BuyInHandlerImpl handler;
    for (const Case& c : {Case{0, false, true}, Case{0, true, false}, Case{2, false, false}, Case{-1, false, false}}) {
        handler.OnGameStarted(c.gameType, c.offline);
        EXPECT_EQ(handler.Enabled(), c.enabled) << c.gameType << " " << c.offline;
        handler.StartPurchase();
        EXPECT_TRUE(handler.IsPurchaseFinished() || c.enabled);
    }
    // A restricted user's offer finishes at once without an extra ball.
    gQANGameServer.SetRestrictedUser(true);
    handler.OnGameStarted(0, false);
    handler.StartPurchase();
    EXPECT_EQ(handler.GetProcess(), nullptr);
    EXPECT_TRUE(handler.IsPurchaseFinished());
    EXPECT_FALSE(handler.IsExtraBallPurchased());
}

TEST_F(BuyIn, SpendingTheLastTokenGivesTheExtraBall)
{
    ASSERT_TRUE(GoOnline());
    Credit(1);
    EXPECT_TRUE(Offer(cMEKBuyInProcess::ChoiceToken));
    EXPECT_EQ(Tokens(), 0);
    EXPECT_EQ(cMEKBoosterHandler::Get()->GetBoosterNum(0), 0);
    EXPECT_TRUE(m_ShownBoxes.empty() || Current().text.find("QGS_SIGNIN_ERROR") == std::string::npos);
}

TEST_F(BuyIn, AServerRefusingTheSpendEndsWithTheSignInErrorAndNoBall)
{
    ASSERT_TRUE(GoOnline());
    Credit(1);
    // The server answers the spend with an error.
    m_TestServer->addFault({0, -1, 'T', 1, {GameServerTool::FaultAction::Kind::FinalResult, 5}, 1});
    EXPECT_FALSE(Offer(cMEKBuyInProcess::ChoiceToken));
    ASSERT_TRUE(StepUntil([&] { return IsBoxShown(); }));
    EXPECT_EQ(Current().buttons, (std::vector<std::string>{"MBOK"}));
}

TEST_F(BuyIn, ThePopupsOtherAnswersNeedNoServerOperation)
{
    ASSERT_TRUE(GoOnline());
    Credit(2);
    struct Case {
        Qv::s8 choice;
        bool accepted;
        bool ball;
    };
    // Declining, the popup's own free continue, the advertisement (none
    // exists) and an unknown choice.
    for (const Case& c : {Case{5, false, false}, Case{cMEKBuyInProcess::ChoiceFree, true, true},
                          Case{cMEKBuyInProcess::ChoiceAd, true, false}, Case{3, true, false}})
        EXPECT_EQ(Offer(c.choice, c.accepted), c.ball) << int(c.choice);
    EXPECT_EQ(Tokens(), 2);
}

TEST_F(BuyIn, WithoutInternetTheOfferEndsAtOnceWithoutABall)
{
    m_Online.SetInternet(false);
    cKORBuyInMBoxInstance::s_Script.choice = cMEKBuyInProcess::ChoiceFree;
    EXPECT_FALSE(Offer(cMEKBuyInProcess::ChoiceFree));
    EXPECT_FALSE(IsBoxShown());
}

} // namespace buyintest

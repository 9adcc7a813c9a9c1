// The buy-in of an extra ball against our game server, the continue popup
// scripted: who is offered one, the token spent with one add of -1 that the
// server refuses below 0, the popup's other answers and the ends without an
// extra ball.
#include <gtest/gtest.h>

#include "Game/BuyInHandler.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/WYN.h"
#include "Events/Vocabulary/TableEventSource.h"
#include "Events/Vocabulary/TableEvents.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKAwardBuyInTokenProcess.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/MEK/MEKBuyInProcess.h"
#include "Process/MEK/MEKCommitBoosterProcess.h"
#include "Process/PlatformLib/Net/GameServerProfileRequest.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Game/TOVGame.h"
#include "support/callrecord.h"
#include "TOV_GUI/Screens/KORBuyInMBoxInstance.h"
#include "metagame_support.h"
#include "net.h"
#include "play_table.h"
#include "src/Process/QanGameServer/signedinfixture.h"
#include "support/logic/logicinterface.h"
#include "support/table/sampleflow.h"
#include "support/testsupport.h"
#include "table_flow.h"

namespace buyintest {

// The box fixture's text of "QGS_SIGNIN_ERROR".
const std::string kSignInErrorText = "No sign-in";

// The tokens the program's event source reads: the booster handler's.
class BoosterTokenSource : public cTableEventSource {
public:
    int GetBuyInTokens() const override { return cMEKBoosterHandler::Get()->GetBoosterNum(0); }
};

// The "TokensLeft" of every event of one class.
template<class Event>
struct HeardTokens {
    HeardTokens()
    {
        Event::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qv::Delegate<void(cObjectPtr)>::create<&HeardTokens::On>(this));
    }
    ~HeardTokens() { Event::s_ClassRTI.GetEvent().UnregisterEventHandler(this); }
    HeardTokens(const HeardTokens&) = delete;
    HeardTokens& operator=(const HeardTokens&) = delete;
    void On(cObjectPtr object) { tokensLeft.push_back(object.Cast<Event>()->m_TokensLeft); }
    std::vector<int> tokensLeft;
};

class BuyIn : public accounttest::SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        delete cKOROnlineConfig::GetIfCreated();
        // A booster handler that outlived an earlier test listens to the
        // configuration just replaced, and would never hear this test's.
        metagametest::EndProcess(cMEKBoosterHandler::GetIfCreated());
        cKOROnlineConfig::Get();
        cMEKBoosterHandler::Get();
        m_Online.SetInternet(true);
        zztest::clearRecordedCalls();
        m_SourceWasInstalled = cTableEventSource::IsInstalled();
        if (!m_SourceWasInstalled)
            cTableEventSource::Install(&m_Source);
    }
    void TearDown() override
    {
        if (!m_SourceWasInstalled)
            cTableEventSource::Install(nullptr);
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

    BoosterTokenSource m_Source;
    bool m_SourceWasInstalled = false;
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
        // The offer's process ends with its case: left running, it would
        // outlive the test and make a booster handler of its own.
        metagametest::EndProcess(handler.GetProcess());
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
    HeardTokens<cZoruzozExtraBallPurchasedEvent> purchases;
    EXPECT_TRUE(Offer(cMEKBuyInProcess::ChoiceToken));
    EXPECT_EQ(purchases.tokensLeft, std::vector<int>{0});
    EXPECT_EQ(Tokens(), 0);
    EXPECT_EQ(cMEKBoosterHandler::Get()->GetBoosterNum(0), 0);
    EXPECT_TRUE(m_ShownBoxes.empty() || Current().text != kSignInErrorText);
}

TEST_F(BuyIn, AServerRefusingTheSpendEndsWithTheSignInErrorAndNoBall)
{
    ASSERT_TRUE(GoOnline());
    Credit(1);
    // The server answers the spend with an error.
    m_TestServer->addFault({0, -1, 'T', 1, {GameServerTool::FaultAction::Kind::FinalResult, 5}, 1});
    EXPECT_FALSE(Offer(cMEKBuyInProcess::ChoiceToken));
    ASSERT_TRUE(StepUntil([&] { return IsBoxShown(); }));
    EXPECT_EQ(Current().text, kSignInErrorText);
    EXPECT_EQ(Current().buttons, (std::vector<std::string>{"MBOK"}));
    ASSERT_TRUE(Press("MBOK"));
    EXPECT_EQ(Tokens(), 1);
}

TEST_F(BuyIn, WithoutATokenTheServerRefusesTheSpendBelowZero)
{
    ASSERT_TRUE(GoOnline());
    ASSERT_EQ(Tokens(), 0);
    HeardTokens<cZoruzozExtraBallPurchasedEvent> purchases;
    EXPECT_FALSE(Offer(cMEKBuyInProcess::ChoiceToken));
    ASSERT_TRUE(StepUntil([&] { return IsBoxShown(); }));
    EXPECT_EQ(Current().text, kSignInErrorText);
    ASSERT_TRUE(Press("MBOK"));
    EXPECT_TRUE(purchases.tokensLeft.empty());
    EXPECT_EQ(Tokens(), 0);
}

// With the sample configuration: the 50-token pack, one token spent, one
// awarded. Every change of the count has the one bound of "buyin", which
// limits the change only: a count above it is never cut, and may fall.
TEST_F(BuyIn, ThePacksTokensAreSpentAndAddedToWithTheSampleBounds)
{
    const std::string package = zztest::readFile(ZZ_ONLINE_CONFIG_PACKAGE);
    ASSERT_FALSE(package.empty()) << ZZ_ONLINE_CONFIG_PACKAGE;
    metagametest::Deliver(package);
    ASSERT_TRUE(GoOnline());
    PlatformLib::PPtr<cMEKCommitBoosterProcess> commit(new cMEKCommitBoosterProcess(1, false));
    ASSERT_EQ(commit->GetPackSize(), 50);
    ASSERT_TRUE(StepUntil([&] { return commit->IsEnded(); }));
    ASSERT_FALSE(commit->HasError()) << commit->GetErrorCode();
    EXPECT_EQ(Tokens(), 50);
    EXPECT_TRUE(Offer(cMEKBuyInProcess::ChoiceToken));
    EXPECT_EQ(Tokens(), 49);
    Credit(1);
    EXPECT_EQ(Tokens(), 50);
    EXPECT_EQ(cMEKBoosterHandler::Get()->GetBoosterNum(0), 50);
    // Past the bound a grant is limited, never turned into a loss.
    Credit(60);
    EXPECT_EQ(Tokens(), cKOROnlineConfig::Get()->GetMaxBuyInTokens());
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
    HeardTokens<cZoruzozBuyInGiveUpEvent> giveUps;
    // Declining, the popup's own free continue, the advertisement (none
    // exists) and an unknown choice.
    for (const Case& c : {Case{5, false, false}, Case{cMEKBuyInProcess::ChoiceFree, true, true},
                          Case{cMEKBuyInProcess::ChoiceAd, true, false}, Case{3, true, false}})
        EXPECT_EQ(Offer(c.choice, c.accepted), c.ball) << int(c.choice);
    EXPECT_EQ(Tokens(), 2);
    // Only the decline gave up, with the tokens still there.
    EXPECT_EQ(giveUps.tokensLeft, std::vector<int>{2});
}

TEST_F(BuyIn, WithoutInternetTheOfferEndsAtOnceWithoutABall)
{
    m_Online.SetInternet(false);
    cKORBuyInMBoxInstance::s_Script.choice = cMEKBuyInProcess::ChoiceFree;
    EXPECT_FALSE(Offer(cMEKBuyInProcess::ChoiceFree));
    EXPECT_FALSE(IsBoxShown());
}

// The start-up's introduction of buy-in tokens, once the meta-game has
// installed it: a process of its own name that ends at once, showing and
// recording nothing.
TEST_F(BuyIn, TheStartUpsTokenIntroductionEndsAtOnceShowingNothing)
{
    const int made = cIntroduceBuyInTokenAtStartUp::s_Created;
    cIntroduceBuyInTokenAtStartUpImpl::Install();
    PlatformLib::PPtr<cIntroduceBuyInTokenAtStartUp> intro(cIntroduceBuyInTokenAtStartUp::Create());
    cIntroduceBuyInTokenAtStartUpImpl::Uninstall();
    EXPECT_NE(dynamic_cast<cIntroduceBuyInTokenAtStartUpImpl*>(intro.Get()), nullptr);
    EXPECT_EQ(cIntroduceBuyInTokenAtStartUp::s_Created, made + 1);
    EXPECT_EQ(std::string(intro->GetName().chars(), size_t(intro->GetName().length())),
              "cIntroduceBuyInTokenAtStartUp");
    ASSERT_TRUE(StepUntil([&] { return intro->IsEnded(); }));
    EXPECT_EQ(intro->GetState(), PlatformLib::eProcessState::Finished);
    EXPECT_FALSE(intro->HasError());
    EXPECT_FALSE(IsBoxShown());
    const Qv::DynamicArray<Qv::String> calls = zztest::recordedCalls();
    for (Qv::s32 i = 0; i < calls.getCount(); ++i)
        EXPECT_NE(std::string(calls[i].chars(), size_t(calls[i].length())), "cIntroduceBuyInTokenAtStartUp");
    // Without the meta-game the start-up's own introduction is made again.
    PlatformLib::PPtr<cIntroduceBuyInTokenAtStartUp> plain(cIntroduceBuyInTokenAtStartUp::Create());
    EXPECT_EQ(dynamic_cast<cIntroduceBuyInTokenAtStartUpImpl*>(plain.Get()), nullptr);
    ASSERT_TRUE(StepUntil([&] { return plain->IsEnded(); }));
}

// The sample table's last ball: the ball manager asks for the offer, the
// table polls it each frame and gets the extra ball for a token spent, or
// the game end when the player declines; each game offers once.
TEST_F(BuyIn, TheTablesBallManagerGetsTheExtraBallOrTheGameEnd)
{
    ASSERT_TRUE(GoOnline());
    Credit(1);
    // An online single game, whatever start an earlier test made last.
    TableGame::gameType = 0;
    // The logic host's interface, with which the table's handler registers.
    zztest::TestInterfaceScope logicInterface;
    BuyInHandlerImpl::Install();
    {
        zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, nullptr);
        ASSERT_NE(sample.flow(), nullptr);
        FRTable& host = *sample.flow()->getHost();
        PlayTable& play = *host.GetPlayTable();
        ASSERT_NE(dynamic_cast<BuyInHandlerImpl*>(play.buyIn), nullptr);
        BallManager& balls = *host.ballManager;
        // The flow object's record of an offline start reaches the offer,
        // which then offers nothing.
        sample.flow()->m_startFlag = true;
        balls.OnstartGame(1);
        EXPECT_FALSE(play.buyIn->Enabled());
        sample.flow()->m_startFlag = false;
        struct Case {
            Qv::s8 choice;
            bool accepted;
            int extraBalls;
        };
        for (const Case& c : {Case{cMEKBuyInProcess::ChoiceToken, true, 1}, Case{5, false, 0}}) {
            SCOPED_TRACE(int(c.choice));
            cKORBuyInMBoxInstance::s_Script.choice = c.choice;
            cKORBuyInMBoxInstance::s_Script.accepted = c.accepted;
            balls.OnstartGame(1);
            ASSERT_TRUE(play.buyIn->Enabled());
            const int left = balls.BallsLeft;
            balls.PrepareGameOver(true);
            ASSERT_TRUE(host.extraBallPurchasePending);
            EXPECT_TRUE(StepUntil([&] {
                host.Process(1.0f / 60.0f);
                return !host.extraBallPurchasePending;
            }));
            EXPECT_EQ(balls.BallsLeft, left + c.extraBalls);
            // The same game's next end is offered nothing.
            EXPECT_FALSE(host.BuyExtraBall());
        }
    }
    BuyInHandlerImpl::Uninstall();
    EXPECT_EQ(Tokens(), 0);
}

} // namespace buyintest

// The buy-in tokens awarded and gifted: the high-score award with its
// pop-up, the deep-link credit, the add on our game server within the
// booster's bounds that a retry carries with the same token, the earned
// event, the count of awards in existence and the gift that gives nothing.
#include <gtest/gtest.h>

#include <string>

#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKAwardBuyInTokenProcess.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/MEK/MEKGiftBuyInTokenProcess.h"
#include "Process/PlatformLib/Net/GameServerProfileRequest.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "support/callrecord.h"
#include "metagame_support.h"
#include "src/Process/QanGameServer/signedinfixture.h"

namespace buyintokentest {

using metagametest::AnsweredRequest;

// How many calls starting with prefix the program reported.
int RecordedCalls(const std::string& prefix)
{
    int count = 0;
    const Qv::DynamicArray<Qv::String> calls = zztest::recordedCalls();
    for (int i = 0; i < calls.getCount(); ++i) {
        const std::string call(calls[i].chars() ? calls[i].chars() : "", size_t(calls[i].length()));
        // rfind with position 0 can match only at the start of the string, so this is a
        // starts-with test. A bare event name therefore counts its calls whatever numbers follow,
        // while "cBuyInTokenEarnedEvent 5 3" counts only the calls that go on with those numbers.
        count += call.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return count;
}

// Gives each test a fresh configuration and a signed-out start; a test that needs the server calls
// SignIn itself. Tokens reads the count the server holds, so a test can tell a real credit from
// one that only changed the booster handler's count.
class BuyInToken : public accounttest::SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        // The configuration is a singleton that outlives a test, so a package delivered by an
        // earlier one would still set the packs and bounds. Deleting it makes the next Get build a
        // new one, which has to exist before the booster handler is made.
        delete cKOROnlineConfig::GetIfCreated();
        cKOROnlineConfig::Get();
        cMEKBoosterHandler::Get();
        // Cleared last, so that calls recorded during the set-up don't enter the exact counts the
        // tests expect.
        zztest::clearRecordedCalls();
    }
    void TearDown() override
    {
        // The handler ends before the configuration it listens to is deleted.
        metagametest::EndProcess(cMEKBoosterHandler::GetIfCreated());
        delete cKOROnlineConfig::GetIfCreated();
        SignedInFixture::TearDown();
    }
    // Sends a read with zero amount and bounds, which leaves the count unchanged, and steps the
    // program until the reply is in. A reply without the property gives -999, which no test
    // expects, so a missing item can't pass for a count of 0.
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
    // One buy-in pack of two tokens, raised by the profile's minimum.
    void RaiseMinimumPackSize(long long size)
    {
        metagametest::Deliver(metagametest::Package(
            {{"mek_booster_sku_config.cfg", "Boosters = [ { Code = buyin SKUs = [ { ID = p2 SetSize = 2 } ] } ]\n"}}));
        AnsweredRequest reply;
        reply.Read("BOOSTER_buyin_MIN_SIZE", size);
        cMEKBoosterHandler::Get()->UpdateBoosters(reply.Answered());
    }
};

TEST_F(BuyInToken, ADeepLinkCreditAddsWithinTheBoundsAndFiresTheAwardEvent)
{
    ASSERT_TRUE(SignIn());
    // Without a configuration entry the maximum count of "buyin" is 9.
    ASSERT_EQ(cKOROnlineConfig::Get()->GetMaxBoosterNum(Qv::PureString("buyin")), 9);
    // The server's count carries over from one pass to the next: 0 + 5 = 5, then 5 + 5 = 10, which
    // is cut to the maximum of 9.
    for (long long expected : {5, 9}) {
        PlatformLib::PPtr<cMEKAwardBuyInTokenProcess> credit(new cMEKAwardBuyInTokenProcess(5));
        EXPECT_EQ(credit->GetStep(), cMEKAwardBuyInTokenProcess::StepSignIn);
        ASSERT_TRUE(StepUntil([&] { return credit->IsEnded(); }));
        EXPECT_FALSE(credit->HasError()) << credit->GetErrorCode();
        // No pop-up and no wait box.
        EXPECT_EQ(credit->GetAwardBox(), nullptr);
        EXPECT_TRUE(m_ShownBoxes.empty());
        EXPECT_EQ(Tokens(), expected);
        EXPECT_EQ(cMEKBoosterHandler::Get()->GetBoosterNum(0), expected);
    }
    // Both credits report 5, although the second raised the count by only 4: the event carries the
    // amount awarded, not the change of the count.
    EXPECT_EQ(RecordedCalls("cBuyInTokenEarnedEvent 5 3"), 2);
}

TEST_F(BuyInToken, ACollectedHighScoreAwardCreditsTheDefaultPackSizeAtConstruction)
{
    RaiseMinimumPackSize(3);
    ASSERT_TRUE(SignIn());
    PlatformLib::PPtr<cMEKAwardBuyInTokenProcess> award(new cMEKAwardBuyInTokenProcess());
    // The pack of 2 raised to the minimum of 3 gives 3. The amount is compared with the handler
    // now, because the next change makes the handler's pack size differ from the award's.
    EXPECT_EQ(award->GetAmount(), cMEKBoosterHandler::Get()->GetSKU(0, -1).m_PackSize);
    EXPECT_EQ(award->GetAmount(), 3);
    // A later change of the pack does not change the award.
    RaiseMinimumPackSize(4);
    ASSERT_TRUE(StepUntil([&] { return IsBoxShown(); }));
    // The box still names 3 after the minimum went to 4, so the amount was fixed when the award
    // was constructed.
    EXPECT_EQ(RecordedCalls("cMEKAwardBuyInTokenMBoxInstance buyin 3"), 1);
    // Showing the box credits nothing; the add waits for the answer.
    EXPECT_EQ(Tokens(), 0);
    // Collected: without the product's popup the box has no button of its own.
    m_Layer->Answer(0);
    ASSERT_TRUE(StepUntil([&] { return award->IsEnded(); }));
    EXPECT_FALSE(award->HasError()) << award->GetErrorCode();
    EXPECT_EQ(Tokens(), 3);
    EXPECT_EQ(RecordedCalls("cBuyInTokenEarnedEvent 3 3"), 1);
    EXPECT_EQ(award->GetWaitBox(), nullptr);
}

TEST_F(BuyInToken, ADeclinedAwardEndsWithoutRequestOrEvent)
{
    RaiseMinimumPackSize(2);
    ASSERT_TRUE(SignIn());
    PlatformLib::PPtr<cMEKAwardBuyInTokenProcess> award(new cMEKAwardBuyInTokenProcess());
    ASSERT_TRUE(StepUntil([&] { return IsBoxShown(); }));
    ASSERT_TRUE(CloseShown());
    ASSERT_TRUE(StepUntil([&] { return award->IsEnded(); }));
    EXPECT_FALSE(award->HasError());
    // The process ends in the step that waited for the answer, so it never went on to the server.
    // Declining is a normal end, not an error.
    EXPECT_EQ(award->GetStep(), cMEKAwardBuyInTokenProcess::StepAwardAnswer);
    EXPECT_EQ(Tokens(), 0);
    EXPECT_EQ(RecordedCalls("cBuyInTokenEarnedEvent"), 0);
}

TEST_F(BuyInToken, AFailedGrantRetriesWithTheSameTokenAndIsCreditedOnce)
{
    ASSERT_TRUE(SignIn());
    // The server applies the first add but its reply reports a failure.
    m_TestServer->addFault({0, -1, 'T', 1, {GameServerTool::FaultAction::Kind::FinalResult, 5}, 1});
    PlatformLib::PPtr<cMEKAwardBuyInTokenProcess> credit(new cMEKAwardBuyInTokenProcess(4));
    // Taken before the first request goes out, to be compared with the token after the retry.
    const Qv::u64 token = credit->GetTransactionToken();
    ASSERT_TRUE(StepUntil([&] { return IsBoxShown(); }));
    EXPECT_EQ(credit->GetStep(), cMEKAwardBuyInTokenProcess::StepErrorAnswer);
    EXPECT_EQ(Current().buttons, (std::vector<std::string>{"MBRETRY", "MBCANCEL"}));
    // A grant whose reply reports a failure fires no event; only the successful retry does, hence
    // the single event at the end.
    EXPECT_EQ(RecordedCalls("cBuyInTokenEarnedEvent"), 0);
    ASSERT_TRUE(Press("MBRETRY"));
    ASSERT_TRUE(StepUntil([&] { return credit->IsEnded(); }));
    EXPECT_FALSE(credit->HasError()) << credit->GetErrorCode();
    EXPECT_EQ(credit->GetTransactionToken(), token);
    // The add of 4 was sent twice, yet the count is 4 and not 8.
    EXPECT_EQ(Tokens(), 4);
    EXPECT_EQ(RecordedCalls("cBuyInTokenEarnedEvent 4 3"), 1);
}

TEST_F(BuyInToken, CancellingTheErrorBoxGivesUp)
{
    ASSERT_TRUE(SignIn());
    m_TestServer->addFault({0, -1, 'T', 1, {GameServerTool::FaultAction::Kind::FinalResult, 5}, 1});
    PlatformLib::PPtr<cMEKAwardBuyInTokenProcess> credit(new cMEKAwardBuyInTokenProcess(1));
    ASSERT_TRUE(StepUntil([&] { return IsBoxShown(); }));
    ASSERT_TRUE(Press("MBCANCEL"));
    ASSERT_TRUE(StepUntil([&] { return credit->IsEnded(); }));
    // Unlike a declined award, giving up after a failed grant ends with an error code of its own.
    EXPECT_EQ(credit->GetErrorCode(), cMEKAwardBuyInTokenProcess::ErrorGaveUp);
    EXPECT_EQ(RecordedCalls("cBuyInTokenEarnedEvent"), 0);
}

TEST_F(BuyInToken, ACreditSignsInFirstWhenNotSignedIn)
{
    // Built without a SignIn call before it, so the process has to sign in by itself before it can
    // add the tokens.
    PlatformLib::PPtr<cMEKAwardBuyInTokenProcess> credit(new cMEKAwardBuyInTokenProcess(2));
    ASSERT_TRUE(StepUntil([&] { return credit->IsEnded(); }));
    EXPECT_FALSE(credit->HasError()) << credit->GetErrorCode();
    EXPECT_TRUE(gQANGameServer.IsSignedIn());
    EXPECT_EQ(Tokens(), 2);
}

TEST_F(BuyInToken, TheRunningCountFollowsTheAwardObjectsNotTheirEnd)
{
    // The counter is static and shared by all awards, so the test checks differences from its
    // starting value.
    const int before = cMEKAwardBuyInTokenProcess::m_Running;
    {
        PlatformLib::PPtr<cMEKAwardBuyInTokenProcess> award(new cMEKAwardBuyInTokenProcess());
        EXPECT_EQ(cMEKAwardBuyInTokenProcess::m_Running, before + 1);
        ASSERT_TRUE(StepUntil([&] { return IsBoxShown(); }));
        ASSERT_TRUE(CloseShown());
        ASSERT_TRUE(StepUntil([&] { return award->IsEnded(); }));
        // Ended but still held: it still counts.
        EXPECT_EQ(cMEKAwardBuyInTokenProcess::m_Running, before + 1);
        // Some more frames, in case the count would drop only after the end.
        Steps(5);
        EXPECT_EQ(cMEKAwardBuyInTokenProcess::m_Running, before + 1);
    }
    // Leaving the block dropped the test's reference; these frames let the program let go of the
    // process as well.
    Steps(5);
    EXPECT_EQ(cMEKAwardBuyInTokenProcess::m_Running, before);
}

TEST_F(BuyInToken, TheGiftEndsOnItsFirstFrameAndCreditsNothing)
{
    ASSERT_TRUE(SignIn());
    PlatformLib::PPtr<cMEKGiftBuyInTokenProcess> gift(new cMEKGiftBuyInTokenProcess());
    // Exactly one frame instead of StepUntil, which would also accept a later end.
    Step();
    EXPECT_TRUE(gift->IsEnded());
    EXPECT_FALSE(gift->HasError());
    EXPECT_EQ(Tokens(), 0);
    EXPECT_EQ(RecordedCalls("cBuyInTokenEarnedEvent"), 0);
}

} // namespace buyintokentest

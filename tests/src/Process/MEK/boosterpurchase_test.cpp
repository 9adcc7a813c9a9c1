// Booster and buy-in token packs bought through the phone store and
// credited on our game server: the booster purchase, the commits of token
// packs and of the wizard pack, and the delivery of packs left unfinished.
// A store transaction is finished only by the consumption that follows a
// successful credit, and a credit's token is kept with it, so the server
// applies a repeat once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Process/MEK/KORBuyProcess.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBoosterGrantTokens.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/MEK/MEKBoosterPurchaseServices.h"
#include "Process/MEK/MEKBuyBoosterProcess.h"
#include "Process/MEK/MEKCommitBoosterProcess.h"
#include "Process/QP/QPBuyBoosterProcessInternal.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "support/callrecord.h"
#include "TOV_GUI/Screens/FacebookLinkWarning.h"
#include "applet.h"
#include "base/simplememoryfilesystem.h"
#include "metagame_support.h"
#include "preview_table_info.h"
#include "src/Process/QanGameServer/signedinfixture.h"
#include "src/Process/Store/storekit.h"
#include "string_table.h"
#include "support/gameserver/killtrials.h"
#include "table_info_holder.h"
#include "user_profile.h"

namespace boosterpurchasetest {

using metagametest::ParameterValue;
namespace Parameters = PlatformLib::GameServerTelemetryParameters;
using Fault = GameServerTool::FaultAction;

// What the phone store sells. The ids match the SKUs in the booster configuration below, and the
// two token packs are consumable while s.wiz is not marked so.
const char* const kProducts =
    "Products = [\n"
    "  { ID = buyin5 Price = 0.99 Currency = USD Consumable = 1 }\n"
    "  { ID = buyin50pack Price = 4.99 Currency = USD Consumable = 1 }\n"
    "  { ID = s.wiz Price = 9.99 Currency = USD }\n"
    "]\n";

// Only the packs of buyin vary between tests. InAppPurchases ties the store products to the codes
// buyin50 and wizpack, and buyin50 is also the code under which the kill trials register their
// commit starter.
std::string SKUs(const std::string& buyinPacks)
{
    return "Boosters = [\n"
           "  { Code = buyin SKUs = [ " + buyinPacks + " ] }\n"
           "  { Code = buyin50 SKUs = [ { ID = buyin50pack SetSize = 50 } ] }\n"
           "]\n"
           "InAppPurchases = [ { Code = buyin50 SKU = buyin50pack } { Code = wizpack SKU = s.wiz } ]\n";
}
// The usual choice: one good record, so the pack has list index 0.
const char* const kFirstPack = "{ ID = buyin5 SetSize = 5 }";
// The first two records are damaged: the pack keeps list index 2.
const char* const kThirdPack = "{ SetSize = 1 } { SetSize = 2 } { ID = buyin5 SetSize = 5 }";

// Gives the recorded calls that begin with the prefix, in the order they were made. A short prefix
// takes in several events: "cIAPPurchase" matches both the success and the failed one.
std::vector<std::string> Calls(const char* prefix)
{
    std::vector<std::string> calls;
    for (const Qv::String& call : zztest::recordedCalls()) {
        const std::string text(call.chars(), size_t(call.length()));
        // Searching backwards from position 0 can only match at the start, so this is a test for a
        // prefix.
        if (text.rfind(prefix, 0) == 0)
            calls.push_back(text);
    }
    return calls;
}

// Runs the real store, credit services and game server client against a test server. Tests start a
// purchase, step frames until it reaches the step of interest, and then compare three places: the
// store's unfinished transactions, the server's profile and the recorded events.
class BoosterPurchase : public accounttest::SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        // Drops a configuration left by an earlier test, so the next Get makes a fresh one. The
        // handler is made after it.
        delete cKOROnlineConfig::GetIfCreated();
        cKOROnlineConfig::Get();
        cMEKBoosterHandler::Get();
        // A new key pair for each test; the files written from it are handed to the store through
        // the environment in Restart.
        storetest::MakeKeys(m_PrivatePem, m_PublicPem);
        m_KeyFile = m_Dir.file("signing.pem");
        zztest::writeFile(m_KeyFile, m_PrivatePem);
        ::chmod(m_KeyFile.c_str(), 0600);
        m_PublicFile = m_Dir.file("public.pem");
        zztest::writeFile(m_PublicFile, m_PublicPem);
        m_ProductFile = m_Dir.file("products.cfg");
        zztest::writeFile(m_ProductFile, kProducts);
        m_DataFolder = m_Dir.file("data");
        zztest::clearRecordedCalls();
        // Zero means the player has not dismissed the link warning, so a purchase by an unlinked
        // player shows it.
        userProfile.m_Facebook.socialLinkWarningSeen = 0;
        // The packs are delivered before the services start and the player signs in, so no
        // purchase can run ahead of its configuration.
        GiveSKUs(kFirstPack);
        Restart();
        ASSERT_TRUE(SignIn());
    }
    void TearDown() override
    {
        // This count is static and would otherwise make a consumption fail in some later test. The
        // services below are stopped in the reverse of their start, the credits before the store
        // they draw on.
        cQPBuyBoosterProcessInternal::SetConsumeFailuresForTest(0);
        MEKBoosterPurchaseServices::Stop();
        StoreServices::Stop();
        iOSAppStoreHandler::Get()->ResetForTest();
        PhoneStore::Store::Get().Reset();
        cStoreEntitlements::Get().Reset();
        cZoruzozLicenseHandler::Get()->Clear();
        // Forgets the tokens held in memory, so they do not reach the next test.
        MEKBoosterGrantTokens::Configure("");
        ::unsetenv("ZORUZOZ_STORE_PRODUCTS");
        ::unsetenv("ZORUZOZ_STORE_SIGNING_KEY");
        ::unsetenv("ZORUZOZ_STORE_PUBLIC_KEY");
        gApplet.SetTVDevice(false);
        // The handler goes before the configuration, the reverse of the order in which SetUp made
        // them.
        metagametest::EndProcess(cMEKBoosterHandler::GetIfCreated());
        delete cKOROnlineConfig::GetIfCreated();
        SignedInFixture::TearDown();
    }
    void GiveSKUs(const std::string& packs)
    {
        metagametest::Deliver(metagametest::Package({{"mek_booster_sku_config.cfg", SKUs(packs)}}));
    }
    // The program starting on the data folder: the store, then the credits.
    void Restart()
    {
        // Clears what the store's handler still holds from the run before; without it a restart
        // inside a test would not resemble a new program.
        iOSAppStoreHandler::Get()->ResetForTest();
        ::setenv("ZORUZOZ_STORE_PRODUCTS", m_ProductFile.c_str(), 1);
        ::setenv("ZORUZOZ_STORE_SIGNING_KEY", m_KeyFile.c_str(), 1);
        ::setenv("ZORUZOZ_STORE_PUBLIC_KEY", m_PublicFile.c_str(), 1);
        // Both services get the same folder. A second call therefore finds the unfinished
        // transactions and the kept tokens of the first, which the restart tests depend on.
        StoreServices::Start(m_DataFolder);
        MEKBoosterPurchaseServices::Start(m_DataFolder);
    }
    // Asks the server itself with a read request, not the handler's local count. It steps frames
    // until the answer is there, so any purchase or credit that is running moves on during the
    // call.
    long long Value(const char* key)
    {
        PlatformLib::PPtr<PlatformLib::GameServerProfileRequest> request(
            new PlatformLib::GameServerProfileRequest(Qv::PureString("test")));
        request->CreateIntOperation(Qv::PureString(key), PlatformLib::eUserProfileOperation_Read, 0, 0, 0,
                                    PlatformLib::eUserProfileOverflowHandling_None, false);
        EXPECT_TRUE(StepUntil([&] { return request->IsEnded(); }));
        auto* item = static_cast<PlatformLib::ProfileRequestItemInt*>(request->GetProperty(Qv::PureString(key), false));
        // A missing item gives -999, which no test expects, so it cannot pass for a real zero.
        return item ? item->GetNewValue() : -999;
    }
    // Writes straight to the server's profile. Nothing here hands the value to the booster
    // handler, so its own count is not to be relied on afterwards.
    void SetValue(const char* key, long long value)
    {
        PlatformLib::PPtr<PlatformLib::GameServerProfileRequest> request(
            new PlatformLib::GameServerProfileRequest(Qv::PureString("test")));
        request->CreateIntOperation(Qv::PureString(key), PlatformLib::eUserProfileOperation_Set, value, 0, 0,
                                    PlatformLib::eUserProfileOverflowHandling_None, false);
        ASSERT_TRUE(StepUntil([&] { return request->IsEnded(); }));
    }
    // The next transaction request's final reply carries the code.
    void FailNextRequest(Qv::u8 code, int uses = 1)
    {
        // Only the answer is changed: the server still carries out the request, as the cancelled
        // credit test shows when it finds its 5 tokens. The fault takes the next transaction
        // request whoever sends it, so set it when no other request can come first.
        m_TestServer->addFault({0, -1, 'T', 1, {Fault::Kind::FinalResult, code}, uses});
    }
    PhoneStore::Store& Store() { return PhoneStore::Store::Get(); }
    // Pack 0 at the price and currency that kProducts lists for buyin5.
    PlatformLib::PPtr<cMEKBuyBoosterProcess> Buy(const char* code = "buyin")
    {
        return PlatformLib::PPtr<cMEKBuyBoosterProcess>(
            new cMEKBuyBoosterProcess(Qv::PureString(code), 0, 0.99f, Qv::String("USD"), false));
    }
    // True means only that the process ended; an error or a cancellation ends it too, so callers
    // check those separately.
    bool Finished(PlatformLib::Process* p)
    {
        return StepUntil([&] { return p->IsEnded(); });
    }
    // Also stops waiting when the process ends. A purchase that skips the step then fails at once
    // instead of running into the time limit.
    bool AtStep(cMEKBuyBoosterProcess* p, Qv::s8 step)
    {
        return StepUntil([&] { return p->GetStep() == step || p->IsEnded(); }) && p->GetStep() == step;
    }

    zztest::TempDir m_Dir;
    // The data folder stays the same through every restart of a test; it is the only memory that
    // passes from one run to the next.
    std::string m_PrivatePem, m_PublicPem, m_KeyFile, m_PublicFile, m_ProductFile, m_DataFolder;
};

// Follows one purchase from the store to its end. The order matters: if the transaction were
// finished before the credit, a stop between the two would lose a paid pack.
TEST_F(BoosterPurchase, APackIsCreditedWithinItsMaximumThenConsumedAndOnlyThenFinished)
{
    PlatformLib::PPtr<cMEKBuyBoosterProcess> buy = Buy();
    ASSERT_TRUE(AtStep(buy.Get(), cMEKBuyBoosterProcess::StepStoreResult));
    // The flag is static, shared by all purchases, and has to be down again once this one ends.
    EXPECT_TRUE(cMEKBuyBoosterProcess::s_HasActiveBuyProcess);
    ASSERT_TRUE(AtStep(buy.Get(), cMEKBuyBoosterProcess::StepGrantWait));
    // The credit is on its way; the store still holds the purchase.
    PlatformLib::GameServerProfileRequest* grant = buy->GetGrantRequest();
    ASSERT_NE(grant, nullptr);
    ASSERT_EQ(grant->GetItemCount(), 1);
    auto* add = static_cast<PlatformLib::ProfileRequestItemInt*>(grant->GetItem(0));
    EXPECT_EQ(std::string(add->GetKey().chars(), size_t(add->GetKey().length())), "BOOSTER_buyin");
    EXPECT_EQ(add->GetOperation(), PlatformLib::eUserProfileOperation_Add);
    EXPECT_EQ(add->GetValue(), 5);
    EXPECT_EQ(add->GetLowerBound(), 0);
    EXPECT_EQ(add->GetUpperBound(), 9);
    // Clamping means that a purchase by a player near the limit succeeds with fewer tokens: 5
    // added to 7 gives 9, not an error.
    EXPECT_EQ(add->GetOverflowHandling(), PlatformLib::eUserProfileOverflowHandling_Clamp);
    ASSERT_FALSE(buy->GetStoreTransactionId().empty());
    EXPECT_TRUE(Store().IsUnfinished(buy->GetStoreTransactionId()));

    ASSERT_TRUE(Finished(buy.Get()));
    EXPECT_FALSE(buy->HasError()) << buy->GetErrorCode();
    EXPECT_FALSE(cMEKBuyBoosterProcess::s_HasActiveBuyProcess);
    EXPECT_TRUE(Store().UnfinishedTransactions().empty());
    EXPECT_EQ(Value("BOOSTER_buyin"), 5);
    // The handler's own count follows the credit without a new synchronisation.
    EXPECT_EQ(cMEKBoosterHandler::Get()->GetBoosterNum(0), 5);
    // Zero is the answer for no token. The token is dropped once the transaction is finished,
    // because no repeat can follow.
    EXPECT_EQ(MEKBoosterGrantTokens::Find(buy->GetStoreTransactionId()), 0u);

    // The warning about the unlinked account, then the purchase's events in
    // their order.
    std::vector<std::string> order;
    for (const Qv::String& call : zztest::recordedCalls()) {
        const std::string text(call.chars(), size_t(call.length()));
        // Keeps only the name before the first space; a call without a space is kept whole.
        order.push_back(text.substr(0, text.find(' ')));
    }
    const std::vector<std::string> expected = {"cPurchaseIAPStartEvent", "cMEKFacebookLinkWarningMBoxInstance",
                                               "cIAPPurchaseSuccessEvent", "cAccountingItemInEvent",
                                               "cBuyInTokenEarnedEvent"};
    std::vector<std::string> seen;
    // Calls of other names are left out, so unrelated ones do not matter, but an expected event
    // that came twice would still show up as an extra entry.
    for (const std::string& name : order)
        if (std::find(expected.begin(), expected.end(), name) != expected.end())
            seen.push_back(name);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Calls("cAccountingItemInEvent"), std::vector<std::string>{"cAccountingItemInEvent 1 5 USD"});
    EXPECT_EQ(Calls("cBuyInTokenEarnedEvent"), std::vector<std::string>{"cBuyInTokenEarnedEvent 5 0"});
}

TEST_F(BoosterPurchase, TheMinimumPackSizeFollowsOnlyTheFirstTwoPacksOfTheList)
{
    // With this parameter on, a purchase can raise the minimum pack size kept in the profile.
    ParameterValue incBySize(Parameters::ParameterIncBoosterSetSizeByPurchase(), true);
    struct Case {
        const char* packs;
        // The pack of 5 at list index 0 leaves 6, one more than its size. The same pack at list
        // index 2 leaves the 0 that was set before.
        long long minSize;
    } cases[] = {{kFirstPack, 6}, {kThirdPack, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packs);
        // The first case leaves 6 on the server, which would hide whether the second one wrote
        // anything.
        SetValue("BOOSTER_buyin_MIN_SIZE", 0);
        GiveSKUs(c.packs);
        PlatformLib::PPtr<cMEKBuyBoosterProcess> buy = Buy();
        ASSERT_TRUE(Finished(buy.Get()));
        EXPECT_FALSE(buy->HasError()) << buy->GetErrorCode();
        EXPECT_EQ(Value("BOOSTER_buyin_MIN_SIZE"), c.minSize);
    }
}

TEST_F(BoosterPurchase, ABoosterWithoutPacksBuysNothing)
{
    // No slot has this code, so there is no pack to offer and the store is never asked.
    PlatformLib::PPtr<cMEKBuyBoosterProcess> buy = Buy("nopacks");
    ASSERT_TRUE(Finished(buy.Get()));
    EXPECT_EQ(buy->GetErrorCode(), cMEKBuyBoosterProcess::ErrorNoPack);
    // Both counts are 1 with the shorter prefix including the longer, so the only start event is
    // the one reporting the error.
    EXPECT_EQ(Calls("cPurchaseIAPStartEvent").size(), 1u);
    EXPECT_EQ(Calls("cPurchaseIAPStartEvent ERROR ").size(), 1u);
    EXPECT_TRUE(Store().UnfinishedTransactions().empty());
    // This prefix covers the success and the failed event alike: a purchase that never reached the
    // store reports neither.
    EXPECT_TRUE(Calls("cIAPPurchase").empty());
    EXPECT_EQ(Value("BOOSTER_buyin"), 0);
}

TEST_F(BoosterPurchase, TheLinkWarningShowsOnlyForAnUnlinkedPlayerOffATelevision)
{
    // The last three cases each change one thing from the first, so each condition is shown to
    // suppress the warning by itself.
    struct Case {
        const char* name;
        bool tv;
        bool linked;
        bool hidden;
        bool warned;
    } cases[] = {
        {"unlinked", false, false, false, true},
        {"TV device", true, false, false, false},
        {"linked account", false, true, false, false},
        {"asked not to see it again", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record grows over the whole test, so each case has to start its count from nothing.
        zztest::clearRecordedCalls();
        gApplet.SetTVDevice(c.tv);
        // The login is set in every case, since the linked account of one would otherwise carry
        // over to the next.
        cFacebookHandler::Get()->SetLoginForTest(Qv::PureString(c.linked ? "fb42" : ""), Qv::PureString(""),
                                                 Qv::PureString(""));
        userProfile.m_Facebook.socialLinkWarningSeen = c.hidden ? 1 : 0;
        // Zero stands for no token, so the check below shows that the purchase already has one
        // while it waits for the store, before any credit is sent.
        const Qv::u64 before = 0;
        PlatformLib::PPtr<cMEKBuyBoosterProcess> buy = Buy();
        ASSERT_TRUE(AtStep(buy.Get(), cMEKBuyBoosterProcess::StepStoreResult));
        // Straight from the sign-in to the store, with a token of its own.
        EXPECT_NE(buy->GetTransactionToken(), before);
        // Counted while the store is being asked, since the warning has to come before that.
        // Nothing is pressed here, so the warning does not hold the purchase up.
        EXPECT_EQ(Calls("cMEKFacebookLinkWarningMBoxInstance").size(), c.warned ? 1u : 0u);
        ASSERT_TRUE(Finished(buy.Get()));
        EXPECT_FALSE(buy->HasError()) << buy->GetErrorCode();
    }
}

TEST_F(BoosterPurchase, AFailedStorePurchaseEndsWithTheStoresCodeAndItsFailedEvent)
{
    // The store is told beforehand how to answer for this product, and the purchase itself runs
    // unchanged.
    Store().ScriptPurchase("buyin5", {PhoneStore::Outcome::Failed});
    PlatformLib::PPtr<cMEKBuyBoosterProcess> buy = Buy();
    ASSERT_TRUE(Finished(buy.Get()));
    // The code comes from the inner store process and is passed on as it is by the outer purchase.
    EXPECT_EQ(buy->GetErrorCode(), cQPBuyBoosterProcessInternal::ErrorStore);
    EXPECT_EQ(Calls("cIAPPurchaseFailedEvent").size(), 1u);
    EXPECT_TRUE(Calls("cIAPPurchaseSuccessEvent").empty());
    EXPECT_EQ(Value("BOOSTER_buyin"), 0);
}

TEST_F(BoosterPurchase, TheWaitBoxCancelsOnlyUntilTheStoreHasSold)
{
    // The store holds back its answer, which keeps the purchase at StepStoreResult long enough for
    // the button to be pressed.
    Store().SetAnswerRequests(false);
    PlatformLib::PPtr<cMEKBuyBoosterProcess> buy = Buy();
    ASSERT_TRUE(AtStep(buy.Get(), cMEKBuyBoosterProcess::StepStoreResult));
    ASSERT_TRUE(StepUntil([&] { return IsBoxShown() && Current().buttons == std::vector<std::string>{"MBCANCEL"}; }));
    ASSERT_TRUE(Press("MBCANCEL"));
    ASSERT_TRUE(Finished(buy.Get()));
    EXPECT_TRUE(buy->IsCanceled());
    // Cancelling has to lower the flag as a normal end does; another purchase is started right
    // below.
    EXPECT_FALSE(cMEKBuyBoosterProcess::s_HasActiveBuyProcess);

    // Sold: the box stays without a button while the credit runs.
    Store().SetAnswerRequests(true);
    // Makes the credit fail, so that the test can watch the box go from no button to the two of
    // the error box.
    FailNextRequest(5);
    PlatformLib::PPtr<cMEKBuyBoosterProcess> second = Buy();
    ASSERT_TRUE(AtStep(second.Get(), cMEKBuyBoosterProcess::StepGrantWait));
    // With money already taken, a cancel button here would leave a paid pack without its credit,
    // so the box offers none until the credit has failed.
    ASSERT_TRUE(StepUntil([&] { return IsBoxShown() && Current().buttons.empty(); }));
    ASSERT_TRUE(StepUntil([&] { return IsBoxShown() && Current().buttons.size() == 2; }));
    ASSERT_TRUE(Press("MBRETRY"));
    ASSERT_TRUE(Finished(second.Get()));
    EXPECT_FALSE(second->HasError()) << second->GetErrorCode();
}

TEST_F(BoosterPurchase, AFailedConsumptionIsRetriedByConsumingAgain)
{
    // Just one failure: the first consumption fails and the one after the retry goes through.
    cQPBuyBoosterProcessInternal::SetConsumeFailuresForTest(1);
    PlatformLib::PPtr<cMEKBuyBoosterProcess> buy = Buy();
    ASSERT_TRUE(AtStep(buy.Get(), cMEKBuyBoosterProcess::StepErrorBox));
    ASSERT_TRUE(StepUntil([&] { return IsBoxShown() && Current().buttons.size() == 2; }));
    EXPECT_EQ(Current().buttons, (std::vector<std::string>{"MBRETRY", "MBCANCEL"}));
    // The credit is done but the store still holds the transaction, which is what lets the
    // consumption be tried again.
    EXPECT_FALSE(Store().UnfinishedTransactions().empty());
    ASSERT_TRUE(Press("MBRETRY"));
    // The step may be over between two looks at it, and the purchase may have ended by then, so an
    // ended purchase is accepted too.
    ASSERT_TRUE(AtStep(buy.Get(), cMEKBuyBoosterProcess::StepConsumeResult) || buy->IsEnded());
    ASSERT_TRUE(Finished(buy.Get()));
    EXPECT_FALSE(buy->HasError()) << buy->GetErrorCode();
    EXPECT_TRUE(Store().UnfinishedTransactions().empty());
    // Credited once: the retry did not grant again.
    EXPECT_EQ(Value("BOOSTER_buyin"), 5);
}

TEST_F(BoosterPurchase, AFailedCreditIsRetriedWithTheSameTokenUnlessTheServerAsksForANewOne)
{
    // After 5 and 132 the credit may have been applied, so its token must stay for the server to
    // recognise a repeat. After 129 and 133 the retry goes out with a fresh one.
    struct Case {
        Qv::u8 code;
        bool newToken;
    } cases[] = {{5, false}, {132, false}, {129, true}, {133, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        PlatformLib::PPtr<cMEKBuyBoosterProcess> buy = Buy();
        ASSERT_TRUE(AtStep(buy.Get(), cMEKBuyBoosterProcess::StepGrantWait));
        // Read while the first credit is on its way, so it is the token of the attempt that is
        // about to fail.
        const Qv::u64 token = buy->GetTransactionToken();
        FailNextRequest(c.code);
        ASSERT_TRUE(StepUntil([&] { return IsBoxShown() && Current().buttons.size() == 2; }));
        EXPECT_EQ(buy->GetStep(), cMEKBuyBoosterProcess::StepErrorBox);
        ASSERT_TRUE(Press("MBRETRY"));
        ASSERT_TRUE(Finished(buy.Get()));
        EXPECT_FALSE(buy->HasError()) << buy->GetErrorCode();
        // The comparison works in both directions: a token that changes without need is as wrong
        // as one that is kept when a new one is asked for.
        EXPECT_EQ(buy->GetTransactionToken() != token, c.newToken);
        EXPECT_TRUE(Store().UnfinishedTransactions().empty());
    }
}

TEST_F(BoosterPurchase, AnAlreadyCreditedAnswerConsumesAndNeverBuysAgain)
{
    // 130 is the server's answer that this credit was made before. The purchase takes it as a
    // success and goes on to the consumption without an error box.
    FailNextRequest(130);
    PlatformLib::PPtr<cMEKBuyBoosterProcess> buy = Buy();
    ASSERT_TRUE(Finished(buy.Get()));
    EXPECT_FALSE(buy->HasError()) << buy->GetErrorCode();
    // One request to the store in all, so the player was charged once.
    EXPECT_EQ(Store().RequestCount(), 1);
    EXPECT_TRUE(Store().UnfinishedTransactions().empty());
    EXPECT_EQ(Calls("cIAPPurchaseSuccessEvent").size(), 1u);
}

TEST_F(BoosterPurchase, ACreditCancelledByThePlayerIsCreditedOnceAtTheNextStart)
{
    PlatformLib::PPtr<cMEKBuyBoosterProcess> buy = Buy();
    ASSERT_TRUE(AtStep(buy.Get(), cMEKBuyBoosterProcess::StepGrantWait));
    // The token and the transaction are copied now, to be compared with what the next start reads
    // from the folder.
    const Qv::u64 token = buy->GetTransactionToken();
    const std::string transaction = buy->GetStoreTransactionId();
    // The server applies the credit but its answer reports a failure.
    FailNextRequest(5);
    ASSERT_TRUE(StepUntil([&] { return IsBoxShown() && Current().buttons.size() == 2; }));
    ASSERT_TRUE(Press("MBCANCEL"));
    ASSERT_TRUE(Finished(buy.Get()));
    EXPECT_EQ(buy->GetErrorCode(), cMEKBuyBoosterProcess::ErrorSignIn);
    // The store still holds the purchase, so the next start will credit it again although the
    // server already has the 5 tokens. Only the token can prevent a double credit.
    EXPECT_TRUE(Store().IsUnfinished(transaction));
    EXPECT_EQ(Value("BOOSTER_buyin"), 5);

    // The program starts again on the same data folder.
    MEKBoosterPurchaseServices::Stop();
    StoreServices::Stop();
    // Empties the memory, so a token found after the restart can only come from the file.
    MEKBoosterGrantTokens::Configure("");
    Restart();
    // Checked before any frame is stepped; once the repeated credit is through, the token is
    // forgotten again.
    EXPECT_EQ(MEKBoosterGrantTokens::Find(transaction), token);
    ASSERT_TRUE(StepUntil([&] { return !Store().IsUnfinished(transaction); }));
    // Still 5 and not 9: the server recognised the token and did not add the pack a second time.
    EXPECT_EQ(Value("BOOSTER_buyin"), 5);
    EXPECT_EQ(cMEKBoosterHandler::Get()->GetBoosterNum(0), 5);
    EXPECT_EQ(MEKBoosterGrantTokens::Find(transaction), 0u);
}

// Works on the token file alone, without a server or a store, so it needs no fixture.
TEST(BoosterGrantTokens, KeptTokensSurviveARestartAndDamagedLinesAreSkipped)
{
    zztest::TempDir dir;
    MEKBoosterGrantTokens::Configure(dir.path());
    MEKBoosterGrantTokens::Remember("t-1", 0x1234);
    MEKBoosterGrantTokens::Remember("t-2", 0x5678);
    MEKBoosterGrantTokens::Remember("bad id/..", 0x9);
    // Forgetting has to reach the file as well; the lookup of t-2 after the file is read again
    // depends on it.
    MEKBoosterGrantTokens::Forget("t-2");
    std::string text;
    ASSERT_TRUE(PhoneStore::ReadFile(dir.file("booster_grants.txt"), text));
    // The mask leaves only the permission bits: the file may be read and written by its owner and
    // by nobody else.
    struct stat information;
    ASSERT_EQ(::stat(dir.file("booster_grants.txt").c_str(), &information), 0);
    EXPECT_EQ(information.st_mode & 0777, 0600u);
    // Damaged lines among good ones: the good ones stay.
    zztest::writeFile(dir.file("booster_grants.txt"),
                      text + "t-3 zz\nt-4\n../x 0000000000000001\nt-5 0000000000000000\nt-6 00000000000000ab\n");
    // Configuring the same folder again reads the file anew. Each line is an id, a space and the
    // token in hexadecimal; a bad line costs only itself, so t-6 after four of them is still
    // found.
    MEKBoosterGrantTokens::Configure(dir.path());
    EXPECT_EQ(MEKBoosterGrantTokens::Find("t-1"), 0x1234u);
    EXPECT_EQ(MEKBoosterGrantTokens::Find("t-2"), 0u);
    EXPECT_EQ(MEKBoosterGrantTokens::Find("t-3"), 0u);
    // The token on this line is well formed, so it is the id with its path characters that makes
    // the line unusable.
    EXPECT_EQ(MEKBoosterGrantTokens::Find("../x"), 0u);
    EXPECT_EQ(MEKBoosterGrantTokens::Find("t-6"), 0xabu);
    // Leaving the folder drops the tokens from memory, so t-1 is no longer found.
    MEKBoosterGrantTokens::Configure("");
    EXPECT_EQ(MEKBoosterGrantTokens::Find("t-1"), 0u);
}

// ---------------------------------------------------------------------------
// The commits

TEST_F(BoosterPurchase, ATokenPackCommitAddsTheBuyin50PackToBuyinWithinItsMaximum)
{
    // Slot 1 is buyin50, which supplies the size of 50, but the tokens are added to the key of
    // buyin. The commit has its token from its construction, before the first frame.
    PlatformLib::PPtr<cMEKCommitBoosterProcess> commit(new cMEKCommitBoosterProcess(1, false));
    EXPECT_EQ(commit->GetPackSize(), 50);
    EXPECT_NE(commit->GetTransactionToken(), 0u);
    ASSERT_TRUE(Finished(commit.Get()));
    EXPECT_FALSE(commit->HasError()) << commit->GetErrorCode();
    // 0 + 50 is clamped to the maximum of 9.
    EXPECT_EQ(Value("BOOSTER_buyin"), 9);
}

TEST_F(BoosterPurchase, TheWizardPackCreditsItsTokensOncePerPlayer)
{
    // Bought in the store (no credit waits for it here): credited and
    // flagged in one request, then finished.
    MEKBoosterPurchaseServices::Stop();
    // With the credit services stopped above, nobody takes the purchase away, and the test can
    // hand it to a commit of its own.
    Store().StorePagePurchase("s.wiz");
    ASSERT_TRUE(StepUntil([&] { return !Store().UnfinishedTransactions().empty(); }));
    const PhoneStore::Transaction bought = Store().UnfinishedTransactions().front();
    PlatformLib::PPtr<cMEKCommitBoosterProcess> first(new cMEKCommitBoosterProcess(1, true));
    // Ties the commit to this transaction, so that it can finish it after the credit.
    first->SetStoreTransaction(bought);
    ASSERT_TRUE(Finished(first.Get()));
    EXPECT_FALSE(first->HasError()) << first->GetErrorCode();
    EXPECT_EQ(Value("WizardPackAlreadySubmitted"), 1);
    EXPECT_EQ(Value("BOOSTER_buyin"), 9);
    EXPECT_FALSE(Store().IsUnfinished(bought.transactionId));

    // Flagged already: nothing is credited or consumed.
    SetValue("BOOSTER_buyin", 2);
    PlatformLib::PPtr<cMEKCommitBoosterProcess> second(new cMEKCommitBoosterProcess(1, true));
    ASSERT_TRUE(Finished(second.Get()));
    EXPECT_FALSE(second->HasError()) << second->GetErrorCode();
    // The commit ended at the step that looks at the flag, so it never came to a credit.
    EXPECT_EQ(second->GetStep(), cMEKCommitBoosterProcess::StepWizardFlag);
    EXPECT_EQ(Value("BOOSTER_buyin"), 2);
}

TEST_F(BoosterPurchase, AFailedReadOfTheWizardFlagIsReadAgainAfterRetry)
{
    // The first request of a wizard commit is the read of the flag, so that is the one to fail.
    FailNextRequest(5);
    PlatformLib::PPtr<cMEKCommitBoosterProcess> commit(new cMEKCommitBoosterProcess(1, true));
    ASSERT_TRUE(StepUntil([&] { return IsBoxShown() && Current().buttons.size() == 2; }));
    EXPECT_EQ(commit->GetStep(), cMEKCommitBoosterProcess::StepErrorBox);
    // The failed read must not be taken for an answer: nothing has been flagged while the box is
    // open. The fault was used up by then, so this read itself succeeds.
    EXPECT_EQ(Value("WizardPackAlreadySubmitted"), 0);
    ASSERT_TRUE(Press("MBRETRY"));
    ASSERT_TRUE(Finished(commit.Get()));
    EXPECT_FALSE(commit->HasError()) << commit->GetErrorCode();
    EXPECT_EQ(Value("WizardPackAlreadySubmitted"), 1);
    EXPECT_EQ(Value("BOOSTER_buyin"), 9);
}

TEST_F(BoosterPurchase, ATokenPackLeftUnfinishedIsCommittedThroughItsDeliveryHandler)
{
    // The test makes no commit itself; the handler registered by the started services has to pick
    // the purchase up.
    Store().StorePagePurchase("buyin50pack");
    // Both conditions have to hold together, the tokens credited and the transaction finished.
    // Asking for the value steps frames too, which is what moves the commit on.
    ASSERT_TRUE(StepUntil([&] { return Value("BOOSTER_buyin") == 9 && Store().UnfinishedTransactions().empty(); }));
}

// Kill trials of a token pack bought on the store's page: the run is cut at
// every frame from the purchase to the end of its credit (the credit's
// processes end where they stand, an answer on its way is lost; the store's
// file, the kept tokens and the server stay) and the program starts again
// on the same folder. Each trial ends with the pack credited once when the
// store sold it, nothing when it had not yet, and nothing left unfinished.
TEST_F(BoosterPurchase, AKillAtAnyFrameOfATokenPackPurchaseLeavesExactlyWhatWasPaid)
{
    // Holds the commits alive so that a restart can cancel them and the test can see when one has
    // ended.
    std::vector<PlatformLib::PPtr<PlatformLib::Process>> commits;
    // Registers a starter for buyin50 that makes the usual commit but keeps a reference to it.
    // Restart starts the services anew, so this has to be called again before each purchase.
    auto watchCommits = [&] {
        iOSAppStoreHandler::Get()->RegisterCommitStarter("buyin50", [&](const PhoneStore::Transaction& t) {
            auto* commit = new cMEKCommitBoosterProcess(1, false);
            commit->SetStoreTransaction(t);
            commits.emplace_back(commit);
            return PlatformLib::PPtr<PlatformLib::Process>(commit);
        });
    };
    // Imitates a killed program within one process: the running commits are cancelled where they
    // stand, memory is emptied, the connection is dropped, and everything starts again from the
    // folder.
    auto restart = [&] {
        for (const PlatformLib::PPtr<PlatformLib::Process>& commit : commits)
            if (!commit->IsEnded())
                commit->Cancel();
        commits.clear();
        MEKBoosterPurchaseServices::Stop();
        StoreServices::Stop();
        MEKBoosterGrantTokens::Configure("");
        // The link to the server goes with the program.
        Connection().Disconnect(false);
        // The old session has to be gone before the new sign-in, or the commit after the restart
        // could still run on the old link.
        ASSERT_TRUE(StepUntil([&] { return !gQANGameServer.IsSignedIn(); }));
        Restart();
        ASSERT_TRUE(SignIn());
    };
    // Room for the pack.
    metagametest::Deliver(metagametest::Package({{"mek_booster_config.cfg", "Boosters = [ { Code = buyin MaxNum = 99 } ]\n"},
                                                 {"mek_booster_sku_config.cfg", SKUs(kFirstPack)}}));
    // The frames an uncut purchase takes.
    watchCommits();
    // One purchase without a cut measures how many frames there are to cut at.
    Store().StorePagePurchase("buyin50pack");
    int frames = 0;
    // The limit of 2000 frames keeps a purchase that never ends from hanging the test; the checks
    // below then fail.
    while (frames < 2000 && (commits.empty() || !commits.back()->IsEnded())) {
        Step();
        ++frames;
    }
    // With the maximum raised to 99 a single credit reads 50 and a double one 99. With the usual 9
    // both would read the same.
    ASSERT_EQ(Value("BOOSTER_buyin"), 50);
    ASSERT_TRUE(Store().UnfinishedTransactions().empty());
    int trials = 0, paid = 0;
    // Cut 0 stops before the first frame after the purchase was asked for, and the last cuts lie
    // just past the end, where a restart must not credit again.
    for (int cut = 0; cut <= frames + 2; ++cut) {
        SCOPED_TRACE(cut);
        SetValue("BOOSTER_buyin", 0);
        // Commits of the trial before would make this one look sold.
        commits.clear();
        watchCommits();
        Store().StorePagePurchase("buyin50pack");
        for (int i = 0; i < cut; ++i)
            Step();
        // Sold: the store holds the transaction, or has handed it to a
        // credit already.
        const bool sold = !Store().UnfinishedTransactions().empty() || !commits.empty();
        // Whether the pack was sold had to be decided before this call, because the restart clears
        // the list of commits.
        restart();
        ASSERT_TRUE(StepUntil([&] { return Store().UnfinishedTransactions().empty(); }));
        // Some more frames after the store is empty, so that a late second credit would still be
        // seen.
        Steps(10);
        EXPECT_EQ(Value("BOOSTER_buyin"), sold ? 50 : 0) << "cut at frame " << cut << " of " << frames;
        ++trials;
        paid += sold ? 1 : 0;
    }
    // If no cut fell after the sale, the loop would have proved nothing about a paid pack.
    EXPECT_GT(paid, 0);
    std::printf("token pack kill trials: %d (%d after the sale)\n", trials, paid);
}

// The outcome the store screen heard.
struct Outcome {
    void On(bool success) { heard = success ? 1 : 0; }
    // The delegate keeps a pointer to this object, so the object has to outlive the process that
    // calls it.
    Qv::Delegate<void(bool)> Callback() { return Qv::Delegate<void(bool)>::create<&Outcome::On>(this); }
    // -1 means that nothing was heard, 0 a failure and 1 a success, so silence is not mistaken for
    // a failed purchase.
    int heard = -1;
};

// Kill trials of the store screen's purchase of the token pack: the
// purchase runs in a child process that is killed with SIGKILL after each of
// its frames, as each of its transaction messages reaches the server (which
// then applies it with nobody left to hear the answer) and at moments spread
// over its time; the next start is another process on the same folder and
// the same server database. Each trial must leave exactly what the store
// charged: the pack's 50 tokens and its transaction finished, or no charge
// and no tokens. ZZ_KILL_TRIALS_SCALE=N runs N times the trials.
TEST_F(BoosterPurchase, ASigkillAtAnyMomentOfATokenPackPurchaseLeavesExactlyWhatWasPaid)
{
    // Room for the pack.
    metagametest::Deliver(metagametest::Package({{"mek_booster_config.cfg", "Boosters = [ { Code = buyin MaxNum = 99 } ]\n"},
                                                 {"mek_booster_sku_config.cfg", SKUs(kFirstPack)}}));
    // The sign-in of SetUp made the one account; its id lets the test read and set the profile on
    // the server directly, without a client.
    const std::vector<uint64_t> accounts = m_TestServer->accountIds();
    ASSERT_EQ(accounts.size(), 1u);
    const uint64_t user = accounts.front();
    ASSERT_TRUE(LeaveTheServerToChildren());
    m_Online.SetInternet(true);
    // Read from the server itself, since the parent has no session of its own to ask with. A key
    // that was never written counts as 0.
    auto tokens = [&] { return m_TestServer->profileInteger(user, "BOOSTER_buyin").value_or(0); };
    // Stops the services the process came with and drops the tokens in memory, so that the run
    // knows only what the folder holds.
    auto startAgain = [&] {
        MEKBoosterPurchaseServices::Stop();
        StoreServices::Stop();
        MEKBoosterGrantTokens::Configure("");
        Restart();
    };
    int charged = 0;
    zztest::KillTrialPlan plan;
    // Each trial begins with an empty folder and no tokens, so the charges counted at its end are
    // its own.
    plan.setUp = [&] {
        std::filesystem::remove_all(m_DataFolder);
        std::filesystem::create_directories(m_DataFolder);
        ASSERT_TRUE(m_TestServer->setProfileInteger(user, "BOOSTER_buyin", 0));
    };
    // Runs in the child that may be killed at any moment. The numbers given to Fail tell the ways
    // apart: 3 for the start, 4 for no process, 5 for a purchase that ended wrongly.
    plan.run = [&](zztest::KillTrialChild::Run& run) {
        startAgain();
        if (!StartAsAChild())
            zztest::KillTrialChild::Run::Fail(3);
        // Declared before the purchase and so destroyed after it, because the purchase keeps a
        // callback into it.
        Outcome outcome;
        // Called once the child has started and signed in, just before the purchase is made.
        run.Started();
        PlatformLib::PPtr<cKORBuyProcess> buy = cKORBuyProcess::CreateBuyBuyInTokenProcess(outcome.Callback());
        if (!buy)
            zztest::KillTrialChild::Run::Fail(4);
        // Steps the purchase until it ends and gives the number of frames it took, which is handed
        // on through End.
        const int frame = run.Frames([&] { Step(); }, [&] { return buy->IsEnded(); });
        // Uncut, the store screen hears of its success.
        if (outcome.heard != 1 || buy->HasError()) {
            std::fprintf(stderr, "the purchase ended with error %d after %d frames; the screen heard %d\n",
                         buy->GetErrorCode(), frame, outcome.heard);
            zztest::KillTrialChild::Run::Fail(5);
        }
        run.End(frame);
    };
    // First another process starts on the folder the kill left behind and completes what it finds;
    // then the parent compares the store's files with the server's database.
    plan.check = [&](const std::string& trial) {
        zztest::ExpectNextStart(
            [&] {
                startAgain();
                StartAsAChild();
                // An empty store alone is not enough: a delivery may still wait in the queue, so
                // both have to be empty. Not reaching that gives 6.
                const bool delivered = StepUntil([&] {
                    return Store().UnfinishedTransactions().empty() && iOSAppStoreHandler::Get()->QueuedCount() == 0;
                });
                return delivered ? 0 : 6;
            },
            trial);
        // What the store charged, what it still holds, what the server has.
        Store().Configure(m_DataFolder);
        // Counted from the store's receipts, which say what was charged whatever became of the
        // purchase afterwards.
        int charges = 0;
        for (const PhoneStore::Receipt& charge : Store().Charges())
            charges += charge.productId == "buyin50pack" ? 1 : 0;
        // A trial makes one purchase and the next start makes none, so a second charge would mean
        // that the pack was bought again.
        EXPECT_LE(charges, 1) << trial;
        EXPECT_TRUE(Store().UnfinishedTransactions().empty()) << trial;
        // The rule of the whole test in one line: no charge gives 0 tokens and one charge 50, for
        // every moment of the kill.
        EXPECT_EQ(tokens(), 50 * charges) << trial << ": " << charges << " charges";
        charged += charges > 0 ? 1 : 0;
    };
    const zztest::KillTrialCounts counts = zztest::RunKillTrials(*m_TestServer, plan);
    // Kills before the charge and after it both happened.
    EXPECT_GT(charged, 1);
    // The uncut run is checked and charged too, hence the extra one in both bounds. With 40 kills,
    // charged has to lie from 2 to 40, which is 1 to 39 of the killed runs.
    EXPECT_LT(charged, counts.Total() + 1);
    std::printf("token pack kill trials: %s; %d charged\n", counts.Describe().c_str(), charged - 1);
}

// ---------------------------------------------------------------------------
// The wizard pack

class WizardPack : public BoosterPurchase {
protected:
    // Adds to the purchase fixture what the wizard pack needs: a table list of its own and the
    // texts of the download question.
    void SetUp() override
    {
        BoosterPurchase::SetUp();
        // The table list is global; it is kept here, emptied for the test and put back in
        // TearDown.
        m_Saved = gTableInfoHolder.entries;
        gTableInfoHolder.entries.removeAll();
        m_SavedTable = StringTable::sInstance;
        // Only the texts the question uses. The %n is where the size in megabytes goes.
        const std::string texts = "<UTF-8>\n[DOWNLOAD_SIZE_WARNING_MB] {Download %n MB?}\n[GUI_YES] {Yes}\n[GUI_NO] {No}\n";
        Qv::SimpleMemoryFileSystem files;
        files.setNMaxOpenedFiles(2);
        // The entry carries the language and the extension, while addFile below is given the plain
        // name.
        files.addEntry(Qv::PureString("wiz_eng.lst"), texts.data(), Qv::s32(texts.size()));
        m_Texts.addFile(files, Qv::PureString("wiz"), true, false);
        StringTable::sInstance = &m_Texts;
        // A completed pack sets this static flag, so it is cleared on both sides of a test.
        TableCatalogue::adsRemoved = false;
    }
    void TearDown() override
    {
        // The global pointer must leave m_Texts before that member is destroyed with the fixture.
        StringTable::sInstance = m_SavedTable;
        // The test's entries hold plain pointers to the previews in m_Previews, so they are
        // replaced while those still exist.
        gTableInfoHolder.entries = m_Saved;
        TableCatalogue::adsRemoved = false;
        BoosterPurchase::TearDown();
    }
    // Tables 1 to 3; the missing ones wait in the store with their sizes.
    void Tables(bool twoMissing)
    {
        // The second size is one byte short of 8 MB: 8388607 / 1048576 rounds down to 7, so the
        // question reads 7 MB. Rounding up would give 8, and adding the third table's 3 MB would
        // give 10.
        const int sizes[3] = {1048576, 7340032 + 1048575, 3145728};
        for (int id = 1; id <= 3; ++id) {
            auto preview = std::make_unique<cPreviewTableInfo>();
            preview->ContextID = id;
            preview->DownloadSize = sizes[id - 1];
            Qv::SharedPointer<cTableInfoBase> entry(new cTableInfoBase(id));
            // A plain pointer: the entry does not own the preview, which is moved into m_Previews
            // below and stays at the same address.
            entry->preview = preview.get();
            // Table 1 is installed in either case, so the first missing one is never the first in
            // the list.
            entry->state = twoMissing && id > 1 ? cTableInfoBase::kInStore : cTableInfoBase::kInstalled;
            gTableInfoHolder.entries.add(entry);
            m_Previews.push_back(std::move(preview));
        }
    }
    // Only for an id that Tables has added, as the result of the lookup is used without a test.
    bool Owned(int id) { return gTableInfoHolder.FindTableInfoPtrByContextID(id)->owned; }

    Qv::DynamicArray<Qv::SharedPointer<cTableInfoBase>> m_Saved;
    std::vector<std::unique_ptr<cPreviewTableInfo>> m_Previews;
    StringTable* m_SavedTable = nullptr;
    StringTable m_Texts;
};

TEST_F(WizardPack, MissingTablesAreOfferedOnceAndThePackCompletesWhateverTheAnswer)
{
    // The answer decides about the downloads alone. Everything else checked at the end is the same
    // for both, because the pack is paid for whichever button is pressed.
    struct Case {
        const char* answer;
        std::vector<std::string> downloads;
    } cases[] = {
        {"GUI_YES", {"cZoruzozDownloadTableProcess::Create 2 1", "cZoruzozDownloadTableProcess::Create 3 1"}},
        {"GUI_NO", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        gTableInfoHolder.entries.removeAll();
        Tables(true);
        // The first case leaves the flag set; with it the second would find the pack credited
        // already and add no tokens.
        SetValue("WizardPackAlreadySubmitted", 0);
        SetValue("BOOSTER_buyin", 0);
        zztest::clearRecordedCalls();
        TableCatalogue::adsRemoved = false;
        m_ShownBoxes.clear();
        PlatformLib::PPtr<cMEKCommitWizardPackProcess> pack(new cMEKCommitWizardPackProcess());
        ASSERT_TRUE(StepUntil([&] { return IsBoxShown() && Current().buttons.size() == 2; }));
        // Only the first missing table's size, in whole megabytes.
        EXPECT_EQ(Current().text, "Download 7 MB?");
        EXPECT_EQ(Current().buttons, (std::vector<std::string>{"GUI_YES", "GUI_NO"}));
        ASSERT_TRUE(Press(c.answer));
        ASSERT_TRUE(Finished(pack.Get()));
        // Both missing tables are fetched after a yes, in the order of the list, although the
        // question named the size of the first only.
        EXPECT_EQ(Calls("cZoruzozDownloadTableProcess::Create"), c.downloads);
        EXPECT_TRUE(Owned(1) && Owned(2) && Owned(3));
        EXPECT_TRUE(TableCatalogue::adsRemoved);
        EXPECT_EQ(Value("WizardPackAlreadySubmitted"), 1);
        EXPECT_EQ(Value("BOOSTER_buyin"), 9);
    }
}

TEST_F(WizardPack, WithEveryTableOnTheDeviceNothingIsAsked)
{
    Tables(false);
    PlatformLib::PPtr<cMEKCommitWizardPackProcess> pack(new cMEKCommitWizardPackProcess());
    ASSERT_TRUE(Finished(pack.Get()));
    // Other boxes may have been shown, so each one is searched for the yes button of the download
    // question.
    for (const auto& box : m_ShownBoxes)
        EXPECT_EQ(std::find(box.buttons.begin(), box.buttons.end(), "GUI_YES"), box.buttons.end());
    EXPECT_TRUE(Calls("cZoruzozDownloadTableProcess::Create").empty());
    EXPECT_TRUE(Owned(1) && Owned(2) && Owned(3));
    EXPECT_EQ(Value("WizardPackAlreadySubmitted"), 1);
}

TEST_F(WizardPack, AWizardPackBoughtOnTheStorePageIsCompletedAndThenFinished)
{
    Tables(false);
    // Nothing in the test starts a process: the purchase is delivered to the services, which have
    // to make the tables owned, credit the tokens and only then finish the transaction.
    Store().StorePagePurchase("s.wiz");
    ASSERT_TRUE(StepUntil([&] { return Value("WizardPackAlreadySubmitted") == 1 && Store().UnfinishedTransactions().empty(); }));
    EXPECT_TRUE(Owned(1) && Owned(2) && Owned(3));
    EXPECT_EQ(Value("BOOSTER_buyin"), 9);
}

TEST_F(BoosterPurchase, AConsumptionFinishesOnlyTheTransactionItNames)
{
    // A pack charged while no credit can run: it waits for the next start.
    MEKBoosterPurchaseServices::Stop();
    Store().StorePagePurchase("buyin5");
    ASSERT_TRUE(StepUntil([&] { return !Store().UnfinishedTransactions().empty(); }));
    const PhoneStore::Transaction charged = Store().UnfinishedTransactions().front();
    // The order counts, since both rounds share one transaction: without a name it has to stay,
    // and the second round then finishes it. The other way round nothing would be left to test.
    for (const std::string& named : {std::string(), charged.transactionId}) {
        SCOPED_TRACE(named.empty() ? "no transaction named" : "the charged transaction named");
        PlatformLib::PPtr<cQPBuyBoosterProcessInternal> consume = cQPBuyBoosterProcessInternal::Create(
            Qv::PureString("buyin5"), cQPBuyBoosterProcessInternal::eType_Consume, named);
        ASSERT_TRUE(Finished(consume.Get()));
        // Ending without an error does not say that anything was finished, so a caller that wants
        // a certain transaction finished has to name it.
        EXPECT_FALSE(consume->HasError());
        EXPECT_EQ(Store().IsUnfinished(charged.transactionId), named.empty());
    }
}

} // namespace boosterpurchasetest

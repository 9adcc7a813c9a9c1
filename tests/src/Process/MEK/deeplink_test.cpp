// The one-time reward of a promotional link, against our game server: the
// attribution texts searched for the reward name, the inventory read for a
// claim, the credit and the claim marker in one request (both or neither,
// a retry after a lost reply applied once), the event, the award pop-up
// that stays until the player closes it, and the runs that reward nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Process/MEK/KORDeepLinkProcess.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKAwardBuyInTokenProcess.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/PlatformLib/Net/GameServerInventoryTransaction.h"
#include "Process/PlatformLib/Net/GameServerProfileRequest.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "_linux/AttributionClient.h"
#include "support/callrecord.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Screens/MEKAwardBuyInTokenMBoxInstance.h"
#include "app_delegate.h"
#include "metagame_support.h"
#include "src/Process/QanGameServer/signedinfixture.h"
#include "support/gameserver/killtrials.h"

namespace deeplinktest {

using metagametest::ParameterValue;
namespace Parameters = PlatformLib::GameServerTelemetryParameters;

int RecordedCalls(const std::string& prefix)
{
    int count = 0;
    const Qv::DynamicArray<Qv::String> calls = zztest::recordedCalls();
    for (int i = 0; i < calls.getCount(); ++i) {
        const std::string call(calls[i].chars() ? calls[i].chars() : "", size_t(calls[i].length()));
        count += call.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return count;
}

struct Item {
    std::string name;
    int count;
};

class DeepLink : public accounttest::SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        delete cKOROnlineConfig::GetIfCreated();
        cKOROnlineConfig::Get();
        cMEKBoosterHandler::Get();
        m_SavedDelegate = cAttributionTracker::Get().GetDelegate();
        cAttributionTracker::Get().Configure(Qv::PureString(""), Qv::PureString(""), &m_Delegate);
        zztest::clearRecordedCalls();
    }
    void TearDown() override
    {
        EndDeepLink();
        cAttributionTracker::Get().Configure(Qv::PureString(""), Qv::PureString(""), m_SavedDelegate);
        metagametest::EndProcess(cMEKBoosterHandler::GetIfCreated());
        delete cKOROnlineConfig::GetIfCreated();
        SignedInFixture::TearDown();
    }
    // The attribution client delivered these texts.
    void Links(const std::vector<std::string>& texts)
    {
        AppDictionary data;
        for (size_t i = 0; i < texts.size(); ++i)
            data.set("key" + std::to_string(i), texts[i]);
        m_Delegate.onConversionDataReceived(data);
    }
    // The run ends: the next Get makes a new process, as the next start does.
    void EndDeepLink()
    {
        cKORDeepLinkProcess* process = cKORDeepLinkProcess::GetIfCreated();
        if (!process)
            return;
        PlatformLib::PPtr<PlatformLib::Process> keep(process);
        process->Shutdown();
        StepUntil([&] { return process->IsEnded(); });
    }
    cKORDeepLinkProcess* Run() { return cKORDeepLinkProcess::Get(); }
    bool UntilStep(int step)
    {
        return StepUntil([&] { return cKORDeepLinkProcess::Get()->GetStep() == step; });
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
    // Sends the items (none: a read) and answers the inventory.
    std::vector<Item> Inventory(const std::vector<Item>& add = {})
    {
        PlatformLib::PPtr<PlatformLib::GameServerInventoryTransaction> transaction(
            new PlatformLib::GameServerInventoryTransaction(*gQANGameServer.GetTransactionManager()));
        for (const Item& item : add)
            transaction->m_Items.add(PlatformLib::GameServerInventoryItem(Qv::PureString(item.name.c_str()), 0,
                                                                          item.count, 0, true,
                                                                          PlatformLib::eUserProfileOverflowResult(0)));
        EXPECT_TRUE(StepUntil([&] { return transaction->IsEnded(); }));
        EXPECT_FALSE(transaction->HasError()) << transaction->GetErrorCode();
        std::vector<Item> items;
        for (const PlatformLib::GameServerInventoryItem& item : transaction->m_Items)
            items.push_back(Item{std::string(item.GetName().chars(), size_t(item.GetName().length())),
                                 item.GetFirstInt()});
        return items;
    }
    // The count of the item of that name; -1 when there is none.
    int ItemCount(const std::string& name)
    {
        for (const Item& item : Inventory())
            if (item.name == name)
                return item.count;
        return -1;
    }

    // The award pop-up's channel and the standard boxes' one: both show at
    // once, so the player answers each on its own channel.
    static constexpr int PopupChannel = 0;
    static constexpr int ErrorChannel = 1;
    bool Answer(int channel, int result)
    {
        cGUIMsgBoxHandlerInstance* handler = cGUIMsgBoxHandler::Get()->GetChannel(channel);
        cGUIMsgBoxInstance* shown = handler ? handler->GetShownInstance() : nullptr;
        if (!shown)
            return false;
        shown->m_Result = Qv::s8(result);
        handler->CloseMsgBox(shown);
        return true;
    }
    // The credit failed and its retry box is up.
    bool UntilErrorBox()
    {
        return StepUntil([&] {
            cMEKAwardBuyInTokenProcess* award = cKORDeepLinkProcess::Get()->GetAwardProcess();
            cGUIMsgBoxHandlerInstance* handler = cGUIMsgBoxHandler::Get()->GetChannel(ErrorChannel);
            return award && award->GetStep() == cMEKAwardBuyInTokenProcess::StepErrorAnswer && handler &&
                   handler->GetShownInstance();
        });
    }

    cAttributionDelegate m_Delegate;
    cAttributionDelegate* m_SavedDelegate = nullptr;
};

TEST_F(DeepLink, ALinkIsRewardedOncePerAccountWithThePopUpLeftToThePlayer)
{
    Links({"media_source", "campaign_buyin_x"});
    ASSERT_TRUE(SignIn());
    Run();
    ASSERT_TRUE(UntilStep(cKORDeepLinkProcess::StepClose));
    // The credit and the claim went in one request.
    EXPECT_EQ(Tokens(), 1);
    EXPECT_EQ(ItemCount("buyin"), 1);
    EXPECT_EQ(cMEKBoosterHandler::Get()->GetBoosterNum(0), 1);
    EXPECT_EQ(RecordedCalls("cDeepLinkRewardEvent buyin 1"), 1);
    EXPECT_EQ(RecordedCalls("cBuyInTokenEarnedEvent 1 3"), 1);
    ASSERT_NE(Run()->GetAwardBox(), nullptr);
    EXPECT_TRUE(Run()->GetAwardBox()->IsDeepLinkReward());
    EXPECT_EQ(RecordedCalls("cMEKAwardBuyInTokenMBoxInstance buyin 1"), 1);
    // The pop-up stays until the player closes it; then the process idles.
    Steps(30);
    EXPECT_EQ(Run()->GetStep(), cKORDeepLinkProcess::StepClose);
    ASSERT_TRUE(IsBoxShown());
    ASSERT_TRUE(Answer(PopupChannel, 0)); // collected
    ASSERT_TRUE(UntilStep(cKORDeepLinkProcess::StepIdle));
    EXPECT_EQ(Run()->GetAwardBox(), nullptr);
    EXPECT_FALSE(Run()->IsEnded());

    // The next start finds the claim and credits nothing.
    EndDeepLink();
    zztest::clearRecordedCalls();
    Run();
    ASSERT_TRUE(UntilStep(cKORDeepLinkProcess::StepIdle));
    EXPECT_FALSE(IsBoxShown());
    EXPECT_EQ(Tokens(), 1);
    EXPECT_EQ(RecordedCalls("cDeepLinkRewardEvent"), 0);
    EXPECT_EQ(RecordedCalls("cMEKAwardBuyInTokenMBoxInstance"), 0);
}

TEST_F(DeepLink, AFailedCreditRecordsNothing)
{
    Links({"campaign_buyin_x"});
    ASSERT_TRUE(SignIn());
    // The account is full of other items: the claim cannot be recorded, so
    // the add that travels with it must not stay either.
    std::vector<Item> filler;
    for (int i = 0; i < 200; ++i)
        filler.push_back(Item{"item" + std::to_string(i), 1});
    ASSERT_EQ(Inventory(filler).size(), 200u);
    Run();
    ASSERT_TRUE(UntilErrorBox());
    ASSERT_TRUE(Answer(ErrorChannel, 1)); // "MBCANCEL"
    ASSERT_TRUE(StepUntil([&] { return Run()->GetStep() >= cKORDeepLinkProcess::StepClose; }));
    EXPECT_EQ(Tokens(), 0);
    EXPECT_EQ(ItemCount("buyin"), -1);
    EXPECT_EQ(RecordedCalls("cDeepLinkRewardEvent"), 0);
    EXPECT_EQ(RecordedCalls("cBuyInTokenEarnedEvent"), 0);
    // The award pop-up was shown already (the test layer, which shows one
    // box at a time, may have let it go with the error box); once it is
    // closed the pass ends.
    Answer(PopupChannel, 0);
    ASSERT_TRUE(UntilStep(cKORDeepLinkProcess::StepIdle));
    EXPECT_EQ(Run()->GetAwardBox(), nullptr);
}

// Another device of the account claims between this one's read and its
// credit: the server refuses this credit with its claim, the pop-up goes
// and nothing is credited twice.
TEST_F(DeepLink, AClaimMadeElsewhereAfterTheReadCreditsNothingHere)
{
    Links({"campaign_buyin_x"});
    ASSERT_TRUE(SignIn());
    Run();
    ASSERT_TRUE(UntilStep(cKORDeepLinkProcess::StepReward));
    ASSERT_EQ(Inventory({{"buyin", 1}}).size(), 1u);
    ASSERT_TRUE(UntilStep(cKORDeepLinkProcess::StepIdle));
    EXPECT_EQ(Tokens(), 0);
    EXPECT_EQ(ItemCount("buyin"), 1);
    EXPECT_EQ(RecordedCalls("cDeepLinkRewardEvent"), 0);
    EXPECT_EQ(RecordedCalls("cBuyInTokenEarnedEvent"), 0);
    EXPECT_EQ(Run()->GetAwardBox(), nullptr);
    Steps(10);
    EXPECT_FALSE(IsBoxShown());
}

// Kill trials of a claim: the run is cut at every frame from the link's
// arrival to the end of the claim (the processes end where they stand, an
// answer on its way is lost; the server stays) and the program starts
// again. Each trial, a reward of its own, ends with exactly one credit and
// one claim.
TEST_F(DeepLink, AKillAtAnyFrameOfAClaimLeavesExactlyOneCredit)
{
    ASSERT_TRUE(SignIn());
    // Room for every trial's token.
    metagametest::Deliver(metagametest::Package({{"mek_booster_config.cfg", "Boosters = [ { Code = buyin MaxNum = 999 } ]\n"}}));
    auto kill = [&] {
        if (cKORDeepLinkProcess* process = cKORDeepLinkProcess::GetIfCreated()) {
            if (cMEKAwardBuyInTokenProcess* award = process->GetAwardProcess())
                award->Cancel();
            if (cMEKAwardBuyInTokenMBoxInstance* box = process->GetAwardBox())
                cGUIMsgBoxHandler::Get()->CloseMsgBox(box);
        }
        EndDeepLink();
        // The link to the server goes with the program.
        Connection().Disconnect(false);
        ASSERT_TRUE(StepUntil([&] { return !gQANGameServer.IsSignedIn(); }));
        ASSERT_TRUE(SignIn());
    };
    int frames = -1;
    int trials = 0;
    // Every frame up to a claim's end; a long one (a slow machine) in strides.
    for (int cut = 0, stride = 1; frames < 0 || cut <= frames + 2; cut += stride) {
        SCOPED_TRACE(cut);
        const std::string name = "kill_trial_" + std::to_string(trials);
        ParameterValue reward(Parameters::ParameterDeepLinkRewardName(), Qv::String(name.c_str()));
        Links({"campaign_" + name});
        const long long before = Tokens();
        Run();
        int stepped = 0;
        // The first trial runs uncut and measures the frames a claim takes.
        while (stepped < 2000 && (frames >= 0 ? stepped < cut : Run()->GetStep() < cKORDeepLinkProcess::StepClose)) {
            Step();
            ++stepped;
        }
        if (frames < 0) {
            frames = stepped;
            stride = 1 + frames / 60;
            cut = -stride; // the cut trials begin at frame 0
        }
        kill();
        // The next start.
        Run();
        ASSERT_TRUE(StepUntil([&] {
            Answer(PopupChannel, 0);
            return Run()->GetStep() == cKORDeepLinkProcess::StepIdle;
        }));
        EXPECT_EQ(Tokens(), before + 1);
        EXPECT_EQ(ItemCount(name), 1);
        EndDeepLink();
        ++trials;
    }
    std::printf("deep-link claim kill trials: %d\n", trials);
}

// Kill trials of a claim across real kills: the claim runs in a child
// process killed with SIGKILL after each of its frames, as each of its
// transaction messages reaches the server (which then applies it with
// nobody left to hear the answer) and at moments spread over its time; the
// next start is another process on the same folder and the same server
// database. Each trial, a reward of its own, ends with the reward credited
// exactly once and its claim recorded. ZZ_KILL_TRIALS_SCALE=N runs N times
// the trials.
TEST_F(DeepLink, ASigkillAtAnyMomentOfAClaimLeavesExactlyOneCredit)
{
    ASSERT_TRUE(SignIn());
    // Room for every trial's token.
    metagametest::Deliver(metagametest::Package({{"mek_booster_config.cfg", "Boosters = [ { Code = buyin MaxNum = 999 } ]\n"}}));
    const std::vector<uint64_t> accounts = m_TestServer->accountIds();
    ASSERT_EQ(accounts.size(), 1u);
    const uint64_t user = accounts.front();
    ASSERT_TRUE(LeaveTheServerToChildren());
    auto tokens = [&] { return m_TestServer->profileInteger(user, "BOOSTER_buyin").value_or(0); };
    // Each trial's reward is named anew (the default again after the test).
    ParameterValue reward(Parameters::ParameterDeepLinkRewardName(), Qv::String("buyin"));
    std::string name;
    long long before = 0;
    int trials = 0;
    zztest::KillTrialPlan plan;
    plan.setUp = [&] {
        name = "kill_trial_" + std::to_string(trials++);
        Parameters::ParameterDeepLinkRewardName().SetLocalValue(Qv::String(name.c_str()));
        Links({"campaign_" + name});
        before = tokens();
    };
    plan.run = [&](zztest::KillTrialChild::Run& run) {
        if (!StartAsAChild())
            zztest::KillTrialChild::Run::Fail(3);
        // The start loaded the stored parameter values: the trial's name again.
        Parameters::ParameterDeepLinkRewardName().SetLocalValue(Qv::String(name.c_str()));
        run.Started();
        Run();
        const int frame =
            run.Frames([&] { Step(); }, [&] { return Run()->GetStep() >= cKORDeepLinkProcess::StepClose; });
        if (Run()->GetStep() != cKORDeepLinkProcess::StepClose) {
            std::fprintf(stderr, "the claim stopped at step %d after %d frames\n", Run()->GetStep(), frame);
            zztest::KillTrialChild::Run::Fail(5);
        }
        run.End(frame);
    };
    plan.check = [&](const std::string& trial) {
        zztest::ExpectNextStart(
            [&] {
                if (!StartAsAChild())
                    return 3;
                Parameters::ParameterDeepLinkRewardName().SetLocalValue(Qv::String(name.c_str()));
                Run();
                const bool idle = StepUntil([&] {
                    Answer(PopupChannel, 0);
                    return Run()->GetStep() == cKORDeepLinkProcess::StepIdle;
                });
                return idle ? 0 : 6;
            },
            trial);
        EXPECT_EQ(tokens(), before + 1) << trial;
        EXPECT_EQ(m_TestServer->inventoryCount(user, name), std::optional<uint32_t>(1)) << trial;
    };
    const zztest::KillTrialCounts counts = zztest::RunKillTrials(*m_TestServer, plan);
    EXPECT_GT(counts.afterFrame, 0);
    EXPECT_GT(counts.atMessage, 0);
    std::printf("deep-link claim kill trials: %s\n", counts.Describe().c_str());
}

TEST_F(DeepLink, ARepeatAfterALostReplyIsAppliedOnce)
{
    Links({"campaign_buyin_x"});
    ASSERT_TRUE(SignIn());
    Run();
    ASSERT_TRUE(UntilStep(cKORDeepLinkProcess::StepCredit));
    // The server applies the request but the reply reports a failure.
    m_TestServer->addFault({0, -1, 'T', 1, {GameServerTool::FaultAction::Kind::FinalResult, 5}, 1});
    ASSERT_TRUE(UntilErrorBox());
    EXPECT_EQ(RecordedCalls("cDeepLinkRewardEvent"), 0);
    ASSERT_TRUE(Answer(ErrorChannel, 0)); // "MBRETRY"
    ASSERT_TRUE(UntilStep(cKORDeepLinkProcess::StepClose));
    EXPECT_EQ(Tokens(), 1);
    EXPECT_EQ(ItemCount("buyin"), 1);
    EXPECT_EQ(RecordedCalls("cDeepLinkRewardEvent buyin 1"), 1);
}

TEST_F(DeepLink, ANeverSignedInPlayerKeepsItWaitingWithoutARequest)
{
    Links({"campaign_buyin_x"});
    Run();
    Steps(60);
    EXPECT_EQ(Run()->GetStep(), cKORDeepLinkProcess::StepLookForLink);
    EXPECT_FALSE(gQANGameServer.IsSignedIn());
    EXPECT_EQ(RecordedCalls("cMEKAwardBuyInTokenMBoxInstance"), 0);
    EXPECT_FALSE(IsBoxShown());
}

// The cases of one run: what the attribution client delivered, the server's
// reward, what the inventory held before, and what the run grants.
struct RewardCase {
    const char* what;
    bool delivered;
    std::vector<std::string> texts;
    std::string rewardName;
    long long quantity;
    std::vector<Item> held;
    int tokens; // 0: nothing is rewarded
};

class DeepLinkCases : public DeepLink, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(DeepLinkCases, RewardsOnlyANamedUnclaimedLink)
{
    const RewardCase& c = GetParam();
    SCOPED_TRACE(c.what);
    ParameterValue name(Parameters::ParameterDeepLinkRewardName(), Qv::String(c.rewardName.c_str()));
    ParameterValue quantity(Parameters::ParameterDeepLinkRewardQuantity(), c.quantity);
    if (c.delivered)
        Links(c.texts);
    ASSERT_TRUE(SignIn());
    if (!c.held.empty())
        Inventory(c.held);
    Run();
    if (c.tokens == 0) {
        // Straight to idle: no pop-up was opened.
        ASSERT_TRUE(UntilStep(cKORDeepLinkProcess::StepIdle));
        Steps(10);
        EXPECT_FALSE(IsBoxShown());
        EXPECT_EQ(Tokens(), 0);
        EXPECT_EQ(RecordedCalls("cDeepLinkRewardEvent"), 0);
        return;
    }
    ASSERT_TRUE(UntilStep(cKORDeepLinkProcess::StepClose));
    EXPECT_EQ(Tokens(), c.tokens);
    EXPECT_EQ(ItemCount(c.rewardName), 1);
    // The pop-up shows the buy-in tokens whatever the reward is named.
    Qv::EmbeddedString<96> shown;
    shown.format("cMEKAwardBuyInTokenMBoxInstance buyin %n", Qv::fs32(c.tokens));
    EXPECT_EQ(RecordedCalls(std::string(shown.chars(), size_t(shown.length()))), 1);
    EXPECT_EQ(RecordedCalls("cDeepLinkRewardEvent " + c.rewardName + " " + std::to_string(c.tokens)), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DeepLinkCases,
    ::testing::Values(
        RewardCase{"the name between other characters", true, {"x", "promo-buyin-2024"}, "buyin", 1, {}, 1},
        RewardCase{"capital letters only: bytes differ", true, {"BUYIN"}, "buyin", 1, {}, 0},
        RewardCase{"a quantity of 0 disables it", true, {"campaign_buyin_x"}, "buyin", 0, {}, 0},
        RewardCase{"a held item of count 0 is no claim", true, {"campaign_buyin_x"}, "buyin", 1, {{"buyin", 0}}, 1},
        RewardCase{"a held item of count 2 is a claim", true, {"campaign_buyin_x"}, "buyin", 1, {{"buyin", 2}}, 0},
        RewardCase{"an item of another case is no claim", true, {"campaign_buyin_x"}, "buyin", 1, {{"BUYIN", 1}}, 1},
        RewardCase{"no data delivered", false, {}, "buyin", 1, {}, 0},
        RewardCase{"data delivered without values", true, {}, "buyin", 1, {}, 0},
        RewardCase{"an empty reward name", true, {"campaign_buyin_x"}, "", 1, {}, 0},
        RewardCase{"the server's own name and quantity", true, {"utm=gold7"}, "gold", 3, {}, 3}),
    [](const ::testing::TestParamInfo<RewardCase>& info) { return "Case" + std::to_string(info.index); });

} // namespace deeplinktest

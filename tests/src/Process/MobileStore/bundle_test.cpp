// Buying a bundle as the bundle layer does (cMobileBuyBundleProcess with the
// store's purchase installed) over the desktop phone store: the product
// picked by the tables owned, the bought mask, the one download question,
// the tables' ownership across a restart, and the refusals with their boxes;
// a bundle bought while no purchase waits, delivered through the store's
// queue; kill trials of the whole purchase.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../Store/storekit.h"
#include "Events/Vocabulary/SessionEvents.h"
#include "GUI/GUI.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/MobileStore/MobileBuyBundleProcess.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/ZoruzozDownloadTableProcess.h"
#include "TOV_GUI/Layers/BundlePurchase.h"
#include "Events/Vocabulary/StoreEvents.h"
#include "Events/Vocabulary/StorePurchaseEvents.h"
#include "bundle_definition.h"
#include "support/msgbox/msgboxfake.h"
#include "support/online/fakeonlineservices.h"

namespace bundletest {

using namespace storetest;
using PhoneStore::Outcome;
using PlatformLib::PPtr;

class FakeDownload : public cZoruzozDownloadTableProcess {
public:
    explicit FakeDownload(const sParams& params) : cZoruzozDownloadTableProcess(params) {}
    bool OnWork(double) override
    {
        if (s_Error != 0)
            SetError(s_Error);
        return true;
    }
    static cZoruzozDownloadTableProcess* Make(const sParams& params)
    {
        s_Made.push_back(params);
        return new FakeDownload(params);
    }
    static inline int s_Error = 0;
    static inline std::vector<sParams> s_Made;
};

class BuyBundle : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // The bundle's products join the store's.
        zztest::writeFile(m_ProductFile, ProductsWith(kBundleProducts));
        Restart();
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        GUI::gGUI.Shutdown();
        m_Layer = new cFakeMsgBoxLayer;
        m_Layer->SetLayerName(Qv::PureString("Boxes"));
        m_Layer->SetPriority(5);
        GUI::gGUI.AddGUILayer(m_Layer);
        m_Boxes = cGUIMsgBoxHandler::Get();
        Frame();
        m_Online.SetInternet(true);
        gQANGameServer.m_State = 4;
        FakeDownload::s_Error = 0;
        FakeDownload::s_Made.clear();
        cZoruzozDownloadTableProcess::SetFactory(&FakeDownload::Make);
        // Not on the device yet (published, downloadable).
        for (int id : {11, 12, 13})
            m_Tables.Get(id).state = 3;
    }
    void TearDown() override
    {
        cZoruzozDownloadTableProcess::SetFactory(nullptr);
        gQANGameServer.m_State = 0;
        for (int i = 0; i < cGUIMsgBoxInstance::ChannelCount; ++i)
            m_Boxes->GetChannel(i)->Cancel();
        delete m_Boxes;
        Frames(3);
        GUI::gGUI.Shutdown();
        m_Layer = nullptr;
        StoreTest::TearDown();
    }
    void Frame(double dt = 0.1)
    {
        process_test_clock::Step(dt);
        if (m_Layer)
            m_Layer->Process(static_cast<float>(dt));
    }
    // Runs until the process ended or a box other than the wait box shows.
    void RunUntilEndedOrAsked(PlatformLib::Process& process)
    {
        for (int i = 0; i < 600 && !process.IsEnded(); ++i) {
            Frame();
            if (ShownBox() == "DOWNLOAD_SIZE_WARNING")
                return;
        }
        for (int i = 0; i < 20; ++i)
            Frame();
    }
    // The player's answer, then the box goes.
    void Reply(int button)
    {
        m_Layer->Answer(button);
        for (int i = 0; i < 5; ++i)
            Frame();
    }
    std::string ShownBox() { return m_Layer->m_Shown ? m_Layer->m_Text : std::string(); }
    static Qv::SharedPointer<cBundleDefinition> Bundle(std::vector<int> tables, int skus = 3)
    {
        return MakeBundle(tables, skus);
    }
    // The next start on the same data folder: the tables scanned anew.
    void RestartAndScan()
    {
        StoreServices::Stop();
        Restart();
        for (int id : {11, 12, 13})
            m_Tables.Rescan(id);
    }
    std::vector<int> Owned()
    {
        std::vector<int> ids;
        for (int id : {11, 12, 13})
            if (m_Tables.Get(id).owned)
                ids.push_back(id);
        return ids;
    }
    std::vector<int> Downloads() const
    {
        std::vector<int> ids;
        for (const auto& params : FakeDownload::s_Made)
            ids.push_back(params.m_tableContextID);
        return ids;
    }

    Tables m_Tables;
    zztest::FakeOnlineServices m_Online;
    cFakeMsgBoxLayer* m_Layer = nullptr;
    cGUIMsgBoxHandler* m_Boxes = nullptr;
};

TEST_F(BuyBundle, OneOwnedTablePicksTheSecondProductAndDownloadsTheOthersAfterYes)
{
    m_Tables.Get(11).owned = true;
    Fired<cPurchaseBundleStartEvent> starts;
    Fired<cZoruzozBuyBundleFromStoreEvent> fromStore;
    Fired<cPurchaseBundleFinishedEvent> finished;
    Fired<cIAPPurchaseSuccessEvent> bought;
    Qv::SharedPointer<cBundleDefinition> bundle = Bundle({11, 12, 13});
    PPtr<cMobileBuyBundleProcess> process(new cMobileBuyBundleProcess(bundle));
    ASSERT_NE(process->GetPurchase(), nullptr);
    auto& purchase = static_cast<cMobileBuyBundleStoreProcess&>(*process->GetPurchase());
    RunUntilEndedOrAsked(*process);
    ASSERT_EQ(ShownBox(), "DOWNLOAD_SIZE_WARNING");
    EXPECT_EQ(m_Layer->m_Buttons, (std::vector<std::string>{"GUI_YES:0", "GUI_NO:1"}));
    EXPECT_EQ(purchase.GetOwnedCount(), 1);
    EXPECT_EQ(purchase.GetBoughtMask(), 0b110u);
    ASSERT_EQ(bought.events.size(), 1u);
    EXPECT_EQ(storetest::Str(bought.events[0].m_ProductId), "bundle1");
    EXPECT_FALSE(bought.events[0].m_TableFlag);
    EXPECT_TRUE(bundle->Purchased);
    EXPECT_EQ(storetest::Str(bundle->GetPurchasedSKU()), "bundle1");
    for (int id : {11, 12, 13})
        EXPECT_TRUE(m_Tables.Get(id).owned) << id;
    Reply(0);
    RunUntilEndedOrAsked(*process);
    ASSERT_TRUE(process->IsEnded());
    EXPECT_EQ(process->GetErrorCode(), 0);
    EXPECT_EQ(Downloads(), (std::vector<int>{12, 13}));
    for (const auto& params : FakeDownload::s_Made) {
        EXPECT_TRUE(params.m_showTableName);
        EXPECT_FALSE(params.m_confirmSize);
        EXPECT_TRUE(params.m_showProgress);
    }
    ASSERT_EQ(starts.events.size(), 1u);
    ASSERT_EQ(fromStore.events.size(), 1u);
    EXPECT_EQ(storetest::Str(fromStore.events[0].m_ProductId), "bundle1");
    ASSERT_EQ(finished.events.size(), 1u);
    EXPECT_TRUE(finished.events[0].m_Purchased);
    // Delivered and recorded: nothing is left for the next start.
    EXPECT_TRUE(Store().UnfinishedTransactions().empty());
}

TEST_F(BuyBundle, DeclinedDownloadKeepsTheTablesOwnedAcrossARestartAndAsksOnce)
{
    Fired<cZoruzozTableDownloadSkippedEvent> skipped;
    Fired<cPurchaseBundleFinishedEvent> finished;
    // The remote data's bundle: its grant holds for the tables it lists.
    RemoteBundle remote({12, 13});
    Qv::SharedPointer<cBundleDefinition> bundle = remote.bundle;
    PPtr<cMobileBuyBundleProcess> process(new cMobileBuyBundleProcess(bundle));
    RunUntilEndedOrAsked(*process);
    ASSERT_EQ(ShownBox(), "DOWNLOAD_SIZE_WARNING");
    Reply(1);
    RunUntilEndedOrAsked(*process);
    ASSERT_TRUE(process->IsEnded());
    EXPECT_EQ(process->GetErrorCode(), 0);
    EXPECT_TRUE(Downloads().empty());
    ASSERT_EQ(skipped.events.size(), 1u);
    EXPECT_EQ(skipped.events[0].m_Source, 1);
    ASSERT_EQ(finished.events.size(), 1u);

    // The next start: the scan sets the granted tables owned from the
    // records; table 11 was not in the bundle.
    Restart();
    for (int id : {11, 12, 13})
        m_Tables.Rescan(id);
    EXPECT_FALSE(m_Tables.Get(11).owned);
    EXPECT_TRUE(m_Tables.Get(12).owned);
    EXPECT_TRUE(m_Tables.Get(13).owned);
    for (int id : {12, 13})
        m_Tables.Get(id).state = 3;

    // Bought already: straight to the question, no second purchase; one
    // question, then the downloads.
    Fired<cIAPPurchaseSuccessEvent> bought;
    Fired<cPurchaseBundleFinishedEvent> again;
    PPtr<cMobileBuyBundleProcess> second(new cMobileBuyBundleProcess(bundle));
    RunUntilEndedOrAsked(*second);
    ASSERT_EQ(ShownBox(), "DOWNLOAD_SIZE_WARNING");
    Reply(0);
    RunUntilEndedOrAsked(*second);
    ASSERT_TRUE(second->IsEnded());
    EXPECT_EQ(ShownBox(), "");
    EXPECT_TRUE(bought.events.empty());
    EXPECT_EQ(Downloads(), (std::vector<int>{12, 13}));
    ASSERT_EQ(again.events.size(), 1u);
    EXPECT_FALSE(again.events[0].m_Purchased);
}

TEST_F(BuyBundle, RefusalsEndWithTheirCodeAndBox)
{
    std::vector<int> many;
    for (int i = 0; i < 65; ++i)
        many.push_back(11 + i % 3);
    struct Case {
        const char* name;
        std::vector<int> tables;
        std::vector<int> owned;
        int skus;
        bool storeDeclines;
        bool online;
        int error;
        const char* box;
    };
    const Case cases[] = {
        {"more owned than products", {11, 12, 13}, {11, 12}, 2, false, true, -8, "PURCHASE_UNEXPECTED_ERROR"},
        {"65 tables", many, {}, 3, false, true, -8, "PURCHASE_UNEXPECTED_ERROR"},
        {"unknown table", {11, 99}, {}, 3, false, true, -8, "PURCHASE_UNEXPECTED_ERROR"},
        {"store declines", {11, 12}, {}, 3, true, true, -3, ""},
        {"no internet", {11, 12}, {}, 3, false, false, -6, "GO_ONLINE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int id : {11, 12, 13})
            m_Tables.Get(id).owned = false;
        for (int id : c.owned)
            m_Tables.Get(id).owned = true;
        m_Online.SetInternet(c.online);
        if (c.storeDeclines)
            Store().ScriptPurchase("bundle0", {Outcome::Failed});
        Fired<cPurchaseBundleFailedEvent> failed;
        Fired<cPurchaseIAPStartEvent> purchaseStarts;
        Qv::SharedPointer<cBundleDefinition> bundle = Bundle(c.tables, c.skus);
        PPtr<cMobileBuyBundleProcess> process(new cMobileBuyBundleProcess(bundle));
        RunUntilEndedOrAsked(*process);
        ASSERT_TRUE(process->IsEnded());
        EXPECT_EQ(process->GetErrorCode(), c.error);
        EXPECT_EQ(ShownBox(), c.box);
        ASSERT_EQ(failed.events.size(), 1u);
        EXPECT_EQ(failed.events[0].m_ErrorCode, c.error);
        EXPECT_FALSE(bundle->Purchased);
        EXPECT_EQ(purchaseStarts.events.size(), c.storeDeclines ? 1u : 0u);
        EXPECT_FALSE(m_Tables.Get(13).owned && c.owned.empty());
        m_Layer->Answer(0);
        for (int i = 0; i < 10; ++i)
            Frame();
    }
}

TEST_F(BuyBundle, BoughtWithNoPurchaseWaitingIsDeliveredOnceAndKeptAcrossStarts)
{
    struct Case {
        const char* name;
        // The store's answers reach the program before the next start.
        bool answeredInThisRun;
        std::vector<Outcome> steps;
    };
    const Case cases[] = {
        {"the store's own page", true, {}},
        {"charged while the program was stopped", false, {}},
        {"approved after the purchase ended pending", true, {Outcome::Deferred, Outcome::Purchased}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartOver();
        for (int id : {11, 12, 13})
            m_Tables.Get(id).owned = false;
        RemoteBundle remote({12, 13});
        Fired<cZoruzozBuyBundleFromStoreEvent> fromStore;
        PPtr<cMobileBuyBundleProcess> process;
        if (!c.steps.empty()) {
            // The purchase ends when the store waits for approval: the
            // player hears it is pending.
            Store().ScriptPurchase("bundle0", c.steps);
            process = PPtr<cMobileBuyBundleProcess>(new cMobileBuyBundleProcess(remote.bundle));
            for (int i = 0; i < 300 && !process->IsEnded(); ++i)
                Frame();
            ASSERT_TRUE(process->IsEnded());
            EXPECT_EQ(process->GetErrorCode(), -3);
            for (int i = 0; i < 5; ++i)
                Frame();
            EXPECT_EQ(ShownBox(), "PURCHASE_PENDING");
        } else if (c.answeredInThisRun) {
            Store().StorePagePurchase("bundle0");
        } else {
            Store().SetObserver(nullptr);
            Store().PushTransaction("bundle0", PhoneStore::TransactionState::Purchased);
            Frames(3);
            ASSERT_EQ(Store().UnfinishedTransactions().size(), 1u);
            EXPECT_TRUE(Owned().empty());
            RestartAndScan();
        }
        for (int i = 0; i < 20; ++i)
            Frame();
        EXPECT_EQ(Owned(), (std::vector<int>{12, 13}));
        EXPECT_TRUE(Store().UnfinishedTransactions().empty());
        ASSERT_EQ(fromStore.events.size(), 1u);
        EXPECT_EQ(storetest::Str(fromStore.events[0].m_ProductId), "bundle0");
        EXPECT_TRUE(remote.bundle->Purchased);

        // The next starts: the records alone keep the tables owned; nothing
        // is delivered or announced again.
        for (int start = 0; start < 2; ++start) {
            RestartAndScan();
            for (int i = 0; i < 10; ++i)
                Frame();
            EXPECT_EQ(Owned(), (std::vector<int>{12, 13}));
        }
        EXPECT_EQ(fromStore.events.size(), 1u);
        m_Layer->Answer(0);
        for (int i = 0; i < 10; ++i)
            Frame();
    }
}

TEST_F(BuyBundle, RepeatedOrRestoredTransactionOfARecordedBundleIsNotAnnouncedAgain)
{
    RemoteBundle remote({12, 13});
    Fired<cZoruzozBuyBundleFromStoreEvent> fromStore;
    Store().StorePagePurchase("bundle0");
    for (int i = 0; i < 10; ++i)
        Frame();
    ASSERT_EQ(fromStore.events.size(), 1u);
    for (const auto state : {PhoneStore::TransactionState::Restored, PhoneStore::TransactionState::Purchased}) {
        Store().PushTransaction("bundle0", state);
        for (int i = 0; i < 10; ++i)
            Frame();
    }
    EXPECT_EQ(fromStore.events.size(), 1u);
    EXPECT_EQ(Owned(), (std::vector<int>{12, 13}));
    EXPECT_TRUE(Store().UnfinishedTransactions().empty());
    EXPECT_EQ(cStoreEntitlements::Get().BundleTables("bundle0"), (std::vector<int>{12, 13}));
}

// Kill trials: a bundle purchase runs in a child process that is killed with
// SIGKILL after frame k, for every k from before the purchase to after its
// end (the download question answered, the downloads done), and then at
// moments spread over the whole run, which also fall inside a frame (between
// the store's charge and the record, for one). The next start on the same
// data folder leaves the player with exactly what the store charged for:
// both tables owned, recorded once and the transaction finished, or nothing
// at all.
TEST_F(BuyBundle, KillAtAnyMomentOfAPurchaseLeavesExactlyWhatWasPaidFor)
{
    RemoteBundle remote({12, 13});
    constexpr int NoSelfKill = -1;
    constexpr int MaxFrames = 250;
    // The child's run: killed by itself after the frame, or by the parent
    // (it waits for that after the purchase's end); unkilled, the exit
    // status is the number of frames the purchase took.
    auto run = [&](int killAfter, bool awaitKill) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        PPtr<cMobileBuyBundleProcess> process(new cMobileBuyBundleProcess(remote.bundle));
        bool answered = false;
        for (int frame = 0; frame < MaxFrames; ++frame) {
            if (frame == killAfter)
                ::raise(SIGKILL);
            if (!answered && ShownBox() == "DOWNLOAD_SIZE_WARNING") {
                m_Layer->Answer(0);
                answered = true;
            }
            Frame();
            if (killAfter == NoSelfKill && process->IsEnded()) {
                while (awaitKill)
                    ::pause();
                ::_exit(frame + 1);
            }
        }
        ::_exit(MaxFrames);
    };
    auto wait = [](pid_t pid) {
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        return status;
    };
    auto freshStart = [&] {
        RemoveStoredState();
        RestartAndScan();
        remote.bundle->Purchased = false;
        remote.bundle->OwnedTables.removeAll();
    };
    int charged = 0;
    int trials = 0;
    // The next start after a kill; true when the store had charged.
    auto check = [&](int status) {
        ++trials;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        RestartAndScan();
        const std::vector<std::string> paid = Store().OwnedProducts();
        for (int i = 0; i < 20; ++i)
            Frame();
        for (int id : {12, 13})
            m_Tables.Rescan(id);
        EXPECT_TRUE(Store().UnfinishedTransactions().empty());
        if (paid.empty()) {
            EXPECT_TRUE(Owned().empty());
            EXPECT_TRUE(cStoreEntitlements::Get().Records().empty());
            return;
        }
        ++charged;
        EXPECT_EQ(paid, std::vector<std::string>{"bundle0"});
        EXPECT_EQ(Owned(), (std::vector<int>{12, 13}));
        EXPECT_EQ(cStoreEntitlements::Get().Records().size(), 1u);
        EXPECT_EQ(cStoreEntitlements::Get().BundleTables("bundle0"), (std::vector<int>{12, 13}));
    };

    freshStart();
    const auto begun = std::chrono::steady_clock::now();
    const int whole = wait(run(NoSelfKill, false));
    const auto took = std::chrono::steady_clock::now() - begun;
    ASSERT_TRUE(WIFEXITED(whole));
    const int frames = WEXITSTATUS(whole);
    ASSERT_LT(frames, MaxFrames);
    for (int kill = 0; kill <= frames + 2; ++kill) {
        SCOPED_TRACE("killed after frame " + std::to_string(kill));
        freshStart();
        check(wait(run(kill, false)));
    }
    const int framed = trials;
    std::mt19937 random(226);
    constexpr int Moments = 24;
    for (int i = 0; i < Moments; ++i) {
        const auto moment = std::chrono::duration_cast<std::chrono::microseconds>(
            took * (i + std::uniform_real_distribution<double>(0.0, 1.0)(random)) / Moments);
        SCOPED_TRACE("killed at " + std::to_string(moment.count()) + " us");
        freshStart();
        const pid_t pid = run(NoSelfKill, true);
        std::this_thread::sleep_for(moment);
        ::kill(pid, SIGKILL);
        check(wait(pid));
    }
    // Kills before and after the charge both happened.
    EXPECT_GT(charged, 0);
    EXPECT_LT(charged, trials);
    std::printf("bundle kill trials: %d (%d after a frame, %d at a moment), %d after the charge\n", trials, framed,
                trials - framed, charged);
}

} // namespace bundletest

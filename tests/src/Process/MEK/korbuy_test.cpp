// The store screens' product purchases through cKORBuyProcess's factories
// over the desktop phone store: one row per kind, the prices of the events,
// the store's refusal, the wait box's cancel, no internet, and a commit that
// fails after the store charged.
#include <functional>
#include <string>
#include <vector>

#include "../Store/storekit.h"
#include "GUI/GUI.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/MEK/KORBuyProcess.h"
#include "Process/ZoruzozDownloadTableProcess.h"
#include "support/callrecord.h"
#include "Events/Vocabulary/StorePurchaseEvents.h"
#include "TOV_GUI/Screens/StorePurchases.h"
#include "support/msgbox/msgboxfake.h"
#include "support/online/fakeonlineservices.h"
#include "support/boosterproducts.h"

namespace korbuytest {

using namespace storetest;
using PhoneStore::Outcome;
using PlatformLib::PPtr;

// The meta-game's credit step of a pack: ends as the test says after a
// frame, finishing the store transaction only when the server had it.
class FakeCommit : public PlatformLib::Process {
public:
    // The product is recorded at construction, not at success, so s_Credited lists every credit
    // that was started, including one that then fails.
    explicit FakeCommit(const PhoneStore::Transaction& transaction)
        : PlatformLib::Process(Qv::PureString("FakeCommit"), true), m_Transaction(transaction)
    {
        s_Credited.push_back(transaction.productId);
    }
    bool OnWork(double) override
    {
        // The failing path leaves before FinishTransaction, so the store still holds the
        // transaction as unfinished. That is what lets a later start deliver the pack again.
        if (s_Fails) {
            SetError(-2);
            return true;
        }
        PhoneStore::Store::Get().FinishTransaction(m_Transaction.transactionId);
        return true;
    }
    static PPtr<PlatformLib::Process> Start(const PhoneStore::Transaction& transaction)
    {
        return PPtr<PlatformLib::Process>(new FakeCommit(transaction));
    }
    // Runs the non-consumable delivery first and starts the commit only if that was not refused.
    // Kept reports that a commit is under way; finishing the transaction is then left to
    // FakeCommit::OnWork, and nothing here finishes it.
    static iOSAppStoreHandler::eDelivery Deliver(const PhoneStore::Transaction& transaction)
    {
        iOSAppStoreHandler* handler = iOSAppStoreHandler::Get();
        if (handler->DeliverNonConsumable(transaction) == iOSAppStoreHandler::eDelivery::Refused)
            return iOSAppStoreHandler::eDelivery::Refused;
        return handler->StartCommit(transaction) ? iOSAppStoreHandler::eDelivery::Kept
                                                 : iOSAppStoreHandler::eDelivery::Refused;
    }
    PhoneStore::Transaction m_Transaction;
    // Start and Deliver are registered as plain static functions and carry no test state, so the
    // switch and the record are static too. They outlive a test, which is why SetUp resets both.
    static inline bool s_Fails = false;
    static inline std::vector<std::string> s_Credited;
};

// Stands in for the table download: Make notes the parameters of each requested download, and the
// process ends at its first work call without fetching anything. The tests read s_Made to see
// which tables were asked for.
class FakeDownload : public cZoruzozDownloadTableProcess {
public:
    explicit FakeDownload(const sParams& params) : cZoruzozDownloadTableProcess(params) {}
    bool OnWork(double) override
    {
        // Zero means the download succeeds; any other value becomes the process's error.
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

// The outcomes a screen's callback heard.
struct Outcomes {
    void On(bool success) { heard.push_back(success); }
    // The delegate keeps a bare pointer to this object, so Outcomes must outlive the process that
    // calls it. The tests declare it before the process pointer for that reason, since locals are
    // destroyed in reverse order.
    Qv::Delegate<void(bool)> Callback() { return Qv::Delegate<void(bool)>::create<&Outcomes::On>(this); }
    std::vector<bool> heard;
};

class KORBuy : public StoreTest {
protected:
    // Order matters here: the booster products are installed before the base set-up, the product
    // file is rewritten before Restart, and the credits are registered after it. The message box
    // layer joins the GUI before the box handler is fetched and the first frame runs.
    void SetUp() override
    {
        cMEKBoosterProducts::Install(&m_Products);
        StoreTest::SetUp();
        // The token pack joins the products.
        std::string products = kProducts;
        // Inserting before the last closing bracket puts the new entry inside the list that
        // kProducts ends with. Were there no bracket, rfind would give npos and insert would
        // throw.
        products.insert(products.rfind(']'), "  { ID = s.buyin50 Price = 0.99 Currency = USD Consumable = 1 }\n");
        zztest::writeFile(m_ProductFile, products);
        Restart();
        RegisterCredits();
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
        FakeCommit::s_Fails = false;
        FakeCommit::s_Credited.clear();
        FakeDownload::s_Error = 0;
        FakeDownload::s_Made.clear();
        cZoruzozDownloadTableProcess::SetFactory(&FakeDownload::Make);
        zztest::clearRecordedCalls();
    }
    // Undoes SetUp roughly in reverse. The channels are cancelled and the handler deleted while
    // the layer still exists, then a few frames pass before the GUI goes down. Clearing m_Layer
    // afterwards keeps Frame from touching a layer that was shut down.
    void TearDown() override
    {
        cZoruzozDownloadTableProcess::SetFactory(nullptr);
        for (int i = 0; i < cGUIMsgBoxInstance::ChannelCount; ++i)
            m_Boxes->GetChannel(i)->Cancel();
        delete m_Boxes;
        Frames(3);
        GUI::gGUI.Shutdown();
        m_Layer = nullptr;
        StoreTest::TearDown();
        cMEKBoosterProducts::Install(nullptr);
    }
    void RegisterCredits()
    {
        // These are the first names of the pairs in m_Products, not store ids such as s.wiz.
        // Remove-ads has no entry because it needs no commit here.
        for (const char* kind : {"buyin50", "wizpack"}) {
            Handler().RegisterCommitStarter(kind, &FakeCommit::Start);
            Handler().RegisterDeliveryHandler(kind, &FakeCommit::Deliver);
        }
    }
    // Steps the processes first and the box layer second, so a box raised by a process in this
    // step can be handled by the layer in the same frame.
    void Frame(double dt = 0.1)
    {
        process_test_clock::Step(dt);
        if (m_Layer)
            m_Layer->Process(static_cast<float>(dt));
    }
    bool RunUntilEnded(PlatformLib::Process& process)
    {
        // Gives the process at most 600 frames, which is 60 seconds of test time at 0.1 each, so a
        // process that hangs fails the test instead of blocking it.
        for (int i = 0; i < 600 && !process.IsEnded(); ++i)
            Frame();
        // Another 20 frames, or 2 seconds, let work that outlasts the process settle, such as the
        // removal of ads or a box opening or closing. Checks made after this call see that later
        // state.
        for (int i = 0; i < 20; ++i)
            Frame();
        return process.IsEnded();
    }
    // The text counts only while a box is shown, so an empty string means that no box is open.
    std::string ShownBox() { return m_Layer->m_Shown ? m_Layer->m_Text : std::string(); }
    // Table purchases use table 11, whose product is table_a. Any kind not listed falls through to
    // the wizard pack.
    PPtr<cKORBuyProcess> Buy(int kind, Qv::Delegate<void(bool)> callback)
    {
        switch (kind) {
        case cKORBuyProcess::eKind_Table:
            return cKORBuyProcess::CreateBuyTableProcess(11, callback);
        case cKORBuyProcess::eKind_RemoveAllAds:
            return cKORBuyProcess::CreateBuyRemoveAllAdsProcess(callback);
        case cKORBuyProcess::eKind_BuyInTokens:
            return cKORBuyProcess::CreateBuyBuyInTokenProcess(callback);
        default:
            return cKORBuyProcess::CreateBuyWizardPackProcess(callback);
        }
    }

    testsupport::BoosterProducts m_Products{{{"removeads", "s.removeads"}, {"wizpack", "s.wiz"}, {"buyin50", "s.buyin50"}}};
    Tables m_Tables;
    zztest::FakeOnlineServices m_Online;
    cFakeMsgBoxLayer* m_Layer = nullptr;
    cGUIMsgBoxHandler* m_Boxes = nullptr;
};

TEST_F(KORBuy, EachKindIsBoughtReportedAndApplied)
{
    struct Case {
        const char* name;
        int kind;
        bool onDevice;       // a table that can be started already
        bool emptyCallback;  // the screen passes none
        const char* product;
        // Table ids whose download must have been requested, in order. Only a table that is not
        // yet on the device expects one.
        std::vector<int> downloads;
        std::vector<std::string> credited;
    };
    const Case cases[] = {
        {"table", cKORBuyProcess::eKind_Table, false, false, "table_a", {11}, {}},
        {"table on the device", cKORBuyProcess::eKind_Table, true, false, "table_a", {}, {}},
        {"remove ads", cKORBuyProcess::eKind_RemoveAllAds, true, false, "s.removeads", {}, {}},
        {"tokens", cKORBuyProcess::eKind_BuyInTokens, true, false, "s.buyin50", {}, {"s.buyin50"}},
        {"wizard pack", cKORBuyProcess::eKind_WizardPack, true, false, "s.wiz", {}, {"s.wiz"}},
        {"wizard pack, no callback", cKORBuyProcess::eKind_WizardPack, true, true, "s.wiz", {}, {"s.wiz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is read before TearDown, while the entitlements are still set up, and the file
        // is removed between TearDown and SetUp. Each case so starts without the purchases of the
        // one before.
        const std::string records = cStoreEntitlements::Get().RecordsFile();
        // The test framework has already run SetUp once and will run TearDown after the body, so
        // tearing down first and setting up again keeps the calls paired.
        TearDown();
        std::remove(records.c_str());
        SetUp();
        m_Tables.Get(11).state = c.onDevice ? cTableInfoBase::kInstalled : 3;
        // The listeners must exist before Buy, or the start event could be missed. Being local to
        // the loop, they count the events of one case only.
        Fired<cPurchaseIAPStartEvent> starts;
        Fired<cIAPPurchaseSuccessEvent> successes;
        Fired<cIAPPurchaseFailedEvent> failures;
        Outcomes outcomes;
        PPtr<cKORBuyProcess> process = Buy(c.kind, c.emptyCallback ? Qv::Delegate<void(bool)>() : outcomes.Callback());
        ASSERT_TRUE(process);
        EXPECT_EQ(process->GetName(), Qv::PureString("cKORBuyProcess"));
        ASSERT_TRUE(RunUntilEnded(*process));

        EXPECT_EQ(outcomes.heard, c.emptyCallback ? std::vector<bool>{} : std::vector<bool>{true});
        ASSERT_EQ(starts.events.size(), 1u);
        ASSERT_EQ(successes.events.size(), 1u);
        EXPECT_TRUE(failures.events.empty());
        EXPECT_EQ(storetest::Str(successes.events[0].m_ProductId), c.product);
        // The shared purchase id ties the success to its own start event.
        EXPECT_EQ(starts.events[0].m_PurchaseId, successes.events[0].m_PurchaseId);
        EXPECT_EQ(successes.events[0].m_Status, 0);
        // The flag is expected to be true for every kind, not just for tables.
        EXPECT_TRUE(successes.events[0].m_TableFlag);
        std::vector<int> downloads;
        for (const auto& params : FakeDownload::s_Made) {
            downloads.push_back(params.m_tableContextID);
            EXPECT_TRUE(params.m_showProgress);
        }
        EXPECT_EQ(downloads, c.downloads);
        EXPECT_EQ(FakeCommit::s_Credited, c.credited);
        if (c.kind == cKORBuyProcess::eKind_Table) {
            EXPECT_TRUE(m_Tables.Get(11).owned);
        }
        // This holds only because RunUntilEnded ran extra frames; the process can end before the
        // removal is done.
        if (c.kind == cKORBuyProcess::eKind_RemoveAllAds) {
            EXPECT_TRUE(TableCatalogue::adsRemoved);
        }
        // Everything delivered is finished; nothing waits for the next start.
        EXPECT_TRUE(Store().UnfinishedTransactions().empty());
        EXPECT_EQ(ShownBox(), "");
    }
}

TEST_F(KORBuy, RemoveAdsAnswersWithoutWaitingForTheRemoval)
{
    Outcomes outcomes;
    PPtr<cKORBuyProcess> process = cKORBuyProcess::CreateBuyRemoveAllAdsProcess(outcomes.Callback());
    ASSERT_TRUE(process);
    // RunUntilEnded is avoided on purpose: its 20 further frames would hide whether the answer
    // came by the time the process ended.
    for (int i = 0; i < 600 && !process->IsEnded(); ++i)
        Frame();
    // The store delivered the record; the removal itself runs on.
    EXPECT_EQ(outcomes.heard, std::vector<bool>{true});
}

TEST_F(KORBuy, EventPricesComeFromThePriceCacheOrAreUnknown)
{
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "not cached");
        // The price cache is static and outlives a purchase, so it is emptied on each pass to make
        // the first one truly uncached.
        cQPGetPriceOfSKUProcess::sCachedProductInformation.removeAll();
        // Two prices go in, 4.99 EUR and 5.49 USD. The events must carry the second, 5.49 USD, as
        // their main price.
        if (cached)
            cQPGetPriceOfSKUProcess::AddToCachedSKUs(Qv::PureString("s.wiz"), 4.99f, Qv::PureString("EUR"),
                                                     Qv::PureUcs2(), 5.49f, Qv::PureString("USD"), Qv::PureUcs2());
        Fired<cPurchaseIAPStartEvent> starts;
        Fired<cIAPPurchaseSuccessEvent> successes;
        Outcomes outcomes;
        PPtr<cKORBuyProcess> process = cKORBuyProcess::CreateBuyWizardPackProcess(outcomes.Callback());
        ASSERT_TRUE(RunUntilEnded(*process));
        ASSERT_EQ(starts.events.size(), 1u);
        ASSERT_EQ(successes.events.size(), 1u);
        // Without a cached price the start event cannot name the product and says ERROR, while the
        // success event still names s.wiz in both passes.
        EXPECT_EQ(storetest::Str(starts.events[0].m_ProductId), cached ? "s.wiz" : "ERROR");
        // Copying both events to their base type lets the same price checks run on each.
        for (const cPurchaseIAPBaseEvent& event : {cPurchaseIAPBaseEvent(starts.events[0]),
                                                   cPurchaseIAPBaseEvent(successes.events[0])}) {
            EXPECT_FLOAT_EQ(event.m_Price, cached ? 5.49f : 0.0f);
            EXPECT_EQ(storetest::Str(event.m_CurrencyCode), cached ? "USD" : "UNKNOWN");
            // The second price stays at zero and UNKNOWN even when the cache holds two prices.
            EXPECT_FLOAT_EQ(event.m_SecondPrice, 0.0f);
            EXPECT_EQ(storetest::Str(event.m_SecondCurrencyCode), "UNKNOWN");
        }
        EXPECT_EQ(storetest::Str(successes.events[0].m_ProductId), "s.wiz");
    }
}

TEST_F(KORBuy, StoreRefusalFailsQuietly)
{
    Store().ScriptPurchase("table_a", {Outcome::Failed});
    Fired<cIAPPurchaseFailedEvent> failures;
    Fired<cIAPPurchaseSuccessEvent> successes;
    Outcomes outcomes;
    PPtr<cKORBuyProcess> process = cKORBuyProcess::CreateBuyTableProcess(11, outcomes.Callback());
    ASSERT_TRUE(RunUntilEnded(*process));
    EXPECT_EQ(outcomes.heard, std::vector<bool>{false});
    ASSERT_EQ(failures.events.size(), 1u);
    // This is the purchase's own error code, distinct from the -2 that FakeCommit sets.
    EXPECT_EQ(failures.events[0].m_ErrorCode, -1);
    EXPECT_EQ(storetest::Str(failures.events[0].m_ProductId), "table_a");
    EXPECT_TRUE(successes.events.empty());
    EXPECT_EQ(ShownBox(), "");
    EXPECT_FALSE(m_Tables.Get(11).owned);
    EXPECT_TRUE(FakeDownload::s_Made.empty());
}

TEST_F(KORBuy, CancelledWaitBoxOrNoInternetEndsWithoutOutcome)
{
    // The wait box's cancel while the store's dialog is open.
    {
        Fired<cIAPPurchaseFailedEvent> failures;
        Fired<cIAPPurchaseSuccessEvent> successes;
        Outcomes outcomes;
        // With answers held back the request stays open, so the cancel arrives in the middle of
        // the purchase.
        Store().SetAnswerRequests(false);
        PPtr<cKORBuyProcess> process = cKORBuyProcess::CreateBuyWizardPackProcess(outcomes.Callback());
        // Waits for the handler to take the request, up to 100 frames; the five frames after that
        // give the wait box time to appear.
        for (int i = 0; i < 100 && !Handler().IsBusy(); ++i)
            Frame();
        ASSERT_TRUE(Handler().IsBusy());
        for (int i = 0; i < 5; ++i)
            Frame();
        ASSERT_EQ(ShownBox(), "PLEASEWAIT");
        m_Layer->Answer(0);
        ASSERT_TRUE(RunUntilEnded(*process));
        EXPECT_TRUE(process->IsCanceled());
        // A cancel is neither success nor failure: the callback is not called and no event is
        // fired, yet the handler must be free for the next purchase.
        EXPECT_TRUE(outcomes.heard.empty());
        EXPECT_TRUE(failures.events.empty());
        EXPECT_TRUE(successes.events.empty());
        EXPECT_FALSE(Handler().IsBusy());
        EXPECT_EQ(ShownBox(), "");
        Store().SetAnswerRequests(true);
    }
    // No internet: the box, nothing bought.
    {
        m_Online.SetInternet(false);
        Fired<cPurchaseIAPStartEvent> starts;
        Outcomes outcomes;
        PPtr<cKORBuyProcess> process = cKORBuyProcess::CreateBuyTableProcess(11, outcomes.Callback());
        ASSERT_TRUE(RunUntilEnded(*process));
        EXPECT_TRUE(outcomes.heard.empty());
        // The missing start event shows that the connection is checked before the purchase is
        // announced.
        EXPECT_TRUE(starts.events.empty());
        EXPECT_EQ(ShownBox(), "NEED_INTERNET");
        EXPECT_FALSE(m_Tables.Get(11).owned);
    }
}

TEST_F(KORBuy, FailedCommitAnswersFalseAndThePackIsCreditedAtTheNextStart)
{
    FakeCommit::s_Fails = true;
    Outcomes outcomes;
    PPtr<cKORBuyProcess> process = cKORBuyProcess::CreateBuyBuyInTokenProcess(outcomes.Callback());
    ASSERT_TRUE(RunUntilEnded(*process));
    EXPECT_EQ(outcomes.heard, std::vector<bool>{false});
    // The credit was attempted, as the constructor's record shows, but the transaction stays
    // unfinished because the commit failed.
    EXPECT_EQ(FakeCommit::s_Credited, std::vector<std::string>{"s.buyin50"});
    ASSERT_EQ(Store().UnfinishedTransactions().size(), 1u);

    // The next start: the delivery queue hands the pack to its credit.
    FakeCommit::s_Fails = false;
    // Cleared so that the entry found below can only come from the delivery after the restart.
    FakeCommit::s_Credited.clear();
    Restart();
    // The credit functions are registered again after Restart, before any frame runs, so the
    // waiting transaction finds them when it is delivered.
    RegisterCredits();
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(FakeCommit::s_Credited, std::vector<std::string>{"s.buyin50"});
    EXPECT_TRUE(Store().UnfinishedTransactions().empty());
}

TEST_F(KORBuy, ProductsThatCannotBeNamedAreNotBoughtAndSaySo)
{
    m_Tables.Get(12);
    Outcomes outcomes;
    // No table 99 was set up, so the factory returns a null pointer and reports the error in a box
    // instead of through the callback.
    EXPECT_FALSE(cKORBuyProcess::CreateBuyTableProcess(99, outcomes.Callback()));
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(ShownBox(), "PURCHASE_UNEXPECTED_ERROR");
    // The first box has to be closed, or the check further down would pass on its leftover text.
    m_Layer->Answer(0);
    for (int i = 0; i < 5; ++i)
        Frame();
    // Without the installed products the token kind has no product name. They are put back
    // straight after the call, before further frames run.
    cMEKBoosterProducts::Install(nullptr);
    EXPECT_FALSE(cKORBuyProcess::CreateBuyBuyInTokenProcess(outcomes.Callback()));
    cMEKBoosterProducts::Install(&m_Products);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(ShownBox(), "PURCHASE_UNEXPECTED_ERROR");
    EXPECT_TRUE(outcomes.heard.empty());
    // Both attempts stop in the factory, so the store never receives a request.
    EXPECT_EQ(Store().RequestCount(), 0);
}

TEST_F(KORBuy, PurchaseTheStoreDoesNotCompleteSaysWhyInABox)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int table;
        const char* box;
        size_t unfinished; // charged, kept for the next start
    };
    // The first two cases show the same box and differ in the transaction: a deferred purchase
    // leaves none, while an unverified receipt leaves one unfinished. In the third, table 14 has a
    // product name that the store does not know.
    const Case cases[] = {
        {"the store waits for approval",
         [this] { Store().ScriptPurchase("table_a", {Outcome::Deferred}); }, 11, "PURCHASE_PENDING", 0},
        {"no key to verify the receipt",
         [this] { cStoreEntitlements::Get().Configure(m_DataFolder, ""); }, 11, "PURCHASE_PENDING", 1},
        {"a product the store does not sell", [this] { m_Tables.Add(14, "table_x"); }, 14,
         "PURCHASE_UNEXPECTED_ERROR", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // StartOver comes before arrange, so the case's changes apply to the fresh state and are
        // not wiped by it.
        StartOver();
        c.arrange();
        Outcomes outcomes;
        PPtr<cKORBuyProcess> process = cKORBuyProcess::CreateBuyTableProcess(c.table, outcomes.Callback());
        // A process exists in all three cases, since each table has a product name; the failure
        // comes while it runs and so reaches the callback.
        ASSERT_TRUE(process);
        ASSERT_TRUE(RunUntilEnded(*process));
        EXPECT_EQ(outcomes.heard, std::vector<bool>{false});
        EXPECT_EQ(ShownBox(), c.box);
        EXPECT_FALSE(m_Tables.Get(c.table).owned);
        EXPECT_EQ(Store().UnfinishedTransactions().size(), c.unfinished);
    }
}

} // namespace korbuytest

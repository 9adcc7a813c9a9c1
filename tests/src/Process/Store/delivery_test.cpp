// Delivery of purchases nobody waits for, across restarts: the charge that
// arrives after the program stopped, the store's own page, consumables left
// for their credit step, and records without valid proof ignored by the
// table scan.
#include <sys/stat.h>

#include "Events/Vocabulary/StorePurchaseEvents.h"
#include "storekit.h"
#include "support/boosterproducts.h"
#include "support/logcapture.h"

extern Qv::Log log_store;
extern Qv::Log log_entitlements;

namespace {

using namespace storetest;
using PhoneStore::TransactionState;

class Delivery : public StoreTest {
protected:
    Tables m_Tables;
};

TEST_F(Delivery, ChargeAfterTheProgramStoppedIsDeliveredAtTheNextStart)
{
    Buyer buyer;
    Handler().purchaseProduct(&buyer, Qv::PureString("table_a"));
    Frames(2);
    // The player cancels the wait and the program stops before the store's
    // answer reaches it.
    Handler().cleanBuyTableProcess();
    Store().SetObserver(nullptr);
    Frames(4);
    ASSERT_EQ(Store().UnfinishedTransactions().size(), 1u);
    EXPECT_FALSE(m_Tables.Get(11).owned);
    StoreServices::Stop();

    Restart();
    Frames(3);
    EXPECT_TRUE(m_Tables.Get(11).owned);
    EXPECT_TRUE(Store().UnfinishedTransactions().empty());
    struct stat information;
    ASSERT_EQ(::stat(cStoreEntitlements::Get().RecordsFile().c_str(), &information), 0);
    EXPECT_EQ(information.st_mode & 0777, 0600u);

    // Another start: the record alone keeps the table owned.
    m_Tables.Get(11).owned = false;
    Restart();
    EXPECT_TRUE(m_Tables.Get(11).owned);
    m_Tables.Rescan(11);
    EXPECT_TRUE(m_Tables.Get(11).owned);
}

TEST_F(Delivery, StorePagePurchaseOfATableIsDeliveredWithNoProcessWaiting)
{
    Store().StorePagePurchase("table_c");
    Frames(5);
    EXPECT_TRUE(m_Tables.Get(13).owned);
    EXPECT_TRUE(cStoreEntitlements::Get().HasVerifiedRecord("table_c"));
    EXPECT_TRUE(Store().UnfinishedTransactions().empty());
}

TEST_F(Delivery, ConsumableWithoutHandlerStaysUnfinishedAcrossRestartsUntilAHandlerComes)
{
    zztest::LogCapture log(log_store);
    Store().StorePagePurchase("coins");
    Frames(5);
    auto reports = [&] {
        int count = 0;
        for (const std::string& line : log.linesAtLeast(Qv::LogInfo))
            count += line.find("no delivery for \"coins\"") != std::string::npos;
        return count;
    };
    ASSERT_EQ(Store().UnfinishedTransactions().size(), 1u);
    EXPECT_EQ(reports(), 1);
    Frames(5);
    EXPECT_EQ(reports(), 1);
    Restart();
    Frames(3);
    EXPECT_EQ(Store().UnfinishedTransactions().size(), 1u);
    EXPECT_FALSE(cStoreEntitlements::Get().HasVerifiedRecord("coins"));

    // A handler registered for the kind later in the same run gets it.
    std::vector<std::string> delivered;
    Handler().RegisterDeliveryHandler("consumable", [&](const PhoneStore::Transaction& t) {
        delivered.push_back(t.productId);
        Handler().finishTransaction(t.transactionId);
        return iOSAppStoreHandler::eDelivery::Delivered;
    });
    Frames(3);
    EXPECT_EQ(delivered, std::vector<std::string>{"coins"});
    EXPECT_TRUE(Store().UnfinishedTransactions().empty());
}

TEST_F(Delivery, RecordedTableIsNotGrantedOrAnnouncedAgain)
{
    Fired<cZoruzozBuyTableFromStoreEvent> fromStore;
    Store().StorePagePurchase("table_c");
    Frames(5);
    ASSERT_EQ(fromStore.events.size(), 1u);
    // The store repeats the purchase: restored, or bought once more.
    for (const auto state : {TransactionState::Restored, TransactionState::Purchased}) {
        Store().PushTransaction("table_c", state);
        Frames(3);
    }
    EXPECT_EQ(fromStore.events.size(), 1u);
    EXPECT_TRUE(m_Tables.Get(13).owned);
    EXPECT_TRUE(Store().UnfinishedTransactions().empty());
}

TEST_F(Delivery, ReceiptOfAnotherTransactionOfTheSameProductIsRefused)
{
    Buyer first;
    Handler().purchaseBooster(&first, Qv::PureString("coins"));
    Frames(5);
    ASSERT_EQ(first.answers, std::vector<bool>{true});
    const PhoneStore::Transaction paid = Handler().LastPurchase();
    ASSERT_EQ(paid.productId, "coins");

    // The next purchase of the product is answered with a transaction that
    // carries the first one's receipt.
    Store().SetAnswerRequests(false);
    Buyer second;
    Handler().purchaseBooster(&second, Qv::PureString("coins"));
    Frames(2);
    PhoneStore::Transaction forged = paid;
    forged.transactionId = "forged-2";
    forged.state = TransactionState::Purchased;
    Handler().OnTransactionsUpdated({forged});
    EXPECT_EQ(second.answers, std::vector<bool>{false});
    EXPECT_EQ(Handler().LastPurchase().transactionId, paid.transactionId);
    Store().SetAnswerRequests(true);
}

TEST_F(Delivery, BundleGrantLinesOwnOnlyTheTablesTheBundleSells)
{
    zztest::writeFile(m_ProductFile, ProductsWith(kBundleProducts));
    Restart();
    RemoteBundle remote({12});
    Store().StorePagePurchase("bundle0");
    Store().StorePagePurchase("table_a");
    Frames(8);
    ASSERT_TRUE(cStoreEntitlements::Get().HasVerifiedRecord("bundle0"));
    ASSERT_TRUE(cStoreEntitlements::Get().HasVerifiedRecord("table_a"));
    // The lines carry no proof: a table the bundle does not sell, and a
    // grant line of a product that is no bundle's, are written in.
    const std::string file = cStoreEntitlements::Get().RecordsFile();
    std::string text = zztest::readFile(file);
    const size_t line = text.find("B bundle0 12\n");
    ASSERT_NE(line, std::string::npos);
    text.replace(line, 13, "B bundle0 12 13\nB table_a 13\n");
    zztest::writeFile(file, text);
    Restart();
    for (int id : {11, 12, 13})
        m_Tables.Rescan(id);
    EXPECT_TRUE(m_Tables.Get(11).owned);
    EXPECT_TRUE(m_Tables.Get(12).owned);
    EXPECT_FALSE(m_Tables.Get(13).owned);
    EXPECT_EQ(cStoreEntitlements::Get().BundleTables("bundle0"), std::vector<int>{12});
}

TEST_F(Delivery, RecordsWithoutValidProofAreIgnoredByTheScan)
{
    Store().StorePagePurchase("table_a");
    Frames(5);
    ASSERT_TRUE(cStoreEntitlements::Get().HasVerifiedRecord("table_a"));
    const std::string file = cStoreEntitlements::Get().RecordsFile();
    const std::string good = zztest::readFile(file);
    ASSERT_NE(good.find(" table_a "), std::string::npos);

    struct Case {
        const char* name;
        std::string text;
    };
    std::string altered = good;
    const size_t signature = altered.rfind(' ') + 1;
    altered[signature] = altered[signature] == 'a' ? 'b' : 'a';
    std::string copied = good;
    copied.replace(copied.find(" table_a "), 9, " table_b ");
    const Case cases[] = {{"altered signature", altered}, {"copied to another product", copied}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zztest::writeFile(file, c.text);
        zztest::LogCapture log(log_entitlements);
        Restart();
        for (int table : {11, 12}) {
            m_Tables.Rescan(table);
            EXPECT_FALSE(m_Tables.Get(table).owned);
        }
        EXPECT_FALSE(log.linesAtLeast(Qv::LogWarning).empty());
    }
    // Without the public key nothing verifies, the good record neither.
    zztest::writeFile(file, good);
    Restart();
    m_Tables.Rescan(11);
    EXPECT_TRUE(m_Tables.Get(11).owned);
    ::setenv("ZORUZOZ_STORE_PUBLIC_KEY", "", 1);
    StoreServices::Start(m_DataFolder);
    m_Tables.Rescan(11);
    EXPECT_FALSE(m_Tables.Get(11).owned);
}

TEST_F(Delivery, UnsignedReceiptsDeliverNothing)
{
    // A signing key readable by others is refused: receipts go unsigned.
    ::chmod(m_KeyFile.c_str(), 0644);
    Restart();
    Buyer buyer;
    Handler().purchaseProduct(&buyer, Qv::PureString("table_a"));
    Frames(5);
    EXPECT_EQ(buyer.answers, std::vector<bool>{false});
    EXPECT_FALSE(m_Tables.Get(11).owned);
    EXPECT_EQ(Store().UnfinishedTransactions().size(), 1u);
}

TEST_F(Delivery, StoreStateSurvivesARestartInAPrivateFile)
{
    Store().StorePagePurchase("coins");
    Frames(5);
    const std::string state = m_DataFolder + "/phone_store_state.txt";
    struct stat information;
    ASSERT_EQ(::stat(state.c_str(), &information), 0);
    EXPECT_EQ(information.st_mode & 0777, 0600u);
    Restart();
    EXPECT_EQ(Store().UnfinishedTransactions().size(), 1u);
}

} // namespace

namespace {

using namespace storetest;

class InAppDelivery : public StoreTest {
protected:
    void SetUp() override
    {
        cMEKBoosterProducts::Install(&m_Products);
        StoreTest::SetUp();
    }
    void TearDown() override
    {
        StoreTest::TearDown();
        cMEKBoosterProducts::Install(nullptr);
    }
    testsupport::BoosterProducts m_Products{{{"removeads", "s.removeads"}, {"wizpack", "s.wiz"}}};
    Tables m_Tables;
};

TEST_F(InAppDelivery, RemoveAdsAndTheWizardPackSurviveRestartsThroughTheirRecords)
{
    Store().StorePagePurchase("s.removeads");
    Frames(5);
    EXPECT_TRUE(TableCatalogue::adsRemoved);
    EXPECT_TRUE(Store().UnfinishedTransactions().empty());

    cTableInfoBase& base = m_Tables.Add(2, "base_2");
    Buyer buyer;
    Handler().purchaseProduct(&buyer, Qv::PureString("s.wiz"));
    Frames(5);
    ASSERT_EQ(buyer.answers, std::vector<bool>{true});
    // Recorded at once, finished only by the pack's credit step.
    EXPECT_TRUE(cStoreEntitlements::Get().HasVerifiedRecord("s.wiz"));
    EXPECT_TRUE(Store().IsUnfinished(Handler().LastPurchase().transactionId));

    TableCatalogue::adsRemoved = false;
    Restart();
    EXPECT_TRUE(TableCatalogue::adsRemoved);
    EXPECT_TRUE(base.owned);
    m_Tables.Rescan(2);
    EXPECT_TRUE(m_Tables.Get(2).owned);
    // Table 11 is no base table: the pack does not own it.
    m_Tables.Rescan(11);
    EXPECT_FALSE(m_Tables.Get(11).owned);
    // The pack stays unfinished without a handler for its kind.
    Frames(3);
    EXPECT_EQ(Store().UnfinishedTransactions().size(), 1u);
}

} // namespace

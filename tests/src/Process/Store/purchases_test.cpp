// Purchases through the store glue with scripted store outcomes: the empty
// products answer, one purchase at a time, and transactions that must not
// answer the purchase under way (another product's purchase, a restore, a
// stale failure, a restore during a consumable purchase).
#include "storekit.h"

namespace {

using namespace storetest;
using PhoneStore::Outcome;
using PhoneStore::TransactionState;

class Purchases : public StoreTest {
protected:
    Tables m_Tables;
};

TEST_F(Purchases, EmptyProductsAnswerFailsAtOnceAndFreesTheHandler)
{
    Buyer buyer;
    Handler().purchaseProduct(&buyer, Qv::PureString("not_in_store"));
    EXPECT_TRUE(Handler().IsBusy());
    Frames(1);
    ASSERT_EQ(buyer.answers, std::vector<bool>{false});
    EXPECT_FALSE(Handler().IsBusy());
    // No payment was added: the state stays.
    EXPECT_EQ(Handler().State(), iOSAppStoreHandler::eState_PurchaseTable);
}

TEST_F(Purchases, PurchasedTableIsDeliveredRecordedAndFinished)
{
    Buyer buyer;
    Handler().purchaseProduct(&buyer, Qv::PureString("table_a"));
    Frames(5);
    ASSERT_EQ(buyer.answers, std::vector<bool>{true});
    EXPECT_TRUE(m_Tables.Get(11).owned);
    EXPECT_TRUE(cStoreEntitlements::Get().HasVerifiedRecord("table_a"));
    EXPECT_TRUE(Store().UnfinishedTransactions().empty());
    EXPECT_FALSE(Handler().IsBusy());
}

// A purchase process that waits for the handler to be free.
class WaitingPurchase : public PlatformLib::Process, public ciOSAppStoreHandler {
public:
    explicit WaitingPurchase(const char* product) : PlatformLib::Process(Qv::PureString("WaitingPurchase"), true),
                                                    m_Product(product)
    {
    }
    bool OnWork(double) override
    {
        if (!m_Started) {
            if (iOSAppStoreHandler::Get()->IsBusy())
                return false;
            m_Started = true;
            iOSAppStoreHandler::Get()->purchaseProduct(this, Qv::PureString(m_Product));
        }
        return !answers.empty();
    }
    void OnRequestPurchaseProductsFinished(bool success) override { answers.push_back(success); }
    bool m_Started = false;
    const char* m_Product;
    std::vector<bool> answers;
};

TEST_F(Purchases, SecondPurchaseWaitsWhileTheHandlerIsBusy)
{
    PlatformLib::PPtr<WaitingPurchase> first(new WaitingPurchase("table_a"));
    Frames(2);
    ASSERT_TRUE(first->m_Started);
    PlatformLib::PPtr<WaitingPurchase> second(new WaitingPurchase("table_b"));
    Frames(1);
    EXPECT_FALSE(second->m_Started);
    for (int i = 0; i < 20 && first->answers.empty(); ++i) {
        EXPECT_FALSE(second->m_Started);
        Frames(1);
    }
    EXPECT_EQ(first->answers, std::vector<bool>{true});
    Frames(10);
    EXPECT_TRUE(second->m_Started);
    EXPECT_EQ(second->answers, std::vector<bool>{true});
    EXPECT_TRUE(m_Tables.Get(12).owned);
}

TEST_F(Purchases, AnotherProductsPurchaseDoesNotAnswerTheWaitingOne)
{
    Buyer buyer;
    Handler().purchaseProduct(&buyer, Qv::PureString("table_b"));
    // A purchase of table_a from elsewhere arrives while table_b waits.
    Store().PushTransaction("table_a", TransactionState::Purchased);
    Frames(2);
    EXPECT_TRUE(buyer.answers.empty());
    EXPECT_FALSE(m_Tables.Get(11).owned);
    Frames(6);
    // table_b's own transaction answers it; table_a was delivered by the
    // queue once nothing waited.
    EXPECT_EQ(buyer.answers, std::vector<bool>{true});
    EXPECT_TRUE(m_Tables.Get(12).owned);
    Frames(3);
    EXPECT_TRUE(m_Tables.Get(11).owned);
    EXPECT_TRUE(Store().UnfinishedTransactions().empty());
}

TEST_F(Purchases, StaleFailureOfAnotherProductDoesNotFailThePurchase)
{
    Buyer buyer;
    Handler().purchaseProduct(&buyer, Qv::PureString("table_a"));
    Store().PushTransaction("table_c", TransactionState::Failed);
    Frames(1);
    EXPECT_TRUE(buyer.answers.empty());
    EXPECT_TRUE(Handler().IsBusy());
    Frames(5);
    EXPECT_EQ(buyer.answers, std::vector<bool>{true});
}

TEST_F(Purchases, FailedAndDeferredPurchasesAnswerFailure)
{
    Store().ScriptPurchase("table_a", {Outcome::Failed});
    Buyer failed;
    Handler().purchaseProduct(&failed, Qv::PureString("table_a"));
    Frames(5);
    EXPECT_EQ(failed.answers, std::vector<bool>{false});
    EXPECT_FALSE(m_Tables.Get(11).owned);

    // Deferred: the purchase ends; the later outcome comes through the queue.
    Store().ScriptPurchase("table_b", {Outcome::Deferred, Outcome::Purchased});
    Buyer deferred;
    Handler().purchaseProduct(&deferred, Qv::PureString("table_b"));
    Frames(3);
    EXPECT_EQ(deferred.answers, std::vector<bool>{false});
    EXPECT_FALSE(Handler().IsBusy());
    Frames(4);
    EXPECT_EQ(deferred.answers.size(), 1u);
    EXPECT_TRUE(m_Tables.Get(12).owned);
}

TEST_F(Purchases, RestoredTransactionOfAnotherProductCompletesNoBoosterPurchase)
{
    Buyer booster;
    Handler().purchaseBooster(&booster, Qv::PureString("boost"));
    Store().PushTransaction("table_c", TransactionState::Restored);
    Frames(1);
    EXPECT_TRUE(booster.answers.empty());
    EXPECT_EQ(Handler().State(), iOSAppStoreHandler::eState_PurchaseBooster);
    Frames(5);
    ASSERT_EQ(booster.answers, std::vector<bool>{true});
    // The booster is a consumable: it stays unfinished for its credit step.
    const std::string transaction = Handler().LastPurchase().transactionId;
    EXPECT_TRUE(Store().IsUnfinished(transaction));
    Handler().finishTransaction(transaction);
    EXPECT_FALSE(Store().IsUnfinished(transaction));
}

TEST_F(Purchases, RestoreOfTheSameConsumableNeverCompletesItsPurchase)
{
    Store().SetAnswerRequests(false);
    Buyer booster;
    Handler().purchaseBooster(&booster, Qv::PureString("boost"));
    Store().PushTransaction("boost", TransactionState::Restored);
    Frames(3);
    EXPECT_TRUE(booster.answers.empty());
    EXPECT_TRUE(Handler().IsBusy());
    Handler().cleanBuyBoosterProcess();
}

TEST_F(Purchases, AdaptorThatGoesHearsNoLateAnswer)
{
    {
        Buyer gone;
        Handler().purchaseProduct(&gone, Qv::PureString("table_a"));
        Frames(1);
    }
    EXPECT_FALSE(Handler().IsBusy());
    // The charge arrives later: delivered by the queue, not to the adaptor.
    Frames(6);
    EXPECT_TRUE(m_Tables.Get(11).owned);
    EXPECT_TRUE(Store().UnfinishedTransactions().empty());
}

TEST_F(Purchases, RestoreAnswersTheVerifiedRestoredPurchases)
{
    Buyer buyer;
    Handler().purchaseProduct(&buyer, Qv::PureString("table_b"));
    Frames(5);
    ASSERT_EQ(buyer.answers, std::vector<bool>{true});
    m_Tables.Get(12).owned = false;
    std::vector<std::string> restored;
    Handler().restoreCompletedTransactions([&](const std::vector<PhoneStore::Transaction>& transactions) {
        for (const auto& t : transactions)
            restored.push_back(t.productId);
    });
    Frames(2);
    EXPECT_EQ(restored, std::vector<std::string>{"table_b"});
    EXPECT_TRUE(m_Tables.Get(12).owned);
    EXPECT_TRUE(Store().UnfinishedTransactions().empty());
}

// The store's history of what it charged: each purchased transaction once,
// a consumable's too after it was finished, kept across a restart; restored
// and failed transactions charge nothing.
TEST_F(Purchases, TheChargesStayInTheStoresHistoryAcrossARestart)
{
    Store().StorePagePurchase("coins");
    Store().PushTransaction("boost", TransactionState::Failed);
    Frames(6);
    ASSERT_EQ(Store().UnfinishedTransactions().size(), 1u);
    const std::string coins = Store().UnfinishedTransactions().front().transactionId;
    Store().FinishTransaction(coins);
    Buyer buyer;
    Handler().purchaseProduct(&buyer, Qv::PureString("table_b"));
    Frames(5);
    ASSERT_EQ(buyer.answers, std::vector<bool>{true});
    Handler().restoreCompletedTransactions([](const std::vector<PhoneStore::Transaction>&) {});
    Frames(3);
    Restart();
    std::vector<std::string> charged;
    for (const PhoneStore::Receipt& charge : Store().Charges())
        charged.push_back(charge.productId);
    EXPECT_EQ(charged, (std::vector<std::string>{"coins", "table_b"}));
    EXPECT_EQ(Store().Charges().front().transactionId, coins);
    EXPECT_TRUE(Store().UnfinishedTransactions().empty());
}

} // namespace

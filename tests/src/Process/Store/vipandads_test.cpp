// The VIP upgrade of a list of tables (one table per frame, then the end of
// the list, then the rescan with the catalogue's changed event), the ad
// removal across restarts through the verified purchase record, and the
// special sale that never runs.
#include "Process/Store/KORSpecialSaleProcess.h"
#include "Process/Store/MEKRemoveAllAdsProcess.h"
#include "Process/Store/MEKUpgradeTableToVIPProcess.h"
#include "Process/Store/StoreTableServices.h"
#include "storekit.h"
#include "support/boosterproducts.h"
#include "table_info.h"

namespace {

using namespace storetest;

class Upgrades : public StoreTest {
protected:
    void SetUp() override
    {
        // Installed before the base fixture starts and taken out after it has stopped, so the
        // products are there for as long as the store may ask for them.
        cMEKBoosterProducts::Install(&m_Products);
        StoreTest::SetUp();
        StoreTableServices::Start();
        m_Changed.Register(gTableInfoHolder.tablesChanged, Qv::Delegate<void()>::create<&Upgrades::OnChanged>(this));
    }
    void TearDown() override
    {
        // Unregistered before anything is stopped, so that the shutdown cannot call back into the
        // fixture.
        m_Changed.Unregister();
        StoreTableServices::Stop();
        StoreTest::TearDown();
        cMEKBoosterProducts::Install(nullptr);
    }
    void OnChanged() { ++m_ChangedEvents; }

    testsupport::BoosterProducts m_Products{{{"removeads", "s.removeads"}}};
    Tables m_Tables;
    PlatformLib::EventHandler<void()> m_Changed;
    int m_ChangedEvents = 0;
};

TEST_F(Upgrades, EachListedTableOncePerFrameThenTheEndThenTheRescanWithTheChangedEvent)
{
    struct Case {
        const char* name;
        std::vector<int> list;
        std::vector<int> listed; // the process's list: repeats and order
        std::vector<int> owned;  // afterwards
        std::vector<int> preowned;
    };
    const Case cases[] = {
        {"a repeated id once", {11, 12, 11}, {11, 12}, {11, 12}, {}},
        {"an empty list", {}, {}, {}, {}},
        {"an unknown id passed over", {99, 13}, {99, 13}, {13}, {}},
        {"tables already owned", {12}, {12}, {12}, {12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the three tables, so what an earlier case made owned is cleared first.
        for (int id : {11, 12, 13})
            m_Tables.Get(id).owned = false;
        for (int id : c.preowned)
            m_Tables.Get(id).owned = true;
        Qv::DynamicArray<int> list;
        for (int id : c.list)
            list.add(id);
        const PlatformLib::PPtr<cMEKUpgradeTableToVIPProcessBase> upgrade =
            cMEKUpgradeTableToVIPProcessBase::CreateVIPTableProcess(list);
        EXPECT_EQ(upgrade->GetName(), Qv::PureString("cMEKUpgradeToVIPProcess"));
        EXPECT_EQ(upgrade->GetStep(), 0);
        // Repeats are dropped when the process is created and the first place counts: 11, 12, 11
        // becomes 11, 12. The unknown 99 stays in the list and costs a frame like the others.
        EXPECT_EQ(std::vector<int>(upgrade->GetTables().begin(), upgrade->GetTables().end()), c.listed);

        // One frame for each listed table, one for the end of the list and one for the rescan: 4
        // for {11, 12}, 2 for the empty list. Until the last of them the stamp and the event count
        // must stay as they were.
        const int frames = int(c.listed.size()) + 2;
        const Qv::s32 stamp = tableInfoStamp;
        m_ChangedEvents = 0;
        Frames(frames - 1);
        EXPECT_FALSE(upgrade->IsEnded());
        EXPECT_EQ(upgrade->GetStep(), 1);
        EXPECT_EQ(tableInfoStamp, stamp);
        EXPECT_EQ(m_ChangedEvents, 0);
        Frames(1);
        EXPECT_TRUE(upgrade->IsEnded());
        EXPECT_FALSE(upgrade->HasError());
        EXPECT_EQ(tableInfoStamp, stamp + 1);
        // The stamp must rise by exactly one, whereas the event may fire more than once in the
        // rescan.
        EXPECT_GE(m_ChangedEvents, 1);
        for (int id : {11, 12, 13}) {
            const bool expected = std::find(c.owned.begin(), c.owned.end(), id) != c.owned.end();
            EXPECT_EQ(m_Tables.Get(id).owned, expected) << id;
        }
    }
}

TEST_F(Upgrades, AnUpgradeWithoutAPurchaseHoldsForTheRunOnly)
{
    Qv::DynamicArray<int> list;
    list.add(11);
    const PlatformLib::PPtr<cMEKUpgradeTableToVIPProcessBase> upgrade =
        cMEKUpgradeTableToVIPProcessBase::CreateVIPTableProcess(list);
    // One frame for the table and the two closing ones.
    Frames(3);
    ASSERT_TRUE(upgrade->IsEnded());
    EXPECT_TRUE(m_Tables.Get(11).owned);
    // The next start: no record, so the table scan does not own it.
    m_Tables.Rescan(11);
    EXPECT_FALSE(m_Tables.Get(11).owned);
    EXPECT_FALSE(cStoreEntitlements::Get().HasVerifiedRecord("table_a"));
}

TEST_F(Upgrades, RemoveAdsAppliesInOneFrameAndWithoutAPurchaseARestartClearsIt)
{
    // The pointer is not kept: creating the process is enough for the next frame to step it.
    new cMEKRemoveAllAdsProcess();
    EXPECT_FALSE(TableCatalogue::adsRemoved);
    Frames(1);
    EXPECT_TRUE(TableCatalogue::adsRemoved);
    // Nothing was written: the next start (the run's flag gone) has ads.
    TableCatalogue::adsRemoved = false;
    StoreServices::Stop();
    Restart();
    EXPECT_FALSE(TableCatalogue::adsRemoved);
}

TEST_F(Upgrades, AStorePagePurchaseOfRemoveAdsLastsAcrossRestartsAndCoversLaterEntries)
{
    // The purchase begins on the store's page, not in a process of the program. The frames have to
    // pick it up, write the verified record and finish the transaction, hence the empty list
    // below.
    Store().StorePagePurchase("s.removeads");
    Frames(5);
    EXPECT_TRUE(TableCatalogue::adsRemoved);
    EXPECT_TRUE(Store().UnfinishedTransactions().empty());
    EXPECT_TRUE(cStoreEntitlements::Get().HasVerifiedRecord("s.removeads"));

    // Cleared by hand, so that the flag has to come back from the verified record when the
    // services start again.
    TableCatalogue::adsRemoved = false;
    StoreServices::Stop();
    Restart();
    StoreTableServices::Start();
    EXPECT_TRUE(TableCatalogue::adsRemoved);
    // An entry a later rescan adds reports the ads removed as well.
    m_Tables.Add(21, "table_late");
    refreshFsTableInfo();
    gTableInfoHolder.Update();
    EXPECT_TRUE(TableCatalogue::adsRemoved);
}

TEST_F(Upgrades, TheSpecialSaleIsNeverActive)
{
    cKORSpecialSaleProcess* sale = cKORSpecialSaleProcess::Get();
    ASSERT_NE(sale, nullptr);
    // Both calls give the same object, and it must not end in the frames below, since callers keep
    // asking it.
    EXPECT_EQ(sale, cKORSpecialSaleProcess::Get());
    EXPECT_EQ(sale->GetName(), Qv::PureString("cKORSpecialSaleProcess"));
    EXPECT_FALSE(sale->IsSpecialSaleActive());
    Frames(5);
    EXPECT_FALSE(sale->IsSpecialSaleActive());
    EXPECT_FALSE(sale->IsEnded());
}

} // namespace

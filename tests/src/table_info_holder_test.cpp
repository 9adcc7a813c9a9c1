// The table info holder over installed packages' descriptions: states,
// menu order, skins, achievements, the description to start and the
// re-merge after the catalogue changed.
#include <gtest/gtest.h>

#include <climits>

#include "table_info.h"
#include "table_info_holder.h"

namespace {

TableInfo record(Qv::s32 contextId, Qv::s32 guiIndex = -1, Qv::s8 skinOf = -1, bool base = false)
{
    TableInfo info;
    info.contextId = contextId;
    info.guiIndex = guiIndex;
    info.skinOfTable = skinOf;
    info.baseTable = base;
    info.appVersion = 60;
    for (Qv::s32& id : info.systemAchievements)
        id = -1;
    return info;
}

// The catalogue holds the records while a test runs.
class TableInfoHolderTest : public ::testing::Test {
protected:
    void TearDown() override { eraseTableInfo(tableInfo); }
};

TEST_F(TableInfoHolderTest, InstalledTablesInMenuOrder)
{
    tableInfo.add(record(10, 5));
    tableInfo.add(record(3));
    tableInfo.add(record(7, 5));
    cTableInfoHolder holder;
    holder.Init();
    ASSERT_EQ(holder.tableCount, 3);
    EXPECT_EQ(holder.changeCount, 1);
    // Without a menu index the context id orders; equal indices keep their
    // order.
    EXPECT_EQ(holder.GetTableInfo(0)->contextId, 3);
    EXPECT_EQ(holder.GetTableInfo(1)->contextId, 10);
    EXPECT_EQ(holder.GetTableInfo(2)->contextId, 7);
    for (Qv::s32 i = 0; i < holder.tableCount; ++i) {
        EXPECT_EQ(holder.GetTableInfo(i)->state, cTableInfoBase::kInstalled);
        EXPECT_TRUE(holder.GetTableInfo(i)->IsStartable());
    }
    const Qv::SharedPointer<cTableInfoBase> table = holder.FindTableInfoPtrByContextID(10);
    ASSERT_TRUE(table);
    const TableInfo* start = table->GetTableInfo(cTableInfoBase::kInstalled);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->contextId, 10);
    EXPECT_EQ(table->GetRequiredAppVersion(), 60);
    EXPECT_EQ(holder.FindTableInfoByContextID(99), -1);
    EXPECT_FALSE(holder.FindTableInfoPtrByContextID(99));
    // Equal menu indices in a category: the first in array order.
    for (Qv::SharedPointer<cTableInfoBase>& entry : holder.entries)
        entry->guiCategory = 1;
    holder.GetTableInfo(0)->guiIndex = 5;
    EXPECT_EQ(holder.GetFirstTableContextIDFromThisGroup(1), 3);
    EXPECT_EQ(holder.GetFirstTableContextIDFromThisGroup(2), 3);
    EXPECT_TRUE(holder.IsGroupFullyPurchased(1));
}

TEST_F(TableInfoHolderTest, ADeletedPackageLeavesItsEntryUnavailable)
{
    tableInfo.add(record(10));
    tableInfo.add(record(11));
    cTableInfoHolder holder;
    holder.Init();
    holder.Update();
    EXPECT_EQ(holder.changeCount, 1);
    eraseTableInfo(tableInfo);
    tableInfo.add(record(11));
    holder.ValidateTables();
    holder.Update();
    EXPECT_EQ(holder.changeCount, 2);
    ASSERT_EQ(holder.tableCount, 2);
    const Qv::SharedPointer<cTableInfoBase> gone = holder.FindTableInfoPtrByContextID(10);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->state, cTableInfoBase::kUnavailable);
    EXPECT_FALSE(gone->IsVisible());
    EXPECT_EQ(gone->GetTableInfo(0), nullptr);
    EXPECT_EQ(gone->GetRequiredAppVersion(), INT_MAX);
    // Not installed sorts after installed.
    EXPECT_EQ(holder.GetTableInfo(1)->contextId, 10);
}

TEST_F(TableInfoHolderTest, ASkinBeforeItsBaseTable)
{
    // The skins come first and make the base's entry; the base's state is
    // the highest of its skins'.
    tableInfo.add(record(21, 3, 20));
    tableInfo.add(record(22, 1, 20));
    cTableInfoHolder holder;
    holder.Init();
    ASSERT_EQ(holder.tableCount, 3);
    const Qv::SharedPointer<cTableInfoBase> base = holder.FindTableInfoPtrByContextID(20);
    ASSERT_TRUE(base);
    EXPECT_FALSE(base->hasLocalData);
    EXPECT_EQ(base->state, cTableInfoBase::kInstalled);
    ASSERT_EQ(base->skins.getCount(), 2);
    EXPECT_EQ(base->skins[0]->parent, base.get());
    // The base installed too: its skins in menu order, the first active.
    tableInfo.add(record(20, 0, -1, true));
    holder.ValidateTables();
    holder.Update();
    EXPECT_EQ(base->skins[0]->contextId, 22);
    EXPECT_EQ(base->activeSkin, 21);
    const TableInfo* start = base->GetTableInfo(cTableInfoBase::kInstalled);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->contextId, 21);
    base->activeSkin = 99;
    start = base->GetTableInfo(cTableInfoBase::kInstalled);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->contextId, 21);
}

TEST_F(TableInfoHolderTest, AchievementCount)
{
    TableInfo all = record(1);
    for (Qv::s32 i = 0; i < TableInfo::kAchievements; ++i)
        all.systemAchievements[i] = 100 + i;
    TableInfo two = all;
    two.contextId = 2;
    two.systemAchievements[2] = -1;
    tableInfo.add(all);
    tableInfo.add(two);
    cTableInfoHolder holder;
    holder.Init();
    EXPECT_EQ(holder.FindTableInfoPtrByContextID(1)->GetAchivementNum(), 15);
    EXPECT_EQ(holder.FindTableInfoPtrByContextID(2)->GetAchivementNum(), 2);
    EXPECT_EQ(holder.FindTableInfoPtrByContextID(2)->GetAchivementId(1), 101);
    EXPECT_EQ(holder.FindTableInfoPtrByContextID(2)->GetAchivementId(15), -1);
    cTableInfoBase none(5);
    EXPECT_EQ(none.GetAchivementNum(), 0);
    EXPECT_EQ(none.GetRequiredAppVersion(), INT_MAX);
}

} // namespace

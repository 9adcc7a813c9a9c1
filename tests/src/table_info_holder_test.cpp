// The table info holder over installed packages' descriptions and remote
// previews: states, menu order, skins, achievements, the description to
// start, the re-merges after the catalogue or the remote data changed, and
// the icons of memory-limited devices.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "applet.h"
#include "game_config.h"
#include "voz_handler.h"
#include "Process/ProfileFileIO.h"
#include "support/callrecord.h"
#include "user_profile.h"
#include "_linux/libraryfolder.h"
#include "base/format.h"
#include "render/texture.h"
#include "support/remotetablesource.h"
#include "support/testsupport.h"
#include "table_info.h"
#include "platform_glue.h"
#include "table_info_holder.h"

namespace {

// The list holds plain pointers: the objects are destroyed first, while the pointers are still
// there, and then the list is emptied.
void clearPreviews(Qv::DynamicArray<cPreviewTableInfo*>& list)
{
    list.deleteAll();
    list.removeAll();
}


// A catalogue record with just the fields the holder merges. A menu index of -1 stands for none,
// and skinOf is the base table's context id or -1 for a table that is no skin.
TableInfo record(Qv::s32 contextId, Qv::s32 guiIndex = -1, Qv::s8 skinOf = -1, bool base = false)
{
    TableInfo info;
    info.contextId = contextId;
    info.guiIndex = guiIndex;
    info.skinOfTable = skinOf;
    info.baseTable = base;
    info.appVersion = 60;
    // -1 marks an empty achievement slot, so a record has no achievements unless a test fills them
    // in.
    for (Qv::s32& id : info.systemAchievements)
        id = -1;
    return info;
}

// The catalogue holds the records, and the remote lists the previews, while
// a test runs.
class TableInfoHolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture's own reference keeps the texture alive while previews and entries take and
        // drop theirs, so tests can compare pointers with it at any time.
        m_icon = new Qv::PlaneTexture();
        m_icon->addReference();
    }
    void TearDown() override
    {
        // The catalogue, the preview lists, the offers, the profile nodes, the library folder and
        // the active table are all global. Whatever a test put there has to go, or the next holder
        // would merge it.
        eraseTableInfo(tableInfo);
        clearPreviews(cGameConfig::Get().m_PreviewTableInfos);
        clearPreviews(VOZHandler::Get().m_PreviewTableInfos);
        VOZHandler::Get().m_OfferIDSets.deleteAll();
        VOZHandler::Get().m_OfferIDSets.removeAll();
        for (int id : {1, 2, 3, 10, 11, 12, 13, 14, 20, 21, 22, 30, 31})
            userProfile.tableNodeAlt(id).Reset();
        Qv::setLibraryFolder(Qv::PureString());
        gApplet.SetLimitedDevice(false);
        gActiveTableID = -1;
        // Runs after the records and previews have given up their references; the texture is
        // destroyed here if the fixture's was the last.
        if (m_icon->dropReference())
            Qv::Texture::destroy(m_icon, nullptr);
    }
    // A preview in the remote data package's list, announced, with an icon
    // and a store offer.
    cPreviewTableInfo& preview(Qv::s32 contextId, Qv::s32 guiIndex = 0)
    {
        // The list owns the new object, and the returned reference is valid until the list is
        // cleared. Tests start from a preview that counts as in the store and take away what they
        // want missing.
        VOZHandler::Get().m_PreviewTableInfos.add(new cPreviewTableInfo());
        cPreviewTableInfo& p = *VOZHandler::Get().m_PreviewTableInfos.last();
        p.ContextID = contextId;
        p.GUIIndex = guiIndex;
        p.Announced = true;
        p.IconTexture.CreateRef(m_icon);
        p.OfferIDs.add().Type = 1;
        p.OfferIDs[0].ID = "table.offer";
        return p;
    }

    Qv::PlaneTexture* m_icon = nullptr;
};

TEST_F(TableInfoHolderTest, InstalledTablesInMenuOrder)
{
    // The sort keys are 5, 3 and 5. Table 3 has no menu index and falls back to its id; 10 and 7
    // tie and stay in catalogue order, although 7 is the smaller id.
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
    // All three entries now have menu index 5, so the answer for group 1 can come from the array
    // order alone.
    holder.GetTableInfo(0)->guiIndex = 5;
    EXPECT_EQ(holder.GetFirstTableContextIDFromThisGroup(1), 3);
    // No entry is in category 2. The call still returns a table, 3, rather than -1.
    EXPECT_EQ(holder.GetFirstTableContextIDFromThisGroup(2), 3);
    EXPECT_TRUE(holder.IsGroupFullyPurchased(1));
}

TEST_F(TableInfoHolderTest, ADeletedPackageLeavesItsEntryUnavailable)
{
    tableInfo.add(record(10));
    tableInfo.add(record(11));
    cTableInfoHolder holder;
    holder.Init();
    // An update with nothing marked as changed must not merge again, so the count stays at 1.
    holder.Update();
    EXPECT_EQ(holder.changeCount, 1);
    eraseTableInfo(tableInfo);
    tableInfo.add(record(11));
    // Validating just notes that the catalogue differs from the entries. The merge waits for the
    // next Update(), which is why the count moves there and not here.
    holder.ValidateTables();
    EXPECT_EQ(holder.changeCount, 1);
    holder.Update();
    EXPECT_EQ(holder.changeCount, 2);
    // The entry is kept, so shared pointers held elsewhere stay usable after a package is deleted.
    ASSERT_EQ(holder.tableCount, 2);
    const Qv::SharedPointer<cTableInfoBase> gone = holder.FindTableInfoPtrByContextID(10);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->state, cTableInfoBase::kUnavailable);
    EXPECT_FALSE(gone->IsVisible());
    EXPECT_EQ(gone->GetTableInfo(0), nullptr);
    // With neither a package nor a preview no version is known, and INT_MAX makes any comparison
    // with the running version fail.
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
    // Two skins were added, but the base they name gets an entry as well. It is installed through
    // its skins while having no local data of its own.
    ASSERT_EQ(holder.tableCount, 3);
    const Qv::SharedPointer<cTableInfoBase> base = holder.FindTableInfoPtrByContextID(20);
    ASSERT_TRUE(base);
    EXPECT_FALSE(base->hasLocalData);
    EXPECT_EQ(base->state, cTableInfoBase::kInstalled);
    ASSERT_EQ(base->skins.getCount(), 2);
    EXPECT_EQ(base->skins[0]->parent, base.get());
    // The base installed too: its skins in menu order, the first active.
    tableInfo.add(record(20, 0, -1, true));
    // The merge fills the existing entry of table 20, so the pointer taken above now shows the
    // installed base.
    holder.ValidateTables();
    holder.Update();
    EXPECT_EQ(base->skins[0]->contextId, 22);
    // Table 21 stays active although 22, with menu index 1 against 3, now leads the list. Without
    // a mark in the profile the first skin in the catalogue counts, not the first in menu order.
    EXPECT_EQ(base->activeSkin, 21);
    // For a base with skins the description to start is the active skin's, not the base's own
    // record.
    const TableInfo* start = base->GetTableInfo(cTableInfoBase::kInstalled);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->contextId, 21);
    // An active skin that is not in the list must not leave the table without a description; the
    // lookup falls back to skin 21.
    base->activeSkin = 99;
    start = base->GetTableInfo(cTableInfoBase::kInstalled);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->contextId, 21);
}

TEST_F(TableInfoHolderTest, AchievementCount)
{
    // The ids run from 100 to 114, so an id tells which slot it was read from.
    TableInfo all = record(1);
    for (Qv::s32 i = 0; i < TableInfo::kAchievements; ++i)
        all.systemAchievements[i] = 100 + i;
    TableInfo two = all;
    two.contextId = 2;
    // The count ends at the first empty slot: the slots 0 and 1 give 2, although the twelve slots
    // after the gap are filled.
    two.systemAchievements[2] = -1;
    tableInfo.add(all);
    tableInfo.add(two);
    cTableInfoHolder holder;
    holder.Init();
    EXPECT_EQ(holder.FindTableInfoPtrByContextID(1)->GetAchivementNum(), 15);
    EXPECT_EQ(holder.FindTableInfoPtrByContextID(2)->GetAchivementNum(), 2);
    EXPECT_EQ(holder.FindTableInfoPtrByContextID(2)->GetAchivementId(1), 101);
    // The slots are 0 to 14, so 15 is one past the end and gives -1 instead of reading beyond the
    // array.
    EXPECT_EQ(holder.FindTableInfoPtrByContextID(2)->GetAchivementId(15), -1);
    cTableInfoBase none(5);
    EXPECT_EQ(none.GetAchivementNum(), 0);
    EXPECT_EQ(none.GetRequiredAppVersion(), INT_MAX);
}

TEST_F(TableInfoHolderTest, PreviewStates)
{
    // The flags a preview can have and the state they must lead to. Coming soon outranks the
    // offers and gives 2. Otherwise an announced table needs both an offer and an icon for 3 and
    // falls to 0 if either is missing. A preview that is not announced gives 1, even with
    // everything else in place.
    struct Case {
        const char* what;
        bool announced, comingSoon, offer, icon;
        Qv::s8 state;
    };
    const Case cases[] = {
        {"in the store", true, false, true, true, 3},
        {"announced without an offer", true, false, false, true, 0},
        {"in the store without an icon", true, false, true, false, 0},
        {"coming soon whatever its offers", true, true, true, true, 2},
        {"coming soon without offers", true, true, false, true, 2},
        {"not announced", false, false, true, true, 1},
    };
    Qv::s32 id = 0;
    for (const Case& c : cases) {
        // The ids are counted from 1 in the order of the cases, so the entry with id i + 1 belongs
        // to cases[i] in the loop below.
        cPreviewTableInfo& p = preview(++id);
        p.Announced = c.announced;
        p.ComingSoon = c.comingSoon;
        // preview() supplies an offer and an icon, so a case without them has to remove them
        // before the holder merges.
        if (!c.offer)
            p.OfferIDs.removeAll();
        if (!c.icon)
            p.IconTexture.Destroy();
    }
    cTableInfoHolder holder;
    holder.Init();
    ASSERT_EQ(holder.tableCount, id);
    for (Qv::s32 i = 0; i < id; ++i) {
        const Qv::SharedPointer<cTableInfoBase> entry = holder.FindTableInfoPtrByContextID(i + 1);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->state, cases[i].state) << cases[i].what;
        EXPECT_FALSE(entry->IsStartable()) << cases[i].what;
        // Not installed: sorted after installed tables.
        EXPECT_EQ(entry->GetGUIIndex(), 2048) << cases[i].what;
        EXPECT_EQ(entry->GetIconTexture(), cases[i].icon ? m_icon : nullptr) << cases[i].what;
    }
    // Not announced: seen only when owned.
    cTableInfoBase& hidden = *holder.FindTableInfoPtrByContextID(6);
    EXPECT_FALSE(hidden.IsVisible());
    hidden.owned = true;
    EXPECT_TRUE(hidden.IsVisible());
    // The store's product id finds its table.
    EXPECT_EQ(holder.FindTableInfoPtrBySKU(Qv::PureString("table.offer"))->contextId, 1);
    // An empty product id must match nothing, even though two of these previews have no offer at
    // all.
    EXPECT_FALSE(holder.FindTableInfoPtrBySKU(Qv::PureString()));
    EXPECT_FALSE(holder.FindTableInfoPtrBySKU(Qv::PureString("other")));
}

TEST_F(TableInfoHolderTest, AnInstalledTableWithAPreview)
{
    // The package and its preview disagree on purpose, so the checks show which side wins. The
    // preview decides the menu index (7 over 1), the purchase group (2 over 9) and the category (3
    // over 4). The package decides the required version (61 over 99) and the colours, since it is
    // the package that will run.
    TableInfo installed = record(10, 1);
    installed.guiCategory = 4;
    installed.groupId = 9;
    installed.appVersion = 61;
    installed.skinColor1[0] = 0.5f;
    tableInfo.add(installed);
    cPreviewTableInfo& p = preview(10, 7);
    p.GroupID = 2;
    p.GuiCategory = 3;
    p.RequiredAppVersion = 99;
    p.UpdatetoVersion = 5;
    cPreviewTableInfo& other = preview(11, 3);
    other.RequiredAppVersion = 70;
    other.GroupID = 2;
    cTableInfoHolder holder;
    PlatformLib::EventHandler<void()> changed;
    int announced = 0;
    struct Counter {
        int* count;
        void onChanged() { ++*count; }
    } counter{&announced};
    // Registered before Init(), because the first merge announces a change too and is counted.
    changed.Register(holder.tablesChanged, Qv::Delegate<void()>::create<&Counter::onChanged>(&counter));
    // Emptied directly before Init(), so the one recorded call expected below can only come from
    // the merge.
    zztest::clearRecordedCalls();
    holder.Init();
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(zztest::recordedCalls().getCount(), 1);
    const Qv::SharedPointer<cTableInfoBase> table = holder.FindTableInfoPtrByContextID(10);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->state, cTableInfoBase::kInstalled);
    EXPECT_EQ(table->guiIndex, 7);
    EXPECT_EQ(table->purchaseGroup, 2);
    EXPECT_EQ(table->guiCategory, 3);
    EXPECT_EQ(table->GetRequiredAppVersion(), 61);
    EXPECT_EQ(table->GetSkinColor1()[0], 0.5f);
    EXPECT_TRUE(table->IsUpdateAvailable());
    EXPECT_TRUE(holder.IsUpdateAvailableInThisGroup(3));
    // The other table of the purchase group is in the store, a product of
    // its own: the group's download brings it only once it is owned.
    Qv::DynamicArray<int> ids;
    // The result includes the table that was asked for, hence a count of 1 while the other one is
    // left out.
    holder.SetupSameGroupTableContextIDsForTable(10, ids);
    ASSERT_EQ(ids.getCount(), 1);
    holder.FindTableInfoPtrByContextID(11)->owned = true;
    // The list is emptied between the calls so that the second count stands on its own.
    ids.removeAll();
    holder.SetupSameGroupTableContextIDsForTable(10, ids);
    ASSERT_EQ(ids.getCount(), 2);
    EXPECT_EQ(ids[1], 11);
    EXPECT_EQ(holder.FindTableInfoPtrByContextID(11)->GetRequiredAppVersion(), 70);
    // Table 11 has no package to take a colour from, so this is the built-in default.
    EXPECT_EQ(holder.FindTableInfoPtrByContextID(11)->GetSkinColor2()[2], 140.0f / 255.0f);

    // New remote data without this table's preview: the installed table keeps
    // its state and takes its own menu order back; the other is unavailable.
    clearPreviews(VOZHandler::Get().m_PreviewTableInfos);
    // The old preview objects are already destroyed here. The trigger has to come before any entry
    // is looked at, as it makes the holder merge the new list.
    preview(11, 3).Announced = false;
    // Unlike a catalogue change, a remote change is merged at once, without an Update().
    VOZHandler::Get().m_DataChanged.Trigger();
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(table->state, cTableInfoBase::kInstalled);
    EXPECT_EQ(table->guiIndex, 1);
    EXPECT_EQ(holder.FindTableInfoPtrByContextID(11)->state, cTableInfoBase::kNotAnnounced);

    // The package deleted: the entry follows its preview again.
    clearPreviews(VOZHandler::Get().m_PreviewTableInfos);
    preview(10, 7);
    VOZHandler::Get().m_DataChanged.Trigger();
    eraseTableInfo(tableInfo);
    // The two sources change in turn: the preview is back through the trigger, and the missing
    // package is noticed by this validation and the update after it. The same entry then goes from
    // installed to in the store and takes its icon and version from the preview.
    holder.ValidateTables();
    holder.Update();
    EXPECT_EQ(table->state, cTableInfoBase::kInStore);
    EXPECT_FALSE(table->hasLocalData);
    EXPECT_EQ(table->GetIconTextureUnlocked(), m_icon);
    EXPECT_EQ(table->GetRequiredAppVersion(), 1) << "the preview's default";
    // The delegate points at the local counter, which is destroyed before the handler and the
    // holder, so it is detached while all three still exist.
    changed.Unregister();
}

// The feature list's key: the published preview's, else the installed
// package's own.
TEST_F(TableInfoHolderTest, TheFeatureListIsThePreviewsElseThePackagesOwn)
{
    // The preview's key wins when it has text. An empty one counts as missing, so the package's
    // key is used, and with neither side the result is empty.
    const struct {
        const char* local;   // null: not installed
        const char* remote;  // null: no preview
        const char* features;
    } cases[] = {
        {"OWN_FEATURES", nullptr, "OWN_FEATURES"},
        {"OWN_FEATURES", "SHOP_FEATURES", "SHOP_FEATURES"},
        {"OWN_FEATURES", "", "OWN_FEATURES"},
        {nullptr, "SHOP_FEATURES", "SHOP_FEATURES"},
        {"", nullptr, ""},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        cTableInfoBase entry(10);
        cPreviewTableInfo shop;
        if (c.local) {
            // The entry is filled by hand instead of by a holder, so the flag that says its local
            // record counts has to be set too.
            entry.hasLocalData = true;
            entry.local.featuresKey = c.local;
        }
        if (c.remote) {
            shop.FeaturesKey = c.remote;
            entry.preview = &shop;
        }
        const Qv::String features = entry.GetFeatures();
        // The string is copied by its length, so the comparison covers exactly its own characters.
        EXPECT_EQ(std::string(features.chars(), static_cast<std::size_t>(features.length())), c.features)
            << (c.local ? c.local : "-") << " " << (c.remote ? c.remote : "-");
        // The preview is declared after the entry and destroyed first, so the pointer is cleared
        // while its target still exists.
        entry.preview = nullptr;
    }
}

TEST_F(TableInfoHolderTest, FileNames)
{
    // The argument asks for the name with its extension. Without a preview there is no name to
    // give, while the coming soon message has a default key.
    cTableInfoBase none(1);
    EXPECT_TRUE(none.GetFileName(true).isEmpty());
    EXPECT_EQ(none.GetComingSoonMsgKey(), "COMING_SOON_MESSAGE");
    cPreviewTableInfo p;
    p.PackageName = "Pack";
    none.preview = &p;
    // No file name is set yet, so it is made from the package name by adding the extension.
    EXPECT_EQ(none.GetFileName(true), "Pack.qvp");
    EXPECT_EQ(none.GetFileName(false), "Pack");
    p.FileName = "table.v2.qvp";
    EXPECT_EQ(none.GetFileName(true), "table.v2.qvp");
    // The name is cut at its first dot, not the last: "table.v2.qvp" becomes "table" and not
    // "table.v2". A name without a dot stays whole.
    EXPECT_EQ(none.GetFileName(false), "table");
    p.FileName = "plain";
    EXPECT_EQ(none.GetFileName(false), "plain");
    p.ComingSoonPopupKey = "SOON_KEY";
    EXPECT_EQ(none.GetComingSoonMsgKey(), "SOON_KEY");
    // The preview is a local declared after the entry, so it goes first and must not be left
    // referenced.
    none.preview = nullptr;
}

namespace {
// The ownership hook is a plain function and can carry no state of its own, so the test switches
// it through this flag.
bool s_hookOwnsTen = false;
bool ownsTen(const cTableInfoBase& table)
{
    return s_hookOwnsTen && table.contextId == 10;
}
} // namespace

TEST_F(TableInfoHolderTest, OwnedByAPurchaseRecordOrForATableNotSoldByTheDownloadedPackage)
{
    // Downloads go to the data folder's library, wherever --library points.
    zztest::TempDir elsewhere;
    // Points the library away from the download folder. The package files below are written under
    // getLibraryPath(), so the test would fail if ownership followed this setting.
    Qv::setLibraryFolder(Qv::PureString(elsewhere.path().c_str()));
    const Qv::String libraryPath = getLibraryPath();
    const std::string folder(libraryPath.chars(), static_cast<size_t>(libraryPath.length()));
    auto file = [&](const char* name) { return folder + "/" + name; };
    // 10 is sold; 11 is free; 12 has no offer; 13 has no offer until the
    // next remote data; 14 has no offer and a folder for a package.
    preview(10).FileName = "Table10.qvp";
    cPreviewTableInfo& free = preview(11);
    free.FileName = "Table11.qvp";
    // The preview keeps its store offer; being free is enough for the package alone to give
    // ownership.
    free.FreeTable = true;
    for (int id : {12, 13, 14}) {
        cPreviewTableInfo& p = preview(id);
        p.FileName.format("Table%n.qvp", Qv::fs32(id));
        p.OfferIDs.removeAll();
    }
    // A folder carries the exact file name expected for table 14, so a check for mere existence
    // would wrongly report it as owned.
    std::filesystem::create_directories(file("Table14.qvp"));
    cTableInfoHolder holder;
    holder.Init();
    auto owned = [&](int id) { return holder.FindTableInfoPtrByContextID(id)->owned; };
    // With no package files yet nothing is owned, not even the free table.
    for (int id : {10, 11, 12, 13, 14})
        EXPECT_FALSE(owned(id)) << id;
    // The sold table's package is written as well, which shows that the file alone does not make
    // it owned.
    for (const char* name : {"Table10.qvp", "Table11.qvp", "Table12.qvp", "Table13.qvp"})
        ASSERT_TRUE(zztest::writeFile(file(name), "x"));
    VOZHandler::Get().m_DataChanged.Trigger();
    EXPECT_FALSE(owned(10));
    EXPECT_TRUE(owned(11));
    EXPECT_TRUE(owned(12));
    EXPECT_TRUE(owned(13));
    // A folder of that name is no package.
    EXPECT_FALSE(owned(14));

    // The remote data now sells 13: its package alone no longer owns it.
    VOZHandler::Get().m_PreviewTableInfos[3]->OfferIDs.add().Type = 1;
    // Index 3 is table 13, as the previews were added in the order 10 to 14. The product id
    // completes the offer before the trigger makes the holder look at it.
    VOZHandler::Get().m_PreviewTableInfos[3]->OfferIDs[0].ID = "table13.offer";
    VOZHandler::Get().m_DataChanged.Trigger();
    EXPECT_FALSE(owned(13));
    EXPECT_TRUE(owned(12));

    // A purchase record owns the sold table.
    s_hookOwnsTen = true;
    cTableInfoBase::SetOwnershipHook(&ownsTen);
    // Ownership is worked out during the merge, so the hook has to be in place before this
    // trigger.
    VOZHandler::Get().m_DataChanged.Trigger();
    // The hook is global and is removed before the check. The entry keeps the result of the merge,
    // so table 10 is still owned afterwards.
    cTableInfoBase::SetOwnershipHook(nullptr);
    s_hookOwnsTen = false;
    EXPECT_TRUE(owned(10));
}

TEST_F(TableInfoHolderTest, ActiveAndDefaultSkins)
{
    tableInfo.add(record(20, 0, -1, true));
    tableInfo.add(record(21, 2, 20));
    tableInfo.add(record(22, 1, 20));
    // The mark is set before Init(), because the merge reads it to choose the skin.
    userProfile.tableNodeAlt(21).flags |= sTableNodeBase::kDefaultSkinFlag;
    cTableInfoHolder holder;
    holder.Init();
    cTableInfoBase& base = *holder.FindTableInfoPtrByContextID(20);
    // The profile's mark picks the default skin.
    EXPECT_EQ(base.activeSkin, 21);
    EXPECT_TRUE(base.defaultSkinChosen);
    // The merge also writes to the profile: a skin's node learns its base table, and the base's
    // node the number of its installed skins.
    EXPECT_EQ(userProfile.tableNodeAlt(22).skinOfTable, 20);
    EXPECT_EQ(userProfile.tableNodeAlt(20).installedSkins, 2);
    // Choosing a skin moves the mark in the profile from 21 to 22. Two marked skins would leave
    // the next start without a clear choice, so the old flag has to be cleared as well.
    base.SetActiveSkin(22);
    EXPECT_EQ(base.activeSkin, 22);
    EXPECT_EQ(base.defaultSkin, 22);
    EXPECT_EQ(userProfile.tableNodeAlt(21).flags & sTableNodeBase::kDefaultSkinFlag, 0u);
    EXPECT_NE(userProfile.tableNodeAlt(22).flags & sTableNodeBase::kDefaultSkinFlag, 0u);
    EXPECT_EQ(base.GetTableInfo(cTableInfoBase::kInstalled)->contextId, 22);
    // Not a skin of this table: nothing changes.
    base.SetActiveSkin(10);
    EXPECT_EQ(base.activeSkin, 22);
}

TEST_F(TableInfoHolderTest, IconsOfMemoryLimitedDevices)
{
    TableInfo a = record(1);
    // Both records share the fixture's texture, so the reference count shows whether icons are
    // really let go and not merely hidden.
    a.iconUnlocked.set(m_icon);
    TableInfo b = record(2);
    b.iconUnlocked.set(m_icon);
    tableInfo.add(a);
    tableInfo.add(b);
    // The catalogue has its own copies by now. The locals give up their references so that they do
    // not count in the comparison below.
    a.iconUnlocked.release();
    b.iconUnlocked.release();
    cTableInfoHolder holder;
    holder.Init();
    cTableInfoBase& playing = *holder.FindTableInfoPtrByContextID(1);
    cTableInfoBase& other = *holder.FindTableInfoPtrByContextID(2);
    ASSERT_EQ(other.GetIconTexture(), m_icon);
    // Other devices keep their icons.
    holder.HandleTableIconsForLimitedDevice();
    EXPECT_EQ(other.GetIconTexture(), m_icon);
    gApplet.SetLimitedDevice(true);
    // The table being played keeps its icon; the others are the ones that give theirs up.
    gActiveTableID = 1;
    // Taken before the call that drops the icons, for the comparison after it.
    const Qv::s32 references = m_icon->getReferenceCount();
    holder.HandleTableIconsForLimitedDevice();
    EXPECT_EQ(playing.GetIconTexture(), m_icon);
    EXPECT_EQ(other.GetIconTexture(), nullptr);
    // Both icons of the entry have to go, since one remaining reference would keep the texture in
    // memory.
    EXPECT_EQ(other.GetIconTextureUnlocked(), nullptr);
    EXPECT_LT(m_icon->getReferenceCount(), references);
    // The reload: the record's icons again (this record has none on disk, so
    // the entry holds what the record holds after the catalogue's reload).
    holder.HandleTableIconsForLimitedDevice();
    EXPECT_EQ(other.GetIconTexture(), tableInfo[findTableInfoByContextId(2)].iconUnlocked.get());
}

} // namespace

namespace {
// The profile callback is a lambda without captures, so it finds its holder through this pointer.
cTableInfoHolder* s_loadedHolder = nullptr;
} // namespace

TEST_F(TableInfoHolderTest, TheChosenSkinComesBackWithTheProfile)
{
    tableInfo.add(record(20, 0, -1, true));
    tableInfo.add(record(21, 2, 20));
    tableInfo.add(record(22, 1, 20));
    {
        cTableInfoHolder holder;
        holder.Init();
        // The inner scope ends the first holder after the choice, leaving the profile as the one
        // place that still knows it.
        holder.FindTableInfoPtrByContextID(20)->SetActiveSkin(22);
    }
    zztest::TempDir dir;
    // The write goes to a temporary folder, so it does not touch a real profile.
    setProfileFolder(Qv::PureString(dir.path().c_str()));
    userProfile.forceWrite();
    // The file may be read only after writing has finished; forceWrite() alone does not promise
    // that it is complete.
    userProfile.finishWriting();
    const std::string bytes = zztest::readFile(dir.file("profile.dat"));
    ASSERT_FALSE(bytes.empty());
    // The next run: the catalogue first, then the profile.
    for (int id : {20, 21, 22})
        userProfile.tableNodeAlt(id).Reset();
    cTableInfoHolder next;
    next.Init();
    cTableInfoBase& base = *next.FindTableInfoPtrByContextID(20);
    // The nodes were reset, so no skin is marked and the first one in the catalogue is active, as
    // on a start before the profile is there.
    EXPECT_EQ(base.activeSkin, 21);
    EXPECT_FALSE(base.defaultSkinChosen);
    // The pointer and the callback must be set before the values are loaded, since loading is what
    // calls them.
    s_loadedHolder = &next;
    UserProfileServices services;
    services.onProfileLoaded = [] { s_loadedHolder->OnProfileLoaded(); };
    setUserProfileServices(services);
    userProfile.setValuesFrom(bytes.data(), int(bytes.size()));
    // The callback is taken out again before the pointer is cleared and the holder ends, or a
    // later load would call into a dead object.
    setUserProfileServices(UserProfileServices());
    setProfileFolder(Qv::PureString());
    s_loadedHolder = nullptr;
    // The holder had already settled on 21, so it is OnProfileLoaded() that replaces it with the
    // saved choice without a new merge of the catalogue.
    EXPECT_EQ(base.activeSkin, 22);
    EXPECT_TRUE(base.defaultSkinChosen);
}

// The catalogue merges what its remote source holds: its previews, the
// offers of a table without a preview, and everything again when the source
// announces a change. Without a source only the installed packages count,
// whatever the remote data package lists.
TEST_F(TableInfoHolderTest, TheRemoteSourceGivesPreviewsOffersAndChanges)
{
    tableInfo.add(record(10, 2));
    {
        zztest::FakeRemoteTableSource remote;
        remote.add(20, 1);
        remote.add(21, 3);
        // Table 10 has no preview, so its offer can come only from the source's own offer lookup.
        remote.offerContextId = 10;
        remote.offers.add().Type = 1;
        remote.offers[0].ID = "ten.offer";
        cTableInfoHolder holder;
        holder.Init();
        EXPECT_EQ(holder.tableCount, 3);
        ASSERT_TRUE(holder.FindTableInfoPtrByContextID(20));
        ASSERT_TRUE(holder.FindTableInfoPtrByContextID(21));
        const sOfferID* offer = holder.FindTableInfoPtrByContextID(10)->GetOfferID(1);
        ASSERT_NE(offer, nullptr);
        EXPECT_EQ(offer->ID, Qv::PureString("ten.offer"));
        // The argument is the offer's type, and just type 1 was given.
        EXPECT_EQ(holder.FindTableInfoPtrByContextID(10)->GetOfferID(2), nullptr);

        // Adding a preview to the source changes nothing in the holder until the source announces
        // it.
        remote.add(22, 0);
        EXPECT_FALSE(holder.FindTableInfoPtrByContextID(22));
        const Qv::s32 changes = holder.changeCount;
        remote.changed.Trigger();
        EXPECT_EQ(holder.tableCount, 4);
        // The announcement leads to exactly one merge.
        EXPECT_EQ(holder.changeCount, changes + 1);
        EXPECT_TRUE(holder.FindTableInfoPtrByContextID(22));
    }

    // Listed in the remote data package to show that the holder goes through the source and does
    // not read this list by itself.
    preview(30);
    // The source is global, so the present one is kept and put back right after Init(). The checks
    // then run against what was merged while there was none.
    cRemoteTableSource& installed = cTableInfoHolder::GetRemoteSource();
    cTableInfoHolder::SetRemoteSource(nullptr);
    cTableInfoHolder holder;
    holder.Init();
    cTableInfoHolder::SetRemoteSource(&installed);
    EXPECT_EQ(holder.tableCount, 1);
    EXPECT_FALSE(holder.FindTableInfoPtrByContextID(30));
    EXPECT_EQ(holder.FindTableInfoPtrByContextID(10)->GetOfferID(1), nullptr);
}

// The program's remote source is the remote data package's: the title
// configuration's previews, then the package's, and the package's offers.
TEST_F(TableInfoHolderTest, TheRemoteDataPackageIsTheProgramsRemoteSource)
{
    cGameConfig::Get().m_PreviewTableInfos.add(new cPreviewTableInfo());
    // Ids 40 and 41 tell the two lists apart, so the checks show that the title configuration's
    // previews are numbered first and the package's follow on.
    cGameConfig::Get().m_PreviewTableInfos.last()->ContextID = 40;
    preview(41);
    cOfferIDSet* set = new cOfferIDSet();
    set->ContextID = 42;
    set->OfferIDs.add().Type = 1;
    set->OfferIDs[0].ID = "forty-two";
    // The list takes over the set, and TearDown() destroys it along with the others.
    VOZHandler::Get().m_OfferIDSets.add(set);
    const cRemoteTableSource& remote = cTableInfoHolder::GetRemoteSource();
    ASSERT_EQ(remote.GetPreviewCount(), 2);
    EXPECT_EQ(remote.GetPreview(0)->ContextID, 40);
    EXPECT_EQ(remote.GetPreview(1)->ContextID, 41);
    // Indices run through both lists together, so 2 is one past the end here; that and a negative
    // index give null.
    EXPECT_EQ(remote.GetPreview(2), nullptr);
    EXPECT_EQ(remote.GetPreview(-1), nullptr);
    const sOfferID* offer = remote.FindOffer(42, 1);
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->ID, Qv::PureString("forty-two"));
    // Preview 41 does carry an offer of type 1 itself. The lookup searches the offer sets alone,
    // so it still finds nothing.
    EXPECT_EQ(remote.FindOffer(41, 1), nullptr);
}

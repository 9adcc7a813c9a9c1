#pragma once
// The application's one view of the tables that exist (gTableInfoHolder):
// one cTableInfoBase entry per table context id, merged from two sources, the
// installed packages' descriptions (tableInfo) and the remote previews of
// published tables (the title configuration's and the remote data package's
// cPreviewTableInfo), with each entry's availability state, menu order,
// category and purchase group, icons, and the skins of a base table.
// Main thread only.
#include "Process/PlatformLib/Event.h"
#include "render/texture.h"
#include "base/dynamicarray.h"
#include "base/sharedobject.h"
#include "table_info.h"
#include "table_picture.h"

class cPreviewTableInfo;
struct sOfferID;

class cTableInfoBase : public Qv::VSharedObject {
public:
    // Availability: -1 new, 0 unavailable, 1 not announced, 2 coming soon,
    // 3 in the store, 6 installed (4 and 5 are never set here).
    enum eTableTypeList : Qv::s8 {
        kNew = -1,
        kUnavailable = 0,
        kNotAnnounced = 1,
        kComingSoon = 2,
        kInStore = 3,
        kInstalled = 6,
    };

    explicit cTableInfoBase(Qv::s32 id) : contextId(id) {}

    // Merges an installed package's description.
    void AddDataSource(const TableInfo& info);
    // Merges a remote preview (kept, not owned).
    void AddDataSource(const cPreviewTableInfo* source);
    // Forgets the preview; an entry not installed becomes unavailable.
    void InvalidatePreviewSource();
    // The installed package went away: the entry follows its preview, or
    // becomes unavailable without one.
    void InvalidateTableInfoSource();
    // A base table whose default skin was not chosen yet takes the first
    // skin that the profile marks as default.
    void CheckDefaulSelectedSkin();
    // Both icons hold the installed record's unlocked icon, else the
    // preview's icon.
    void LoadTableIcons();

    bool IsStartable() const { return state > 3; }
    bool IsFullVersion() const { return state == 5 || state == 6; }
    bool IsBaseTable() const;
    bool IsGroup() const;
    bool IsUpdateAvailable() const;
    bool IsNewTable() const;
    bool IsVisible() const { return state > 0 && (state != 1 || owned); }
    bool IsFreeTable() const;
    bool IsHidden() const;
    bool IsTrailerDisabled() const;
    bool IsCustomSaleScreen() const;
    bool IsPurchaseInGroup() const { return purchaseGroup != -1; }
    // The store sells it (a table offer, and not a free table): only a
    // purchase record makes it owned.
    bool IsSoldInStore() const;
    // In a purchase group that gTableInfoHolder holds more than one entry of.
    bool IsRealGroup() const;
    // Tables not installed sort after installed ones (group tiles do not):
    // their menu order is moved on by NotInstalledOrder. A preview whose
    // order is above MaxGUIIndex is refused where it is read; the move never
    // overflows.
    static constexpr Qv::s32 NotInstalledOrder = 2048;
    static constexpr Qv::s32 MaxGUIIndex = 0x7FFFFFFF - NotInstalledOrder;
    Qv::s32 GetGUIIndex() const
    {
        if (IsGroup() || IsFullVersion())
            return guiIndex;
        return guiIndex > MaxGUIIndex ? 0x7FFFFFFF : guiIndex + NotInstalledOrder;
    }
    // The offer of the kind: the preview's, else the remote data package's
    // offer-id set of the context id; null when none.
    const sOfferID* GetOfferID(int kind) const;
    const sOfferID* GetOfferIDAt(int index) const;
    int GetOfferIDSize() const;
    Qv::Ucs2 GetName() const;
    Qv::Ucs2 GetDescription() const;
    Qv::String GetShortName() const;
    Qv::String GetSkinPath() const;
    // Three floats (red, green, blue); white without a source.
    const float* GetSkinColor1() const;
    const float* GetSkinColor2() const;
    Qv::String GetPackageName() const;
    Qv::String GetPackageDescription() const;
    Qv::String GetPackageDescriptionNoToken() const;
    Qv::String GetPackBackgroundTexture() const;
    Qv::String GetPackTrailerTexture() const;
    // The string key of the feature list: the preview's, else the installed
    // package's "featuresKey="; empty when neither names one.
    Qv::String GetFeatures() const;
    Qv::String GetTrailer() const;
    int GetDownloadSize() const;
    Qv::String GetComingSoonMsgKey() const;
    Qv::s32 GetRequiredAppVersion() const;
    Qv::s32 GetNameVO() const { return hasLocalData ? local.nameVoiceOver : -1; }
    // The achievement ids before the first -1 (all 15 when none is -1).
    Qv::s32 GetAchivementNum() const;
    Qv::s32 GetAchivementId(Qv::s32 index) const;
    Qv::String GetDataPath() const { return hasLocalData ? local.rootPath : Qv::String(); }
    Qv::s32 GetWeeklyLeaderboardID() const { return leaderboardIdWeekly; }
    Qv::s32 GetPLTID() const;
    Qv::Texture* GetIconTexture(bool = false) const { return icon.GetTexture(); }
    Qv::Texture* GetIconTextureUnlocked() const;
    // The package's file name, with or without its extension; empty without
    // a preview.
    Qv::String GetFileName(bool withExtension) const;
    Qv::SharedPointer<cTableInfoBase> GetActiveSkin() const;
    // Selects the skin of that context id (also as the profile's default);
    // an id that is no skin of this table changes nothing.
    void SetActiveSkin(Qv::s32 skinContextId);
    // The description to start: this entry's, or for a base table that of
    // its active skin (else its last skin) of at least the state; null when
    // none qualifies.
    const TableInfo* GetTableInfo(Qv::s32 minimumState) const;

    Qv::s32 contextId;
    Qv::s32 guiIndex = -1;
    Qv::s32 leaderboardIdAllTime = -1;
    Qv::s32 leaderboardIdWeekly = -1;
    Qv::s32 leaderboardIdMulti = -1;
    Qv::s32 leaderboardIdExtra = -1;
    cTablePicture icon;
    cTablePicture iconUnlocked;
    TableInfo local;
    const cPreviewTableInfo* preview = nullptr;
    Qv::s8 purchaseGroup = -1;
    Qv::s8 state = kNew;
    Qv::s8 guiCategory = -1;
    bool owned = false;
    // A VIP table (reached through the VIP membership); nothing sets it yet.
    bool vip = false;
    Qv::s8 activeSkin = -1;
    Qv::s8 defaultSkin = -1;
    bool defaultSkinChosen = false;
    bool hasLocalData = false;
    cTableInfoBase* parent = nullptr;
    Qv::DynamicArray<cTableInfoBase*> skins;

private:
    void releaseIcons();
    // The state a preview gives (the missing icon forcing 0 when asked).
    Qv::s8 previewState(bool iconRequired) const;
    // owned is set when the ownership hook answers true, or, for a table
    // the store does not sell, when its downloaded package file is there.
    void checkOwned();
    // owned came from the package rule alone.
    bool ownedByPackage = false;

public:
    // Ownership that the package file does not show (the store's verified
    // purchase records): true for a table owned through it. None by default:
    // the package rule alone.
    using OwnershipHook = bool (*)(const cTableInfoBase& table);
    static void SetOwnershipHook(OwnershipHook hook);
};

// The previews of published tables and the store offers that come from
// outside the installed packages (the title configuration's and the remote
// data package's), as the catalogue merges them. The remote data installs
// its own; the default has none.
class cRemoteTableSource {
public:
    virtual ~cRemoteTableSource() = default;
    // The previews in merge order; index: 0 to GetPreviewCount() - 1.
    virtual Qv::s32 GetPreviewCount() const { return 0; }
    virtual const cPreviewTableInfo* GetPreview(Qv::s32 index) const { return nullptr; }
    // The offer of that kind in the offers given for the context id without
    // a preview; null for none.
    virtual const sOfferID* FindOffer(Qv::s32 contextId, int kind) const { return nullptr; }
    // Fires when the previews or offers were replaced; null: never.
    virtual PlatformLib::Event<void()>* DataChanged() { return nullptr; }
};

class cTableInfoHolder {
public:
    // The source of the remote previews and offers (null: none); kept, not
    // owned. Takes effect at the next Init.
    static void SetRemoteSource(cRemoteTableSource* source);
    static cRemoteTableSource& GetRemoteSource();
    // Told after the tables changed, once their handlers have heard of it:
    // the game's event of the change, which the shell fires (none without it).
    static void SetChangeReport(void (*report)());

    // The start-up merge of every record of tableInfo and every preview.
    void Init();
    // Re-merges when the catalogue was refreshed since the last merge.
    void Update();
    // New remote data: every preview merged again.
    void OnVOZStampEvent();
    // Sorts the entries by menu order, counts the change and announces it.
    void OnTablesChanged();
    // The user profile was loaded: the default skins again.
    void OnProfileLoaded();
    // Merges the source into the entry of its context id (made when there
    // is none; a new skin is linked to its base table's entry).
    void AddDataSource(const TableInfo& info);
    void AddDataSource(const cPreviewTableInfo* preview);
    // Whether a preview read from the file may join the catalogue: its menu
    // order (GUIIndex, which defaults to the context id) is at most
    // MaxGUIIndex. False with one log line naming the file and the entry.
    static bool AcceptsPreview(const cPreviewTableInfo& preview, const Qv::PureString& file);
    Qv::SharedPointer<cTableInfoBase>& GetCreateTableInfo(Qv::s32 contextId);
    // index: 0 to tableCount - 1.
    Qv::SharedPointer<cTableInfoBase> GetTableInfo(Qv::s32 index) const { return entries[index]; }
    Qv::SharedPointer<cTableInfoBase> FindTableInfoPtrByContextID(Qv::s32 contextId) const;
    Qv::s32 FindTableInfoByContextID(Qv::s32 contextId) const;
    // The entry whose table offer (kind 1) has that product id; empty for
    // an empty id.
    Qv::SharedPointer<cTableInfoBase> FindTableInfoPtrBySKU(const Qv::PureString& productId) const;
    // Over the category's entries, group tiles excepted.
    bool IsGroupFullyPurchased(Qv::s8 category) const;
    bool IsUpdateAvailableInThisGroup(Qv::s8 category) const;
    bool IsNewTableInThisGroup(Qv::s8 category) const;
    // The category's table first in menu order (-1: the first table); the
    // first table when the category has none; -1 without tables.
    Qv::s32 GetFirstTableContextIDFromThisGroup(Qv::s8 category) const;
    // The context id, then those of the other tables of its purchase group
    // not installed (those the store sells only when owned).
    void SetupSameGroupTableContextIDsForTable(Qv::s32 contextId, Qv::DynamicArray<int>& ids) const;
    // The next Update re-merges.
    void ValidateTables();
    // Memory-limited devices: drops every icon but the active table's, and
    // on the next call loads them again.
    void HandleTableIconsForLimitedDevice();
    void OnUpload() {}
    void OnRemoveFrom() {}

    Qv::DynamicArray<Qv::SharedPointer<cTableInfoBase>> entries;
    Qv::s32 changeCount = 0;
    Qv::s32 tableCount = 0;
    Qv::s32 mergedStamp = 0;
    PlatformLib::Event<void()> tablesChanged;

private:
    void CheckSkins(cTableInfoBase& entry);
    void mergeCatalogue();
    cTableInfoBase* createEntry(Qv::s32 contextId, Qv::s32 skinOfTable);

    PlatformLib::EventHandler<void()> m_remoteDataChanged;
    bool m_dropIconsNext = true;
};

extern cTableInfoHolder gTableInfoHolder;

// The context id of the table chosen in the menus or being played; -1 none.
extern int gActiveTableID;
// The catalogue group whose tables the collection shows; -1 the top level.
extern int gActiveGroupID;
// A group entry rather than a single table is selected in the collection.
extern bool gGroupSelected;

// The string-table key of the active table's name.
const char* GetCindersTableNameLocKey(int);

#pragma once
// The application's one view of the tables that exist (gTableInfoHolder):
// one cTableInfoBase entry per table context id, merged from the installed
// packages' descriptions (tableInfo), with each entry's availability state,
// menu order, category and purchase group, and the skins of a base table.
// Main thread only.
#include "base/dynamicarray.h"
#include "base/sharedobject.h"
#include "table_info.h"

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
    // The installed package went away: the entry becomes unavailable.
    void InvalidateTableInfoSource();

    bool IsStartable() const { return state > 3; }
    bool IsFullVersion() const { return state == 5 || state == 6; }
    bool IsBaseTable() const { return hasLocalData && local.baseTable; }
    bool IsVisible() const { return state > 0 && (state != 1 || owned); }
    bool IsPurchaseInGroup() const { return purchaseGroup != -1; }
    // Tables not installed sort after installed ones.
    Qv::s32 GetGUIIndex() const { return IsFullVersion() ? guiIndex : guiIndex + 2048; }
    Qv::s32 GetRequiredAppVersion() const;
    Qv::s32 GetNameVO() const { return hasLocalData ? local.nameVoiceOver : -1; }
    // The achievement ids before the first -1 (all 15 when none is -1).
    Qv::s32 GetAchivementNum() const;
    Qv::s32 GetAchivementId(Qv::s32 index) const;
    Qv::String GetDataPath() const { return hasLocalData ? local.rootPath : Qv::String(); }
    Qv::s32 GetWeeklyLeaderboardID() const { return leaderboardIdWeekly; }
    Qv::s32 GetPLTID() const;
    Qv::SharedPointer<cTableInfoBase> GetActiveSkin() const;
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
    TableInfo local;
    Qv::s8 purchaseGroup = -1;
    Qv::s8 state = kNew;
    Qv::s8 guiCategory = -1;
    bool owned = false;
    Qv::s8 activeSkin = -1;
    Qv::s8 defaultSkin = -1;
    bool defaultSkinChosen = false;
    bool hasLocalData = false;
    cTableInfoBase* parent = nullptr;
    Qv::DynamicArray<cTableInfoBase*> skins;
};

class cTableInfoHolder {
public:
    // The start-up merge of every record of tableInfo.
    void Init();
    // Re-merges when the catalogue was refreshed since the last merge.
    void Update();
    // Sorts the entries by menu order and counts the change.
    void OnTablesChanged();
    // Merges the record into the entry of its context id (made when there
    // is none; a new skin is linked to its base table's entry).
    void AddDataSource(const TableInfo& info);
    Qv::SharedPointer<cTableInfoBase>& GetCreateTableInfo(Qv::s32 contextId);
    // index: 0 to tableCount - 1.
    Qv::SharedPointer<cTableInfoBase> GetTableInfo(Qv::s32 index) const { return entries[index]; }
    Qv::SharedPointer<cTableInfoBase> FindTableInfoPtrByContextID(Qv::s32 contextId) const;
    Qv::s32 FindTableInfoByContextID(Qv::s32 contextId) const;
    bool IsGroupFullyPurchased(Qv::s8 category) const;
    // The category's table first in menu order (-1: the first table); the
    // first table when the category has none; -1 without tables.
    Qv::s32 GetFirstTableContextIDFromThisGroup(Qv::s8 category) const;
    // The next Update re-merges.
    void ValidateTables();

    Qv::DynamicArray<Qv::SharedPointer<cTableInfoBase>> entries;
    Qv::s32 changeCount = 0;
    Qv::s32 tableCount = 0;
    Qv::s32 mergedStamp = 0;

private:
    void CheckSkins(cTableInfoBase& entry);
    void mergeCatalogue();
};

extern cTableInfoHolder gTableInfoHolder;

// The string-table key of the active table's name.
const char* GetCindersTableNameLocKey(int);

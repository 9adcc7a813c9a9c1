#include "table_info_holder.h"

#include <utility>
#include <climits>

#include "Standins/Applet.h"

cTableInfoHolder gTableInfoHolder;

namespace {

// Ascending by menu order, equal ones keeping their order (in place: the
// lists are short).
template<class T, class Entry>
void sortByGuiIndex(Qv::DynamicArray<T>& list, Entry entry)
{
    for (Qv::s32 i = 1; i < list.getCount(); ++i)
        for (Qv::s32 j = i; j > 0 && entry(list[j])->GetGUIIndex() < entry(list[j - 1])->GetGUIIndex(); --j)
            std::swap(list[j], list[j - 1]);
}

} // namespace

void cTableInfoBase::AddDataSource(const TableInfo& info)
{
    local = info;
    hasLocalData = true;
    contextId = info.contextId;
    leaderboardIdAllTime = info.leaderboardIdAllTime;
    leaderboardIdExtra = info.leaderboardId3Min;
    guiCategory = Qv::s8(info.guiCategory);
    purchaseGroup = Qv::s8(info.groupId);
    leaderboardIdWeekly = -1;
    leaderboardIdMulti = -1;
    state = kInstalled;
    guiIndex = info.guiIndex != -1 ? info.guiIndex : info.contextId;
}

void cTableInfoBase::InvalidateTableInfoSource()
{
    hasLocalData = false;
    state = kUnavailable;
}

Qv::s32 cTableInfoBase::GetRequiredAppVersion() const
{
    return state > 3 && hasLocalData ? local.appVersion : INT_MAX;
}

Qv::s32 cTableInfoBase::GetAchivementNum() const
{
    if (!hasLocalData)
        return 0;
    Qv::s32 n = 0;
    while (n < TableInfo::kAchievements && local.systemAchievements[n] != -1)
        ++n;
    return n;
}

Qv::s32 cTableInfoBase::GetAchivementId(Qv::s32 index) const
{
    return hasLocalData && index >= 0 && index < TableInfo::kAchievements ? local.systemAchievements[index] : -1;
}

Qv::s32 cTableInfoBase::GetPLTID() const
{
    if (IsBaseTable())
        if (const Qv::SharedPointer<cTableInfoBase> skin = GetActiveSkin())
            return skin->GetPLTID();
    return hasLocalData && local.PITid != -1 ? local.PITid : -1;
}

Qv::SharedPointer<cTableInfoBase> cTableInfoBase::GetActiveSkin() const
{
    for (cTableInfoBase* skin : skins)
        if (skin->contextId == activeSkin)
            return Qv::SharedPointer<cTableInfoBase>(skin);
    return Qv::SharedPointer<cTableInfoBase>();
}

const TableInfo* cTableInfoBase::GetTableInfo(Qv::s32 minimumState) const
{
    const cTableInfoBase* entry = this;
    while (entry && entry->state >= minimumState) {
        if (!entry->IsBaseTable())
            return entry->hasLocalData ? &entry->local : nullptr;
        const cTableInfoBase* picked = nullptr;
        for (const cTableInfoBase* skin : entry->skins) {
            if (skin->state < minimumState)
                continue;
            picked = skin;
            if (skin->contextId == entry->activeSkin)
                break;
        }
        // A skin that is a base table of itself would never end.
        if (picked == entry)
            return nullptr;
        entry = picked;
    }
    return nullptr;
}

void cTableInfoHolder::Init()
{
    changeCount = 0;
    tableCount = 0;
    mergedStamp = tableInfoStamp;
    for (const TableInfo& info : tableInfo)
        AddDataSource(info);
    for (Qv::SharedPointer<cTableInfoBase>& entry : entries)
        CheckSkins(*entry);
    OnTablesChanged();
}

void cTableInfoHolder::Update()
{
    if (tableInfoStamp == mergedStamp)
        return;
    mergedStamp = tableInfoStamp;
    mergeCatalogue();
}

void cTableInfoHolder::mergeCatalogue()
{
    for (const TableInfo& info : tableInfo)
        AddDataSource(info);
    // Installed entries whose package went away.
    for (Qv::SharedPointer<cTableInfoBase>& entry : entries)
        if (entry->state >= 4 && entry->state <= 6 && findTableInfoByContextId(entry->contextId) < 0)
            entry->InvalidateTableInfoSource();
    for (Qv::SharedPointer<cTableInfoBase>& entry : entries)
        CheckSkins(*entry);
    OnTablesChanged();
}

void cTableInfoHolder::OnTablesChanged()
{
    sortByGuiIndex(entries, [](const Qv::SharedPointer<cTableInfoBase>& e) { return e.get(); });
    ++changeCount;
}

void cTableInfoHolder::AddDataSource(const TableInfo& info)
{
    if (const Qv::SharedPointer<cTableInfoBase> entry = FindTableInfoPtrByContextID(info.contextId)) {
        entry->AddDataSource(info);
        return;
    }
    Qv::SharedPointer<cTableInfoBase> entry(new cTableInfoBase(info.contextId));
    entries.add(entry);
    ++tableCount;
    entry->AddDataSource(info);
    if (info.skinOfTable != -1 && info.skinOfTable != info.contextId) {
        cTableInfoBase* base = GetCreateTableInfo(info.skinOfTable).get();
        base->skins.add(entry.get());
        entry->parent = base;
    }
}

Qv::SharedPointer<cTableInfoBase>& cTableInfoHolder::GetCreateTableInfo(Qv::s32 contextId)
{
    for (Qv::SharedPointer<cTableInfoBase>& entry : entries)
        if (entry->contextId == contextId)
            return entry;
    entries.add(Qv::SharedPointer<cTableInfoBase>(new cTableInfoBase(contextId)));
    ++tableCount;
    return entries[entries.getCount() - 1];
}

Qv::SharedPointer<cTableInfoBase> cTableInfoHolder::FindTableInfoPtrByContextID(Qv::s32 contextId) const
{
    const Qv::s32 i = FindTableInfoByContextID(contextId);
    return i >= 0 ? entries[i] : Qv::SharedPointer<cTableInfoBase>();
}

Qv::s32 cTableInfoHolder::FindTableInfoByContextID(Qv::s32 contextId) const
{
    for (Qv::s32 i = 0; i < entries.getCount(); ++i)
        if (entries[i]->contextId == contextId)
            return i;
    return -1;
}

bool cTableInfoHolder::IsGroupFullyPurchased(Qv::s8 category) const
{
    for (const Qv::SharedPointer<cTableInfoBase>& entry : entries)
        if (entry->guiCategory == category && entry->state <= 3)
            return false;
    return true;
}

Qv::s32 cTableInfoHolder::GetFirstTableContextIDFromThisGroup(Qv::s8 category) const
{
    if (category != -1) {
        const cTableInfoBase* best = nullptr;
        for (const Qv::SharedPointer<cTableInfoBase>& entry : entries)
            if (entry->guiCategory == category && entry->GetGUIIndex() < 99999999 &&
                (!best || entry->GetGUIIndex() < best->GetGUIIndex()))
                best = entry.get();
        if (best)
            return best->contextId;
    }
    return entries.getCount() > 0 ? entries[0]->contextId : -1;
}

void cTableInfoHolder::ValidateTables()
{
    ++tableInfoStamp;
}

void cTableInfoHolder::CheckSkins(cTableInfoBase& entry)
{
    for (cTableInfoBase* skin : entry.skins)
        if (skin->state > entry.state)
            entry.state = skin->state;
    if (!entry.IsBaseTable())
        return;
    if (entry.skins.getCount() > 0 && entry.activeSkin == -1)
        entry.activeSkin = Qv::s8(entry.skins[0]->contextId);
    sortByGuiIndex(entry.skins, [](cTableInfoBase* e) { return e; });
}

const char* GetCindersTableNameLocKey(int)
{
    return gActiveTableID == 3 ? "IAP_03_NAME" : gActiveTableID == 2 ? "IAP_02_NAME" : "IAP_01_NAME";
}

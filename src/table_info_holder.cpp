/*
 * Merges the installed catalogue and the remote previews into one list of entries, matched by
 * context id. Init performs the first merge, Update repeats it when tableInfoStamp has moved, and
 * OnVOZStampEvent replaces the previews. Each of these feeds the AddDataSource methods, lets
 * CheckSkins carry skin states up to their base tables, and ends in OnTablesChanged, which sorts
 * and announces the list. An entry keeps a copy of its catalogue record but only a pointer to its
 * preview, and bases and skins are linked by plain pointers, so linked entries must stay alive
 * together.
 */
#include "table_info_holder.h"

#include <sys/stat.h>

#include <utility>
#include <climits>

#include "applet.h"
#include "Game/TOVGame.h"
#include "data_folders.h"
#include "preview_table_info.h"
#include "table_path.h"
#include "string_table.h"
#include "table_profile.h"
#include "base/delegate.h"
#include "base/format.h"
#include "base/log.h"
#include "base/stringzeroterminator.h"

cTableInfoHolder gTableInfoHolder;
int gActiveTableID = -1;
int gActiveGroupID = -1;
bool gGroupSelected = false;

namespace {

const float kWhite[3] = {1.0f, 1.0f, 1.0f};

// The handle shows the icon (null: none) from now on.
void showIcon(cTablePicture& handle, Qv::Texture* texture)
{
    // A texture that is no PlaneTexture casts to null, so the handle then shows none.
    handle.CreateRef(dynamic_cast<Qv::PlaneTexture*>(texture));
}

// Ascending by menu order, equal ones keeping their order (in place: the
// lists are short).
template<class T, class Entry>
void sortByGuiIndex(Qv::DynamicArray<T>& list, Entry entry)
{
    // The strict comparison stops at an equal neighbour, which keeps ties in order. Menu orders
    // 30, 10, 20 become 10, 30, 20 and then 10, 20, 30.
    for (Qv::s32 i = 1; i < list.getCount(); ++i)
        for (Qv::s32 j = i; j > 0 && entry(list[j])->GetGUIIndex() < entry(list[j - 1])->GetGUIIndex(); --j)
            std::swap(list[j], list[j - 1]);
}

// A file (not a folder) of that path exists.
bool isFile(const Qv::PureString& path)
{
    if (path.isEmpty())
        return false;
    // stat needs a terminated string, which a PureString does not promise.
    Qv::StringZeroTerminator<1024> name(path);
    struct stat information;
    return ::stat(name.get(), &information) == 0 && S_ISREG(information.st_mode);
}


} // namespace

// ------------------------------------------------------------------ entry

namespace {
cTableInfoBase::OwnershipHook s_OwnershipHook = nullptr;
} // namespace

// Drops only the entry's own handles. The references inside local stay until that record is
// replaced or its icons are released.
void cTableInfoBase::releaseIcons()
{
    icon.Destroy();
    iconUnlocked.Destroy();
}

// The caller must have a preview set. The order of the tests decides: a preview that is both
// unannounced and marked as coming soon gives kNotAnnounced, and an offer is looked at last.
Qv::s8 cTableInfoBase::previewState(bool iconRequired) const
{
    if (!preview->Announced)
        return kNotAnnounced;
    if (preview->ComingSoon)
        return kComingSoon;
    if (iconRequired && !preview->IconTexture.GetTexture())
        return kUnavailable;
    return preview->GetOfferID(1) ? kInStore : kUnavailable;
}

// The offer may come from the preview or, without one, from the remote source. A preview marked
// free makes the table unsold even when it has an offer.
bool cTableInfoBase::IsSoldInStore() const
{
    return GetOfferID(1) && !IsFreeTable();
}

// ownedByPackage remembers that owned rests on the file alone, so it can be undone. A package
// found before any offer is known sets both flags; once a preview with an offer of kind 1 arrives,
// the next call clears both. Ownership from another source has ownedByPackage false and survives.
void cTableInfoBase::checkOwned()
{
    // A table the store sells is owned through its purchase record only: its
    // package on the device (fetched with another table of its group, or
    // copied there) proves nothing. The package rule, decided before the
    // store's offer was known, is taken back.
    const bool sold = IsSoldInStore();
    if (sold && ownedByPackage) {
        owned = false;
        ownedByPackage = false;
    }
    if (!owned && !sold) {
        // The table download stores the package in the library folder under
        // the package's file name; a table without a preview is its own
        // package.
        Qv::String path;
        const Qv::String fileName = GetFileName(true);
        if (!fileName.isEmpty()) {
            // A name that is no plain package name is never a file of ours.
            joinPackageFilePath(getLibraryPath(), fileName, path);
        } else if (hasLocalData) {
            path = tablePackageFileOf(local.rootPath);
        }
        if (!path.isEmpty() && isFile(path)) {
            owned = true;
            ownedByPackage = true;
        }
    }
    // Asked last, so its yes overrides the rules above. Clearing ownedByPackage keeps a later call
    // from taking that ownership back, while a no changes nothing.
    if (s_OwnershipHook && s_OwnershipHook(*this)) {
        owned = true;
        ownedByPackage = false;
    }
}

void cTableInfoBase::SetOwnershipHook(OwnershipHook hook)
{
    s_OwnershipHook = hook;
}

// Installed data sets the state whatever the preview said, but the preview keeps its say over the
// menu: its order and purchase group stay, and the record's category only replaces a category of
// -1.
void cTableInfoBase::AddDataSource(const TableInfo& info)
{
    releaseIcons();
    local = info;
    hasLocalData = true;
    contextId = info.contextId;
    leaderboardIdAllTime = info.leaderboardIdAllTime;
    leaderboardIdExtra = info.leaderboardId3Min;
    if (preview) {
        if (guiCategory == -1)
            guiCategory = Qv::s8(info.guiCategory);
    } else {
        guiCategory = Qv::s8(info.guiCategory);
        purchaseGroup = Qv::s8(info.groupId);
    }
    leaderboardIdWeekly = -1;
    leaderboardIdMulti = -1;
    state = kInstalled;
    showIcon(icon, info.iconUnlocked.get());
    showIcon(iconUnlocked, info.iconUnlocked.get());
    // A record without a menu order sorts by its id: guiIndex -1 with context id 12 gives 12.
    if (!preview)
        guiIndex = info.guiIndex != -1 ? info.guiIndex : info.contextId;
    // Has to follow the copy into local, because the package rule reads local.rootPath when no
    // preview names a file.
    checkOwned();
}

void cTableInfoBase::AddDataSource(const cPreviewTableInfo* source)
{
    InvalidatePreviewSource();
    // Only the pointer is kept, so the preview must live as long as the entry refers to it.
    // OnVOZStampEvent drops these pointers before it takes the new list.
    preview = source;
    guiIndex = source->GUIIndex;
    purchaseGroup = Qv::s8(source->GroupID);
    guiCategory = Qv::s8(source->GuiCategory);
    // Entries past kInStore keep the ids and icons they have; the preview gives them only menu
    // order, group and category.
    if (state <= kInStore) {
        state = previewState(false);
        contextId = source->ContextID;
        leaderboardIdAllTime = source->AllTimeLBID;
        leaderboardIdMulti = source->MultiLBID;
        leaderboardIdExtra = source->ExtraLBID;
        leaderboardIdWeekly = -1;
        // A missing icon overrides the state that previewState has just found, so this test must
        // come after it.
        if (Qv::Texture* texture = source->IconTexture.GetTexture())
            showIcon(icon, texture);
        else
            state = kUnavailable;
        if (Qv::Texture* texture = source->IconTextureUnlocked.GetTexture())
            showIcon(iconUnlocked, texture);
    }
    checkOwned();
}

void cTableInfoBase::InvalidatePreviewSource()
{
    if (!preview)
        return;
    preview = nullptr;
    // An entry that is not installed falls back to kUnavailable without icons until another
    // preview arrives. An installed one keeps its state and icons and only returns to the record's
    // menu order.
    if (state <= kInStore) {
        state = kUnavailable;
        releaseIcons();
    } else if (hasLocalData) {
        guiIndex = local.guiIndex;
    }
}

// Only the flag is cleared and the old record stays in local, so readers must test hasLocalData
// first. The entry itself stays in the list, showing the preview's data if it has one.
void cTableInfoBase::InvalidateTableInfoSource()
{
    hasLocalData = false;
    releaseIcons();
    if (!preview) {
        state = kUnavailable;
        return;
    }
    state = previewState(false);
    purchaseGroup = Qv::s8(preview->GroupID);
    guiCategory = Qv::s8(preview->GuiCategory);
    guiIndex = preview->GUIIndex;
    showIcon(icon, preview->IconTexture.GetTexture());
    Qv::Texture* unlocked = preview->IconTextureUnlocked.GetTexture();
    showIcon(iconUnlocked, unlocked ? unlocked : preview->IconTexture.GetTexture());
}

// Takes the first linked skin that the profile marks as default. Once one is chosen further calls
// do nothing, so a pick made through SetActiveSkin is not overwritten by later merges.
void cTableInfoBase::CheckDefaulSelectedSkin()
{
    if (!IsBaseTable() || defaultSkinChosen)
        return;
    for (cTableInfoBase* skin : skins)
        if (TableProfile::Get().IsDefaultSkin(skin->contextId)) {
            activeSkin = Qv::s8(skin->contextId);
            defaultSkin = activeSkin;
            defaultSkinChosen = true;
            return;
        }
}

// The published record comes first and also refills the icons in local, which may have been
// released. The preview's icon serves both handles when there is no record; with neither source
// the handles stay as they are.
void cTableInfoBase::LoadTableIcons()
{
    const Qv::s32 index = findTableInfoByContextId(contextId);
    if (index >= 0) {
        const TableInfo& record = tableInfo[index];
        if (hasLocalData) {
            local.icon = record.icon;
            local.iconUnlocked = record.iconUnlocked;
        }
        showIcon(icon, record.iconUnlocked.get());
        showIcon(iconUnlocked, record.iconUnlocked.get());
    } else if (preview && preview->IconTexture.GetTexture()) {
        showIcon(icon, preview->IconTexture.GetTexture());
        showIcon(iconUnlocked, preview->IconTexture.GetTexture());
    }
}

bool cTableInfoBase::IsBaseTable() const
{
    if (hasLocalData)
        return local.baseTable;
    return preview && preview->BaseTable;
}

bool cTableInfoBase::IsGroup() const
{
    return preview && preview->IsGroup;
}

// Needs both sources: installed version 3 against a preview's 4 is an update, 4 against 4 is not.
bool cTableInfoBase::IsUpdateAvailable() const
{
    return preview && hasLocalData && local.version < preview->UpdatetoVersion;
}

// A base also counts as new through a skin that is new and not yet installed. The test against
// this keeps a table listed as its own skin from recursing into itself.
bool cTableInfoBase::IsNewTable() const
{
    for (const cTableInfoBase* skin : skins)
        if (skin != this && skin->IsNewTable() && skin->state < kInstalled)
            return true;
    return preview && preview->IsNew();
}

bool cTableInfoBase::IsFreeTable() const
{
    return preview && preview->FreeTable;
}

bool cTableInfoBase::IsHidden() const
{
    return preview && preview->Hidden;
}

bool cTableInfoBase::IsTrailerDisabled() const
{
    return preview && preview->TrailerDisabled;
}

bool cTableInfoBase::IsCustomSaleScreen() const
{
    return preview && preview->CustomSaleScreen;
}

// The count includes this entry's own place in the holder, so more than one means that another
// entry shares the purchase group. Group -1 stands for no group.
bool cTableInfoBase::IsRealGroup() const
{
    if (purchaseGroup == -1)
        return false;
    Qv::s32 count = 0;
    for (const Qv::SharedPointer<cTableInfoBase>& entry : gTableInfoHolder.entries)
        if (entry->purchaseGroup == purchaseGroup)
            ++count;
    return count > 1;
}

// A preview answers alone, even when it has no such offer; the remote source is asked only without
// a preview. The result can be null.
const sOfferID* cTableInfoBase::GetOfferID(int kind) const
{
    if (preview)
        return preview->GetOfferID(kind);
    return cTableInfoHolder::GetRemoteSource().FindOffer(contextId, kind);
}

const sOfferID* cTableInfoBase::GetOfferIDAt(int index) const
{
    return preview ? preview->GetOfferIDAt(index) : nullptr;
}

int cTableInfoBase::GetOfferIDSize() const
{
    return preview ? preview->OfferIDs.getCount() : 0;
}

namespace {
// Gives an empty text while no string table exists.
Qv::Ucs2 localizedText(const Qv::String& key)
{
    return StringTable::sInstance ? Qv::Ucs2(StringTable::sInstance->getData(key)) : Qv::Ucs2();
}
} // namespace

Qv::Ucs2 cTableInfoBase::GetName() const
{
    if (hasLocalData)
        return local.name;
    return preview ? localizedText(preview->NameKey) : Qv::Ucs2();
}

Qv::Ucs2 cTableInfoBase::GetDescription() const
{
    if (hasLocalData)
        return local.description;
    return preview ? localizedText(preview->DescriptionKey) : Qv::Ucs2();
}

Qv::String cTableInfoBase::GetShortName() const
{
    if (hasLocalData)
        return local.shortName;
    return preview ? preview->ShortName : Qv::String();
}

Qv::String cTableInfoBase::GetSkinPath() const
{
    if (hasLocalData)
        return local.skinPath;
    return preview ? preview->SkinPath : Qv::String();
}

// The pointer leads into the entry's record or the preview and is good only until that source is
// replaced. White is the answer when there is neither.
const float* cTableInfoBase::GetSkinColor1() const
{
    if (hasLocalData)
        return local.skinColor1;
    return preview ? preview->SkinColor1 : kWhite;
}

const float* cTableInfoBase::GetSkinColor2() const
{
    if (hasLocalData)
        return local.skinColor2;
    return preview ? preview->SkinColor2 : kWhite;
}

// Each use defines one getter that reads a preview field and gives an empty text without a
// preview.
#define PREVIEW_TEXT(Query, Field)                                                                                     \
    Qv::String cTableInfoBase::Query() const { return preview ? preview->Field : Qv::String(); }
PREVIEW_TEXT(GetPackageName, PackageName)
PREVIEW_TEXT(GetPackageDescription, PackageDesc)
PREVIEW_TEXT(GetPackageDescriptionNoToken, PackageDescNoToken)
PREVIEW_TEXT(GetPackBackgroundTexture, PackBackgroundTexture)
PREVIEW_TEXT(GetPackTrailerTexture, PackTrailerTexture)
PREVIEW_TEXT(GetTrailer, TrailerURL)
#undef PREVIEW_TEXT

Qv::String cTableInfoBase::GetFeatures() const
{
    // The published list first; an installed package names its own.
    if (preview && !preview->FeaturesKey.isEmpty())
        return preview->FeaturesKey;
    return hasLocalData ? local.featuresKey : Qv::String();
}

int cTableInfoBase::GetDownloadSize() const
{
    return preview ? preview->DownloadSize : 0;
}

Qv::String cTableInfoBase::GetComingSoonMsgKey() const
{
    if (preview && !preview->ComingSoonPopupKey.isEmpty())
        return preview->ComingSoonPopupKey;
    return Qv::String("COMING_SOON_MESSAGE");
}

// The record's requirement counts only in a state above 3. With no source to ask the answer is
// INT_MAX, which no int version exceeds.
Qv::s32 cTableInfoBase::GetRequiredAppVersion() const
{
    if (state > 3 && hasLocalData)
        return local.appVersion;
    return preview ? preview->RequiredAppVersion : INT_MAX;
}

Qv::s32 cTableInfoBase::GetAchivementNum() const
{
    if (!hasLocalData)
        return 0;
    // Counts up to the first -1, so ids must be filled without gaps: 4, 7, -1, 9 counts as 2.
    Qv::s32 n = 0;
    while (n < TableInfo::kAchievements && local.systemAchievements[n] != -1)
        ++n;
    return n;
}

Qv::s32 cTableInfoBase::GetAchivementId(Qv::s32 index) const
{
    return hasLocalData && index >= 0 && index < TableInfo::kAchievements ? local.systemAchievements[index] : -1;
}

// A base table passes the question to its active skin, unless that skin is the base itself, which
// would never end. An id of -1 in the record falls through to the preview.
Qv::s32 cTableInfoBase::GetPLTID() const
{
    if (IsBaseTable())
        if (const Qv::SharedPointer<cTableInfoBase> skin = GetActiveSkin(); skin && skin.get() != this)
            return skin->GetPLTID();
    if (hasLocalData && local.PITid != -1)
        return local.PITid;
    return preview ? preview->PLTID : -1;
}

Qv::Texture* cTableInfoBase::GetIconTextureUnlocked() const
{
    return iconUnlocked.GetTexture() ? iconUnlocked.GetTexture() : GetIconTexture();
}

// The short form is cut at the first dot, so "table.v2.qvp" gives "table". Without a file name the
// package name stands in, with ".qvp" added on request. The empty answer without a preview sends
// checkOwned to the installed package instead.
Qv::String cTableInfoBase::GetFileName(bool withExtension) const
{
    if (!preview)
        return Qv::String();
    const Qv::String& fileName = preview->FileName;
    if (!fileName.isEmpty()) {
        if (withExtension)
            return fileName;
        const Qv::s32 dot = fileName.firstIndexOf(Qv::PureString("."));
        return dot >= 0 ? Qv::String(fileName.sub(0, dot)) : fileName;
    }
    Qv::String name = preview->PackageName;
    if (withExtension)
        name += Qv::PureString(".qvp");
    return name;
}

// Empty when no linked skin has the id in activeSkin, so callers must test the result.
Qv::SharedPointer<cTableInfoBase> cTableInfoBase::GetActiveSkin() const
{
    for (cTableInfoBase* skin : skins)
        if (skin->contextId == activeSkin)
            return Qv::SharedPointer<cTableInfoBase>(skin);
    return Qv::SharedPointer<cTableInfoBase>();
}

void cTableInfoBase::SetActiveSkin(Qv::s32 skinContextId)
{
    bool isSkin = false;
    for (const cTableInfoBase* skin : skins)
        isSkin = isSkin || skin->contextId == skinContextId;
    if (!isSkin)
        return;
    TableProfile& profile = TableProfile::Get();
    // The old default is cleared before the new one is set. The other way round, picking the
    // current skin again would leave it unmarked.
    if (defaultSkin != -1)
        profile.SetDefaultSkin(defaultSkin, false);
    profile.SetDefaultSkin(skinContextId, true);
    activeSkin = Qv::s8(skinContextId);
    defaultSkin = activeSkin;
    defaultSkinChosen = true;
    profile.RequestSave();
}

// Follows a base table down to a skin that is no base and returns that skin's record. It gives
// null when the entry is below minimumState, no skin reaches it, or the final entry has no local
// data. The pointer leads into the entry.
const TableInfo* cTableInfoBase::GetTableInfo(Qv::s32 minimumState) const
{
    const cTableInfoBase* entry = this;
    while (entry && entry->state >= minimumState) {
        if (!entry->IsBaseTable())
            return entry->hasLocalData ? &entry->local : nullptr;
        const cTableInfoBase* picked = nullptr;
        // The active skin wins if it reaches the minimum; otherwise the last one that does is
        // taken. With skins 11, 12 and 13 in states 5, 5 and 1 and a minimum of 4, active skin 11
        // gives 11, but active skin 13 gives 12.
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

// ----------------------------------------------------------------- holder

namespace {
cRemoteTableSource* s_remoteSource = nullptr;
void (*s_changeReport)() = nullptr;
} // namespace

void cTableInfoHolder::SetChangeReport(void (*report)())
{
    s_changeReport = report;
}

// Only the pointer is kept, so the source must outlive its use. Init registers with the event of
// the source set at that moment, so set it before Init.
void cTableInfoHolder::SetRemoteSource(cRemoteTableSource* source)
{
    s_remoteSource = source;
}

// An empty default source stands in for null, which spares callers the test.
cRemoteTableSource& cTableInfoHolder::GetRemoteSource()
{
    static cRemoteTableSource none;
    return s_remoteSource ? *s_remoteSource : none;
}

void cTableInfoHolder::Init()
{
    changeCount = 0;
    tableCount = 0;
    // Taken before the merge below, so that the first Update does not merge the same catalogue
    // again.
    mergedStamp = tableInfoStamp;
    if (PlatformLib::Event<void()>* changed = GetRemoteSource().DataChanged())
        m_remoteDataChanged.Register(*changed, Qv::Delegate<void()>::create<&cTableInfoHolder::OnVOZStampEvent>(this));
    for (const TableInfo& info : tableInfo)
        AddDataSource(info);
    for (Qv::SharedPointer<cTableInfoBase>& entry : entries)
        CheckSkins(*entry);
    TableProfile::Get().FillDefaultLocalHighScores();
    // Adds the previews on top of the installed records and makes the one announcement for the
    // whole start-up.
    OnVOZStampEvent();
}

// Stamps are compared for difference only, so a move from 4 to 6 between two calls leads to a
// single merge.
void cTableInfoHolder::Update()
{
    if (tableInfoStamp == mergedStamp)
        return;
    mergedStamp = tableInfoStamp;
    mergeCatalogue();
}

// Entries without a record must be reset before CheckSkins runs. A base that was raised by its
// skins and has no record of its own is reset too, then raised again only if a skin still is.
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
    TableProfile::Get().FillDefaultLocalHighScores();
    OnTablesChanged();
}

// All old previews are dropped before the new ones are added, so an entry missing from the new
// list ends up without one.
void cTableInfoHolder::OnVOZStampEvent()
{
    for (Qv::SharedPointer<cTableInfoBase>& entry : entries)
        entry->InvalidatePreviewSource();
    const cRemoteTableSource& remote = GetRemoteSource();
    for (Qv::s32 i = 0; i < remote.GetPreviewCount(); ++i)
        if (const cPreviewTableInfo* preview = remote.GetPreview(i))
            AddDataSource(preview);
    for (Qv::SharedPointer<cTableInfoBase>& entry : entries)
        CheckSkins(*entry);
    OnTablesChanged();
}

// Sorting moves entries, so an index from FindTableInfoByContextID does not hold across this call.
// The count goes up before the listeners run, so they already see the new value.
void cTableInfoHolder::OnTablesChanged()
{
    sortByGuiIndex(entries, [](const Qv::SharedPointer<cTableInfoBase>& e) { return e.get(); });
    ++changeCount;
    tablesChanged.Trigger();
    if (s_changeReport)
        s_changeReport();
}

void cTableInfoHolder::OnProfileLoaded()
{
    for (Qv::SharedPointer<cTableInfoBase>& entry : entries)
        entry->CheckDefaulSelectedSkin();
}

// A skin may arrive before its base. Skin 12 of table 5 then creates a bare entry 5 as well, which
// table 5's own data fills later. A skinOfTable of -1 or the entry's own id makes no link.
cTableInfoBase* cTableInfoHolder::createEntry(Qv::s32 contextId, Qv::s32 skinOfTable)
{
    Qv::SharedPointer<cTableInfoBase> entry(new cTableInfoBase(contextId));
    entries.add(entry);
    ++tableCount;
    if (skinOfTable != -1 && skinOfTable != contextId) {
        cTableInfoBase* base = GetCreateTableInfo(skinOfTable).get();
        base->skins.add(entry.get());
        entry->parent = base;
    }
    return entry.get();
}

void cTableInfoHolder::AddDataSource(const TableInfo& info)
{
    if (const Qv::SharedPointer<cTableInfoBase> entry = FindTableInfoPtrByContextID(info.contextId)) {
        entry->AddDataSource(info);
        return;
    }
    // The skin link needs the base's entry, which the merge does not touch.
    cTableInfoBase* entry = createEntry(info.contextId, info.skinOfTable);
    entry->AddDataSource(info);
}

// A menu order equal to MaxGUIIndex still passes. AddDataSource does not repeat this test, so it
// belongs before a preview is handed over.
bool cTableInfoHolder::AcceptsPreview(const cPreviewTableInfo& preview, const Qv::PureString& file)
{
    if (preview.GUIIndex <= cTableInfoBase::MaxGUIIndex)
        return true;
    log_remote.log_(Qv::LogWarning, "%n: the preview of context id %n has a menu order out of range; it is left out",
                    file, Qv::fs32(preview.ContextID));
    return false;
}

void cTableInfoHolder::AddDataSource(const cPreviewTableInfo* preview)
{
    if (const Qv::SharedPointer<cTableInfoBase> entry = FindTableInfoPtrByContextID(preview->ContextID)) {
        entry->AddDataSource(preview);
        return;
    }
    cTableInfoBase* entry = createEntry(preview->ContextID, preview->SkinOfTable);
    entry->AddDataSource(preview);
}

// The reference points into entries and may not survive the next add or sort; createEntry
// therefore takes the entry's pointer from it at once.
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

// Compares the offer of kind 1 alone. If two entries share the product, the one earlier in the
// list is returned.
Qv::SharedPointer<cTableInfoBase> cTableInfoHolder::FindTableInfoPtrBySKU(const Qv::PureString& productId) const
{
    if (productId.isEmpty())
        return Qv::SharedPointer<cTableInfoBase>();
    for (const Qv::SharedPointer<cTableInfoBase>& entry : entries)
        if (const sOfferID* offer = entry->GetOfferID(1); offer && offer->ID == productId)
            return entry;
    return Qv::SharedPointer<cTableInfoBase>();
}

// Any state above 3 counts as purchased. A category with no tables in it gives true.
bool cTableInfoHolder::IsGroupFullyPurchased(Qv::s8 category) const
{
    for (const Qv::SharedPointer<cTableInfoBase>& entry : entries)
        if (entry->guiCategory == category && !entry->IsGroup() && entry->state <= 3)
            return false;
    return true;
}

bool cTableInfoHolder::IsUpdateAvailableInThisGroup(Qv::s8 category) const
{
    for (const Qv::SharedPointer<cTableInfoBase>& entry : entries)
        if (entry->guiCategory == category && !entry->IsGroup() && entry->IsUpdateAvailable())
            return true;
    return false;
}

// A new table no longer counts once its full version is there.
bool cTableInfoHolder::IsNewTableInThisGroup(Qv::s8 category) const
{
    for (const Qv::SharedPointer<cTableInfoBase>& entry : entries)
        if (entry->guiCategory == category && !entry->IsGroup() && entry->IsNewTable() && !entry->IsFullVersion())
            return true;
    return false;
}

// The lowest menu order in the category wins, the earlier entry on a tie; orders from 99999999 up
// are passed over. For category -1, or when nothing fits, the first entry that is no group is
// taken from the whole list, and -1 is returned if there is none.
Qv::s32 cTableInfoHolder::GetFirstTableContextIDFromThisGroup(Qv::s8 category) const
{
    if (category != -1) {
        const cTableInfoBase* best = nullptr;
        for (const Qv::SharedPointer<cTableInfoBase>& entry : entries)
            if (entry->guiCategory == category && !entry->IsGroup() && entry->GetGUIIndex() < 99999999 &&
                (!best || entry->GetGUIIndex() < best->GetGUIIndex()))
                best = entry.get();
        if (best)
            return best->contextId;
    }
    for (const Qv::SharedPointer<cTableInfoBase>& entry : entries)
        if (!entry->IsGroup())
            return entry->contextId;
    return -1;
}

// Appends to ids without clearing it, the asked table first even when it is unknown. If 7 shares
// its group with 8 (state 1, not sold), 9 (state 5) and 10 (state 1, sold, not owned), the result
// is 7, 8.
void cTableInfoHolder::SetupSameGroupTableContextIDsForTable(Qv::s32 contextId, Qv::DynamicArray<int>& ids) const
{
    ids.add(contextId);
    const Qv::SharedPointer<cTableInfoBase> table = FindTableInfoPtrByContextID(contextId);
    if (!table || table->purchaseGroup == -1)
        return;
    // A member the store sells comes along only when it is owned.
    for (const Qv::SharedPointer<cTableInfoBase>& entry : entries)
        if (entry.get() != table.get() && entry->purchaseGroup == table->purchaseGroup && entry->state <= 3 &&
            (entry->owned || !entry->IsSoldInStore()))
            ids.add(entry->contextId);
}

// Scans nothing itself: moving the stamp makes the next Update merge the published records again.
void cTableInfoHolder::ValidateTables()
{
    ++tableInfoStamp;
}

void cTableInfoHolder::HandleTableIconsForLimitedDevice()
{
    if (!gApplet.IsLimitedDevice())
        return;
    // Calls alternate between dropping and reloading, so they have to come in pairs.
    const bool drop = m_dropIconsNext;
    m_dropIconsNext = !drop;
    if (drop) {
        // The copies of the records hold the icons too.
        for (Qv::SharedPointer<cTableInfoBase>& entry : entries)
            if (entry->contextId != gActiveTableID) {
                entry->icon.Destroy();
                entry->iconUnlocked.Destroy();
                entry->local.icon.release();
                entry->local.iconUnlocked.release();
            }
        eraseTableIconsForLimitedDevice(tableInfo);
        return;
    }
    // The catalogue must have its icons back first, since LoadTableIcons copies them from
    // tableInfo.
    loadTableIconsForLimitedDevice(tableInfo);
    for (Qv::SharedPointer<cTableInfoBase>& entry : entries)
        entry->LoadTableIcons();
}

// Raises the entry to the highest state among its skins and never lowers it: state 1 with skins at
// 3 and 5 becomes 5. Callers reset outdated states beforehand.
void cTableInfoHolder::CheckSkins(cTableInfoBase& entry)
{
    const Qv::s8 oldState = entry.state;
    Qv::s32 installedSkins = 0;
    for (cTableInfoBase* skin : entry.skins) {
        if (skin->state > entry.state)
            entry.state = skin->state;
        TableProfile::Get().SetSkinOfTable(skin->contextId, entry.contextId);
        if (skin->state == cTableInfoBase::kInstalled)
            ++installedSkins;
    }
    if (!entry.IsBaseTable())
        return;
    // A first choice, taken before the skins are sorted; the profile's default skin can still
    // replace it at the end.
    if (entry.skins.getCount() > 0 && entry.activeSkin == -1)
        entry.activeSkin = Qv::s8(entry.skins[0]->contextId);
    if (entry.contextId <= 127) {
        TableProfile& profile = TableProfile::Get();
        // The stored number only grows: with 3 in the profile and 2 skins installed now, it stays
        // 3.
        if (installedSkins > profile.InstalledSkins(entry.contextId))
            profile.SetInstalledSkins(entry.contextId, installedSkins);
    }
    // Compared with the state on entry, so the icon is exchanged only when a skin has raised the
    // base.
    if (entry.state != oldState && entry.hasLocalData)
        showIcon(entry.icon, entry.state == cTableInfoBase::kInstalled ? entry.local.iconUnlocked.get()
                                                                 : entry.local.icon.get());
    sortByGuiIndex(entry.skins, [](cTableInfoBase* e) { return e; });
    entry.CheckDefaulSelectedSkin();
}

// The argument is ignored and gActiveTableID decides. Every id but 2 and 3, including the initial
// -1, gives the first name.
const char* GetCindersTableNameLocKey(int)
{
    return gActiveTableID == 3 ? "IAP_03_NAME" : gActiveTableID == 2 ? "IAP_02_NAME" : "IAP_01_NAME";
}

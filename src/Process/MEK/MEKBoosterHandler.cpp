/*
 * Keeps a local copy of booster counts, minimum pack sizes and ad time stamps, and joins it with
 * the store products read from the configuration package. A sync is first requested by flag;
 * OnWork starts the sync process once the user is online, that process reads the profile keys, and
 * UpdateBoosters stores the reply and fires the change event. OnConfigChanged fills the packs,
 * avatars and purchases independently of the counts, so either half can be there without the
 * other. The getters join both halves by slot number and answer an unknown slot or code with an
 * empty value.
 */
#include "Process/MEK/MEKBoosterHandler.h"

#include <cstring>

#include "Process/MEK/KOROnlineConfig.h"
#include "Process/PlatformLib/Net/GameServerProfileRequest.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "base/config.h"
#include "base/delegate.h"
#include "base/format.h"
#include "base/log.h"
#include "net.h"
#include "table_info_holder.h"

// The log shared by the package reader and its helpers in this file.
Qv::Log log_boosters(Qv::log, Qv::PureString("boosters"), Qv::LogNotice);

namespace {

// The three profile keys of a slot's code.
Qv::String CountKey(const Qv::PureString& code)
{
    // The code goes in unchanged, so "buyin50" gives "BOOSTER_buyin50". The sync process requests
    // its keys through these three functions and UpdateBoosters looks the reply up through them,
    // so both sides agree on the spelling.
    Qv::String key;
    key.format(Qv::PureString("BOOSTER_%n"), code);
    return key;
}

Qv::String MinSizeKey(const Qv::PureString& code)
{
    Qv::String key;
    key.format(Qv::PureString("BOOSTER_%n_MIN_SIZE"), code);
    return key;
}

Qv::String AdTimeStampKey(const Qv::PureString& code)
{
    Qv::String key;
    key.format(Qv::PureString("BOOSTER_%n_AD_TIMESTAMP"), code);
    return key;
}

// The text of a required key of a package element, or false with one log
// line: the package comes from the server and never stops the program.
bool RequiredText(const Qv::Config& element, const char* key, const Qv::PureString& where, Qv::s32 index,
                  Qv::String& text)
{
    const Qv::ConfigValue* value = element.findConfigValue(Qv::PureString(key));
    if (!value || !value->isText()) {
        // This inner text is the log message and hides the parameter of the same name, so the
        // caller's text stays unchanged on failure.
        Qv::String text;
        text.format(Qv::PureString("%n: element %n has no \"%n\", skipped"), where, Qv::fs32(index),
                    Qv::PureString(key));
        // The finished message goes in as an argument, so a percent sign in it is not taken for a
        // format.
        log_boosters.log_(Qv::LogWarning, Qv::PureString("%n"), text);
        return false;
    }
    text = value->getText();
    return true;
}

// A missing key and a value that is no text both give an empty string, without a log line; readers
// of the special SKUs take empty as "not offered".
Qv::String OptionalText(const Qv::Config& element, const char* key)
{
    const Qv::ConfigValue* value = element.findConfigValue(Qv::PureString(key));
    return value && value->isText() ? Qv::String(value->getText()) : Qv::String();
}

} // namespace

bool cMEKBoosterHandler::IsSameCode(const Qv::PureString& a, const Qv::PureString& b)
{
    // The lengths are compared first, so memcmp reads within both texts. Two empty texts skip
    // memcmp, which must not be given a null pointer even for zero bytes.
    return a.length() == b.length() && (a.length() == 0 || std::memcmp(a.chars(), b.chars(), a.length()) == 0);
}

// Copies the bytes without a terminator, so the stored length alone marks the end. A shorter id
// leaves bytes of the previous one behind it, which GetProductId does not return.
bool sMEKBoosterSKU::SetProductId(const Qv::PureString& id)
{
    if (id.length() > MaxProductIdLength)
        return false;
    if (id.length() > 0)
        std::memcpy(m_ProductId, id.chars(), id.length());
    // The cast loses nothing: the length is at most 128 here and a u8 holds up to 255.
    m_ProductIdLength = static_cast<Qv::u8>(id.length());
    return true;
}

cMEKBoosterHandler::cMEKBoosterHandler() : PlatformLib::Process(Qv::PureString("cMEKBoosterHandler"), true)
{
    // Slots 0 and 1 get a code, the other slots keep an empty one. ConvertBoosterToMetricReward
    // relies on these two positions as well.
    m_Boosters[0].m_Code = Qv::PureString("buyin");
    m_Boosters[1].m_Code = Qv::PureString("buyin50");
    Install(this);
    // Listening from the start: a package the online configuration reads in
    // the frame the handler is made in would otherwise pass unheard until
    // the server sends another.
    SubscribeToPackage();
}

void cMEKBoosterHandler::SubscribeToPackage()
{
    m_ConfigHandler.Register(cKOROnlineConfig::Get()->m_ConfigChangedEvent,
                             Qv::Delegate<void(const Qv::PureString&, Qv::FileSystem&)>::create<
                                 &cMEKBoosterHandler::OnConfigChanged>(this));
}

// The registered delegates are bound to this object, so they must go before it does, also when
// neither OnStop nor OnCancel ran.
cMEKBoosterHandler::~cMEKBoosterHandler()
{
    Unsubscribe();
    m_SyncProcess = nullptr;
}

bool cMEKBoosterHandler::IsRestricted() { return gQANGameServer.IsRestrictedUser(); }

// ---------------------------------------------------------------------------
// The process

bool cMEKBoosterHandler::OnStart(double)
{
    // Sets just the flag, as the user may still be offline; OnWork starts the sync later. The flag
    // is raised in three places, and each of them leaves it alone for a restricted user.
    if (!IsRestricted())
        m_SyncRequested = true;
    // GetSKU falls back to this pack when the caller's index is out of range. Before the start the
    // value is -1, and GetSKU then ends at its own initial index 0.
    m_DefaultPackIndex = 0;
    m_LastSyncFailed = false;
    SubscribeToPackage();
    m_UserHandler.Register(net.eUserEvents,
                           Qv::Delegate<void(int)>::create<&cMEKBoosterHandler::OnUserEvent>(this));
    m_TablesHandler.Register(gTableInfoHolder.tablesChanged,
                             Qv::Delegate<void()>::create<&cMEKBoosterHandler::OnTableInfoChanged>(this));
    return true;
}

// Runs at most one sync at a time. A running one is watched until it finishes and is then
// released; a request still pending is taken up in a later call. Each path returns false, because
// this process is meant to keep running.
bool cMEKBoosterHandler::OnWork(double)
{
    if (m_SyncProcess) {
        if (m_SyncProcess->GetState() == PlatformLib::eProcessState::Finished) {
            // The result has to be read before the next line lets the process go.
            m_LastSyncFailed = m_SyncProcess->HasError();
            m_SyncProcess = nullptr;
        }
        return false;
    }
    // While the user is offline the request stays pending instead of being dropped.
    if (m_SyncRequested && net.IsUserOnline()) {
        // Cleared before the sync is made, so a TriggerSyncProcess call during the run counts as a
        // new request and leads to another sync afterwards.
        m_SyncRequested = false;
        m_SyncProcess = new cMEKSyncBoostersProcess();
    }
    return false;
}

// Reached from OnStop, from OnCancel through OnStop, and from the destructor, so it can run more
// than once for the same handlers.
void cMEKBoosterHandler::Unsubscribe()
{
    m_ConfigHandler.Unregister();
    m_UserHandler.Unregister();
    m_TablesHandler.Unregister();
}

bool cMEKBoosterHandler::OnCancel(double dt) { return OnStop(dt); }

bool cMEKBoosterHandler::OnStop(double)
{
    Unsubscribe();
    return true;
}

// The event's value is ignored and the present state of net decides. Unlike TriggerSyncProcess,
// this does not queue a second sync while one is running.
void cMEKBoosterHandler::OnUserEvent(int)
{
    if (net.IsUserOnline() && !IsRestricted() && !m_SyncRequested && !m_SyncProcess)
        m_SyncRequested = true;
}

void cMEKBoosterHandler::OnTableInfoChanged() {}

// Also true while a sync is merely requested, which includes waiting for the user to come online.
// A finished sync counts until OnWork has collected it, so its outcome is already in
// m_LastSyncFailed when it stops counting. Restricted users get false at once.
bool cMEKBoosterHandler::IsSyncRunning() const
{
    if (IsRestricted())
        return false;
    return m_SyncRequested || m_SyncProcess;
}

void cMEKBoosterHandler::TriggerSyncProcess()
{
    if (!IsRestricted())
        m_SyncRequested = true;
}

// ---------------------------------------------------------------------------
// The counts

void cMEKBoosterHandler::UpdateBoosters(const PlatformLib::RCOReference<PlatformLib::GameServerProfileRequest>& request)
{
    // A missing or failed request leaves the old values in place and fires no event.
    if (!request || request->HasError())
        return;
    cKOROnlineConfig& config = *cKOROnlineConfig::Get();
    for (sBooster& booster : m_Boosters) {
        // The cast requires that a request passed in carries these keys as integer items, as the
        // sync process creates them with CreateIntOperation.
        auto find = [&](const Qv::String& key) {
            return static_cast<PlatformLib::ProfileRequestItemInt*>(request->GetProperty(key, false));
        };
        // A key that the reply lacks keeps its former value; the three values of a slot are taken
        // independently.
        if (auto* item = find(CountKey(booster.m_Code)))
            booster.m_Count = item->GetNewValue();
        if (auto* item = find(MinSizeKey(booster.m_Code))) {
            // The minimum is capped at the configured maximum, and compared as long long before it
            // is narrowed to int. With a maximum of 50, a value of 80 becomes 50 and a value of 20
            // stays 20.
            const long long max = config.GetMaxBoosterNum(booster.m_Code);
            const long long value = item->GetNewValue();
            booster.m_MinPackSize = static_cast<int>(value < max ? value : max);
        }
        if (auto* item = find(AdTimeStampKey(booster.m_Code)))
            booster.m_AdTimeStamp = Qv::BigTime(item->GetNewValue());
    }
    // Fired once after all slots are updated, so listeners do not see a half-updated set. It fires
    // even when no value differs from before.
    m_BoostersChangedEvent();
}

int cMEKBoosterHandler::GetBoosterNum(int slot) const
{
    if (slot < 0 || slot >= BoosterSlots)
        return 0;
    // Keeps the low 32 bits of the 64-bit count: 7 stays 7, while 4294967298 comes out as 2.
    return static_cast<int>(static_cast<Qv::u32>(static_cast<unsigned long long>(m_Boosters[slot].m_Count)));
}

Qv::PureString cMEKBoosterHandler::GetBoosterCode(int slot) const
{
    if (slot < 0 || slot >= BoosterSlots)
        return Qv::PureString("");
    return m_Boosters[slot].m_Code;
}

// Slots are searched in ascending order. As the slots after the first two have no code, an empty
// code finds slot 2 rather than -1.
int cMEKBoosterHandler::GetBoosterType(const Qv::PureString& code) const
{
    for (int i = 0; i < BoosterSlots; ++i)
        if (IsSameCode(m_Boosters[i].m_Code, code))
            return i;
    return -1;
}

// Picks the caller's pack if the index is valid, else the default pack if that is valid, else pack
// 0. With three packs and a default of 0, index 2 gives the third pack and index 5 the first. An
// unknown slot, or a slot without packs, gives an empty record, which callers recognise by
// IsEmpty.
sMEKBoosterSKU cMEKBoosterHandler::GetSKU(int slot, int packIndex) const
{
    sMEKBoosterSKU sku;
    if (slot < 0 || slot >= BoosterSlots)
        return sku;
    const sBooster& booster = m_Boosters[slot];
    if (booster.m_PackCount <= 0)
        return sku;
    int index = 0;
    if (packIndex >= 0 && packIndex < booster.m_PackCount)
        index = packIndex;
    else if (m_DefaultPackIndex >= 0 && m_DefaultPackIndex < booster.m_PackCount)
        index = m_DefaultPackIndex;
    const sBoosterSKUDef& pack = booster.m_Packs[index];
    // The result needs no check, since OnConfigChanged keeps no id longer than the record holds.
    sku.SetProductId(pack.m_ProductId);
    sku.m_BoosterIndex = static_cast<Qv::u8>(slot);
    sku.m_ListIndex = static_cast<Qv::u8>(pack.m_ListIndex);
    // The profile's minimum raises a smaller pack: size 10 with a minimum of 25 gives 25, size 40
    // stays 40. The product id is unaffected.
    sku.m_PackSize = static_cast<Qv::s16>(pack.m_PackSize > booster.m_MinPackSize ? pack.m_PackSize
                                                                                  : booster.m_MinPackSize);
    return sku;
}

sMEKBoosterSKU cMEKBoosterHandler::GetSKU(const Qv::PureString& code, int packIndex) const
{
    const int slot = GetBoosterType(code);
    return slot < 0 ? sMEKBoosterSKU() : GetSKU(slot, packIndex);
}

cMEKBoosterHandler::sBoosterInfo cMEKBoosterHandler::GetBoosterInfo(int slot, int packIndex) const
{
    sBoosterInfo info;
    // The default info has count 0 and an empty product record. For a valid slot the product can
    // be empty too, as long as no packs were read for it.
    if (slot < 0 || slot >= BoosterSlots)
        return info;
    info.m_Count = GetBoosterNum(slot);
    info.m_AdTimeStamp = m_Boosters[slot].m_AdTimeStamp;
    info.m_SKU = GetSKU(slot, packIndex);
    return info;
}

// ---------------------------------------------------------------------------
// The store products

void cMEKBoosterHandler::GetInAppPurchaseSKUs(Qv::DynamicArray<Qv::String>& list) const
{
    // Appends to the caller's list without clearing it. Special ids are added where present, so
    // the list gets no empty ids from absent ones.
    for (const sInAppPurchase& purchase : m_InAppPurchases) {
        list.add(purchase.m_SKU);
        if (!purchase.m_SpecialSKU50.isEmpty())
            list.add(purchase.m_SpecialSKU50);
        if (!purchase.m_SpecialSKU30.isEmpty())
            list.add(purchase.m_SpecialSKU30);
    }
}

// For a sale the configuration chooses between the two special ids. The result is empty for an
// unknown code, and also when the purchase lacks the chosen special id; the regular id is not
// substituted.
Qv::String cMEKBoosterHandler::GetInAppPurchaseSKUByCode(const Qv::String& code, bool sale) const
{
    for (const sInAppPurchase& purchase : m_InAppPurchases) {
        if (!IsSameCode(purchase.m_Code, code))
            continue;
        if (!sale)
            return purchase.m_SKU;
        return cKOROnlineConfig::Get()->Is50PercentSale() ? purchase.m_SpecialSKU50 : purchase.m_SpecialSKU30;
    }
    return Qv::String();
}

// The reverse lookup: regular and special ids all lead to the same code. The id must not be empty,
// because an absent special id is an empty text and would match it.
Qv::String cMEKBoosterHandler::GetInAppPurchaseCodeBySKU(const Qv::String& productId) const
{
    for (const sInAppPurchase& purchase : m_InAppPurchases)
        if (IsSameCode(purchase.m_SKU, productId) || IsSameCode(purchase.m_SpecialSKU50, productId) ||
            IsSameCode(purchase.m_SpecialSKU30, productId))
            return purchase.m_Code;
    return Qv::String();
}

int cMEKBoosterHandler::ConvertBoosterToMetricReward(Qv::String code) const
{
    return IsSameCode(code, m_Boosters[0].m_Code) || IsSameCode(code, m_Boosters[1].m_Code) ? RewardBuyIn
                                                                                                       : RewardNone;
}

// ---------------------------------------------------------------------------
// The package

void cMEKBoosterHandler::OnConfigChanged(const Qv::PureString& prefix, Qv::FileSystem& fileSystem)
{
    Qv::String member;
    // The two parts are joined without a separator, so the prefix must already end with one where
    // it is needed.
    member.format(Qv::PureString("%n%n"), prefix, Qv::PureString(SKUConfigMember));
    Qv::Config config;
    Qv::TextFileMessages messages;
    // Any parser message rejects the whole package, even if the load itself succeeded. Nothing has
    // been changed by then, so the former products remain.
    if (!config.eloadFromFile(member, messages, &fileSystem) || !messages.isEmpty()) {
        log_boosters.log_(Qv::LogWarning, "%n does not read, the booster products stay: %n", member,
                          messages.getText());
        return;
    }

    // The three lists are handled separately: one that is missing or is no list leaves its former
    // contents alone.
    const Qv::ConfigValue* boosters = config.findConfigValue(Qv::PureString("Boosters"));
    if (boosters && boosters->isList()) {
        for (Qv::s32 i = 0; i < boosters->getCount(); ++i) {
            const Qv::Config* element = (*boosters)[i].getStruct();
            if (!element)
                continue;
            Qv::String code;
            if (!RequiredText(*element, "Code", member, i, code))
                continue;
            const int slot = GetBoosterType(code);
            if (slot < 0)
                continue;
            sBooster& booster = m_Boosters[slot];
            // Resetting the count drops the old packs; their entries stay in the array but are not
            // reached through the count. An element without an "SKUs" list thus leaves its booster
            // with no packs, while a booster the package does not mention keeps its own.
            booster.m_PackCount = 0;
            const Qv::ConfigValue* skus = element->findConfigValue(Qv::PureString("SKUs"));
            if (!skus || !skus->isList())
                continue;
            // Counts packs kept, not elements seen, so a skipped element does not use up one of
            // the MaxPacks places.
            for (Qv::s32 j = 0; j < skus->getCount() && booster.m_PackCount < MaxPacks; ++j) {
                const Qv::Config* pack = (*skus)[j].getStruct();
                if (!pack)
                    continue;
                Qv::String id;
                Qv::String size;
                if (!RequiredText(*pack, "ID", member, j, id) || !RequiredText(*pack, "SetSize", member, j, size))
                    continue;
                if (id.length() > sMEKBoosterSKU::MaxProductIdLength) {
                    // A cut id would name another product.
                    Qv::String text;
                    text.format(Qv::PureString("%n: product id of pack %n is longer than %n bytes, skipped"), member,
                                Qv::fs32(j), Qv::fs32(sMEKBoosterSKU::MaxProductIdLength));
                    log_boosters.log_(Qv::LogWarning, Qv::PureString("%n"), text);
                    continue;
                }
                if (!size.isS64()) {
                    log_boosters.log_(Qv::LogWarning, "%n: \"SetSize\" of pack %n is no number, skipped", member,
                                      Qv::fs32(j));
                    continue;
                }
                // The place is taken after all checks have passed, so the counted entries have no
                // gaps.
                sBoosterSKUDef& def = booster.m_Packs[booster.m_PackCount++];
                def.m_ProductId = id;
                def.m_PackSize = static_cast<Qv::s16>(static_cast<Qv::s32>(size.asS32()));
                // The position in the package, which differs from the array index after a skip: if
                // element 1 of three is skipped, element 2 lands in m_Packs[1] with list index 2.
                def.m_ListIndex = static_cast<Qv::s16>(j);
            }
        }
    }

    const Qv::ConfigValue* avatars = config.findConfigValue(Qv::PureString("Avatars"));
    if (avatars && avatars->isList()) {
        // The old avatars go as soon as the package has a list, so an empty list removes them all.
        m_Avatars.destroy();
        for (Qv::s32 i = 0; i < avatars->getCount(); ++i) {
            const Qv::Config* element = (*avatars)[i].getStruct();
            if (!element)
                continue;
            // Filled locally and added once both keys are read, so an incomplete element never
            // enters the list.
            sAvatar avatar;
            if (!RequiredText(*element, "Code", member, i, avatar.m_Code) ||
                !RequiredText(*element, "SKU", member, i, avatar.m_SKU))
                continue;
            m_Avatars.add(avatar);
        }
    }

    const Qv::ConfigValue* purchases = config.findConfigValue(Qv::PureString("InAppPurchases"));
    if (purchases && purchases->isList()) {
        // Replaced as a whole like the avatars, and a purchase missing from the new list no longer
        // resolves in either direction.
        m_InAppPurchases.destroy();
        for (Qv::s32 i = 0; i < purchases->getCount(); ++i) {
            const Qv::Config* element = (*purchases)[i].getStruct();
            if (!element)
                continue;
            sInAppPurchase purchase;
            if (!RequiredText(*element, "Code", member, i, purchase.m_Code) ||
                !RequiredText(*element, "SKU", member, i, purchase.m_SKU))
                continue;
            purchase.m_SpecialSKU50 = OptionalText(*element, "SpecialSKU50");
            purchase.m_SpecialSKU30 = OptionalText(*element, "SpecialSKU30");
            m_InAppPurchases.add(purchase);
        }
    }
}

// ---------------------------------------------------------------------------
// The synchronisation

cMEKSyncBoostersProcess::cMEKSyncBoostersProcess()
    : PlatformLib::Process(Qv::PureString("cMEKSyncBoostersProcess"), true)
{
    DependsOn(cMEKBoosterHandler::Get());
}

cMEKSyncBoostersProcess::~cMEKSyncBoostersProcess() { m_Request = nullptr; }

// Works in two steps. The first call builds the request and waits for it; the call after it has
// finished hands the reply over and returns true to end the process.
bool cMEKSyncBoostersProcess::OnWork(double)
{
    if (m_Step == 0) {
        auto* request = new PlatformLib::GameServerProfileRequest(Qv::PureString(""));
        m_Request = request;
        cMEKBoosterHandler& handler = *cMEKBoosterHandler::Get();
        for (int slot = 0; slot < cMEKBoosterHandler::BoosterSlots; ++slot) {
            const Qv::PureString code = handler.GetBoosterCode(slot);
            // Three reads for each of the four slots make twelve operations in one request, so one
            // reply updates the whole inventory.
            for (const Qv::String& key : {CountKey(code), MinSizeKey(code), AdTimeStampKey(code)})
                request->CreateIntOperation(key, PlatformLib::eUserProfileOperation_Read, 0, 0, 0,
                                            PlatformLib::eUserProfileOverflowHandling_None, false);
        }
        WaitForProcess(PlatformLib::ProcessReference(request), PlatformLib::eSubProcessFinishTask::None,
                       PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                       PlatformLib::eProcessState::Finished);
        m_Step = 1;
        return false;
    }
    // After an error the handler's counts stay as they were; its OnWork notes the failure from
    // this process's HasError.
    if (m_Request && !m_Request->HasError())
        cMEKBoosterHandler::Get()->UpdateBoosters(
            PlatformLib::RCOReference<PlatformLib::GameServerProfileRequest>(m_Request.Get()));
    return true;
}

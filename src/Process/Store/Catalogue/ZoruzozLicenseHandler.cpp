/*
 * Keeps product entries and fills in their details by two routes: a store response written
 * straight into an entry, or a lookup process whose success event returns through
 * OnGetSKUInfoFinished. OnWork drives the second route: it releases a finished lookup, then lets
 * CheckDetails start one for the first entry without FlagPriceKnown. m_CheckPending carries the
 * demand between calls, and CheckDetails lowers it only after a full pass finds nothing left to
 * fetch. The factory and the online check are static, so they can be installed before the
 * catalogue exists.
 */
#include "Process/Store/Catalogue/ZoruzozLicenseHandler.h"
#include "Events/Vocabulary/StoreEvents.h"

#include "Events/Vocabulary/GetSKUInfoSuccessEvent.h"
#include "base/format.h"

namespace {

cZoruzozLicenseHandler::LookupFactory s_LookupFactory = nullptr;
cZoruzozLicenseHandler::OnlineCheck s_OnlineCheck = nullptr;

Qv::Ucs2 CutPattern(const Qv::PureUcs2& pattern)
{
    Qv::Ucs2 cut;
    // The limit counts UCS-2 units: a pattern of 70 keeps its first 64, one of 64 or fewer is kept
    // whole.
    cut.set(pattern.units(), pattern.length() > cZoruzozLicenseHandler::PatternCapacity
                                 ? cZoruzozLicenseHandler::PatternCapacity
                                 : pattern.length());
    return cut;
}

} // namespace

cZoruzozLicenseHandler::cZoruzozLicenseHandler()
    : PlatformLib::Service(Qv::PureString("cZoruzozLicenseHandler"), true)
{
    m_Entries.reserve(64);
}

// The registered delegate holds a bare pointer to this object, so it must be withdrawn before the
// object goes.
cZoruzozLicenseHandler::~cZoruzozLicenseHandler() { m_LookupHandler.Unregister(); }

void cZoruzozLicenseHandler::SetLookupFactory(LookupFactory factory)
{
    s_LookupFactory = factory;
}

void cZoruzozLicenseHandler::SetOnlineCheck(OnlineCheck check)
{
    s_OnlineCheck = check;
}

void cZoruzozLicenseHandler::InitOniOS()
{
    // Only marks the start; the next OnWork makes the catalogue ready, so IsReady stays false
    // right after this call.
    if (m_StartState == StartState::Idle)
        m_StartState = StartState::Starting;
}

bool cZoruzozLicenseHandler::OnStart(double)
{
    using Handler = Qv::Delegate<void(cObjectPtr)>;
    m_LookupHandler.Register(cGetSKUInfoSuccessEvent::s_ClassRTI.GetEvent(),
                             Handler::create<&cZoruzozLicenseHandler::OnGetSKUInfoFinished>(this));
    m_Entries.reserve(64);
    // Worked out afresh from the entries. An entry with only flag 8 counts as lacking (8 & 4 is
    // 0), one with 12 does not.
    m_CheckPending = false;
    // Entries asked for before the start still need their details.
    for (const sStoreSKUInfo& entry : m_Entries)
        if ((entry.m_Flags & FlagPriceKnown) == 0)
            m_CheckPending = true;
    return true;
}

bool cZoruzozLicenseHandler::OnWork(double)
{
    if (m_StartState == StartState::Starting) {
        // The state changes before the event fires, so a listener that asks IsReady gets true.
        // Nothing leaves Ready again, which keeps the event to a single firing.
        m_StartState = StartState::Ready;
        m_ReadyEvent.Trigger();
    }
    if (m_Lookup && m_Lookup->GetState() == PlatformLib::eProcessState::Finished) {
        // A failed lookup (no internet, time-out) is tried again.
        if (m_Lookup->HasError())
            m_CheckPending = true;
        // Emptying the slot here lets CheckDetails below start the next lookup in the same call.
        m_Lookup = nullptr;
    }
    if (m_CheckPending)
        CheckDetails();
    return false;
}

bool cZoruzozLicenseHandler::OnStop(double)
{
    // With the handler gone, a lookup event that comes later cannot add an entry to the emptied
    // catalogue.
    m_LookupHandler.Unregister();
    m_Entries.removeAll();
    return true;
}

void cZoruzozLicenseHandler::CheckDetails()
{
    // Leaves m_CheckPending raised, so the check repeats on each OnWork until the device is online
    // and a factory is installed.
    if (!s_OnlineCheck || !s_OnlineCheck() || !s_LookupFactory)
        return;
    if (m_Lookup)
        return;
    for (const sStoreSKUInfo& entry : m_Entries) {
        if ((entry.m_Flags & FlagPriceKnown) == 0) {
            // The id is copied: the factory's process may add entries.
            const Qv::String id(entry.m_ProductId);
            m_Lookup = s_LookupFactory(id);
            // The flag stays raised here as well, so after this lookup the search runs again from
            // the first entry. With flags 4, 8 and 0 in the list, the second entry is fetched
            // first, then the third.
            return;
        }
    }
    m_CheckPending = false;
}

// The reference holds only until another entry is added, because the array may move its contents
// when it grows.
cZoruzozLicenseHandler::sStoreSKUInfo& cZoruzozLicenseHandler::FindOrAdd(const Qv::PureString& productId)
{
    const int index = FindSKUInfo(productId);
    if (index >= 0)
        return m_Entries[index];
    sStoreSKUInfo& entry = m_Entries.add();
    entry = sStoreSKUInfo();
    entry.m_ProductId = Qv::String(productId);
    return entry;
}

int cZoruzozLicenseHandler::FindSKUInfo(const Qv::PureString& productId) const
{
    // FindOrAdd is the one place that adds entries, and it searches first, so a product id has at
    // most one entry and the first match is enough.
    for (int i = 0; i < m_Entries.getCount(); ++i)
        if (m_Entries[i].m_ProductId == productId)
            return i;
    return -1;
}

const cZoruzozLicenseHandler::sStoreSKUInfo& cZoruzozLicenseHandler::GetSKUInfo(const Qv::PureString& productId)
{
    const int index = FindSKUInfo(productId);
    if (index >= 0)
        return m_Entries[index];
    m_CheckPending = true;
    return FindOrAdd(productId);
}

void cZoruzozLicenseHandler::UpdateSKUInfo(const Qv::PureString& productId, const Qv::PureUcs2& priceTemplate,
                                           float price, const Qv::PureString& currencyCode, float secondPrice,
                                           const Qv::PureString& secondCurrencyCode)
{
    sStoreSKUInfo& entry = FindOrAdd(productId);
    // Assigned, not combined: an entry at 12 drops to 8, which makes CheckDetails fetch it again.
    // Its details still count as known meanwhile, because FlagsDetailsKnown accepts either bit.
    entry.m_Flags = FlagFromResponse;
    entry.m_PricePattern = CutPattern(priceTemplate);
    entry.m_Price = price;
    entry.m_CurrencyCode = Qv::String(currencyCode);
    entry.m_SecondPrice = secondPrice;
    entry.m_SecondCurrencyCode = Qv::String(secondCurrencyCode);
    // Only a finished lookup sets flag 4: the next check fetches it (answered
    // from the price cache).
    m_CheckPending = true;
}

void cZoruzozLicenseHandler::SetSKUInfo(const Qv::PureString& productId, const sStoreSKUInfo& info)
{
    sStoreSKUInfo& entry = FindOrAdd(productId);
    // Copied before the assignment below, since productId may refer to this entry's own id text,
    // which the assignment replaces.
    const Qv::String id(productId);
    entry = info;
    entry.m_ProductId = id;
    entry.m_PricePattern = CutPattern(info.m_PricePattern);
    const unsigned short flags = entry.m_Flags;
    m_SKUInfoUpdated.Trigger(id, flags);
}

void cZoruzozLicenseHandler::Clear()
{
    m_Entries.removeAll();
    m_Lookup = nullptr;
    m_CheckPending = false;
}

void cZoruzozLicenseHandler::OnGetSKUInfoFinished(cObjectPtr object)
{
    const cGetSKUInfoSuccessEvent* event = object.Cast<cGetSKUInfoSuccessEvent>();
    if (!event || event->m_ProductId.isEmpty())
        return;
    const Qv::String id(event->m_ProductId);
    sStoreSKUInfo& entry = FindOrAdd(id);
    // Combined with the old flags, so an entry filled from a response goes from 8 to 12 and
    // CheckDetails passes over it from then on.
    entry.m_Flags = static_cast<unsigned short>(entry.m_Flags | FlagPriceKnown);
    entry.m_Price = event->m_Price;
    entry.m_PricePattern = CutPattern(event->m_PriceTemplate);
    entry.m_CurrencyCode.format(Qv::PureString("%n"), event->m_Currency);
    entry.m_SecondPrice = event->m_SecondPrice;
    entry.m_SecondCurrencyCode = event->m_SecondCurrency;
    // Read out before the event fires: a listener may add entries, after which the entry reference
    // can no longer be used.
    const unsigned short flags = entry.m_Flags;
    m_SKUInfoUpdated.Trigger(id, flags);
}

void cZoruzozPlayStoreEventsEventBase::GetPriceOfSKU(const Qv::PureString& productId, float& price,
                                                     Qv::String& currency, float& secondPrice,
                                                     Qv::String& secondCurrency)
{
    // Set first, so each early return below leaves zero prices and "UNKNOWN" currencies.
    price = 0.0f;
    secondPrice = 0.0f;
    currency = Qv::String("UNKNOWN");
    secondCurrency = Qv::String("UNKNOWN");
    // Only an entry there already: an event does not add products to the
    // catalogue.
    cZoruzozLicenseHandler* catalogue = cZoruzozLicenseHandler::GetIfCreated();
    const int index = catalogue ? catalogue->FindSKUInfo(productId) : -1;
    if (index < 0)
        return;
    const cZoruzozLicenseHandler::sStoreSKUInfo& info = catalogue->GetEntries()[index];
    if (!(info.m_Flags & cZoruzozLicenseHandler::FlagsDetailsKnown))
        return;
    price = info.m_Price;
    secondPrice = info.m_SecondPrice;
    // Each currency is replaced only when the entry has one: a known product without a second
    // currency reports its second price with "UNKNOWN".
    if (!info.m_CurrencyCode.isEmpty())
        currency = info.m_CurrencyCode;
    if (!info.m_SecondCurrencyCode.isEmpty())
        secondCurrency = info.m_SecondCurrencyCode;
}

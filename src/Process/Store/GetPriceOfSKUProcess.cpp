/*
 * Finds the price of one store product without blocking. A lookup first tries the static cache; on
 * a miss it asks the shared store handler, which answers through SetAnswer, and a later OnWork
 * call turns either answer into the same success event. Being offline, or getting no answer before
 * the time-out, ends the lookup with an error and leaves the placeholder results in place.
 * AddToCachedSKUs fills the cache separately from any running lookup.
 */
#include "Process/Store/GetPriceOfSKUProcess.h"

#include <cstring>

#include "Events/Vocabulary/GetSKUInfoSuccessEvent.h"
#include "base/format.h"
#include "string_table.h"

Qv::DynamicArray<cQPGetPriceOfSKUProcess::sProductInfo> cQPGetPriceOfSKUProcess::sCachedProductInformation;

namespace {

cQPiOSGetPriceOfSKUProcess::OnlineCheck s_OnlineCheck = nullptr;

// Copies at most capacity units and leaves the source untouched: with a capacity of 64, a text of
// 70 units keeps its first 64 and one of 10 is copied whole.
Qv::Ucs2 Cut(const Qv::PureUcs2& text, int capacity)
{
    Qv::Ucs2 cut;
    cut.set(text.units(), text.length() > capacity ? capacity : text.length());
    return cut;
}

Qv::Ucs2 FromAscii(const char* text)
{
    Qv::Ucs2 result;
    result.set(text, Qv::s32(std::strlen(text)));
    return result;
}

} // namespace

cQPGetPriceOfSKUProcess::cQPGetPriceOfSKUProcess(const Qv::PureString& productId)
    : PlatformLib::Process(Qv::PureString("cQPGetPriceOfSKUProcess"), true)
{
    // This id is the key for the cache search and goes out in the success event. An empty id is
    // still stored here but leaves the product list empty.
    m_Result.m_ProductId = Qv::String(productId);
    if (!productId.isEmpty())
        m_ProductList.add(Qv::String(productId));
}

PlatformLib::PPtr<cQPGetPriceOfSKUProcess> cQPGetPriceOfSKUProcess::Create(const Qv::PureString& productId)
{
    PlatformLib::PPtr<cQPGetPriceOfSKUProcess> process(new cQPiOSGetPriceOfSKUProcess(productId));
    process->Start();
    return process;
}

void cQPGetPriceOfSKUProcess::AddSKU(const Qv::PureString& productId)
{
    m_ProductList.add(Qv::String(productId));
}

void cQPGetPriceOfSKUProcess::AddToCachedSKUs(const Qv::PureString& productId, float price,
                                              const Qv::PureString& currencyCode, const Qv::PureUcs2& formattedPrice,
                                              float secondPrice, const Qv::PureString& secondCurrencyCode,
                                              const Qv::PureUcs2& priceTemplate)
{
    // The first entry wins, so a later answer with another price for the same product changes
    // nothing.
    if (FindCachedProductInfoBySKU(productId))
        return;
    sProductInfo& info = sCachedProductInformation.add();
    // Puts every field at its default first, so the entry does not depend on what add() leaves in
    // the new element.
    info = sProductInfo();
    info.m_ProductId = Qv::String(productId);
    info.m_Price = price;
    info.m_CurrencyCode = Qv::String(currencyCode);
    info.m_FormattedPrice = Qv::Ucs2(formattedPrice);
    info.m_SecondPrice = secondPrice;
    info.m_SecondCurrencyCode = Qv::String(secondCurrencyCode);
    info.m_PriceTemplate = Cut(priceTemplate, TemplateCapacity);
}

const cQPGetPriceOfSKUProcess::sProductInfo* cQPGetPriceOfSKUProcess::FindCachedProductInfoBySKU(
    const Qv::PureString& productId)
{
    // The length test must come first, because memcmp reads that many bytes from both ids. The
    // result points at the array's own element, so read it before the cache is added to again.
    for (const sProductInfo& info : sCachedProductInformation)
        if (info.m_ProductId.length() == productId.length() &&
            std::memcmp(info.m_ProductId.chars(), productId.chars(), size_t(productId.length())) == 0)
            return &info;
    return nullptr;
}

cQPiOSGetPriceOfSKUProcess::cQPiOSGetPriceOfSKUProcess(const Qv::PureString& productId)
    : cQPGetPriceOfSKUProcess(productId)
{
    // These placeholders are what a caller reads after a failed lookup: price 0 and "UNKNOWN". The
    // second currency code stays empty.
    m_Result.m_Price = 0.0f;
    m_Result.m_SecondPrice = 0.0f;
    m_Result.m_CurrencyCode = Qv::String("UNKNOWN");
    m_Result.m_FormattedPrice = FromAscii("UNKNOWN");
    m_Result.m_PriceTemplate = FromAscii("???");
}

cQPiOSGetPriceOfSKUProcess::~cQPiOSGetPriceOfSKUProcess() = default;

void cQPiOSGetPriceOfSKUProcess::SetOnlineCheck(OnlineCheck check)
{
    s_OnlineCheck = check;
}

Qv::Ucs2 cQPiOSGetPriceOfSKUProcess::BuyText()
{
    // Falls back to the literal both when no string table exists and when its entry is empty, so
    // the button text is never blank.
    if (StringTable::sInstance) {
        const Qv::Ucs2& text = StringTable::sInstance->getData(Qv::PureString("BUY"));
        if (!text.isEmpty())
            return text;
    }
    return FromAscii("BUY");
}

// The one price given fills both price fields; the second currency code is left alone. Moving to
// eAnswered makes the next OnWork call fire the event, so nothing is announced from inside the
// handler's call.
void cQPiOSGetPriceOfSKUProcess::SetAnswer(float price, const Qv::PureString& currencyCode,
                                           const Qv::PureUcs2& formattedPrice, const Qv::PureUcs2& priceTemplate)
{
    m_Result.m_Price = price;
    m_Result.m_SecondPrice = price;
    m_Result.m_CurrencyCode = Qv::String(currencyCode);
    m_Result.m_FormattedPrice = Qv::Ucs2(formattedPrice);
    m_Result.m_PriceTemplate = Cut(priceTemplate, TemplateCapacity);
    m_LookupState = eAnswered;
}

// Returns true when the lookup has ended and false to be called again. A cache hit takes two
// calls: the first copies the entry, the second fires the event.
bool cQPiOSGetPriceOfSKUProcess::OnWork(double dt)
{
    iOSAppStoreHandler* handler = iOSAppStoreHandler::Get();
    switch (m_LookupState) {
    case eStart:
        // The request is the default next step; a cache hit below replaces it with eAnswered.
        m_LookupState = eRequest;
        if (const sProductInfo* cached = FindCachedProductInfoBySKU(m_Result.m_ProductId)) {
            m_Result.m_Price = cached->m_Price;
            m_Result.m_CurrencyCode = cached->m_CurrencyCode;
            // An entry without a formatted price shows the buy text instead of an empty label.
            m_Result.m_FormattedPrice = cached->m_FormattedPrice.isEmpty() ? BuyText() : cached->m_FormattedPrice;
            m_Result.m_PriceTemplate = cached->m_PriceTemplate;
            m_Result.m_SecondPrice = cached->m_SecondPrice;
            m_LookupState = eAnswered;
        }
        return false;
    case eRequest:
        // Tested again on each call while the handler is busy, so losing the connection ends the
        // lookup before any request goes out.
        if (s_OnlineCheck && !s_OnlineCheck()) {
            SetError(ErrorNoAnswer);
            m_LookupState = eFailed;
            return true;
        }
        // Another request is under way, so this one tries again next call. The time-out does not
        // run here; it counts down only in eWaiting.
        if (handler->IsBusy())
            return false;
        handler->getAvailableProducts(this);
        // SetAnswer may already have run inside the call above. Setting eWaiting without this test
        // would overwrite eAnswered, and the answer would end as a time-out.
        if (m_LookupState == eRequest)
            m_LookupState = eWaiting;
        return false;
    case eWaiting:
        // Counts down from 5 seconds: with a dt of 0.5 the tenth waiting call reaches 0 and gives
        // up.
        m_TimeOut -= float(dt);
        if (m_TimeOut <= 0.0f) {
            // Detaches only if the handler still points at this process, so that another lookup's
            // request is not dropped.
            if (handler->WaitingSKUProcess() == this)
                handler->cleanSKUProcess();
            SetError(ErrorNoAnswer);
            m_LookupState = eFailed;
            return true;
        }
        return false;
    case eAnswered: {
        Qv::Ucs2 currency;
        currency.format(Qv::PureString("%n"), m_Result.m_CurrencyCode);
        cGetSKUInfoSuccessEvent event(m_Result.m_ProductId, m_Result.m_Price, Cut(currency, 64), m_Result.m_SecondPrice,
                                      m_Result.m_SecondCurrencyCode, m_Result.m_PriceTemplate);
        event.Trigger();
        return true;
    }
    default:
        return true;
    }
}

bool cQPiOSGetPriceOfSKUProcess::OnCancel(double)
{
    // Without this the handler would keep pointing at a cancelled lookup and could still answer
    // it.
    iOSAppStoreHandler* handler = iOSAppStoreHandler::Get();
    if (handler->WaitingSKUProcess() == this)
        handler->cleanSKUProcess();
    return true;
}

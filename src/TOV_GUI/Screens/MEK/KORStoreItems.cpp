/*
 * Answers the store screens' questions about products, prices and ownership by querying the table
 * catalogue, booster products, price cache and string table afresh on each call, keeping no state
 * of its own. A missing source gives an empty string or false, so callers need no checks
 * beforehand. Product ids from the first two lookups are meant to feed the price lookup.
 */
#include "TOV_GUI/Screens/MEK/KORStoreItems.h"

#include "Process/Store/GetPriceOfSKUProcess.h"
#include "Process/Store/BoosterProducts.h"
#include "cross_promotion_gates.h"
#include "preview_table_info.h"
#include "string_table.h"
#include "table_info_holder.h"

namespace KORStore {

Qv::String TableProduct(int contextId)
{
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
    const sOfferID* offer = entry ? entry->GetOfferID(1) : nullptr;
    return offer ? offer->ID : Qv::String();
}

Qv::String CodeProduct(const char* code)
{
    cMEKBoosterProducts* products = cMEKBoosterProducts::Get();
    return products ? products->GetInAppPurchaseSKUByCode(Qv::String(Qv::PureString(code)), false) : Qv::String();
}

Qv::Ucs2 Text(const char* key)
{
    if (!StringTable::sInstance)
        return Qv::Ucs2();
    return StringTable::sInstance->getData(Qv::PureString(key));
}

Qv::Ucs2 PriceText(const Qv::PureString& productId)
{
    // An empty id skips the cache: for a table without an offer, TableProduct gives an empty
    // string, info stays null and the BUY text is returned.
    const cQPGetPriceOfSKUProcess::sProductInfo* info =
        productId.isEmpty() ? nullptr : cQPGetPriceOfSKUProcess::FindCachedProductInfoBySKU(productId);
    if (info && !info->m_FormattedPrice.isEmpty())
        return info->m_FormattedPrice;
    return Text("BUY");
}

bool TableExists(int contextId) { return bool(gTableInfoHolder.FindTableInfoPtrByContextID(contextId)); }

bool TableOwned(int contextId)
{
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
    return entry && entry->owned;
}

bool TableSold(int contextId)
{
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
    // Ownership is not considered, so an owned table with the offer still yields true.
    return entry && entry->GetOfferID(1);
}

bool AllExist()
{
    for (int id = 1; id <= TableCount; ++id)
        if (!TableExists(id))
            return false;
    return true;
}

bool AllOwned()
{
    // A missing entry counts as not owned, which is why AllExist need not be called first.
    for (int id = 1; id <= TableCount; ++id)
        if (!TableOwned(id))
            return false;
    return true;
}

// The catalogue's ads-removed flag is the same on every entry.
bool AllAdsRemoved() { return AllExist() && TableCatalogue::adsRemoved; }

} // namespace KORStore

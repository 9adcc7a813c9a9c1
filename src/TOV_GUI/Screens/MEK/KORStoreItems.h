#pragma once
// What the store screens and the purchase confirmation share about the
// store's items: the three base tables (catalogue context ids 1 to 3, sold
// by their offer of type 1), the ad removal ("removeads"), the buy-in tokens
// ("buyin50") and the wizard pack ("wizpack"), the texts and prices they
// show and the ownership rules. Prices come only from the price lookup's
// cache: a product not cached (or with an empty price text) shows "BUY".
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

namespace KORStore {

constexpr int TableCount = 3;

// The store product of a base table (empty without its entry or offer).
Qv::String TableProduct(int contextId);
// The regular (not special-sale) product of a purchase code.
Qv::String CodeProduct(const char* code);
// The price text of a product: its cached formatted price or "BUY".
Qv::Ucs2 PriceText(const Qv::PureString& productId);
// The string table's text of the key (empty without a table).
Qv::Ucs2 Text(const char* key);

bool TableExists(int contextId);
bool TableOwned(int contextId);
// The table exists and has an offer of type 1.
bool TableSold(int contextId);
// All three base tables exist (the rules over all of them need them).
bool AllExist();
// All three exist and are owned.
bool AllOwned();
// All three exist and carry the ads-removed flag.
bool AllAdsRemoved();

} // namespace KORStore

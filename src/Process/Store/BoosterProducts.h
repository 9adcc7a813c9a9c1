#pragma once
// The booster handler's product lookups as the store's flows call them (the
// in-app purchases of the online configuration package: their product ids,
// the sale products, the code of a product). The meta-game's booster handler
// installs itself behind them when it is made; until then, and in the lower
// libraries' own tests, every lookup answers empty. Main thread only.
#include "base/dynamicarray.h"
#include "base/qvstring.h"

class cMEKBoosterProducts {
public:
    // The installed handler, else the one answering empty.
    static cMEKBoosterProducts* Get();
    // Null: the empty answers again.
    static void Install(cMEKBoosterProducts* products);

    cMEKBoosterProducts() = default;
    virtual ~cMEKBoosterProducts();
    cMEKBoosterProducts(const cMEKBoosterProducts&) = delete;
    cMEKBoosterProducts& operator=(const cMEKBoosterProducts&) = delete;

    // Appends every in-app purchase's product id and its sale product ids
    // that are not empty.
    virtual void GetInAppPurchaseSKUs(Qv::DynamicArray<Qv::String>& list) const;
    // The product of the purchase with the code (with sale: the sale product
    // of the active sale); empty when none.
    virtual Qv::String GetInAppPurchaseSKUByCode(const Qv::String& code, bool sale) const;
    // The code of the purchase that has the product id; empty when none.
    virtual Qv::String GetInAppPurchaseCodeBySKU(const Qv::String& productId) const;
};

/*
 * Lookups go through one replaceable pointer, and while none is installed Get hands out a plain
 * base object whose lookups find nothing, so callers can use its result without a null check.
 */
#include "Process/Store/BoosterProducts.h"

namespace {

cMEKBoosterProducts* s_InstalledBoosterProducts = nullptr;

} // namespace

cMEKBoosterProducts* cMEKBoosterProducts::Get()
{
    if (s_InstalledBoosterProducts)
        return s_InstalledBoosterProducts;
    // Made once, kept to the end of the run.
    static cMEKBoosterProducts* empty = new cMEKBoosterProducts();
    return empty;
}

void cMEKBoosterProducts::Install(cMEKBoosterProducts* products) { s_InstalledBoosterProducts = products; }

cMEKBoosterProducts::~cMEKBoosterProducts()
{
    // Only the installed object clears the pointer: if B was installed over A, destroying A leaves
    // B in place.
    if (s_InstalledBoosterProducts == this)
        s_InstalledBoosterProducts = nullptr;
}

void cMEKBoosterProducts::GetInAppPurchaseSKUs(Qv::DynamicArray<Qv::String>&) const {}

Qv::String cMEKBoosterProducts::GetInAppPurchaseSKUByCode(const Qv::String&, bool) const { return Qv::String(); }

Qv::String cMEKBoosterProducts::GetInAppPurchaseCodeBySKU(const Qv::String&) const { return Qv::String(); }

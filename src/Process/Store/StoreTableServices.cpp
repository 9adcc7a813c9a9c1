/*
 * Connects the menus' table update and deletion to the store's own processes, and routes
 * remove-ads purchases through DeliverRemoveAds. Start installs two factories and one delivery
 * handler; Stop resets just the factories.
 */
#include "Process/Store/StoreTableServices.h"

#include "Process/Store/AppStoreHandler.h"
#include "Process/Store/DeleteTableProcesses.h"
#include "Process/Store/KORSpecialSaleProcess.h"
#include "Process/Store/MEKRemoveAllAdsProcess.h"
#include "Process/Store/UpdateTableProcess.h"

namespace {

iOSAppStoreHandler::eDelivery DeliverRemoveAds(const PhoneStore::Transaction& transaction)
{
    const iOSAppStoreHandler::eDelivery delivery = iOSAppStoreHandler::Get()->DeliverNonConsumable(transaction);
    // The ad removal starts for a Delivered result alone; any other result is handed back with
    // nothing started.
    if (delivery == iOSAppStoreHandler::eDelivery::Delivered)
        new cMEKRemoveAllAdsProcess();
    return delivery;
}

} // namespace

void StoreTableServices::Start()
{
    cKORUpdateTableProcess::SetFactory(&cStoreUpdateTableProcess::Make);
    cDeleteTableProcess::SetFactory(&cStoreDeleteTableProcess::Make);
    // Registered by name, so the app store handler calls DeliverRemoveAds for this product from
    // now on.
    iOSAppStoreHandler::Get()->RegisterDeliveryHandler("removeads", &DeliverRemoveAds);
    // The special sale answers the store screens for the whole run.
    cKORSpecialSaleProcess::Get();
}

void StoreTableServices::Stop()
{
    cKORUpdateTableProcess::SetFactory(nullptr);
    cDeleteTableProcess::SetFactory(nullptr);
}

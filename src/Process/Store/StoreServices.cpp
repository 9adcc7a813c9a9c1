#include "Process/Store/StoreServices.h"

#include "Process/MEK/KORBuyProcess.h"
#include "Process/MEK/KORRestorePurchasesProcess.h"
#include "Process/MobileStore/MobileBuyBundleProcess.h"
#include "Process/MobileStore/MobileRestoreTablesProcess.h"
#include "Process/ProfileFileIO.h"
#include "Process/Store/AppStoreHandler.h"
#include "Process/Store/Catalogue/ZoruzozLicenseHandler.h"
#include "Process/Store/GetPriceOfSKUProcess.h"
#include "Process/Store/MobileBuyTableProcess.h"
#include "Process/Store/StoreEntitlements.h"
#include "cross_promotion_gates.h"
#include "Events/Vocabulary/StorePurchaseEvents.h"
#include "base/stdstring.h"
#include "net.h"
#include "table_info_holder.h"

namespace {

bool IsOnline()
{
    return net.IsInternet();
}

PlatformLib::PPtr<PlatformLib::Process> StartLookup(const Qv::PureString& productId)
{
    return PlatformLib::PPtr<PlatformLib::Process>(cQPGetPriceOfSKUProcess::Create(productId).Get());
}

iOSAppStoreHandler::eDelivery DeliverNonConsumable(const PhoneStore::Transaction& transaction)
{
    return iOSAppStoreHandler::Get()->DeliverNonConsumable(transaction);
}

// A table bought while no purchase waited (a late answer, the store's own
// page, an earlier run): owned with its record and told to the game server;
// the collection offers its download. A product recorded already (a restored
// or repeated transaction) is only finished: no second grant, no second buy
// event.
iOSAppStoreHandler::eDelivery DeliverTable(const PhoneStore::Transaction& transaction)
{
    const bool recordedBefore = cStoreEntitlements::Get().HasVerifiedRecord(transaction.productId);
    const iOSAppStoreHandler::eDelivery delivery = DeliverNonConsumable(transaction);
    if (delivery != iOSAppStoreHandler::eDelivery::Delivered || recordedBefore)
        return delivery;
    Qv::SharedPointer<cTableInfoBase> table =
        gTableInfoHolder.FindTableInfoPtrBySKU(PhoneStore::AsPure(transaction.productId));
    if (table.get()) {
        cMobileBuyTableProcess::GrantTable(*table);
        cZoruzozBuyTableFromStoreEvent(table->contextId).Trigger();
    }
    return delivery;
}

} // namespace

void StoreServices::Start()
{
    Start(Qv::stdString(getProfileFolder()));
}

void StoreServices::Start(const std::string& dataFolder)
{
    PhoneStore::Store::Get().Configure(dataFolder);
    cStoreEntitlements& entitlements = cStoreEntitlements::Get();
    entitlements.Configure(dataFolder);
    // Ownership and ad removal through verified records: the scan asks the
    // hook from now on; the entries scanned already are checked here.
    cTableInfoBase::SetOwnershipHook(&cStoreEntitlements::OwnershipHook);
    for (const Qv::SharedPointer<cTableInfoBase>& entry : gTableInfoHolder.entries)
        if (entry.get() && !entry->owned && entitlements.OwnsTable(*entry))
            entry->owned = true;
    if (entitlements.AdsRemoved())
        TableCatalogue::adsRemoved = true;
    iOSAppStoreHandler* handler = iOSAppStoreHandler::Get();
    // Tables, bundles and ad removal are delivered here; the wizard pack,
    // tokens and boosters register their own handlers with their credit
    // steps.
    handler->RegisterDeliveryHandler("table", &DeliverTable);
    handler->RegisterDeliveryHandler("bundle", &cMobileBuyBundleStoreProcess::Deliver);
    handler->RegisterDeliveryHandler("removeads", &DeliverNonConsumable);
    handler->QueueUnfinished();
    cQPiOSGetPriceOfSKUProcess::SetOnlineCheck(&IsOnline);
    cZoruzozLicenseHandler::SetOnlineCheck(&IsOnline);
    cZoruzozLicenseHandler::SetLookupFactory(&StartLookup);
    cZoruzozLicenseHandler::Get()->InitOniOS();
    // The menus' buy buttons buy through the store from here on.
    cMobileBuyTableProcess::Install();
    // The store screens' product purchases too.
    cKORStoreBuyProcess::Install();
    cMobileBuyBundleStoreProcess::Install();
    cKORStoreRestorePurchasesProcess::Install();
    cMobileRestoreTablesStoreProcess::Install();
}

void StoreServices::Stop()
{
    cMobileBuyTableProcess::Uninstall();
    cKORStoreBuyProcess::Uninstall();
    cMobileBuyBundleStoreProcess::Uninstall();
    cKORStoreRestorePurchasesProcess::Uninstall();
    cMobileRestoreTablesStoreProcess::Uninstall();
    cZoruzozLicenseHandler::SetLookupFactory(nullptr);
    cZoruzozLicenseHandler::SetOnlineCheck(nullptr);
    cQPiOSGetPriceOfSKUProcess::SetOnlineCheck(nullptr);
    cTableInfoBase::SetOwnershipHook(nullptr);
}

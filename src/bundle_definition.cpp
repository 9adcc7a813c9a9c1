/*
 * Describes table bundles to the config reader, answers queries about them and records purchases.
 * Either SerializeFrom overload fills the registered properties, sets ID and then runs
 * PostSerialize, which binds the icon. The queries read those fields, while OnPurchased rewrites
 * the purchase state that OwnTable and GetPurchasedSKU depend on and then announces it with an
 * event.
 */
#include "bundle_definition.h"

#include "GUI/RTISystem/OwnedRTIProperty.h"
#include "cross_promotion_gates.h"
#include "preview_table_info.h"
#include "string_table.h"

#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "base/format.h"

RTI_DEFINE_CLASS(cBundleSKUDefinition)

void cBundleSKUDefinition::InitClass(cClassRTIBase* rti, cBundleSKUDefinition* p)
{
    rti->AddProperty(RTIProperty("SKU", RTI_MEMBER(p, SKU)));
}

RTI_DEFINE_CLASS_WITH(cBundleDefinition, cBundleDefinitionClass)
RTI_DEFINE_CLASS_WITH(cBundlePurchasedEvent, tEventEmitterRTIClass)

void cBundlePurchasedEvent::InitClass(cClassRTIBase*, cBundlePurchasedEvent*) {}

void cBundleDefinitionClass::SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, bool subObjectPaths,
                                           cConfigSerializer* serializer)
{
    tClassRTI::SerializeFrom(object, node.value, subObjectPaths, serializer);
    if (cBundleDefinition* bundle = object.Cast<cBundleDefinition>()) {
        // ID has to be set before PostSerialize, which prints it into the text passed along with
        // the icon binding.
        bundle->ID = node.name;
        bundle->PostSerialize(serializer);
    }
}

void cBundleDefinitionClass::SerializeFrom(cObjectPtr object, const Qv::ConfigValue& value, bool subObjectPaths,
                                           cConfigSerializer* serializer)
{
    tClassRTI::SerializeFrom(object, value, subObjectPaths, serializer);
    if (cBundleDefinition* bundle = object.Cast<cBundleDefinition>()) {
        // A plain value has no node name to take, so bundles read this way all share one ID and
        // cannot be told apart by it.
        bundle->ID = Qv::PureString("UNKNOWN");
        bundle->PostSerialize(serializer);
    }
}

void cBundleDefinition::InitClass(cClassRTIBase* rti, cBundleDefinition* p)
{
    rti->AddProperty(RTIProperty("Type", RTI_MEMBER(p, Type)));
    rti->AddProperty(RTIProperty("Public", RTI_MEMBER(p, Public)));
    rti->AddProperty(RTIProperty("Supported", RTI_MEMBER(p, Supported)));
    rti->AddProperty(RTIProperty("Name", RTI_MEMBER(p, Name)));
    rti->AddProperty(RTIProperty("Desc", RTI_MEMBER(p, Desc)));
    rti->AddProperty(RTIProperty("Icon", RTI_MEMBER(p, Icon)));
    rti->AddProperty(RTIArrayProperty("Tables", RTI_MEMBER(p, Tables)));
    // ID, OwnedTables, Known, Purchased and PurchasedSKU are not registered, so a record cannot
    // set the purchase state.
    rti->AddProperty(RTIOwnedPtrArrayProperty("SKUs", RTI_MEMBER(p, SKUs)));
}

cBundleDefinition::cBundleDefinition() : IconTexture(sRecordPictures::Make()) {}

cBundleDefinition::~cBundleDefinition()
{
    // The array holds raw pointers, so the SKU objects must be deleted explicitly here.
    SKUs.deleteAll();
    sRecordPictures::Release(IconTexture);
}

void cBundleDefinition::PostSerialize(cConfigSerializer* serializer)
{
    Qv::String record;
    record.format("cBundleDefinition %n", ID);
    sRecordPictures::Bind(IconTexture, Icon, serializer ? serializer->GetFileSystem() : nullptr, record);
}

bool cBundleDefinition::IsPublic() const
{
    if (Public.isEmpty())
        return false;
    const PlatformLib::GameServerParameterBase* parameter =
        PlatformLib::GameServerTelemetry::Get()->GetParameter(Public);
    // The type test guards the static_cast below; a parameter of another type counts as not
    // public.
    if (!parameter || parameter->GetType() != PlatformLib::GameServerParameterBase::TypeBool)
        return false;
    return static_cast<const PlatformLib::GameServerBoolParameter*>(parameter)->Get();
}

bool cBundleDefinition::OfferTable(int contextId) const
{
    for (int table : Tables)
        if (table == contextId)
            return true;
    return false;
}

bool cBundleDefinition::OwnTable(int contextId) const
{
    for (int table : OwnedTables)
        if (table == contextId)
            return true;
    return false;
}

Qv::PureString cBundleDefinition::GetDiscountSKU(int index) const
{
    // Also covers a null entry in the array and the initial PurchasedSKU of -1, so callers may
    // pass an unchecked index.
    if (index < 0 || index >= SKUs.getCount() || !SKUs[index])
        return Qv::PureString("");
    return SKUs[index]->SKU;
}

Qv::PureString cBundleDefinition::GetPurchasedSKU() const
{
    if (!Known || !Purchased)
        return Qv::PureString("");
    return GetDiscountSKU(PurchasedSKU);
}

namespace {

Qv::PureUcs2 lookUpText(const Qv::String& key)
{
    // Without a key or a string table the result is a null view rather than a failed lookup.
    if (key.isEmpty() || !StringTable::sInstance)
        return Qv::PureUcs2();
    return StringTable::sInstance->getData(key);
}

} // namespace

Qv::PureUcs2 cBundleDefinition::GetName() const
{
    return lookUpText(Name);
}

Qv::PureUcs2 cBundleDefinition::GetDescription() const
{
    return lookUpText(Desc);
}

void cBundleDefinition::OnPurchased(short skuIndex, unsigned long long tableMask)
{
    PurchasedSKU = skuIndex;
    Purchased = true;
    Known = true;
    // The owned tables are replaced, not merged, so the mask must name every table that should
    // count as owned afterwards.
    OwnedTables.removeAll();
    // The limit keeps the shift below the mask's 64 bits. With Tables {10, 20, 30} and mask 5
    // (bits 0 and 2), OwnedTables becomes {10, 30}.
    for (Qv::s32 i = 0; i < Tables.getCount() && i < MaxMaskTables; ++i)
        if (tableMask & (1ull << i))
            OwnedTables.add(Tables[i]);
    // Triggered last, so that listeners already see the new purchase state.
    cBundlePurchasedEvent event(this);
    event.Trigger();
}

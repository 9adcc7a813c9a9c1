#pragma once
// Table bundles: store offers that sell several tables together, as the
// remote data package's "Bundles.cfg" describes them (cBundleDefinition with
// its store SKUs, cBundleSKUDefinition), and the purchase state recorded when
// a bundle is bought.
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/EventEmitter.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/sharedobject.h"
#include "base/ucs2.h"

// One store SKU of a bundle.
class cBundleSKUDefinition {
    RTI_DECLARE_CLASS(cBundleSKUDefinition)
public:
    virtual ~cBundleSKUDefinition() = default;

    Qv::String SKU;
};

// The class record of cBundleDefinition: the id is the node's name ("UNKNOWN"
// for a record read from a plain value); the record finishes with
// PostSerialize.
class cBundleDefinitionClass : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, bool subObjectPaths,
                       cConfigSerializer* serializer) override;
    void SerializeFrom(cObjectPtr object, const Qv::ConfigValue& value, bool subObjectPaths,
                       cConfigSerializer* serializer) override;
};

class cGUIQVTexture;

class cBundleDefinition : public Qv::SharedObject {
    RTI_DECLARE_CLASS_WITH(cBundleDefinition, cBundleDefinitionClass)
public:
    static constexpr int MaxMaskTables = 64;

    cBundleDefinition();
    virtual ~cBundleDefinition();
    cBundleDefinition(const cBundleDefinition&) = delete;
    cBundleDefinition& operator=(const cBundleDefinition&) = delete;

    virtual void PostSerialize(cConfigSerializer* serializer);

    // False with an empty "Public"; otherwise the server's boolean parameter
    // of that name (false when there is none).
    bool IsPublic() const;
    bool OfferTable(int contextId) const;
    bool OwnTable(int contextId) const;
    // The SKU at the index, or empty outside the SKUs.
    Qv::PureString GetDiscountSKU(int index) const;
    // The bought SKU once a purchase is recorded, else empty.
    Qv::PureString GetPurchasedSKU() const;
    Qv::PureUcs2 GetName() const;
    Qv::PureUcs2 GetDescription() const;
    // Records a purchase: the SKU index and which of the bundle's tables (bit
    // i for table i, 0 to 63) it covers; fires cBundlePurchasedEvent.
    void OnPurchased(short skuIndex, unsigned long long tableMask);

    int Type = 0;
    Qv::String ID;
    Qv::String Public;
    Qv::String Supported;
    Qv::DynamicArray<int> Tables;
    Qv::DynamicArray<int> OwnedTables;
    Qv::DynamicArray<cBundleSKUDefinition*> SKUs; // owned
    Qv::String Icon;
    // The icon's GUI texture (owned; null without the GUI shell's pictures,
    // see sRecordPictures).
    cGUIQVTexture* IconTexture = nullptr;
    Qv::String Name;
    Qv::String Desc;
    bool Purchased = false;
    bool Known = false;
    short PurchasedSKU = -1;
};

// The purchase state of a bundle changed (the bundle is the event's Bundle,
// valid during the call).
class cBundlePurchasedEvent {
    RTI_DECLARE_CLASS_WITH(cBundlePurchasedEvent, tEventEmitterRTIClass)
public:
    cBundlePurchasedEvent() = default;
    explicit cBundlePurchasedEvent(cBundleDefinition* bundle) : Bundle(bundle) {}
    virtual ~cBundlePurchasedEvent() = default;
    void Trigger() { TriggerAppEvent(this, GetClass()); }

    cBundleDefinition* Bundle = nullptr;
};

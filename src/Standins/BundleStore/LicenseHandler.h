#pragma once
// Stand-ins of the store catalogue as the bundle offer meets it until the
// store classes land: the catalogue of store products with their prices and
// the store's price pattern (cZoruzozLicenseHandler), the purchase of a
// bundle (cMobileBuyBundleProcess), and the table catalogue's ownership
// notification.
//
// The desktop has no store yet, so the catalogue knows no price until
// someone feeds one through SetSKUInfo (tests, and a later store); the
// bundle offer shows its loading texts meanwhile.
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/Singleton.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/sharedobject.h"
#include "base/ucs2.h"

class cBundleDefinition;

class cZoruzozLicenseHandler : public PlatformLib::Singleton<cZoruzozLicenseHandler> {
public:
    cZoruzozLicenseHandler() = default;

    // Entry flags.
    static constexpr unsigned short FlagPriceKnown = 4;
    // The price pattern is cut to this many characters.
    static constexpr int PatternCapacity = 128;

    struct sSKUInfo {
        unsigned short m_Flags = 0;
        // Currency units.
        float m_Price = 0.0f;
        // The store's localised price text with %n where the amount goes.
        Qv::Ucs2 m_PricePattern;
    };

    // The catalogue's entry of the product (an empty entry for an unknown
    // one).
    sSKUInfo GetSKUInfo(const Qv::PureString& productId) const;
    // Stores the entry (its pattern cut at PatternCapacity) and fires the
    // SKU-information event with the product and the entry's flags.
    void SetSKUInfo(const Qv::PureString& productId, const sSKUInfo& info);
    // Forgets every entry (tests).
    void Clear() { m_Entries.removeAll(); }

    PlatformLib::Event<void(const Qv::PureString&, unsigned short)>& GetSKUInfoEvent() { return m_SKUInfoUpdated; }

private:
    struct sEntry {
        Qv::String m_Id;
        sSKUInfo m_Info;
    };
    Qv::DynamicArray<sEntry> m_Entries;
    PlatformLib::Event<void(const Qv::PureString&, unsigned short)> m_SKUInfoUpdated;
};

// The purchase of a bundle. Constructing it starts it; without a store on
// the desktop it ends at once with an error (one log line).
class cMobileBuyBundleProcess : public PlatformLib::Process {
public:
    static constexpr int ErrorNoStore = -1;

    explicit cMobileBuyBundleProcess(const Qv::SharedPointer<cBundleDefinition>& bundle);
    ~cMobileBuyBundleProcess() override;

    bool OnWork(double dt) override;
    const Qv::SharedPointer<cBundleDefinition>& GetBundle() const { return m_Bundle; }

    // How many purchases were started in this run (tests).
    static int s_Started;

private:
    Qv::SharedPointer<cBundleDefinition> m_Bundle;
};

// The table catalogue's ownership notification: the context id of a table
// whose owned state has just become known or changed.
PlatformLib::Event<void(int)>& TableOwnershipChangedEvent();

#pragma once
// Helpers of the bundle offer's tests: tables in the catalogue with their
// own store offers, store prices fed through the store catalogue, bundles
// made in code and put on offer through a server parameter of their own.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Process/PlatformLib/Singleton.h"
#include "TOV_GUI/Layers/BundlePurchase.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "base/qvstring.h"
#include "base/sharedobject.h"
#include "base/ucs2.h"
#include "bundle_definition.h"
#include "preview_table_info.h"
#include "table_info_holder.h"
#include "voz_handler.h"

namespace bundlekit {

// The text with each unit past ASCII shown as '?'.
inline std::string AsciiOrQuestionMarks(const Qv::PureUcs2& text)
{
    std::string s;
    for (Qv::s32 i = 0; i < text.length(); ++i)
        s += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return s;
}

inline Qv::Ucs2 Ucs2(const char* text)
{
    Qv::Ucs2 u;
    u.set(text, static_cast<Qv::s32>(std::strlen(text)));
    return u;
}

inline cZoruzozLicenseHandler& Store() { return *PlatformLib::Singleton<cZoruzozLicenseHandler>::Get(); }

// The product id of table n's own offer.
inline std::string TableSKU(int contextId) { return "table." + std::to_string(contextId); }

// A known store price (currency units) in the pattern "$%n".
inline void Price(const std::string& sku, float price, const char* pattern = "$%n")
{
    cZoruzozLicenseHandler::sSKUInfo info;
    info.m_Flags = cZoruzozLicenseHandler::FlagPriceKnown;
    info.m_Price = price;
    info.m_PricePattern = Ucs2(pattern);
    Store().SetSKUInfo(Qv::PureString(sku.c_str()), info);
}

// The catalogue's tables for a test: each with a store offer of its own
// (TableSKU), owned as asked. The catalogue and the store are emptied and
// put back afterwards.
class Catalogue {
public:
    Catalogue()
    {
        m_Saved = gTableInfoHolder.entries;
        gTableInfoHolder.entries.removeAll();
        Store().Clear();
    }
    ~Catalogue()
    {
        gTableInfoHolder.entries = m_Saved;
        Store().Clear();
    }
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    cTableInfoBase& Add(int contextId, bool owned)
    {
        auto preview = std::make_unique<cPreviewTableInfo>();
        sOfferID& offer = preview->OfferIDs.add();
        offer.Type = 1;
        offer.ID = Qv::String(Qv::PureString(TableSKU(contextId).c_str()));
        Qv::SharedPointer<cTableInfoBase> entry(new cTableInfoBase(contextId));
        entry->preview = preview.get();
        entry->owned = owned;
        entry->state = cTableInfoBase::kInstalled;
        gTableInfoHolder.entries.add(entry);
        m_Previews.push_back(std::move(preview));
        return *entry;
    }

private:
    Qv::DynamicArray<Qv::SharedPointer<cTableInfoBase>> m_Saved;
    std::vector<std::unique_ptr<cPreviewTableInfo>> m_Previews;
};

// A bundle of the tables with the SKUs, on offer while the parameter
// "BundleTestOn" is set (the fixture keeps one set).
inline Qv::SharedPointer<cBundleDefinition> Bundle(const std::string& id, const std::vector<int>& tables,
                                                   const std::vector<std::string>& skus, bool offered = true)
{
    Qv::SharedPointer<cBundleDefinition> bundle(new cBundleDefinition());
    bundle->ID = Qv::String(Qv::PureString(id.c_str()));
    bundle->Public = Qv::String(Qv::PureString(offered ? "BundleTestOn" : ""));
    for (int table : tables)
        bundle->Tables.add(table);
    for (const std::string& sku : skus) {
        auto* definition = new cBundleSKUDefinition();
        definition->SKU = Qv::String(Qv::PureString(sku.c_str()));
        bundle->SKUs.add(definition);
    }
    return bundle;
}

// The remote data's bundle list for a test, put back afterwards; the
// parameter that puts the test's bundles on offer.
class Offer {
public:
    Offer() : m_On(Qv::PureString("BundleTestOn"), 9150, PlatformLib::GameServerParameterBase::kNoDim, true)
    {
        m_Saved = VOZHandler::Get().m_Bundles;
    }
    ~Offer() { VOZHandler::Get().m_Bundles = m_Saved; }
    Offer(const Offer&) = delete;
    Offer& operator=(const Offer&) = delete;

    void Set(const std::vector<Qv::SharedPointer<cBundleDefinition>>& bundles)
    {
        VOZHandler::Get().m_Bundles.removeAll();
        for (const auto& bundle : bundles)
            VOZHandler::Get().m_Bundles.add(bundle);
    }

private:
    PlatformLib::GameServerBoolParameter m_On;
    Qv::DynamicArray<Qv::SharedPointer<cBundleDefinition>> m_Saved;
};

} // namespace bundlekit

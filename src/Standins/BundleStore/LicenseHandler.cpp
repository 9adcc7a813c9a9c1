#include "Standins/BundleStore/LicenseHandler.h"

#include "GUI/GUI.h"
#include "base/format.h"
#include "bundle_definition.h"

cZoruzozLicenseHandler::sSKUInfo cZoruzozLicenseHandler::GetSKUInfo(const Qv::PureString& productId) const
{
    for (const sEntry& entry : m_Entries)
        if (entry.m_Id == productId)
            return entry.m_Info;
    return sSKUInfo();
}

void cZoruzozLicenseHandler::SetSKUInfo(const Qv::PureString& productId, const sSKUInfo& info)
{
    sEntry* found = nullptr;
    for (sEntry& entry : m_Entries)
        if (entry.m_Id == productId)
            found = &entry;
    if (!found) {
        found = &m_Entries.add();
        found->m_Id = Qv::String(productId);
    }
    found->m_Info = info;
    if (found->m_Info.m_PricePattern.length() > PatternCapacity)
        found->m_Info.m_PricePattern.set(info.m_PricePattern.units(), PatternCapacity);
    // The id is copied: a handler may change the catalogue.
    const Qv::String id(productId);
    m_SKUInfoUpdated.Trigger(id, found->m_Info.m_Flags);
}

int cMobileBuyBundleProcess::s_Started = 0;

cMobileBuyBundleProcess::cMobileBuyBundleProcess(const Qv::SharedPointer<cBundleDefinition>& bundle)
    : PlatformLib::Process(Qv::PureString("cMobileBuyBundleProcess"), false), m_Bundle(bundle)
{
    ++s_Started;
    Start();
}

cMobileBuyBundleProcess::~cMobileBuyBundleProcess() = default;

bool cMobileBuyBundleProcess::OnWork(double)
{
    const Qv::String id = m_Bundle ? m_Bundle->ID : Qv::String();
    GUI::log_gui.log_(Qv::LogWarning, "store: no store on this platform, bundle \"%n\" not bought", id);
    SetError(ErrorNoStore);
    return true;
}

PlatformLib::Event<void(int)>& TableOwnershipChangedEvent()
{
    static PlatformLib::Event<void(int)> event;
    return event;
}

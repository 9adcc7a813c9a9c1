/*
 * Runs a bundle purchase that ends with ErrorNoStore, and holds the event for table ownership
 * changes.
 */
#include "Standins/BundleStore/LicenseHandler.h"

#include "GUI/GUI.h"
#include "base/format.h"
#include "bundle_definition.h"

int cMobileBuyBundleProcess::s_Started = 0;

cMobileBuyBundleProcess::cMobileBuyBundleProcess(const Qv::SharedPointer<cBundleDefinition>& bundle)
    : PlatformLib::Process(Qv::PureString("cMobileBuyBundleProcess"), false), m_Bundle(bundle)
{
    ++s_Started;
    // Started last, after m_Bundle is set and the purchase is counted.
    Start();
}

cMobileBuyBundleProcess::~cMobileBuyBundleProcess() = default;

bool cMobileBuyBundleProcess::OnWork(double)
{
    // A null bundle is logged with an empty id.
    const Qv::String id = m_Bundle ? m_Bundle->ID : Qv::String();
    GUI::log_gui.log_(Qv::LogWarning, "store: no store on this platform, bundle \"%n\" not bought", id);
    SetError(ErrorNoStore);
    return true;
}

PlatformLib::Event<void(int)>& TableOwnershipChangedEvent()
{
    // Built on the first call, so it exists even for code that subscribes during static
    // initialisation.
    static PlatformLib::Event<void(int)> event;
    return event;
}

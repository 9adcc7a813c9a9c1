/*
 * Starts a bundle purchase by wrapping the flow that the store's factory makes, and holds the
 * event for changes of table ownership.
 */
#include "TOV_GUI/Layers/BundlePurchase.h"

#include "GUI/GUI.h"
#include "base/format.h"
#include "bundle_definition.h"

int cMobileBuyBundleProcess::s_Started = 0;

namespace {
cMobileBuyBundleProcess::Factory s_BundleFactory = nullptr;
}

void cMobileBuyBundleProcess::SetFactory(Factory factory)
{
    s_BundleFactory = factory;
}

// The factory is asked once, before Start, so installing another one later doesn't affect this
// purchase.
cMobileBuyBundleProcess::cMobileBuyBundleProcess(const Qv::SharedPointer<cBundleDefinition>& bundle)
    : cStoreFlowProcess(Qv::PureString("cMobileBuyBundleProcess"), false), m_Bundle(bundle)
{
    ++s_Started;
    if (s_BundleFactory)
        m_Flow = s_BundleFactory(bundle);
    Start();
}

cMobileBuyBundleProcess::~cMobileBuyBundleProcess() = default;

bool cMobileBuyBundleProcess::OnWorkWithoutStore()
{
    const Qv::String id = m_Bundle ? m_Bundle->ID : Qv::String();
    GUI::log_gui.log_(Qv::LogWarning, "store: no store on this platform, bundle \"%n\" not bought", id);
    SetError(ErrorNoStore);
    return true;
}

// Created on the first call, so it can be used during static initialisation.
PlatformLib::Event<void(int)>& TableOwnershipChangedEvent()
{
    static PlatformLib::Event<void(int)> event;
    return event;
}

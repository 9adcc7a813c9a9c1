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

cMobileBuyBundleProcess::cMobileBuyBundleProcess(const Qv::SharedPointer<cBundleDefinition>& bundle)
    : PlatformLib::Process(Qv::PureString("cMobileBuyBundleProcess"), false), m_Bundle(bundle)
{
    ++s_Started;
    if (s_BundleFactory)
        m_Purchase = s_BundleFactory(bundle);
    Start();
}

cMobileBuyBundleProcess::~cMobileBuyBundleProcess() = default;

bool cMobileBuyBundleProcess::OnWork(double)
{
    if (m_Purchase) {
        if (!m_Waited && !m_Purchase->IsEnded()) {
            m_Waited = true;
            WaitForProcess(PlatformLib::ProcessReference(m_Purchase.Get()), PlatformLib::eSubProcessFinishTask::None,
                           PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                           PlatformLib::eProcessState::Finished);
            return false;
        }
        if (m_Purchase->HasError())
            SetError(m_Purchase->GetErrorCode());
        return true;
    }
    const Qv::String id = m_Bundle ? m_Bundle->ID : Qv::String();
    GUI::log_gui.log_(Qv::LogWarning, "store: no store on this platform, bundle \"%n\" not bought", id);
    SetError(ErrorNoStore);
    return true;
}

bool cMobileBuyBundleProcess::OnCancel(double)
{
    if (m_Purchase && !m_Purchase->IsEnded())
        m_Purchase->Cancel();
    return true;
}

PlatformLib::Event<void(int)>& TableOwnershipChangedEvent()
{
    static PlatformLib::Event<void(int)> event;
    return event;
}

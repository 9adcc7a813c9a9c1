#include "AdSystem/AdProviderQan.h"

#include "Process/QP/iOSWebViewProcess.h"

namespace {

// Ends the page phase of a provider on the frame after it began, so every
// page the provider is asked for ends in exactly one report. The provider
// cancels it when it goes first, and a cancelled process never works.
class cAdPageEndProcess : public PlatformLib::Process {
public:
    explicit cAdPageEndProcess(cAdProviderQanBase* provider)
        : PlatformLib::Process(Qv::PureString("cAdPageEndProcess"), true), m_Provider(provider)
    {
    }
    bool OnWork(double) override
    {
        if (!IsCanceled() && m_Provider->GetPhase() == cAdProviderQanBase::PhasePage)
            m_Provider->OnFinished(false, cAdProviderQanBase::ActionEnded);
        return true;
    }

private:
    cAdProviderQanBase* m_Provider;
};

} // namespace

RTI_DEFINE_CLASS_WITH(cAdProviderQan, tAdProviderRTIClass)

void cAdProviderQan::InitClass(cClassRTIBase* rti, cAdProviderQan* p) { rti->AddParent<cAdProviderBase>(p); }

cAdProviderQan::~cAdProviderQan()
{
    // The web view calls back into this provider when it closes: cancelled,
    // it never does.
    PlatformLib::CancelProcess(m_WebView);
    PlatformLib::CancelProcess(m_PageEnd);
}

void cAdProviderQan::ShowVideo(const Qv::PureString&)
{
    // The web view takes its video and page from its own settings.
    PlatformLib::CancelProcess(m_WebView);
    m_WebView = new ciOSWebViewProcess(
        ciOSWebViewProcess::ClosedHandler::create<cAdProviderQan, &cAdProviderQan::OnAdFinished>(this));
}

void cAdProviderQan::ShowHtml(const Qv::PureString&)
{
    PlatformLib::CancelProcess(m_PageEnd);
    m_PageEnd = new cAdPageEndProcess(this);
}

void cAdProviderQan::PingUrl(const Qv::PureString&) {}

void cAdProviderQan::OnAdFinished()
{
    m_WebView = nullptr;
    OnFinished(false, ActionEnded);
}

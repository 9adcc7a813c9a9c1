#pragma once
// The platform side of the program's own provider: the video and the page
// show together in the web-view process, which reports once when the player
// closes it. No page can show on its own here, so a page phase ends on the
// next frame; pings are not sent.
#include "AdSystem/AdProviderBase.h"
#include "Process/PlatformLib/Process.h"

class cAdProviderQan : public cAdProviderQanBase {
    RTI_DECLARE_CLASS_WITH(cAdProviderQan, tAdProviderRTIClass)
public:
    cAdProviderQan() = default;
    ~cAdProviderQan() override;

    void OnStartUp() override {}
    void ShowVideo(const Qv::PureString& address) override;
    void ShowHtml(const Qv::PureString& address) override;
    void PingUrl(const Qv::PureString& address) override;

    // The web-view process's report that it has closed.
    void OnAdFinished();

    PlatformLib::Process* GetWebView() const { return m_WebView.Get(); }

private:
    PlatformLib::PPtr<PlatformLib::Process> m_WebView;
    PlatformLib::PPtr<PlatformLib::Process> m_PageEnd;
};

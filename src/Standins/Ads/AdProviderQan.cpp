/*
 * Opens the advertisement's web view process and counts each closing it reports back to
 * OnAdFinished.
 */
#include "Standins/Ads/AdProviderQan.h"

#include "Process/QP/iOSWebViewProcess.h"

void cAdProviderQan::ShowVideo(const Qv::PureString&)
{
    new ciOSWebViewProcess(ciOSWebViewProcess::ClosedHandler::create<cAdProviderQan, &cAdProviderQan::OnAdFinished>(this));
}

void cAdProviderQan::OnAdFinished()
{
    ++m_FinishedCount;
}

/*
 * Repeats a connection probe in three steps: open a channel, judge it once its start-up wait is
 * over, then idle until the next round. The steps share m_Channel, which is set only between the
 * first two, and publish the result in m_Online.
 */
#include "Process/TOVInternetCheckProcess.h"

#include "Process/QanGameServer/AccountSettings.h"
#include "app_delegate.h"

namespace {

enum CheckStep { StepStart = 0, StepEvaluate = 1, StepWait = 2 };

// The delegate reads the network's kind when told of a working connection
// (kind 1); kind 0 means none.
void TellDelegate(bool online)
{
    tovAppDelegate::Get().SetNetworkType(online ? 1 : 0);
}

} // namespace

cTOVInternetCheckProcess::cTOVInternetCheckProcess() : PlatformLib::Process(Qv::PureString("InternetCheck"), true) {}

cTOVInternetCheckProcess::~cTOVInternetCheckProcess()
{
    // A probe may still be in progress when the process is destroyed.
    if (m_Channel)
        m_Channel->Stop();
}

PlatformLib::PPtr<PlatformLib::DefaultTCPChannel> cTOVInternetCheckProcess::CreateChannel(const Qv::PureString& address)
{
    return PlatformLib::PPtr<PlatformLib::DefaultTCPChannel>(
        new PlatformLib::DefaultTCPChannel(address, PlatformLib::CT_Normal, PlatformLib::TCPPacket_Raw));
}

bool cTOVInternetCheckProcess::OnWork(double dt)
{
    switch (m_State) {
    case StepStart: {
        const Qv::String& address = AccountSettings::GetProbeAddress();
        if (address.length() == 0) {
            // No probe configured: offline, and nothing is opened.
            m_Online = false;
            // m_State stays at StepStart, so the address is read again on the next update without
            // the five-second pause.
            return false;
        }
        m_Channel = CreateChannel(address);
        WaitForProcessStartup(PlatformLib::ProcessReference(m_Channel.Get()), PlatformLib::eSubProcessFinishTask::None,
                              PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel);
        m_State = StepEvaluate;
        return false;
    }
    case StepEvaluate:
        // A missing channel counts as offline, just like one with a nonzero error code.
        m_Online = m_Channel && m_Channel->GetErrorCode() == 0;
        if (m_Channel) {
            // The connection itself is the whole test, so it is closed at once and the next round
            // opens a new one.
            m_Channel->Stop();
            m_Channel = PlatformLib::PPtr<PlatformLib::DefaultTCPChannel>();
        }
        TellDelegate(m_Online);
        m_State = StepWait;
        return false;
    case StepWait:
        m_Timer += static_cast<float>(dt);
        // The pause is counted from the evaluation, not from the start of the attempt. With dt =
        // 0.5 the tenth update reaches 5.0 and the following one opens the channel.
        if (m_Timer >= CheckInterval) {
            m_Timer = 0.0f;
            m_State = StepStart;
        }
        return false;
    default:
        m_State = StepStart;
        return false;
    }
}

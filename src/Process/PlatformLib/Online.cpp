/*
 * Reads the network type from the platform services at intervals counted by the work step, keeps
 * the last answer, and reports a change to the event's listeners.
 */
#include "Process/PlatformLib/Online.h"

#include "_linux/platformservices.h"

namespace PlatformLib {

Online::Online() : Service("Online", true), m_PollTimer(1.0), m_NetworkType(NetworkType_Unknown) {}

Online::~Online() = default;

bool Online::OnStart(double)
{
    m_PollTimer = 0.0;
    return true;
}

bool Online::OnWork(double dt)
{
    m_PollTimer += dt;
    if (m_PollTimer > 1.0)
        UpdateNetworkType();
    return false;
}

void Online::UpdateNetworkType()
{
    const NetworkType previous = m_NetworkType;
    const NetworkType current = static_cast<NetworkType>(Qv::platformServices().GetNetworkType());
    // Stored before the event fires, so a handler that calls GetNetworkType() already gets the new
    // type.
    m_NetworkType = current;
    m_PollTimer = 0.0;
    if (current != previous)
        m_NetworkTypeEvent.Trigger(previous, current);
}

NetworkType Online::GetNetworkType()
{
    if (m_NetworkType == NetworkType_Unknown)
        UpdateNetworkType();
    return m_NetworkType;
}

} // namespace PlatformLib

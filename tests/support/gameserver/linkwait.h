#pragma once
// The pace of the fake clock while a game-server link (the facade's unless
// told otherwise) waits on the local server: its TCP channel connecting, or a message sent and nothing received
// since. For the first GraceSeconds of such a wait a step's fake time is no
// more than the real time since the step before, so the link's time limits
// on the fake clock hold however slow the machine is, while a server told to
// stay silent still times out soon after.
#include <algorithm>
#include <chrono>

#include "Process/PlatformLib/Net/GameServer.h"
#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/Net/TCPChannel.h"
#include "Process/PlatformLib/Time.h"

namespace zztest {

class LinkWaitPace {
public:
    static constexpr double GraceSeconds = 5.0;

    // Paces the waits of this connection; null: the facade's.
    explicit LinkWaitPace(const PlatformLib::GameServerConnection* link = nullptr) : m_Link(link) {}

    // The fake time for the next step that would be dt.
    double Next(double dt)
    {
        const auto now = std::chrono::steady_clock::now();
        const double real = std::chrono::duration<double>(now - m_LastStep).count();
        m_LastStep = now;
        const double waited = Waited();
        if (waited >= 0.0 && waited < GraceSeconds)
            return std::min(dt, std::max(real, 1e-4));
        return dt;
    }

private:
    const PlatformLib::GameServerConnection* Link() const
    {
        if (m_Link)
            return m_Link;
        PlatformLib::GameServer* facade = PlatformLib::GameServer::GetIfCreated();
        return facade ? facade->GetConnection() : nullptr;
    }

    // How long (fake seconds) the link has waited, since the first message
    // that is still unanswered (a keep-alive after it does not start the
    // wait anew); -1 when it waits for nothing.
    double Waited()
    {
        const PlatformLib::GameServerConnection* c = Link();
        const PlatformLib::TCPChannelBase* channel = c ? c->GetTCPChannel().Get() : nullptr;
        const bool unanswered = channel && channel->GetState() == PlatformLib::eProcessState::Work &&
                                c->GetSendTime() > c->GetReceiveTime();
        if (!unanswered)
            m_WaitSince = -1.0;
        else if (m_WaitSince < c->GetReceiveTime())
            m_WaitSince = c->GetSendTime();
        if (channel && channel->GetState() == PlatformLib::eProcessState::Start)
            return channel->GetTimeInState();
        return unanswered ? PlatformLib::Time::GetTime() - m_WaitSince : -1.0;
    }

    const PlatformLib::GameServerConnection* m_Link;
    std::chrono::steady_clock::time_point m_LastStep = std::chrono::steady_clock::now();
    double m_WaitSince = -1.0;
};

} // namespace zztest

#pragma once
// Whether the internet can be reached: one long-running process opens a plain
// TCP connection to the probe address every five seconds and records whether
// it could be made. Readers never wait; they read the last answer. Every
// answer also goes to the application delegate, which records the kind of
// network in use.
#include "Process/PlatformLib/Net/TCPChannel.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/Singleton.h"

class cTOVInternetCheckProcess : public PlatformLib::Singleton<cTOVInternetCheckProcess>,
                                 public PlatformLib::Process {
public:
    static constexpr double CheckInterval = 5.0;

    cTOVInternetCheckProcess();
    ~cTOVInternetCheckProcess() override;

    bool IsOnline() const { return m_Online; }

protected:
    bool OnWork(double dt) override;

    // The channel of one attempt (tests give one with their own resolver).
    virtual PlatformLib::PPtr<PlatformLib::DefaultTCPChannel> CreateChannel(const Qv::PureString& address);

public:
    int m_State = 0;
    PlatformLib::PPtr<PlatformLib::DefaultTCPChannel> m_Channel;
    bool m_Online = false;
    float m_Timer = 0.0f;
};

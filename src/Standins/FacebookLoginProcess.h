#pragma once
// The stand-in social login as a process: it ends as the session's login
// script says at the time of its first step (see cFacebookHandler): with an
// error, logged in, cancelled, or not yet (it then looks again each step).
#include "Process/PlatformLib/Process.h"

class cFacebookLoginProcess : public PlatformLib::Process {
public:
    explicit cFacebookLoginProcess(bool silent);
    ~cFacebookLoginProcess() override;

    bool OnWork(double dt) override;

    bool IsSilent() const { return m_Silent; }

private:
    bool m_Silent;
};

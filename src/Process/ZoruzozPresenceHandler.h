#pragma once
// The player's status text for friends ("RP_TABLE" and the like). This
// platform has no presence service: the process finishes at its first
// update and a text set goes nowhere. The applet creates it once at start
// and keeps it.
#include "Process/PlatformLib/Process.h"
#include "base/purestring.h"

class cZoruzozPresenceHandler : public PlatformLib::Process {
public:
    static PlatformLib::PPtr<cZoruzozPresenceHandler> Create();

    virtual void SetPresence(const Qv::PureString& text);

protected:
    cZoruzozPresenceHandler();

    int m_Reserved = 0;
};

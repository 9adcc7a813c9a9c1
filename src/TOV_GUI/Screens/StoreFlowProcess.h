#pragma once
// A process the screens start that runs the store's own process behind it:
// the store installs a factory that makes it (without a store there is
// none). The process waits for the store's one, takes its error code and
// cancels it when it is cancelled itself.
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"

class cStoreFlowProcess : public PlatformLib::Process {
public:
    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;

protected:
    cStoreFlowProcess(const Qv::PureString& name, bool registerNow);
    // The step's answer without the store's process: it ends.
    virtual bool OnWorkWithoutStore() { return true; }

    // The store's process (null without a store).
    PlatformLib::PPtr<PlatformLib::Process> m_Flow;

private:
    bool m_Waited = false;
};

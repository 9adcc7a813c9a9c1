#pragma once
// Long-lived processes that own themselves and start again after a stop, and
// the list of objects that want to be told at program exit.
#include "Process/PlatformLib/Process.h"
#include "base/dynamicarray.h"

namespace PlatformLib {

// Lists itself with the ShutdownHandler for its whole life.
class Shutdownable {
public:
    Shutdownable();
    virtual ~Shutdownable();
    // What the object does at exit.
    virtual void Shutdown_AtExit() = 0;
};

// The process-wide list of live Shutdownable objects, in construction order.
// Nothing walks it at exit: services and singletons live until the process ends.
class ShutdownHandler {
public:
    static Qv::DynamicArray<Shutdownable*>& Get();
};

// A process that holds a reference on itself and is restartable: after
// Cancel() or Stop() it passes through Stopped and starts again as soon as
// its dependencies work. Only Shutdown() ends it.
class Service : public Process, public Shutdownable {
public:
    Service(const Qv::PureString& name, bool registerNow);
    ~Service() override;

    // Cancelling and stopping end a service the same way.
    bool OnCancel(double dt) override;
    void OnFinished() override;
    // Drops the self-reference: the service goes unless someone else holds it.
    void Shutdown_AtExit() override;

private:
    PPtr<Service> m_Self;
};

} // namespace PlatformLib

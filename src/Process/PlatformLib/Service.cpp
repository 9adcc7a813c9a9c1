#include "Process/PlatformLib/Service.h"

namespace PlatformLib {

Qv::DynamicArray<Shutdownable*>& ShutdownHandler::Get()
{
    static Qv::DynamicArray<Shutdownable*> list;
    return list;
}

Shutdownable::Shutdownable()
{
    ShutdownHandler::Get().add(this);
}

Shutdownable::~Shutdownable()
{
    Qv::DynamicArray<Shutdownable*>& list = ShutdownHandler::Get();
    for (Qv::s32 i = list.getCount() - 1; i >= 0; --i)
        if (list[i] == this)
            list.removeAt(i);
}

Service::Service(const Qv::PureString& name, bool registerNow) : Process(name, registerNow)
{
    m_Self = this;
    SetRestart(true);
}

Service::~Service()
{
    // Normally the count reached zero, so the self-reference is already gone.
    // An owner that destroys the service directly still holds it: one more
    // count keeps dropping it from freeing the object a second time.
    if (m_Self.Get())
        AddRef();
    m_Self = nullptr;
}

bool Service::OnCancel(double dt)
{
    return OnStop(dt);
}

void Service::OnFinished() {}

void Service::Shutdown_AtExit()
{
    PPtr<Service> keep(this);
    m_Self = nullptr;
}

} // namespace PlatformLib

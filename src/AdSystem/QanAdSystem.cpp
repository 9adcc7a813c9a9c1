#include "AdSystem/QanAdSystem.h"

#include "Process/PlatformLib/CallObserver.h"
#include "_linux/AdNetworkLibraries.h"

namespace {
cQanAdSystem* s_InstalledAdPresentation = nullptr;
}

cQanAdSystem& cQanAdSystem::Get()
{
    static cQanAdSystem system;
    return s_InstalledAdPresentation ? *s_InstalledAdPresentation : system;
}

void cQanAdSystem::Install(cQanAdSystem* system) { s_InstalledAdPresentation = system; }

void cQanAdSystem::Init(UIWindow*, UIViewController*)
{
    PlatformLib::ReportCall("cQanAdSystem::Init");
}

cQanAdSystemImpl* cQanAdSystemImpl::Install()
{
    cQanAdSystemImpl* holder = Get();
    cQanAdSystem::Install(holder);
    return holder;
}

cQanAdSystemImpl::~cQanAdSystemImpl()
{
    if (&cQanAdSystem::Get() == this)
        cQanAdSystem::Install(nullptr);
}

void cQanAdSystemImpl::Init(UIWindow* window, UIViewController* rootViewController)
{
    m_Window = window;
    m_RootViewController = rootViewController;
    // The advertising libraries start with the window. Here that is where a
    // run without any network scenario says so, once, whether or not a
    // configuration ever asks for a provider.
    AdNetworkLibraries::cEngine::Get().NoteUse();
}

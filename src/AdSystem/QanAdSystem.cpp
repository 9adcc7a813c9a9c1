#include "AdSystem/QanAdSystem.h"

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
}

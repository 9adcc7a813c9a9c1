#include "CFrond/Common/Memory/Shutdownable.h"

#include "base/mutex.h"

namespace {

// Never destroyed: objects released late in the exit sequence still lock it.
Qv::Mutex& shutdownListMutex()
{
    static Qv::Mutex* mutex = new Qv::Mutex();
    return *mutex;
}

// The list lives on the heap and is released by the holder at exit; objects
// destroyed after that find no list and have nothing to remove.
Qv::DynamicArray<Shutdownable*>* g_ShutdownList = nullptr;

struct ShutdownListHolder {
    ~ShutdownListHolder()
    {
        Qv::MutexLock lock(shutdownListMutex());
        delete g_ShutdownList;
        g_ShutdownList = nullptr;
    }
};
ShutdownListHolder g_ShutdownListHolder;

} // namespace

Shutdownable::Shutdownable()
{
    ShutdownHandler::Add(this);
}

Shutdownable::Shutdownable(const Shutdownable&)
{
    ShutdownHandler::Add(this);
}

Shutdownable::~Shutdownable()
{
    ShutdownHandler::Remove(this);
}

Qv::DynamicArray<Shutdownable*>& ShutdownHandler::Get()
{
    Qv::MutexLock lock(shutdownListMutex());
    if (!g_ShutdownList)
        g_ShutdownList = new Qv::DynamicArray<Shutdownable*>();
    return *g_ShutdownList;
}

void ShutdownHandler::Add(Shutdownable* object)
{
    Qv::MutexLock lock(shutdownListMutex());
    Get().add(object);
}

void ShutdownHandler::Remove(Shutdownable* object)
{
    Qv::MutexLock lock(shutdownListMutex());
    if (!g_ShutdownList)
        return;
    for (Qv::s32 i = g_ShutdownList->getCount() - 1; i >= 0; --i) {
        if ((*g_ShutdownList)[i] == object)
            g_ShutdownList->removeAt(i);
    }
}

bool ShutdownHandler::Contains(const Shutdownable* object)
{
    Qv::MutexLock lock(shutdownListMutex());
    if (!g_ShutdownList)
        return false;
    for (Shutdownable* entry : *g_ShutdownList) {
        if (entry == object)
            return true;
    }
    return false;
}

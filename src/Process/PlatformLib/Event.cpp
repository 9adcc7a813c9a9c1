#include "Process/PlatformLib/Event.h"

namespace PlatformLib {

EventHandlerBase::~EventHandlerBase() = default;

EventBase::~EventBase() = default;

EventSourceBase::EventSourceBase() = default;

EventSourceBase::~EventSourceBase() = default;

void EventSourceBase::RegisterEventHandler(void* handler)
{
    UnregisterEventHandler(handler);
    m_Handlers.add(handler);
}

void EventSourceBase::UnregisterEventHandler(void* handler)
{
    for (Qv::s32 i = m_Handlers.getCount() - 1; i >= 0; --i)
        if (m_Handlers[i] == handler)
            m_Handlers.removeAt(i);
    // Every firing in progress on this thread (this source's and the ones it
    // is nested in) skips the handler from now on.
    Qv::DynamicArray<void*>& stack = GetStackData();
    for (Qv::s32 i = 0; i < stack.getCount(); ++i)
        if (stack[i] == handler)
            stack[i] = nullptr;
}

void EventSourceBase::DeleteOwnedHandlers()
{
    PPtr<EventSourceBase> keep(this);
    Qv::s32 i = m_Handlers.getCount() - 1;
    while (i >= 0) {
        if (i >= m_Handlers.getCount()) {
            i = m_Handlers.getCount() - 1;
            continue;
        }
        EventHandlerBase* handler = ToBase(m_Handlers[i]);
        // The handler's destructor takes it out of the list.
        if (handler->IsOwnedByEvent())
            delete handler;
        --i;
    }
}

Qv::DynamicArray<void*>& EventSourceBase::GetStackData()
{
    thread_local Qv::DynamicArray<void*> stack;
    return stack;
}

} // namespace PlatformLib

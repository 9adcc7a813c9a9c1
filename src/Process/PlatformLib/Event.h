#pragma once
// Multicast events over delegates.
//
//   Event<Sig>         owned by the object that fires; holds the source.
//   EventSource<Sig>   the counted, pooled list of handlers that the event and
//                      every registered handler share, so either side may go
//                      first.
//   EventHandler<Sig>  owned by a subscriber; holds the delegate to call and
//                      unregisters itself when destroyed.
//
//   class Player {
//       PlatformLib::EventHandler<void(int)> m_OnScore;
//       void OnScore(int points);
//   public:
//       explicit Player(Table& t)
//       {
//           m_OnScore.Register(t.m_ScoreEvent,
//                              Qv::Delegate<void(int)>::create<&Player::OnScore>(this));
//       }
//   };
//
// A firing calls a snapshot of the handlers taken when it starts, kept on the
// calling thread's trigger stack. Handlers may register, unregister or delete
// handlers and fire events (this one too) meanwhile: a handler unregistered
// on the firing thread is removed from every snapshot of that thread and is
// not called afterwards; one registered meanwhile is first called by the next
// firing. Registration, unregistration and firing of one source belong to one
// thread at a time; the handler list itself has no lock.
#include <utility>

#include "CFrond/Common/Memory/ObjectPool.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/delegate.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

namespace PlatformLib {

template<class Sig>
class Event;
template<class Sig>
class EventHandler;
template<class Sig>
class EventSource;

// The part of every handler that does not depend on the signature. Handler
// lists hold handlers as untyped pointers to this base.
class EventHandlerBase {
public:
    virtual ~EventHandlerBase();
    EventHandlerBase(const EventHandlerBase&) = delete;
    EventHandlerBase& operator=(const EventHandlerBase&) = delete;

    // True for the handlers that an event made for a registration by
    // delegate; only those are deleted by the event.
    bool IsOwnedByEvent() const { return m_OwnedByEvent; }

protected:
    EventHandlerBase() = default;

private:
    template<class Sig>
    friend class Event;
    bool m_OwnedByEvent = false;
};

class EventSourceBase : public PooledObject<EventSourceBase>, public virtual ReferenceCountedObject {
public:
    EventSourceBase();
    ~EventSourceBase() override;
    EventSourceBase(const EventSourceBase&) = delete;
    EventSourceBase& operator=(const EventSourceBase&) = delete;

    // Appends the handler after removing any earlier entry of it, so a
    // handler is listed once and a re-registered one moves to the end.
    virtual void RegisterEventHandler(void* handler);
    // Removes every entry of the handler and clears it from the calling
    // thread's trigger stack, so no firing in progress on this thread calls it.
    virtual void UnregisterEventHandler(void* handler);
    // Deletes the event-made handlers whose delegate is bound to the object
    // and unregisters the subscribers' own handlers bound to it.
    virtual void UnregisterAndDeleteEventHandlerByObject(void* object) = 0;

    // Deletes every handler the event made for registrations by delegate;
    // nobody else can reach them once the event is gone.
    void DeleteOwnedHandlers();

    Qv::s32 GetHandlerCount() const { return m_Handlers.getCount(); }
    void* GetHandler(Qv::s32 index) const { return m_Handlers[index]; }

    // The calling thread's trigger stack. It lives in thread-local storage,
    // so it never moves while another thread fires.
    static Qv::DynamicArray<void*>& GetStackData();

protected:
    static EventHandlerBase* ToBase(void* entry) { return static_cast<EventHandlerBase*>(entry); }
    static void* ToEntry(EventHandlerBase* handler) { return static_cast<void*>(handler); }

    // Handlers in registration order, not owned.
    Qv::DynamicArray<void*> m_Handlers;
};

// The abstract side of an event that handlers register with.
class EventBase {
public:
    virtual ~EventBase();
    // A new reference to the event's source.
    virtual PPtr<EventSourceBase> GetEventSource() = 0;
    virtual void RegisterEventHandler(EventHandlerBase* handler) = 0;
    virtual void UnregisterEventHandler(EventHandlerBase* handler) = 0;

protected:
    EventBase() = default;
};

template<class... A>
class EventSource<void(A...)> : public EventSourceBase {
public:
    using Handler = EventHandler<void(A...)>;
    using DelegateType = Qv::Delegate<void(A...)>;

    EventSource() = default;

    // Calls a snapshot of the handlers in list order (see the top of the file).
    void Trigger(A... args)
    {
        if (m_Handlers.isEmpty())
            return;
        // A handler may drop the last other reference to this source.
        PPtr<EventSourceBase> keep(this);
        Qv::DynamicArray<void*>& stack = GetStackData();
        const Qv::s32 base = stack.getCount();
        const Qv::s32 count = m_Handlers.getCount();
        stack.addArray(m_Handlers.getItems(), count);
        for (Qv::s32 i = base; i < base + count; ++i) {
            void* entry = stack[i];
            if (!entry)
                continue;
            // A copy: the handler may be deleted by its own call.
            const DelegateType delegate = static_cast<Handler*>(ToBase(entry))->GetDelegate();
            if (!delegate.getObject())
                continue;
            delegate(args...);
        }
        stack.chop(base);
    }

    void UnregisterAndDeleteEventHandlerByObject(void* object) override
    {
        PPtr<EventSourceBase> keep(this);
        Qv::s32 i = m_Handlers.getCount() - 1;
        while (i >= 0) {
            if (i >= m_Handlers.getCount()) {
                i = m_Handlers.getCount() - 1;
                continue;
            }
            Handler* handler = static_cast<Handler*>(ToBase(m_Handlers[i]));
            if (handler->GetDelegate().getObject() == object) {
                // Either way the handler leaves the list.
                if (handler->IsOwnedByEvent())
                    delete handler;
                else
                    handler->Unregister();
            }
            --i;
        }
    }
};

template<class... A>
class EventHandler<void(A...)> : public EventHandlerBase {
public:
    using DelegateType = Qv::Delegate<void(A...)>;

    EventHandler() = default;
    EventHandler(Event<void(A...)>& event, const DelegateType& delegate) { Register(event, delegate); }
    ~EventHandler() override { Unregister(); }

    // Leaves any previous source, then registers with the event's source to
    // call the delegate. The event's hooks are not told.
    void Register(Event<void(A...)>& event, const DelegateType& delegate)
    {
        Unregister();
        m_Delegate = delegate;
        Attach(event.GetEventSource());
    }

    // Leaves the source, when registered, and drops the reference to it.
    void Unregister()
    {
        if (!m_Source)
            return;
        PPtr<EventSourceBase> source(std::move(m_Source));
        source->UnregisterEventHandler(ToEntry());
    }

    bool IsRegistered() const { return m_Source.Get() != nullptr; }
    const DelegateType& GetDelegate() const { return m_Delegate; }
    const PPtr<EventSourceBase>& GetSource() const { return m_Source; }

private:
    friend class Event<void(A...)>;

    void* ToEntry() { return static_cast<void*>(static_cast<EventHandlerBase*>(this)); }

    void Attach(const PPtr<EventSourceBase>& source)
    {
        Unregister();
        m_Source = source;
        if (m_Source)
            m_Source->RegisterEventHandler(ToEntry());
    }

    PPtr<EventSourceBase> m_Source;
    DelegateType m_Delegate;
};

template<class... A>
class Event<void(A...)> : public EventBase {
public:
    using Source = EventSource<void(A...)>;
    using Handler = EventHandler<void(A...)>;
    using DelegateType = Qv::Delegate<void(A...)>;
    // Told of every delegate registered through the event.
    using AddedHook = Qv::Delegate<void(DelegateType)>;
    // Told of every object unregistered through the event.
    using RemovedHook = Qv::Delegate<void(void*)>;

    Event() : m_Source(new Source())
    {
        static_assert(sizeof(Source) == sizeof(EventSourceBase), "event sources share one pool");
    }
    // Handlers still registered keep the source; the handlers made for
    // registrations by delegate go with the event.
    ~Event() override
    {
        PPtr<Source> source(std::move(m_Source));
        source->DeleteOwnedHandlers();
    }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    PPtr<EventSourceBase> GetEventSource() override { return PPtr<EventSourceBase>(m_Source.Get()); }
    Source* GetSource() const { return m_Source.Get(); }

    void Trigger(A... args) { m_Source->Trigger(args...); }
    void operator()(A... args) { m_Source->Trigger(args...); }

    // Registers the handler (with its current delegate) with this event's
    // source, then tells the added hook.
    void RegisterEventHandler(EventHandlerBase* handler) override
    {
        Handler* typed = static_cast<Handler*>(handler);
        typed->Attach(GetEventSource());
        if (m_AddedHook)
            m_AddedHook(typed->GetDelegate());
    }
    // Unregisters the handler, then tells the removed hook the object its
    // delegate is bound to.
    void UnregisterEventHandler(EventHandlerBase* handler) override
    {
        Handler* typed = static_cast<Handler*>(handler);
        if (typed->GetSource().Get() == static_cast<EventSourceBase*>(m_Source.Get()))
            typed->Unregister();
        else
            m_Source->UnregisterEventHandler(static_cast<void*>(handler));
        if (m_RemovedHook)
            m_RemovedHook(typed->GetDelegate().getObject());
    }

    // Registers a delegate through a handler that the event owns; it is
    // deleted by UnregisterEventHandler(object) or with the event.
    void RegisterEventHandler(const DelegateType& delegate)
    {
        Handler* handler = new Handler(*this, delegate);
        handler->m_OwnedByEvent = true;
        m_Source->RegisterEventHandler(handler->ToEntry());
        if (m_AddedHook)
            m_AddedHook(delegate);
    }
    // Ends every registration whose delegate is bound to the object, then
    // tells the removed hook once.
    void UnregisterEventHandler(void* object)
    {
        m_Source->UnregisterAndDeleteEventHandlerByObject(object);
        if (m_RemovedHook)
            m_RemovedHook(object);
    }

    void SetAddedHook(const AddedHook& hook) { m_AddedHook = hook; }
    void SetRemovedHook(const RemovedHook& hook) { m_RemovedHook = hook; }

private:
    PPtr<Source> m_Source;
    AddedHook m_AddedHook;
    RemovedHook m_RemovedHook;
};

} // namespace PlatformLib

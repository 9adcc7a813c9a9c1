#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Process/PlatformLib/Event.h"

using PlatformLib::Event;
using PlatformLib::EventHandler;
using PlatformLib::EventSourceBase;

namespace {

using IntEvent = Event<void(int)>;
using IntHandler = EventHandler<void(int)>;
using IntDelegate = Qv::Delegate<void(int)>;

// A subscriber with one handler whose behaviour during a call is set by the
// test; every call is written to a shared log as "<name>@<argument>".
struct EventTestSubscriber {
    EventTestSubscriber(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}

    void OnValue(int value)
    {
        log->push_back(name + "@" + std::to_string(value));
        if (action)
            action(value);
    }
    IntDelegate Delegate() { return IntDelegate::create<&EventTestSubscriber::OnValue>(this); }
    void Subscribe(IntEvent& event) { handler.Register(event, Delegate()); }

    std::string name;
    std::vector<std::string>* log;
    std::function<void(int)> action;
    IntHandler handler;
};

int EventTestPoolCount()
{
    return EventSourceBase::GetObjectPool().GetCount();
}

TEST(PlatformEvent, UnregisterDuringFiringAndNestedFiring)
{
    // The first handler unregisters the second, which is then not called;
    // the third fires the same event nested, where every remaining handler
    // runs; then the outer firing ends.
    std::vector<std::string> log;
    IntEvent event;
    EventTestSubscriber first("first", &log), second("second", &log), third("third", &log);
    first.Subscribe(event);
    second.Subscribe(event);
    third.Subscribe(event);
    first.action = [&](int) { second.handler.Unregister(); };
    third.action = [&](int value) {
        if (value == 0)
            event.Trigger(1);
    };
    event.Trigger(0);
    EXPECT_EQ(log, (std::vector<std::string>{"first@0", "third@0", "first@1", "third@1"}));
    EXPECT_FALSE(second.handler.IsRegistered());
    EXPECT_EQ(event.GetSource()->GetHandlerCount(), 2);
}

TEST(PlatformEvent, UnregisterInNestedFiringReachesTheOuterSnapshot)
{
    std::vector<std::string> log;
    IntEvent event;
    EventTestSubscriber a("a", &log), b("b", &log), c("c", &log);
    a.Subscribe(event);
    b.Subscribe(event);
    c.Subscribe(event);
    a.action = [&](int value) {
        if (value == 0)
            event.Trigger(1);
    };
    b.action = [&](int value) {
        if (value == 1)
            c.handler.Unregister();
    };
    event.Trigger(0);
    // c is skipped in the inner firing and in the outer one it was nested in.
    EXPECT_EQ(log, (std::vector<std::string>{"a@0", "a@1", "b@1", "b@0"}));
}

TEST(PlatformEvent, HandlersChangingTheListWhileItFires)
{
    std::vector<std::string> log;
    IntEvent event;
    EventTestSubscriber a("a", &log), b("b", &log), late("late", &log);
    a.Subscribe(event);
    b.Subscribe(event);
    // a unregisters itself and registers a newcomer: the newcomer waits for
    // the next firing, b is still called.
    a.action = [&](int) {
        a.handler.Unregister();
        late.Subscribe(event);
    };
    event.Trigger(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a@1", "b@1"}));
    log.clear();
    event.Trigger(2);
    EXPECT_EQ(log, (std::vector<std::string>{"b@2", "late@2"}));

    // Registering again moves a handler to the end and never lists it twice.
    log.clear();
    b.Subscribe(event);
    b.Subscribe(event);
    EXPECT_EQ(event.GetSource()->GetHandlerCount(), 2);
    event.Trigger(3);
    EXPECT_EQ(log, (std::vector<std::string>{"late@3", "b@3"}));

    // A handler deleted by an earlier handler's call is not called.
    log.clear();
    auto* doomed = new EventTestSubscriber("doomed", &log);
    doomed->Subscribe(event);
    late.action = [&](int) {
        delete doomed;
        doomed = nullptr;
    };
    event.Trigger(4);
    EXPECT_EQ(log, (std::vector<std::string>{"late@4", "b@4"}));
}

TEST(PlatformEvent, EitherSideMayGoFirst)
{
    const int before = EventTestPoolCount();
    std::vector<std::string> log;
    {
        EventTestSubscriber survivor("survivor", &log);
        {
            IntEvent event;
            EXPECT_EQ(EventTestPoolCount(), before + 1);
            survivor.Subscribe(event);
            EXPECT_EQ(event.GetSource()->GetRefCount(), 2);
        }
        // The source lives on for the handler, which can still unregister.
        EXPECT_EQ(EventTestPoolCount(), before + 1);
        EXPECT_TRUE(survivor.handler.IsRegistered());
    }
    EXPECT_EQ(EventTestPoolCount(), before);

    {
        IntEvent event;
        {
            EventTestSubscriber gone("gone", &log);
            gone.Subscribe(event);
        }
        EXPECT_EQ(event.GetSource()->GetHandlerCount(), 0);
        event.Trigger(1);
    }
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(EventTestPoolCount(), before);
}

// Records what the event's hooks are told.
struct EventTestHookRecorder {
    void Added(IntDelegate delegate) { added.push_back(delegate.getObject()); }
    void Removed(void* object) { removed.push_back(object); }
    std::vector<void*> added;
    std::vector<void*> removed;
};

TEST(PlatformEvent, DelegateRegistrationsAndHooks)
{
    std::vector<std::string> log;
    EventTestHookRecorder hooks;
    IntEvent event;
    event.SetAddedHook(IntEvent::AddedHook::create<&EventTestHookRecorder::Added>(&hooks));
    event.SetRemovedHook(IntEvent::RemovedHook::create<&EventTestHookRecorder::Removed>(&hooks));

    EventTestSubscriber owner("owner", &log), other("other", &log);
    event.RegisterEventHandler(owner.Delegate());
    event.RegisterEventHandler(owner.Delegate());
    event.RegisterEventHandler(other.Delegate());
    // A handler of the owner's own, registered directly: the hooks are not told.
    owner.Subscribe(event);
    EXPECT_EQ(hooks.added, (std::vector<void*>{&owner, &owner, &other}));
    EXPECT_EQ(event.GetSource()->GetHandlerCount(), 4);

    event.Trigger(1);
    EXPECT_EQ(log.size(), 4u);

    // Everything bound to the owner goes: the event's handlers are deleted,
    // the owner's own member is only unregistered. The hook hears once.
    event.UnregisterEventHandler(static_cast<void*>(&owner));
    EXPECT_EQ(hooks.removed, (std::vector<void*>{&owner}));
    EXPECT_EQ(event.GetSource()->GetHandlerCount(), 1);
    EXPECT_FALSE(owner.handler.IsRegistered());
    log.clear();
    event.Trigger(2);
    EXPECT_EQ(log, (std::vector<std::string>{"other@2"}));

    // Unregistering a handler through the event tells the removed hook its
    // object; registering one through the event tells the added hook.
    EventTestSubscriber third("third", &log);
    third.handler.Register(event, third.Delegate());
    event.UnregisterEventHandler(&third.handler);
    EXPECT_FALSE(third.handler.IsRegistered());
    EXPECT_EQ(hooks.removed.back(), &third);
    event.RegisterEventHandler(&third.handler);
    EXPECT_TRUE(third.handler.IsRegistered());
    EXPECT_EQ(hooks.added.back(), &third);
    // The remaining handler made for a delegate goes with the event (the
    // leak check of the test run would report it otherwise).
}

TEST(PlatformEvent, ReferenceArgumentsAndTwoArguments)
{
    struct Pair {
        void On(const bool& a, const bool& b) { seen.push_back(std::make_pair(a, b)); }
        std::vector<std::pair<bool, bool>> seen;
    } pair;
    Event<void(const bool&, const bool&)> event;
    EventHandler<void(const bool&, const bool&)> handler(
        event, Qv::Delegate<void(const bool&, const bool&)>::create<&Pair::On>(&pair));
    const bool t = true, f = false;
    event(t, f);
    event.Trigger(f, t);
    EXPECT_EQ(pair.seen, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));
}

TEST(PlatformEvent, EachThreadFiresOnItsOwnStack)
{
    // A firing held open on one thread while another thread starts using
    // events (and grows its own stack) still finishes its snapshot.
    std::atomic<bool> outerWaiting(false), otherDone(false);
    std::atomic<int> outerCalls(0);
    std::vector<std::string> unusedLog;

    std::thread outer([&] {
        IntEvent event;
        struct Waiter {
            std::atomic<bool>* waiting;
            std::atomic<bool>* done;
            void On(int)
            {
                waiting->store(true);
                while (!done->load())
                    std::this_thread::yield();
            }
        } waiter{&outerWaiting, &otherDone};
        struct Counter {
            std::atomic<int>* calls;
            void On(int) { calls->fetch_add(1); }
        } counter{&outerCalls};
        IntHandler first(event, IntDelegate::create<&Waiter::On>(&waiter));
        std::vector<IntHandler> rest(20);
        for (IntHandler& h : rest)
            h.Register(event, IntDelegate::create<&Counter::On>(&counter));
        event.Trigger(0);
    });

    while (!outerWaiting.load())
        std::this_thread::yield();
    std::thread other([&] {
        for (int n = 0; n < 8; ++n) {
            IntEvent event;
            std::vector<IntHandler> handlers(64);
            struct Nop {
                void On(int) {}
            } nop;
            for (IntHandler& h : handlers)
                h.Register(event, IntDelegate::create<&Nop::On>(&nop));
            event.Trigger(n);
        }
        otherDone.store(true);
    });
    other.join();
    outer.join();
    EXPECT_EQ(outerCalls.load(), 20);
}

} // namespace

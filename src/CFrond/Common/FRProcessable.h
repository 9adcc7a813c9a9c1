#pragma once
// Processables: the logic nodes that act every frame (timers, interpolators,
// sensors, input interfaces, lamp and sound handlers, game-mode resource
// interfaces). While its processing is enabled such a node is a member of the
// engine's processing queue of its type, and the table host runs the queues
// in a fixed order in its logic step (see FREngine::ProcessQueue).
//
// Enabling and disabling may happen at any time, also from inside a member's
// own Process: disabling only clears two flags, and the node leaves its queue
// at the next pass, which removes every dropped member at once and keeps the
// order of the others.
//
// A node class becomes a processable by deriving from FRProcessableTarget<N>
// in place of FRTarget, N being its queue number:
//
//     class Countdown : public FRProcessableTarget<7> {
//         FR_NODE(Countdown, FRProcessableTarget<7>);
//         void Process(float dt) override;
//     };
//
// and declaring the two processing states as saved properties when they are
// to travel with the graph snapshot:
//
//     FR_PROP_NAMED("processEnabled", m_ProcessEnabled, FRBoolPVP, false, 2);
//     FR_PROP_NAMED("originalProcessEnabled", m_OriginalProcessEnabled, FRBoolPVP, false, 2);
#include "CFrond/Common/FRTarget.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

class FREngine;

// The queue number of a processable, 0 to 8.
typedef int FRProcessableType;

enum {
    kFRProcessableTypeCount = 9,
};

// The processing mix-in.
class FRProcessableBase {
public:
    FRProcessableBase() : m_Resetting(false), m_Active(false), m_QueuePosition(-1) {}

    // Returns the node to the enabled state it had when it registered:
    // disabled, then enabled again when the registered state is true. Calls
    // from within (an EnableProcess that resets) do nothing.
    virtual void ResetProcess();
    virtual FREngine* GetEngine() const = 0;
    // The registered state: the processing state the node had when it
    // registered.
    virtual bool& GetOriginalProcessEnabledRef() = 0;
    // The current processing state.
    virtual bool& GetProcessEnabledRef() = 0;
    virtual ~FRProcessableBase();
    virtual FRProcessableType GetProcessableType() const = 0;
    virtual FRTarget* GetProcessableTarget() = 0;
    // Node classes may put conditions of their own around these.
    virtual void EnableProcess();
    virtual void DisableProcess();
    // One frame of the node's work; nothing in the base.
    virtual void Process(float dt);

    // Remembers the current state as the registered one and asks the engine
    // to run SpecPostLoad after every graph load. Called from Initialize.
    void RegisterProcessable();
    // Current state on, joins its queue (unless still a member), active.
    void EnableProcessInternal();
    // Current state off, inactive; the queue drops the node at its next pass.
    void DisableProcessInternal();
    // Puts the node into or out of its queue according to the current state
    // a graph load left it with.
    void SpecPostLoad();

    bool IsProcessActive() const { return m_Active; }
    // The node's index in its queue; -1 when it is in none.
    int GetQueuePosition() const { return m_QueuePosition; }

    bool m_Resetting;
    bool m_Active;
    Qv::s32 m_QueuePosition;
};

template<int N>
class FRProcessable : public FRProcessableBase {
public:
    static_assert(N >= 0 && N < kFRProcessableTypeCount, "queue numbers are 0 to 8");
    enum { kProcessableType = N };

    FRProcessableType GetProcessableType() const override { return N; }
};

// The base of processable node classes: a node that is also a processable of
// queue N. Its Initialize registers the processable; the two processing
// states are fields of the node.
template<int N>
class FRProcessableTarget : public FRTarget, public FRProcessable<N> {
public:
    void EnableProcess() override { FRProcessableBase::EnableProcessInternal(); }
    void DisableProcess() override { FRProcessableBase::DisableProcessInternal(); }
    FRTarget* GetProcessableTarget() override { return this; }
    FREngine* GetEngine() const override { return m_Engine; }
    bool& GetOriginalProcessEnabledRef() override { return m_OriginalProcessEnabled; }
    bool& GetProcessEnabledRef() override { return m_ProcessEnabled; }
    void Process(float) override {}
    void Initialize() override { FRProcessableBase::RegisterProcessable(); }

    bool m_OriginalProcessEnabled = false;
    bool m_ProcessEnabled = false;
};

// The members of one processing queue, in processing order.
class ProcessableQueue {
public:
    explicit ProcessableQueue(int reserve = 0);
    ProcessableQueue(const ProcessableQueue&) = delete;
    ProcessableQueue& operator=(const ProcessableQueue&) = delete;

    // Appends the node, unless it is active or still a member (disabled and
    // not yet dropped), and stores its position.
    void Add(FRProcessableBase* node);
    // One pass: every active member processes (members appended meanwhile
    // too); the inactive ones are then removed, keeping the order of the
    // rest and every stored position exact.
    void Process(float dt);
    // Every member leaves: its position becomes -1.
    void RemoveAll();
    // No output.
    void Dump();

    void Reserve(int n) { m_Members.reserve(n); }
    int GetCount() const { return m_Members.getCount(); }
    FRProcessableBase* GetMember(int i) const { return m_Members[i]; }

private:
    Qv::DynamicArray<FRProcessableBase*> m_Members;
    Qv::DynamicArray<FRProcessableBase*> m_DropList;
};

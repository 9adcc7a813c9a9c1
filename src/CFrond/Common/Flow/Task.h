#pragma once
// Tasks and task managers: competing activities of a table's rules (modes,
// missions, shows) that run one at a time by priority.
//
// A task belongs to the manager its "TaskManager" names. "Start" enters it
// in the manager's queue, ordered by priority (highest first; no two tasks
// of one manager share a priority), and the head of the queue is the active
// task. A task is told by signals when it becomes active ("Started", or
// "Continue" for a pausable task that was pushed aside) and when it loses
// that place ("Stopped", or "Pause"). A task of higher priority pushes the
// active one aside, unless the active task is uninterruptable: then the
// manager only asks it to give way ("InterruptNeed",
// "InterruptNeed_with_priority") and the new task waits.
//
//   - TaskBase: the slots and signals; a node of this type has no manager.
//   - Task: a task with a manager; TaskPausable and TaskUnInterruptable.
//   - TaskManager: the queue ("Queue") and the active task ("Active"); its
//     slots stop all tasks that can stop, all tasks, or one priority.
//   - TaskManagerInterface: reaches a manager from elsewhere in the logic.
//
// Priorities take part in comparisons with their low 32 bits (signed); the
// full 64-bit value is only carried by "activePriority". A task or an
// interface without a manager does nothing. Signals run the connected slots
// at once, so tasks and managers may be entered again while an operation
// is under way; while a manager stops all, starts are ignored.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/Flow/FlowCommon.h"
#include "CFrond/Common/Nodes/StateHolder.h"

class TaskManager;

class TaskBase : public StateHolder {
    FR_NODE(TaskBase, StateHolder);

    static constexpr Qv::s64 kUnsetPriority = -9223372036854775807LL - 1;

    // Unset until the logic file gives one (the lowest 64-bit value, which
    // compares as 0).
    Qv::s64 priority = kUnsetPriority;
    // The low 32 bits of "priority" at initialisation; Reset restores them.
    Qv::s32 m_InitialPriority = 0;

    static inline int s_can_Start = -1;
    static inline int s_cannot_Start = -1;
    static inline int s_Started = -1;
    static inline int s_prioritySlotBusy = -1;
    static inline int s_Stopped = -1;

    // The priority as comparisons see it.
    Qv::s32 Priority() const { return static_cast<Qv::s32>(priority); }

    // Slot "Start": enter the manager's queue; slot "Stop": leave it.
    virtual void OnStart();
    virtual void OnStop();
    // The manager; none here.
    virtual TaskManager* GetTM() { return nullptr; }
    // Whether the manager may push the task aside or stop it.
    virtual bool CanStop() { return true; }
    // The manager makes the task active / takes the active place away.
    virtual void Start() { EmitSignal(s_Started); }
    virtual void Stop() { EmitSignal(s_Stopped); }
    // A task of the given priority waits for the active place.
    virtual void RequestInterrupt(int priority) {}

    void OnisCanStart();
    void OnCancel_IfNotActivated();
    void OnchangePriority(const Qv::s64& value);

    void Initialize() override { m_InitialPriority = Priority(); }
    void Reset() override { priority = m_InitialPriority; }
    // 2 active, 1 waiting in the queue, 0 otherwise.
    Qv::s32 GetState() override;
    float GetStateF() override { return static_cast<float>(GetState()); }
};

// References to tasks, and the task lists of a manager.
FR_OBJECT_PVP(FRObjectPVPTaskBase, TaskBase, "TaskBase");

// "[TaskBase]": a list of tasks. A stored list whose entry names no task
// (a damaged or foreign state) leaves that entry out.
class FRTaskListPVP : public FRArrayPVP<TaskBase*, FRObjectPVPTaskBase> {
public:
    typedef FRArrayPVP<TaskBase*, FRObjectPVPTaskBase> Base;
    FR_PVP_OVERLOADS(Base);
    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, Array& value, unsigned version) override;
};

class Task : public TaskBase {
    FR_NODE(Task, TaskBase);

    TaskManager* m_TaskManager = nullptr;

    TaskManager* GetTM() override { return m_TaskManager; }
};

class TaskPausable : public Task {
    FR_NODE(TaskPausable, Task);

    bool Paused = false;
    static inline int s_Continue = -1;
    static inline int s_Pause = -1;

    void OnStart() override;
    void OnStop() override;
    // "Continue" when pushed aside before, else "Started".
    void Start() override;
    // "Stopped" after an explicit "Stop", else "Pause".
    void Stop() override;

    // Paused clears; the priority stays as it is.
    void Reset() override { Paused = false; }
    // Left out of hot-seat snapshots with a manager that skips them.
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    using FRTarget::IsPropertySerializable;
};

class TaskUnInterruptable : public Task {
    FR_NODE(TaskUnInterruptable, Task);

    static inline int s_InterruptNeed = -1;
    static inline int s_InterruptNeed_with_priority = -1;

    bool CanStop() override { return false; }
    void RequestInterrupt(int priority) override;
};

class TaskManager : public StateHolder {
    FR_NODE(TaskManager, StateHolder);

    // The started tasks, the active one included, highest priority first.
    Qv::DynamicArray<TaskBase*> Queue;
    // Carried in snapshots of version 3 and older; not used.
    Qv::DynamicArray<TaskBase*> Priorities;
    TaskBase* Active = nullptr;
    bool SkipHotseat = false;
    // "stopAll" or "forcedStopAll" runs.
    bool m_Stopping = false;

    static inline int s_empty = -1;
    static inline int s_prioritySlotIsAlreadyUsed = -1;

    // What tasks ask of their manager.
    void Add(TaskBase* task);
    void Remove(TaskBase* task);
    void ChangePriority(TaskBase* task, int priority);
    bool CanStart(TaskBase* task);
    bool IsQueued(const TaskBase* task) const { return IndexOf(task) >= 0; }

    void OnstopAll();
    void OnforcedStopAll();
    void OnstopThisPriority(const Qv::s64& value);

    // Sizes the queue for the manager's tasks and leaves it empty.
    void Initialize() override;
    // Empties the queue without signals.
    void Reset() override;
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    using FRTarget::IsPropertySerializable;
    // The low 32 bits of the active task's priority, or 0.
    Qv::s32 GetState() override { return Active ? Active->Priority() : 0; }
    float GetStateF() override { return static_cast<float>(GetState()); }
    // A debugging hook; no visible effect.
    virtual void Dump() {}

private:
    int IndexOf(const TaskBase* task) const;
    // Before the first queued task whose priority is not above the task's.
    void InsertToQueue(TaskBase* task);
    // Makes the head active when it may be.
    void Schedule();
    // Reports a priority in use: the manager's signal, then the task's.
    void RefusePriority(TaskBase* task, Qv::s64 priority);
};

// References to managers.
FR_OBJECT_PVP(FRObjectPVPTaskManager, TaskManager, "TaskManager");

class TaskManagerInterface : public FRTarget {
    FR_NODE(TaskManagerInterface, FRTarget);

    TaskManager* m_TaskManager = nullptr;

    static inline int s_activePriority = -1;
    static inline int s_noActiveTask = -1;

    void OnstopAll()
    {
        if (m_TaskManager)
            m_TaskManager->OnstopAll();
    }
    void OnforcedStopAll()
    {
        if (m_TaskManager)
            m_TaskManager->OnforcedStopAll();
    }
    // "activePriority" with the active task's full priority, or
    // "noActiveTask".
    void OngetActivePriority();

    void Initialize() override {}
};

/*
 * Runs a table's rule activities one at a time by priority. A task's slots pass the task to its
 * manager, which keeps the started tasks sorted and lets Schedule make the head of the queue
 * active. The active place is given and taken through the virtual Start and Stop, whose signals
 * run connected slots at once. Those slots can call back into the manager, so the queue and Active
 * are brought up to date before such a call and read again where work continues after it. The
 * descriptors at the end tie the names used by the logic to the members.
 */
#include "CFrond/Common/Flow/Task.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"

// ---------------------------------------------------------------------------
// Tasks

void TaskBase::OnStart()
{
    if (TaskManager* manager = GetTM())
        manager->Add(this);
}

void TaskBase::OnStop()
{
    if (TaskManager* manager = GetTM())
        manager->Remove(this);
}

// Answers with one of two signals and changes nothing in the queue; without a manager neither
// signal fires.
void TaskBase::OnisCanStart()
{
    TaskManager* manager = GetTM();
    if (!manager)
        return;
    EmitSignal(manager->CanStart(this) ? s_can_Start : s_cannot_Start);
}

// Withdraws a task that is still waiting and leaves an active one running. For a task that is not
// queued, Remove returns without effect.
void TaskBase::OnCancel_IfNotActivated()
{
    TaskManager* manager = GetTM();
    if (manager && manager->Active != this)
        manager->Remove(this);
}

// The cast keeps the low 32 bits, so 4294967301 (2^32 + 5) sets priority 5.
void TaskBase::OnchangePriority(const Qv::s64& value)
{
    if (TaskManager* manager = GetTM())
        manager->ChangePriority(this, static_cast<Qv::s32>(value));
}

Qv::s32 TaskBase::GetState()
{
    TaskManager* manager = GetTM();
    if (!manager)
        return 0;
    // Tested before the queue, because the active task is queued as well and would otherwise
    // report 1.
    if (manager->Active == this)
        return 2;
    return manager->IsQueued(this) ? 1 : 0;
}

void TaskPausable::OnStart()
{
    if (TaskManager* manager = GetTM()) {
        // Cleared before Add, since Add may call Start at once, and Start reports "Continue" while
        // Paused is set.
        Paused = false;
        manager->Add(this);
    }
}

void TaskPausable::OnStop()
{
    if (TaskManager* manager = GetTM()) {
        // Set before Remove, which calls Stop on an active task: Stop then reports "Stopped"
        // instead of "Pause". A task that was only waiting leaves with neither signal.
        Paused = true;
        manager->Remove(this);
    }
}

void TaskPausable::Start()
{
    EmitSignal(Paused ? s_Continue : s_Started);
    Paused = false;
}

void TaskPausable::Stop()
{
    if (Paused) {
        EmitSignal(s_Stopped);
    } else {
        EmitSignal(s_Pause);
        // Remembers that the task was pushed aside, so its next Start reports "Continue".
        Paused = true;
    }
}

bool TaskPausable::IsPropertySerializable(const FRPropertyDesc& property)
{
    TaskManager* manager = GetTM();
    return IsHotseatSerializable(property, manager && manager->SkipHotseat);
}

// Only asks: the task keeps the active place until something removes it, for example its "Stop"
// slot, and the scheduling in Remove then starts the waiting head.
void TaskUnInterruptable::RequestInterrupt(int priority)
{
    EmitSignal(s_InterruptNeed);
    EmitSignal(s_InterruptNeed_with_priority, static_cast<Qv::s64>(priority));
}

void FRTaskListPVP::LoadValue(FREngine* engine, DataBufferIOHandler& handler, Array& value, unsigned version)
{
    Base::LoadValue(engine, handler, value, version);
    // Walks backwards so that a removal shifts only entries already checked. The manager
    // dereferences queue entries without a null test, so none may stay null.
    for (Qv::s32 i = value.getCount() - 1; i >= 0; --i) {
        if (!value[i])
            value.removeAt(i);
    }
}

// ---------------------------------------------------------------------------
// The manager

int TaskManager::IndexOf(const TaskBase* task) const
{
    for (Qv::s32 i = 0; i < Queue.getCount(); ++i) {
        if (Queue[i] == task)
            return i;
    }
    return -1;
}

void TaskManager::InsertToQueue(TaskBase* task)
{
    const Qv::s32 priority = task->Priority();
    Qv::s32 i = 0;
    // Inserting 20 into 30, 10 skips 30 and stops at 10, which gives 30, 20, 10.
    while (i < Queue.getCount() && Queue[i]->Priority() > priority)
        ++i;
    Queue.addAt(i, task);
}

void TaskManager::RefusePriority(TaskBase* task, Qv::s64 priority)
{
    EmitSignal(s_prioritySlotIsAlreadyUsed, priority);
    task->EmitSignal(TaskBase::s_prioritySlotBusy);
}

void TaskManager::Schedule()
{
    if (Queue.getCount() == 0 || Active == Queue[0])
        return;
    if (Active) {
        if (!Active->CanStop()) {
            // The head waits until the active task gives way.
            Active->RequestInterrupt(Queue[0]->Priority());
            return;
        }
        TaskBase* old = Active;
        // Cleared before Stop, so that a task started by the stop's signals finds the place free
        // and can take it.
        Active = nullptr;
        old->Stop();
        if (Active) {
            // The stop's signals made a task active meanwhile.
            Dump();
            return;
        }
        // The same signals may also have removed tasks, so the queue is checked and its head read
        // only now.
        if (Queue.getCount() == 0)
            return;
    }
    TaskBase* head = Queue[0];
    // Set before Start, so that slots run by its signal already see this task as active and can
    // stop it properly.
    Active = head;
    head->Start();
    Dump();
}

void TaskManager::Add(TaskBase* task)
{
    if (m_Stopping || !task)
        return;
    // A task already queued is not entered twice, but starting it again still gives the scheduling
    // below a chance to run.
    if (!IsQueued(task)) {
        const Qv::s32 priority = task->Priority();
        for (Qv::s32 i = 0; i < Queue.getCount(); ++i) {
            if (Queue[i]->Priority() == priority) {
                RefusePriority(task, priority);
                return;
            }
        }
        InsertToQueue(task);
    }
    // With 10 active, starting 20 calls Schedule to replace it, while starting 5 only leaves the
    // new task waiting.
    if (!Active || Active->Priority() < task->Priority())
        Schedule();
    else
        Dump();
}

void TaskManager::Remove(TaskBase* task)
{
    const int index = IndexOf(task);
    if (index < 0)
        return;
    const bool wasActive = Active == task;
    Dump();
    // Taken out before Stop runs, so a nested Remove of the same task finds no index and returns
    // instead of stopping it twice.
    Queue.removeAt(index);
    if (wasActive) {
        Active = nullptr;
        task->Stop();
    }
    if (Queue.getCount() == 0)
        EmitSignal(s_empty);
    if (wasActive)
        Schedule();
    else
        Dump();
}

void TaskManager::ChangePriority(TaskBase* task, int priority)
{
    if (Queue.getCount() == 0) {
        task->priority = priority;
        return;
    }
    // The walk includes the task itself, so asking for the priority it already has while queued is
    // refused too. A task outside the queue is checked against the queued ones as well.
    for (Qv::s32 i = 0; i < Queue.getCount(); ++i) {
        if (Queue[i]->Priority() == priority) {
            RefusePriority(task, priority);
            return;
        }
    }
    task->priority = priority;
    const int index = IndexOf(task);
    if (index < 0)
        return;
    // Reinserted to restore the order. With A at 10 active and B at 5 waiting, changing A to 3
    // gives B, A, and Schedule then tries to replace A by B.
    Queue.removeAt(index);
    InsertToQueue(task);
    Schedule();
}

bool TaskManager::CanStart(TaskBase* task)
{
    if (!Active)
        return true;
    // Only the active task is compared; an equal priority already means no.
    if (Active->Priority() >= task->Priority())
        return false;
    // Tables before logic version 5 asked the asking task instead.
    return m_Engine->GetLogicVersion() >= 5 ? Active->CanStop() : task->CanStop();
}

void TaskManager::OnstopAll()
{
    m_Stopping = true;
    Dump();
    // Every removal takes one task out and starts are ignored meanwhile, so
    // the walk ends.
    for (Qv::s32 i = 0; i < Queue.getCount();) {
        TaskBase* task = Queue[i];
        // Remove closes the gap, so i stays in place and then names the next task; it advances
        // only past tasks that refuse to stop. Starts are blocked meanwhile, but Schedule is not:
        // removing the active task may activate the next head before its own turn comes.
        if (task->CanStop())
            Remove(task);
        else
            ++i;
    }
    Dump();
    if (Queue.getCount() > 0)
        Schedule();
    m_Stopping = false;
    if (Queue.getCount() == 0)
        EmitSignal(s_empty);
}

void TaskManager::OnforcedStopAll()
{
    m_Stopping = true;
    Dump();
    // Takes the head each time without asking CanStop, so uninterruptable tasks go as well.
    while (Queue.getCount() > 0)
        Remove(Queue[0]);
    Dump();
    // Lowered before the signal, so that a slot connected to "empty" can start a task again.
    m_Stopping = false;
    EmitSignal(s_empty);
}

void TaskManager::OnstopThisPriority(const Qv::s64& value)
{
    Dump();
    const Qv::s32 priority = static_cast<Qv::s32>(value);
    // At most one queued task has the priority, so the walk ends at the first match, whether or
    // not that task agrees to stop.
    for (Qv::s32 i = 0; i < Queue.getCount(); ++i) {
        if (Queue[i]->Priority() == priority) {
            Remove(Queue[i]);
            return;
        }
    }
}

void TaskManager::Initialize()
{
    m_Stopping = false;
    int tasks = 0;
    FRTypeManager::Iterator nodes = m_Engine->GetTypeManager().GetIterator("TaskBase");
    FRTarget* node = nullptr;
    while (nodes.GetNext(node)) {
        // Counts each task that names this manager, so the reserved queue has room for all of them
        // at once.
        if (static_cast<TaskBase*>(node)->GetTM() == this)
            ++tasks;
    }
    Queue.reserve(tasks);
    Queue.removeAll();
}

void TaskManager::Reset()
{
    Queue.removeAll();
    m_Stopping = false;
    Active = nullptr;
}

bool TaskManager::IsPropertySerializable(const FRPropertyDesc& property)
{
    return IsHotseatSerializable(property, SkipHotseat);
}

void TaskManagerInterface::OngetActivePriority()
{
    if (!m_TaskManager)
        return;
    if (m_TaskManager->Active)
        EmitSignal(s_activePriority, m_TaskManager->Active->priority);
    else
        EmitSignal(s_noActiveTask);
}

// ---------------------------------------------------------------------------
// Descriptors

FR_NODE_BEGIN(TaskBase, "TaskBase")
    FR_PROP(priority, FRInt64PVP, kUnsetPriority, 2);
    FR_SLOT("isCanStart", OnisCanStart);
    FR_SLOT("Start", OnStart);
    FR_SLOT("Stop", OnStop);
    FR_SLOT("Cancel_IfNotActivated", OnCancel_IfNotActivated);
    FR_SLOT("changePriority", OnchangePriority);
    FR_SIGNAL(s_can_Start, "can_Start", "void");
    FR_SIGNAL(s_cannot_Start, "cannot_Start", "void");
    FR_SIGNAL(s_Started, "Started", "void");
    FR_SIGNAL(s_prioritySlotBusy, "prioritySlotBusy", "void");
    FR_SIGNAL(s_Stopped, "Stopped", "void");
FR_NODE_END()

FR_NODE_BEGIN(TaskManager, "TaskManager")
    FR_PROP(Queue, FRTaskListPVP, FRKeepDefault(), 2);
    FR_PROP(Priorities, FRTaskListPVP, FRKeepDefault(), 2).Versions(0, 3);
    FR_PROP(Active, FRObjectPVPTaskBase, nullptr, 2);
    FR_PROP(SkipHotseat, FRBoolPVP, false, 2);
    FR_SLOT("stopAll", OnstopAll);
    FR_SLOT("forcedStopAll", OnforcedStopAll);
    FR_SLOT("stopThisPriority", OnstopThisPriority);
    FR_SIGNAL(s_empty, "empty", "void");
    // Carries the refused priority after its reduction to 32 bits, widened again with its sign.
    FR_SIGNAL(s_prioritySlotIsAlreadyUsed, "prioritySlotIsAlreadyUsed", "Qv::s64");
FR_NODE_END()

FR_NODE_BEGIN(TaskManagerInterface, "TaskManagerInterface")
    FR_PROP_NAMED("TaskManager", m_TaskManager, FRObjectPVPTaskManager, nullptr, 2);
    FR_SLOT("stopAll", OnstopAll);
    FR_SLOT("forcedStopAll", OnforcedStopAll);
    FR_SLOT("getActivePriority", OngetActivePriority);
    FR_SIGNAL(s_activePriority, "activePriority", "Qv::s64");
    FR_SIGNAL(s_noActiveTask, "noActiveTask", "void");
FR_NODE_END()

FR_NODE_BEGIN(Task, "Task")
    FR_PROP_NAMED("TaskManager", m_TaskManager, FRObjectPVPTaskManager, nullptr, 0);
FR_NODE_END()

FR_NODE_BEGIN(TaskPausable, "TaskPausable")
    FR_PROP(Paused, FRBoolPVP, false, 2);
    FR_SIGNAL(s_Continue, "Continue", "void");
    FR_SIGNAL(s_Pause, "Pause", "void");
FR_NODE_END()

FR_NODE_BEGIN(TaskUnInterruptable, "TaskUnInterruptable")
    FR_SIGNAL(s_InterruptNeed, "InterruptNeed", "void");
    FR_SIGNAL(s_InterruptNeed_with_priority, "InterruptNeed_with_priority", "Qv::s64");
FR_NODE_END()

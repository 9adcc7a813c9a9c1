#include "CFrond/Common/FRProcessable.h"

#include "CFrond/Common/FREngine.h"
#include "base/delegate.h"

// ---------------------------------------------------------------------------
// The mix-in

FRProcessableBase::~FRProcessableBase() {}

void FRProcessableBase::Process(float) {}

void FRProcessableBase::EnableProcess()
{
    EnableProcessInternal();
}

void FRProcessableBase::DisableProcess()
{
    DisableProcessInternal();
}

void FRProcessableBase::RegisterProcessable()
{
    GetOriginalProcessEnabledRef() = GetProcessEnabledRef();
    if (FREngine* engine = GetEngine())
        engine->AddPostLoadCallback(
            Qv::Delegate<void()>::create<FRProcessableBase, &FRProcessableBase::SpecPostLoad>(this));
}

void FRProcessableBase::EnableProcessInternal()
{
    GetProcessEnabledRef() = true;
    if (FREngine* engine = GetEngine())
        engine->EnableProcessable(this);
    m_Active = true;
}

void FRProcessableBase::DisableProcessInternal()
{
    GetProcessEnabledRef() = false;
    m_Active = false;
}

void FRProcessableBase::SpecPostLoad()
{
    // Both states are set to the opposite first, so that classes whose
    // EnableProcess or DisableProcess only act on a change see one.
    const bool enabled = GetProcessEnabledRef();
    m_Active = !enabled;
    GetProcessEnabledRef() = !enabled;
    if (enabled)
        EnableProcess();
    else
        DisableProcess();
    // A class whose switch does nothing (or refuses) still keeps the state
    // the snapshot holds, so that loading and saving again gives it back.
    GetProcessEnabledRef() = enabled;
}

void FRProcessableBase::ResetProcess()
{
    if (m_Resetting)
        return;
    m_Resetting = true;
    GetProcessEnabledRef() = false;
    m_Active = false;
    if (GetOriginalProcessEnabledRef())
        EnableProcess();
    m_Resetting = false;
}

// ---------------------------------------------------------------------------
// The queue

ProcessableQueue::ProcessableQueue(int reserve)
{
    if (reserve > 0)
        m_Members.reserve(reserve);
}

void ProcessableQueue::Add(FRProcessableBase* node)
{
    if (!node || node->m_Active || node->m_QueuePosition >= 0)
        return;
    node->m_QueuePosition = m_Members.getCount();
    m_Members.add(node);
    // The drop list can hold every member: a pass that drops members (a
    // timer running out) never allocates.
    if (m_DropList.getCapacity() < m_Members.getCapacity())
        m_DropList.reserve(m_Members.getCapacity());
}

void ProcessableQueue::Process(float dt)
{
    m_DropList.removeAll();
    // The count is read at every step: members appended by a member's
    // Process are processed in this pass too.
    for (Qv::s32 i = 0; i < m_Members.getCount(); ++i) {
        FRProcessableBase* node = m_Members[i];
        if (node->m_Active)
            node->Process(dt);
        else
            m_DropList.add(node);
    }
    if (m_DropList.getCount() == 0)
        return;

    // The drop list is in ascending member order. One sweep closes the gaps:
    // the members between two dropped ones move down by the number removed
    // before them, and a dropped member that became active again meanwhile
    // stays. Positions are still those from before the sweep for every
    // member not reached yet.
    const Qv::s32 count = m_Members.getCount();
    FRProcessableBase** members = m_Members.getItems();
    Qv::s32 write = 0;
    Qv::s32 read = 0;
    for (Qv::s32 d = 0; d < m_DropList.getCount(); ++d) {
        FRProcessableBase* node = m_DropList[d];
        const Qv::s32 index = node->m_QueuePosition;
        // A member whose place no longer matches (the queue was emptied while
        // it ran) is left alone.
        if (index < read || index >= count || members[index] != node)
            continue;
        if (write == read) {
            write = read = index; // nothing removed yet: nothing moves
        } else {
            for (; read < index; ++read, ++write) {
                members[write] = members[read];
                members[write]->m_QueuePosition = write;
            }
        }
        ++read;
        if (node->m_Active) {
            members[write] = node;
            node->m_QueuePosition = write;
            ++write;
        } else {
            node->m_QueuePosition = -1;
        }
    }
    if (write != read) {
        for (; read < count; ++read, ++write) {
            members[write] = members[read];
            members[write]->m_QueuePosition = write;
        }
        m_Members.resize(write);
    }
    m_DropList.removeAll();
}

void ProcessableQueue::RemoveAll()
{
    for (Qv::s32 i = 0; i < m_Members.getCount(); ++i)
        m_Members[i]->m_QueuePosition = -1;
    m_Members.removeAll();
}

void ProcessableQueue::Dump() {}

// ---------------------------------------------------------------------------
// The engine's queues

ProcessableQueue* FREngine::GetProcessableQueue(FRProcessableType type)
{
    if (type < 0 || type >= kFRProcessableTypeCount)
        return nullptr;
    // Created on first demand, each reserved for a hundredth of the nodes the
    // engine holds at that moment.
    while (m_QueueCount <= type) {
        m_Queues[m_QueueCount].Reserve(m_Nodes.getCount() / 100);
        ++m_QueueCount;
    }
    return &m_Queues[type];
}

void FREngine::EnableProcessable(FRProcessableBase* node)
{
    if (!node)
        return;
    if (ProcessableQueue* queue = GetProcessableQueue(node->GetProcessableType()))
        queue->Add(node);
}

void FREngine::ProcessQueue(FRProcessableType type, float dt)
{
    if (ProcessableQueue* queue = GetProcessableQueue(type))
        queue->Process(dt);
}

void FREngine::RemoveAllProcessables()
{
    for (int i = 0; i < m_QueueCount; ++i)
        m_Queues[i].RemoveAll();
}

#include "CFrond/Common/Flow/DelayedCall.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRGlobalMemoryHolderManager.h"

namespace {

// Passes in progress: a pass may be started from within a pass's emissions,
// and entries must keep their places until the outermost one ends.
int g_PassDepth = 0;
// Entries were cleared in place and wait for CloseGaps.
bool g_HasGaps = false;

} // namespace

bool DelayedCallBase::m_GMHRegistered = false;

namespace {
[[maybe_unused]] const bool kDelayedCallsCleanup =
    FRGlobalMemoryHolderManager::RegisterOnce(&DelayedCallBase::CleanupGlobalMemory, DelayedCallBase::m_GMHRegistered);
} // namespace

DelayedCallBase::~DelayedCallBase()
{
    UnregisterDelayedCall(this);
}

void DelayedCallBase::HandleCall(void* value)
{
    if (maxOncePerFrame) {
        if (m_CalledThisFrame)
            return;
        m_CalledThisFrame = true;
    }
    SetVData(value);
    if (maxOncePerTime) {
        if (m_Pending)
            return; // already waiting, now with the new argument
        m_Pending = true;
    }
    m_DelayedCalls.add(this);
}

void DelayedCallBase::Initialize()
{
    SetVData(nullptr);
    m_CalledThisFrame = false;
    m_Pending = false;
}

void DelayedCallBase::Reset()
{
    m_CalledThisFrame = false;
    m_Pending = false;
    m_ResetDue = false;
}

void DelayedCallBase::CloseGaps()
{
    DelayedCallBase** items = m_DelayedCalls.getItems();
    const Qv::s32 count = m_DelayedCalls.getCount();
    Qv::s32 write = 0;
    for (Qv::s32 read = 0; read < count; ++read) {
        if (items[read])
            items[write++] = items[read];
    }
    m_DelayedCalls.resize(write);
    g_HasGaps = false;
}

void DelayedCallBase::RemoveEntries(const FREngine* engine, const DelayedCallBase* node)
{
    DelayedCallBase** items = m_DelayedCalls.getItems();
    const Qv::s32 count = m_DelayedCalls.getCount();
    bool removed = false;
    for (Qv::s32 i = 0; i < count; ++i) {
        DelayedCallBase* entry = items[i];
        if (entry && (node ? entry == node : entry->m_Engine == engine)) {
            items[i] = nullptr;
            removed = true;
        }
    }
    if (!removed)
        return;
    g_HasGaps = true;
    if (g_PassDepth == 0)
        CloseGaps();
}

void DelayedCallBase::ProcessDelayedCalls(FREngine* engine)
{
    if (!engine)
        return;
    ++g_PassDepth;
    int runs = 0;
    // The count is read again after every run: calls the emissions cause
    // are reached by this walk.
    for (Qv::s32 i = 0; i < m_DelayedCalls.getCount() && runs < kMaxRunsPerPass; ++i) {
        DelayedCallBase* node = m_DelayedCalls[i];
        if (!node || node->m_Engine != engine)
            continue;
        if (node->m_CalledThisFrame || node->m_Pending)
            node->m_ResetDue = true;
        node->m_Pending = false;
        // The entry leaves before its node emits, so that a call the
        // emission makes enters anew.
        m_DelayedCalls[i] = nullptr;
        g_HasGaps = true;
        ++runs;
        node->Emit();
    }
    if (--g_PassDepth == 0 && g_HasGaps)
        CloseGaps();
    if (runs == 0)
        return; // no entry ran, so no node asked for its reset
    FRTypeManager::Iterator nodes = engine->GetTypeManager().GetIterator("DelayedCallBase");
    FRTarget* target = nullptr;
    while (nodes.GetNext(target)) {
        DelayedCallBase* node = static_cast<DelayedCallBase*>(target);
        if (node->m_ResetDue)
            node->Reset();
    }
}

void DelayedCallBase::ResetDelayedCalls(FREngine* engine)
{
    if (!engine)
        return;
    FRTypeManager::Iterator nodes = engine->GetTypeManager().GetIterator("DelayedCallBase");
    FRTarget* target = nullptr;
    while (nodes.GetNext(target))
        target->Reset();
    RemoveEntries(engine, nullptr);
}

void DelayedCallBase::UnregisterDelayedCall(DelayedCallBase* node)
{
    if (node)
        RemoveEntries(nullptr, node);
}

void DelayedCallBase::CleanupGlobalMemory()
{
    m_DelayedCalls.destroy();
    g_HasGaps = false;
}

FR_NODE_BEGIN(DelayedCallBase, "DelayedCallBase")
    FR_PROP(maxOncePerFrame, FRBoolPVP, false, 2);
    FR_PROP(maxOncePerTime, FRBoolPVP, true, 2);
FR_NODE_END()

FR_NODE_TEMPLATE_BEGIN((class T), DelayedCall, (T), FR_VARIANT_NAME(T, "DelayedCall"))
    if constexpr (std::is_same_v<T, Qv::s64>) {
        FR_PROP(Data, FRInt64PVP, 0, 2);
    } else if constexpr (std::is_same_v<T, float>) {
        FR_PROP(Data, FRFloatPVP, 0.0f, 2);
    }
    FR_SLOT("call", Oncall);
    FR_SIGNAL(s_delayedCall, "delayedCall", FRTypeText<T>::Get());
FR_NODE_END()

FR_NODE_TEMPLATE_INSTANCE(DelayedCall, (FRVoid))
FR_NODE_TEMPLATE_INSTANCE(DelayedCall, (Qv::s64))
FR_NODE_TEMPLATE_INSTANCE(DelayedCall, (float))

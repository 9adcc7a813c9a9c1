/*
 * Collects cleanup functions in a fixed array owned by a single instance that Get creates on
 * demand. Entries are only appended, and RunAll leaves them in place, so a later RunAll calls the
 * same functions again.
 */
#include "CFrond/Common/FRGlobalMemoryHolderManager.h"

namespace {
// Initialised at compile time, so it is already null when the first static initialiser calls Get.
FRGlobalMemoryHolderManager* g_GlobalMemoryHolderManager = nullptr;
}

FRGlobalMemoryHolderManager::FRGlobalMemoryHolderManager() : m_Functions(), m_Count(0) {}

FRGlobalMemoryHolderManager::~FRGlobalMemoryHolderManager()
{
    if (g_GlobalMemoryHolderManager == this)
        g_GlobalMemoryHolderManager = nullptr;
}

FRGlobalMemoryHolderManager* FRGlobalMemoryHolderManager::Get()
{
    // Registrations come from static initialisers, which run on one thread.
    if (!g_GlobalMemoryHolderManager)
        g_GlobalMemoryHolderManager = new FRGlobalMemoryHolderManager();
    return g_GlobalMemoryHolderManager;
}

bool FRGlobalMemoryHolderManager::Register(CleanupFunction function)
{
    // The function must not be null, because RunAll calls the entries without testing them.
    if (m_Count >= kMaxFunctions)
        return false;
    m_Functions[m_Count++] = function;
    return true;
}

bool FRGlobalMemoryHolderManager::RegisterOnce(CleanupFunction function, bool& registered)
{
    // The flag takes the result, so a full table leaves it false and a later call tries again.
    if (!registered)
        registered = Get()->Register(function);
    return registered;
}

FRGlobalMemoryHolderManager::CleanupFunction FRGlobalMemoryHolderManager::GetFunction(Qv::s32 index) const
{
    return index >= 0 && index < m_Count ? m_Functions[index] : nullptr;
}

void FRGlobalMemoryHolderManager::RunAll()
{
    for (Qv::s32 i = 0; i < m_Count; ++i)
        m_Functions[i]();
}

void FRGlobalMemoryHolderManager::Shutdown()
{
    delete this;
}

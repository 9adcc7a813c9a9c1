#pragma once
// The process-wide registry of cleanup functions of classes that keep pooled
// memory for the whole process (the string pool, pooled node classes). The
// functions run when the last logic engine goes; each releases only memory
// that nothing holds any more, and the classes can be used again after.
#include "CFrond/Common/Memory/Shutdownable.h"
#include "base/qvtypes.h"

class FRGlobalMemoryHolderManager : public Shutdownable {
public:
    typedef void (*CleanupFunction)();
    enum { kMaxFunctions = 64 };

    // The instance, created on first use.
    static FRGlobalMemoryHolderManager* Get();

    // Stores the function in the next free entry. False when all entries are
    // taken (the function is then not kept).
    bool Register(CleanupFunction function);
    // Registers once: does nothing when the flag is already set, otherwise
    // registers and sets it. Meant for static initialisers:
    //   static bool s_Registered;
    //   const bool kDone = FRGlobalMemoryHolderManager::RegisterOnce(&X::CleanupGlobalMemory, s_Registered);
    static bool RegisterOnce(CleanupFunction function, bool& registered);

    Qv::s32 GetCount() const { return m_Count; }
    CleanupFunction GetFunction(Qv::s32 index) const;

    // Runs every registered function, in the order of registration. The
    // engine calls it when its last instance goes.
    void RunAll();

    // Deletes the instance.
    void Shutdown() override;

private:
    FRGlobalMemoryHolderManager();
    ~FRGlobalMemoryHolderManager() override;

    CleanupFunction m_Functions[kMaxFunctions];
    Qv::s32 m_Count;
};

#pragma once
// FRTarget, the base of every logic node of a table's rules.
//
// A node belongs to one engine, is described by its class's type descriptor
// and carries a name, a count of numbered members and one connection entry
// per signal of its type. Nodes are carved from the engine's block memory
// (the class allocation operator takes memory from FRTarget::m_Allocator,
// which every create function points at its engine first) and are never
// freed one by one.
//
// A node class is declared with FR_NODE(Class, Base) in its body and
// described in its source file with the FR_NODE_BEGIN ... FR_NODE_END block
// of FRDeclare.h.
//
// Signals: a signal has at most one connection. A class fires its signal s
// (the index its descriptor setup stored) with EmitSignal(s) or
// EmitSignal(s, value); the connected slot's handler runs to its end before
// the call returns. Fan-out to several slots is done by replicator nodes.
#include <cstddef>
#include <type_traits>

#include "CFrond/Common/FRStr.h"
#include "CFrond/Common/FRTypes.h"
#include "base/qvtypes.h"

class FREngine;
class FRBlockAllocator;
class DataBufferIOHandler;
class FRMemStat;

namespace Qv {
class String;
} // namespace Qv

// The signal emissions in progress on the current thread (FRConnector::
// _Call). Logic whose signals loop back (a replicator feeding its own input,
// a cycle of routers) would nest until the stack overflows, and with fan-out
// branch on for ever: once kMaxDepth emissions are nested, every further
// emission is dropped until the outermost one returns. Valid tables stay far
// below the bound. One word: the depth, with kDropping added while emissions
// are dropped (which keeps it above the bound until the outermost returns).
struct FREmissionNesting {
    enum { kMaxDepth = 2048, kDropping = 1 << 30 };
    int m_Depth;
};
// Initial-exec: the libraries are linked at start-up, and a counter read on
// every emission must not cost a call.
extern constinit thread_local FREmissionNesting g_FREmissionNesting __attribute__((tls_model("initial-exec")));

// One signal connection: the target node and the slot the signal reaches,
// with the slot's handler kept at hand (descriptors never change once built;
// a connector with a target always has a handler).
class FRConnector {
public:
    FRConnector() : m_Target(nullptr), m_SignalIndex(0), m_SlotIndex(0) {}
    FRConnector(FRTarget* target, unsigned signalIndex, unsigned slotIndex, const FRSetter& handler)
        : m_Target(target), m_Handler(handler), m_SignalIndex(static_cast<Qv::u16>(signalIndex)),
          m_SlotIndex(static_cast<Qv::u16>(slotIndex))
    {
    }

    // Calls the handler of the target's slot with the target and the value;
    // an unconnected connector does nothing, and neither does an emission
    // beyond the nesting bound (FREmissionNesting).
    inline void _Call(void* value) const;
    void _Call(const FRTarget* source, void* value) const { _Call(value); }

    FRTarget* m_Target;
    FRSetter m_Handler; // the handler of the target's slot
    Qv::u16 m_SignalIndex;
    Qv::u16 m_SlotIndex;
};

// A field of N bits; bit k is bit (k mod 8) of byte k / 8.
template<int N>
class BitField {
public:
    enum { kBytes = N / 8 };

    BitField() { Clear(); }
    void Clear()
    {
        for (int i = 0; i < kBytes; ++i)
            m_Bytes[i] = 0;
    }
    void Set(int k) { m_Bytes[k >> 3] = static_cast<Qv::u8>(m_Bytes[k >> 3] | (1u << (k & 7))); }
    bool Get(int k) const { return (m_Bytes[k >> 3] >> (k & 7)) & 1u; }
    const Qv::u8* GetBytes() const { return m_Bytes; }

    // Writes the first n bytes (all when n is negative, at most all) when
    // they fit in the handler's remaining room, else nothing.
    void Save(DataBufferIOHandler& handler, int n) const;
    // Reads min(n, all, remaining) bytes (n negative: min(all, remaining))
    // into the start of the field.
    void Load(DataBufferIOHandler& handler, int n);

private:
    Qv::u8 m_Bytes[kBytes];
};

// Declares the descriptor members of a node class; the class's source file
// defines them with FR_NODE_BEGIN (FRDeclare.h). Leaves the access public.
#define FR_NODE(Class, Base)                                                                                           \
public:                                                                                                                \
    typedef Class FRSelf;                                                                                              \
    typedef Base FRSuper;                                                                                              \
    static FRTargetDesc& GetDescStatic();                                                                              \
    static void SetupTargetDesc(FRTargetDesc& desc, bool* initialized);                                               \
    static FRTarget* Create(FREngine* engine, FRTargetDesc* desc, int memberCount, const FRStr& name,                 \
                            bool initialize)

class FRTarget {
public:
    enum { kNoIndex = 0xFFFF, kUnconnected = 0xFFFF, kDefaultResetPriority = 128 };
    enum {
        kPhasePreInitialized = 1,
        kPhaseGeometryInitialized = 2,
        kPhaseInitialized = 4,
        kPhasePostInitialized = 8,
    };

    FRTarget();
    // Forgets the connections and clears the name; the memory stays with the
    // engine.
    virtual ~FRTarget();

    // --- lifecycle (the engine's passes run each at most once per node)
    virtual void AddToLoadRepository();
    virtual void PreInitialize();
    virtual void InitializeGeometry();
    virtual void DestroyGeometry();
    virtual void Initialize();
    virtual void PostInitialize();
    virtual void PreSave();
    // Adds the node's record size to the statistics tree (which must hold a
    // child for the type name and for each saved property name; names it
    // lacks are skipped).
    virtual void GetMemStats(FRMemStat& stats, unsigned version);
    // The node's record: a bit field of the serialisable properties that
    // differ from their defaults, then those values.
    virtual void Save(DataBufferIOHandler& handler, unsigned version);
    virtual void PostSave();
    virtual void PreLoad();
    // Reads a record: marked properties from the record, every other
    // serialisable property back to its default.
    virtual void Load(DataBufferIOHandler& handler, unsigned version);
    // Reads a record as Load reads it and applies nothing: false when it is
    // cut short or one of its values refers to a node that is not there or
    // not of the value's type.
    bool CheckStored(DataBufferIOHandler& handler, unsigned version);
    // The same for a node of the type and member count that is not made yet
    // (a run-time node held inside another node's record).
    static bool CheckStoredOfType(FREngine* engine, const FRTargetDesc& desc, int memberCount,
                                  DataBufferIOHandler& handler, unsigned version);
    // True puts the node into the engine's post-post-load order.
    virtual bool PostLoad();
    virtual void PostPostLoad();
    // True when the property has the saved flag.
    virtual bool IsPropertySerializable(const FRPropertyDesc& property);
    virtual void Reset();
    virtual void AutoDump();

    // --- creation

    // Resolves the type name (which may carry a member count) and calls the
    // class's create function; null for an unknown type. The node is not
    // added to the engine's table.
    static FRTarget* Create(FREngine* engine, const Qv::PureString& type, const Qv::PureString& name,
                            bool initialize);
    // Setup, then with the flag pre-, main and post-initialisation.
    static FRTarget* InitTarget(FREngine* engine, FRTarget* node, FRTargetDesc* desc, int memberCount,
                                const FRStr& name, bool initialize);
    // Binds the node to engine and descriptor, names it, stores the member
    // count (clamped to the class's member limit), makes one unconnected
    // entry per signal and sets every property to its default.
    void Setup(FREngine* engine, FRTargetDesc* desc, int memberCount, const FRStr& name);

    // A node of class C in the engine's block memory.
    template<class C>
    static C* Allocate(FREngine* engine)
    {
        SetAllocator(engine);
        return new C();
    }
    static void SetAllocator(FREngine* engine);
    // Memory from the current thread's allocator (set by the create function
    // just before).
    static void* AllocateMemory(unsigned long size);
    static void* operator new(std::size_t size) { return AllocateMemory(size); }
    static void* operator new(std::size_t, void* where) { return where; }
    // Node memory belongs to the engine's blocks.
    static void operator delete(void*) {}
    static void operator delete(void*, void*) {}

    // The allocator the next node is placed in. Per thread, so that engines
    // on two threads may create nodes at the same time.
    static thread_local FRBlockAllocator* m_Allocator;

    // Counted nodes (made at run time outside the engine's table, held by
    // FRPtr): the last RemoveRef destroys the node and returns 0.
    int AddRef();
    int RemoveRef();
    int GetRefCount() const { return m_RefCount; }

    // --- phases: run the node's phase when its flag is clear, then set it

    void CheckPreInitialized();
    void CheckGeometryInitialized();
    void CheckInitialized();
    void CheckPostInitialized();
    // Runs DestroyGeometry when the geometry flag is set, then clears it.
    void CheckGeometryDestroyed();

    // --- reflection (linear scans; for loading and rare run-time use)

    // The index of the first member of that kind with exactly that full name,
    // or -1. The flag has no effect.
    int FindProperty(const Qv::PureString& name, bool unused = false) const;
    int FindSlot(const Qv::PureString& name, bool unused = false) const;
    int FindSignal(const Qv::PureString& name, bool unused = false) const;

    // The property at the index (below the property count).
    FRPropertyDesc& GetProperty(unsigned index) const { return m_Desc->m_Properties[static_cast<Qv::s32>(index)]; }
    // The address of the property's stored value; null for an index out of
    // range.
    void* GetPropertyPointer(unsigned index);
    // The stored value of the named property, or a zero T for a name the
    // type lacks. The text is not used.
    template<class T>
    const T& GetProperty(const Qv::PureString& name, const char* unused = nullptr)
    {
        const int i = FindProperty(name);
        return i < 0 ? ZeroValue<T>() : GetProperty<T>(static_cast<unsigned>(i), unused);
    }
    template<class T>
    const T& GetProperty(unsigned index, const char* unused)
    {
        void* p = GetPropertyPointer(index);
        return p ? *static_cast<const T*>(p) : ZeroValue<T>();
    }
    template<class T>
    static const T& ZeroValue()
    {
        static const T zero{};
        return zero;
    }

    // Copies of the descriptors; an empty descriptor (index -1) out of range.
    FRSlotDesc GetSlot(unsigned index) const;
    FRSignalDesc GetSignal(unsigned index) const;

    // Asks the engine whether this node may claim the named item.
    bool DuplicateCheck(const FRStr& name);

    // --- signals

    // The connector of the signal, or the shared empty connector for an index
    // out of range or an unconnected signal (whose entry, 0xFFFF, is never
    // below the table's count).
    const FRConnector& GetConnection(unsigned signalIndex) const
    {
        if (signalIndex < static_cast<unsigned>(m_ConnectionCount)) {
            const unsigned entry = m_Connections[signalIndex];
            if (entry < static_cast<unsigned>(m_ConnectorTable->getCount()))
                return m_ConnectorTable->getItems()[entry];
        }
        return s_EmptyConnection;
    }
    // Fires a signal with the payload at the address: a value of the
    // signal's argument type, or VoidPayload() for a signal that carries
    // nothing.
    void EmitPayload(int signalIndex, void* payload) const
    {
        GetConnection(static_cast<unsigned>(signalIndex))._Call(payload);
    }
    // Fires a signal that carries nothing: the slot gets the address of a
    // zeroed payload (large enough for any basic value kind).
    void EmitSignal(int signalIndex) { EmitPayload(signalIndex, VoidPayload()); }
    // Fires a signal with a value of its argument type. Numbers must be of
    // the signal kinds' own types, so that a literal 5 cannot reach an
    // integer slot as 4 bytes where it reads 8.
    template<class T>
    void EmitSignal(int signalIndex, const T& value)
    {
        static_assert(!std::is_arithmetic_v<T> || std::is_same_v<T, bool> || std::is_same_v<T, Qv::s64> ||
                          std::is_same_v<T, float>,
                      "signal values are bool, Qv::s64, float, FRUcs2 or pointers: convert the number first");
        EmitPayload(signalIndex, const_cast<T*>(&value));
    }
    // Fires the named signal; a name the type lacks reaches the empty
    // connector.
    template<class T>
    void TriggerSignal(const Qv::PureString& signal, const T& payload, bool unused = false)
    {
        GetConnection(static_cast<unsigned>(FindSignal(signal)))._Call(const_cast<T*>(&payload));
    }
    static void* VoidPayload();

    // Connects a signal of source to a slot of target: the connector is
    // appended to the engine's table and the source's entry for the signal
    // refers to it (a later connect of the same signal replaces it).
    // Negative indices, unknown names, missing nodes and argument types that
    // do not fit (IsConnectable) connect nothing. The position callers pass
    // is the new connector's position in the table; the entry always refers
    // to the connector actually appended.
    static bool Connect(FRTarget* source, const FRSignalDesc& signal, FRTarget* target, const FRSlotDesc& slot,
                        unsigned position);
    static bool Connect(FRTarget* source, const Qv::PureString& signal, FRTarget* target,
                        const Qv::PureString& slot, unsigned position = 0);
    static bool Connect(FRTarget* source, int signal, FRTarget* target, int slot, unsigned position = 0);
    // Whether a signal of one argument type may feed a slot of another: equal
    // types; any signal into a slot that takes nothing ("void"); a signal
    // that carries nothing into a "bool", "Qv::s64", "float" or "FRUcs2"
    // slot, which then reads a zeroed value (EmitSignal passes a zeroed
    // payload wide enough for each). Any other pair would make the handler
    // read its value as a type it is not.
    static bool IsConnectable(const FRStr& signalType, const FRStr& slotType);
    // Why Connect refuses the named signal and slot of two nodes (the texts
    // name the nodes as given): a missing signal or slot, argument types
    // that do not fit, or a full connection table.
    static Qv::String RefusedConnectionText(const Qv::PureString& sourceName, const FRTarget& source,
                                            const Qv::PureString& signal, const Qv::PureString& targetName,
                                            const FRTarget& target, const Qv::PureString& slot);
    int GetConnectionCount() const { return m_ConnectionCount; }
    // The connector position stored for a signal (kUnconnected when none).
    unsigned GetConnectionEntry(unsigned signalIndex) const
    {
        return signalIndex < static_cast<unsigned>(m_ConnectionCount) ? unsigned(m_Connections[signalIndex])
                                                                   : unsigned(kUnconnected);
    }

    // --- values and records

    // The saved flag is set and the version lies in the type's and the
    // property's ranges (bounds inclusive).
    static bool IsPropertySerializableStatic(const FRTargetDesc& desc, const FRPropertyDesc& property,
                                             unsigned version);
    // The virtual test, then the member index below the member count, the
    // saved flag and both version ranges.
    bool IsPropertySerializable(const FRPropertyDesc& property, unsigned version);
    // The number of properties for which the versioned test holds.
    int GetSerializableProprtyNum(unsigned version);
    // Whether the host is storing or restoring a player's snapshot: the
    // engine's user flag "HotseatSaveMode".
    bool IsHotseatSaveMode() const;
    // The hot-seat rule of classes with a skip-hot-seat flag, for their
    // IsPropertySerializable: a property without the saved flag never; else
    // always outside hot-seat saves, and during them only when the node's
    // flag is clear (so a skipping node keeps its values across a change of
    // player while the stored table state still holds them).
    bool IsHotseatSerializable(const FRPropertyDesc& property, bool skipHotseat) const;
    // Every property (only those the virtual test accepts when the flag is
    // set) back to its default.
    void SetPropertiesToDefault(bool onlySerializable);

    // "[type]name = \n{\n", one "name = value\n" per used property, "}\n".
    Qv::String ToString();
    // A fresh, initialised node of the type and name that the head of such a
    // text gives (property lines are not read); null for a text that has no
    // "[type]name =" head. The node is not added to the engine's table.
    static FRTarget* Parse(FREngine* engine, const Qv::PureString& text);

    // --- the registry (descriptors themselves: FRTypes.h)

    // The root descriptor: empty name, never registered.
    static FRTargetDesc& GetDescStatic();
    static FRTypeMap& GetRegistry();
    // Marks the class built, orders its properties, appends it to its own
    // type chain and enters it in the registry; returns 1.
    static int RegisterTarget(FRTargetDesc* desc);
    // The type index of the type registered under exactly that name, or -1.
    static int FindTypeIndex(const Qv::PureString& name);
    // Splits a name that may carry a member count ("DiverterX5": DiverterX,
    // Diverter, 5; "Replicator4": Replicator, Replicator, 4).
    static bool ParseTypeName(const Qv::PureString& name, FRStr& baseName, FRStr& templateName, int& count);
    // The descriptor for the exact name, else the template, else the base
    // name; count from the name, or the type's first member size when the
    // name gives none.
    static bool FindType(const Qv::PureString& name, FRTargetDesc*& desc, int& count);
    // A member count from a type name kept within the class's limit.
    static int LimitMemberCount(const FRTargetDesc* desc, int memberCount);
    // A descriptor of the type chain has exactly that name.
    static bool IsInstanceOf(const FRTargetDesc* desc, const Qv::PureString& typeName);
    bool IsInstanceOf(const Qv::PureString& typeName) const { return IsInstanceOf(m_Desc, typeName); }

    // The node's part of interface I, or null when its class does not
    // implement it.
    template<class I>
    I* GetInterface()
    {
        return m_Desc ? static_cast<I*>(m_Desc->m_InterfaceCasts[I::StaticGetInterfaceID()](this)) : nullptr;
    }

    // --- state

    FREngine* GetEngine() const { return m_Engine; }
    FRTargetDesc* GetDesc() const { return m_Desc; }
    const FRStr& GetTypeName() const;
    const FRStr& GetName() const { return m_Name; }
    int GetMemberCount() const { return m_MemberCount; }
    unsigned GetTableIndex() const { return m_TableIndex; }
    void SetTableIndex(unsigned index) { m_TableIndex = static_cast<Qv::u16>(index); }
    int GetPhaseFlags() const { return m_PhaseFlags; }
    int GetResetPriority() const { return m_ResetPriority; }
    void SetResetPriority(int priority) { m_ResetPriority = static_cast<Qv::u8>(priority); }
    int GetPostPostLoadPriority() const { return m_PostPostLoadPriority; }
    void SetPostPostLoadPriority(int priority) { m_PostPostLoadPriority = static_cast<Qv::u8>(priority); }

protected:
    FREngine* m_Engine;
    FRTargetDesc* m_Desc;
    Qv::u8 m_PhaseFlags;
    Qv::s8 m_RefCount;
    Qv::u8 m_PostPostLoadPriority;
    Qv::u8 m_ResetPriority;
    Qv::u16 m_MemberCount;
    Qv::u16 m_TableIndex;
    FRStr m_Name;
    Qv::u16* m_Connections; // in the engine's block memory
    int m_ConnectionCount;
    // The engine's connector table, read on every emission (kept here so
    // that node code reaches it without the engine's class).
    const Qv::DynamicArray<FRConnector>* m_ConnectorTable;

    static const FRConnector s_EmptyConnection;
};

inline void FRConnector::_Call(void* value) const
{
    if (!m_Target)
        return;
    int& depth = g_FREmissionNesting.m_Depth;
    if (depth >= FREmissionNesting::kMaxDepth) {
        depth |= FREmissionNesting::kDropping;
        return;
    }
    ++depth;
    m_Handler.m_Function(m_Target, m_Handler.m_MemberIndex, value);
    if (--depth == FREmissionNesting::kDropping)
        depth = 0;
}

// A counted pointer to a node (or any object with AddRef and RemoveRef):
// taking an object adds a reference, dropping it removes one, and the last
// removal destroys the object.
template<class T>
class FRPtr {
public:
    FRPtr() : m_Ptr(nullptr) {}
    explicit FRPtr(T* object) : m_Ptr(nullptr) { Set(object); }
    FRPtr(const FRPtr& other) : m_Ptr(nullptr) { Set(other.m_Ptr); }
    ~FRPtr() { Set(nullptr); }
    FRPtr& operator=(const FRPtr& other)
    {
        Set(other.m_Ptr);
        return *this;
    }

    // Nothing when the object is already held; otherwise the new object gains
    // a reference before the old one loses its own.
    void Set(T* object)
    {
        if (object == m_Ptr)
            return;
        if (object)
            object->AddRef();
        T* old = m_Ptr;
        m_Ptr = object;
        if (old)
            RemoveRef(old);
    }
    static int RemoveRef(T* object) { return object->RemoveRef(); }

    T* Get() const { return m_Ptr; }
    T* operator->() const { return m_Ptr; }
    operator T*() const { return m_Ptr; }

private:
    T* m_Ptr;
};

// A node of the memory statistics tree that GetMemStats fills.
class FRMemStat {
public:
    explicit FRMemStat(FRMemStat* parent = nullptr);
    ~FRMemStat();
    FRMemStat(const FRMemStat&) = delete;
    FRMemStat& operator=(const FRMemStat&) = delete;

    // The child of that name, or null (it does not create one).
    FRMemStat* GetChild(const FRStr& name);
    // The child of that name, created when absent.
    FRMemStat* AddChild(const FRStr& name);
    // Adds to this node's byte count and to the totals of it and every
    // ancestor.
    void AddBytes(int bytes);

    int m_UseCount;
    int m_ByteCount;
    int m_TotalByteCount;
    FRMemStat* m_Parent;
    FRMap<FRStr, FRMemStat*> m_Children;
};

#pragma once
// Type descriptors of the logic node classes, the sorted map the engine's
// tables are built on, and the process-wide type registry.
//
// Every node class describes itself once per process in an FRTargetDesc:
// its registered type name, how to create a node, its properties (with the
// value provider that prints, parses, saves and compares each one), its
// slots and its signals, the sizes of its numbered member families and the
// interfaces it implements. A class builds its descriptor by copying its
// base class's and appending its own members (see FRDeclare.h for the
// declaration helper every node class uses), then enters it in the registry
// under its type name. Static initialisers only hand the class's descriptor
// getter to FRTypeInitializer; the first engine builds every descriptor,
// sorts the registry and numbers the types by name.
#include "CFrond/Common/FRStr.h"
#include "CFrond/Common/Memory/Shutdownable.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

class FRTarget;
class FREngine;
class FRTargetDesc;
class FRPropertyValueProviderBase;

// How a member of a node is reached: a function of the node class (made by
// the declaration helper from a member, a member function or a member array)
// and the number of the member within its numbered family (as the member is
// named: 1 for the first unless the family counts from another number),
// or kNoIndex for a plain member.
typedef void (*FRSetterFunction)(FRTarget* node, unsigned memberIndex, void* value);
typedef void* (*FRGetterFunction)(FRTarget* node, unsigned memberIndex);

// Writes a value (given by address) into a node: a property's setter or a
// slot's handler.
class FRSetter {
public:
    enum { kNoIndex = 0xFFFF };

    FRSetter() : m_Function(nullptr), m_MemberIndex(kNoIndex) {}
    explicit FRSetter(FRSetterFunction function, unsigned memberIndex = kNoIndex)
        : m_Function(function), m_MemberIndex(static_cast<Qv::u16>(memberIndex))
    {
    }

    // Calls the function with the node, the member index and the value; an
    // empty setter does nothing.
    void _Call(FRTarget* node, void* value) const
    {
        if (m_Function)
            m_Function(node, m_MemberIndex, value);
    }
    bool IsEmpty() const { return m_Function == nullptr; }

    FRSetterFunction m_Function;
    Qv::u16 m_MemberIndex;
};

// Gives the address of a property's stored value in a node.
class FRGetter {
public:
    enum { kNoIndex = 0xFFFF };

    FRGetter() : m_Function(nullptr), m_MemberIndex(kNoIndex) {}
    explicit FRGetter(FRGetterFunction function, unsigned memberIndex = kNoIndex)
        : m_Function(function), m_MemberIndex(static_cast<Qv::u16>(memberIndex))
    {
    }

    // The address of the value, null for an empty getter.
    void* _Call(FRTarget* node) const { return m_Function ? m_Function(node, m_MemberIndex) : nullptr; }
    bool IsEmpty() const { return m_Function == nullptr; }

    FRGetterFunction m_Function;
    Qv::u16 m_MemberIndex;
};

// One property of a node class.
class FRPropertyDesc {
public:
    // Flag value 2: the property is part of the saved graph. Flag value 1 is
    // carried by many classes and read nowhere.
    enum { kFlagSaved = 2 };

    // Index -1, empty names, member index 0, empty setter and getter, no
    // provider, flags 0, empty type text, versions 0 to 0xFFFFFFFF.
    FRPropertyDesc();
    // Stores the values; the type text is the provider's signature (empty
    // without a provider).
    FRPropertyDesc(int index, const FRStr& baseName, int memberIndex, const FRStr& name, FRSetter setter,
                   FRGetter getter, FRPropertyValueProviderBase* provider, int flags, unsigned minVersion,
                   unsigned maxVersion);

    bool IsSaved() const { return (m_Flags & kFlagSaved) != 0; }
    bool IsInVersion(unsigned version) const { return version >= m_MinVersion && version <= m_MaxVersion; }
    // Sets the snapshot versions that hold the property (both inclusive).
    FRPropertyDesc& Versions(unsigned minVersion, unsigned maxVersion)
    {
        m_MinVersion = minVersion;
        m_MaxVersion = maxVersion;
        return *this;
    }

    int m_Index;
    FRStr m_BaseName;  // without the number of a numbered member
    int m_MemberIndex; // -1 plain; k for the k-th member (from 0) of a family
    FRStr m_Name;      // the full name: base name and k + 1 for a family member
    FRSetter m_Setter;
    FRGetter m_Getter;
    FRPropertyValueProviderBase* m_Provider;
    int m_Flags;
    FRStr m_TypeText;
    unsigned m_MinVersion;
    unsigned m_MaxVersion;
};

// One slot of a node class: the handler is called with the node and the
// address of the incoming value.
class FRSlotDesc {
public:
    // Index -1, member index -1, empty names and type, empty handler.
    FRSlotDesc();
    // The argument type "FRVoid" is stored as "void".
    FRSlotDesc(int index, const FRStr& baseName, int memberIndex, const FRStr& name, FRSetter handler,
               const FRStr& argType);

    int m_Index;
    FRStr m_BaseName;
    int m_MemberIndex;
    FRStr m_Name;
    FRSetter m_Handler;
    FRStr m_ArgType; // "void", "bool", "Qv::s64", "float", "FRUcs2" or a class name
};

// One signal of a node class.
class FRSignalDesc {
public:
    // Index -1, member index -1, empty names and type.
    FRSignalDesc();
    // The argument type "FRVoid" is stored as "void".
    FRSignalDesc(int index, const FRStr& baseName, int memberIndex, const FRStr& name, const FRStr& argType);

    int m_Index;
    FRStr m_BaseName;
    int m_MemberIndex;
    FRStr m_Name;
    FRStr m_ArgType;
};

// A property ordering request: the members of the family "member" go after
// the members of the family "anchor", interleaved by number.
struct PropertyPair {
    FRStr m_Anchor;
    FRStr m_Member;
};

typedef FRTarget* (*FRCreateFunction)(FREngine* engine, FRTargetDesc* desc, int memberCount, const FRStr& name,
                                      bool initialize);
// Gives the part of a node that implements an interface (null when the class
// does not implement it).
typedef void* (*FRInterfaceCastFunction)(FRTarget* node);

class FRTargetDesc {
public:
    enum { kMaxInterfaces = 8 };
    static constexpr unsigned kAllVersions = 0xFFFFFFFFu;

    // An empty descriptor with that name: type index 0, versions 0 to
    // 0xFFFFFFFF, no lists, every cast the null cast, flag bytes 0, no create
    // function.
    explicit FRTargetDesc(const FRStr& name = FRStr());
    FRTargetDesc(const FRTargetDesc&) = delete;
    FRTargetDesc& operator=(const FRTargetDesc&) = delete;

    // Takes every field of the base descriptor (lists element by element,
    // casts, flag bytes), then empties the property groups, which are never
    // inherited. The built-flag pointer, name, create function and version
    // range are the deriving class's to set.
    void CopyFrom(const FRTargetDesc& base);

    // Appends a member size; a negative size is ignored.
    void AddMultiSize(int size);
    // Empties the member sizes and adds the values in order (-1 for the ones
    // not needed).
    void SetMultiSizes(int s0, int s1 = -1, int s2 = -1, int s3 = -1, int s4 = -1, int s5 = -1, int s6 = -1,
                       int s7 = -1, int s8 = -1, int s9 = -1, int s10 = -1, int s11 = -1, int s12 = -1,
                       int s13 = -1, int s14 = -1);
    // The member count of a type name given without one: the first member
    // size, or 0.
    int GetDefaultMemberCount() const { return m_MultiSizes.getCount() > 0 ? m_MultiSizes[0] : 0; }

    // Records that the family "member" is to be interleaved after "anchor".
    void GroupProperties(const FRStr& anchor, const FRStr& member);
    // Orders the properties by their groups (nothing without groups) and
    // renumbers them.
    void SortProperties();
    // Clears the built flag, every list and every cast; name and version range
    // stay. The next GetDescStatic() of the class builds it again.
    void Deinit();

    static void* NullInterfaceCastFunction(FRTarget* node);

    int GetPropertyCount() const { return m_Properties.getCount(); }
    int GetSlotCount() const { return m_Slots.getCount(); }
    int GetSignalCount() const { return m_Signals.getCount(); }
    bool IsInVersion(unsigned version) const { return version >= m_MinVersion && version <= m_MaxVersion; }

    bool* m_Initialized;
    int m_TypeIndex; // rank of the name in the registry; 0 until the types are numbered
    unsigned m_MinVersion;
    unsigned m_MaxVersion;
    FRStr m_Name;
    FRCreateFunction m_Create;
    Qv::u8 m_NotIndexed;    // nodes of the type stay out of the engine's index by type
    Qv::u8 m_AutoDumpOrder; // the key of the engine's state dump order
    Qv::u8 m_BaseClassMark; // 1 for classes that only serve as bases; read nowhere
    // The largest member count a node of the class may take: the size of the
    // smallest numbered family (0 = no limit). Counts from type names are
    // clamped to it, so node code never indexes past its member arrays.
    int m_MemberLimit;
    Qv::DynamicArray<int> m_MultiSizes;
    Qv::DynamicArray<FRTargetDesc*> m_TypeChain; // every registered base, then the class itself
    Qv::DynamicArray<FRSlotDesc> m_Slots;
    Qv::DynamicArray<FRSignalDesc> m_Signals;
    Qv::DynamicArray<FRPropertyDesc> m_Properties;
    Qv::DynamicArray<FRStr> m_InterfaceNames;
    Qv::DynamicArray<PropertyPair> m_PropertyGroups;
    FRInterfaceCastFunction m_InterfaceCasts[kMaxInterfaces];
};

// ---------------------------------------------------------------------------
// Interfaces that node classes implement besides the node base. Ids are given
// out in the order of first use, from 0; at most FRTargetDesc::kMaxInterfaces
// interface types may exist.

class InterfaceBase {
public:
    virtual ~InterfaceBase();
    virtual int GetInterfaceID() const = 0;
    // The next free id; more interface types than the cast table holds stop
    // the program.
    static int GetNextInterfaceID();
};

template<class T>
class Interface : public InterfaceBase {
public:
    // T's id, taken from the counter on the first call (thread-safe).
    static int StaticGetInterfaceID()
    {
        static const int id = GetNextInterfaceID();
        return id;
    }
    int GetInterfaceID() const override { return StaticGetInterfaceID(); }
};

// ---------------------------------------------------------------------------
// The sorted map.

// compare(a, b): 1 when a goes after b, -1 when before, 0 when equal. Strings
// in the order of Qv::PureString (signed bytes, then the shorter first),
// numbers and pointers numerically.
template<class K>
struct FRDefaultCompare {
    static int compare(const K& a, const K& b)
    {
        if (a < b)
            return -1;
        return b < a ? 1 : 0;
    }
};

template<>
struct FRDefaultCompare<FRStr> {
    static int compare(const FRStr& a, const FRStr& b) { return a.View().compare(b.View()); }
};

template<class K, class V>
struct FRMapEntry {
    K m_Key;
    V m_Value;
};

template<class K, class V, class C>
struct FRMapSortFunctor {
    bool operator()(const FRMapEntry<K, V>& a, const FRMapEntry<K, V>& b) const
    {
        return C::compare(a.m_Key, b.m_Key) < 0;
    }
};

template<class K, class V, class C>
struct FRMapCompareFunctor {
    int compare(const K& key, const FRMapEntry<K, V>& entry) const { return C::compare(key, entry.m_Key); }
};

// A map kept as an array of entries, sorted lazily: additions append and
// mark the map unsorted; the next lookup sorts once and searches binary.
// Entries read by index are in key order after a Find. A map that changes
// must not be searched from two threads at once.
template<class K, class V, class C = FRDefaultCompare<K>>
class FRMap {
public:
    typedef FRMapEntry<K, V> Entry;

    FRMap() : m_Unsorted(false) {}
    explicit FRMap(int reserve) : m_Unsorted(false) { m_Entries.reserve(reserve); }

    // Appends without looking for the key; returns the new entry's index.
    int Add(const K& key, const V& value)
    {
        Entry& e = m_Entries.add();
        e.m_Key = key;
        e.m_Value = value;
        m_Unsorted = true;
        return m_Entries.getCount() - 1;
    }

    // The index of an entry with the key, or -1.
    int Find(const K& key)
    {
        const Qv::s32 n = m_Entries.getCount();
        if (n == 0)
            return -1;
        Sort();
        return m_Entries.lazyBinarySearch(key, 0, n - 1, FRMapCompareFunctor<K, V, C>());
    }

    // Overwrites the value of the key, or appends the entry.
    void Replace(const K& key, const V& value)
    {
        const int i = Find(key);
        if (i >= 0)
            m_Entries[i].m_Value = value;
        else
            Add(key, value);
    }

    // The value of the key, appended with a default value when absent. The
    // reference is valid until the map next changes or sorts.
    V& GetRef(const K& key)
    {
        int i = Find(key);
        if (i < 0)
            i = Add(key, V());
        return m_Entries[i].m_Value;
    }

    // Removes the entry Find gives for the key (order kept).
    void Remove(const K& key)
    {
        const int i = Find(key);
        if (i >= 0)
            m_Entries.removeAt(i);
    }

    // For maps that own their values (pointers): deletes every value, then
    // removes every entry.
    void DeleteAll()
    {
        for (Entry& e : m_Entries)
            delete e.m_Value;
        m_Entries.removeAll();
    }

    void RemoveAll()
    {
        m_Entries.removeAll();
        m_Unsorted = false;
    }

    // Sorts the entries by key when an addition left them unsorted.
    void Sort()
    {
        if (!m_Unsorted)
            return;
        if (m_Entries.getCount() > 1)
            m_Entries.quickSort(0, m_Entries.getCount() - 1, FRMapSortFunctor<K, V, C>());
        m_Unsorted = false;
    }

    int GetCount() const { return m_Entries.getCount(); }
    bool IsUnsorted() const { return m_Unsorted; }
    const K& GetKey(int i) const { return m_Entries[i].m_Key; }
    V& GetValue(int i) { return m_Entries[i].m_Value; }
    const V& GetValue(int i) const { return m_Entries[i].m_Value; }
    Entry& GetEntry(int i) { return m_Entries[i]; }
    void Reserve(int n) { m_Entries.reserve(n); }

    Qv::DynamicArray<Entry> m_Entries;
    bool m_Unsorted;
};

// The type registry: type name to descriptor. Two classes registering one
// name both stay; a lookup finds either.
class FRTypeMap : public Shutdownable, public FRMap<FRStr, FRTargetDesc*> {
public:
    FRTypeMap() : FRMap<FRStr, FRTargetDesc*>(256) {}
    // Clears every registered descriptor (each rebuilds on its next
    // GetDescStatic()) and empties the registry.
    void Shutdown() override;
};

// The descriptor getters of every node class, filled by static initialisers.
class FRTypeInitializer {
public:
    typedef FRTargetDesc& (*Getter)();
    enum { kMaxGetters = 1024 };

    static FRTypeInitializer& Get();

    // Appends a class's getter; a full table stops the program with a
    // message. Returns true (for static initialisers).
    bool Add(Getter getter);
    // Builds every listed class's descriptor, sorts the registry by name and
    // numbers the types by their rank. Each engine construction calls it;
    // only the first (or one after new registrations) changes anything.
    void InitializeTypes();

    int GetCount() const { return m_Count; }

private:
    FRTypeInitializer() : m_Count(0), m_Flag(false) {}

    Getter m_Getters[kMaxGetters];
    int m_Count;
    bool m_Flag; // never set
};

#pragma once
// FREngine, the container of one table's rules: it owns every logic node,
// gives each a table index and a short ID, indexes the nodes by type and by
// the interfaces their classes implement, holds the signal connections, runs
// the lifecycle phases over all nodes in table order, and keeps the logic
// time and a random generator. The engine is itself the block allocator its
// nodes and their texts are carved from; everything goes when it is
// destroyed. One engine is used by one thread at a time.
//
// The table host derives its table-logic object from FREngine.
#include "CFrond/Common/FRBlockAllocator.h"
#include "CFrond/Common/FRProcessable.h"
#include "CFrond/Common/FRTarget.h"
#include "Process/PlatformLib/HashMap.h"
#include "base/delegate.h"
#include "base/dynamicarray.h"
#include "base/random.h"

class FRHash;
class FRTextInputStream;
class FRLoadReport;

namespace Qv {
class InputStream;
} // namespace Qv

namespace PlatformLib {
// Short IDs hash like the runtime's other string keys.
template<>
struct HashMapKeyTraits<FRStr> : HashMapStringKeyTraits {};
} // namespace PlatformLib

// ---------------------------------------------------------------------------
// The engine's multi-map: entries appended unsorted, sorted by (key,
// insertion number) on the first lookup after a change, so the values of one
// key come back in the order they were added.

template<class K, class V>
struct FRMultiMapEntry {
    int m_Insertion;
    K m_Key;
    V m_Value;
};

template<class K, class V, class SortCompare, class SearchCompare>
class FRMultiMap;

template<class K, class V, class SortCompare, class SearchCompare>
class FRMultiMapIterator {
public:
    typedef FRMultiMap<K, V, SortCompare, SearchCompare> Map;

    FRMultiMapIterator() : m_Map(nullptr), m_Key(), m_Position(-1), m_Insertion(-1) {}
    FRMultiMapIterator(Map* map, const K& key, int position, int insertion)
        : m_Map(map), m_Key(key), m_Position(position), m_Insertion(insertion)
    {
    }

    // True and the next value of the key, false at the end.
    bool GetNext(V& out)
    {
        if (m_Position < 0 || !m_Map)
            return false;
        const auto& entries = m_Map->m_Entries;
        const int count = entries.getCount();
        while (m_Position < count && entries[m_Position].m_Insertion < m_Insertion)
            ++m_Position;
        if (m_Position >= count || SearchCompare::compare(entries[m_Position].m_Key, m_Key) != 0)
            return false;
        out = entries[m_Position].m_Value;
        ++m_Position;
        if (m_Position < count)
            m_Insertion = entries[m_Position].m_Insertion;
        else
            m_Position = -1;
        return true;
    }

private:
    Map* m_Map;
    K m_Key;
    int m_Position;
    int m_Insertion;
};

template<class K, class V, class SortCompare, class SearchCompare>
class FRMultiMap {
public:
    typedef FRMultiMapEntry<K, V> Entry;
    typedef FRMultiMapIterator<K, V, SortCompare, SearchCompare> Iterator;

    FRMultiMap() : m_Dirty(false) {}
    // For diagnostics.
    virtual FRStr KeyToString(const K&) { return FRStr(); }
    virtual FRStr ValueToString(const V&) { return FRStr(); }
    virtual ~FRMultiMap() {}

    void Add(const K& key, const V& value)
    {
        Entry& e = m_Entries.add();
        e.m_Insertion = m_Entries.getCount() - 1;
        e.m_Key = key;
        e.m_Value = value;
        m_Dirty = true;
    }

    // Sorts when dirty, then searches for the first entry of the key. The
    // result may name an entry of another key (the iterator checks); -1 when
    // the search ends without a candidate.
    int FindFirstEntry(const K& key)
    {
        Sort();
        const int count = m_Entries.getCount();
        if (count == 0)
            return -1;
        int lo = 0;
        int hi = count - 1;
        while (hi >= lo) {
            const int mid = (lo + hi) / 2;
            const int c = SearchCompare::compare(m_Entries[mid].m_Key, key);
            if (c < 0)
                lo = mid + 1;
            else if (c == 0)
                hi = mid;
            else
                hi = mid - 1;
            if (hi == lo)
                return hi;
        }
        return -1;
    }

    // An iterator over the values of the key in the order they were added.
    Iterator GetIterator(const K& key)
    {
        const int position = FindFirstEntry(key);
        return Iterator(this, key, position, position < 0 ? -1 : m_Entries[position].m_Insertion);
    }

    void Sort()
    {
        if (!m_Dirty)
            return;
        if (m_Entries.getCount() > 1)
            m_Entries.quickSort(0, m_Entries.getCount() - 1, EntryOrder());
        m_Dirty = false;
    }

    void Reserve(int n) { m_Entries.reserve(n); }
    void RemoveAll()
    {
        m_Entries.removeAll();
        m_Dirty = false;
    }
    int GetCount() const { return m_Entries.getCount(); }
    const Entry& GetEntry(int i) const { return m_Entries[i]; }

    Qv::DynamicArray<Entry> m_Entries;
    bool m_Dirty;

private:
    struct EntryOrder {
        bool operator()(const Entry& a, const Entry& b) const
        {
            const int c = SortCompare::compare(a.m_Key, b.m_Key);
            return c < 0 || (c == 0 && a.m_Insertion < b.m_Insertion);
        }
    };
};

// Nodes by type index: every node is entered under its own type and each of
// its registered base types.
class FRTypeManager : public FRMultiMap<int, FRTarget*, FRDefaultCompare<int>, FRDefaultCompare<int>> {
public:
    typedef FRMultiMap<int, FRTarget*, FRDefaultCompare<int>, FRDefaultCompare<int>> Base;
    using Base::GetIterator;

    // Every node of the named type and of types derived from it, in the order
    // they were added; nothing for an unknown name.
    Iterator GetIterator(const Qv::PureString& typeName);
    // The first node of the type added, or null. The flag has no effect.
    FRTarget* GetSingleton(const Qv::PureString& typeName, bool unused = false);

    // The registered type name, or "<Unknown type>".
    FRStr KeyToString(const int& typeIndex) override;
    // The node's name.
    FRStr ValueToString(FRTarget* const& node) override;
};

// Nodes by the names of the interfaces their classes implement.
typedef FRMultiMap<FRStr, FRTarget*, FRDefaultCompare<FRStr>, FRDefaultCompare<FRStr>> FRInterfaceMap;

// ---------------------------------------------------------------------------
// An array kept in ascending order by inserting at the position a binary
// search finds. Equal keys do not keep their insertion order.
template<class T, class Compare>
class FRSortedArray {
public:
    void Insert(const T& item)
    {
        const int count = m_Items.getCount();
        int position = 0;
        if (count > 0) {
            int lo = 0;
            int hi = count - 1;
            for (;;) {
                const int mid = (lo + hi) / 2;
                const int c = Compare::compare(item, m_Items[mid]);
                if (c == 0) {
                    position = mid;
                    break;
                }
                if (c > 0) {
                    if (mid >= hi) {
                        position = mid;
                        while (position < count && Compare::compare(m_Items[position], item) < 0)
                            ++position;
                        break;
                    }
                    lo = mid + 1;
                } else {
                    if (mid <= lo) {
                        position = lo;
                        break;
                    }
                    hi = mid - 1;
                }
            }
        }
        m_Items.addAt(position, item);
    }

    int GetCount() const { return m_Items.getCount(); }
    const T& operator[](int i) const { return m_Items[i]; }
    void Reserve(int n) { m_Items.reserve(n); }
    void RemoveAll() { m_Items.removeAll(); }

    Qv::DynamicArray<T> m_Items;
};

// Nodes by post-post-load priority.
struct FRPPLCompare {
    static int compare(FRTarget* a, FRTarget* b);
};
// Nodes by their type's auto-dump order, then by type index.
struct FRAutoDumpCompare {
    static int compare(FRTarget* a, FRTarget* b);
};
// Game modes by priority (FRResource.cpp).
class FRResourceOwner;
struct FRResourceOwnerCompare {
    static int compare(FRResourceOwner* a, FRResourceOwner* b);
};

// ---------------------------------------------------------------------------

class FREngine : public FRBlockAllocator {
public:
    // Table indices are 16-bit and 0xFFFF means "no engine".
    enum { kMaxObjects = 0xFFFF, kMaxConnectors = 0xFFFF };

    // Reserves the tables for the expected number of nodes and builds the
    // type descriptors of every registered class. checkLevel1 is what the
    // node classes call the table's logic version; checkLevel2 makes node
    // references check their types from 2 upward. The text is not used.
    FREngine(int expectedObjects, int checkLevel1, int checkLevel2, const Qv::PureString& name);
    // Destroys the geometry of every node, then every node, in table order,
    // then releases the blocks.
    ~FREngine() override;
    FREngine(const FREngine&) = delete;
    FREngine& operator=(const FREngine&) = delete;

    // Destroys every node (as the destructor does), then releases the blocks;
    // the engine is empty afterwards.
    void Shutdown() override;
    virtual FRStr GetID();
    // Logic time and second time to 0, then every node's Reset in reset
    // order.
    virtual void Reset();
    virtual void AddToLoadRepository(Qv::PureString unused1, Qv::PureString unused2);
    virtual void PreInitialize();
    virtual void InitializeGeometry();
    virtual void DestroyGeometry();
    virtual void Initialize();
    // Also builds the reset order, once per engine.
    virtual void PostInitialize();
    virtual void DumpState();
    virtual void PreProcess(float dt);
    virtual void Process(float dt);
    virtual void PostProcess(float dt);
    // False in the engine; the host answers its user flags.
    virtual bool CheckUserFlag(const FRStr& flag);
    virtual void Dump();

    void SetID(const FRStr& id) { m_ID = id; }

    // The two check levels given at construction. Node classes know the
    // first as the table's logic version and the second as the type-check
    // level.
    int GetCheckLevel1() const { return m_CheckLevel1; }
    int GetCheckLevel2() const { return m_CheckLevel2; }
    int GetLogicVersion() const { return m_CheckLevel1; }
    int GetTypeCheckLevel() const { return m_CheckLevel2; }

    // The version handed to every node's save and load; -1 until set.
    int GetSaveVersion() const { return m_SaveVersion; }
    void SetSaveVersion(int version) { m_SaveVersion = version; }

    // --- nodes

    // Gives the node the next table index, enters it under the short ID (a
    // later node under the same short ID takes the entry; the text must live
    // as long as the engine), by type unless its type is not indexed, and
    // under every interface name of its type. False (nothing added) for a
    // null node or a full table.
    bool AddObject(FRTarget* node, const FRStr& shortID);
    // Creates a node of the named type (names and short ID copied into the
    // engine's memory) and adds it; null for an unknown type or a full table.
    FRTarget* AddObject(const Qv::PureString& type, const Qv::PureString& shortID, const Qv::PureString& name,
                        bool initialize);
    // The node under the short ID; null for an unknown or empty one.
    FRTarget* FindObjectByShortID(const Qv::PureString& shortID);
    // The first node in table order with that name, or null (linear).
    FRTarget* FindObjectByID(const Qv::PureString& name);
    // The node at the table index, or null.
    FRTarget* GetObject(unsigned index) const
    {
        return index < static_cast<unsigned>(m_Nodes.getCount()) ? m_Nodes[static_cast<Qv::s32>(index)] : nullptr;
    }
    int GetObjectCount() const { return m_Nodes.getCount(); }
    // The generated name of n (base 52, least significant digit first: 'a'
    // to 'z', then 'A' to 'Z'; 0 "a", 52 "ab"), in the engine's memory.
    FRStr GenName(int n);

    FRTypeManager& GetTypeManager() { return m_TypeManager; }
    FRInterfaceMap& GetInterfaceMap() { return m_InterfaceMap; }
    // Every node whose class implements the named interface, in the order
    // they were added.
    FRInterfaceMap::Iterator GetInterfaceIterator(const Qv::PureString& interfaceName);

    // --- logic files (FRTextLoader.cpp, FRBinaryLoader.cpp; meant for an
    // empty engine)

    // Reads a text logic file ("skeleton_00.py") to its end. Lines that are
    // malformed or name an unknown type, node or property are left out and
    // reported; false when a node could not be created, so the host can
    // refuse the table. The flag does not change the result.
    bool ParseTxt(Qv::InputStream& stream, bool flag, FRLoadReport* report = nullptr);
    // Reads the type table that follows a "setupTypeTable" line, appending
    // each type name, up to the line "])".
    void ParseTypes(FRTextInputStream& stream, Qv::DynamicArray<FRStr>& typeNames);
    // Reads a binary logic file ("skeleton.bfr", "skeleton.dbfr"). Damaged
    // data (end of data, an index out of range, an unknown type or property,
    // a missing end marker) stops the parse with false; unknown signal or
    // slot names leave the connection out. The flag is not used.
    bool ParseBin(Qv::InputStream& stream, bool flag, FRLoadReport* report = nullptr);

    // --- connections

    // Appends a connector and returns its position, or -1 when the table is
    // full (positions are 16-bit and 0xFFFF means unconnected).
    int AddConnector(const FRConnector& connector);
    FRConnector& GetConnector(unsigned position) { return m_Connectors[static_cast<Qv::s32>(position)]; }
    int GetConnectorCount() const { return m_Connectors.getCount(); }
    const Qv::DynamicArray<FRConnector>& GetConnectors() const { return m_Connectors; }

    // --- identity, time and randomness

    void SetRandomSeed(int seed);
    int GetRandomSeed() const { return m_RandomSeed; }
    Qv::GoodRandom& GetRandom() { return m_Random; }
    // Always true.
    bool SetItemOwner(const FRTarget& node, const FRStr& item, bool strict);

    // The clocks add up in double precision, so a table that runs for days
    // keeps time to the frame; the nodes and the stored states take them as
    // float.
    float GetTime() const { return static_cast<float>(m_Time); }
    void SetTime(float time) { m_Time = time; }
    float GetSecondTime() const { return static_cast<float>(m_SecondTime); }
    void SetSecondTime(float time) { m_SecondTime = time; }
    // Advances the logic time and the second time together.
    void AddTime(float dt)
    {
        m_Time += dt;
        m_SecondTime += dt;
    }

    // The dot-matrix localisation switch: true from construction.
    bool IsLocalizedText() const { return m_LocalizedText; }
    void SetLocalizedText(bool on) { m_LocalizedText = on; }

    Qv::u64 GetSavePassNumber() const { return m_SavePassNumber; }
    void SetSavePassNumber(Qv::u64 number) { m_SavePassNumber = number; }

    // Callbacks run after a saved graph has been loaded.
    void AddPostLoadCallback(const Qv::Delegate<void()>& callback) { m_PostLoadCallbacks.add(callback); }
    const Qv::DynamicArray<Qv::Delegate<void()>>& GetPostLoadCallbacks() const { return m_PostLoadCallbacks; }

    // --- processing queues (FRProcessable.cpp), created on first demand

    // The queue of the number, or null outside 0 to 8.
    ProcessableQueue* GetProcessableQueue(FRProcessableType type);
    // Puts the node into the queue of its type.
    void EnableProcessable(FRProcessableBase* node);
    // One pass of the queue.
    void ProcessQueue(FRProcessableType type, float dt);
    // Empties every queue.
    void RemoveAllProcessables();

    // --- the graph snapshot and its savegame hash (FREngineSave.cpp)

    // Writes the snapshot (reserved zero digest, logic time, one record per
    // node at the save version) at the handler's position. False when it did
    // not fit: the buffer then holds an incomplete state.
    bool Save(DataBufferIOHandler& handler);
    // Reads a snapshot written at the save version; the logic time is taken
    // over only with restoreTime. Queue memberships follow the loaded
    // states. A snapshot cut short resets the engine (Reset) and gives false.
    // The caller compares the savegame hash before.
    bool Load(DataBufferIOHandler& handler, bool restoreTime);
    // Reads a snapshot as Load would read it and applies nothing: false when
    // it is cut short or one of its values refers to a node that is not there
    // or not of the value's type, so that a caller can refuse it before any
    // part of the graph changes.
    bool CheckSnapshot(DataBufferIOHandler& handler);
    // The fingerprint of the property layout at the version: node types,
    // their order, their saved properties and property types. Zero for an
    // engine without nodes of that version.
    FRHash GetSaveGameHash(unsigned version);

    // The table indices in reset order (empty until PostInitialize).
    const Qv::DynamicArray<Qv::u16>& GetResetOrder() const { return m_ResetOrder; }

    // --- resource-owner reports, over the owners in the engine's order

    // CRC-32 over two bytes per owner (the low byte, then the second byte of
    // its priority); 0 for no owners.
    static Qv::u32 ResourceOwnerCRC(const Qv::s64* priorities, int count);
    // (count + 7) / 8 bytes, at most 128: bit i set when owner i was
    // activated at least once; owners beyond 1024 set no bits. The caller owns
    // the bytes (array delete); null for no owners.
    static Qv::u8* ResourceOwnerUsageReport(const Qv::s32* activations, int count, int& byteCount);
    // The engine's game modes in ascending priority; each enters in its
    // Initialize and leaves in its destructor (FRResource.cpp).
    FRSortedArray<FRResourceOwner*, FRResourceOwnerCompare>& GetResourceOwners() { return m_ResourceOwners; }
    // The two reports above over the engine's game modes.
    Qv::u32 GetResourceOwnerCRC();
    Qv::u8* GetResourceOwnerUsageReport(int& byteCount);

    // The engines alive in the process.
    static int GetLiveCount();

private:
    void DestroyNodes();

    // Counts the engine among the live ones. When the last engine goes, the
    // process-wide pooled memory (the cleanups registered with the global
    // memory holder) is released. The first member, so it goes after every
    // other member, which may still hand pooled memory back.
    struct LiveCount {
        LiveCount();
        ~LiveCount();
        LiveCount(const LiveCount&) = delete;
        LiveCount& operator=(const LiveCount&) = delete;
    };
    LiveCount m_LiveCount;
    FRStr m_ID;
    int m_CheckLevel1;
    int m_CheckLevel2;
    int m_SaveVersion;
    FRTypeManager m_TypeManager;
    FRInterfaceMap m_InterfaceMap;
    Qv::DynamicArray<FRTarget*> m_Nodes;
    Qv::DynamicArray<Qv::u16> m_ResetOrder;
    bool m_ResetOrderBuilt;
    PlatformLib::HashMap<FRStr, FRTarget*> m_ShortIDs;
    Qv::DynamicArray<FRConnector> m_Connectors;
    ProcessableQueue m_Queues[kFRProcessableTypeCount];
    int m_QueueCount;
    Qv::DynamicArray<Qv::Delegate<void()>> m_PostLoadCallbacks;
    double m_Time;
    double m_SecondTime;
    Qv::u64 m_SavePassNumber;
    bool m_LocalizedText;
    Qv::GoodRandom m_Random;
    int m_RandomSeed;
    FRSortedArray<FRResourceOwner*, FRResourceOwnerCompare> m_ResourceOwners;
};

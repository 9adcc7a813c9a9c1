#pragma once
// The runtime's hash map: linear hashing over a growable element array with
// a free list.
//
// The table grows one bucket at a time: whenever an insertion lifts the used
// slots above 0.8 per bucket, one old bucket is split into one new bucket,
// and the bucket index doubles only when all its buckets are in use, so no
// insertion ever rehashes the whole table. The element array grows by half
// its size and reuses freed slots first (the slot freed last is taken
// first). Duplicate keys are kept as separate elements by InsertElement; a
// lookup finds the one inserted last.
//
// Key hashes: strings (Qv::String, Qv::ConstString, Qv::PureString) by
// Jenkins' one-at-a-time hash over their bytes; 8-, 16- and 32-bit integers
// by their value; 64-bit integers and pointers by the one-at-a-time hash over
// their bytes. Other key types specialise PlatformLib::HashMapKeyTraits
// (a static Hash and Equal).
//
// A map belongs to one thread at a time.
#include <new>
#include <type_traits>
#include <utility>

#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"
#include "base/syserror.h"

namespace PlatformLib {

// Jenkins' one-at-a-time hash of the bytes (taken unsigned), from 0; no
// bytes give 0.
Qv::u32 OneAtATimeHash(const void* data, Qv::s32 length);

template<class K>
struct HashMapKeyTraits {
    static Qv::u32 Hash(const K& key)
    {
        if constexpr (std::is_pointer_v<K>) {
            return OneAtATimeHash(&key, static_cast<Qv::s32>(sizeof(K)));
        } else if constexpr (std::is_integral_v<K> && sizeof(K) <= 4) {
            return static_cast<Qv::u32>(static_cast<std::make_unsigned_t<K>>(key));
        } else {
            static_assert(std::is_integral_v<K>, "HashMapKeyTraits: no hash for this key type");
            return OneAtATimeHash(&key, static_cast<Qv::s32>(sizeof(K)));
        }
    }
    static bool Equal(const K& a, const K& b) { return a == b; }
};

// Strings: same length and the same bytes (case-sensitive).
struct HashMapStringKeyTraits {
    static Qv::u32 Hash(const Qv::PureString& key) { return OneAtATimeHash(key.chars(), key.length()); }
    static bool Equal(const Qv::PureString& a, const Qv::PureString& b)
    {
        return a.length() == b.length() &&
               (a.length() <= 0 || __builtin_memcmp(a.chars(), b.chars(), static_cast<size_t>(a.length())) == 0);
    }
};
template<>
struct HashMapKeyTraits<Qv::String> : HashMapStringKeyTraits {};
template<>
struct HashMapKeyTraits<Qv::ConstString> : HashMapStringKeyTraits {};
template<>
struct HashMapKeyTraits<Qv::PureString> : HashMapStringKeyTraits {};

template<class K, class V>
class HashMap {
public:
    // The end of a chain, an empty bucket, "not found".
    static constexpr Qv::u32 kNone = 0x7FFFFFFF;

    // An empty map without storage: lookups find nothing and the first
    // insertion initialises it for 32 elements.
    HashMap() = default;
    explicit HashMap(Qv::u32 expected) { Init(expected); }
    HashMap(const HashMap& other) { CopyFrom(other); }
    HashMap& operator=(const HashMap& other)
    {
        if (this != &other) {
            Destroy();
            CopyFrom(other);
        }
        return *this;
    }
    virtual ~HashMap() { Destroy(); }

    // Level L is the smallest L >= 5 with 2^L >= expected: 2^L buckets, all
    // in use, and 2^L element slots. Storage from an earlier Init is
    // released first. The default value is cleared.
    void Init(Qv::u32 expected)
    {
        Destroy();
        Qv::u8 level = 5;
        while (level < 31 && (Qv::u32(1) << level) < expected)
            ++level;
        const Qv::u32 size = Qv::u32(1) << level;
        m_Level = level;
        m_IndexCapacity = size;
        m_Mask = size - 1;
        m_BucketCount = size;
        m_Index = new Qv::u32[size];
        for (Qv::u32 i = 0; i < size; ++i)
            m_Index[i] = kNone;
        m_Capacity = size;
        m_Elements = new Element[size];
        m_UsedSlots = 0;
        m_Count = 0;
        m_FreeHead = kNone;
        m_HasDefault = false;
    }

    // Releases the storage (destroying keys and values); counts 0.
    void Destroy()
    {
        if (m_Elements) {
            for (Qv::u32 i = 0; i < m_UsedSlots; ++i) {
                if (IsLive(i))
                    DestroySlot(m_Elements[i]);
            }
        }
        delete[] m_Elements;
        delete[] m_Index;
        m_Elements = nullptr;
        m_Index = nullptr;
        m_BucketCount = 0;
        m_IndexCapacity = 0;
        m_Count = 0;
        m_UsedSlots = 0;
        m_Capacity = 0;
        m_FreeHead = kNone;
    }

    // The bucket of a key.
    Qv::u32 FindBlock(const K& key) const { return BlockOfHash(Traits::Hash(key)); }

    // The slot of the first element of the key's chain with an equal key,
    // or kNone.
    Qv::u32 FindPosition(const K& key) const
    {
        if (!m_Index)
            return kNone;
        Qv::u32 slot = m_Index[FindBlock(key)];
        while (slot != kNone) {
            const Element& e = m_Elements[slot];
            if (Traits::Equal(e.key, key))
                return slot;
            slot = e.next;
        }
        return kNone;
    }

    // Adds an element (also when the key is present) and answers its value:
    // the default value when one is set, otherwise a value-initialised V.
    V& InsertElement(const K& key)
    {
        if (!m_Index)
            Init(32);
        Qv::u32 slot;
        if (m_FreeHead != kNone) {
            slot = m_FreeHead;
            m_FreeHead = m_Elements[slot].next & ~kFreeBit;
            ConstructSlot(m_Elements[slot], key);
        } else if (m_UsedSlots == m_Capacity) {
            // The key may be one of ours, which growing moves.
            K copy(key);
            ExpandTable();
            slot = m_UsedSlots++;
            ConstructSlot(m_Elements[slot], copy);
        } else {
            slot = m_UsedSlots++;
            ConstructSlot(m_Elements[slot], key);
        }
        Element& e = m_Elements[slot];
        const Qv::u32 block = FindBlock(e.key);
        e.next = m_Index[block];
        m_Index[block] = slot;
        while (static_cast<double>(m_BucketCount) * 0.8 < static_cast<double>(m_UsedSlots))
            InsertBlock();
        ++m_Count;
        return e.value;
    }

    // The value of the key, added when absent.
    V& operator[](const K& key)
    {
        const Qv::u32 slot = FindPosition(key);
        if (slot != kNone)
            return m_Elements[slot].value;
        return InsertElement(key);
    }

    bool Find(const K& key, V& value) const
    {
        const Qv::u32 slot = FindPosition(key);
        if (slot == kNone)
            return false;
        value = m_Elements[slot].value;
        return true;
    }
    // The value of the key, or null.
    V* FindValue(const K& key)
    {
        const Qv::u32 slot = FindPosition(key);
        return slot == kNone ? nullptr : &m_Elements[slot].value;
    }
    const V* FindValue(const K& key) const
    {
        const Qv::u32 slot = FindPosition(key);
        return slot == kNone ? nullptr : &m_Elements[slot].value;
    }
    bool Contains(const K& key) const { return FindPosition(key) != kNone; }

    // Removes the first matching element of the key's chain, giving its value
    // out; its slot is the next one an insertion takes.
    bool Remove(const K& key, V& value) { return RemoveImpl(key, &value); }
    bool Remove(const K& key) { return RemoveImpl(key, nullptr); }

    // Inserts every element of the other map (keys in both then appear
    // twice).
    void Union(const HashMap& other)
    {
        if (&other == this) {
            const HashMap copy(other);
            Union(copy);
            return;
        }
        for (ConstIterator it(other); it.Next();)
            InsertElement(it.GetKey()) = it.GetValue();
    }

    // For maps of owned pointers: deletes every value, then starts again
    // empty for 32 elements.
    void DeleteAll()
    {
        static_assert(std::is_pointer_v<V>, "DeleteAll needs pointer values");
        for (Qv::u32 i = 0; i < m_UsedSlots; ++i) {
            if (IsLive(i))
                delete m_Elements[i].value;
        }
        Destroy();
        Init(32);
    }

    // New elements start with this value.
    void SetDefaultValue(const V& value)
    {
        m_Default = value;
        m_HasDefault = true;
    }

    Qv::u32 GetCount() const { return m_Count; }
    Qv::u32 GetBucketCount() const { return m_BucketCount; }
    Qv::u32 GetIndexCapacity() const { return m_IndexCapacity; }
    Qv::u32 GetCapacity() const { return m_Capacity; }
    Qv::u32 GetUsedSlots() const { return m_UsedSlots; }
    Qv::u8 GetLevel() const { return m_Level; }
    // The first slot of a bucket's chain (kNone when empty).
    Qv::u32 GetBucketHead(Qv::u32 bucket) const { return m_Index[bucket]; }
    // The element at a slot that FindPosition or a chain gave.
    const K& GetKeyAt(Qv::u32 slot) const { return m_Elements[slot].key; }
    V& GetValueAt(Qv::u32 slot) { return m_Elements[slot].value; }
    const V& GetValueAt(Qv::u32 slot) const { return m_Elements[slot].value; }
    Qv::u32 GetNextAt(Qv::u32 slot) const { return m_Elements[slot].next; }

    // Visits buckets 0 to bucket count - 1 in order, each chain from its
    // head. The map must not change during the visit.
    template<class M, class VV>
    class IteratorBase {
    public:
        explicit IteratorBase(M& map) : m_Map(&map) {}
        bool Next()
        {
            if (m_Slot != kNone)
                m_Slot = m_Map->m_Elements[m_Slot].next;
            while (m_Slot == kNone) {
                if (m_Bucket + 1 >= m_Map->m_BucketCount)
                    return false;
                ++m_Bucket;
                m_Slot = m_Map->m_Index[m_Bucket];
            }
            return true;
        }
        const K& GetKey() const { return m_Map->m_Elements[m_Slot].key; }
        VV& GetValue() const { return m_Map->m_Elements[m_Slot].value; }
        Qv::u32 GetSlot() const { return m_Slot; }

    private:
        M* m_Map;
        Qv::u32 m_Bucket = Qv::u32(-1);
        Qv::u32 m_Slot = kNone;
    };
    using Iterator = IteratorBase<HashMap, V>;
    using ConstIterator = IteratorBase<const HashMap, const V>;

private:
    using Traits = HashMapKeyTraits<K>;
    static constexpr Qv::u32 kFreeBit = 0x80000000u;

    // Key and value live only while the slot is in use; next holds the
    // chain link, or on a free slot the next free slot with bit 31 set.
    struct Element {
        union {
            K key;
        };
        union {
            V value;
        };
        Qv::u32 next;

        Element() : next(kNone) {}
        ~Element() {}
    };

    bool IsLive(Qv::u32 slot) const { return (m_Elements[slot].next & kFreeBit) == 0; }

    void ConstructSlot(Element& e, const K& key)
    {
        ::new (static_cast<void*>(&e.key)) K(key);
        if (m_HasDefault)
            ::new (static_cast<void*>(&e.value)) V(m_Default);
        else
            ::new (static_cast<void*>(&e.value)) V();
    }
    static void DestroySlot(Element& e)
    {
        e.key.~K();
        e.value.~V();
    }

    Qv::u32 BlockOfHash(Qv::u32 hash) const
    {
        Qv::u32 block = hash & m_Mask;
        if (block >= m_BucketCount)
            block -= Qv::u32(1) << (m_Level - 1);
        return block;
    }

    bool RemoveImpl(const K& key, V* value)
    {
        if (!m_Index)
            return false;
        Qv::u32* link = &m_Index[FindBlock(key)];
        while (*link != kNone) {
            const Qv::u32 slot = *link;
            Element& e = m_Elements[slot];
            if (Traits::Equal(e.key, key)) {
                *link = e.next;
                if (value)
                    *value = std::move(e.value);
                DestroySlot(e);
                e.next = m_FreeHead | kFreeBit;
                m_FreeHead = slot;
                --m_Count;
                return true;
            }
            link = &e.next;
        }
        return false;
    }

    // One linear-hashing split: bucket b = the old bucket count takes the
    // elements of bucket b & (2^(level-1) - 1) that now hash to it.
    void InsertBlock()
    {
        if (m_BucketCount == m_IndexCapacity)
            ExpandIndex();
        const Qv::u32 block = m_BucketCount++;
        m_Index[block] = kNone;
        const Qv::u32 split = block & ((Qv::u32(1) << (m_Level - 1)) - 1);
        Qv::u32* link = &m_Index[split];
        while (*link != kNone) {
            const Qv::u32 slot = *link;
            Element& e = m_Elements[slot];
            if (FindBlock(e.key) == block) {
                *link = e.next;
                e.next = m_Index[block];
                m_Index[block] = slot;
            } else {
                link = &e.next;
            }
        }
    }

    void ExpandIndex()
    {
        Qv::fatalUnless(m_Level < 31, "hash map: too many buckets");
        const Qv::u32 capacity = m_IndexCapacity * 2;
        Qv::u32* index = new Qv::u32[capacity];
        for (Qv::u32 i = 0; i < m_BucketCount; ++i)
            index[i] = m_Index[i];
        for (Qv::u32 i = m_BucketCount; i < capacity; ++i)
            index[i] = kNone;
        delete[] m_Index;
        m_Index = index;
        m_IndexCapacity = capacity;
        m_Mask = capacity - 1;
        ++m_Level;
    }

    void ExpandTable()
    {
        // Slot numbers must stay below the chain end marker.
        Qv::fatalUnless(m_Capacity < kNone - 1, "hash map: too many elements");
        Qv::u64 grown = Qv::u64(m_Capacity) * 3 / 2;
        if (grown <= m_Capacity)
            grown = Qv::u64(m_Capacity) + 1;
        if (grown > kNone - 1)
            grown = kNone - 1;
        const Qv::u32 capacity = static_cast<Qv::u32>(grown);
        Element* elements = new Element[capacity];
        for (Qv::u32 i = 0; i < m_UsedSlots; ++i) {
            Element& from = m_Elements[i];
            Element& to = elements[i];
            to.next = from.next;
            if (IsLive(i)) {
                ::new (static_cast<void*>(&to.key)) K(std::move(from.key));
                ::new (static_cast<void*>(&to.value)) V(std::move(from.value));
                DestroySlot(from);
            }
        }
        delete[] m_Elements;
        m_Elements = elements;
        m_Capacity = capacity;
    }

    void CopyFrom(const HashMap& other)
    {
        m_BucketCount = other.m_BucketCount;
        m_IndexCapacity = other.m_IndexCapacity;
        m_Count = other.m_Count;
        m_UsedSlots = other.m_UsedSlots;
        m_Capacity = other.m_Capacity;
        m_FreeHead = other.m_FreeHead;
        m_Level = other.m_Level;
        m_Mask = other.m_Mask;
        m_HasDefault = other.m_HasDefault;
        if (other.m_HasDefault)
            m_Default = other.m_Default;
        if (!other.m_Index)
            return;
        m_Index = new Qv::u32[m_IndexCapacity];
        for (Qv::u32 i = 0; i < m_IndexCapacity; ++i)
            m_Index[i] = other.m_Index[i];
        m_Elements = new Element[m_Capacity];
        for (Qv::u32 i = 0; i < m_UsedSlots; ++i) {
            const Element& from = other.m_Elements[i];
            Element& to = m_Elements[i];
            to.next = from.next;
            if ((from.next & kFreeBit) == 0) {
                ::new (static_cast<void*>(&to.key)) K(from.key);
                ::new (static_cast<void*>(&to.value)) V(from.value);
            }
        }
    }

    Qv::u32* m_Index = nullptr;
    Qv::u32 m_BucketCount = 0;
    Qv::u32 m_IndexCapacity = 0;
    Element* m_Elements = nullptr;
    Qv::u32 m_Count = 0;
    Qv::u32 m_UsedSlots = 0;
    Qv::u32 m_Capacity = 0;
    Qv::u32 m_FreeHead = kNone;
    Qv::u8 m_Level = 0;
    Qv::u32 m_Mask = 0;
    V m_Default{};
    bool m_HasDefault = false;
};

} // namespace PlatformLib

#pragma once
// Server states: named, typed facts about the device, the account or the
// player's settings that the telemetry client reports to the game server.
//
// A state sends a "StateChanged" event (its id, its dimension when it has
// one, the old and the new value) whenever its value changes once it is
// initialised. Until the service knows a user, values wait in the state's
// pending queue and Get answers the newest of them; initialisation replays
// them in order as changes.
//
// A collection is itself a registered state that holds element states by a
// signed 32-bit index (the element's dimension). Values are set on elements
// only: the collection's own Set, Get and EventWrite are programming errors
// and stop the program in an orderly way.
//
// Stored form (the per-user blob): the tagged current value; a collection
// writes a 16-bit element count, then per element a 32-bit index and the
// element's tagged value. All integers are big-endian except the float
// payload, which keeps its native little-endian form. Read returns false
// without changing the state when the reader holds too few bytes for the
// stored form (a string length larger than the bytes left included), so the
// blob can hand each entry exactly its stored bytes.
//
// States take no lock: Set and Get of one state run on one thread (the main
// thread); the service calls OnInitialized, Read and CreateTelemetryEvent
// under the telemetry lock.
#include <climits>
#include <type_traits>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/HashMap.h"
#include "Process/PlatformLib/Lock.h"
#include "Process/PlatformLib/Queue.h"
#include "Process/PlatformLib/Telemetry/TelemetryRecords.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

class GameServerEventType;

class GameServerStateBase {
public:
    // The dimension of a state that has none (every registered state).
    static constexpr int kNoDim = INT_MIN;
    // Type codes, as the service's typed lookups test them.
    enum { TypeInt = 0, TypeFloat = 1, TypeStr = 2, TypeBool = 3 };

    // Stores the fields and registers the state with the telemetry service
    // when it has no dimension and a name.
    GameServerStateBase(const Qv::PureString& name, int id, const Qv::PureString& category, int dim,
                        int firstSetting, int secondSetting);
    GameServerStateBase(const GameServerStateBase&) = delete;
    GameServerStateBase& operator=(const GameServerStateBase&) = delete;

    // Text of the current value (not a pending one).
    virtual Qv::String ValueToString() const = 0;
    virtual ~GameServerStateBase();
    virtual bool IsCollection() const { return false; }
    // Sends a "StateChanged" event carrying this state.
    virtual void CreateTelemetryEvent();
    // Marks the state initialised.
    virtual void OnInitialized();
    // Back to the state of a fresh start: the default value, nothing
    // queued, not initialised; a collection holds no element (a test's
    // clean state).
    virtual void ForgetValues() { m_Initialized = false; }
    virtual int GetType() const = 0;
    // Bytes that Write writes.
    virtual int GetDataSize() const = 0;
    // Bytes that EventWrite writes.
    virtual int GetEventDataSize() const = 0;
    // The stored form.
    virtual void Write(WriteBuffer& buffer) const = 0;
    // The sub-values inside a telemetry event: the id, the dimension when
    // there is one, the previous and the current value, each tagged.
    virtual void EventWrite(WriteBuffer& buffer) const = 0;
    // Reads the stored form into the current value; false, the state
    // unchanged, when the reader lacks bytes. The version is not used.
    virtual bool Read(ReadBuffer& buffer, int version) = 0;
    // "State[Name='<name>'<, Dim=n>, Value=<value>]", the value text cut at
    // 900 characters, the whole text at 1023.
    virtual Qv::String ToString() const;

    int GetId() const { return m_ID; }
    const Qv::String& GetName() const { return m_Name; }
    const Qv::String& GetCategory() const { return m_Category; }
    int GetDim() const { return m_Dim; }
    bool HasDim() const { return m_Dim != kNoDim; }
    int GetFirstSetting() const { return m_FirstSetting; }
    int GetSecondSetting() const { return m_SecondSetting; }
    bool IsInitialized() const { return m_Initialized; }
    // Sub-values of the state's event: 3, or 4 with a dimension.
    int GetEventParamNum() const { return HasDim() ? 4 : 3; }

    // A masked state shows "<masked>" instead of its value in ToString and
    // in log lines; the wire and stored forms are unchanged.
    void SetMasked(bool masked) { m_Masked = masked; }
    bool IsMasked() const { return m_Masked; }

    // The event type of every state's change event: wire id 1,
    // "StateChanged", group "State"; built on first use.
    static const GameServerEventType& GetStateChangedEventType();

protected:
    // Registers with the service when the state has no dimension and a name.
    void Register();

    int m_ID;
    Qv::String m_Name;
    Qv::String m_Category;
    int m_Dim;
    int m_FirstSetting;
    int m_SecondSetting;
    bool m_Initialized;
    bool m_Masked;
};

// The encoded values: a tag byte and the payload.
template<class T, class Enable = void>
struct GameServerStateValue;

template<>
struct GameServerStateValue<long long> {
    static constexpr int kType = GameServerStateBase::TypeInt;
    static long long Zero() { return 0; }
    static int Size(const long long&) { return 9; }
    static void Write(WriteBuffer& buffer, const long long& value);
    static bool ReadPayload(ReadBuffer& buffer, long long& value);
    static Qv::String Text(const long long& value);
};

template<>
struct GameServerStateValue<float> {
    static constexpr int kType = GameServerStateBase::TypeFloat;
    static float Zero() { return 0.0f; }
    static int Size(const float&) { return 5; }
    // An infinite or not-a-number value is written as 0.0.
    static void Write(WriteBuffer& buffer, const float& value);
    static bool ReadPayload(ReadBuffer& buffer, float& value);
    static Qv::String Text(const float& value);
};

template<>
struct GameServerStateValue<bool> {
    static constexpr int kType = GameServerStateBase::TypeBool;
    static bool Zero() { return false; }
    static int Size(const bool&) { return 2; }
    static void Write(WriteBuffer& buffer, const bool& value);
    static bool ReadPayload(ReadBuffer& buffer, bool& value);
    static Qv::String Text(const bool& value);
};

template<>
struct GameServerStateValue<Qv::String> {
    static constexpr int kType = GameServerStateBase::TypeStr;
    // Texts longer than a 16-bit length can say are cut to 65,535 bytes.
    static constexpr int kMaxLength = 65535;
    static Qv::String Zero() { return Qv::String(); }
    static int Size(const Qv::String& value);
    static void Write(WriteBuffer& buffer, const Qv::String& value);
    static bool ReadPayload(ReadBuffer& buffer, Qv::String& value);
    static Qv::String Text(const Qv::String& value) { return value; }
};

// Enumerations travel as integers: the 32-bit value zero-extended to 64 bits;
// reading keeps the low 32 bits (a value the enumeration does not list stays
// as read).
struct GameServerEnumStateValue {
    static void Write(WriteBuffer& buffer, Qv::u32 value);
    static bool ReadPayload(ReadBuffer& buffer, Qv::u32& value);
    static Qv::String Text(Qv::s32 value);
};

template<class E>
struct GameServerStateValue<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr int kType = GameServerStateBase::TypeInt;
    static E Zero() { return static_cast<E>(0); }
    static int Size(const E&) { return 9; }
    static void Write(WriteBuffer& buffer, const E& value)
    {
        GameServerEnumStateValue::Write(buffer, static_cast<Qv::u32>(value));
    }
    static bool ReadPayload(ReadBuffer& buffer, E& value)
    {
        Qv::u32 raw = 0;
        if (!GameServerEnumStateValue::ReadPayload(buffer, raw))
            return false;
        value = static_cast<E>(raw);
        return true;
    }
    static Qv::String Text(const E& value) { return GameServerEnumStateValue::Text(static_cast<Qv::s32>(value)); }
};

// Shared pieces of the typed states, kept out of the template.
namespace GameServerStateDetail {
// Needs the tag byte and size - 1 payload bytes in the reader.
bool HasBytes(const ReadBuffer& buffer, int size);
void SkipTag(ReadBuffer& buffer);
// Writes the id and, with a dimension, the dimension as tagged Int64s.
void WriteEventHead(WriteBuffer& buffer, const GameServerStateBase& state);
int EventHeadSize(const GameServerStateBase& state);
// The collection's own Set, Get and EventWrite: an orderly stop.
[[noreturn]] void CollectionMisuse(const Qv::String& name, const char* operation);
} // namespace GameServerStateDetail

template<class T>
class GameServerState : public GameServerStateBase {
public:
    using ValueType = T;
    using Value = GameServerStateValue<T>;

    GameServerState(const Qv::PureString& name, int id, const Qv::PureString& category, int dim, int firstSetting,
                    int secondSetting, const T& defaultValue)
        : GameServerStateBase(name, id, category, dim, firstSetting, secondSetting),
          m_Pending(16),
          m_Default(defaultValue),
          m_Previous(defaultValue),
          m_Current(defaultValue)
    {
    }

    Qv::String ValueToString() const override { return Value::Text(m_Current); }

    // Once initialised: a value different from the current one becomes the
    // current one and one "StateChanged" event carries (previous, current).
    // Before: queued unless it equals the newest queued value.
    virtual void Set(const T& value)
    {
        if (m_Initialized) {
            if (value == m_Current)
                return;
            m_Previous = m_Current;
            m_Current = value;
            CreateTelemetryEvent();
            m_Previous = m_Current;
            return;
        }
        if (!m_Pending.IsEmpty() && value == Newest())
            return;
        m_Pending.Push(value);
    }

    // The newest queued value, else the current one.
    virtual const T& Get() const { return m_Pending.IsEmpty() ? m_Current : Newest(); }

    // Bytes of one encoded value.
    virtual int GetDataSize(const T& value) const { return Value::Size(value); }
    // One encoded value: tag and payload.
    virtual void Write(WriteBuffer& buffer, const T& value) const { Value::Write(buffer, value); }

    void OnInitialized() override
    {
        GameServerStateBase::OnInitialized();
        T value;
        while (m_Pending.Pop(value))
            Set(value);
    }

    void ForgetValues() override
    {
        GameServerStateBase::ForgetValues();
        T dropped;
        while (m_Pending.Pop(dropped)) {
        }
        m_Previous = m_Default;
        m_Current = m_Default;
    }

    int GetType() const override { return Value::kType; }
    int GetDataSize() const override { return GetDataSize(m_Current); }
    int GetEventDataSize() const override
    {
        return GameServerStateDetail::EventHeadSize(*this) + GetDataSize(m_Previous) + GetDataSize(m_Current);
    }
    void Write(WriteBuffer& buffer) const override { Write(buffer, m_Current); }
    void EventWrite(WriteBuffer& buffer) const override
    {
        GameServerStateDetail::WriteEventHead(buffer, *this);
        Write(buffer, m_Previous);
        Write(buffer, m_Current);
    }
    // The tag byte is skipped; the payload becomes the current value. The
    // previous value and the queue stay, nothing is sent.
    bool Read(ReadBuffer& buffer, int /*version*/) override
    {
        if (!GameServerStateDetail::HasBytes(buffer, 1))
            return false;
        GameServerStateDetail::SkipTag(buffer);
        return Value::ReadPayload(buffer, m_Current);
    }

    // The values as the service and tests see them.
    const T& GetCurrent() const { return m_Current; }
    const T& GetPrevious() const { return m_Previous; }
    int GetPendingCount() const { return m_Pending.GetCount(); }

protected:
    const T& Newest() const
    {
        typename QueueBase<T, NoLock>::Iterator last(const_cast<QueueBase<T, NoLock>*>(&m_Pending));
        last.Last();
        return last.GetValue();
    }

    QueueBase<T, NoLock> m_Pending;
    T m_Default;
    T m_Previous;
    T m_Current;
};

class GameServerIntState : public GameServerState<long long> {
public:
    using GameServerState<long long>::GameServerState;
};

class GameServerFloatState : public GameServerState<float> {
public:
    using GameServerState<float>::GameServerState;
};

class GameServerBoolState : public GameServerState<bool> {
public:
    using GameServerState<bool>::GameServerState;
};

class GameServerStrState : public GameServerState<Qv::String> {
public:
    // The default is given as a text view.
    GameServerStrState(const Qv::PureString& name, int id, const Qv::PureString& category, int dim, int firstSetting,
                       int secondSetting, const Qv::PureString& defaultValue)
        : GameServerState<Qv::String>(name, id, category, dim, firstSetting, secondSetting, Qv::String(defaultValue))
    {
    }
};

template<class E>
class GameServerEnumState : public GameServerState<E> {
public:
    using GameServerState<E>::GameServerState;
};

// A registered state holding element states of class S by index. It owns its
// elements; callers fetch an element through GetState each time they set it,
// since loading a user's stored values replaces every element.
template<class S>
class GameServerStateCollection : public S {
public:
    using Element = S;
    using T = typename S::ValueType;
    using Value = GameServerStateValue<T>;

    GameServerStateCollection(const Qv::PureString& name, int id, const Qv::PureString& category, int dim,
                              int firstSetting, int secondSetting)
        : S(name, id, category, dim, firstSetting, secondSetting, Value::Zero()), m_Elements(32)
    {
    }
    ~GameServerStateCollection() override { DeleteElements(); }

    bool IsCollection() const override { return true; }
    Qv::String ValueToString() const override { return Qv::String("..."); }

    // The element of the index, created on first use with the zero value
    // (and initialised at once when the collection is).
    S* GetState(int index)
    {
        if (S* const* found = m_Elements.FindValue(index))
            return *found;
        return CreateElement(index, Value::Zero());
    }
    // The element of the index, or null; creates nothing.
    S* FindState(int index) const
    {
        S* const* found = m_Elements.FindValue(index);
        return found ? *found : nullptr;
    }
    int GetElementCount() const { return static_cast<int>(m_Elements.GetCount()); }

    // Each element sends its own event; the collection sends none for itself.
    void CreateTelemetryEvent() override
    {
        for (typename Map::Iterator it(m_Elements); it.Next();)
            it.GetValue()->CreateTelemetryEvent();
    }
    void OnInitialized() override
    {
        GameServerStateBase::OnInitialized();
        for (typename Map::Iterator it(m_Elements); it.Next();)
            it.GetValue()->OnInitialized();
    }
    void ForgetValues() override
    {
        GameServerStateBase::ForgetValues();
        DeleteElements();
    }

    int GetDataSize() const override
    {
        int size = 2;
        for (typename Map::ConstIterator it(m_Elements); it.Next();)
            size += 4 + it.GetValue()->GetDataSize();
        return size;
    }
    int GetEventDataSize() const override { return 0; }
    void Write(WriteBuffer& buffer) const override
    {
        buffer.WriteUInt16(static_cast<Qv::u16>(m_Elements.GetCount()));
        for (typename Map::ConstIterator it(m_Elements); it.Next();) {
            buffer.WriteInt32(it.GetKey());
            it.GetValue()->Write(buffer);
        }
    }
    void EventWrite(WriteBuffer&) const override { GameServerStateDetail::CollectionMisuse(this->m_Name, "EventWrite"); }
    // Replaces every element by those stored, each created as GetState
    // does with its stored value; when the collection is initialised, so
    // is every element read. A stored form that does not fit the reader
    // changes nothing.
    bool Read(ReadBuffer& buffer, int /*version*/) override
    {
        struct Stored {
            int index;
            T value;
        };
        if (buffer.GetRemaining() < 2)
            return false;
        const int count = buffer.ReadUInt16();
        Qv::DynamicArray<Stored> stored;
        for (int i = 0; i < count; ++i) {
            if (buffer.GetRemaining() < 5)
                return false;
            Stored& entry = stored.add();
            entry.index = buffer.ReadInt32();
            GameServerStateDetail::SkipTag(buffer);
            if (!Value::ReadPayload(buffer, entry.value))
                return false;
        }
        DeleteElements();
        for (const Stored& entry : stored)
            CreateElement(entry.index, entry.value);
        return true;
    }

    void Set(const T&) override { GameServerStateDetail::CollectionMisuse(this->m_Name, "Set"); }
    const T& Get() const override { GameServerStateDetail::CollectionMisuse(this->m_Name, "Get"); }

private:
    using Map = HashMap<Qv::s32, S*>;

    S* CreateElement(int index, const T& value)
    {
        S* element = new S(this->m_Name, this->m_ID, this->m_Category, index, this->m_FirstSetting,
                           this->m_SecondSetting, value);
        element->SetMasked(this->m_Masked);
        S* old = nullptr;
        if (m_Elements.Remove(index, old))
            delete old;
        m_Elements[index] = element;
        if (this->m_Initialized)
            element->OnInitialized();
        return element;
    }
    void DeleteElements() { m_Elements.DeleteAll(); }

    Map m_Elements;
};

using GameServerStrCollectionState = GameServerStateCollection<GameServerStrState>;
using GameServerBoolCollectionState = GameServerStateCollection<GameServerBoolState>;
using GameServerIntCollectionState = GameServerStateCollection<GameServerIntState>;
template<class E>
using GameServerEnumCollectionState = GameServerStateCollection<GameServerEnumState<E>>;

namespace GameServerTelemetryDefaultStates {
// "ConnectionType" (wire id 1, category "Global", integers 1 and 999999,
// default None): the device's network as the service last heard it. The
// service sets it under the telemetry lock; others only read it.
GameServerEnumState<eGSConnectionType>& StateConnectionType();
} // namespace GameServerTelemetryDefaultStates

} // namespace PlatformLib

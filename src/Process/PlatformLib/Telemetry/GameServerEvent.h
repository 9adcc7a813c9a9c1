#pragma once
// Telemetry events: what the game reports to the game server, one record at a
// time.
//
// An event type is a static object (its getter's function-local static) that
// registers itself with the telemetry service and lives for the whole run.
// An event is built on the reporting code's stack; its constructor hands it
// to the service, which writes it into the open event buffer at once, so the
// event never outlives the statement that builds it. Its parameters refer to
// the caller's values instead of copying them: each GSEParam carries the
// value's address and the five handler functions of the value's type.
//
// Wire form of one event (integers big-endian):
//   u16 type id (low 16 bits), u32 per-type event number, s64 time stamp,
//   u8 number of tagged sub-values, then each parameter's tagged values:
//     tag 0  s64                         integers
//     tag 1  float32, native little-endian; infinite or not a number as 0.0
//     tag 3  u8 0 or 1                   bools
//     tag 4  u16 length + bytes          texts (at most 65,535 bytes)
//   A server parameter or state writes 3 tagged values (4 with a dimension).
// The time stamp is the game server's clock as an engine big time, negated
// while that clock is not synchronised with the server.
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "base/dynamicarray.h"
#include "base/embeddedstring.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

class GameServerParameterBase;
class GameServerStateBase;
class ReadBuffer;
class WriteBuffer;

// A value's text for logs.
using GSEParamText = Qv::EmbeddedString<1024>;

// A kind of telemetry event. Registers itself with the telemetry service
// (which numbers its events from 0). Made once, from its getter, and never
// destroyed before the program ends.
class GameServerEventType {
public:
    GameServerEventType(int id, const Qv::PureString& name, const Qv::PureString& category);
    GameServerEventType(const GameServerEventType&) = delete;
    GameServerEventType& operator=(const GameServerEventType&) = delete;

    int GetId() const { return m_Id; }
    const Qv::String& GetName() const { return m_Name; }
    const Qv::String& GetCategory() const { return m_Category; }

private:
    int m_Id;
    Qv::String m_Name;
    Qv::String m_Category;
};

// Type codes (GetType) of event values, parameters and states.
enum eGSEParamType : int {
    GSEParamType_Int = 0,
    GSEParamType_Float = 1,
    GSEParamType_String = 2,
    GSEParamType_Bool = 3,
};

// Tag bytes in front of each value on the wire.
enum eGSEParamTag : Qv::u8 {
    GSEParamTag_Int = 0,
    GSEParamTag_Float = 1,
    GSEParamTag_Bool = 3,
    GSEParamTag_String = 4,
};

// The wire forms and texts the handlers below share.
namespace GSEParamWire {
void WriteInt(WriteBuffer& out, Qv::s64 value);
void WriteFloat(WriteBuffer& out, float value);
void WriteBool(WriteBuffer& out, bool value);
// At most 65,535 bytes of the text go out.
int TextSize(const Qv::PureString& text);
void WriteText(WriteBuffer& out, const Qv::PureString& text);
void IntText(GSEParamText& text, Qv::s64 value);
void FloatText(GSEParamText& text, float value);
} // namespace GSEParamWire

// The handler functions of one value type: the sub-values it counts, its
// type code, its wire size, its wire form and its text.
template<class T, class Enable = void>
struct GSEParamHandler;

// Every integer type goes out as a signed 64-bit integer.
template<class T>
struct GSEParamHandler<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static int GetEventParamNum(const void*) { return 1; }
    static int GetType(const void*) { return GSEParamType_Int; }
    static int GetSize(const void*) { return 9; }
    static void Write(WriteBuffer& out, const void* value)
    {
        GSEParamWire::WriteInt(out, Qv::s64(*static_cast<const T*>(value)));
    }
    static void ToString(GSEParamText& text, const void* value)
    {
        GSEParamWire::IntText(text, Qv::s64(*static_cast<const T*>(value)));
    }
};

// float and double go out as a 32-bit float.
template<class T>
struct GSEParamHandler<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static int GetEventParamNum(const void*) { return 1; }
    static int GetType(const void*) { return GSEParamType_Float; }
    static int GetSize(const void*) { return 5; }
    static void Write(WriteBuffer& out, const void* value)
    {
        GSEParamWire::WriteFloat(out, float(*static_cast<const T*>(value)));
    }
    static void ToString(GSEParamText& text, const void* value)
    {
        GSEParamWire::FloatText(text, float(*static_cast<const T*>(value)));
    }
};

template<>
struct GSEParamHandler<bool> {
    static int GetEventParamNum(const void*) { return 1; }
    static int GetType(const void*) { return GSEParamType_Bool; }
    static int GetSize(const void*) { return 2; }
    static void Write(WriteBuffer& out, const void* value);
    static void ToString(GSEParamText& text, const void* value);
};

// Texts: the value is a Qv::PureString (or a class derived from it).
template<>
struct GSEParamHandler<Qv::PureString> {
    static int GetEventParamNum(const void*) { return 1; }
    static int GetType(const void*) { return GSEParamType_String; }
    static int GetSize(const void* value);
    static void Write(WriteBuffer& out, const void* value);
    static void ToString(GSEParamText& text, const void* value);
};

// A zero-terminated text (null counts as empty).
template<>
struct GSEParamHandler<const char*> {
    static int GetEventParamNum(const void*) { return 1; }
    static int GetType(const void*) { return GSEParamType_String; }
    static int GetSize(const void* value);
    static void Write(WriteBuffer& out, const void* value);
    static void ToString(GSEParamText& text, const void* value);
};

// A character array (a text literal): its text up to the first zero byte,
// never past the array.
template<std::size_t N>
struct GSEParamHandler<char[N]> {
    static Qv::PureString View(const void* value)
    {
        const char* chars = static_cast<const char*>(value);
        return Qv::PureString(chars, Qv::s32(strnlen(chars, N)));
    }
    static int GetEventParamNum(const void*) { return 1; }
    static int GetType(const void*) { return GSEParamType_String; }
    static int GetSize(const void* value) { return GSEParamWire::TextSize(View(value)); }
    static void Write(WriteBuffer& out, const void* value) { GSEParamWire::WriteText(out, View(value)); }
    static void ToString(GSEParamText& text, const void* value) { text.set(View(value)); }
};

// A server parameter or state: the value's own wire form (its id, its
// dimension when it has one, the previous and the current value). The
// parameter and state classes define these.
template<>
struct GSEParamHandler<GameServerParameterBase> {
    static int GetEventParamNum(const void* value);
    static int GetType(const void* value);
    static int GetSize(const void* value);
    static void Write(WriteBuffer& out, const void* value);
    static void ToString(GSEParamText& text, const void* value);
};
template<>
struct GSEParamHandler<GameServerStateBase> {
    static int GetEventParamNum(const void* value);
    static int GetType(const void* value);
    static int GetSize(const void* value);
    static void Write(WriteBuffer& out, const void* value);
    static void ToString(GSEParamText& text, const void* value);
};

// Which handler serves a value of type T, and where its value starts.
template<class T, class Enable = void>
struct GSEParamKind {
    static_assert(sizeof(T) == 0, "no telemetry handler for this value type");
};
template<class T>
struct GSEParamKind<T, std::enable_if_t<std::is_arithmetic_v<T>>> {
    using Handler = GSEParamHandler<T>;
    static const void* Address(const T& value) { return &value; }
};
template<class T>
struct GSEParamKind<T, std::enable_if_t<std::is_base_of_v<Qv::PureString, T>>> {
    using Handler = GSEParamHandler<Qv::PureString>;
    static const void* Address(const T& value) { return static_cast<const Qv::PureString*>(&value); }
};
template<>
struct GSEParamKind<const char*> {
    using Handler = GSEParamHandler<const char*>;
    static const void* Address(const char* const& value) { return &value; }
};
template<>
struct GSEParamKind<char*> {
    using Handler = GSEParamHandler<const char*>;
    static const void* Address(char* const& value) { return &value; }
};
template<std::size_t N>
struct GSEParamKind<char[N]> {
    using Handler = GSEParamHandler<char[N]>;
    static const void* Address(const char (&value)[N]) { return value; }
};
template<class T>
struct GSEParamKind<T, std::enable_if_t<std::is_base_of_v<GameServerParameterBase, T>>> {
    using Handler = GSEParamHandler<GameServerParameterBase>;
    static const void* Address(const T& value) { return static_cast<const GameServerParameterBase*>(&value); }
};
template<class T>
struct GSEParamKind<T, std::enable_if_t<std::is_base_of_v<GameServerStateBase, T>>> {
    using Handler = GSEParamHandler<GameServerStateBase>;
    static const void* Address(const T& value) { return static_cast<const GameServerStateBase*>(&value); }
};

// One event parameter: the address of the caller's value (none: the
// parameter is absent) and the handler functions of its type. It refers to
// the value, which must live until the event is built.
class GSEParam {
public:
    using ParamNumFunction = int (*)(const void* value);
    using TypeFunction = int (*)(const void* value);
    using SizeFunction = int (*)(const void* value);
    using WriteFunction = void (*)(WriteBuffer& out, const void* value);
    using ToStringFunction = void (*)(GSEParamText& text, const void* value);

    // Absent.
    GSEParam() = default;
    GSEParam(const GSEParam&) = default;
    GSEParam& operator=(const GSEParam&) = default;

    template<class T, std::enable_if_t<!std::is_same_v<std::decay_t<T>, GSEParam>, int> = 0>
    GSEParam(const T& value)
    {
        using Kind = GSEParamKind<std::remove_cv_t<T>>;
        using Handler = typename Kind::Handler;
        m_Value = Kind::Address(value);
        m_GetEventParamNum = &Handler::GetEventParamNum;
        m_GetType = &Handler::GetType;
        m_GetSize = &Handler::GetSize;
        m_Write = &Handler::Write;
        m_ToString = &Handler::ToString;
    }

    bool IsPresent() const { return m_Value != nullptr; }
    const void* GetValue() const { return m_Value; }

    // The handler functions applied to the value; an absent parameter counts
    // nothing, has type -1, size 0, writes nothing and reads as "".
    int GetEventParamNum() const { return m_Value ? m_GetEventParamNum(m_Value) : 0; }
    int GetType() const { return m_Value ? m_GetType(m_Value) : -1; }
    int GetSize() const { return m_Value ? m_GetSize(m_Value) : 0; }
    void Write(WriteBuffer& out) const
    {
        if (m_Value)
            m_Write(out, m_Value);
    }
    void ToString(GSEParamText& text) const;

private:
    const void* m_Value = nullptr;
    ParamNumFunction m_GetEventParamNum = nullptr;
    TypeFunction m_GetType = nullptr;
    SizeFunction m_GetSize = nullptr;
    WriteFunction m_Write = nullptr;
    ToStringFunction m_ToString = nullptr;
};

// One telemetry event. Building it sends it: the constructor hands it to the
// telemetry service, which writes it into the open event buffer. Any thread.
class GameServerEvent {
public:
    enum { kMaxParameters = 20 };
    // Bytes of the fixed part: type, number, time stamp, sub-value count.
    enum { kHeadSize = 15 };

    // (count, array) picks the array form below.
    template<class... P>
    struct IsArrayForm : std::false_type {};
    template<class C, class A>
    struct IsArrayForm<C, A>
        : std::bool_constant<std::is_integral_v<C> && std::is_convertible_v<const A&, const GSEParam*>> {};

    // The present parameters in order; absent ones leave no gap.
    template<class... P, std::enable_if_t<!IsArrayForm<P...>::value, int> = 0>
    explicit GameServerEvent(const GameServerEventType& type, const P&... parameters) : m_Type(type), m_Count(0)
    {
        static_assert(sizeof...(P) <= kMaxParameters, "an event holds at most 20 parameters");
        (Add(GSEParam(parameters)), ...);
        Send();
    }
    // The first count entries of the array, absent ones skipped; more than
    // kMaxParameters are not taken.
    GameServerEvent(const GameServerEventType& type, int count, const GSEParam* parameters);
    GameServerEvent(const GameServerEvent&) = delete;
    GameServerEvent& operator=(const GameServerEvent&) = delete;

    const GameServerEventType& GetType() const { return m_Type; }
    int GetCount() const { return m_Count; }
    const GSEParam& GetParameter(int index) const { return m_Parameters[index]; }

    // kHeadSize plus the size of every parameter.
    int GetDataSize() const;
    // The wire form with this event number, stamped with the game server's
    // clock now.
    void Write(Qv::u32 number, WriteBuffer& out) const;
    // The same with a given time stamp.
    void Write(Qv::u32 number, Qv::s64 timeStamp, WriteBuffer& out) const;

    // GameServerTime's stamp when that clock exists, otherwise the device's
    // UTC clock negated (not synchronised).
    static Qv::s64 GetTimeStamp();

private:
    void Add(const GSEParam& parameter)
    {
        if (parameter.IsPresent())
            m_Parameters[m_Count++] = parameter;
    }
    void Send();

    const GameServerEventType& m_Type;
    GSEParam m_Parameters[kMaxParameters];
    int m_Count;
};

// One tagged value of an event as read back from its wire form.
class GameServerEventValue {
public:
    enum Kind { KindInt = GSEParamTag_Int, KindFloat = GSEParamTag_Float, KindBool = GSEParamTag_Bool,
                KindText = GSEParamTag_String };

    GameServerEventValue() = default;

    Kind GetKind() const { return m_Kind; }
    long long GetInt() const { return m_Int; }
    float GetFloat() const { return m_Float; }
    bool GetBool() const { return m_Int != 0; }
    const Qv::String& GetText() const { return m_Text; }

    // Reads one tagged value; false (nothing taken as a value) for an
    // unknown tag or too few bytes.
    bool Read(ReadBuffer& in);

private:
    Kind m_Kind = KindInt;
    long long m_Int = 0;
    float m_Float = 0.0f;
    Qv::String m_Text;
};

// One event as read back from its wire form.
struct GameServerEventRecord {
    int typeId = 0; // the 16 bits on the wire
    Qv::u32 number = 0;
    Qv::s64 timeStamp = 0;
    Qv::DynamicArray<GameServerEventValue> parameters; // every tagged sub-value

    // Reads the next event; false when the bytes do not hold a whole event.
    bool Read(ReadBuffer& in);
};

} // namespace PlatformLib

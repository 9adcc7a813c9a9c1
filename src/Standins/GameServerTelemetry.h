#pragma once
// Stand-in of the telemetry client as the table host uses it: the server
// parameters, held in a local map with their compiled-in defaults (no server
// ever changes them, tests may), and the telemetry events, recorded instead
// of queued for sending.
#include <climits>
#include <type_traits>

#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

class WriteBuffer;

class GameServerParameterBase {
public:
    enum Type { TypeInt = 0, TypeFloat = 1, TypeStr = 2, TypeBool = 3 };

    // Registers the parameter with the telemetry service by name.
    GameServerParameterBase(const Qv::PureString& name, int id, int qualifier, Type type);
    virtual ~GameServerParameterBase();
    GameServerParameterBase(const GameServerParameterBase&) = delete;
    GameServerParameterBase& operator=(const GameServerParameterBase&) = delete;

    const Qv::String& GetName() const { return m_Name; }
    int GetId() const { return m_Id; }
    int GetQualifier() const { return m_Qualifier; }
    Type GetType() const { return m_Type; }

private:
    Qv::String m_Name;
    int m_Id;
    int m_Qualifier;
    Type m_Type;
};

template<class T>
struct GameServerParameterType;
template<>
struct GameServerParameterType<long long> {
    static constexpr GameServerParameterBase::Type value = GameServerParameterBase::TypeInt;
};
template<>
struct GameServerParameterType<float> {
    static constexpr GameServerParameterBase::Type value = GameServerParameterBase::TypeFloat;
};
template<>
struct GameServerParameterType<Qv::String> {
    static constexpr GameServerParameterBase::Type value = GameServerParameterBase::TypeStr;
};
template<>
struct GameServerParameterType<bool> {
    static constexpr GameServerParameterBase::Type value = GameServerParameterBase::TypeBool;
};

template<class T>
class GameServerParameter : public GameServerParameterBase {
public:
    GameServerParameter(const Qv::PureString& name, int id, int qualifier, const T& defaultValue)
        : GameServerParameterBase(name, id, qualifier, GameServerParameterType<T>::value),
          m_Default(defaultValue),
          m_Value(defaultValue)
    {
    }

    // The current value: the default until Set.
    const T& Get() const { return m_Value; }
    const T& GetDefault() const { return m_Default; }
    // What the server's value would do.
    void Set(const T& value) { m_Value = value; }

private:
    T m_Default;
    T m_Value;
};

using GameServerIntParameter = GameServerParameter<long long>;
using GameServerFloatParameter = GameServerParameter<float>;
using GameServerStrParameter = GameServerParameter<Qv::String>;
using GameServerBoolParameter = GameServerParameter<bool>;

// A kind of telemetry event; constructing one registers it, destroying it
// unregisters it.
class GameServerEventType {
public:
    GameServerEventType(int id, const Qv::PureString& name, const Qv::PureString& group);
    ~GameServerEventType();
    GameServerEventType(const GameServerEventType&) = delete;
    GameServerEventType& operator=(const GameServerEventType&) = delete;

    int GetId() const { return m_Id; }
    const Qv::String& GetName() const { return m_Name; }
    const Qv::String& GetGroup() const { return m_Group; }

private:
    int m_Id;
    Qv::String m_Name;
    Qv::String m_Group;
};

// One value of an event: a signed 64-bit integer, a float or a text.
class GameServerEventParameter {
public:
    enum Kind { KindInt = 0, KindFloat = 1, KindText = 4 };

    GameServerEventParameter() : m_Kind(KindInt), m_Int(0), m_Float(0.0f) {}
    template<class I, std::enable_if_t<std::is_integral_v<I>, int> = 0>
    GameServerEventParameter(I value) : m_Kind(KindInt), m_Int(static_cast<long long>(value)), m_Float(0.0f)
    {
    }
    GameServerEventParameter(float value) : m_Kind(KindFloat), m_Int(0), m_Float(value) {}
    GameServerEventParameter(const Qv::PureString& text) : m_Kind(KindText), m_Int(0), m_Float(0.0f), m_Text(text) {}
    GameServerEventParameter(const char* text)
        : m_Kind(KindText), m_Int(0), m_Float(0.0f), m_Text(Qv::PureString(text))
    {
    }

    Kind GetKind() const { return m_Kind; }
    long long GetInt() const { return m_Int; }
    float GetFloat() const { return m_Float; }
    const Qv::String& GetText() const { return m_Text; }

    // The wire form: tag 0 and the value (9 bytes); tag 1 and the float, a
    // value that is not finite written as 0 (5 bytes); tag 4, a 16-bit length
    // and the bytes (3 + length bytes).
    void Write(WriteBuffer& out) const;

private:
    Kind m_Kind;
    long long m_Int;
    float m_Float;
    Qv::String m_Text;
};

// Constructing an event hands it to the telemetry service (here: records
// it). At most kMaxParameters values; further ones are dropped. Any thread.
class GameServerEvent {
public:
    enum { kMaxParameters = 20 };

    GameServerEvent(const GameServerEventType& type, int count, const GameServerEventParameter* parameters);
    template<class... P>
    explicit GameServerEvent(const GameServerEventType& type, const P&... parameters)
    {
        const GameServerEventParameter list[] = {GameServerEventParameter(), GameServerEventParameter(parameters)...};
        Hand(type, static_cast<int>(sizeof...(P)), list + 1);
    }

private:
    void Hand(const GameServerEventType& type, int count, const GameServerEventParameter* parameters);
};

// One entry of a state collection: a text the telemetry sends with its
// events. Any thread.
class GameServerState {
public:
    GameServerState();
    ~GameServerState();
    GameServerState(const GameServerState&) = delete;
    GameServerState& operator=(const GameServerState&) = delete;

    void SetValue(const Qv::PureString& value);
    Qv::String GetValue() const;

private:
    struct Guarded;
    Guarded* m_Guarded;
};

// A named collection of text states; entries are made on first use.
class GameServerStateCollection {
public:
    enum { kMaxStates = 256 };

    explicit GameServerStateCollection(const Qv::PureString& name);
    ~GameServerStateCollection();
    GameServerStateCollection(const GameServerStateCollection&) = delete;
    GameServerStateCollection& operator=(const GameServerStateCollection&) = delete;

    const Qv::String& GetName() const { return m_Name; }
    // The entry with that index, made when first asked for; null for an
    // index outside 0 .. kMaxStates - 1.
    GameServerState* GetState(int index);
    // The number of entries made so far.
    int GetStateCount() const;

private:
    struct Entries;
    Qv::String m_Name;
    Entries* m_Entries;
};

// A named text state the telemetry sends with its events (the player's
// language, say): made from its name, its id, its category, the server's
// three integer fields and a default text, which is its value until set.
// Registered with the service by name while it lives. Any thread.
class GameServerStrState {
public:
    GameServerStrState(const Qv::PureString& name, int id, const Qv::PureString& category, int first, int second,
                       int third, const Qv::PureString& defaultValue);
    virtual ~GameServerStrState();
    GameServerStrState(const GameServerStrState&) = delete;
    GameServerStrState& operator=(const GameServerStrState&) = delete;

    virtual void SetValue(const Qv::PureString& value);
    Qv::String GetValue() const { return m_Value.GetValue(); }
    const Qv::String& GetName() const { return m_Name; }
    int GetId() const { return m_Id; }
    const Qv::String& GetCategory() const { return m_Category; }
    int GetField(int index) const { return index >= 0 && index < 3 ? m_Fields[index] : 0; }

private:
    Qv::String m_Name;
    int m_Id;
    Qv::String m_Category;
    int m_Fields[3];
    GameServerState m_Value;
};

template<class Sig>
class Event;

class GameServerTelemetry {
public:
    // Fired with the name and the parameter when a server parameter changes
    // (no server changes them here; tests fire it).
    Event<void(const Qv::PureString&, GameServerParameterBase*)>& GetParameterChangedEvent();

    struct RecordedEvent {
        int typeId = 0;
        Qv::String typeName;
        Qv::String group;
        Qv::DynamicArray<GameServerEventParameter> parameters;
    };

    // The one service, made on first use.
    static GameServerTelemetry* Get();

    // The parameter of that name, or null.
    GameServerParameterBase* GetParameter(const Qv::PureString& name) const;
    void RegisterParameter(GameServerParameterBase& parameter);
    void UnregisterParameter(GameServerParameterBase& parameter);
    const GameServerEventType* FindEventType(int id) const;
    void RegisterEventType(const GameServerEventType& type);
    void UnregisterEventType(const GameServerEventType& type);

    // The value of the text parameter of that name, or the default when
    // there is no text parameter of that name.
    Qv::String GetStrParameterValue(const Qv::PureString& name, const Qv::PureString& defaultValue) const;
    // The value of the integer parameter of that name, or the default when
    // there is no integer parameter of that name.
    long long GetIntParameterValue(const Qv::PureString& name, long long defaultValue) const;
    // The text state of that name, or null.
    GameServerStrState* FindStrState(const Qv::PureString& name) const;
    void RegisterStrState(GameServerStrState& state);
    void UnregisterStrState(GameServerStrState& state);
    // The text-state collection of that name ("SYSID3", the hashed account
    // ids), or null.
    GameServerStateCollection* GetStrCollectionState(const Qv::PureString& name) const;

    // An event of the type of that name with up to 20 values (further ones
    // are dropped), recorded as the typed events are (type id 0).
    void CreateEventFromList(const Qv::PureString& typeName, int count, const GameServerEventParameter* parameters);
    template<class... P>
    void CreateEvent(const Qv::PureString& typeName, const P&... parameters)
    {
        const GameServerEventParameter list[] = {GameServerEventParameter(), GameServerEventParameter(parameters)...};
        CreateEventFromList(typeName, static_cast<int>(sizeof...(P)), list + 1);
    }

    // The events handed over so far (a copy), oldest first: the latest
    // kMaxRecordedEvents of them.
    static constexpr int kMaxRecordedEvents = 1024;
    Qv::DynamicArray<RecordedEvent> GetRecordedEvents() const;
    void ClearRecordedEvents();
    void Record(const GameServerEventType& type, int count, const GameServerEventParameter* parameters);

private:
    GameServerTelemetry();
    struct State;
    State* m_State;
};

// The service is also reached as the platform's singleton.
template<class T>
class Singleton;
template<>
class Singleton<GameServerTelemetry> {
public:
    static GameServerTelemetry* Get() { return GameServerTelemetry::Get(); }
};

// The server parameters the table host reads, each made on first use with
// its default.
namespace GameServerTelemetryParameters {
// The smallest 32-bit integer as qualifier registers a parameter with the
// telemetry service as it is made.
inline constexpr int kRegisterAtOnce = INT_MIN;
// "PorszivoFactor" (float, 1.0).
GameServerFloatParameter& ParameterPorszivoFactor();
// "BT_BallTrackinEnabled2" (text, empty): the table ids with ball tracking,
// separated by commas.
GameServerStrParameter& ParameterBT_BallTrackinEnabled2();
// "BT_BallTrackinLength" (integer, 1000): frames per ball-tracking segment.
GameServerIntParameter& ParameterBT_BallTrackinLength();
// "Game_config_url" (text, empty: nothing is fetched): the address of the
// newest title configuration. No server delivers parameters yet, so it is a
// setting of the program that tests and the demo set.
GameServerStrParameter& ParameterGame_config_url();
} // namespace GameServerTelemetryParameters

} // namespace PlatformLib

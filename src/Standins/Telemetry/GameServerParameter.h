/*
 * Gives typed parameters a common base, so the telemetry service can handle them without knowing
 * the value type. The base holds the identity and the type tag and registers itself while it
 * lives. The template adds the default and the current value and takes its tag from a trait that
 * is specialised for the four supported types. Get and Set take no lock.
 */
#pragma once
// Stand-in server parameters: a name, an id and a compiled-in default that
// only tests change.
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

class GameServerParameterBase {
public:
    enum Type { TypeInt = 0, TypeFloat = 1, TypeStr = 2, TypeBool = 3 };

    // Registers the parameter with the telemetry service by name.
    GameServerParameterBase(const Qv::PureString& name, int id, int qualifier, Type type);
    virtual ~GameServerParameterBase();
    // A copied object would not have registered itself, yet its destructor would still unregister.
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

// Left undefined for other types, so a parameter of int, say, fails to compile instead of getting
// a wrong tag.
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
    // Kept apart from m_Value, so GetDefault still gives the first value after Set.
    T m_Default;
    T m_Value;
};

using GameServerIntParameter = GameServerParameter<long long>;
using GameServerFloatParameter = GameServerParameter<float>;
using GameServerStrParameter = GameServerParameter<Qv::String>;
using GameServerBoolParameter = GameServerParameter<bool>;

} // namespace PlatformLib

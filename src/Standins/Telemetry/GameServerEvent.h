#pragma once
// Stand-in telemetry events: constructing one hands it to the service, which
// records it instead of sending it.
#include <type_traits>

#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

class WriteBuffer;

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

} // namespace PlatformLib

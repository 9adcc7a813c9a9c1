#pragma once
// Server parameters: named, typed values the game reads to switch or tune a
// feature and the game server sets through the title configuration.
//
// Each parameter has a compiled-in default; the value in force is evaluated
// from the text the configuration gives it (ParameterEvaluation.h). The
// telemetry service keeps the registry and applies every configuration to
// every parameter (InitializeCache for the stored one at start, UpdateCache
// for the server's), stores the values with the user's data (Write / Read)
// and reports changes to the server as "ParamChanged" events.
//
//   GameServerParameterBase      what the service and events need of any type
//   GameServerParameter<T>       previous and current value, the typed change
//                                event (previous, current)
//   GameServerIntParameter       signed 64-bit, type code 0
//   GameServerFloatParameter     32-bit float, type code 1
//   GameServerStrParameter       text, type code 2 (tag byte 4 on the wire)
//   GameServerBoolParameter      bool, type code 3
//
// The service calls the configuration and storage operations under its
// telemetry lock; a parameter has no lock of its own.
#include <climits>

#include "Process/PlatformLib/Event.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

class ReadBuffer;
class WriteBuffer;

class GameServerParameterBase {
public:
    enum Type { TypeInt = 0, TypeFloat = 1, TypeStr = 2, TypeBool = 3 };

    // The dimension of a parameter without one. A parameter made with it
    // registers itself with the telemetry service at once.
    static constexpr int kNoDim = INT_MIN;
    // Text forms: the value cut to kShownValueLength characters, the whole
    // text to kTextBufferSize - 1 bytes.
    static constexpr int kShownValueLength = 900;
    static constexpr int kTextBufferSize = 1024;

    GameServerParameterBase(const Qv::PureString& name, int id, int dim);
    GameServerParameterBase(const GameServerParameterBase&) = delete;
    GameServerParameterBase& operator=(const GameServerParameterBase&) = delete;

    // The text of the current value.
    virtual Qv::String ValueToString() const = 0;
    // Leaves the service's registry when it registered there.
    virtual ~GameServerParameterBase();
    // Applies a configured text: the first time after start (no telemetry
    // event), and later (a change is reported). A null text means the
    // configuration has no entry for the parameter; the version is the
    // service's configuration counter.
    virtual void InitializeCache(const Qv::PureString* text, int version) = 0;
    virtual void UpdateCache(const Qv::PureString* text, int version) = 0;
    // Back to the state of a fresh start: the compiled-in value, no
    // configured text, no change (a test's clean state).
    virtual void ForgetConfiguration();
    // Sends a "ParamChanged" event for this parameter: id, [Dim,] previous
    // and current value.
    virtual void CreateTelemetryEvent() const;
    virtual Type GetType() const = 0;
    // Bytes EventWrite writes.
    virtual int GetEventDataSize() const = 0;
    // Bytes Write writes.
    virtual int GetDataSize() const = 0;
    // The stored form: the tagged current value, then the cached text after
    // a big-endian 16-bit length.
    virtual void Write(WriteBuffer& out) const = 0;
    // Reads the stored form of the stored data's version (9 and below: no
    // text, it becomes the value's text; 10: a one-byte length; 11 and above:
    // a two-byte length). False, with nothing changed, when the reader holds
    // fewer bytes than the form needs.
    virtual bool Read(ReadBuffer& in, int version) = 0;
    // The sub-values of an event: id, Dim when there is one, previous and
    // current value, each tagged.
    virtual void EventWrite(WriteBuffer& out) const = 0;
    // "Parameter[Name='...', Value=...]", with ", Dim=..." after the name for
    // a parameter with a dimension; the value cut to kShownValueLength
    // characters ("<masked>" for a masked parameter), the whole to
    // kTextBufferSize - 1 bytes.
    virtual Qv::String ToString() const;

    // Accepts a configured text unless its version is the cached one, it
    // equals the cached text or there is none. True when accepted: the text
    // and version are then cached.
    bool UpdateConfigCache(const Qv::PureString* text, int version);
    // Fires the telemetry service's parameter-changed event with the name and
    // this parameter.
    void TriggerChangedEvent();

    // The pseudo-random picks of the configured forms with the number the
    // game server gave this connection.
    static double GetPseudoRandomF(const Qv::PureString& seed, double min, double max, int count);
    static Qv::s64 GetPseudoRandomI(const Qv::PureString& seed, Qv::s64 min, Qv::s64 max, int count);

    const Qv::String& GetName() const { return m_Name; }
    int GetId() const { return m_Id; }
    int GetDim() const { return m_Dim; }
    bool HasDim() const { return m_Dim != kNoDim; }
    int GetCachedVersion() const { return m_CachedVersion; }
    // The last accepted configured text; null when there is none.
    const Qv::PureString* GetCachedText() const { return m_HasCachedText ? &m_CachedText : nullptr; }
    // Set when a later configuration changed the value.
    bool IsChanged() const { return m_Changed; }
    // A masked parameter shows "<masked>" instead of its value in text forms
    // and log lines (its text may hold a credential); the wire form stays.
    bool IsMasked() const { return m_Masked; }
    void SetMasked(bool masked) { m_Masked = masked; }

protected:
    // Name, id and dimension again; registration stays as it is.
    void SetIdentity(const Qv::PureString& name, int id, int dim);
    // The cached text as read from stored data (present, maybe empty).
    void SetCachedText(const Qv::PureString& text);
    void SetChanged() { m_Changed = true; }

private:
    Qv::String m_Name;
    int m_Id;
    int m_Dim;
    int m_CachedVersion;
    Qv::String m_CachedText;
    bool m_HasCachedText;
    bool m_Changed;
    bool m_Masked;
    bool m_Registered;
};

template<class T>
class GameServerParameter : public GameServerParameterBase {
public:
    using ValueType = T;
    // Fired with (previous, current): by a first application and a load with
    // (current, current), by a later change with (old, new). A handler
    // registered through the event after a change is called at once.
    using ChangedEvent = Event<void(const T&, const T&)>;

    GameServerParameter(const Qv::PureString& name, int id, int dim, const T& defaultValue);
    ~GameServerParameter() override;

    void InitializeCache(const Qv::PureString* text, int version) override;
    void UpdateCache(const Qv::PureString* text, int version) override;
    void ForgetConfiguration() override;
    int GetEventDataSize() const override;
    int GetDataSize() const override;
    void Write(WriteBuffer& out) const override;
    bool Read(ReadBuffer& in, int version) override;
    void EventWrite(WriteBuffer& out) const override;

    // The value of a range form between min and max for the connection
    // number.
    virtual T GetPseudoRandom(const Qv::PureString& seed, const T& min, const T& max, int count,
                              Qv::u32 connectionNumber) const = 0;
    // Parses one value from a text into value (see the table of each type).
    // True when the text is a value of the type; a text that is not leaves
    // 0, 0.0, the value unchanged (bool) or the text itself (string).
    virtual bool Parse(const Qv::PureString& text, T& value) const = 0;
    // Sets name, id and dimension again; does not register.
    virtual void Create(const Qv::PureString& name, int id, int dim);
    // Bytes of one tagged value.
    virtual int GetValueDataSize(const T& value) const = 0;
    // One tagged value.
    virtual void WriteValue(WriteBuffer& out, const T& value) const = 0;
    // Reads one value without its tag into the current value; false, with
    // the value unchanged, when the reader holds too few bytes.
    bool ReadValue(ReadBuffer& in, int version);

    // The value in force.
    const T& Get() const { return m_Current; }
    // The compiled-in value.
    const T& GetDefault() const { return m_Default; }
    // The value before the last change (the current one after a first
    // application or a load).
    const T& GetPrevious() const { return m_Previous; }
    ChangedEvent& GetChangedEvent() { return m_ChangedEvent; }

    // Evaluates a configured text into the current value with the given
    // connection number: what every configuration application does.
    void EvaluateText(const Qv::PureString& text, Qv::u32 connectionNumber);
    // A value the program sets itself (its settings file, the demo, tests),
    // in force until a configured text changes it: no event, no report, the
    // cached text stays.
    void SetLocalValue(const T& value) { m_Current = value; }

protected:
    // Evaluates the cached text.
    void EvaluateConfigValue();
    // The payload of one value, without its tag.
    virtual bool ReadPayload(ReadBuffer& in, T& value) const = 0;

private:
    void OnHandlerAdded(typename ChangedEvent::DelegateType handler);

    ChangedEvent m_ChangedEvent;
    T m_Default;
    T m_Previous;
    T m_Current;
};

class GameServerIntParameter : public GameServerParameter<long long> {
public:
    using GameServerParameter<long long>::GameServerParameter;
    Qv::String ValueToString() const override;
    Type GetType() const override { return TypeInt; }
    long long GetPseudoRandom(const Qv::PureString& seed, const long long& min, const long long& max, int count,
                              Qv::u32 connectionNumber) const override;
    bool Parse(const Qv::PureString& text, long long& value) const override;
    int GetValueDataSize(const long long&) const override { return 9; }
    void WriteValue(WriteBuffer& out, const long long& value) const override;

protected:
    bool ReadPayload(ReadBuffer& in, long long& value) const override;
};

class GameServerFloatParameter : public GameServerParameter<float> {
public:
    using GameServerParameter<float>::GameServerParameter;
    Qv::String ValueToString() const override;
    Type GetType() const override { return TypeFloat; }
    float GetPseudoRandom(const Qv::PureString& seed, const float& min, const float& max, int count,
                          Qv::u32 connectionNumber) const override;
    bool Parse(const Qv::PureString& text, float& value) const override;
    int GetValueDataSize(const float&) const override { return 5; }
    // Tag 1 and the validated float (infinite or not a number: 0).
    void WriteValue(WriteBuffer& out, const float& value) const override;

protected:
    bool ReadPayload(ReadBuffer& in, float& value) const override;
};

class GameServerStrParameter : public GameServerParameter<Qv::String> {
public:
    using GameServerParameter<Qv::String>::GameServerParameter;
    Qv::String ValueToString() const override { return Get(); }
    Type GetType() const override { return TypeStr; }
    // The first bound.
    Qv::String GetPseudoRandom(const Qv::PureString& seed, const Qv::String& min, const Qv::String& max, int count,
                               Qv::u32 connectionNumber) const override;
    bool Parse(const Qv::PureString& text, Qv::String& value) const override;
    // Tag 4, a 16-bit length and the bytes (at most 65,535 of them).
    int GetValueDataSize(const Qv::String& value) const override;
    void WriteValue(WriteBuffer& out, const Qv::String& value) const override;

protected:
    bool ReadPayload(ReadBuffer& in, Qv::String& value) const override;
};

class GameServerBoolParameter : public GameServerParameter<bool> {
public:
    using GameServerParameter<bool>::GameServerParameter;
    Qv::String ValueToString() const override;
    Type GetType() const override { return TypeBool; }
    // The first bound.
    bool GetPseudoRandom(const Qv::PureString& seed, const bool& min, const bool& max, int count,
                         Qv::u32 connectionNumber) const override;
    bool Parse(const Qv::PureString& text, bool& value) const override;
    int GetValueDataSize(const bool&) const override { return 2; }
    void WriteValue(WriteBuffer& out, const bool& value) const override;

protected:
    bool ReadPayload(ReadBuffer& in, bool& value) const override;
};

extern template class GameServerParameter<long long>;
extern template class GameServerParameter<float>;
extern template class GameServerParameter<Qv::String>;
extern template class GameServerParameter<bool>;

// The "ParamChanged" event type (wire id 2, category "Parameter").
class GameServerEventType;
const GameServerEventType& GetParameterEventType();

} // namespace PlatformLib

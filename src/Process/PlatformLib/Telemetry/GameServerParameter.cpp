/*
 * Holds configurable values that remember their previous value, announce changes and can be stored
 * and read back. A new configuration text passes UpdateConfigCache, which decides whether it needs
 * work, and is then evaluated into the current value. InitializeCache sets a starting value and
 * notifies listeners, while UpdateCache also records the previous value and sends a telemetry
 * event when the value differs. The base class keeps identity, cached text and registration; the
 * template runs the sequence, and the typed classes supply parsing, text and wire form. Each size
 * method must agree byte for byte with its matching write method.
 */
#include "Process/PlatformLib/Telemetry/GameServerParameter.h"

#include <cstring>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Telemetry/GameServerEvent.h"
#include "Process/PlatformLib/Telemetry/ParameterEvaluation.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "base/format.h"

namespace PlatformLib {

namespace {

// These must equal the eGSEParamTag values, because GameServerEventValue recognises the values of
// an event by them.
enum : Qv::u8 { kTagInt = 0, kTagFloat = 1, kTagBool = 3, kTagText = 4 };
constexpr int kLongestStoredText = 65535;

// Equal lengths are checked first, so memcmp stays within both texts, and the length test keeps a
// null pointer away from it. As a non-template overload this one is preferred for strings over the
// template below.
bool SameParameterValue(const Qv::String& a, const Qv::String& b)
{
    // A null and an empty string are the same value.
    return a.length() == b.length() && (a.length() <= 0 || std::memcmp(a.chars(), b.chars(), a.length()) == 0);
}

template<class T>
bool SameParameterValue(const T& a, const T& b)
{
    return a == b;
}

// Unlike the value comparison above, this keeps null and empty apart: null means there is no text,
// and it equals only another null.
bool SameConfigText(const Qv::PureString* a, const Qv::PureString* b)
{
    if (!a || !b)
        return a == b;
    return a->length() == b->length() && (a->length() <= 0 || std::memcmp(a->chars(), b->chars(), a->length()) == 0);
}

// A length-prefixed text that must lie wholly within the reader.
bool ReadBoundedText(ReadBuffer& in, int lengthBytes, Qv::String& text)
{
    // The prefix and the bytes it announces are checked separately. With a two-byte prefix of 5
    // and only 3 bytes left, the result is false and the reader already stands behind the prefix,
    // so a caller that needs the old position must restore it.
    if (in.GetRemaining() < lengthBytes)
        return false;
    const int length = lengthBytes == 1 ? in.ReadUInt8() : in.ReadUInt16();
    if (in.GetRemaining() < length)
        return false;
    text.set(in.GetData() + in.GetPosition(), length);
    in.SetPosition(in.GetPosition() + length);
    return true;
}

// Counts the bytes a stored text takes after its two-byte length, whose largest value is 65,535. A
// text of 70,000 bytes therefore counts as 65,535, and a null one as 0.
int StoredTextLength(const Qv::PureString* text)
{
    if (!text || text->length() <= 0)
        return 0;
    return text->length() > kLongestStoredText ? kLongestStoredText : text->length();
}

} // namespace

// ---------------------------------------------------------------- base

void GameServerParameterBase::ForgetConfiguration()
{
    // Back to the constructor's state. Without resetting the version, the same configuration
    // version would be turned away by UpdateConfigCache and the forgotten value would not come
    // back.
    m_CachedVersion = -1;
    m_CachedText = Qv::String();
    m_HasCachedText = false;
    m_Changed = false;
}

GameServerParameterBase::GameServerParameterBase(const Qv::PureString& name, int id, int dim)
    : m_Name(name),
      m_Id(id),
      m_Dim(dim),
      m_CachedVersion(-1),
      m_HasCachedText(false),
      m_Changed(false),
      m_Masked(false),
      m_Registered(false)
{
    // Only a parameter without a dimension registers itself. The derived part is not built yet at
    // this point, so registration must not depend on the parameter's value or its overrides.
    if (dim == kNoDim) {
        m_Registered = true;
        GameServerTelemetry::Get()->RegisterParameter(*this);
    }
}

GameServerParameterBase::~GameServerParameterBase()
{
    // The catalogue's parameters go at exit, when the service may have gone
    // first; nothing is made again then.
    if (m_Registered)
        if (GameServerTelemetry* service = GameServerTelemetry::GetIfCreated())
            service->UnregisterParameter(*this);
}

void GameServerParameterBase::SetIdentity(const Qv::PureString& name, int id, int dim)
{
    // Registration is untouched: m_Registered stays as the constructor decided it, whatever
    // dimension is given here.
    m_Name = name;
    m_Dim = dim;
    m_Id = id;
}

void GameServerParameterBase::SetCachedText(const Qv::PureString& text)
{
    m_CachedText = text;
    m_HasCachedText = true;
}

// Tells the caller whether the text must be evaluated. A known version, an unchanged text or a
// missing text all give false and leave the cache as it is, including its version. A missing entry
// thus keeps the last value, and after an unchanged text the next call with that version compares
// the texts again.
bool GameServerParameterBase::UpdateConfigCache(const Qv::PureString* text, int version)
{
    if (version == m_CachedVersion)
        return false;
    if (SameConfigText(text, GetCachedText()))
        return false;
    if (!text)
        return false;
    m_CachedVersion = version;
    // A present text stays present when empty.
    m_CachedText.set(text->chars() ? text->chars() : "", text->length());
    m_HasCachedText = true;
    return true;
}

void GameServerParameterBase::TriggerChangedEvent()
{
    const Qv::String name(m_Name);
    GameServerTelemetry::Get()->GetParameterChangedEvent().Trigger(name, this);
}

void GameServerParameterBase::CreateTelemetryEvent() const
{
    // Building the event is what sends it. The argument is taken as a GameServerParameterBase, so
    // the handlers below write its three or four sub-values before this statement ends.
    GameServerEvent event(GetParameterEventType(), *this);
}

Qv::String GameServerParameterBase::ToString() const
{
    Qv::String dimText;
    if (HasDim())
        dimText.format(Qv::PureString(", Dim=%n"), Qv::fs32(m_Dim));
    Qv::String value;
    // The masked case does not call ValueToString, so the value cannot reach the text. The value
    // is shortened before formatting, which keeps the closing bracket in place unless the whole
    // text exceeds the limit below.
    if (m_Masked)
        value = Qv::PureString("<masked>");
    else
        value = ValueToString();
    const Qv::PureString shown = value.sub(0, kShownValueLength);
    Qv::String text;
    text.format(Qv::PureString("Parameter[Name='%n'%n, Value=%n]"), m_Name, dimText, shown);
    if (text.length() > kTextBufferSize - 1)
        text = text.sub(0, kTextBufferSize - 1);
    return text;
}

double GameServerParameterBase::GetPseudoRandomF(const Qv::PureString& seed, double min, double max, int count)
{
    return PseudoRandomFloat(seed, GetConnectionNumber(), min, max, count);
}

Qv::s64 GameServerParameterBase::GetPseudoRandomI(const Qv::PureString& seed, Qv::s64 min, Qv::s64 max, int count)
{
    return PseudoRandomInt(seed, GetConnectionNumber(), min, max, count);
}

const GameServerEventType& GetParameterEventType()
{
    // Made on the first call and shared by all parameters; its constructor registers it, so a
    // second object would register the type again.
    static GameServerEventType type(2, Qv::PureString("ParamChanged"), Qv::PureString("Parameter"));
    return type;
}

// An event parameter that refers to a server parameter: its sub-values are
// the parameter's own (id, [Dim,] previous, current).
int GSEParamHandler<GameServerParameterBase>::GetEventParamNum(const void* value)
{
    // The cast is valid because GSEParamKind converted the address to this base class before
    // dropping its type. The count must match the tagged values that EventWrite puts out.
    return static_cast<const GameServerParameterBase*>(value)->HasDim() ? 4 : 3;
}

int GSEParamHandler<GameServerParameterBase>::GetType(const void* value)
{
    return static_cast<const GameServerParameterBase*>(value)->GetType();
}

int GSEParamHandler<GameServerParameterBase>::GetSize(const void* value)
{
    return static_cast<const GameServerParameterBase*>(value)->GetEventDataSize();
}

void GSEParamHandler<GameServerParameterBase>::Write(WriteBuffer& out, const void* value)
{
    static_cast<const GameServerParameterBase*>(value)->EventWrite(out);
}

void GSEParamHandler<GameServerParameterBase>::ToString(GSEParamText& text, const void* value)
{
    text.set(static_cast<const GameServerParameterBase*>(value)->ToString());
}

// ---------------------------------------------------------------- template

template<class T>
GameServerParameter<T>::GameServerParameter(const Qv::PureString& name, int id, int dim, const T& defaultValue)
    : GameServerParameterBase(name, id, dim), m_Default(defaultValue), m_Previous(defaultValue), m_Current(defaultValue)
{
    // The hook is bound to this object, so that OnHandlerAdded runs for handlers added later.
    m_ChangedEvent.SetAddedHook(
        ChangedEvent::AddedHook::template create<&GameServerParameter<T>::OnHandlerAdded>(this));
}

template<class T>
GameServerParameter<T>::~GameServerParameter() = default;

template<class T>
void GameServerParameter<T>::OnHandlerAdded(typename ChangedEvent::DelegateType handler)
{
    // A late listener learns of the change it missed.
    if (IsChanged())
        handler(m_Previous, m_Current);
}

template<class T>
void GameServerParameter<T>::Create(const Qv::PureString& name, int id, int dim)
{
    SetIdentity(name, id, dim);
}

template<class T>
void GameServerParameter<T>::EvaluateText(const Qv::PureString& text, Qv::u32 connectionNumber)
{
    // The evaluation picks one of three outcomes. Keep leaves the current value alone, so
    // UpdateCache then sees no change and stays silent.
    const ConfigTextEvaluation evaluation =
        EvaluateConfigText(text, GetName(), GetType(), connectionNumber, IsMasked());
    switch (evaluation.kind) {
    case ConfigTextEvaluation::Keep:
        break;
    case ConfigTextEvaluation::Parse:
        Parse(evaluation.text, m_Current);
        break;
    case ConfigTextEvaluation::Range: {
        T min = T();
        // Both bounds go through the same Parse as a plain value. The parameter's name is the seed
        // for the draw; texts and bools have no draw and take the lower bound.
        T max = T();
        Parse(evaluation.text, min);
        Parse(evaluation.maxText, max);
        m_Current = GetPseudoRandom(GetName(), min, max, evaluation.count, connectionNumber);
        break;
    }
    }
}

template<class T>
void GameServerParameter<T>::EvaluateConfigValue()
{
    const Qv::PureString* text = GetCachedText();
    if (text)
        EvaluateText(*text, GetConnectionNumber());
}

template<class T>
void GameServerParameter<T>::InitializeCache(const Qv::PureString* text, int version)
{
    if (!UpdateConfigCache(text, version))
        return;
    // The first value is no change: previous and current become equal, the changed flag stays
    // clear and no telemetry event is sent, but listeners are still told.
    EvaluateConfigValue();
    m_Previous = m_Current;
    m_ChangedEvent.Trigger(m_Current, m_Current);
    TriggerChangedEvent();
}

template<class T>
void GameServerParameter<T>::ForgetConfiguration()
{
    GameServerParameterBase::ForgetConfiguration();
    m_Previous = m_Default;
    m_Current = m_Default;
}

template<class T>
void GameServerParameter<T>::UpdateCache(const Qv::PureString* text, int version)
{
    if (!UpdateConfigCache(text, version))
        return;
    // Copied before evaluation overwrites m_Current. If the new text yields the same value, only
    // the cached text and version have moved on.
    const T old = m_Current;
    EvaluateConfigValue();
    if (SameParameterValue(m_Current, old))
        return;
    // The flag lets OnHandlerAdded replay the change to later listeners. The previous value must
    // be stored before the triggers and the telemetry event, which read it: going from 5 to 8
    // reports 5, then 8.
    SetChanged();
    m_Previous = old;
    m_ChangedEvent.Trigger(m_Previous, m_Current);
    TriggerChangedEvent();
    CreateTelemetryEvent();
}

template<class T>
int GameServerParameter<T>::GetEventDataSize() const
{
    // The id and the dimension take a tag and eight bytes each. An integer parameter without a
    // dimension needs 9 + 9 + 9 = 27 bytes.
    return 9 + (HasDim() ? 9 : 0) + GetValueDataSize(m_Previous) + GetValueDataSize(m_Current);
}

template<class T>
int GameServerParameter<T>::GetDataSize() const
{
    return GetValueDataSize(m_Current) + 2 + StoredTextLength(GetCachedText());
}

template<class T>
void GameServerParameter<T>::Write(WriteBuffer& out) const
{
    WriteValue(out, m_Current);
    const Qv::PureString* text = GetCachedText();
    // A missing text is written as an empty one, so Read gets a present, empty text back.
    out.WriteQvString2L(text ? *text : Qv::PureString());
}

template<class T>
bool GameServerParameter<T>::Read(ReadBuffer& in, int version)
{
    // Everything is read into locals first, so a failed read changes neither the parameter nor the
    // reader's position.
    const int start = in.GetPosition();
    T value = T();
    Qv::String text;
    bool whole = in.GetRemaining() >= 1;
    if (whole) {
        in.ReadUInt8(); // the tag: the parameter knows its type
        whole = ReadPayload(in, value);
    }
    // Version 9 and older end after the value, version 10 has a one-byte text length and later
    // ones a two-byte length.
    if (whole && version >= 10)
        whole = ReadBoundedText(in, version == 10 ? 1 : 2, text);
    if (!whole) {
        in.SetPosition(start);
        return false;
    }
    // Must precede the text below, since older data derives it from the value. The cached version
    // is not touched, so a configuration with the same text later leaves the restored value
    // standing.
    m_Current = value;
    m_Previous = value;
    // Older data kept no text: the value's own text stands for it.
    SetCachedText(version <= 9 ? Qv::PureString(ValueToString()) : Qv::PureString(text));
    m_ChangedEvent.Trigger(m_Current, m_Current);
    TriggerChangedEvent();
    return true;
}

template<class T>
bool GameServerParameter<T>::ReadValue(ReadBuffer& in, int)
{
    // Reads a bare payload without tag or text, and changes only the current value: no previous
    // value, no cached text, no listeners. On failure the reader is not rewound.
    T value = T();
    if (!ReadPayload(in, value))
        return false;
    m_Current = value;
    return true;
}

template<class T>
void GameServerParameter<T>::EventWrite(WriteBuffer& out) const
{
    // The order is fixed: id, dimension if there is one, previous, current. A change here needs
    // the same change in GetEventDataSize and GetEventParamNum.
    out.WriteUInt8(kTagInt);
    out.WriteInt64(GetId());
    if (HasDim()) {
        out.WriteUInt8(kTagInt);
        out.WriteInt64(GetDim());
    }
    WriteValue(out, m_Previous);
    WriteValue(out, m_Current);
}

// The member definitions live in this source file, so a further value type needs its own line here
// to link.
template class GameServerParameter<long long>;
template class GameServerParameter<float>;
template class GameServerParameter<Qv::String>;
template class GameServerParameter<bool>;

// ---------------------------------------------------------------- integer

Qv::String GameServerIntParameter::ValueToString() const
{
    Qv::String text;
    text.format(Qv::PureString("%n"), Qv::fs64(Get()));
    return text;
}

long long GameServerIntParameter::GetPseudoRandom(const Qv::PureString& seed, const long long& min,
                                                  const long long& max, int count, Qv::u32 connectionNumber) const
{
    return PseudoRandomInt(seed, connectionNumber, min, max, count);
}

bool GameServerIntParameter::Parse(const Qv::PureString& text, long long& value) const
{
    // A text that does not parse sets the value to 0 instead of keeping the former one.
    // EvaluateText ignores the result, so that 0 becomes the parameter's value.
    Qv::s64 parsed = 0;
    const bool whole = ParseIntegerText(text, parsed);
    value = whole ? parsed : 0;
    return whole;
}

void GameServerIntParameter::WriteValue(WriteBuffer& out, const long long& value) const
{
    out.WriteUInt8(kTagInt);
    out.WriteInt64(value);
}

bool GameServerIntParameter::ReadPayload(ReadBuffer& in, long long& value) const
{
    if (in.GetRemaining() < 8)
        return false;
    value = in.ReadInt64();
    return true;
}

// ---------------------------------------------------------------- float

Qv::String GameServerFloatParameter::ValueToString() const
{
    Qv::String text;
    const float value = Get();
    text.format(Qv::PureString("%n"), value);
    return text;
}

float GameServerFloatParameter::GetPseudoRandom(const Qv::PureString& seed, const float& min, const float& max,
                                                int count, Qv::u32 connectionNumber) const
{
    // The draw is made in double and narrowed to float only at the end.
    return static_cast<float>(PseudoRandomFloat(seed, connectionNumber, min, max, count));
}

bool GameServerFloatParameter::Parse(const Qv::PureString& text, float& value) const
{
    float parsed = 0.0f;
    const bool whole = ParseFloatText(text, parsed);
    value = whole ? parsed : 0.0f;
    return whole;
}

void GameServerFloatParameter::WriteValue(WriteBuffer& out, const float& value) const
{
    out.WriteUInt8(kTagFloat);
    // Only the written copy is validated; the parameter keeps its value as it was.
    out.WriteFloat32(ValidateFloat(value));
}

bool GameServerFloatParameter::ReadPayload(ReadBuffer& in, float& value) const
{
    if (in.GetRemaining() < 4)
        return false;
    value = in.ReadFloat32();
    return true;
}

// ---------------------------------------------------------------- text

Qv::String GameServerStrParameter::GetPseudoRandom(const Qv::PureString&, const Qv::String& min, const Qv::String&, int,
                                                   Qv::u32) const
{
    return min;
}

bool GameServerStrParameter::Parse(const Qv::PureString& text, Qv::String& value) const
{
    value = text;
    return true;
}

int GameServerStrParameter::GetValueDataSize(const Qv::String& value) const
{
    // One tag byte, two length bytes and the text: "abc" takes 6.
    return 3 + StoredTextLength(&value);
}

void GameServerStrParameter::WriteValue(WriteBuffer& out, const Qv::String& value) const
{
    out.WriteUInt8(kTagText);
    out.WriteQvString2L(value);
}

bool GameServerStrParameter::ReadPayload(ReadBuffer& in, Qv::String& value) const
{
    // The value's length prefix is two bytes in each data version; only the configuration text in
    // Read varies.
    return ReadBoundedText(in, 2, value);
}

// ---------------------------------------------------------------- bool

Qv::String GameServerBoolParameter::ValueToString() const
{
    return Qv::String(Get() ? "True" : "False");
}

bool GameServerBoolParameter::GetPseudoRandom(const Qv::PureString&, const bool& min, const bool&, int, Qv::u32) const
{
    return min;
}

bool GameServerBoolParameter::Parse(const Qv::PureString& text, bool& value) const
{
    return ParseBoolText(text, value);
}

void GameServerBoolParameter::WriteValue(WriteBuffer& out, const bool& value) const
{
    out.WriteUInt8(kTagBool);
    out.WriteUInt8(value ? 1 : 0);
}

bool GameServerBoolParameter::ReadPayload(ReadBuffer& in, bool& value) const
{
    if (in.GetRemaining() < 1)
        return false;
    // Any byte other than 0 reads as true, although WriteValue puts out only 0 or 1.
    value = in.ReadUInt8() != 0;
    return true;
}

} // namespace PlatformLib

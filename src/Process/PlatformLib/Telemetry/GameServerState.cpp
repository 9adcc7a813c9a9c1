/*
 * Non-template half of the telemetry states: registration, text form, tagged encoding of each
 * value type, and the bridge through which an event reads a state. A typed state's Set stores the
 * old and new value and creates an event; the event handlers at the end cast the opaque pointer
 * back to the base and call its virtual methods for sizes and bytes. Size and write functions have
 * to agree byte for byte, and the payload readers expect the tag to be consumed already.
 */
#include "Process/PlatformLib/Telemetry/GameServerState.h"

#include <cmath>
#include <cstring>

#include "Process/PlatformLib/Telemetry/GameServerEvent.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Process/PlatformLib/Telemetry/ParameterEvaluation.h"
#include "base/embeddedstring.h"
#include "base/syserror.h"

namespace PlatformLib {

namespace {

// Value texts are cut here so that the name always fits the text form.
constexpr int kMaxValueText = 900;

} // namespace

GameServerStateBase::GameServerStateBase(const Qv::PureString& name, int id, const Qv::PureString& category, int dim,
                                         int firstSetting, int secondSetting)
    : m_ID(id),
      m_Name(name),
      m_Category(category),
      m_Dim(dim),
      m_FirstSetting(firstSetting),
      m_SecondSetting(secondSetting),
      m_Initialized(false),
      m_Masked(false)
{
    // Runs before the derived part exists, so a virtual call on the state during registration
    // would not reach the typed class.
    Register();
}

GameServerStateBase::~GameServerStateBase()
{
    // At exit the service may have gone first; nothing is made again then.
    if (m_Dim == kNoDim && m_Name.length() > 0)
        if (GameServerTelemetry* service = GameServerTelemetry::GetIfCreated())
            service->UnregisterState(*this);
}

const GameServerEventType& GameServerStateBase::GetStateChangedEventType()
{
    // Built on the first call, so states constructed during static initialisation in other source
    // files can use it whatever the order.
    static const GameServerEventType type(1, Qv::PureString("StateChanged"), Qv::PureString("State"));
    return type;
}

void GameServerStateBase::Register()
{
    // Collection elements carry their index as dimension and are skipped here; only the collection
    // itself is registered. The destructor tests the same condition, so the two must change
    // together.
    if (m_Dim == kNoDim && m_Name.length() > 0)
        GameServerTelemetry::Get()->RegisterState(*this);
}

void GameServerStateBase::OnInitialized()
{
    // The typed override calls this before draining its queue: with the flag still false, Set
    // would queue each popped value again instead of applying it.
    m_Initialized = true;
}

void GameServerStateBase::CreateTelemetryEvent()
{
    // The event sees the base type, whatever the derived class. Set calls this while the previous
    // value is still the old one and evens the two out afterwards.
    const GameServerStateBase& state = *this;
    GameServerEvent event(GetStateChangedEventType(), state);
}

Qv::String GameServerStateBase::ToString() const
{
    Qv::EmbeddedString<64> dim;
    if (HasDim())
        dim.format(", Dim=%n", m_Dim);
    Qv::String value = m_Masked ? Qv::String("<masked>") : ValueToString();
    // A view into value, which therefore has to live until the text is formatted.
    const Qv::PureString shown(value.chars(), value.length() > kMaxValueText ? kMaxValueText : value.length());
    Qv::EmbeddedString<1024> text;
    text.format("State[Name='%n'%n, Value=%n]", Qv::PureString(m_Name), dim.view(), shown);
    return Qv::String(text.view());
}

// ---------------------------------------------------------------- values

void GameServerStateValue<long long>::Write(WriteBuffer& buffer, const long long& value)
{
    buffer.WriteUInt8(0);
    buffer.WriteInt64(value);
}

bool GameServerStateValue<long long>::ReadPayload(ReadBuffer& buffer, long long& value)
{
    // Checked before reading, so a short buffer leaves the caller's current value untouched.
    if (buffer.GetRemaining() < 8)
        return false;
    value = buffer.ReadInt64();
    return true;
}

Qv::String GameServerStateValue<long long>::Text(const long long& value)
{
    Qv::String text;
    text.format("%n", value);
    return text;
}

void GameServerStateValue<float>::Write(WriteBuffer& buffer, const float& value)
{
    buffer.WriteUInt8(1);
    buffer.WriteFloat32(ValidateFloat(value));
}

bool GameServerStateValue<float>::ReadPayload(ReadBuffer& buffer, float& value)
{
    if (buffer.GetRemaining() < 4)
        return false;
    value = buffer.ReadFloat32();
    return true;
}

Qv::String GameServerStateValue<float>::Text(const float& value)
{
    Qv::String text;
    text.format("%n", value);
    return text;
}

void GameServerStateValue<bool>::Write(WriteBuffer& buffer, const bool& value)
{
    buffer.WriteUInt8(3);
    buffer.WriteUInt8(value ? 1 : 0);
}

bool GameServerStateValue<bool>::ReadPayload(ReadBuffer& buffer, bool& value)
{
    if (buffer.GetRemaining() < 1)
        return false;
    value = buffer.ReadUInt8() != 0;
    return true;
}

Qv::String GameServerStateValue<bool>::Text(const bool& value)
{
    return Qv::String(value ? "True" : "False");
}

int GameServerStateValue<Qv::String>::Size(const Qv::String& value)
{
    // Tag byte plus 16-bit length plus text: 5 characters take 8 bytes, and 70,000 are cut to
    // 65,535 and take 65,538. Write applies the same cut.
    return 3 + (value.length() > kMaxLength ? kMaxLength : value.length());
}

void GameServerStateValue<Qv::String>::Write(WriteBuffer& buffer, const Qv::String& value)
{
    buffer.WriteUInt8(4);
    const int length = value.length() > kMaxLength ? kMaxLength : value.length();
    buffer.WriteQvString2L(Qv::PureString(value.chars(), length));
}

bool GameServerStateValue<Qv::String>::ReadPayload(ReadBuffer& buffer, Qv::String& value)
{
    if (buffer.GetRemaining() < 2)
        return false;
    // Kept so that a length larger than the remaining bytes puts the reader back in front of the
    // length field; the tag skipped earlier stays skipped.
    const int start = buffer.GetPosition();
    const int length = buffer.ReadUInt16();
    if (buffer.GetRemaining() < length) {
        buffer.SetPosition(start);
        return false;
    }
    value.set(buffer.GetData() + buffer.GetPosition(), length);
    // The text was taken straight from the buffer, which does not move the reader.
    buffer.SetPosition(buffer.GetPosition() + length);
    return true;
}

void GameServerEnumStateValue::Write(WriteBuffer& buffer, Qv::u32 value)
{
    buffer.WriteUInt8(0);
    // Zero-extended: an enumerator of -1 travels as 4294967295, and the cast to 32 bits on reading
    // gives -1 again.
    buffer.WriteUInt64(value);
}

bool GameServerEnumStateValue::ReadPayload(ReadBuffer& buffer, Qv::u32& value)
{
    if (buffer.GetRemaining() < 8)
        return false;
    value = static_cast<Qv::u32>(buffer.ReadUInt64());
    return true;
}

Qv::String GameServerEnumStateValue::Text(Qv::s32 value)
{
    Qv::String text;
    text.format("%n", value);
    return text;
}

// ---------------------------------------------------------------- shared

namespace GameServerStateDetail {

bool HasBytes(const ReadBuffer& buffer, int size)
{
    return buffer.GetRemaining() >= size;
}

void SkipTag(ReadBuffer& buffer)
{
    // The tag's value is not compared with anything; the state's own type decides how the payload
    // is read.
    buffer.SetPosition(buffer.GetPosition() + 1);
}

void WriteEventHead(WriteBuffer& buffer, const GameServerStateBase& state)
{
    buffer.WriteUInt8(0);
    buffer.WriteInt64(state.GetId());
    if (state.HasDim()) {
        buffer.WriteUInt8(0);
        buffer.WriteInt64(state.GetDim());
    }
}

int EventHeadSize(const GameServerStateBase& state)
{
    // Nine bytes per tagged 64-bit integer, matching WriteEventHead. An integer state's event data
    // is thus 27 bytes, or 36 with a dimension.
    return state.HasDim() ? 18 : 9;
}

void CollectionMisuse(const Qv::String& name, const char* operation)
{
    Qv::EmbeddedString<255> text;
    text.format("telemetry: %n called on the state collection '%n'", Qv::PureString(operation), Qv::PureString(name));
    // One byte larger than the formatted text can be, which leaves room for the terminator.
    char reason[256];
    std::memcpy(reason, text.chars(), static_cast<size_t>(text.length()));
    reason[text.length()] = '\0';
    Qv::fatalStop(reason);
}

} // namespace GameServerStateDetail

// ---------------------------------------------------------------- events

int GSEParamHandler<GameServerStateBase>::GetEventParamNum(const void* value)
{
    return static_cast<const GameServerStateBase*>(value)->GetEventParamNum();
}

int GSEParamHandler<GameServerStateBase>::GetType(const void* value)
{
    return static_cast<const GameServerStateBase*>(value)->GetType();
}

int GSEParamHandler<GameServerStateBase>::GetSize(const void* value)
{
    // A collection answers 0 here and stops the program in EventWrite, so events are made from its
    // elements instead.
    return static_cast<const GameServerStateBase*>(value)->GetEventDataSize();
}

void GSEParamHandler<GameServerStateBase>::Write(WriteBuffer& buffer, const void* value)
{
    static_cast<const GameServerStateBase*>(value)->EventWrite(buffer);
}

void GSEParamHandler<GameServerStateBase>::ToString(GSEParamText& text, const void* value)
{
    text.set(static_cast<const GameServerStateBase*>(value)->ToString());
}

} // namespace PlatformLib

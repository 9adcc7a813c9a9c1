/*
 * Packs game events for the server and reads them back. An event gathers its parameters, hands
 * itself to GameServerTelemetry from its constructor, and is written as a head (type id, number,
 * time stamp, value count) followed by the values. Each value is a tag byte and a payload, chosen
 * by the GSEParamHandler specialisation for its C++ type. The Read functions at the end follow the
 * same layout and put the reader back where it started when the data is cut short.
 */
#include "Process/PlatformLib/Telemetry/GameServerEvent.h"

#include <cstring>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Net/GameServerTime.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "base/format.h"

namespace PlatformLib {

namespace {

// The longest text a 16-bit length can announce.
constexpr int kMaxEventText = 65535;

bool IsFiniteFloat(float value)
{
    Qv::u32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    // An IEEE single has all eight exponent bits set only for infinities and NaNs. 1.0f is
    // 0x3F800000, which leaves one of them clear and so counts as finite.
    return (bits & 0x7F800000u) != 0x7F800000u;
}

} // namespace

// ---------------------------------------------------------------- types

GameServerEventType::GameServerEventType(int id, const Qv::PureString& name, const Qv::PureString& category)
    : m_Id(id), m_Name(name), m_Category(category)
{
    // The id, name and category are already set here, which matters because the telemetry object
    // is handed the type itself.
    GameServerTelemetry::Get()->RegisterEventType(*this);
}

// ---------------------------------------------------------------- values

namespace GSEParamWire {

void WriteInt(WriteBuffer& out, Qv::s64 value)
{
    out.WriteUInt8(GSEParamTag_Int);
    out.WriteInt64(value);
}

void WriteFloat(WriteBuffer& out, float value)
{
    // The server reads plain numbers: an infinity or a NaN would poison its sums.
    out.WriteUInt8(GSEParamTag_Float);
    out.WriteFloat32(IsFiniteFloat(value) ? value : 0.0f);
}

void WriteBool(WriteBuffer& out, bool value)
{
    out.WriteUInt8(GSEParamTag_Bool);
    out.WriteUInt8(value ? 1 : 0);
}

// Three bytes precede the characters: the tag and the 16-bit length. "abc" counts as 6 bytes, and
// a text of 70000 bytes as 65538, since no more than 65535 can be announced. The result has to
// match what WriteText puts out, because GetDataSize adds it up.
int TextSize(const Qv::PureString& text)
{
    const int length = text.length() < 0 ? 0 : text.length();
    return 3 + (length > kMaxEventText ? kMaxEventText : length);
}

void WriteText(WriteBuffer& out, const Qv::PureString& text)
{
    out.WriteUInt8(GSEParamTag_String);
    out.WriteQvString2L(text);
}

void IntText(GSEParamText& text, Qv::s64 value)
{
    text.format(Qv::PureString("%n"), Qv::fs64(value));
}

void FloatText(GSEParamText& text, float value)
{
    text.format(Qv::PureString("%n"), Qv::ffloat(value));
}

} // namespace GSEParamWire

void GSEParamHandler<bool>::Write(WriteBuffer& out, const void* value)
{
    // The pointer carries no type, so each handler must cast back to exactly the type it is
    // specialised for.
    GSEParamWire::WriteBool(out, *static_cast<const bool*>(value));
}

void GSEParamHandler<bool>::ToString(GSEParamText& text, const void* value)
{
    text.set(Qv::PureString(*static_cast<const bool*>(value) ? "True" : "False"));
}

int GSEParamHandler<Qv::PureString>::GetSize(const void* value)
{
    return GSEParamWire::TextSize(*static_cast<const Qv::PureString*>(value));
}

void GSEParamHandler<Qv::PureString>::Write(WriteBuffer& out, const void* value)
{
    GSEParamWire::WriteText(out, *static_cast<const Qv::PureString*>(value));
}

void GSEParamHandler<Qv::PureString>::ToString(GSEParamText& text, const void* value)
{
    text.set(*static_cast<const Qv::PureString*>(value));
}

namespace {

Qv::PureString ZeroTerminated(const void* value)
{
    // The value is the address of a char pointer, not of the characters, hence the double
    // indirection. A null pointer becomes an empty text instead of reaching strlen.
    const char* chars = *static_cast<const char* const*>(value);
    return chars ? Qv::PureString(chars, Qv::s32(std::strlen(chars))) : Qv::PureString();
}

} // namespace

int GSEParamHandler<const char*>::GetSize(const void* value)
{
    return GSEParamWire::TextSize(ZeroTerminated(value));
}

void GSEParamHandler<const char*>::Write(WriteBuffer& out, const void* value)
{
    GSEParamWire::WriteText(out, ZeroTerminated(value));
}

void GSEParamHandler<const char*>::ToString(GSEParamText& text, const void* value)
{
    text.set(ZeroTerminated(value));
}

void GSEParam::ToString(GSEParamText& text) const
{
    // Without a value the handler is not called, as it would dereference null; the text is emptied
    // so that nothing from an earlier use remains.
    if (m_Value)
        m_ToString(text, m_Value);
    else
        text.setLength(0);
}

// ---------------------------------------------------------------- events

GameServerEvent::GameServerEvent(const GameServerEventType& type, int count, const GSEParam* parameters)
    : m_Type(type), m_Count(0)
{
    // A null array or a negative count gives an event without parameters, which is still sent.
    if (!parameters || count < 0)
        count = 0;
    // An absent entry would hand no value to its handlers: skipped, as the
    // other form skips it.
    for (int i = 0; i < count && m_Count < kMaxParameters; ++i)
        Add(parameters[i]);
    Send();
}

void GameServerEvent::Send()
{
    GameServerTelemetry::Get()->SendEvent(*this);
}

int GameServerEvent::GetDataSize() const
{
    // Write puts out a head of 2 + 4 + 8 + 1 = 15 bytes. An integer adds 9 and the text "abc" adds
    // 6, so an event with both takes 30.
    int size = kHeadSize;
    for (int i = 0; i < m_Count; ++i)
        size += m_Parameters[i].GetSize();
    return size;
}

Qv::s64 GameServerEvent::GetTimeStamp()
{
    // Asks only for an existing clock. Without one, the device's UTC time is returned negated, the
    // sign that marks an unsynchronised stamp.
    if (GameServerTime* clock = GameServerTime::GetIfCreated())
        return clock->GetTimeStamp(false);
    // Before the game server's clock exists nothing is synchronised.
    return -GameServerTime::GetDeviceUTCTime().ToQvTime().getValue();
}

void GameServerEvent::Write(Qv::u32 number, WriteBuffer& out) const
{
    Write(number, GetTimeStamp(), out);
}

void GameServerEvent::Write(Qv::u32 number, Qv::s64 timeStamp, WriteBuffer& out) const
{
    // The reader takes the count byte as the number of tagged values that follow, so the
    // sub-values are summed instead of writing m_Count. Parameters of 1, 1 and 2 sub-values write
    // 4.
    int subValues = 0;
    for (int i = 0; i < m_Count; ++i)
        subValues += m_Parameters[i].GetEventParamNum();
    // Order and widths must stay in step with GameServerEventRecord::Read.
    out.WriteUInt16(Qv::u16(m_Type.GetId()));
    out.WriteUInt32(number);
    out.WriteInt64(timeStamp);
    out.WriteUInt8(Qv::u8(subValues));
    for (int i = 0; i < m_Count; ++i)
        m_Parameters[i].Write(out);
}

// ---------------------------------------------------------------- reading back

bool GameServerEventValue::Read(ReadBuffer& in)
{
    if (in.GetRemaining() < 1)
        return false;
    const int start = in.GetPosition();
    const Qv::u8 tag = in.ReadUInt8();
    // Taken after the tag, so the checks below compare payload bytes alone.
    const int left = in.GetRemaining();
    bool ok = false;
    switch (tag) {
    case GSEParamTag_Int:
        // The assignment inside the condition is intended: ok records whether the payload is
        // complete, and it is read only then.
        if ((ok = left >= 8)) {
            m_Kind = KindInt;
            m_Int = in.ReadInt64();
        }
        break;
    case GSEParamTag_Float:
        if ((ok = left >= 4)) {
            m_Kind = KindFloat;
            m_Float = in.ReadFloat32();
        }
        break;
    case GSEParamTag_Bool:
        if ((ok = left >= 1)) {
            m_Kind = KindBool;
            // A bool shares m_Int with the integers, and the byte is kept as it came, not reduced
            // to 0 or 1.
            m_Int = in.ReadUInt8();
        }
        break;
    case GSEParamTag_String:
        if (left >= 2) {
            const int at = in.GetPosition();
            const int length = in.ReadUInt16();
            if ((ok = in.GetRemaining() >= length)) {
                m_Kind = KindText;
                // The 16-bit length sits at position at, so the characters start 2 bytes on. With
                // at = 10 and "abc", they occupy 12 to 14 and reading resumes at 15. Taking the
                // pointer consumes nothing, so the position is moved by hand.
                m_Text = Qv::PureString(in.GetData() + at + 2, length);
                in.SetPosition(at + 2 + length);
            }
        }
        break;
    // An unknown tag gives no payload size to skip by, so ok stays false and the whole record is
    // refused.
    default:
        break;
    }
    if (!ok)
        in.SetPosition(start);
    return ok;
}

bool GameServerEventRecord::Read(ReadBuffer& in)
{
    // Checking the whole head at once lets the four reads below go without checks of their own.
    if (in.GetRemaining() < GameServerEvent::kHeadSize)
        return false;
    const int start = in.GetPosition();
    typeId = in.ReadUInt16();
    number = in.ReadUInt32();
    timeStamp = in.ReadInt64();
    const int count = in.ReadUInt8();
    // Lets one record object be reused for several reads.
    parameters.removeAll();
    for (int i = 0; i < count; ++i) {
        GameServerEventValue value;
        if (!value.Read(in)) {
            // Only the reader is put back: the head fields and the values read so far stay in the
            // record, so its contents count only after a true result.
            in.SetPosition(start);
            return false;
        }
        parameters.add(value);
    }
    return true;
}

} // namespace PlatformLib

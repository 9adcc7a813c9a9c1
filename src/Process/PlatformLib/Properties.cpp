/*
 * Carries the parts of the property kinds that need no template: how bools, dates, buffers and
 * enumeration names turn into binary records, configuration text and hash input, and back. The two
 * buffer kinds share the helpers below for base64, the null marker and hashing, and differ mainly
 * in the header before their bytes. Their reads check a stored length against the bytes that
 * remain before they touch the data, and set the member last, so a refused record leaves the old
 * value. Write and Read of a kind must keep the same field order, and both must agree with the
 * sizes declared in the header.
 */
#include "Process/PlatformLib/Properties.h"

#include "base/base64.h"

namespace PlatformLib {

namespace {

// Base64 text that decodes: its symbol count (before any '=') is not one
// more than a multiple of four.
bool IsDecodableBase64(const Qv::PureString& text)
{
    // Four symbols carry three bytes, so a remainder of 2 or 3 still yields one or two bytes, but
    // a single leftover symbol holds only 6 bits. "QUI=" counts 3 and passes; "QUJDR" counts 5,
    // remainder 1, and is refused.
    Qv::s32 symbols = 0;
    for (Qv::s32 i = 0; i < text.length(); ++i) {
        const char c = text[i];
        if (c == '=')
            break;
        // Characters outside the alphabet are passed over uncounted, so breaks between encoded
        // lines do not upset the count.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/')
            ++symbols;
    }
    return symbols % 4 != 1;
}

// A new buffer of length and capacity n holding the decoded bytes, or null
// for text that does not decode.
RCOReference<DataBuffer> DecodeBase64(const Qv::PureString& text)
{
    if (!IsDecodableBase64(text))
        return RCOReference<DataBuffer>();
    const Qv::s32 length = Qv::getBase64DecodedLength(text);
    RCOReference<DataBuffer> buffer(new DataBuffer(length));
    // Empty text passes the check above and gives an empty buffer, not null, so callers can tell
    // it from text that failed to decode.
    const Qv::s32 decoded = length > 0 ? Qv::getBase64Decoded(buffer->GetData(), text) : 0;
    // The computed length sizes the allocation; when the decoder delivers fewer bytes, the length
    // is cut so that no unfilled tail counts as data.
    if (decoded < length)
        buffer->SetLength(decoded);
    return buffer;
}

// The text of a buffer's bytes: "NULL" for none, the empty text for no
// bytes, otherwise base64 with 76-character lines.
Qv::String BufferText(const DataBuffer* buffer)
{
    if (!buffer)
        return Qv::String("NULL");
    if (buffer->GetLength() <= 0)
        return Qv::String("", 0);
    return Qv::getBase64Encoded(buffer->GetData(), buffer->GetLength(), 76);
}

// The marker differs from the "NULL" of BufferText on purpose of parsing: the letters NULL are
// themselves well-formed base64 for three bytes, while angle brackets are outside the alphabet and
// cannot come from encoding a buffer.
void SaveBuffer(ConfigFile& config, const Qv::PureString& name, const DataBuffer* buffer)
{
    if (!buffer)
        config.AddValue(name, Qv::PureString("<NULL>"));
    else
        config.AddValue(name, BufferText(buffer));
}

// Only the bytes count, so a write buffer's capacity and write position do not affect its hash.
// Null feeds one zero byte and an empty buffer feeds nothing, which keeps those two apart.
void HashBuffer(Hash& hash, const DataBuffer* buffer)
{
    if (!buffer) {
        const char zero = 0;
        hash.Add(&zero, 1);
        return;
    }
    if (buffer->GetLength() > 0)
        hash.Add(buffer->GetData(), buffer->GetLength());
}

} // namespace

// ---------------------------------------------------------------------------
// PropertyBase

PropertyBase::PropertyBase()
    : m_MinVersion(0), m_MaxVersion(0), m_Optional(false), m_Index(-1), m_Offset(-1)
{
}

// In ResetToDefault a setter takes precedence over the offset; with no setter and a negative
// offset the reset does nothing.
PropertyBase::PropertyBase(int index, const Qv::PureString& name, int offset, const PropertySetter& setter,
                           const PropertyGetter& getter, Qv::u16 minVersion, Qv::u16 maxVersion, bool optional)
    : m_MinVersion(minVersion),
      m_MaxVersion(maxVersion),
      m_Optional(optional),
      m_Index(index),
      m_Name(name),
      m_Offset(offset),
      m_Setter(setter),
      m_Getter(getter)
{
}

PropertyBase::~PropertyBase() = default;

void PropertyBase::GetValueList(Qv::DynamicArray<Qv::String>& list) const {}

bool PropertyBase::IsSerializable(int version) const
{
    // A negative version switches the version filter off.
    if (version < 0)
        return true;
    // Both bounds are inclusive: with 2 and 4, version 4 is held and 5 is not. An element
    // property, built with 0 and 0, passes only for version 0 or a negative one.
    return m_MinVersion <= version && version <= m_MaxVersion;
}

bool PropertyBase::IsBasicProperty() const { return false; }

// For kinds that do not override this, false means that no comparison is made, not that the values
// differ.
bool PropertyBase::IsEqual(const void* member, const Qv::PureString& text) const { return false; }

bool PropertyBase::HoldsViews() const { return false; }

void PropertyParseUnsupported(const Qv::PureString& signature)
{
    Qv::EmbeddedString<128> message;
    message.format("property of kind %n has no one-line text form", signature);
    // One byte more than the message can hold, for the terminator that fatalStop's plain C text
    // needs.
    char reason[129];
    std::memcpy(reason, message.chars(), static_cast<size_t>(message.length()));
    reason[message.length()] = 0;
    Qv::fatalStop(reason);
}

bool PropertyCountFits(const ReadBuffer& reader, Qv::u64 count, int minSize)
{
    // A minimum of 0 would divide by zero below, so it is raised to 1.
    const Qv::u64 size = minSize > 1 ? static_cast<Qv::u64>(minSize) : 1;
    const int remaining = reader.GetRemaining();
    // Dividing the remaining bytes avoids the overflow that count times size could produce. With
    // 10 bytes left and elements of at least 4, 10 / 4 is 2, so a count of 2 fits and 3 does not.
    // Passing is necessary but not sufficient: longer elements can still run out of data, and
    // their own reads must catch that.
    return remaining >= 0 && count <= static_cast<Qv::u64>(remaining) / size;
}

// ---------------------------------------------------------------------------
// Numbers and bool

Qv::PureString UInt8Property::GetSignature() const { return Qv::PureString("UInt8"); }
Qv::PureString UInt16Property::GetSignature() const { return Qv::PureString("UInt16"); }
// Same signature as the big-endian kind, so the signature does not reveal the byte order.
Qv::PureString UInt16LEProperty::GetSignature() const { return Qv::PureString("UInt16"); }
Qv::PureString UInt32Property::GetSignature() const { return Qv::PureString("UInt32"); }
Qv::PureString UInt32LEProperty::GetSignature() const { return Qv::PureString("UInt32"); }
Qv::PureString UInt64Property::GetSignature() const { return Qv::PureString("UInt64"); }
Qv::PureString UInt64LEProperty::GetSignature() const { return Qv::PureString("UInt64"); }
Qv::PureString Int8Property::GetSignature() const { return Qv::PureString("Int8"); }
Qv::PureString Int32Property::GetSignature() const { return Qv::PureString("Int32"); }
Qv::PureString Int64Property::GetSignature() const { return Qv::PureString("Int64"); }
Qv::PureString Float32Property::GetSignature() const { return Qv::PureString("Float32"); }
Qv::PureString BoolProperty::GetSignature() const { return Qv::PureString("Bool"); }

void BoolProperty::GetValueList(Qv::DynamicArray<Qv::String>& list) const
{
    // The list is replaced, not extended, unlike the base version, which leaves it alone.
    list.removeAll();
    list.add(Qv::String("True"));
    list.add(Qv::String("False"));
}

// "TRUE", "2" and "-1" give true; "0", "yes" and the empty text give false. Since nothing fails,
// any text counts as valid, and unrecognised text compares equal to a false member.
bool BoolProperty::ParseValue(const Qv::PureString& text, bool& value) const
{
    if (text.length() == 4 && text.equalsIgnoreCase(Qv::PureString("true")))
        value = true;
    else if (text.isS32())
        value = text.asS32() != 0;
    else
        value = false;
    return true;
}

// ---------------------------------------------------------------------------
// Texts

Qv::PureString StringProperty::GetSignature() const { return Qv::PureString("String"); }
Qv::PureString ConstStringProperty::GetSignature() const { return Qv::PureString("ConstString"); }

bool ConstStringProperty::LoadFromDataSource(DataSource* source, const Qv::PureString& name,
                                             Qv::ConstString& value) const
{
    if (source->IsDefault(name) == 1) {
        value = m_Default;
        return true;
    }
    // The value is left as it was, and the caller sees the load fail.
    return false;
}

// ---------------------------------------------------------------------------
// Date and time

Qv::PureString DateTimeProperty::GetSignature() const { return Qv::PureString("DateTime"); }

Qv::String DateTimeProperty::ToString(const DateTime& value) const { return value.ToString(0x31); }

bool DateTimeProperty::ParseValue(const Qv::PureString& text, DateTime& value) const
{
    return value.Parse(text, Qv::PureString("YYYY.MM.DD hh:mm:ss"));
}

bool DateTimeProperty::IsEqual(const void* member, const Qv::PureString& text) const
{
    // The comparison is made on engine time, not on calendar fields. The kind is not a basic
    // property, so it needs this override to be comparable with text at all.
    DateTime scratch(m_Default);
    if (!ParseValue(text, scratch))
        return false;
    return scratch.ToQvTime().getValue() == Cast(member).ToQvTime().getValue();
}

void DateTimeProperty::BasicWrite(WriteBuffer& buffer, const DateTime& value) const
{
    buffer.WriteInt64(value.ToQvTime().getValue());
}

bool DateTimeProperty::BasicRead(ReadBuffer& reader, DateTime& value) const
{
    // The eight bytes are known to be there, because the inherited Read checks GetMinSize before
    // calling this.
    value.FromQvTime(Qv::BigTime(reader.ReadInt64()));
    return true;
}

void DateTimeProperty::AddToHash(Hash& hash, const DateTime& value) const
{
    // Hashes the engine time rather than the object's memory, in native byte order, whereas
    // BasicWrite stores the same number big-endian.
    const Qv::s64 time = value.ToQvTime().getValue();
    hash.Add(reinterpret_cast<const char*>(&time), 8);
}

// ---------------------------------------------------------------------------
// Data buffers

Qv::PureString DataProperty::GetSignature() const { return Qv::PureString("DataBuffer"); }

Qv::String DataProperty::ToString(const Value& value) const { return BufferText(value.Get()); }

bool DataProperty::ParseValue(const Qv::PureString& text, Value& value) const
{
    // Does not return, which is why no result follows. The inherited IsValid for texts calls
    // ParseValue and would stop here too, so check TextParsable before using either.
    PropertyParseUnsupported(GetSignature());
}

void DataProperty::SaveToConfig(ConfigFile& config, const Qv::PureString& name, const Value& value) const
{
    SaveBuffer(config, name, value.Get());
}

bool DataProperty::LoadFromConfig(const ConfigPosition& position, Value& value) const
{
    const Qv::PureString text = position.GetValue();
    if (text.isNull() || text == "<NULL>") {
        value = nullptr;
        return true;
    }
    // Decoded into a local first, so bad base64 leaves the member unchanged.
    RCOReference<DataBuffer> decoded = DecodeBase64(text);
    if (!decoded)
        return false;
    value = decoded;
    return true;
}

bool DataProperty::LoadFromDataSource(DataSource* source, const Qv::PureString& name, Value& value) const
{
    const Qv::String text = source->GetText(name);
    // The source's default flag is not consulted, so the property's default is never applied here.
    // A null text is passed on as an empty one.
    value = DataBuffer::Copy(text.chars() ? text.chars() : "", text.length());
    return true;
}

void DataProperty::Write(WriteBuffer& buffer, const Value& value) const
{
    if (!value) {
        buffer.WriteInt32(-1);
        return;
    }
    // Five bytes of data make a record of nine, the same as GetSize reports.
    buffer.WriteInt32(value->GetLength());
    buffer.Write(value->GetLength(), value->GetData());
}

bool DataProperty::Read(ReadBuffer& reader, Value& value) const
{
    if (reader.GetRemaining() < 4)
        return false;
    const Qv::s32 length = reader.ReadInt32();
    // A negative length gets past this test and is taken as null below. On failure the reader has
    // already moved past the four length bytes.
    if (length > reader.GetRemaining())
        return false;
    if (length < 0) {
        value = nullptr;
        return true;
    }
    value = DataBuffer::Copy(reader.GetData() + reader.GetPosition(), length);
    // The copy was taken straight from the reader's memory, which does not move its position;
    // without this step the next property would read these bytes again.
    reader.SetPosition(reader.GetPosition() + length);
    return true;
}

void DataProperty::AddToHash(Hash& hash, const Value& value) const { HashBuffer(hash, value.Get()); }

bool StaticDataProperty::Read(ReadBuffer& reader, Value& value) const
{
    if (reader.GetRemaining() < 4)
        return false;
    const Qv::s32 length = reader.ReadInt32();
    if (length < 0 || length > reader.GetRemaining())
        return false;
    // The buffer lies over the reader's own memory, so that memory must outlive the member;
    // HoldsViews reports this for the kind.
    value = DataBuffer::Attach(reader.GetData() + reader.GetPosition(), length);
    reader.SetPosition(reader.GetPosition() + length);
    return true;
}

// ---------------------------------------------------------------------------
// Write buffers

Qv::PureString WriteBufferProperty::GetSignature() const { return Qv::PureString("WriteBuffer"); }

Qv::String WriteBufferProperty::ToString(const Value& value) const { return BufferText(value.Get()); }

bool WriteBufferProperty::ParseValue(const Qv::PureString& text, Value& value) const
{
    PropertyParseUnsupported(GetSignature());
}

void WriteBufferProperty::SaveToConfig(ConfigFile& config, const Qv::PureString& name, const Value& value) const
{
    SaveBuffer(config, name, value.Get());
}

bool WriteBufferProperty::LoadFromConfig(const ConfigPosition& position, Value& value) const
{
    const Qv::PureString text = position.GetValue();
    if (text.isNull() || text == "<NULL>") {
        value = nullptr;
        return true;
    }
    RCOReference<DataBuffer> decoded = DecodeBase64(text);
    if (!decoded)
        return false;
    // Base64 decodes to a plain data buffer, so the bytes are copied once more into a write
    // buffer.
    value = WriteBuffer::Copy(decoded->GetData() ? decoded->GetData() : "", decoded->GetLength());
    return true;
}

bool WriteBufferProperty::LoadFromDataSource(DataSource* source, const Qv::PureString& name, Value& value) const
{
    const Qv::String text = source->GetText(name);
    value = WriteBuffer::Copy(text.chars() ? text.chars() : "", text.length());
    return true;
}

void WriteBufferProperty::Write(WriteBuffer& buffer, const Value& value) const
{
    if (!value) {
        // Null still takes the full 12 header bytes, so the header has one size and Read can fetch
        // all three numbers before looking at any.
        buffer.WriteInt32(-1);
        buffer.WriteInt32(-1);
        buffer.WriteInt32(0);
        return;
    }
    buffer.WriteInt32(value->GetMaxLength());
    buffer.WriteInt32(value->GetLength());
    buffer.WriteInt32(value->GetWritePosition());
    buffer.Write(value->GetLength(), value->GetData());
}

bool WriteBufferProperty::Read(ReadBuffer& reader, Value& value) const
{
    if (reader.GetRemaining() < 12)
        return false;
    const Qv::s32 capacity = reader.ReadInt32();
    const Qv::s32 length = reader.ReadInt32();
    const Qv::s32 position = reader.ReadInt32();
    if (capacity < 0) {
        value = nullptr;
        return true;
    }
    // These bounds protect the steps below: the bytes must exist in the reader and fit the new
    // buffer. With capacity 100 and length 20, position 20 is accepted and 21 refused.
    if (length < 0 || length > reader.GetRemaining() || length > capacity || position < 0 || position > length)
        return false;
    // The stored capacity is only a number in the data, so it must not decide the allocation
    // alone. Capacity 1000000 with length 100 gives 100 + 65536 = 65636. The subtraction cannot
    // overflow, as length is already known to lie between 0 and capacity.
    Qv::s32 room = capacity;
    if (room - length > MaxSpareCapacity)
        room = length + MaxSpareCapacity;
    RCOReference<WriteBuffer> buffer(new WriteBuffer(room));
    reader.Read(length, buffer->GetData());
    buffer->SetLength(length);
    buffer->SetWritePosition(position);
    value = buffer;
    return true;
}

void WriteBufferProperty::AddToHash(Hash& hash, const Value& value) const { HashBuffer(hash, value.Get()); }

// ---------------------------------------------------------------------------
// Enumerations

void EnumDescriptor::Add(int value, const Qv::PureString& name)
{
    // The two lists are parallel: the same index holds a value and its name, so they must grow
    // together.
    m_Values.add(value);
    m_Names.add(Qv::String(name));
}

// If 1 is added as "A" and then as "B", parsing "B" gives 1, but GetName(1) gives "A", so an alias
// does not survive a save and load by name.
bool EnumDescriptor::Parse(const Qv::PureString& text, int& value) const
{
    for (Qv::s32 i = 0; i < m_Names.getCount(); ++i) {
        if (m_Names[i] == text) {
            value = m_Values[i];
            return true;
        }
    }
    return false;
}

// EnumProperty uses this to accept or refuse a byte it has read, so a value missing from the
// descriptor makes the record's read fail.
bool EnumDescriptor::IsListed(int value) const
{
    for (Qv::s32 i = 0; i < m_Values.getCount(); ++i) {
        if (m_Values[i] == value)
            return true;
    }
    return false;
}

Qv::PureString EnumDescriptor::GetName(int value) const
{
    for (Qv::s32 i = 0; i < m_Values.getCount(); ++i) {
        if (m_Values[i] == value)
            return m_Names[i];
    }
    // An unlisted value gives an empty text, not a null one, so callers can print it without a
    // null check.
    return PropertyEmptyText();
}

} // namespace PlatformLib

/*
 * Converts property values between their text, binary logic-file and snapshot forms, with one
 * provider for each value type. Callers that hold only an address enter through the untyped
 * operations of the base, which forward to the typed overrides defined here. A text parse lands in
 * the provider's scratch value, so the next one on the same provider overwrites it. A number that
 * cannot be parsed yields the invalid value and raises an error flag that stays up until
 * ClearError. SaveValue and LoadValue of a type have to agree on the bytes they write and read, so
 * a change to one needs the same change in the other.
 */
#include "CFrond/Common/FRValueProviders.h"

#include <cstring>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRBlockAllocator.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRStreamReader.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/qvstring.h"
#include "base/utf8util.h"

// Defined out of line so that the CheckValue template in the header can ask the handler with no
// more than a forward declaration of its class.
bool FRHandlerReadPastEnd(const DataBufferIOHandler& handler)
{
    return handler.HasReadPastEnd();
}

// ---------------------------------------------------------------------------
// FRPropertyValueProviderBase

FRPropertyValueProviderBase::~FRPropertyValueProviderBase()
{
    m_ErrorText.Clear();
}

bool FRPropertyValueProviderBase::IsObject()
{
    return false;
}

FRStr FRPropertyValueProviderBase::GetAdditionalDependency()
{
    return FRStr();
}

void FRPropertyValueProviderBase::SetError(const Qv::PureString& message)
{
    m_HasError = true;
    // A null message still leaves the flag raised; its length is taken as 0.
    m_ErrorText.Set(message.chars(), message.isNull() ? 0u : static_cast<unsigned>(message.length()));
}

void FRPropertyValueProviderBase::ClearError()
{
    m_HasError = false;
    m_ErrorText.Clear();
}

FRStr FRPropertyValueProviderBase::MakeText(FREngine* engine, const char* text, unsigned length)
{
    if (engine)
        return engine->Allocate(text, length);
    FRStr copy;
    copy.Set(text, length);
    return copy;
}

namespace {

// Records a text that is not a value of the type.
void frBadNumber(FRPropertyValueProviderBase& provider, const char* kind, const Qv::PureString& text)
{
    Qv::String message;
    message.format("Invalid %n value : %n", kind, text);
    provider.SetError(message);
}

// The text of a %n-formatted value, in the engine's memory.
template<class P>
FRStr frFormatted(FREngine* engine, const char* pattern, const P& parameter)
{
    // The text is built in a local buffer, so MakeText has to copy it out before the return.
    Qv::EmbeddedString<128> text;
    text.format(pattern, parameter);
    return FRPropertyValueProviderBase::MakeText(engine, text.chars(), static_cast<unsigned>(text.length()));
}

// The units of an 8-bit text, each byte widened to one unit, in the engine's
// memory (pooled without an engine).
FRUcs2 frWidened(FREngine* engine, const char* text, unsigned length)
{
    if (engine)
        return engine->AllocateUcs2(text, length);
    Qv::DynamicArray<FRUcs2::Unit> units;
    units.resize_tight(static_cast<Qv::s32>(length));
    // The cast to unsigned char matters where char is signed: without it the byte 0xE9 would be
    // sign-extended to the unit 0xFFE9 instead of 0x00E9.
    for (unsigned i = 0; i < length; ++i)
        units[static_cast<Qv::s32>(i)] = static_cast<unsigned char>(text[i]);
    FRUcs2 result;
    result.Set(units.getItems(), length);
    return result;
}

} // namespace

// ---------------------------------------------------------------------------
// bool

FRStr FRBoolPVP::GetDefinition(int)
{
    return FRStr::Ref("BoolProvider()");
}

FRStr FRBoolPVP::GetSignature()
{
    return FRStr::Ref("bool");
}

// Replaces ToString itself and not ToStringInternal: the invalid value of this provider is false,
// so the base version would print None for every false.
FRStr FRBoolPVP::ToString(FREngine*, const bool& value)
{
    return FRStr::Ref(value ? "True" : "False");
}

bool FRBoolPVP::ParseValue(FREngine*, const Qv::PureString& text)
{
    if (text.isNull())
        return false;
    // A case-insensitive prefix of "true" (the empty text included).
    static const char kTrue[] = "true";
    // The length limit keeps i inside kTrue. "T" and "TRUE" are accepted; "tree" fails at its
    // third letter and "trues" is too long, so both go on to the test for "1" and end as false,
    // with no error recorded.
    if (text.length() <= 4) {
        bool prefix = true;
        for (Qv::s32 i = 0; i < text.length(); ++i) {
            char c = text[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != kTrue[i]) {
                prefix = false;
                break;
            }
        }
        if (prefix)
            return true;
    }
    return text == "1";
}

void FRBoolPVP::Parse(FREngine*, FRStreamReader& reader, bool& value)
{
    value = reader.Read<bool>();
}

void FRBoolPVP::SaveValue(DataBufferIOHandler& handler, const bool& value, unsigned)
{
    handler.se_write<Qv::u8>(value ? 1 : 0);
}

void FRBoolPVP::LoadValue(FREngine*, DataBufferIOHandler& handler, bool& value, unsigned)
{
    value = handler.se_read<Qv::u8>() != 0;
}

int FRBoolPVP::Compare(const bool& a, const bool& b)
{
    // The result has the sign of b - a, as in the other numeric providers: a true and b false give
    // -1.
    return static_cast<int>(b) - static_cast<int>(a);
}

// ---------------------------------------------------------------------------
// int

FRStr FRIntPVP::GetDefinition(int)
{
    return FRStr::Ref("int");
}

FRStr FRIntPVP::GetSignature()
{
    return FRStr::Ref("int");
}

FRStr FRIntPVP::ToStringInternal(FREngine* engine, const int& value)
{
    return frFormatted(engine, "%n", value);
}

int FRIntPVP::ParseValueInternal(FREngine*, const Qv::PureString& text)
{
    // A null text does not get here through ParseValue, which answers it with the invalid value
    // and no error. The error flag is therefore what tells a bad text from None.
    if (!text.isS32()) {
        frBadNumber(*this, "int", text);
        return m_InvalidValue;
    }
    return text.asS32();
}

void FRIntPVP::SaveValue(DataBufferIOHandler& handler, const int& value, unsigned)
{
    handler.se_write<int>(value);
}

void FRIntPVP::LoadValue(FREngine*, DataBufferIOHandler& handler, int& value, unsigned)
{
    value = handler.se_read<int>();
}

int FRIntPVP::Compare(const int& a, const int& b)
{
    // The sign of b - a, without the overflow of 32-bit subtraction.
    const long long d = static_cast<long long>(b) - static_cast<long long>(a);
    // For a = -2147483648 and b = 1, d is 2147483649 and the result 1.
    return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

void FRIntPVP::Parse(FREngine*, FRStreamReader& reader, unsigned int& value)
{
    unsigned char bytes[4];
    reader.ReadLE(bytes, 4);
    value = unsigned(bytes[0]) | (unsigned(bytes[1]) << 8) | (unsigned(bytes[2]) << 16) | (unsigned(bytes[3]) << 24);
}

// ---------------------------------------------------------------------------
// 64-bit int

FRStr FRInt64PVP::GetDefinition(int)
{
    return FRStr::Ref("int");
}

FRStr FRInt64PVP::GetSignature()
{
    // The definition text is the same as that of FRIntPVP; this word tells the two widths apart.
    // As it goes into the savegame hash, changing it changes the hash.
    return FRStr::Ref("s64");
}

FRStr FRInt64PVP::ToStringInternal(FREngine* engine, const Qv::s64& value)
{
    return frFormatted(engine, "%n", value);
}

Qv::s64 FRInt64PVP::ParseValueInternal(FREngine*, const Qv::PureString& text)
{
    if (!text.isS64()) {
        frBadNumber(*this, "int", text);
        return m_InvalidValue;
    }
    return text.asS64();
}

void FRInt64PVP::Parse(FREngine*, FRStreamReader& reader, Qv::s64& value)
{
    unsigned char bytes[8];
    reader.ReadLE(bytes, 8);
    Qv::u64 v = 0;
    // Starts at the last byte, the most significant one. For the bytes 2C 01 followed by six
    // zeros, v stays 0 until i = 1 makes it 1, and i = 0 then makes it 0x12C, which is 300.
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | bytes[i];
    value = static_cast<Qv::s64>(v);
}

void FRInt64PVP::SaveValue(DataBufferIOHandler& handler, const Qv::s64& value, unsigned)
{
    handler.se_write<Qv::s64>(value);
}

void FRInt64PVP::LoadValue(FREngine*, DataBufferIOHandler& handler, Qv::s64& value, unsigned)
{
    value = handler.se_read<Qv::s64>();
}

int FRInt64PVP::Compare(const Qv::s64& a, const Qv::s64& b)
{
    // Compares directly, because b - a may not fit in 64 bits.
    if (a < b)
        return 1;
    return a > b ? -1 : 0;
}

// ---------------------------------------------------------------------------
// float

namespace {

float frFloatFromBits(Qv::u32 bits)
{
    float f;
    // Copying the bytes keeps the bit pattern and avoids the undefined behavior of reading a
    // Qv::u32 through a float pointer.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

FRFloatPVP::FRFloatPVP() : FRPropertyValueProvider<float>(0.0f, frFloatFromBits(0xFF7FFFFFu)) {}

FRStr FRFloatPVP::GetDefinition(int)
{
    return FRStr::Ref("float");
}

FRStr FRFloatPVP::GetSignature()
{
    return FRStr::Ref("float");
}

FRStr FRFloatPVP::ToString(FREngine* engine, const float& value)
{
    // Everything at or below the float whose bits are 0xFEFFFFFF, and so the
    // invalid value, means no value.
    if (value < frFloatFromBits(0xFEFFFFFFu))
        return FRStr::Ref("None");
    return ToStringInternal(engine, value);
}

FRStr FRFloatPVP::ToStringInternal(FREngine* engine, const float& value)
{
    // Three decimals lose precision: 1.23456f prints as 1.235, so parsing the text need not give
    // back the same float.
    return frFormatted(engine, "%n", Qv::ffloat(value, ".3f"));
}

float FRFloatPVP::ParseValueInternal(FREngine*, const Qv::PureString& text)
{
    if (!text.isFloat()) {
        frBadNumber(*this, "float", text);
        return m_InvalidValue;
    }
    return text.asFloat();
}

void FRFloatPVP::Parse(FREngine*, FRStreamReader& reader, float& value)
{
    unsigned char bytes[4];
    reader.ReadLE(bytes, 4);
    // Each byte is widened to Qv::u32 before its shift; as a plain int, a top byte of 0x80 or
    // more, which every negative float has, would not fit after the shift by 24.
    value = frFloatFromBits(Qv::u32(bytes[0]) | (Qv::u32(bytes[1]) << 8) | (Qv::u32(bytes[2]) << 16) |
                            (Qv::u32(bytes[3]) << 24));
}

void FRFloatPVP::SaveValue(DataBufferIOHandler& handler, const float& value, unsigned)
{
    Qv::u32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Shifts take the bytes lowest first, so the stored order does not depend on the machine: 1.0f
    // has the bits 0x3F800000 and is written as 00 00 80 3F. LoadValue rebuilds the bits in the
    // same order.
    const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                    static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
    handler.WriteRaw(bytes, 4);
}

void FRFloatPVP::LoadValue(FREngine*, DataBufferIOHandler& handler, float& value, unsigned)
{
    unsigned char bytes[4];
    // After a failed read the contents of bytes cannot be relied on, so the value becomes 0.0f.
    // The caller gets no other sign from this method; CheckValue asks the handler itself.
    if (!handler.ReadRaw(bytes, 4)) {
        value = 0.0f;
        return;
    }
    value = frFloatFromBits(Qv::u32(bytes[0]) | (Qv::u32(bytes[1]) << 8) | (Qv::u32(bytes[2]) << 16) |
                            (Qv::u32(bytes[3]) << 24));
}

int FRFloatPVP::Compare(const float& a, const float& b)
{
    // 0.0f and -0.0f count as equal, and so does a pair with a NaN in it, since both tests are
    // then false.
    if (b > a)
        return 1;
    return b < a ? -1 : 0;
}

// ---------------------------------------------------------------------------
// UCS-2 text

void FRUcs2PVP::SetDefaultValue(const char* text)
{
    if (!text || !*text) {
        m_DefaultValue.Clear();
        return;
    }
    // The default belongs to the provider and not to an engine, so its units must not come from an
    // engine's memory, which goes away with that engine.
    m_DefaultValue =
        FRBlockAllocator::GetGlobalAllocator().AllocateUcs2(text, static_cast<unsigned>(std::strlen(text)));
}

void FRUcs2PVP::SetDefaultValue(const Qv::PureUcs2& text)
{
    if (text.isNull() || text.length() <= 0) {
        m_DefaultValue.Clear();
        return;
    }
    // The units are taken over as they are, so this overload can hold characters that the widening
    // of single bytes in the other one cannot produce.
    m_DefaultValue =
        FRBlockAllocator::GetGlobalAllocator().AllocateUcs2(text.units(), static_cast<unsigned>(text.length()));
}

FRStr FRUcs2PVP::GetDefinition(int)
{
    return FRStr::Ref("str");
}

FRStr FRUcs2PVP::GetSignature()
{
    return FRStr::Ref("FRUcs2");
}

FRStr FRUcs2PVP::ToStringInternal(FREngine* engine, const FRUcs2& value)
{
    // The quoted text in at most 2048 units, then as UTF-8.
    enum { kUnits = 2048 };
    Qv::EmbeddedUcs2<kUnits> quoted;
    Qv::u16* units = quoted.buffer();
    Qv::s32 n = 0;
    units[n++] = '"';
    // The opening quote takes one unit. A value of 2046 units just fits with both quotes; from
    // 2047 units on the closing quote is left out, and whatever exceeds 2047 units is cut off.
    for (unsigned i = 0; i < value.GetLength() && n < kUnits; ++i)
        units[n++] = value.GetText()[i];
    if (n < kUnits)
        units[n++] = '"';
    quoted.setLength(n);
    FRStr utf8;
    utf8.Set(quoted.view());
    return MakeText(engine, utf8.GetText(), utf8.GetLength());
}

FRUcs2 FRUcs2PVP::ParseValueInternal(FREngine* engine, const Qv::PureString& text)
{
    // The bytes are not decoded as UTF-8: C3 A9 becomes the two units 0x00C3 and 0x00A9. Quotes in
    // the text are kept as ordinary units. A negative length counts as 0, because the cast would
    // turn it into a huge unsigned number.
    return frWidened(engine, text.chars(), static_cast<unsigned>(text.length() > 0 ? text.length() : 0));
}

void FRUcs2PVP::Parse(FREngine* engine, FRStreamReader& reader, FRUcs2& value)
{
    const FRUcs2 read = reader.ReadUcs2();
    // With an engine the units are copied into its memory, so the value lives as long as the
    // engine. An empty text needs no memory there and is assigned as the reader returned it.
    if (engine && read.GetLength() > 0)
        value = engine->AllocateUcs2(read.GetText(), read.GetLength());
    else
        value = read;
}

void FRUcs2PVP::SaveValue(DataBufferIOHandler& handler, const FRUcs2& value, unsigned)
{
    // The UTF-8 form of at most 1024 bytes; the string form keeps the first
    // 255 bytes of it, cut at a character boundary.
    char bytes[1024];
    Qv::s32 used = 0;
    unsigned units = 0;
    // Only measures: used adds up the encoded size unit by unit and stops before the first one
    // that would not fit, so no character is split. With units of three bytes each, 341 of them
    // take 1023 bytes and the next is left out.
    for (; units < value.GetLength(); ++units) {
        const Qv::s32 size = Qv::Utf8Util::encodedSize(value.GetText() + units, 1);
        if (used + size > static_cast<Qv::s32>(sizeof bytes))
            break;
        used += size;
    }
    // An empty value skips the encoding and leaves used at 0, so an empty string is written and
    // the unset buffer does not matter.
    if (units > 0)
        Qv::Utf8Util::encode(value.GetText(), static_cast<Qv::s32>(units), bytes, used);
    handler.Write_str(Qv::PureString(bytes, used));
}

void FRUcs2PVP::LoadValue(FREngine*, DataBufferIOHandler& handler, FRUcs2& value, unsigned)
{
    const Qv::String utf8 = handler.Read_str();
    // The engine is not used here, so unlike in Parse the loaded text does not go into its memory.
    value.Set(utf8.chars(), static_cast<unsigned>(utf8.length() > 0 ? utf8.length() : 0));
}

int FRUcs2PVP::Compare(const FRUcs2& a, const FRUcs2& b)
{
    // Here a is compared with b, while the numeric providers take the sign of b - a. Rely on 0 for
    // equal, not on one ordering across all types.
    return a.View().compare(b.View());
}

// ---------------------------------------------------------------------------
// 8-bit text

void FRStringPVP::SetDefaultValue(const char* text)
{
    // Ref keeps the pointer without copying, so the text has to outlive the provider's use of it;
    // a string literal does, a temporary buffer does not.
    m_DefaultValue = FRStr::Ref(text);
}

FRStr FRStringPVP::GetDefinition(int)
{
    return FRStr::Ref("str");
}

FRStr FRStringPVP::GetSignature()
{
    return FRStr::Ref("FRStr");
}

FRStr FRStringPVP::ToStringInternal(FREngine* engine, const FRStr& value)
{
    Qv::String quoted;
    // The value ab becomes four characters, the two letters between double quotes.
    // ParseValueInternal does not strip such quotes again.
    quoted.format("\"%n\"", value.View());
    return MakeText(engine, quoted.chars(), static_cast<unsigned>(quoted.length()));
}

FRStr FRStringPVP::ParseValueInternal(FREngine* engine, const Qv::PureString& text)
{
    return MakeText(engine, text.chars(), static_cast<unsigned>(text.length() > 0 ? text.length() : 0));
}

void FRStringPVP::Parse(FREngine* engine, FRStreamReader& reader, FRStr& value)
{
    const FRStr read = reader.ReadStr();
    // Follows the same rule as FRUcs2PVP::Parse: text with characters moves into the engine's
    // memory when there is an engine.
    if (engine && read.GetLength() > 0)
        value = engine->Allocate(read.GetText(), read.GetLength());
    else
        value = read;
}

void FRStringPVP::SaveValue(DataBufferIOHandler& handler, const FRStr& value, unsigned)
{
    // A text beyond the 255-byte limit comes back shorter from LoadValue and then no longer
    // compares equal to the original.
    handler.Write_str(value.View());
}

void FRStringPVP::LoadValue(FREngine*, DataBufferIOHandler& handler, FRStr& value, unsigned)
{
    const Qv::String text = handler.Read_str();
    value.Set(text.chars(), static_cast<unsigned>(text.length() > 0 ? text.length() : 0));
}

int FRStringPVP::Compare(const FRStr& a, const FRStr& b)
{
    return a.View().compare(b.View());
}

// ---------------------------------------------------------------------------
// void

FRStr FRVoidPVP::GetDefinition(int)
{
    // ToString needs no override for this: FRVoid values always equal the invalid value, so the
    // base version returns None and does not reach ToStringInternal.
    return FRStr::Ref("None");
}

FRStr FRVoidPVP::GetSignature()
{
    return FRStr::Ref("void");
}

// Saving and loading both leave the handler untouched. A byte handled by only one of them would
// shift everything that follows in the snapshot.
void FRVoidPVP::SaveValue(DataBufferIOHandler&, const FRVoid&, unsigned) {}

void FRVoidPVP::LoadValue(FREngine*, DataBufferIOHandler&, FRVoid&, unsigned) {}

int FRVoidPVP::Compare(const FRVoid&, const FRVoid&)
{
    // With 0 for every pair, a snapshot does not find a changed value of this type.
    return 0;
}

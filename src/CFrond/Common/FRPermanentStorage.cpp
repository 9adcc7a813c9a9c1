/*
 * Converts operator values between integer, float and text, turns each into a compact byte record,
 * and keeps named groups of them that are saved to and restored from one blob. A record carries
 * its type but no name or index, so it finds its value purely by position. The store therefore
 * puts its groups in name order and compares layout digests before it trusts any record. Groups
 * must be created, sized and given their hashes before Load, because loading adds neither groups
 * nor values. The outcome of the last load also decides whether Save may write at all.
 */
#include "CFrond/Common/FRPermanentStorage.h"

#include <cerrno>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CFrond/Common/FRUtil.h"
#include "base/syserror.h"

// ---------------------------------------------------------------------------
// Values

namespace {

// The ASCII form of a UCS-2 text for number parsing (other units become
// '?', which no number contains); false when it does not fit.
bool frAsciiOf(const FRUcs2& text, char* out, unsigned capacity)
{
    const unsigned n = text.GetLength();
    // The terminator needs a place too: a capacity of 128 takes 127 units and refuses 128.
    if (n + 1 > capacity)
        return false;
    for (unsigned k = 0; k < n; ++k) {
        const unsigned u = text.GetText()[k];
        out[k] = u < 0x80 ? static_cast<char>(u) : '?';
    }
    out[n] = '\0';
    return true;
}

// Texts from profile data must not stop the program: text that is not a
// number gives 0.
Qv::s64 frParseInt32(const FRUcs2& text)
{
    char buffer[128];
    if (!frAsciiOf(text, buffer, sizeof buffer) || buffer[0] == '\0')
        return 0;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(buffer, &end, 10);
    // The whole text must be one number in the 32-bit range: "12" gives 12, while "12x", "12.5"
    // and "3000000000" all give 0. A number out of range is dropped, not clamped.
    if (end == buffer || *end != '\0' || errno != 0 || v < -2147483648LL || v > 2147483647LL)
        return 0;
    return v;
}

// As with frParseInt32, trailing characters make the whole text count as 0. There is no range test
// here: strtof returns infinity for "1e99", and that is passed on.
float frParseFloat(const FRUcs2& text)
{
    char buffer[128];
    if (!frAsciiOf(text, buffer, sizeof buffer) || buffer[0] == '\0')
        return 0.0f;
    char* end = nullptr;
    const float v = std::strtof(buffer, &end);
    if (end == buffer || *end != '\0')
        return 0.0f;
    return v;
}

// Being noreturn, this can stand as the default of the switches below without a value to return
// after it.
[[noreturn]] void frBadBookingType()
{
    Qv::fatalStop("BookingValue of an unknown type");
}

// Unit-by-unit text order, unsigned, a prefix first.
int frCompareUcs2(const FRUcs2& a, const FRUcs2& b)
{
    const unsigned n = a.GetLength() < b.GetLength() ? a.GetLength() : b.GetLength();
    for (unsigned k = 0; k < n; ++k) {
        if (a.GetText()[k] != b.GetText()[k])
            return a.GetText()[k] < b.GetText()[k] ? -1 : 1;
    }
    if (a.GetLength() == b.GetLength())
        return 0;
    return a.GetLength() < b.GetLength() ? -1 : 1;
}

} // namespace

BookingValue BookingValue::Int(Qv::s64 value)
{
    BookingValue v;
    v.type = kInteger;
    v.i = value;
    return v;
}

BookingValue BookingValue::Float(float value)
{
    BookingValue v;
    v.type = kFloat;
    v.f = value;
    return v;
}

BookingValue BookingValue::Str(const char* utf8)
{
    BookingValue v;
    v.type = kString;
    v.str.Set(utf8);
    return v;
}

BookingValue& BookingValue::operator=(const BookingValue& other)
{
    // All four fields are copied whatever the type, and the copy constructor comes through here as
    // well. The test keeps str from being set from itself.
    if (this != &other) {
        type = other.type;
        i = other.i;
        f = other.f;
        str.Set(other.str);
    }
    return *this;
}

Qv::s64 BookingValue::AsInt() const
{
    switch (type) {
    case kInteger: return i;
    case kFloat: return FRTruncToInt64(f + 0.5f);
    case kString: return frParseInt32(str);
    default: frBadBookingType();
    }
}

float BookingValue::AsFloat() const
{
    switch (type) {
    case kInteger: return static_cast<float>(i);
    case kFloat: return f;
    case kString: return frParseFloat(str);
    default: frBadBookingType();
    }
}

FRUcs2 BookingValue::AsStr() const
{
    // The longest number is a float near -FLT_MAX: sign, 39 digits, point and 6 decimals make 47
    // characters, so 64 bytes are enough.
    char buffer[64];
    FRUcs2 out;
    switch (type) {
    case kInteger: std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(i)); break;
    // Six decimals are always printed, so 1.5 becomes "1.500000". This form also decides
    // comparisons with texts: float 1.5 is not equal to the text "1.5".
    case kFloat: std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(f)); break;
    case kString: out.Set(str); return out;
    default: frBadBookingType();
    }
    out.Set(buffer);
    return out;
}

bool BookingValue::Equal(const BookingValue& a, const BookingValue& b)
{
    // One text is enough to make this a text comparison: integer 5 equals "5" but not "05". Two
    // numbers meet as floats, so integer 3 equals float 3.0.
    if (a.type == kString || b.type == kString)
        return frCompareUcs2(a.AsStr(), b.AsStr()) == 0;
    return a.AsFloat() == b.AsFloat();
}

bool BookingValue::Less(const BookingValue& a, const BookingValue& b)
{
    // With a text on either side the order is that of the characters, not of the amounts: integer
    // 10 is less than the text "9" because '1' sorts before '9'.
    if (a.type == kString || b.type == kString)
        return frCompareUcs2(a.AsStr(), b.AsStr()) < 0;
    return a.AsFloat() < b.AsFloat();
}

// The result type is the widest of the two, text before float before integer: 5 + "a" gives "5a",
// 1 + 0.5 gives float 1.5, and only two integers give an integer.
BookingValue BookingValue::operator+(const BookingValue& other) const
{
    if (type == kString || other.type == kString) {
        const FRUcs2 a = AsStr();
        const FRUcs2 b = other.AsStr();
        BookingValue v;
        v.type = kString;
        // Joined in scratch memory: Set takes the one pool buffer the result keeps.
        const unsigned n = a.GetLength() + b.GetLength();
        std::vector<FRUcs2::Unit> units(n);
        // For two empty texts the vector may have a null data pointer, which memcpy must not be
        // given even for zero bytes.
        if (n > 0) {
            std::memcpy(units.data(), a.GetText(), a.GetLength() * sizeof(FRUcs2::Unit));
            std::memcpy(units.data() + a.GetLength(), b.GetText(), b.GetLength() * sizeof(FRUcs2::Unit));
        }
        v.str.Set(units.data(), n);
        return v;
    }
    if (type == kFloat || other.type == kFloat)
        return Float(AsFloat() + other.AsFloat());
    return Int(FRSaturatingAdd(AsInt(), other.AsInt()));
}

// ---------------------------------------------------------------------------
// The provider

FRBookingValuePVP::FRBookingValuePVP()
    : FRPropertyValueProvider<BookingValue>(BookingValue::Float(0.0f), BookingValue::Float(-FLT_MAX))
{
}

FRStr FRBookingValuePVP::GetSignature()
{
    return FRStr::Ref("BookingValue");
}

FRStr FRBookingValuePVP::GetDefinition(int)
{
    return FRStr::Ref("BookingValue");
}

FRStr FRBookingValuePVP::ToString(FREngine* engine, const BookingValue& value)
{
    // The type is tested before the value because == would compare a text by its printed form.
    // With the marker set in the constructor, only a float of -FLT_MAX shows as "None".
    if (value.type == m_InvalidValue.type && value.type != BookingValue::kString && value == m_InvalidValue)
        return FRStr::Ref("None");
    return ToStringInternal(engine, value);
}

FRStr FRBookingValuePVP::ToStringInternal(FREngine* engine, const BookingValue& value)
{
    FRStr utf8;
    utf8.Set(value.AsStr().View());
    return MakeText(engine, utf8.GetText(), utf8.GetLength());
}

// Parsed text is kept as text even when it looks like a number. "12" becomes a number only when
// AsInt or AsFloat is called on it, and until then it compares as text.
BookingValue FRBookingValuePVP::ParseValueInternal(FREngine*, const Qv::PureString& text)
{
    BookingValue v;
    v.type = BookingValue::kString;
    v.str.Set(text.chars(), static_cast<unsigned>(text.length()));
    return v;
}

// The type bytes 0, 1 and 2 equal the enum values, and LoadRecord and ReadWholeRecord switch on
// them. A change to a record's size must be made in all three methods.
void FRBookingValuePVP::SaveRecord(DataBufferIOHandler& handler, const BookingValue& value)
{
    switch (value.type) {
    case BookingValue::kInteger:
        handler.se_write<Qv::u8>(0);
        handler.se_write<Qv::s64>(value.i);
        break;
    case BookingValue::kFloat: {
        handler.se_write<Qv::u8>(1);
        Qv::u32 bits;
        std::memcpy(&bits, &value.f, 4);
        // Shifting fixes the byte order whatever the host uses: 1.0f has the bits 0x3F800000 and
        // is written as 00 00 80 3F.
        const Qv::u8 bytes[4] = {Qv::u8(bits), Qv::u8(bits >> 8), Qv::u8(bits >> 16), Qv::u8(bits >> 24)};
        handler.WriteRaw(bytes, 4);
        break;
    }
    case BookingValue::kString: {
        handler.se_write<Qv::u8>(2);
        // The count is one byte: longer texts are cut so that count and
        // units agree.
        const unsigned n = value.str.GetLength() > 255 ? 255 : value.str.GetLength();
        handler.se_write<Qv::u8>(static_cast<Qv::u8>(n));
        for (unsigned k = 0; k < n; ++k) {
            const unsigned u = value.str.GetText()[k];
            // Low byte first, as LoadRecord puts it together again: 'A' is written as 41 00.
            const Qv::u8 bytes[2] = {Qv::u8(u), Qv::u8(u >> 8)};
            handler.WriteRaw(bytes, 2);
        }
        break;
    }
    default: frBadBookingType();
    }
}

// Sets the type and the one field that belongs to it; the other fields keep what they held. Data
// that ends early still gives true, so a caller who must notice that has to check the length
// first, as ReadWholeRecord does.
bool FRBookingValuePVP::LoadRecord(DataBufferIOHandler& handler, BookingValue& value)
{
    const unsigned type = handler.se_read<Qv::u8>();
    switch (type) {
    case BookingValue::kInteger:
        value.type = BookingValue::kInteger;
        value.i = handler.se_read<Qv::s64>();
        return true;
    case BookingValue::kFloat: {
        Qv::u8 bytes[4];
        value.type = BookingValue::kFloat;
        if (!handler.ReadRaw(bytes, 4)) {
            value.f = 0.0f;
            return true;
        }
        const Qv::u32 bits = Qv::u32(bytes[0]) | (Qv::u32(bytes[1]) << 8) | (Qv::u32(bytes[2]) << 16) |
                             (Qv::u32(bytes[3]) << 24);
        std::memcpy(&value.f, &bits, 4);
        return true;
    }
    case BookingValue::kString: {
        const unsigned n = handler.se_read<Qv::u8>();
        value.type = BookingValue::kString;
        // The count comes from one byte, so 255 units hold the longest possible text.
        FRUcs2::Unit units[255];
        for (unsigned k = 0; k < n; ++k) {
            Qv::u8 bytes[2] = {0, 0};
            // A single byte left at the end is not read as half a unit; that unit and those after
            // it become zero.
            if (handler.GetRemaining() >= 2)
                handler.ReadRaw(bytes, 2);
            units[k] = static_cast<FRUcs2::Unit>(bytes[0] | (bytes[1] << 8)); // missing units are zeros
        }
        value.str.Set(units, n);
        return true;
    }
    default:
        return false;
    }
}

void FRBookingValuePVP::SaveValue(DataBufferIOHandler& handler, const BookingValue& value, unsigned)
{
    SaveRecord(handler, value);
}

void FRBookingValuePVP::LoadValue(FREngine*, DataBufferIOHandler& handler, BookingValue& value, unsigned)
{
    LoadRecord(handler, value);
}

// The sign is the reverse of frCompareUcs2: comparing 1 with 2 gives 1, and 2 with 1 gives -1.
// Values of which neither is less give 0.
int FRBookingValuePVP::Compare(const BookingValue& a, const BookingValue& b)
{
    if (BookingValue::Less(a, b))
        return 1;
    if (BookingValue::Less(b, a))
        return -1;
    return 0;
}

// ---------------------------------------------------------------------------
// Groups and the store

PermanentStorageGroup::PermanentStorageGroup(const FRStr& groupName)
{
    name.Set(groupName.GetText(), groupName.GetLength());
}

// Only ever adds: existing values stay, and an n at or below the count does nothing.
void PermanentStorageGroup::Grow(int n)
{
    while (values.getCount() < n)
        values.add(BookingValue());
}

// No count is written, so the reader must already hold the same number of values in this group.
void PermanentStorageGroup::Save(DataBufferIOHandler& handler, unsigned)
{
    for (int k = 0; k < values.getCount(); ++k)
        FRBookingValuePVP::SaveRecord(handler, values[k]);
}

bool PermanentStorageGroup::Load(DataBufferIOHandler& handler, unsigned)
{
    for (int k = 0; k < values.getCount(); ++k)
        if (!FRBookingValuePVP::LoadRecord(handler, values[k]))
            return false;
    return true;
}

PermanentStorage::~PermanentStorage()
{
    m_Groups.DeleteAll();
}

// The group is made with new and belongs to the store, so callers must not delete it.
PermanentStorageGroup* PermanentStorage::GetSettings(const FRStr& name)
{
    const int i = m_Groups.Find(name);
    if (i >= 0)
        return m_Groups.GetValue(i);
    PermanentStorageGroup* group = new PermanentStorageGroup(name);
    m_Groups.Add(group->name, group);
    return group;
}

PermanentStorageGroup* PermanentStorage::FindSettings(const FRStr& name)
{
    const int i = m_Groups.Find(name);
    return i >= 0 ? m_Groups.GetValue(i) : nullptr;
}

// Sorting first makes the result independent of the order in which groups were created. Only the
// groups' stored digests go in, so changing a value leaves the hash alone, while another group or
// another group digest changes it.
FRHash PermanentStorage::GetHash()
{
    m_Groups.Sort();
    FRHash hash;
    for (int k = 0; k < m_Groups.GetCount(); ++k)
        hash.Add(reinterpret_cast<const char*>(m_Groups.GetValue(k)->hash.GetDigest()), FRHash::kDigestBytes);
    return hash;
}

// Built like GetHash but from the legacy digests; LoadBlob uses it to recognise older blobs.
FRHash PermanentStorage::GetLegacyHash()
{
    m_Groups.Sort();
    FRHash hash;
    for (int k = 0; k < m_Groups.GetCount(); ++k)
        hash.Add(reinterpret_cast<const char*>(m_Groups.GetValue(k)->legacyHash.GetDigest()),
                 FRHash::kDigestBytes);
    return hash;
}

bool PermanentStorage::Save(unsigned version, RCOReference<DataBuffer>& buffer)
{
    // Tested before a buffer is created, so a null reference stays null when saving is refused.
    if (m_StoredOtherLayout) {
        if (buffer.Get())
            buffer->SetFilled(false);
        return false;
    }
    if (!buffer.Get())
        buffer = RCOReference<DataBuffer>(new DataBuffer(kDefaultBufferSize));
    DataBufferIOHandler handler(buffer);
    handler.se_write<Qv::u16>(static_cast<Qv::u16>(version));
    // The current hash is written whatever the version. LoadBlob expects it only from
    // kCurrentHashVersion on, so a lower version would be checked against the legacy hash instead.
    GetHash().Write(handler);
    m_Groups.Sort();
    for (int k = 0; k < m_Groups.GetCount(); ++k)
        m_Groups.GetValue(k)->Save(handler, version);
    buffer->SetSize(handler.GetPosition());
    // A blob cut short by the buffer's end must not pass for a complete one.
    const bool complete = !handler.HasOverflowed();
    buffer->SetFilled(complete);
    return complete;
}

namespace {
// One whole record into value: false (nothing read) for an unknown type or a
// record the blob cuts short.
bool ReadWholeRecord(DataBufferIOHandler& handler, BookingValue& value)
{
    const unsigned remaining = handler.GetRemaining();
    if (remaining < 1)
        return false;
    // Looks at the record without moving the handler. The length must be known beforehand because
    // LoadRecord fills missing bytes with zeros and still reports success.
    const Qv::u8* record = handler.GetData() + handler.GetPosition();
    unsigned needed = 0;
    switch (record[0]) {
    case BookingValue::kInteger:
        needed = 1 + 8;
        break;
    case BookingValue::kFloat:
        needed = 1 + 4;
        break;
    case BookingValue::kString:
        // Type byte, count byte and two bytes per unit: a count of 3 needs 8 bytes. When the count
        // byte itself is missing, the 2 exceeds what remains and the record is refused.
        needed = remaining >= 2 ? 2 + 2u * record[1] : 2;
        break;
    default:
        return false;
    }
    return remaining >= needed && FRBookingValuePVP::LoadRecord(handler, value);
}
} // namespace

PermanentStorage::LoadResult PermanentStorage::Load(const RCOReference<DataBuffer>& buffer)
{
    const LoadResult result = LoadBlob(buffer);
    // Set anew by every load, so any other result, kLoadNone and kLoadDamaged included, lets Save
    // write again.
    m_StoredOtherLayout = result == kLoadOtherLayout;
    return result;
}

PermanentStorage::LoadResult PermanentStorage::LoadBlob(const RCOReference<DataBuffer>& buffer)
{
    if (!buffer.Get())
        return kLoadNone;
    DataBufferIOHandler handler(buffer);
    // The smallest acceptable blob is a legacy hash alone, 32 bytes without a version. A blob with
    // a version has a header of 34.
    if (handler.GetRemaining() < FRHash::kDigestBytes)
        return kLoadDamaged;
    const unsigned version = handler.se_read<Qv::u16>();
    FRHash stored;
    stored.Read(handler);
    FRHash expected = version >= kCurrentHashVersion ? GetHash() : GetLegacyHash();
    bool match = stored == expected;
    if (!match) {
        // In a blob without a version the first two bytes already belong to the hash, so reading
        // starts over at 0. The handler then stands at byte 32 instead of 34, which is where the
        // records begin in that form; nothing may move it before they are read.
        handler.SetPosition(0);
        FRHash legacyStored;
        legacyStored.Read(handler);
        match = legacyStored == GetLegacyHash();
    }
    if (!match)
        return kLoadOtherLayout;
    // Every record is read into scratch values first: a damaged blob changes
    // nothing.
    m_Groups.Sort();
    Qv::DynamicArray<BookingValue> scratch;
    for (int k = 0; k < m_Groups.GetCount(); ++k) {
        const PermanentStorageGroup& group = *m_Groups.GetValue(k);
        for (int i = 0; i < group.values.getCount(); ++i) {
            BookingValue& value = scratch.add();
            // Starts from the current value because LoadRecord fills only the field of the
            // record's type.
            value = group.values[i];
            if (!ReadWholeRecord(handler, value))
                return kLoadDamaged;
        }
    }
    // Walks the groups in the same order as the reading loop, so one running index is enough:
    // groups of 2 and 3 values take scratch entries 0 to 1 and 2 to 4. The groups must not be
    // added to, resized or reordered between the loops.
    int next = 0;
    for (int k = 0; k < m_Groups.GetCount(); ++k) {
        PermanentStorageGroup& group = *m_Groups.GetValue(k);
        for (int i = 0; i < group.values.getCount(); ++i)
            group.values[i] = scratch[next++];
    }
    return kLoaded;
}

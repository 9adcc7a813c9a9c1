/*
 * Keeps text in reference-counted buffers that strings share, and recycles buffers through free
 * lists. A copy only adds a reference. Appending and formatting write in place when the string is
 * the buffer's sole holder and the capacity suffices; otherwise a new buffer comes from
 * gStringBufferHolder. When the last reference goes, Drop gives the buffer to the holder, which
 * lists it by size class or destroys it. Lengths are kept explicitly and no terminating zero is
 * written.
 */
#include "buffered_string.h"

#include <cstring>
#include <new>

#include "base/arrayoutputstream.h"
#include "base/fixedarrays.h"
#include "base/utf8util.h"

cStringBufferHolder gStringBufferHolder;

namespace {

// The formatting stream's array: its first 1024 bytes are inline.
using FormatArray = Qv::CompoundArray<char, 1024>;

// Rounds up to a multiple of 4: 5 becomes 8 and 8 stays 8. m_Capacity still records the number
// asked for.
Qv::s32 storageBytes(Qv::s32 capacity)
{
    return (capacity + 3) / 4 * 4;
}

} // namespace

// --- cStringBuffer

cStringBuffer* cStringBuffer::Create(Qv::s32 capacity)
{
    // The object and its characters share one block, which is why Destroy calls the destructor by
    // hand and frees raw memory.
    void* memory = ::operator new(sizeof(cStringBuffer) + static_cast<size_t>(storageBytes(capacity)));
    cStringBuffer* buffer = new (memory) cStringBuffer();
    buffer->m_Capacity = capacity;
    return buffer;
}

void cStringBuffer::Destroy(cStringBuffer* buffer)
{
    if (!buffer)
        return;
    buffer->~cStringBuffer();
    ::operator delete(static_cast<void*>(buffer));
}

void cStringBuffer::Drop()
{
    if (--m_References <= 0) {
        // A listed buffer rests at 0, so the Grip of its next user makes the count 1.
        m_References = 0;
        gStringBufferHolder.Free(this);
    }
}

// --- cStringBufferHolder

cStringBufferHolder::~cStringBufferHolder()
{
    // From here on Free destroys a buffer instead of listing it.
    m_Enabled = false;
    for (Qv::DynamicArray<cStringBuffer*>& list : m_Free) {
        for (cStringBuffer* buffer : list)
            cStringBuffer::Destroy(buffer);
        list.destroy();
    }
}

// Finds the first class, doubling from kSmallestCapacity, that holds the bytes; kClassCount means
// none does. Were the smallest capacity 16, 40 bytes would give class 2 with capacity 64. The
// doubling is done in 64 bits so that it cannot overflow for large requests.
Qv::s32 cStringBufferHolder::SizeClass(Qv::s64 bytes)
{
    Qv::s32 sizeClass = 0;
    Qv::s64 capacity = kSmallestCapacity;
    while (capacity < bytes && sizeClass < kClassCount) {
        capacity *= 2;
        ++sizeClass;
    }
    return sizeClass;
}

// The result has no reference yet and may still contain old characters; the caller has to Grip and
// fill it.
cStringBuffer* cStringBufferHolder::Allocate(Qv::s32 bytes)
{
    const Qv::s32 sizeClass = SizeClass(bytes);
    if (sizeClass >= kClassCount)
        return cStringBuffer::Create(bytes);
    Qv::DynamicArray<cStringBuffer*>& list = m_Free[sizeClass];
    if (m_Enabled && list.getCount() > 0) {
        cStringBuffer* buffer = list.last();
        list.removeAt(list.getCount() - 1);
        return buffer;
    }
    // Made with the whole capacity of its class, which lets Free list it later and leaves room for
    // appending.
    return cStringBuffer::Create(kSmallestCapacity << sizeClass);
}

void cStringBufferHolder::Free(cStringBuffer* buffer)
{
    if (!buffer)
        return;
    const Qv::s32 sizeClass = SizeClass(buffer->GetCapacity());
    // Only an exact class capacity is listed, because Allocate hands out list entries without
    // looking at their capacity again.
    if (m_Enabled && sizeClass < kClassCount && (kSmallestCapacity << sizeClass) == buffer->GetCapacity()) {
        m_Free[sizeClass].add(buffer);
        return;
    }
    cStringBuffer::Destroy(buffer);
}

// --- BufferedString

BufferedString::BufferedString(const BufferedString& other)
    : m_Data(other.m_Data), m_Length(other.m_Length), m_Buffer(other.m_Buffer)
{
    if (m_Buffer)
        m_Buffer->Grip();
}

BufferedString& BufferedString::operator=(const BufferedString& other)
{
    if (this == &other)
        return *this;
    if (other.m_Buffer)
        other.m_Buffer->Grip();
    release();
    m_Data = other.m_Data;
    m_Length = other.m_Length;
    m_Buffer = other.m_Buffer;
    return *this;
}

void BufferedString::release()
{
    // The fields are emptied before Drop, so the string does not point at a buffer it has given
    // up.
    cStringBuffer* buffer = m_Buffer;
    m_Buffer = nullptr;
    m_Data = nullptr;
    m_Length = 0;
    if (buffer)
        buffer->Drop();
}

void BufferedString::setNull()
{
    release();
}

void BufferedString::replaceWith(const char* text, Qv::s32 length, bool mayReuse)
{
    if (mayReuse && m_Buffer && m_Buffer->GetReferences() == 1 && m_Buffer->GetCapacity() >= length) {
        // The text may be a piece of this same buffer, and memmove allows the overlap.
        std::memmove(m_Buffer->GetData(), text, static_cast<size_t>(length));
        m_Length = length;
        return;
    }
    cStringBuffer* buffer = gStringBufferHolder.Allocate(length);
    buffer->Grip();
    std::memcpy(buffer->GetData(), text, static_cast<size_t>(length));
    // Released only after the copy, since the text may lie in the old buffer.
    release();
    m_Buffer = buffer;
    m_Data = buffer->GetData();
    m_Length = length;
}

void BufferedString::set(const char* text, Qv::s32 length)
{
    // Null text makes the string null, while a length of 0 or less with real text gives an empty
    // string that still holds a buffer.
    if (!text) {
        release();
        return;
    }
    replaceWith(text, length > 0 ? length : 0, false);
}

void BufferedString::append(const char* text, Qv::s32 length)
{
    if (length <= 0)
        return;
    if (isNull()) {
        replaceWith(text, length, false);
        return;
    }
    const Qv::s32 total = m_Length + length;
    // Two strings sharing a buffer would write over each other's tails, so only a sole holder
    // appends in place. Length 5 plus 3 more needs a capacity of at least 8.
    if (m_Buffer && m_Buffer->GetReferences() == 1 && m_Buffer->GetCapacity() >= total) {
        std::memmove(m_Buffer->GetData() + m_Length, text, static_cast<size_t>(length));
        m_Length = total;
        return;
    }
    cStringBuffer* buffer = gStringBufferHolder.Allocate(total);
    buffer->Grip();
    std::memcpy(buffer->GetData(), m_Data, static_cast<size_t>(m_Length));
    std::memcpy(buffer->GetData() + m_Length, text, static_cast<size_t>(length));
    // In s += s the text is the string's own, so the old buffer has to last through both copies.
    release();
    m_Buffer = buffer;
    m_Data = buffer->GetData();
    m_Length = total;
}

BufferedString& BufferedString::operator+=(const BufferedString& other)
{
    if (other.m_Length <= 0)
        return *this;
    // Appending to a null string shares the other's buffer and copies no characters.
    if (isNull()) {
        *this = other;
        return *this;
    }
    append(other.m_Data, other.m_Length);
    return *this;
}

BufferedString& BufferedString::operator+=(const Qv::PureString& text)
{
    if (text.chars())
        append(text.chars(), text.length());
    return *this;
}

BufferedString& BufferedString::operator+=(char c)
{
    append(&c, 1);
    return *this;
}

void BufferedString::formatList(const Qv::PureString& pattern, Qv::s32 count, const Qv::FormatParameter* parameters)
{
    // Formatted into a separate array first, because a parameter may point into the buffer about
    // to be overwritten.
    FormatArray array;
    Qv::ArrayOutputStream<FormatArray> stream(array);
    Qv::print(stream, pattern, count, parameters);
    const Qv::s32 length = array.getCount();
    // An empty result makes the string null, unlike set with a length of 0.
    if (length <= 0) {
        release();
        return;
    }
    if (m_Buffer && m_Buffer->GetReferences() == 1 && m_Buffer->GetCapacity() >= length) {
        array.copyTo(m_Buffer->GetData());
        m_Length = length;
        return;
    }
    cStringBuffer* buffer = gStringBufferHolder.Allocate(length);
    buffer->Grip();
    array.copyTo(buffer->GetData());
    release();
    m_Buffer = buffer;
    m_Data = buffer->GetData();
    m_Length = length;
}

// --- BufferedUcs2

BufferedUcs2::BufferedUcs2(const BufferedUcs2& other)
    : m_Data(other.m_Data), m_Length(other.m_Length), m_Buffer(other.m_Buffer)
{
    if (m_Buffer)
        m_Buffer->Grip();
}

BufferedUcs2& BufferedUcs2::operator=(const BufferedUcs2& other)
{
    if (this == &other)
        return *this;
    if (other.m_Buffer)
        other.m_Buffer->Grip();
    release();
    m_Data = other.m_Data;
    m_Length = other.m_Length;
    m_Buffer = other.m_Buffer;
    return *this;
}

void BufferedUcs2::release()
{
    cStringBuffer* buffer = m_Buffer;
    m_Buffer = nullptr;
    m_Data = nullptr;
    m_Length = 0;
    if (buffer)
        buffer->Drop();
}

void BufferedUcs2::setNull()
{
    release();
}

// Gives room for a number of bytes, not of UCS-2 units. Old text is not carried over to a new
// buffer, and m_Length is the caller's to set afterwards.
Qv::u16* BufferedUcs2::writableBuffer(Qv::s32 bytes)
{
    if (m_Buffer && m_Buffer->GetReferences() == 1 && m_Buffer->GetCapacity() >= bytes)
        return reinterpret_cast<Qv::u16*>(m_Buffer->GetData());
    cStringBuffer* buffer = gStringBufferHolder.Allocate(bytes);
    buffer->Grip();
    release();
    m_Buffer = buffer;
    m_Data = reinterpret_cast<const Qv::u16*>(buffer->GetData());
    return reinterpret_cast<Qv::u16*>(buffer->GetData());
}

void BufferedUcs2::set(const Qv::u16* text, Qv::s32 count)
{
    if (!text) {
        release();
        return;
    }
    if (count < 0)
        count = 0;
    // Capacities count bytes, so 10 units ask for 20.
    cStringBuffer* buffer = gStringBufferHolder.Allocate(2 * count);
    buffer->Grip();
    std::memcpy(buffer->GetData(), text, 2 * static_cast<size_t>(count));
    release();
    m_Buffer = buffer;
    m_Data = reinterpret_cast<const Qv::u16*>(buffer->GetData());
    m_Length = count;
}

void BufferedUcs2::setAsUtf8(const char* text, Qv::s32 length)
{
    if (!text || length <= 0) {
        release();
        return;
    }
    const char* const end = text + length;
    // The first pass only counts characters, to size the buffer before the second decodes them. A
    // two-byte character followed by "a" counts 2 and asks for 4 bytes.
    Qv::s32 count = 0;
    for (const char* p = text; p < end;) {
        Qv::Utf8Util::getAndAdvance(p, end);
        ++count;
    }
    Qv::u16* out = writableBuffer(2 * count);
    const char* p = text;
    for (Qv::s32 i = 0; i < count; ++i) {
        const Qv::s32 c = Qv::Utf8Util::getAndAdvance(p, end);
        // No surrogate pairs are made: a character above 0xFFFF, or a negative result, becomes the
        // single unit 0xFFFD, so the output matches the count.
        out[i] = c >= 0 && c <= 0xFFFF ? static_cast<Qv::u16>(c) : 0xFFFD;
    }
    m_Length = count;
}

void BufferedUcs2::formatList(const Qv::PureUcs2& pattern, Qv::s32 count, const Qv::FormatParameter_Ucs2* parameters)
{
    FormatArray array;
    Qv::ArrayOutputStream<FormatArray> stream(array);
    Qv::print(stream, pattern, count, parameters);
    const Qv::s32 bytes = array.getCount();
    // The stream collected bytes, two to a unit: 10 bytes make a length of 5.
    const Qv::s32 units = bytes / 2;
    if (units <= 0) {
        release();
        return;
    }
    array.copyTo(reinterpret_cast<char*>(writableBuffer(bytes)));
    m_Length = units;
}

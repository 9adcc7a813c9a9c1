/*
 * Holds the bytes of a counted buffer and reads and writes integers, floats, strings and raw
 * blocks in them at positions kept by the caller or by the wrapping buffer. Reads check what
 * remains before the length, copy the bytes out and then convert their order; writes convert
 * first, then copy into the storage, growing it when it is too small. Growth replaces the storage,
 * so pointers, text views and windows taken earlier no longer refer to the live bytes. A window
 * borrows the storage of a shared buffer and keeps that buffer referenced, and a read position
 * runs over such a window.
 */
#include "Process/PlatformLib/DataBuffer.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "Process/PlatformLib/MD5.h"
#include "Process/PlatformLib/Utils.h"
#include "base/qvpformat.h"
#include "base/random.h"
#include "base/syserror.h"

namespace PlatformLib {

namespace {

// The largest length and capacity that the signed 32-bit fields can hold.
constexpr Qv::s64 kMaxBufferSize = 0x7FFFFFFF;

// Yields null for a size of 0 or less, so an empty buffer has no storage and code that copies must
// guard against zero lengths. A failed allocation is reported through fatalUnless instead of an
// exception, and callers use the result without a test of their own.
char* allocateBufferStorage(Qv::s32 size)
{
    if (size <= 0)
        return nullptr;
    char* storage = new (std::nothrow) char[static_cast<size_t>(size)];
    Qv::fatalUnless(storage != nullptr, "data buffer: out of memory");
    return storage;
}

// Whether the pointer lies inside [start, start + size).
bool pointsInto(const char* p, const char* start, Qv::s32 size)
{
    if (!start || !p)
        return false;
    // Compared as integers because ordering pointers into different arrays with < is unspecified
    // in C++.
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t s = reinterpret_cast<std::uintptr_t>(start);
    return a >= s && a < s + static_cast<std::uintptr_t>(size);
}

} // namespace

// ---------------------------------------------------------------------------
// DataBuffer: storage

DataBuffer::DataBuffer() : m_Data(nullptr), m_Length(0), m_Capacity(0), m_OwnsData(true) {}

DataBuffer::DataBuffer(int size, bool clear) : m_Data(nullptr), m_Length(0), m_Capacity(0), m_OwnsData(true)
{
    if (size <= 0)
        return;
    m_Data = allocateBufferStorage(size);
    // Without clear the bytes are indeterminate although the length already covers them. Copy can
    // leave clear off because it overwrites the whole range.
    if (clear)
        std::memset(m_Data, 0, static_cast<size_t>(size));
    m_Length = size;
    m_Capacity = size;
}

DataBuffer::DataBuffer(const char* data, int size)
    : m_Data(const_cast<char*>(data)), m_Length(0), m_Capacity(0), m_OwnsData(true)
{
    if (data && size > 0) {
        m_Length = size;
        m_Capacity = size;
    }
}

DataBuffer::~DataBuffer()
{
    FreeStorage();
}

int DataBuffer::GetLength() const
{
    return m_Length;
}

int DataBuffer::GetMaxLength() const
{
    return m_Capacity;
}

void DataBuffer::FreeStorage()
{
    // Owned storage must come from new char[] to match this delete[]. The pointer is dropped in
    // both cases, but length and capacity are left alone: each caller has to set them, and
    // ReplaceStorage relies on the length surviving.
    if (m_OwnsData)
        delete[] m_Data;
    m_Data = nullptr;
}

RCOReference<DataBuffer> DataBuffer::Copy(const char* data, int size)
{
    if (!data || size < 0)
        return RCOReference<DataBuffer>();
    DataBuffer* buffer = new DataBuffer(size);
    if (size > 0)
        std::memcpy(buffer->m_Data, data, static_cast<size_t>(size));
    return RCOReference<DataBuffer>(buffer);
}

RCOReference<DataBuffer> DataBuffer::Attach(const char* data, int size)
{
    if (!data || size < 0)
        return RCOReference<DataBuffer>();
    DataBuffer* buffer = new DataBuffer();
    // Cleared before the caller's pointer goes in, so that FreeStorage only forgets these bytes.
    // The flag becomes true again once ReplaceStorage has moved the content into new storage.
    buffer->m_OwnsData = false;
    buffer->m_Data = const_cast<char*>(data);
    buffer->m_Length = size;
    buffer->m_Capacity = size;
    return RCOReference<DataBuffer>(buffer);
}

void DataBuffer::Set(char* data, int size)
{
    // Passing the current pointer again only changes the length; freeing here would leave m_Data
    // dangling. Since the ownership flag is kept, an owning buffer will later delete[] the new
    // array, while an attached one will not.
    if (data != m_Data)
        FreeStorage();
    m_Data = data;
    m_Length = (data && size > 0) ? size : 0;
    m_Capacity = m_Length;
}

void DataBuffer::Clear()
{
    FreeStorage();
    m_Length = 0;
    m_Capacity = 0;
}

void DataBuffer::ReplaceStorage(int capacity)
{
    // Content is never cut off: with a length of 10, a request for 4 gives a capacity of 10.
    if (capacity < m_Length)
        capacity = m_Length;
    char* storage = allocateBufferStorage(capacity);
    if (m_Length > 0)
        std::memcpy(storage, m_Data, static_cast<size_t>(m_Length));
    if (capacity > m_Length)
        std::memset(storage + m_Length, 0, static_cast<size_t>(capacity - m_Length));
    // The old storage may go only after its bytes have been copied. From here on the buffer owns
    // its storage, even if it was attached before, and the caller's array is left unfreed.
    FreeStorage();
    m_Data = storage;
    m_Capacity = capacity;
    m_OwnsData = true;
}

void DataBuffer::Resize(int size)
{
    ReplaceStorage(size);
}

void DataBuffer::SetLength(int size)
{
    if (size < 0)
        return;
    // Grows to the exact size, so raising the length in many small steps copies the content each
    // time; CheckSize doubles instead. Lowering the length keeps storage and capacity.
    if (size > m_Capacity)
        ReplaceStorage(size);
    m_Length = size;
}

void DataBuffer::CheckSize(int size)
{
    if (size <= m_Capacity)
        return;
    // Counted in 64 bits because doubling 2^30 already leaves the signed 32-bit range. From a
    // capacity of 100, a request for 250 goes 200, 400; from an empty buffer, a request for 5 goes
    // 1, 2, 4, 8.
    Qv::s64 capacity = m_Capacity > 0 ? m_Capacity : 1;
    while (capacity < size)
        capacity *= 2;
    // The cap still satisfies the request, since size is an int and cannot exceed this maximum.
    if (capacity > kMaxBufferSize)
        capacity = kMaxBufferSize;
    ReplaceStorage(static_cast<int>(capacity));
}

// ---------------------------------------------------------------------------
// DataBuffer: reads

template<int W>
int DataBuffer::ReadRaw(int& position, void* value) const
{
    // The whole value is there, the common case. Subtracting W from the length avoids the overflow
    // that position + W could cause, and a buffer shorter than W gives a negative bound that no
    // valid position meets.
    if (position >= 0 && position <= m_Length - W) {
        std::memcpy(value, m_Data + position, W);
        position += W;
        return W;
    }
    // Zeroed first so that missing bytes read as zero. With only the bytes 12 34 (hex) left,
    // ReadUInt32 gives 0x12340000, ReadUInt32L gives 0x3412, and both move the position by 2.
    std::memset(value, 0, W);
    const int available = Available(position);
    // A negative position, or one past the length, stays as it is; the value is already zero.
    if (available < 0)
        return 0;
    const int count = W < available ? W : available;
    if (count > 0)
        std::memcpy(value, m_Data + position, static_cast<size_t>(count));
    position += count;
    return count;
}

int DataBuffer::Read(int& position, int count, char* destination) const
{
    const int available = Available(position);
    if (available <= 0 || count <= 0 || !destination)
        return 0;
    // A short read is not an error: the return value and the position tell how many bytes there
    // were.
    const int n = count < available ? count : available;
    std::memcpy(destination, m_Data + position, static_cast<size_t>(n));
    position += n;
    return n;
}

RCOReference<DataBuffer> DataBuffer::Read(int& position, int count) const
{
    if (count < 0)
        return RCOReference<DataBuffer>();
    // Zero-filled because fewer than count bytes may follow. With count 10 and 4 bytes left, the
    // result has length 10, holds 4 data bytes and 6 zeros, and the position moves by 4.
    RCOReference<DataBuffer> result(new DataBuffer(count, true));
    Read(position, count, result->m_Data);
    return result;
}

Qv::s8 DataBuffer::ReadInt8(int& position) const
{
    Qv::s8 v;
    ReadRaw<1>(position, &v);
    return v;
}

Qv::u8 DataBuffer::ReadUInt8(int& position) const
{
    Qv::u8 v;
    ReadRaw<1>(position, &v);
    return v;
}

Qv::s16 DataBuffer::ReadInt16(int& position) const
{
    // Reads the same bits as unsigned and reinterprets the sign: FF FE becomes 0xFFFE, which is
    // -2.
    return static_cast<Qv::s16>(ReadUInt16(position));
}

Qv::u16 DataBuffer::ReadUInt16(int& position) const
{
    Qv::u16 v;
    ReadRaw<2>(position, &v);
    return FromNBOUI16(v);
}

Qv::s32 DataBuffer::ReadInt32(int& position) const
{
    return static_cast<Qv::s32>(ReadUInt32(position));
}

Qv::u32 DataBuffer::ReadUInt32(int& position) const
{
    Qv::u32 v;
    ReadRaw<4>(position, &v);
    return FromNBOUI32(v);
}

Qv::s64 DataBuffer::ReadInt64(int& position) const
{
    return static_cast<Qv::s64>(ReadUInt64(position));
}

Qv::u64 DataBuffer::ReadUInt64(int& position) const
{
    Qv::u64 v;
    ReadRaw<8>(position, &v);
    return FromNBOUI64(v);
}

Qv::u16 DataBuffer::ReadUInt16L(int& position) const
{
    Qv::u16 v;
    ReadRaw<2>(position, &v);
    return FromLEUI16(v);
}

Qv::u32 DataBuffer::ReadUInt32L(int& position) const
{
    Qv::u32 v;
    ReadRaw<4>(position, &v);
    return FromLEUI32(v);
}

Qv::u64 DataBuffer::ReadUInt64L(int& position) const
{
    Qv::u64 v;
    ReadRaw<8>(position, &v);
    return FromLEUI64(v);
}

float DataBuffer::ReadFloat32(int& position) const
{
    float v;
    ReadRaw<4>(position, &v);
    return FromNBOF32(v);
}

double DataBuffer::ReadFloat64(int& position) const
{
    double v;
    ReadRaw<8>(position, &v);
    return FromNBOF64(v);
}

Qv::PureString DataBuffer::ReadQvPureString(int& position) const
{
    const int available = Available(position);
    if (available < 0)
        return Qv::PureString();
    if (available == 0) {
        // At the exact end the position still moves, to one past the length. Available then gives
        // -1, so further reads consume nothing and the caller can tell a missing terminator from
        // an empty text.
        position = m_Length + 1;
        return Qv::PureString();
    }
    const char* start = m_Data + position;
    const void* zero = std::memchr(start, 0, static_cast<size_t>(available));
    // Without a zero byte the text takes all the remaining bytes, and the step of length + 1 below
    // again ends one past the length.
    const int length = zero ? static_cast<int>(static_cast<const char*>(zero) - start) : available;
    position += length + 1;
    return Qv::PureString(start, length);
}

Qv::PureString DataBuffer::ReadQvString1L(int& position) const
{
    if (Available(position) <= 0)
        return Qv::PureString();
    const int declared = ReadUInt8(position);
    // Measured after the length byte has been consumed. A declared length of 20 with 5 bytes left
    // gives those 5; a declared length of 0 consumes just the length byte.
    const int available = m_Length - position;
    const int length = declared < available ? declared : available;
    if (length <= 0)
        return Qv::PureString();
    const char* start = m_Data + position;
    position += length;
    return Qv::PureString(start, length);
}

Qv::PureString DataBuffer::ReadQvString2L(int& position) const
{
    if (Available(position) <= 0)
        return Qv::PureString();
    // The cast undoes the sign extension, so a prefix of 0x8000 means 32768 and not a negative
    // length. If only one byte was left, it is consumed as the high half and no text follows.
    const int declared = static_cast<Qv::u16>(ReadInt16(position));
    const int available = m_Length - position;
    const int length = declared < available ? declared : available;
    if (length <= 0)
        return Qv::PureString();
    const char* start = m_Data + position;
    position += length;
    return Qv::PureString(start, length);
}

// ---------------------------------------------------------------------------
// DataBuffer: writes

char* DataBuffer::PrepareWrite(int position, int count)
{
    // Summed in 64 bits, as position + count may pass the int range. The position must not be
    // negative; Write rejects that before calling.
    const Qv::s64 end = static_cast<Qv::s64>(position) + count;
    Qv::fatalUnless(end <= kMaxBufferSize, "data buffer: size over 2 GiB");
    CheckSize(static_cast<int>(end));
    // Comes after CheckSize, which may move the storage, and before the length is raised, which
    // marks where the gap starts. Writing at 12 into a buffer of length 8 clears bytes 8 to 11,
    // which could hold leftovers.
    if (position > m_Length)
        std::memset(m_Data + m_Length, 0, static_cast<size_t>(position - m_Length));
    if (end > m_Length)
        m_Length = static_cast<Qv::s32>(end);
    return m_Data + position;
}

// The fast path needs no growth and no gap, so a position equal to the length appends, while one
// beyond it goes through Write to have the gap zeroed. The value is copied without an overlap
// test, so it must not lie in the storage being written.
template<int W>
void DataBuffer::WriteRaw(int& position, const void* value)
{
    // Typed writes inside the storage, the common case.
    if (position >= 0 && position <= m_Length && position <= m_Capacity - W) {
        std::memcpy(m_Data + position, value, W);
        position += W;
        if (position > m_Length)
            m_Length = position;
        return;
    }
    Write(position, W, static_cast<const char*>(value));
}

void DataBuffer::Write(int& position, int count, const char* data)
{
    if (count <= 0 || !data || position < 0)
        return;
    // The bytes may be this buffer's own, which growing moves.
    const bool own = pointsInto(data, m_Data, m_Capacity);
    // Kept as an offset because PrepareWrite may free the storage that data points into; the
    // source address is rebuilt from the new m_Data afterwards.
    const Qv::s64 sourceOffset = own ? data - m_Data : 0;
    char* destination = PrepareWrite(position, count);
    const char* source = own ? m_Data + sourceOffset : data;
    // Source and destination can overlap: writing a 10-byte buffer into itself at position 5
    // copies bytes 0-9 onto 5-14, which memcpy does not allow.
    std::memmove(destination, source, static_cast<size_t>(count));
    position += count;
}

void DataBuffer::Write(int& position, const PPtr<DataBuffer>& buffer)
{
    if (!buffer)
        return;
    // The count is passed by value, so appending a buffer to itself copies its old length once
    // even though the length grows during the write.
    Write(position, buffer->m_Length, buffer->m_Data);
}

void DataBuffer::WriteInt8(int& position, Qv::s8 value)
{
    WriteRaw<1>(position, &value);
}

void DataBuffer::WriteUInt8(int& position, Qv::u8 value)
{
    WriteRaw<1>(position, &value);
}

void DataBuffer::WriteInt16(int& position, Qv::s16 value)
{
    WriteUInt16(position, static_cast<Qv::u16>(value));
}

void DataBuffer::WriteUInt16(int& position, Qv::u16 value)
{
    const Qv::u16 v = ToNBOUI16(value);
    WriteRaw<2>(position, &v);
}

void DataBuffer::WriteInt32(int& position, Qv::s32 value)
{
    WriteUInt32(position, static_cast<Qv::u32>(value));
}

void DataBuffer::WriteUInt32(int& position, Qv::u32 value)
{
    const Qv::u32 v = ToNBOUI32(value);
    WriteRaw<4>(position, &v);
}

void DataBuffer::WriteInt64(int& position, Qv::s64 value)
{
    WriteUInt64(position, static_cast<Qv::u64>(value));
}

void DataBuffer::WriteUInt64(int& position, Qv::u64 value)
{
    const Qv::u64 v = ToNBOUI64(value);
    WriteRaw<8>(position, &v);
}

void DataBuffer::WriteUInt16L(int& position, Qv::u16 value)
{
    const Qv::u16 v = ToLEUI16(value);
    WriteRaw<2>(position, &v);
}

void DataBuffer::WriteUInt32L(int& position, Qv::u32 value)
{
    const Qv::u32 v = ToLEUI32(value);
    WriteRaw<4>(position, &v);
}

void DataBuffer::WriteUInt64L(int& position, Qv::u64 value)
{
    const Qv::u64 v = ToLEUI64(value);
    WriteRaw<8>(position, &v);
}

void DataBuffer::WriteFloat32(int& position, float value)
{
    const float v = ToNBOF32(value);
    WriteRaw<4>(position, &v);
}

void DataBuffer::WriteQvString(int& position, const Qv::PureString& text)
{
    // Has to be tested here, because the replacement below addresses m_Data + start directly.
    if (position < 0)
        return;
    const int length = text.length() > 0 ? text.length() : 0;
    if (length > 0) {
        // An index and not a pointer, since Write may move the storage, and taken now because
        // Write advances the position. The text a, zero, b ends up as a, ?, b, zero.
        const int start = position;
        Write(position, length, text.chars());
        // The terminator must stay the only zero byte; the copy is changed,
        // never the caller's text.
        Replace(Qv::PureString(m_Data + start, length), '\0', '?');
    }
    WriteUInt8(position, 0);
}

void DataBuffer::WriteQvString1L(int& position, const Qv::PureString& text)
{
    // The prefix and the number of bytes written must agree, or a reader would lose its place. A
    // text of 300 bytes is written as the prefix 255 and its first 255 bytes.
    const int length = text.length() <= 0 ? 0 : (text.length() > 255 ? 255 : text.length());
    WriteUInt8(position, static_cast<Qv::u8>(length));
    if (length > 0)
        Write(position, length, text.chars());
}

void DataBuffer::WriteQvString2L(int& position, const Qv::PureString& text)
{
    // Cut to what the 16-bit prefix can express: 70000 bytes become the prefix 65535 and as many
    // bytes of text.
    const int length = text.length() <= 0 ? 0 : (text.length() > 65535 ? 65535 : text.length());
    WriteUInt16(position, static_cast<Qv::u16>(length));
    if (length > 0)
        Write(position, length, text.chars());
}

// ---------------------------------------------------------------------------
// DataBuffer: checks

bool DataBuffer::IsQVP(int offset) const
{
    const int available = Available(offset);
    if (available < 8)
        return false;
    // A local position takes the advance of the two reads. Both words are little-endian, unlike
    // the buffer's default order.
    int position = offset;
    const Qv::u32 magic = ReadUInt32L(position);
    const Qv::u32 type = ReadUInt32L(position);
    return magic == Qv::kContainerMagic && type == Qv::kContainerTypePackage;
}

unsigned long long DataBuffer::GetMD5Hash() const
{
    MD5 md5;
    md5.CalcDigest(m_Data, m_Length);
    return static_cast<unsigned long long>(md5);
}

Qv::String DataBuffer::GetMD5HashHex() const
{
    MD5 md5;
    md5.CalcDigest(m_Data, m_Length);
    return static_cast<Qv::String>(md5);
}

// ---------------------------------------------------------------------------
// WriteBuffer

WriteBuffer::WriteBuffer() : m_Position(0) {}

WriteBuffer::WriteBuffer(int capacity) : DataBuffer(capacity), m_Position(0)
{
    // The base constructor sets the length to the capacity; these bytes are not content yet, so
    // the length starts again at 0 and grows with the writes.
    m_Length = 0;
}

WriteBuffer::~WriteBuffer() = default;

RCOReference<WriteBuffer> WriteBuffer::Copy(const char* data, int size)
{
    if (!data || size < 0)
        return RCOReference<WriteBuffer>();
    WriteBuffer* buffer = new WriteBuffer(size);
    buffer->Write(size, data);
    return RCOReference<WriteBuffer>(buffer);
}

RCOReference<WriteBuffer> WriteBuffer::Attach(const char* data, int size)
{
    if (!data || size < 0)
        return RCOReference<WriteBuffer>();
    WriteBuffer* buffer = new WriteBuffer();
    buffer->m_OwnsData = false;
    buffer->m_Data = const_cast<char*>(data);
    // The length stays 0, so what the caller's array already holds does not count as content. Once
    // a write outgrows the array, the data moves to owned storage and the array no longer receives
    // anything.
    buffer->m_Capacity = size;
    return RCOReference<WriteBuffer>(buffer);
}

RCOReference<WriteBuffer> WriteBuffer::TakeOver(const PPtr<DataBuffer>& source)
{
    if (!source)
        return RCOReference<WriteBuffer>();
    DataBuffer& from = *source;
    WriteBuffer* buffer = new WriteBuffer();
    if (from.m_OwnsData) {
        buffer->m_Data = from.m_Data;
        buffer->m_Length = from.m_Length;
        // Capacity beyond the source's length is not carried over, so the first write past the end
        // allocates anew.
        buffer->m_Capacity = from.m_Length;
        // The source must forget the pointer, or both buffers would free the same array.
        from.m_Data = nullptr;
    } else {
        // Storage the source only borrowed is not ours to free later.
        buffer->SetLength(from.m_Length);
        if (from.m_Length > 0)
            std::memcpy(buffer->m_Data, from.m_Data, static_cast<size_t>(from.m_Length));
        from.FreeStorage();
    }
    from.m_Length = 0;
    from.m_Capacity = 0;
    return RCOReference<WriteBuffer>(buffer);
}

void WriteBuffer::SetWritePosition(int position)
{
    // Holding the position within the length means that a write following this call leaves no gap.
    m_Position = position < 0 ? 0 : (position > m_Length ? m_Length : position);
}

void WriteBuffer::Write(ReadBuffer& reader)
{
    const int remaining = reader.GetRemaining();
    if (remaining > 0)
        Write(remaining, reader.GetData() + reader.GetPosition());
    // Moves the reader forward only; a position already past the end, as an unterminated string
    // leaves it, is kept.
    if (reader.GetPosition() < reader.GetLength())
        reader.SetPosition(reader.GetLength());
}

void WriteBuffer::Write(const PPtr<WriteBuffer>& buffer)
{
    if (!buffer)
        return;
    Write(buffer->m_Length, buffer->m_Data);
}

void WriteBuffer::WriteRandom(int count)
{
    // A count of 7 takes one 32-bit value and then three single bytes, each from a fresh value. A
    // negative count runs neither loop.
    for (int i = 0; i < count / 4; ++i)
        WriteUInt32(Qv::goodRandom.getU32());
    for (int i = 0; i < count % 4; ++i)
        WriteUInt8(static_cast<Qv::u8>(Qv::goodRandom.getU32() >> 16));
}

// There is nothing to flush or release: the content stays in the buffer and remains usable after
// the stream is closed.
void WriteBuffer::close() {}

Qv::s32 WriteBuffer::writeRaw(const void* data, Qv::s32 count)
{
    if (count <= 0)
        return 0;
    Write(count, static_cast<const char*>(data));
    // Room for the whole count is made before the copy, so there are no partial writes to report.
    return count;
}

void WriteBuffer::writeSafe(const void* data, Qv::s32 count)
{
    writeRaw(data, count);
}

Qv::s32 WriteBuffer::position() const
{
    return m_Position;
}

// ---------------------------------------------------------------------------
// SubBuffer

SubBuffer::SubBuffer() : m_Offset(0)
{
    // A default DataBuffer counts as owning. The window points into the middle of another buffer's
    // storage, which it must not delete.
    m_Window.m_OwnsData = false;
}

SubBuffer::SubBuffer(const PPtr<DataBuffer>& buffer) : m_Offset(0)
{
    m_Window.m_OwnsData = false;
    Set(buffer, 0, buffer ? static_cast<unsigned int>(buffer->m_Length) : 0u);
}

SubBuffer::SubBuffer(const SubBuffer& other) : m_Offset(0)
{
    m_Window.m_OwnsData = false;
    // Takes the range from the shared buffer again instead of copying the window's pointer. If the
    // other window had grown storage of its own, that content is not carried over.
    Set(other.m_Buffer, static_cast<unsigned int>(other.m_Offset), static_cast<unsigned int>(other.GetLength()));
}

SubBuffer& SubBuffer::operator=(const SubBuffer& other)
{
    if (this != &other)
        Set(other.m_Buffer, static_cast<unsigned int>(other.m_Offset), static_cast<unsigned int>(other.GetLength()));
    return *this;
}

SubBuffer::~SubBuffer()
{
    // Drop the window before the shared buffer goes; it frees only storage
    // of its own (made if a caller grew it).
    m_Window.FreeStorage();
    m_Window.m_Length = 0;
    m_Window.m_Capacity = 0;
}

void SubBuffer::Set(const PPtr<DataBuffer>& buffer, unsigned int offset, unsigned int length)
{
    // Keep the new buffer before the old one may go (it may be the same).
    PPtr<DataBuffer> keep(buffer);
    // Releases storage only if the window had grown its own; the flag is then reset because the
    // window borrows again.
    m_Window.FreeStorage();
    m_Window.m_OwnsData = false;
    m_Window.m_Length = 0;
    m_Window.m_Capacity = 0;
    m_Offset = 0;
    m_Buffer = keep;
    if (!keep)
        return;
    const Qv::u32 total = static_cast<Qv::u32>(keep->m_Length);
    if (offset > total)
        offset = total;
    // Compared with the rest instead of adding offset and length, which could wrap around in
    // unsigned arithmetic. For a buffer of 100, offset 90 and length 20 give a window of 10.
    if (length > total - offset)
        length = total - offset;
    m_Offset = static_cast<Qv::s32>(offset);
    m_Window.m_Data = keep->m_Data ? keep->m_Data + offset : nullptr;
    m_Window.m_Length = static_cast<Qv::s32>(length);
    // With capacity equal to length, a write past the window's end moves it to storage of its own
    // instead of running into the shared bytes behind it.
    m_Window.m_Capacity = static_cast<Qv::s32>(length);
}

// ---------------------------------------------------------------------------
// ReadBuffer

ReadBuffer::ReadBuffer() : m_Position(0) {}

ReadBuffer::ReadBuffer(const PPtr<DataBuffer>& buffer) : m_Position(0), m_Buffer(buffer) {}

// Reading starts at byte 0, wherever the writer's own write position stands.
ReadBuffer::ReadBuffer(const PPtr<WriteBuffer>& buffer) : m_Position(0), m_Buffer(PPtr<DataBuffer>(buffer)) {}

void ReadBuffer::Set(const PPtr<DataBuffer>& buffer)
{
    // The length is taken once, so bytes appended to the buffer later stay out of view until Set
    // is called again.
    m_Buffer.Set(buffer, 0, buffer ? static_cast<unsigned int>(buffer->GetLength()) : 0u);
    m_Position = 0;
}

void ReadBuffer::Set(const PPtr<WriteBuffer>& buffer)
{
    Set(PPtr<DataBuffer>(buffer));
}

ReadBuffer ReadBuffer::Attach(const char* data, int size)
{
    // The window keeps the small wrapping buffer alive after this returns, but not the caller's
    // bytes. A null pointer or negative size gives an empty reader.
    return ReadBuffer(DataBuffer::Attach(data, size));
}

int ReadBuffer::GetRemaining() const
{
    // The position can lie beyond the length, through SetPosition or an unterminated string, hence
    // the clamp to 0.
    const int remaining = GetLength() - m_Position;
    return remaining > 0 ? remaining : 0;
}

void ReadBuffer::CopyAllTo(const PPtr<WriteBuffer>& writer)
{
    if (!writer)
        return;
    writer->Write(*this);
}

} // namespace PlatformLib

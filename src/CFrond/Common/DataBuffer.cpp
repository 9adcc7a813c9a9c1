/*
 * Counts references to a byte buffer and moves a cursor through it to store and load values. Each
 * transfer checks the room left, copies the bytes and then advances the position. A shortage sets
 * a flag that is not cleared here, so a caller can run a whole sequence and test once at the end.
 * Variable-length reads take a length prefix first and then go through ReadAvailable, which
 * zero-fills what is missing. Only se_write and se_read honour the byte order.
 */
#include "CFrond/Common/DataBuffer.h"

#include <cstring>

#include "base/ucs2.h"
#include "base/qvstring.h"

// ---------------------------------------------------------------- counted base

ReferenceCountedObject::~ReferenceCountedObject() = default;

int ReferenceCountedObject::AddRef()
{
    m_RefMutex.lock();
    const int count = ++m_RefCount;
    m_RefMutex.unlock();
    return count;
}

// The count is copied under the lock because the member may change, or the object be gone, once
// the lock is released. The mutex is part of the object, so it must be unlocked before the delete.
int ReferenceCountedObject::RemoveRef()
{
    m_RefMutex.lock();
    const int count = --m_RefCount;
    m_RefMutex.unlock();
    if (count == 0)
        delete this;
    return count;
}

// ---------------------------------------------------------------- buffer

DataBuffer::DataBuffer(unsigned capacity)
    : m_Data(new Qv::u8[capacity > 0 ? capacity : 1]()), m_Size(capacity), m_Filled(false), m_Capacity(capacity)
{
}

DataBuffer::~DataBuffer()
{
    delete[] m_Data;
}

// ---------------------------------------------------------------- handler

namespace {

// Reverses the bytes through a local array: a 4-byte 0x11223344 becomes 0x44332211. Applying it
// twice restores the value, so writing and reading share it.
template<class T>
T frByteSwap(T value)
{
    if constexpr (sizeof(T) == 1) {
        return value;
    } else {
        Qv::u8 bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned i = 0; i < sizeof(T) / 2; ++i) {
            const Qv::u8 b = bytes[i];
            bytes[i] = bytes[sizeof(T) - 1 - i];
            bytes[sizeof(T) - 1 - i] = b;
        }
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
}

// The longest prefix of at most 255 bytes that does not end inside a UTF-8
// sequence.
unsigned frCutUtf8(const char* text, unsigned length)
{
    if (length <= DataBufferIOHandler::kMaxShortLength)
        return length;
    // text[255] exists because length is at least 256 here. If a three-byte character starts at
    // byte 254, text[255] is a continuation byte, so the cut moves back to 254 and drops the whole
    // character.
    unsigned cut = DataBufferIOHandler::kMaxShortLength;
    // Step back over continuation bytes to the start of the character that
    // would be split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

} // namespace

// Size and data pointer are taken once, so a later SetSize() on the buffer does not move this
// handler's limit. A null buffer gives size 0, which makes every non-empty transfer stop at its
// room check before the null pointer is used.
DataBufferIOHandler::DataBufferIOHandler(const RCOReference<DataBuffer>& buffer)
    : m_Buffer(buffer), m_Size(buffer ? buffer->GetSize() : 0), m_Data(buffer ? buffer->GetData() : nullptr),
      m_Position(0), m_ByteOrder(kByteOrderNative), m_Overflow(false), m_ReadPastEnd(false)
{
}

template<class T>
void DataBufferIOHandler::se_write(T value)
{
    // A dropped value does not block later ones: with 3 bytes left an int is skipped, yet a
    // following byte is still stored at the same position.
    if (!Fits(sizeof(T))) {
        m_Overflow = true;
        return;
    }
    if (m_ByteOrder == kByteOrderSwapped)
        value = frByteSwap(value);
    std::memcpy(m_Data + m_Position, &value, sizeof(T));
    m_Position += sizeof(T);
}

template<class T>
T DataBufferIOHandler::se_read()
{
    if (!Fits(sizeof(T))) {
        m_ReadPastEnd = true;
        return T(0);
    }
    T value;
    // The position need not be aligned for T, so the value is copied out rather than read through
    // a cast pointer.
    std::memcpy(&value, m_Data + m_Position, sizeof(T));
    m_Position += sizeof(T);
    if (m_ByteOrder == kByteOrderSwapped)
        value = frByteSwap(value);
    return value;
}

#define FR_DATABUFFER_INSTANTIATE(T)                                                                                   \
    template void DataBufferIOHandler::se_write<T>(T);                                                                 \
    template T DataBufferIOHandler::se_read<T>();
// The template bodies live in this file, so other files can link only against the types listed.
// long and long long are distinct types even at equal width, hence both.
FR_DATABUFFER_INSTANTIATE(char)
FR_DATABUFFER_INSTANTIATE(signed char)
FR_DATABUFFER_INSTANTIATE(unsigned char)
FR_DATABUFFER_INSTANTIATE(short)
FR_DATABUFFER_INSTANTIATE(unsigned short)
FR_DATABUFFER_INSTANTIATE(int)
FR_DATABUFFER_INSTANTIATE(unsigned int)
FR_DATABUFFER_INSTANTIATE(long)
FR_DATABUFFER_INSTANTIATE(unsigned long)
FR_DATABUFFER_INSTANTIATE(long long)
FR_DATABUFFER_INSTANTIATE(unsigned long long)
#undef FR_DATABUFFER_INSTANTIATE

void DataBufferIOHandler::WriteRaw(const void* bytes, unsigned n)
{
    if (!Fits(n)) {
        m_Overflow = true;
        return;
    }
    if (n > 0)
        std::memcpy(m_Data + m_Position, bytes, n);
    m_Position += n;
}

bool DataBufferIOHandler::ReadRaw(void* bytes, unsigned n)
{
    if (!Fits(n)) {
        m_ReadPastEnd = true;
        if (n > 0)
            std::memset(bytes, 0, n);
        return false;
    }
    if (n > 0)
        std::memcpy(bytes, m_Data + m_Position, n);
    m_Position += n;
    return true;
}

// With n = 10 and 4 bytes left, it copies 4, zeroes 6, sets the flag, advances by 4 and returns 4.
// The destination must hold all n bytes.
unsigned DataBufferIOHandler::ReadAvailable(void* destination, unsigned n)
{
    const unsigned remaining = GetRemaining();
    const unsigned copied = n < remaining ? n : remaining;
    if (copied > 0)
        std::memcpy(destination, m_Data + m_Position, copied);
    if (copied < n) {
        std::memset(static_cast<Qv::u8*>(destination) + copied, 0, n - copied);
        m_ReadPastEnd = true;
    }
    m_Position += copied;
    return copied;
}

// A missing length byte reads as 0, just like a stored empty value; only the flag tells them
// apart.
unsigned DataBufferIOHandler::ReadLengthByte()
{
    if (!Fits(1)) {
        m_ReadPastEnd = true;
        return 0;
    }
    return m_Data[m_Position++];
}

void DataBufferIOHandler::Write_str(const Qv::PureString& text)
{
    const unsigned full = text.chars() && text.length() > 0 ? static_cast<unsigned>(text.length()) : 0;
    const unsigned length = frCutUtf8(text.chars(), full);
    se_write<Qv::u8>(static_cast<Qv::u8>(length));
    // The length byte is already stored at this point, so a text that does not fit leaves its
    // length without data.
    if (!Fits(length)) {
        m_Overflow = true;
        return;
    }
    if (length > 0)
        std::memcpy(m_Data + m_Position, text.chars(), length);
    m_Position += length;
}

Qv::String DataBufferIOHandler::Read_str()
{
    const unsigned length = ReadLengthByte();
    Qv::String result;
    if (length == 0)
        return result;
    char* chars = new char[length];
    ReadAvailable(chars, length);
    result.adopt(chars, static_cast<Qv::s32>(length));
    return result;
}

void DataBufferIOHandler::Write_ucs2(const Qv::PureUcs2& text)
{
    const unsigned full = text.units() && text.length() > 0 ? static_cast<unsigned>(text.length()) : 0;
    const unsigned length = full < kMaxShortLength ? full : unsigned(kMaxShortLength);
    se_write<Qv::u8>(static_cast<Qv::u8>(length));
    // The stored length counts units, not bytes: 255 units need 510 bytes.
    if (!Fits(2 * length)) {
        m_Overflow = true;
        return;
    }
    if (length > 0)
        std::memcpy(m_Data + m_Position, text.units(), 2 * std::size_t(length));
    m_Position += 2 * length;
}

Qv::Ucs2 DataBufferIOHandler::Read_ucs2()
{
    const unsigned length = ReadLengthByte();
    Qv::Ucs2 result;
    if (length == 0)
        return result;
    // A one-byte length cannot exceed 255, so this array always suffices.
    Qv::u16 units[kMaxShortLength];
    ReadAvailable(units, 2 * length);
    result.set(units, static_cast<Qv::s32>(length));
    return result;
}

template<class L>
void DataBufferIOHandler::Write_ldata(const unsigned char* bytes, unsigned n)
{
    // A null block is still written as length 0, which keeps the reader in step.
    if (!bytes)
        n = 0;
    if constexpr (sizeof(L) == 1) {
        // Without this cut the cast below would wrap: 300 would be stored as 44.
        if (n > kMaxShortLength)
            n = kMaxShortLength;
    }
    se_write<L>(static_cast<L>(n));
    if (n == 0)
        return;
    if (!Fits(n)) {
        m_Overflow = true;
        return;
    }
    std::memcpy(m_Data + m_Position, bytes, n);
    m_Position += n;
}

template<class L>
void DataBufferIOHandler::Read_ldata(unsigned char*& bytes, unsigned& count)
{
    bytes = nullptr;
    count = 0;
    unsigned length;
    if constexpr (sizeof(L) == 1) {
        length = ReadLengthByte();
    } else {
        if (!Fits(sizeof(L))) {
            m_ReadPastEnd = true;
            return;
        }
        length = se_read<L>();
    }
    if (length == 0)
        return;
    if constexpr (sizeof(L) == 1) {
        bytes = new unsigned char[length];
        count = ReadAvailable(bytes, length);
    } else {
        // A 4-byte length comes from the data: never allocate more than is there.
        const unsigned remaining = GetRemaining();
        const unsigned available = length < remaining ? length : remaining;
        // The flag is set here because ReadAvailable is asked only for what exists and sees no
        // shortage. A length of 1000 with 20 bytes left yields a 20-byte array and count 20.
        if (available < length)
            m_ReadPastEnd = true;
        if (available == 0)
            return;
        bytes = new unsigned char[available];
        count = ReadAvailable(bytes, available);
    }
}

template<class L>
void DataBufferIOHandler::Read_ldata_ToBuffer(unsigned char* destination, unsigned& count)
{
    static_assert(sizeof(L) == 1, "the caller's buffer holds one-byte lengths only");
    count = 0;
    const unsigned length = ReadLengthByte();
    if (length == 0)
        return;
    // Bytes of the destination beyond the stored length are left untouched.
    count = ReadAvailable(destination, length);
}

template void DataBufferIOHandler::Write_ldata<unsigned char>(const unsigned char*, unsigned);
template void DataBufferIOHandler::Write_ldata<unsigned int>(const unsigned char*, unsigned);
template void DataBufferIOHandler::Read_ldata<unsigned char>(unsigned char*&, unsigned&);
template void DataBufferIOHandler::Read_ldata<unsigned int>(unsigned char*&, unsigned&);
template void DataBufferIOHandler::Read_ldata_ToBuffer<unsigned char>(unsigned char*, unsigned&);

RCOReference<DataBuffer> DataBufferIOHandler::Read(int n)
{
    // A negative n counts as 0. The result keeps its full size even when fewer bytes were left, so
    // the shortage shows only in HasReadPastEnd().
    const unsigned capacity = n > 0 ? static_cast<unsigned>(n) : 0;
    RCOReference<DataBuffer> result(new DataBuffer(capacity));
    ReadAvailable(result->GetData(), capacity);
    return result;
}

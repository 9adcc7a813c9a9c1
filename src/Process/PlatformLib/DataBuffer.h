#pragma once
// The byte buffers of the runtime: save data, cached files, game-server
// messages, telemetry queues and records are built and parsed in them.
//
// The byte convention is shared with stored files and the game server:
// integers are big-endian, the operations ending in L are little-endian,
// 32- and 64-bit floats keep their native little-endian IEEE 754 form, and
// strings are written zero-terminated (WriteQvString), after a one-byte
// length (1L) or after a big-endian two-byte length (2L).
//
//   DataBuffer   counted, pooled storage with reads and writes at a position
//                the caller keeps;
//   WriteBuffer  a DataBuffer with its own write position, also a
//                Qv::OutputStream;
//   SubBuffer    a window on a byte range of a shared DataBuffer;
//   ReadBuffer   a read position over a SubBuffer.
//
// Reads never touch bytes outside the length: a read past the end consumes
// nothing, a read that finds fewer bytes than its width consumes those that
// are there, and value bytes that were not present read as zero. Callers see
// short data by comparing the position with the length. A negative position
// reads and writes nothing. Length-prefixed strings are cut to the bytes that
// remain. Writing beyond the length fills the gap with zeros.
//
// A buffer belongs to one thread at a time; only its count is locked.
#include "CFrond/Common/Memory/ObjectPool.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/outputstream.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

class Key128Bit;
class ReadBuffer;
class SubBuffer;
class WriteBuffer;

class DataBuffer : public ReferenceCountedObject, public PooledObject<DataBuffer> {
public:
    // No storage, length and capacity 0.
    DataBuffer();
    // size owned bytes, zero-filled when clear is set; length = capacity =
    // size (a negative size is taken as 0).
    explicit DataBuffer(int size, bool clear = false);
    // Adopts the array (made with new[]) as owned storage; length = capacity
    // = size.
    DataBuffer(const char* data, int size);
    ~DataBuffer() override;
    DataBuffer(const DataBuffer&) = delete;
    DataBuffer& operator=(const DataBuffer&) = delete;

    virtual int GetLength() const;
    // The capacity.
    virtual int GetMaxLength() const;

    char* GetData() { return m_Data; }
    const char* GetData() const { return m_Data; }
    bool OwnsData() const { return m_OwnsData; }

    // A new buffer holding a copy of the bytes; null for a null pointer or a
    // negative size.
    static RCOReference<DataBuffer> Copy(const char* data, int size);
    // A new buffer over the caller's bytes, not owned (they must outlive it);
    // null for a null pointer or a negative size.
    static RCOReference<DataBuffer> Attach(const char* data, int size);

    // Frees owned storage and takes the bytes: length = capacity = size. The
    // ownership flag stays as it was.
    void Set(char* data, int size);
    // Frees owned storage; no storage, length and capacity 0.
    void Clear();
    // New owned storage of exactly size bytes (never below the length) that
    // keeps the content.
    void Resize(int size);
    // Grows the storage to exactly size bytes when it holds fewer, then sets
    // the length. Bytes between the old and the new length are what the
    // storage holds (zero where it has just grown); writers that fill the
    // storage through GetData set the length this way. Negative sizes are
    // ignored.
    void SetLength(int size);
    // Makes room for at least size bytes: the capacity doubles from itself
    // (from 1 when 0) until it suffices, capped at 2^31 - 1.
    void CheckSize(int size);

    // --- reads at a position the caller keeps (advanced by the bytes consumed)

    // Copies min(count, length - position) bytes; the number copied.
    int Read(int& position, int count, char* destination) const;
    // A new buffer of length count whose start holds the next bytes (the rest
    // is zero); the position advances by the bytes there were. Null for a
    // negative count.
    RCOReference<DataBuffer> Read(int& position, int count) const;
    Qv::s8 ReadInt8(int& position) const;
    Qv::u8 ReadUInt8(int& position) const;
    Qv::s16 ReadInt16(int& position) const;
    Qv::u16 ReadUInt16(int& position) const;
    Qv::s32 ReadInt32(int& position) const;
    Qv::u32 ReadUInt32(int& position) const;
    Qv::s64 ReadInt64(int& position) const;
    Qv::u64 ReadUInt64(int& position) const;
    Qv::u16 ReadUInt16L(int& position) const;
    Qv::u32 ReadUInt32L(int& position) const;
    Qv::u64 ReadUInt64L(int& position) const;
    float ReadFloat32(int& position) const;
    double ReadFloat64(int& position) const;
    // Text up to the next zero byte or the length; the position moves past
    // the zero byte (one past the length when there is none).
    Qv::PureString ReadQvPureString(int& position) const;
    // A length byte, then the text; at the end of the data an empty view and
    // nothing consumed. A length running past the data is cut to the rest.
    Qv::PureString ReadQvString1L(int& position) const;
    // The same with a big-endian 16-bit length.
    Qv::PureString ReadQvString2L(int& position) const;

    // --- writes at a position the caller keeps; the buffer grows as needed,
    // the length becomes max(length, position + bytes) and the position
    // advances.

    // count <= 0 writes nothing.
    void Write(int& position, int count, const char* data);
    // The whole content of another buffer (which may be this one).
    void Write(int& position, const PPtr<DataBuffer>& buffer);
    void WriteInt8(int& position, Qv::s8 value);
    void WriteUInt8(int& position, Qv::u8 value);
    void WriteInt16(int& position, Qv::s16 value);
    void WriteUInt16(int& position, Qv::u16 value);
    void WriteInt32(int& position, Qv::s32 value);
    void WriteUInt32(int& position, Qv::u32 value);
    void WriteInt64(int& position, Qv::s64 value);
    void WriteUInt64(int& position, Qv::u64 value);
    void WriteUInt16L(int& position, Qv::u16 value);
    void WriteUInt32L(int& position, Qv::u32 value);
    void WriteUInt64L(int& position, Qv::u64 value);
    void WriteFloat32(int& position, float value);
    // The text and a zero byte. Zero bytes inside the text are written as
    // '?' (the caller's text is left alone).
    void WriteQvString(int& position, const Qv::PureString& text);
    // min(length, 255) as one byte, then that many bytes of the text.
    void WriteQvString1L(int& position, const Qv::PureString& text);
    // min(length, 65535) as big-endian 16 bits, then that many bytes.
    void WriteQvString2L(int& position, const Qv::PureString& text);

    // True when at least 8 bytes remain at offset and they are the engine
    // container header of a package.
    bool IsQVP(int offset) const;

    // The MD5 digest of the content, as its 64-bit fold and as 32 upper-case
    // hexadecimal digits.
    unsigned long long GetMD5Hash() const;
    Qv::String GetMD5HashHex() const;

    // --- protected buffers (defined with Key128Bit in ProtectedBuffer.h)

    // A new write buffer holding the encrypted protected block of the bytes;
    // null for a negative size, missing bytes or a key that is not valid.
    static RCOReference<DataBuffer> Encrypt(const char* data, int size, Key128Bit key);
    static RCOReference<DataBuffer> Encrypt(const RCOReference<DataBuffer>& buffer, Key128Bit key);
    // A new buffer holding the payload of the protected block in the bytes,
    // or null. The bytes are decrypted in place and not usable afterwards.
    static RCOReference<DataBuffer> Decrypt(char* data, int size, Key128Bit key);
    static RCOReference<DataBuffer> Decrypt(const RCOReference<DataBuffer>& buffer, Key128Bit key);

protected:
    friend class SubBuffer;
    friend class WriteBuffer;

    // Bytes readable at the position: -1 when it is negative or past the
    // length.
    int Available(int position) const
    {
        return (position < 0 || position > m_Length) ? -1 : m_Length - position;
    }
    // Copies up to W bytes into value (zero-filled first); the count.
    template<int W>
    int ReadRaw(int& position, void* value) const;
    // Writes the W bytes of a value (the typed writes).
    template<int W>
    void WriteRaw(int& position, const void* value);
    // Room for count bytes at the position (growing, zero-filling a gap and
    // raising the length); the place to write.
    char* PrepareWrite(int position, int count);
    // New owned storage of the capacity holding the first length bytes; the
    // rest is zero.
    void ReplaceStorage(int capacity);
    void FreeStorage();

    char* m_Data;
    Qv::s32 m_Length;
    Qv::s32 m_Capacity;
    bool m_OwnsData;
};

class WriteBuffer : public DataBuffer, public PooledObject<WriteBuffer>, public Qv::OutputStream {
public:
    using PooledObject<WriteBuffer>::operator new;
    using PooledObject<WriteBuffer>::operator delete;
    using PooledObject<WriteBuffer>::GetObjectPool;

    // Capacity 0.
    WriteBuffer();
    // Owned storage of the capacity; length and write position 0.
    explicit WriteBuffer(int capacity);
    ~WriteBuffer() override;

    // A copy of the bytes with the write position after them; null for a
    // null pointer or a negative size.
    static RCOReference<WriteBuffer> Copy(const char* data, int size);
    // Over the caller's array (capacity size, not owned, length 0): writes go
    // into it until they need more room, then into new owned storage.
    static RCOReference<WriteBuffer> Attach(const char* data, int size);
    // A write buffer that takes over the buffer's storage: capacity and
    // length are its length, the write position 0; the buffer is left empty.
    // Storage the buffer did not own is copied instead. Null for null.
    static RCOReference<WriteBuffer> TakeOver(const PPtr<DataBuffer>& buffer);

    int GetWritePosition() const { return m_Position; }
    // Clamped to 0 .. length.
    void SetWritePosition(int position);

    // --- writes at the write position

    void Write(int count, const char* data) { DataBuffer::Write(m_Position, count, data); }
    // The unread rest of the read buffer; its position moves to its length.
    void Write(ReadBuffer& reader);
    void Write(const PPtr<DataBuffer>& buffer) { DataBuffer::Write(m_Position, buffer); }
    void Write(const PPtr<WriteBuffer>& buffer);
    void WriteInt8(Qv::s8 value) { DataBuffer::WriteInt8(m_Position, value); }
    void WriteUInt8(Qv::u8 value) { DataBuffer::WriteUInt8(m_Position, value); }
    void WriteInt16(Qv::s16 value) { DataBuffer::WriteInt16(m_Position, value); }
    void WriteUInt16(Qv::u16 value) { DataBuffer::WriteUInt16(m_Position, value); }
    void WriteInt32(Qv::s32 value) { DataBuffer::WriteInt32(m_Position, value); }
    void WriteUInt32(Qv::u32 value) { DataBuffer::WriteUInt32(m_Position, value); }
    void WriteInt64(Qv::s64 value) { DataBuffer::WriteInt64(m_Position, value); }
    void WriteUInt64(Qv::u64 value) { DataBuffer::WriteUInt64(m_Position, value); }
    void WriteUInt16L(Qv::u16 value) { DataBuffer::WriteUInt16L(m_Position, value); }
    void WriteUInt32L(Qv::u32 value) { DataBuffer::WriteUInt32L(m_Position, value); }
    void WriteUInt64L(Qv::u64 value) { DataBuffer::WriteUInt64L(m_Position, value); }
    void WriteFloat32(float value) { DataBuffer::WriteFloat32(m_Position, value); }
    void WriteQvString(const Qv::PureString& text) { DataBuffer::WriteQvString(m_Position, text); }
    void WriteQvString1L(const Qv::PureString& text) { DataBuffer::WriteQvString1L(m_Position, text); }
    void WriteQvString2L(const Qv::PureString& text) { DataBuffer::WriteQvString2L(m_Position, text); }
    // count / 4 big-endian values of the global Qv::goodRandom, then for each
    // remaining byte bits 16-23 of one more value.
    void WriteRandom(int count);

    // --- protected buffers (defined with Key128Bit in ProtectedBuffer.h)

    // 32: the size of the checksum at the start of a protected block.
    static int GetCheckSumLength();
    // Writes the 52-byte header of a protected block at the write position:
    // a placeholder checksum, 16 random bytes and a zero length.
    void ReserveSpaceForEncryption();
    // Writes the checksum of bytes 32 to the length at offset 0; the write
    // position stays.
    void SetCheckSum();
    // Completes a buffer holding a header and a payload (length, padding to
    // 16 bytes with zeros, checksum) and encrypts it in place; the write
    // position moves to the new length. With a key that is not valid, or
    // without a whole header, the content is wiped instead: false.
    bool Encrypt(Key128Bit key);

    // --- reads at the write position (they advance it)

    int Read(int count, char* destination) { return DataBuffer::Read(m_Position, count, destination); }
    RCOReference<DataBuffer> Read(int count) { return DataBuffer::Read(m_Position, count); }
    Qv::s8 ReadInt8() { return DataBuffer::ReadInt8(m_Position); }
    Qv::u8 ReadUInt8() { return DataBuffer::ReadUInt8(m_Position); }
    Qv::s16 ReadInt16() { return DataBuffer::ReadInt16(m_Position); }
    Qv::u16 ReadUInt16() { return DataBuffer::ReadUInt16(m_Position); }
    Qv::s32 ReadInt32() { return DataBuffer::ReadInt32(m_Position); }
    Qv::u32 ReadUInt32() { return DataBuffer::ReadUInt32(m_Position); }
    Qv::s64 ReadInt64() { return DataBuffer::ReadInt64(m_Position); }
    Qv::u64 ReadUInt64() { return DataBuffer::ReadUInt64(m_Position); }
    Qv::u16 ReadUInt16L() { return DataBuffer::ReadUInt16L(m_Position); }
    Qv::u32 ReadUInt32L() { return DataBuffer::ReadUInt32L(m_Position); }
    Qv::u64 ReadUInt64L() { return DataBuffer::ReadUInt64L(m_Position); }
    float ReadFloat32() { return DataBuffer::ReadFloat32(m_Position); }
    double ReadFloat64() { return DataBuffer::ReadFloat64(m_Position); }
    Qv::PureString ReadQvPureString() { return DataBuffer::ReadQvPureString(m_Position); }
    Qv::PureString ReadQvString1L() { return DataBuffer::ReadQvString1L(m_Position); }
    Qv::PureString ReadQvString2L() { return DataBuffer::ReadQvString2L(m_Position); }

    // --- Qv::OutputStream: bytes go in at the write position. seekSet,
    // seekCurrent and fill are the stream base's, so the stream interface
    // never moves the write position back.
    void close() override;
    Qv::s32 writeRaw(const void* data, Qv::s32 count) override;
    void writeSafe(const void* data, Qv::s32 count) override;
    Qv::s32 position() const override;

private:
    Qv::s32 m_Position;
};

// A window on a byte range of a shared buffer, which it keeps alive. The
// window refers to the shared buffer's storage as it was when the window was
// set: the shared buffer must not grow, shrink or be cleared meanwhile.
class SubBuffer {
public:
    SubBuffer();
    // The whole buffer (its current length); empty for null.
    explicit SubBuffer(const PPtr<DataBuffer>& buffer);
    SubBuffer(const SubBuffer& other);
    SubBuffer& operator=(const SubBuffer& other);
    ~SubBuffer();

    // The window [offset, offset + length) of the buffer, cut to its length;
    // empty for null.
    void Set(const PPtr<DataBuffer>& buffer, unsigned int offset, unsigned int length);

    // The window as a non-owning buffer.
    const DataBuffer& GetWindow() const { return m_Window; }
    DataBuffer& GetWindow() { return m_Window; }
    const PPtr<DataBuffer>& GetBuffer() const { return m_Buffer; }
    int GetOffset() const { return m_Offset; }
    int GetLength() const { return m_Window.m_Length; }

private:
    PPtr<DataBuffer> m_Buffer;
    DataBuffer m_Window;
    Qv::s32 m_Offset;
};

// A read position over a window.
class ReadBuffer {
public:
    ReadBuffer();
    // A window on bytes 0 to the buffer's length at this moment (empty for
    // null), position 0.
    explicit ReadBuffer(const PPtr<DataBuffer>& buffer);
    explicit ReadBuffer(const PPtr<WriteBuffer>& buffer);
    void Set(const PPtr<DataBuffer>& buffer);
    void Set(const PPtr<WriteBuffer>& buffer);
    // Over a non-owning buffer of the caller's bytes.
    static ReadBuffer Attach(const char* data, int size);

    int GetPosition() const { return m_Position; }
    // A negative position is taken as 0.
    void SetPosition(int position) { m_Position = position < 0 ? 0 : position; }
    int GetLength() const { return m_Buffer.GetLength(); }
    // Bytes from the position to the length (0 past the end).
    int GetRemaining() const;
    const char* GetData() const { return m_Buffer.GetWindow().GetData(); }
    SubBuffer& GetSubBuffer() { return m_Buffer; }
    const SubBuffer& GetSubBuffer() const { return m_Buffer; }

    int Read(int count, char* destination) { return Window().Read(m_Position, count, destination); }
    RCOReference<DataBuffer> Read(int count) { return Window().Read(m_Position, count); }
    Qv::s8 ReadInt8() { return Window().ReadInt8(m_Position); }
    Qv::u8 ReadUInt8() { return Window().ReadUInt8(m_Position); }
    Qv::s16 ReadInt16() { return Window().ReadInt16(m_Position); }
    Qv::u16 ReadUInt16() { return Window().ReadUInt16(m_Position); }
    Qv::s32 ReadInt32() { return Window().ReadInt32(m_Position); }
    Qv::u32 ReadUInt32() { return Window().ReadUInt32(m_Position); }
    Qv::s64 ReadInt64() { return Window().ReadInt64(m_Position); }
    Qv::u64 ReadUInt64() { return Window().ReadUInt64(m_Position); }
    Qv::u16 ReadUInt16L() { return Window().ReadUInt16L(m_Position); }
    Qv::u32 ReadUInt32L() { return Window().ReadUInt32L(m_Position); }
    Qv::u64 ReadUInt64L() { return Window().ReadUInt64L(m_Position); }
    float ReadFloat32() { return Window().ReadFloat32(m_Position); }
    double ReadFloat64() { return Window().ReadFloat64(m_Position); }
    Qv::PureString ReadQvPureString() { return Window().ReadQvPureString(m_Position); }
    Qv::PureString ReadQvString1L() { return Window().ReadQvString1L(m_Position); }
    Qv::PureString ReadQvString2L() { return Window().ReadQvString2L(m_Position); }

    // Appends the bytes from the position to the length to the write buffer
    // and moves the position to the length.
    void CopyAllTo(const PPtr<WriteBuffer>& writer);

    // --- protected buffers (defined with Key128Bit in ProtectedBuffer.h)

    // 1 when the checksum of bytes 32 to the window's length equals the 32
    // bytes at the position, else 0; the position stays.
    int CheckChecksum();
    // Decrypts the window in place and checks it; when valid, the position
    // stands at the payload and the window's length is the plain length.
    bool Decrypt(Key128Bit key);
    // The next count bytes as a new buffer, decrypted (DataBuffer::Decrypt).
    RCOReference<DataBuffer> ReadEncrypted(int count, Key128Bit key);

    // Reads a member out of an engine package held in count bytes of the
    // window from the position (-1: all of them). An empty member name takes
    // the package's first member. Null when the package or the member cannot
    // be read (a member whose size its bytes do not hold among them); memory
    // is taken as the member's bytes arrive. The position does not move.
    RCOReference<DataBuffer> UnQVP(const Qv::PureString& member, int count);

private:
    const DataBuffer& Window() const { return m_Buffer.GetWindow(); }

    Qv::s32 m_Position;
    SubBuffer m_Buffer;
};

} // namespace PlatformLib

#pragma once
// The table logic's reference-counted byte buffer and the forgiving cursor
// that writes and reads saved states in it.
//
// A field is written only when it fits in the remaining capacity and read
// only when it is there: nothing grows and nothing fails loudly. A writer
// that ran out of room is told by HasOverflowed(); a reader past the end gets
// zeros. Integers are little-endian unless the handler's byte order is
// swapped. Kept apart from the platform runtime's big-endian buffers.
#include "base/mutex.h"
#include "base/qvtypes.h"

namespace Qv {
class PureString;
class PureUcs2;
class String;
class Ucs2;
} // namespace Qv

// The base of the table logic's shared buffers: a count guarded by the
// object's own mutex; the last release deletes the object.
class ReferenceCountedObject {
public:
    ReferenceCountedObject() : m_RefCount(0) {}
    ReferenceCountedObject(const ReferenceCountedObject&) : m_RefCount(0) {}
    ReferenceCountedObject& operator=(const ReferenceCountedObject&) { return *this; }
    virtual ~ReferenceCountedObject();

    // Takes one reference; returns the new count.
    int AddRef();
    // Releases one reference and deletes the object when none is left;
    // returns the new count.
    int RemoveRef();
    int GetRefCount() const { return m_RefCount; }

private:
    Qv::Mutex m_RefMutex;
    Qv::s32 m_RefCount;
};

// A counted reference, null when empty.
template<class T>
class RCOReference {
public:
    RCOReference() : m_Ptr(nullptr) {}
    RCOReference(T* p) : m_Ptr(nullptr) { Set(p); }
    RCOReference(const RCOReference& other) : m_Ptr(nullptr) { Set(other.m_Ptr); }
    RCOReference(RCOReference&& other) noexcept : m_Ptr(other.m_Ptr) { other.m_Ptr = nullptr; }
    ~RCOReference() { Set(nullptr); }

    RCOReference& operator=(const RCOReference& other)
    {
        Set(other.m_Ptr);
        return *this;
    }
    RCOReference& operator=(RCOReference&& other) noexcept
    {
        if (this != &other) {
            T* old = m_Ptr;
            m_Ptr = other.m_Ptr;
            other.m_Ptr = nullptr;
            if (old)
                old->RemoveRef();
        }
        return *this;
    }
    RCOReference& operator=(T* p)
    {
        Set(p);
        return *this;
    }

    // Nothing when p is the held pointer; otherwise p gains its reference
    // before the old object loses its own.
    void Set(T* p)
    {
        if (p == m_Ptr)
            return;
        T* old = m_Ptr;
        m_Ptr = p;
        if (p)
            p->AddRef();
        if (old)
            old->RemoveRef();
    }

    T* Get() const { return m_Ptr; }
    operator T*() const { return m_Ptr; }
    T* operator->() const { return m_Ptr; }
    T& operator*() const { return *m_Ptr; }

private:
    T* m_Ptr;
};

// A fixed-capacity byte buffer. Its bytes start zeroed.
class DataBuffer : public ReferenceCountedObject {
public:
    explicit DataBuffer(unsigned capacity);
    ~DataBuffer() override;
    DataBuffer(const DataBuffer&) = delete;
    DataBuffer& operator=(const DataBuffer&) = delete;

    Qv::u8* GetData() { return m_Data; }
    const Qv::u8* GetData() const { return m_Data; }
    // The usable bytes: the capacity, or less once a writer cut it to what it wrote.
    unsigned GetSize() const { return m_Size; }
    // Cuts the usable size; never beyond the capacity.
    void SetSize(unsigned size) { m_Size = size < m_Capacity ? size : m_Capacity; }
    unsigned GetCapacity() const { return m_Capacity; }
    // Set by a writer when the buffer holds a complete stored state.
    bool IsFilled() const { return m_Filled; }
    void SetFilled(bool filled) { m_Filled = filled; }

private:
    Qv::u8* m_Data;
    unsigned m_Size;
    bool m_Filled;
    unsigned m_Capacity;
};

class DataBufferIOHandler {
public:
    enum { kByteOrderNative = 0, kByteOrderSwapped = 2 };
    enum { kMaxShortLength = 255 };

    // Takes its own reference; copies the buffer's data pointer and size.
    explicit DataBufferIOHandler(const RCOReference<DataBuffer>& buffer);

    // Fixed-width integers (8, 16, 32 and 64 bits, signed and unsigned). A
    // value that does not fit is dropped and the position stays; a read with
    // fewer bytes left gives 0 and the position stays.
    template<class T>
    void se_write(T value);
    template<class T>
    T se_read();

    // Raw bytes in native order (floats are written this way). A write that
    // does not fit is dropped; a read with fewer bytes left zero-fills the
    // destination, keeps the position and returns false.
    void WriteRaw(const void* bytes, unsigned n);
    bool ReadRaw(void* bytes, unsigned n);

    // One length byte, then the bytes. A text longer than 255 bytes is cut to
    // 255 at a UTF-8 character boundary, so length and data agree.
    void Write_str(const Qv::PureString& text);
    // The text of the stored length; bytes missing at the end of the buffer
    // read as zeros.
    Qv::String Read_str();
    // One length byte, then 16-bit units; cut to 255 units.
    void Write_ucs2(const Qv::PureUcs2& text);
    Qv::Ucs2 Read_ucs2();

    // A byte block with a length of type L (unsigned char: cut to 255 bytes;
    // unsigned int: 4-byte length).
    template<class L>
    void Write_ldata(const unsigned char* bytes, unsigned n);
    // bytes: a new array owned by the caller (array delete), null when the
    // length is 0 or nothing is left; count: the bytes actually copied. The
    // array has the stored length (missing bytes zeroed) for one-byte
    // lengths, and only the copied bytes for 4-byte lengths.
    template<class L>
    void Read_ldata(unsigned char*& bytes, unsigned& count);
    // The same into a caller's buffer of at least 255 bytes.
    template<class L>
    void Read_ldata_ToBuffer(unsigned char* destination, unsigned& count);

    // A new buffer of capacity n holding the next min(n, remaining) bytes at
    // its start (the rest zeroed).
    RCOReference<DataBuffer> Read(int n);

    // The offset of the next read or write. Callers may move it: a node
    // record leaves room for a field and writes it afterwards.
    unsigned GetPosition() const { return m_Position; }
    void SetPosition(unsigned position) { m_Position = position; }
    unsigned GetSize() const { return m_Size; }
    unsigned GetRemaining() const { return m_Position < m_Size ? m_Size - m_Position : 0; }
    Qv::u8* GetData() const { return m_Data; }
    const RCOReference<DataBuffer>& GetBuffer() const { return m_Buffer; }
    int GetByteOrder() const { return m_ByteOrder; }
    void SetByteOrder(int mode) { m_ByteOrder = mode; }

    // True once a write was dropped for lack of room: the written state is
    // incomplete.
    bool HasOverflowed() const { return m_Overflow; }
    // True once a read found fewer bytes than it wanted.
    bool HasReadPastEnd() const { return m_ReadPastEnd; }

private:
    bool Fits(unsigned n) const { return Qv::u64(m_Position) + n <= m_Size; }
    // Copies what is left of n bytes, zero-fills the rest, advances past the
    // copied bytes and returns their count.
    unsigned ReadAvailable(void* destination, unsigned n);
    unsigned ReadLengthByte();

    RCOReference<DataBuffer> m_Buffer;
    unsigned m_Size;
    Qv::u8* m_Data;
    unsigned m_Position;
    int m_ByteOrder;
    bool m_Overflow;
    bool m_ReadPastEnd;
};

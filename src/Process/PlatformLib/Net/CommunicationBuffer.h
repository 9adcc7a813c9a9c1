#pragma once
// Staging buffers of the network layers: bytes that arrived but cannot be
// processed yet (an incomplete frame, a pending TLS record). They come from a
// pool shared by every layer and channel, and a layer holds one only while it
// has bytes in it.
#include "CFrond/Common/Memory/ObjectPool.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

namespace PlatformLib {

class CommunicationBuffer : public ReferenceCountedObject, public PooledObject<CommunicationBuffer> {
public:
    // 128 KiB and 32: two of the largest frames fit.
    static constexpr int Capacity = 128 * 1024 + 32;

    CommunicationBuffer() : m_Fill(0) {}

    char* GetData() { return m_Data; }
    const char* GetData() const { return m_Data; }
    int GetFill() const { return m_Fill; }
    int GetFree() const { return Capacity - m_Fill; }

    // Appends min(len, free space) bytes, advances data and decreases len by
    // that count; returns it.
    int Copy(char*& data, int& len);
    // Appends min(len, free space) bytes; returns the count.
    int Write(const char* data, int len);
    // Removes min(n, fill) bytes from the front, moving the rest down;
    // returns the count.
    int Scroll(int n);

private:
    // The count first: it fills the counted base's tail, so that a pool
    // object is the area and 56 bytes.
    Qv::s32 m_Fill;
    char m_Data[Capacity];
};

// Bytes kept in arrival order in staging buffers, for a layer that is handed
// more bytes while it is still working on earlier ones.
class CommunicationQueue {
public:
    bool IsEmpty() const { return m_Buffers.isEmpty(); }
    // Keeps all len bytes.
    void Append(const char* data, int len);
    // The oldest buffer, taken out of the queue; null when empty.
    RCOReference<CommunicationBuffer> PopFront();
    void Clear();

private:
    Qv::DynamicArray<RCOReference<CommunicationBuffer>> m_Buffers;
};

} // namespace PlatformLib

#pragma once
// Small attached data (leaderboard rows' score data and extra data) copied
// into a buffer that keeps its bytes inline and comes from a pool of its own,
// so refreshing a leaderboard costs no heap allocation once the pool holds a
// refresh's worth. Longer data goes to an ordinary buffer.
#include "Process/PlatformLib/DataBuffer.h"

namespace PlatformLib {

class InlineDataBuffer : public DataBuffer, public PooledObject<InlineDataBuffer> {
public:
    using PooledObject<InlineDataBuffer>::operator new;
    using PooledObject<InlineDataBuffer>::operator delete;
    using PooledObject<InlineDataBuffer>::GetObjectPool;

    static constexpr int InlineCapacity = 64;

    // A copy of the bytes: inline up to 64 of them, else an ordinary buffer.
    // Null for a null pointer or a negative size.
    static RCOReference<DataBuffer> Copy(const char* data, int size);

private:
    InlineDataBuffer(const char* data, int size);

    // The storage of the bytes while they fit; writes that need more room
    // move them to owned storage as in every buffer.
    char m_Inline[InlineCapacity];
};

} // namespace PlatformLib

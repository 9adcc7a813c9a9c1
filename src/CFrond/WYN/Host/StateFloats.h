#pragma once
// The floats of the table's stored state and of its tweaks record: four bytes
// in native order, as the data buffers keep floats.
#include "CFrond/Common/DataBuffer.h"

namespace WYNHost {

inline void WriteFloat(DataBufferIOHandler& out, float value)
{
    out.WriteRaw(&value, sizeof value);
}

// 0 when fewer than four bytes are left.
inline float ReadFloat(DataBufferIOHandler& in)
{
    float value = 0.0f;
    in.ReadRaw(&value, sizeof value);
    return value;
}

} // namespace WYNHost

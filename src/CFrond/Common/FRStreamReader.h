#pragma once
// The little-endian reader of binary logic files; value providers that read
// their own binary forms take it too.
//
// Strings are one length byte and that many bytes (UCS-2 strings: that many
// 16-bit units); the length 255 means a null string and no data follows.
// A read that finds fewer bytes than it wants zero-fills what is missing and
// marks the reader failed, so a truncated file never yields undefined values.
#include "CFrond/Common/FRStr.h"
#include "base/qvtypes.h"

namespace Qv {
class InputStream;
} // namespace Qv

class FRStreamReader {
public:
    explicit FRStreamReader(Qv::InputStream& stream) : m_Stream(&stream), m_Failed(false) {}

    // count raw bytes, from the stream's window when it holds them; false
    // (and the rest zeroed) when fewer came.
    bool ReadLE(void* destination, int count);

    // sizeof(T) raw bytes as a T (unsigned char, signed char, bool, float,
    // and the fixed-width integers).
    template<class T>
    T Read()
    {
        T value{};
        ReadLE(&value, static_cast<int>(sizeof(T)));
        return value;
    }

    // A string copied into a pooled buffer; the null string gives the empty
    // string, a string cut by the end of the data the bytes that came.
    FRStr ReadStr();
    // The same for a UCS-2 string.
    FRUcs2 ReadUcs2();

    // True once a read came short.
    bool HasFailed() const { return m_Failed; }
    Qv::InputStream& GetStream() { return *m_Stream; }

private:
    Qv::InputStream* m_Stream;
    bool m_Failed;
};

// Any non-zero byte is true.
template<>
inline bool FRStreamReader::Read<bool>()
{
    unsigned char byte = 0;
    ReadLE(&byte, 1);
    return byte != 0;
}

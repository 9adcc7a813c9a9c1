#pragma once
// The MD5 digest (RFC 1321). Used for content fingerprints where the format
// asks for MD5; it is no protection against deliberate changes.
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

class MD5 {
public:
    MD5();

    // Computes the digest of the whole byte range (a count of 0 or less is
    // the empty range).
    void CalcDigest(const char* data, int count);

    // The 16 digest bytes.
    const Qv::u8* GetDigest() const { return m_Digest; }

    // Bytes 0-7 plus bytes 8-15, each read as a little-endian 64-bit number
    // (wrapping).
    operator unsigned long long() const;
    // 32 upper-case hexadecimal digits, high digit of each byte first.
    operator Qv::String() const;

private:
    void Reset();
    // Folds one 64-byte block into the state.
    void Transform(const Qv::u8 block[64]);
    // Stores the state words little-endian into the digest.
    void Encode();

    Qv::u32 m_State[4];
    Qv::u8 m_Digest[16];
};

} // namespace PlatformLib

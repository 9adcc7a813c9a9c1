#pragma once
// The runtime's SHA-256 checksum: the value is the digest's eight words, and
// its 32-byte stored form is those words in order, each little-endian (the
// standard digest bytes with every group of four reversed). Protected
// buffers and hashed files store it; records use its XOR fold.
#include "base/qvtypes.h"
#include "base/sha256.h"

namespace PlatformLib {

class ReadBuffer;

class Hash {
public:
    enum { kSize = 32 };

    // A fresh digest, value zero, not read.
    Hash();

    // Adds bytes and refreshes the value (the digest of everything added so
    // far). Does nothing on a hash that was read.
    void Add(const char* data, int count);
    // Starts afresh, marks the hash read and takes the value from the next
    // 32 bytes of the reader (bytes it does not have read as zero).
    void Read(ReadBuffer& reader);
    // A fresh digest, value zero, not read.
    void Reset();

    // -1, 0 or 1: the words compared as unsigned numbers from the first on.
    static int Compare(const Hash& a, const Hash& b);
    // The XOR of the eight words.
    Qv::u32 GetAsU32() const;

    const Qv::u32* GetValue() const { return m_Value; }
    bool IsRead() const { return m_IsRead; }
    // The 32-byte stored form.
    void GetBytes(char bytes[kSize]) const;

private:
    bool m_IsRead;
    Qv::u32 m_Value[8];
    Qv::Sha256 m_Digest;
};

} // namespace PlatformLib

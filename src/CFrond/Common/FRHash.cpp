/*
 * Accumulates bytes in a SHA-256 state and turns them into a digest only when someone asks for it.
 * Add marks the digest stale, and the accessors, comparison and Write all reach it through
 * Refresh. Read instead loads a finished digest and locks the object against further additions.
 */
#include "CFrond/Common/FRHash.h"

#include <cstring>

#include "CFrond/Common/DataBuffer.h"

FRHash::FRHash() : m_ReadOnly(false), m_Stale(false)
{
    std::memset(m_Digest, 0, sizeof m_Digest);
}

void FRHash::Add(const char* data, int length)
{
    // Empty input does not mark the digest stale, so it stays all zero rather than becoming the
    // SHA-256 of an empty message.
    if (m_ReadOnly || !data || length <= 0)
        return;
    m_Sha.add(data, length);
    m_Stale = true;
}

void FRHash::Refresh() const
{
    if (!m_Stale)
        return;
    Qv::u32 words[kDigestWords];
    m_Sha.getValue(words);
    for (int i = 0; i < kDigestWords; ++i) {
        // A word 0x11223344 is stored as 44 33 22 11; GetWord puts it together again in the same
        // order.
        m_Digest[4 * i + 0] = static_cast<Qv::u8>(words[i]);
        m_Digest[4 * i + 1] = static_cast<Qv::u8>(words[i] >> 8);
        m_Digest[4 * i + 2] = static_cast<Qv::u8>(words[i] >> 16);
        m_Digest[4 * i + 3] = static_cast<Qv::u8>(words[i] >> 24);
    }
    m_Stale = false;
}

void FRHash::Read(DataBufferIOHandler& handler)
{
    m_ReadOnly = true;
    // Without this, bytes added earlier would make the next Refresh overwrite the digest read
    // here.
    m_Stale = false;
    std::memset(m_Digest, 0, sizeof m_Digest);
    const unsigned remaining = handler.GetRemaining();
    const unsigned n = remaining < unsigned(kDigestBytes) ? remaining : unsigned(kDigestBytes);
    if (n > 0)
        handler.ReadRaw(m_Digest, n);
}

void FRHash::Write(DataBufferIOHandler& handler) const
{
    Refresh();
    handler.WriteRaw(m_Digest, kDigestBytes);
}

const Qv::u8* FRHash::GetDigest() const
{
    Refresh();
    return m_Digest;
}

Qv::u32 FRHash::GetWord(int i) const
{
    const Qv::u8* d = GetDigest() + 4 * i;
    return Qv::u32(d[0]) | (Qv::u32(d[1]) << 8) | (Qv::u32(d[2]) << 16) | (Qv::u32(d[3]) << 24);
}

int FRHash::Compare(const FRHash& a, const FRHash& b)
{
    // Comparing words differs from comparing bytes: 01 00 00 00 is 1 and sorts before 00 01 00 00,
    // which is 256.
    for (int i = 0; i < kDigestWords; ++i) {
        const Qv::u32 wa = a.GetWord(i);
        const Qv::u32 wb = b.GetWord(i);
        if (wa != wb)
            return wa > wb ? 1 : -1;
    }
    return 0;
}

int FRHash::AsInt() const
{
    // At most 32 * 255 = 8160, so the sum cannot overflow; different digests can share a sum.
    const Qv::u8* d = GetDigest();
    int sum = 0;
    for (int i = 0; i < kDigestBytes; ++i)
        sum += d[i];
    return sum;
}

/*
 * Keeps eight words that are either a running SHA-256, refreshed on every Add, or a stored value
 * loaded by Read, which shuts Add out until Reset.
 */
#include "Process/PlatformLib/Hash.h"

#include <cstring>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Utils.h"

namespace PlatformLib {

Hash::Hash() : m_IsRead(false)
{
    std::memset(m_Value, 0, sizeof(m_Value));
}

void Hash::Reset()
{
    m_IsRead = false;
    std::memset(m_Value, 0, sizeof(m_Value));
    m_Digest = Qv::Sha256();
}

void Hash::Add(const char* data, int count)
{
    if (m_IsRead)
        return;
    if (data && count > 0)
        m_Digest.add(data, count);
    // Runs even when no bytes came in, so an empty Add turns the zero value into the digest of no
    // bytes.
    m_Digest.getValue(m_Value);
}

void Hash::Read(ReadBuffer& reader)
{
    Reset();
    m_IsRead = true;
    char bytes[kSize] = {};
    reader.Read(kSize, bytes);
    for (int i = 0; i < 8; ++i) {
        Qv::u32 word;
        // Stored bytes 01 02 03 04 become the word 0x04030201 on any host.
        std::memcpy(&word, bytes + 4 * i, 4);
        m_Value[i] = FromLEUI32(word);
    }
}

int Hash::Compare(const Hash& a, const Hash& b)
{
    for (int i = 0; i < 8; ++i) {
        if (a.m_Value[i] != b.m_Value[i])
            return a.m_Value[i] > b.m_Value[i] ? 1 : -1;
    }
    return 0;
}

Qv::u32 Hash::GetAsU32() const
{
    Qv::u32 folded = 0;
    // Equal words cancel out, so different values can share a fold.
    for (int i = 0; i < 8; ++i)
        folded ^= m_Value[i];
    return folded;
}

void Hash::GetBytes(char bytes[kSize]) const
{
    for (int i = 0; i < 8; ++i) {
        const Qv::u32 word = ToLEUI32(m_Value[i]);
        std::memcpy(bytes + 4 * i, &word, 4);
    }
}

} // namespace PlatformLib

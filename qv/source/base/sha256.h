#pragma once
// SHA-256 (FIPS 180-4). Digests are given as eight words, word i being digest
// bytes 4i..4i+3 read as a big-endian number.
#include "base/qvtypes.h"

namespace Qv {

class Sha256 {
public:
    Sha256();

    void add_u8(u8 byte);
    void add(const void* data, s32 length);
    // The digest of every byte added so far; more bytes may follow.
    void getValue(u32 digest[8]) const;

private:
    void addBlock(const u8* block);
    void compressBuffer();

    u32 m_state[8];
    u32 m_block[16]; // the partial block, filled most significant byte first
    s32 m_blockBytes; // 0..63
    u64 m_bitLength;
};

// The digest of one block of memory.
void sha256(u32 digest[8], const void* data, s32 length);

} // namespace Qv

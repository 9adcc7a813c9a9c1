/*
 * Computes SHA-256 incrementally. Input bytes collect in a 64-byte buffer of big-endian words, and
 * each full block is folded into the eight-word state by compress(); whole blocks that arrive
 * while the buffer is empty skip it and are read straight from the caller's memory. The bit length
 * is counted along the way because the final padding needs it. That padding is done on copies, so
 * taking a digest leaves the running hash untouched.
 */
#include "base/sha256.h"

#include <cstring>

#include "base/bitrotate.h"

namespace Qv {

namespace {

constexpr u32 kSha256RoundConstants[64] = {
    0x428a2f98u, 0x71374491u, 0xb5c0fbcfu, 0xe9b5dba5u, 0x3956c25bu, 0x59f111f1u, 0x923f82a4u, 0xab1c5ed5u,
    0xd807aa98u, 0x12835b01u, 0x243185beu, 0x550c7dc3u, 0x72be5d74u, 0x80deb1feu, 0x9bdc06a7u, 0xc19bf174u,
    0xe49b69c1u, 0xefbe4786u, 0x0fc19dc6u, 0x240ca1ccu, 0x2de92c6fu, 0x4a7484aau, 0x5cb0a9dcu, 0x76f988dau,
    0x983e5152u, 0xa831c66du, 0xb00327c8u, 0xbf597fc7u, 0xc6e00bf3u, 0xd5a79147u, 0x06ca6351u, 0x14292967u,
    0x27b70a85u, 0x2e1b2138u, 0x4d2c6dfcu, 0x53380d13u, 0x650a7354u, 0x766a0abbu, 0x81c2c92eu, 0x92722c85u,
    0xa2bfe8a1u, 0xa81a664bu, 0xc24b8b70u, 0xc76c51a3u, 0xd192e819u, 0xd6990624u, 0xf40e3585u, 0x106aa070u,
    0x19a4c116u, 0x1e376c08u, 0x2748774cu, 0x34b0bcb5u, 0x391c0cb3u, 0x4ed8aa4au, 0x5b9cca4fu, 0x682e6ff3u,
    0x748f82eeu, 0x78a5636fu, 0x84c87814u, 0x8cc70208u, 0x90befffau, 0xa4506cebu, 0xbef9a3f7u, 0xc67178f2u,
};

constexpr u32 kInitialState[8] = {
    0x6a09e667u, 0xbb67ae85u, 0x3c6ef372u, 0xa54ff53au, 0x510e527fu, 0x9b05688cu, 0x1f83d9abu, 0x5be0cd19u,
};

void compress(u32 state[8], const u32 block[16])
{
    u32 w[64];
    for (int i = 0; i < 16; ++i) {
        w[i] = block[i];
    }
    // The 16 message words are stretched to 64, each new word mixing four earlier ones, so one
    // input bit reaches many rounds.
    for (int i = 16; i < 64; ++i) {
        u32 s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        u32 s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    u32 a = state[0], b = state[1], c = state[2], d = state[3];
    u32 e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        u32 s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
        u32 ch = (e & f) ^ (~e & g);
        u32 t1 = h + s1 + ch + kSha256RoundConstants[i] + w[i];
        u32 s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
        u32 maj = (a & b) ^ (a & c) ^ (b & c);
        u32 t2 = s0 + maj;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The block's result is added to the previous state instead of replacing it, which chains the
    // blocks and keeps the step from being run backwards.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

// Stores a byte at position 0..63 of the block, highest byte of a word first: position 5 goes to
// word 1, shifted by 16. The first byte of a word clears what an earlier block left there, so
// positions must be filled in ascending order.
inline void putByte(u32 block[16], s32 position, u8 byte)
{
    u32& word = block[position >> 2];
    int shift = 24 - 8 * (position & 3);
    if ((position & 3) == 0) {
        word = 0;
    }
    word |= u32(byte) << shift;
}

} // namespace

Sha256::Sha256() : m_block{}, m_blockBytes(0), m_bitLength(0)
{
    std::memcpy(m_state, kInitialState, sizeof m_state);
}

void Sha256::compressBuffer()
{
    compress(m_state, m_block);
    m_blockBytes = 0;
}

void Sha256::add_u8(u8 byte)
{
    putByte(m_block, m_blockBytes, byte);
    m_bitLength += 8;
    if (++m_blockBytes == 64) {
        compressBuffer();
    }
}

void Sha256::addBlock(const u8* p)
{
    u32 w[16];
    for (int i = 0; i < 16; ++i) {
        w[i] = (u32(p[4 * i]) << 24) | (u32(p[4 * i + 1]) << 16) | (u32(p[4 * i + 2]) << 8) | u32(p[4 * i + 3]);
    }
    compress(m_state, w);
}

// Null data or a length of zero or less adds nothing. Splitting the input over several calls gives
// the same digest as one call.
void Sha256::add(const void* data, s32 length)
{
    if (data == nullptr || length <= 0) {
        return;
    }
    const u8* p = static_cast<const u8*>(data);
    s32 n = length;
    m_bitLength += u64(n) * 8;
    // Tops up a partial block first; once it is compressed the count is 0 and the loop ends.
    while (n > 0 && m_blockBytes != 0) {
        putByte(m_block, m_blockBytes, *p++);
        --n;
        if (++m_blockBytes == 64) {
            compressBuffer();
        }
    }
    // Whole blocks straight from the data.
    while (n >= 64) {
        addBlock(p);
        p += 64;
        n -= 64;
    }
    // Fewer than 64 bytes remain and the buffer is empty if there are any, so this tail cannot
    // fill a block.
    while (n > 0) {
        putByte(m_block, m_blockBytes++, *p++);
        --n;
    }
}

void Sha256::getValue(u32 digest[8]) const
{
    u32 state[8];
    u32 block[16];
    std::memcpy(state, m_state, sizeof state);
    std::memcpy(block, m_block, sizeof block);
    s32 count = m_blockBytes;

    putByte(block, count++, 0x80);
    // The length needs the last 8 bytes. With 55 buffered bytes the marker brings the count to 56
    // and one block suffices; with 56 the count is 57, so this block is zero-filled and a second
    // one carries the length.
    if (count > 56) {
        while (count < 64) {
            putByte(block, count++, 0);
        }
        compress(state, block);
        count = 0;
    }
    while (count < 56) {
        putByte(block, count++, 0);
    }
    // Direct assignment also overwrites old contents of these two words, which the zero fill never
    // reaches.
    block[14] = u32(m_bitLength >> 32);
    block[15] = u32(m_bitLength);
    compress(state, block);
    std::memcpy(digest, state, sizeof state);
}

void sha256(u32 digest[8], const void* data, s32 length)
{
    Sha256 hash;
    hash.add(data, length);
    hash.getValue(digest);
}

} // namespace Qv

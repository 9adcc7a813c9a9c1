#pragma once
// Block decoders of compressed package members, over plain byte buffers.
//
// Compressed data comes from files and downloads, so every decoder checks what
// it reads: a code missing from its table, a code-length run past its
// alphabet, a match reaching before the start of the block or the window, an
// item that would write past the block, or more bits than the block holds all
// make the decoder return false without touching memory outside the given
// buffers. The decompressing stream reports false as a system error.
#include "base/qvtypes.h"

namespace Qv {

// Bits of a memory block, most significant bit first. The 32-bit bit buffer
// is refilled 16 bits at a time from the next two bytes, the first byte being
// the more significant. Past the end it is filled with zeros, and overrun()
// tells whether any of those were consumed.
class InputBitStream_Memory {
public:
    InputBitStream_Memory() = default;
    InputBitStream_Memory(const u8* data, s32 length) { set(data, length); }

    void set(const u8* data, s32 length)
    {
        m_read = data;
        m_end = data + (length > 0 ? length : 0);
        m_bits = 0;
        m_count = 0;
        m_padBits = 0;
    }

    // The next n bits (n from 0 to 16), not consumed.
    u32 peek(s32 n)
    {
        if (m_count < 16)
            refill();
        return n == 0 ? 0 : (m_bits >> (32 - n));
    }
    void consume(s32 n)
    {
        m_bits <<= n;
        m_count -= n;
    }
    u32 read(s32 n)
    {
        const u32 v = peek(n);
        consume(n);
        return v;
    }
    // True once a bit beyond the end of the data has been consumed.
    bool overrun() const { return m_count < m_padBits; }

private:
    void refill()
    {
        u32 v;
        if (m_end - m_read >= 2) {
            v = (u32(m_read[0]) << 8) | m_read[1];
            m_read += 2;
        } else if (m_read < m_end) {
            v = u32(m_read[0]) << 8;
            m_read += 1;
            m_padBits += 8;
        } else {
            v = 0;
            m_padBits += 16;
        }
        m_bits |= v << (16 - m_count);
        m_count += 16;
    }

    const u8* m_read = nullptr;
    const u8* m_end = nullptr;
    u32 m_bits = 0;     // valid bits at the most significant end
    s32 m_count = 0;    // number of valid bits
    s32 m_padBits = 0;  // zero bits fed in beyond the end (never shrinks, so overrun() stays true)
};

// An entry of the tag-2 decoding table: the symbol in the upper 12 bits, the
// code length in the lower 4 bits (0: no code).
using HuffmanDecoderEntryT1 = u16;

// Decoder of the Huffman codes of tag-2 blocks: codes are assigned from the
// longest length down (the longest codes are numerically smallest); a table of
// 2^n entries, n the longest length, each holding the symbol in its upper 12
// bits and the code length in its lower 4 bits (length 0: no code).
class HuffmanDecoder {
public:
    static constexpr s32 kMaxBits = 15;
    static constexpr s32 kMaxSymbols = 4096;

    HuffmanDecoder();
    ~HuffmanDecoder();
    HuffmanDecoder(const HuffmanDecoder&) = delete;
    HuffmanDecoder& operator=(const HuffmanDecoder&) = delete;

    // Builds the table from one code length (0 to 15) per symbol. n is the
    // table's bit count, 0 for the longest length. False for more than
    // kMaxSymbols symbols, a length above 15 or n, or lengths that do not form
    // a code.
    bool buildFromLengths(const u8* lengths, s32 count, s32 n = 0);

    // The next symbol, or -1 when the bits form no code.
    s32 decode(InputBitStream_Memory& bits) const
    {
        const HuffmanDecoderEntryT1 e = m_table[bits.peek(m_bits)];
        const s32 len = e & 15;
        if (len == 0)
            return -1;
        bits.consume(len);
        return e >> 4;
    }

    s32 getBits() const { return m_bits; }

private:
    HuffmanDecoderEntryT1* m_table; // 2^kMaxBits entries
    s32 m_bits = 0;
};

// Reads one code table of the tag-2 format into the decoder: a 16-bit symbol
// count, 19 three-bit lengths of the code-length alphabet, then the count
// lengths coded with it. False on malformed data.
bool read_m1(InputBitStream_Memory& bits, HuffmanDecoder& decoder);

// Decoder of the canonical Huffman codes of tag-3/4 blocks: codes of up to 10
// bits resolve with one look-up in the first-level table; longer ones walk the
// tree nodes of the second level.
class HuffmanDecoderr16 {
public:
    static constexpr s32 kMaxSymbols = 512;
    static constexpr s32 kFirstBits = 10;
    static constexpr s32 kMaxBits = 15;
    static constexpr s16 kEmpty = 0x7FFF;
    static constexpr s32 kMaxNodes = kMaxSymbols * (kMaxBits - kFirstBits);

    s32 m_count = 0;
    u8 m_lengths[kMaxSymbols];
    s16 m_first[1 << kFirstBits]; // symbol, -(node + 1), or kEmpty
    s16 m_nodes[kMaxNodes][2];    // children: symbol, -(node + 1), or kEmpty
    s32 m_nodeCount = 0;

    // Builds both levels from m_count and m_lengths. False for lengths above
    // 15 or lengths that oversubscribe the code space.
    bool build();
};

// Tags 3 and 4 (and the core of mode 2): decodes one self-contained block of
// compressed bytes into exactly length bytes.
bool qvzDecompressT1(const u8* data, s32 dataLength, u8* output, s32 length);

// Tags 13 and 14 (mode 4): decodes one self-contained block into exactly
// length bytes.
bool qvzDecompressT2(const u8* data, s32 dataLength, u8* output, s32 length);

// History window of modes 1 and 3. The size is a power of two; position counts
// every byte written since the member started, so a match may reach back at
// most min(position, size) bytes.
struct QvzWindow {
    u8* data = nullptr;
    u32 mask = 0;
    u64 position = 0;
};

// Appends bytes to the window (only the last window-size bytes matter).
void qvzWindowWrite(QvzWindow& window, const u8* data, s32 length);

// Tag 1: LZSS over the 4 KiB window; writes exactly length bytes to output,
// then to the window.
bool qvzDecodeLzss(const u8* data, s32 dataLength, u8* output, s32 length, QvzWindow& window);

// Tag 2: two code tables, then literals and matches over the 32 KiB window;
// writes exactly length bytes to output, then to the window. The two decoders
// are work space.
bool qvzDecodeHuffLz(InputBitStream_Memory& bits, u8* output, s32 length, QvzWindow& window,
                     HuffmanDecoder& literals, HuffmanDecoder& distances);

} // namespace Qv

/*
 * Decompresses blocks of several formats built from literals and back-references. Two of the
 * decoders work against a history window that spans blocks: they read older bytes from it while
 * decoding and append the block to it after success, so blocks have to be decoded in stream order.
 * The other two refer back just into their own output. The Huffman-coded formats first rebuild
 * their tables from code lengths carried in the data. Failure is reported as false, and part of
 * the output may have been written by then.
 */
#include "base/qvzdecoder.h"

#include <cstring>

#include "base/qvzformat.h"

namespace Qv {

namespace {

// Copies a match whose source lies in the output (overlap allowed: bytes are
// taken as they are produced).
inline void copyMatch(u8* output, s32 out, u32 dist, s32 len)
{
    u8* dst = output + out;
    const u8* src = dst - dist;
    // With dist at least len the two ranges are disjoint and memcpy is allowed. Otherwise the
    // forward byte loop is essential, as it rereads what it has just written: after "ab", dist 2
    // and len 5 produce "ababa".
    if (dist >= u32(len)) {
        std::memcpy(dst, src, size_t(len));
    } else {
        for (s32 k = 0; k < len; ++k)
            dst[k] = src[k];
    }
}

// Copies a match of a windowed block: bytes from before the block come from
// the history window (which still holds the state at the block's start), the
// rest from the block's own output. The caller has checked the distance.
inline void copyWindowMatch(u8* output, s32 out, u32 dist, s32 len, const QvzWindow& w)
{
    if (dist <= u32(out)) {
        copyMatch(output, out, dist, len);
        return;
    }
    // The part of the match that lies before the block. For out 10, dist 14 and len 6, this is 4
    // bytes from the window; the other 2 come from the start of the output, where out + 4 - 14 is
    // 0.
    const s32 fromWindow = s32(dist) - out < len ? s32(dist) - out : len;
    // position counts the bytes written before this block, so position + out - dist is the
    // absolute stream position of the source, and the mask turns it into a window index. This
    // needs a window size that is a power of two.
    const u32 at = u32(w.position + u64(out) - dist) & w.mask;
    if (at + u32(fromWindow) <= w.mask + 1) {
        std::memcpy(output + out, w.data + at, size_t(fromWindow));
    } else {
        for (s32 k = 0; k < fromWindow; ++k)
            output[out + k] = w.data[(at + u32(k)) & w.mask];
    }
    if (len > fromWindow)
        copyMatch(output, out + fromWindow, dist, len - fromWindow);
}

} // namespace

void qvzWindowWrite(QvzWindow& w, const u8* data, s32 length)
{
    const u32 size = w.mask + 1;
    if (u32(length) > size) {
        // Data longer than the window would overwrite itself, so just its last size bytes are
        // stored. The skipped bytes still count in position: with size 8 and length 11, position
        // first moves on by 3, which keeps later indices in step with the stream.
        w.position += u64(length) - size;
        data += length - s32(size);
        length = s32(size);
    }
    const u32 at = u32(w.position) & w.mask;
    // The copy is split at the window's end. With size 8, at 6 and length 5, two bytes go to the
    // end and three to the start; without a wrap the second copy has length 0.
    const u32 first = size - at < u32(length) ? size - at : u32(length);
    std::memcpy(w.data + at, data, first);
    std::memcpy(w.data, data + first, size_t(u32(length) - first));
    w.position += u64(length);
}

// ---------------------------------------------------------------------------
// Tag 2 tables
// ---------------------------------------------------------------------------

HuffmanDecoder::HuffmanDecoder() : m_table(new HuffmanDecoderEntryT1[1u << kMaxBits])
{
    m_table[0] = 0;
}

HuffmanDecoder::~HuffmanDecoder()
{
    delete[] m_table;
}

bool HuffmanDecoder::buildFromLengths(const u8* lengths, s32 count, s32 n)
{
    // Until the checks have passed, the decoder stands at a zero-bit table whose one entry holds
    // no code, so an early refusal does not leave the previous block's codes in use.
    m_bits = 0;
    m_table[0] = 0;
    if (count < 0 || count > kMaxSymbols)
        return false;
    s32 lengthCount[kMaxBits + 1] = {};
    s32 longest = 0;
    for (s32 i = 0; i < count; ++i) {
        const s32 len = lengths[i];
        if (len > kMaxBits)
            return false;
        ++lengthCount[len];
        if (len > longest)
            longest = len;
    }
    // n is the number of index bits; 0 picks the longest length in use. A larger n gives a wider
    // table with more repeated entries, a smaller one could not index the longest codes and is
    // refused.
    if (n == 0)
        n = longest;
    if (n < longest || n > kMaxBits)
        return false;
    const u32 size = 1u << n;
    std::memset(m_table, 0, size * sizeof(HuffmanDecoderEntryT1));
    m_bits = n;
    if (longest == 0)
        return true; // no codes: every decode fails

    // The next code of the longest length is 0; each shorter length starts
    // where the codes of the next longer length end, halved.
    u32 next[kMaxBits + 2] = {};
    next[longest] = 0;
    // Codes are numbered from the longest length upwards, the reverse of HuffmanDecoderr16::build.
    // Lengths 1, 2, 2 give next[2] = 0 and next[1] = (0 + 2) / 2 = 1, so the symbols get the codes
    // 1, 00 and 01.
    for (s32 len = longest - 1; len >= 1; --len)
        next[len] = (next[len + 1] + u32(lengthCount[len + 1])) / 2;

    for (s32 i = 0; i < count; ++i) {
        const s32 len = lengths[i];
        if (len == 0)
            continue;
        const u32 code = next[len]++;
        if (code >= (1u << len))
            return false; // oversubscribed
        // A code shorter than n fills the entries for every value of the bits after it. With n =
        // 4, code 01 of length 2 gives first 4 and span 4, so entries 4 to 7.
        const u32 first = code << (n - len);
        const u32 span = 1u << (n - len);
        // The symbol sits above a 4-bit length. The length is at least 1 here, so a real entry is
        // never 0 and 0 can mark a missing code.
        const HuffmanDecoderEntryT1 entry = HuffmanDecoderEntryT1((u32(i) << 4) | u32(len));
        for (u32 k = 0; k < span; ++k)
            m_table[first + k] = entry;
    }
    return true;
}

namespace {

// Decodes count code lengths with a code-length decoder of the tag-2 format:
// 16 repeats the previous length (0 at the start) 3 + 2 bits times, 17 gives
// 3 + 3 bits zeros, 18 gives 11 + 7 bits zeros.
bool readHuffLzLengths(InputBitStream_Memory& bits, const HuffmanDecoder& codeLengths, u8* out, s32 count)
{
    s32 i = 0;
    u8 previous = 0;
    while (i < count) {
        const s32 sym = codeLengths.decode(bits);
        if (sym < 0)
            return false;
        s32 run;
        u8 value;
        if (sym < 16) {
            out[i++] = u8(sym);
            previous = u8(sym);
            continue;
        } else if (sym == 16) {
            run = 3 + s32(bits.read(2));
            value = previous;
        } else if (sym == 17) {
            run = 3 + s32(bits.read(3));
            value = 0;
        } else if (sym == 18) {
            run = 11 + s32(bits.read(7));
            value = 0;
        } else {
            return false;
        }
        // A run has to end inside the list; cutting it short would hide damaged data, and writing
        // it whole would pass the end of out.
        if (run > count - i)
            return false;
        std::memset(out + i, value, size_t(run));
        i += run;
        // A zero run also becomes the previous length, so a 16 after a 17 or 18 repeats zeros.
        // readLzhLengths differs here.
        previous = value;
    }
    // Each pass of the loop adds at least one length or fails, so it ends even on truncated input
    // and one check at the end is enough.
    return !bits.overrun();
}

} // namespace

// Reads one table description: a 16-bit symbol count, the 3-bit lengths of the code-length code,
// then the symbol lengths coded with it. The decoder serves twice, first for the code-length code
// and then for the final one.
bool read_m1(InputBitStream_Memory& bits, HuffmanDecoder& decoder)
{
    const s32 count = s32(bits.read(16));
    if (count > HuffmanDecoder::kMaxSymbols)
        return false;
    u8 clLengths[kQvzCodeLengthSymbols];
    for (s32 i = 0; i < kQvzCodeLengthSymbols; ++i)
        clLengths[i] = u8(bits.read(3));
    // The code-length alphabet is decoded with the same kind of table; its
    // lengths are at most 7, so the table is small.
    if (!decoder.buildFromLengths(clLengths, kQvzCodeLengthSymbols))
        return false;
    // The lengths are collected here first because the decoder is still needed to read them; the
    // last build then replaces its table.
    u8 lengths[HuffmanDecoder::kMaxSymbols];
    if (!readHuffLzLengths(bits, decoder, lengths, count))
        return false;
    return decoder.buildFromLengths(lengths, count);
}

bool qvzDecodeHuffLz(InputBitStream_Memory& bits, u8* output, s32 length, QvzWindow& window,
                     HuffmanDecoder& literals, HuffmanDecoder& distances)
{
    if (!read_m1(bits, literals) || !read_m1(bits, distances))
        return false;
    // Matches may reach back this far: into earlier blocks through the window.
    const u64 reach = window.position < u64(window.mask) + 1 ? window.position : u64(window.mask) + 1;
    s32 out = 0;
    while (out < length) {
        const s32 sym = literals.decode(bits);
        if (sym < 0)
            break;
        if (sym < kQvzHuffLzFirstLengthSymbol) {
            output[out++] = u8(sym);
            continue;
        }
        s32 len;
        u32 dist;
        // Symbols from the first length symbol up to the first short symbol carry a length and are
        // followed by a distance code. Later symbols are complete two-byte matches that hold their
        // distance: the first short symbol means distance 1, the next one 2.
        if (sym < kQvzHuffLzFirstShortSymbol) {
            const s32 li = sym - kQvzHuffLzFirstLengthSymbol;
            len = kQvzHuffLzLengthBase[li] + s32(bits.read(kQvzHuffLzLengthExtra[li]));
            const s32 ds = distances.decode(bits);
            if (ds < 0 || ds >= kQvzHuffLzDistanceSymbols)
                break;
            dist = kQvzHuffLzDistanceBase[ds] + bits.read(kQvzHuffLzDistanceExtra[ds]);
        } else {
            len = 2;
            dist = u32(sym - (kQvzHuffLzFirstShortSymbol - 1));
        }
        // The distance may not go back past the first byte known, nor exceed the window size even
        // when a long block has produced more than that. The sum is taken in 64 bits so that it
        // cannot wrap. The length has to fit the rest of the block.
        if (u64(dist) > reach + u64(out) || dist > window.mask + 1 || len > length - out)
            break;
        copyWindowMatch(output, out, dist, len, window);
        out += len;
    }
    // Broken-off decoding arrives here with out below length. The window is written after this
    // check, so a failed block leaves the history as it was.
    if (out != length || bits.overrun())
        return false;
    qvzWindowWrite(window, output, length);
    return true;
}

// ---------------------------------------------------------------------------
// Tag 1
// ---------------------------------------------------------------------------

bool qvzDecodeLzss(const u8* data, s32 dataLength, u8* output, s32 length, QvzWindow& window)
{
    const u8* in = data;
    const u8* const end = data + (dataLength > 0 ? dataLength : 0);
    const u64 reach = window.position < u64(window.mask) + 1 ? window.position : u64(window.mask) + 1;
    s32 out = 0;
    bool ok = true;

    // Distances (1 to 4096) reach into earlier blocks through the window.
    auto match = [&](u32 a, u32 b) -> s32 {
        // The low four bits of a give the length, 3 to 18; its high four bits are the low part of
        // the distance. For a = 0x21 and b = 0x03, len is 1 + 3 = 4 and dist is (0x30 | 2) + 1 =
        // 51.
        const s32 len = s32(a & 0x0F) + 3;
        const u32 dist = ((b << 4) | (a >> 4)) + 1;
        if (u64(dist) > reach + u64(out))
            return -1;
        copyWindowMatch(output, out, dist, len, window);
        return len;
    };

    // Whole groups of eight items while they cannot pass the end of the
    // output (8 x 18 bytes) or of the input (a flag byte and 8 x 2 bytes).
    while (length - out > 144 && end - in >= 17) {
        u32 flags = *in++;
        for (s32 i = 0; i < 8; ++i, flags >>= 1) {
            if (flags & 1) {
                const s32 len = match(in[0], in[1]);
                in += 2;
                if (len < 0) {
                    ok = false;
                    break;
                }
                out += len;
            } else {
                output[out++] = *in++;
            }
        }
        if (!ok)
            break;
    }

    // Item by item, still eight items to a flag byte.
    while (ok && out < length) {
        if (in >= end) {
            ok = false;
            break;
        }
        u32 flags = *in++;
        // The block may fill up in the middle of a group; the flag bits left over are then
        // ignored.
        for (s32 i = 0; i < 8 && out < length; ++i, flags >>= 1) {
            if (flags & 1) {
                // Near the end each item is checked before it is read or copied. The length is
                // taken from in[0] ahead of the call because match tests the distance but not the
                // room left in the output.
                if (end - in < 2 || s32(in[0] & 0x0F) + 3 > length - out) {
                    ok = false;
                    break;
                }
                const s32 len = match(in[0], in[1]);
                in += 2;
                if (len < 0) {
                    ok = false;
                    break;
                }
                out += len;
            } else {
                if (in >= end) {
                    ok = false;
                    break;
                }
                output[out++] = *in++;
            }
        }
    }
    if (!ok || out != length)
        return false;
    qvzWindowWrite(window, output, length);
    return true;
}

// ---------------------------------------------------------------------------
// Tags 3 and 4
// ---------------------------------------------------------------------------

bool HuffmanDecoderr16::build()
{
    // Entries in m_first and m_nodes share one coding: a symbol, kEmpty, or -(node + 1) for a link
    // to a node. decodeLzhSymbol looks for kEmpty among the values from 0 up, so it has to be
    // non-negative and no symbol's number.
    m_nodeCount = 0;
    for (s32 i = 0; i < (1 << kFirstBits); ++i)
        m_first[i] = kEmpty;
    if (m_count < 0 || m_count > kMaxSymbols)
        return false;
    s32 lengthCount[kMaxBits + 1] = {};
    for (s32 i = 0; i < m_count; ++i) {
        if (m_lengths[i] > kMaxBits)
            return false;
        ++lengthCount[m_lengths[i]];
    }
    // Canonical codes: shorter codes are numerically smaller. Refuse lengths
    // that oversubscribe the code space; incomplete codes are allowed (their
    // missing codes fail when met).
    s32 left = 1;
    for (s32 len = 1; len <= kMaxBits; ++len) {
        // left is the number of codes still free at this length. Lengths 1, 1, 2 give 2 - 2 = 0
        // and then 0 - 1 = -1, so they are refused.
        left = (left << 1) - lengthCount[len];
        if (left < 0)
            return false;
    }
    // Symbols of length 0 have no code and must not shift the first one. Lengths 1, 2, 2 then give
    // next[1] = 0 and next[2] = (0 + 1) << 1 = 2, so the codes are 0, 10 and 11.
    lengthCount[0] = 0;
    u32 next[kMaxBits + 1] = {};
    u32 code = 0;
    for (s32 len = 1; len <= kMaxBits; ++len) {
        code = (code + u32(lengthCount[len - 1])) << 1;
        next[len] = code;
    }
    for (s32 sym = 0; sym < m_count; ++sym) {
        const s32 len = m_lengths[sym];
        if (len == 0)
            continue;
        const u32 c = next[len]++;
        if (len <= kFirstBits) {
            // As the first index takes 10 bits, the 3-bit code 101 starts at 5 << 7 = 640 and
            // fills 128 entries, up to 767.
            const u32 first = c << (kFirstBits - len);
            const u32 span = 1u << (kFirstBits - len);
            for (u32 k = 0; k < span; ++k)
                m_first[first + k] = s16(sym);
            continue;
        }
        // Long code: the first 10 bits lead to a node, the rest walk the tree.
        s16* slot = &m_first[c >> (len - kFirstBits)];
        // A 12-bit code has two bits left after the first index. Each round creates the node if it
        // is missing and then follows one bit, so slot ends at the leaf where the symbol belongs.
        for (s32 bit = len - kFirstBits - 1; bit >= 0; --bit) {
            if (*slot == kEmpty) {
                if (m_nodeCount >= kMaxNodes)
                    return false;
                // Both children start empty, so a bit pattern without a code is recognised when
                // decoding. The link is stored as node + 1, negated, since node 0 would otherwise
                // look like symbol 0.
                m_nodes[m_nodeCount][0] = kEmpty;
                m_nodes[m_nodeCount][1] = kEmpty;
                *slot = s16(-(m_nodeCount + 1));
                ++m_nodeCount;
            } else if (*slot >= 0) {
                return false; // a shorter code is a prefix of this one
            }
            const s32 node = -*slot - 1;
            slot = &m_nodes[node][(c >> bit) & 1];
        }
        if (*slot != kEmpty)
            return false;
        *slot = s16(sym);
    }
    return true;
}

namespace {

// Most significant bit first over a memory block, 64 bits at a time; zeros
// past the end, counted so that consuming them can be detected.
class LzhBits {
public:
    LzhBits(const u8* data, s32 length) : m_start(data), m_read(data), m_end(data + length) { refill(); }

    u32 peek(s32 n) const { return u32(m_bits >> (64 - n)); } // 1 <= n <= 32, after ensure
    void consume(s32 n)
    {
        m_bits <<= n;
        m_count -= n;
    }
    // Makes at least 32 bits available.
    void ensure()
    {
        if (m_count < 32)
            refill();
    }
    u32 read(s32 n)
    {
        // peek(0) would shift a 64-bit value by 64, which is undefined, so fields without bits
        // return here.
        if (n == 0)
            return 0;
        ensure();
        const u32 v = peek(n);
        consume(n);
        return v;
    }
    // Bits consumed since the start.
    s64 consumed() const { return (s64(m_read - m_start) + m_pad) * 8 - m_count; }
    // Padding bytes count as read and the bits still held are subtracted. A 4-byte block starts
    // with 4 real and 4 padding bytes loaded, so consumed() is 8 * 8 - 64 = 0, and overrun turns
    // true once more than 32 bits are taken.
    bool overrun() const { return consumed() > s64(m_end - m_start) * 8; }

    // Moves to the byte position pos (bits are dropped).
    void seekByte(s64 pos)
    {
        m_read = m_start + pos;
        m_pad = 0;
        m_bits = 0;
        m_count = 0;
        refill();
    }
    const u8* start() const { return m_start; }
    s64 size() const { return m_end - m_start; }

private:
    void refill()
    {
        if (m_end - m_read >= 8) {
            u64 v;
            std::memcpy(&v, m_read, 8);
            // On a little-endian host the swap brings the first byte to the top, where the next
            // bits to consume are kept.
            v = __builtin_bswap64(v);
            // Bits below the counted ones may be set as well. They belong to the byte that the
            // next refill loads again at the same place, so combining them twice changes nothing.
            m_bits |= v >> m_count;
            // Moves on by the whole bytes that fit. With 13 bits held, (63 - 13) >> 3 = 6 bytes
            // are added, and 13 | 56 = 61 is the same as 13 + 48.
            m_read += (63 - m_count) >> 3;
            m_count |= 56;
            return;
        }
        // With fewer than 8 bytes left, they are taken singly so that nothing past m_end is read.
        while (m_count <= 56) {
            u64 b = 0;
            if (m_read < m_end)
                b = *m_read++;
            else
                ++m_pad;
            m_bits |= b << (56 - m_count);
            m_count += 8;
        }
    }

    const u8* m_start;
    const u8* m_read;
    const u8* m_end;
    u64 m_bits = 0;
    s32 m_count = 0;
    s64 m_pad = 0;
};

// Returns the next symbol, or -1 for a bit pattern without a code. It does not refill, so the
// caller has to call ensure first; that covers the first index and the tree walk together.
inline s32 decodeLzhSymbol(LzhBits& bits, const HuffmanDecoderr16& d)
{
    s32 e = d.m_first[bits.peek(HuffmanDecoderr16::kFirstBits)];
    if (e >= 0) {
        if (e == HuffmanDecoderr16::kEmpty)
            return -1;
        // The index used 10 bits, but a short code takes just its own length; the other bits
        // belong to what follows.
        bits.consume(d.m_lengths[e]);
        return e;
    }
    bits.consume(HuffmanDecoderr16::kFirstBits);
    for (s32 i = 0; i < HuffmanDecoderr16::kMaxBits - HuffmanDecoderr16::kFirstBits; ++i) {
        const u32 bit = bits.peek(1);
        bits.consume(1);
        e = d.m_nodes[-e - 1][bit];
        if (e >= 0)
            return e == HuffmanDecoderr16::kEmpty ? -1 : e;
    }
    return -1;
}

struct LzhTables {
    HuffmanDecoderr16 main;
    HuffmanDecoderr16 distance;
};

// The code-length alphabet of tags 3/4: canonical, lengths up to 7.
bool readLzhLengths(LzhBits& bits, LzhTables& t)
{
    u8 cl[kQvzCodeLengthSymbols];
    for (s32 i = 0; i < kQvzCodeLengthSymbols; ++i)
        cl[i] = u8(bits.read(3));
    // Small canonical table indexed by 7 bits: (symbol << 3) | length.
    s32 lengthCount[8] = {};
    for (u8 v : cl)
        ++lengthCount[v];
    // Without this, symbols that have no code would count as codes of length 0 and shift the first
    // real one.
    lengthCount[0] = 0;
    s32 left = 1;
    for (s32 len = 1; len <= 7; ++len) {
        left = (left << 1) - lengthCount[len];
        if (left < 0)
            return false;
    }
    u16 table[128] = {};
    u32 next[8] = {};
    u32 code = 0;
    for (s32 len = 1; len <= 7; ++len) {
        code = (code + u32(lengthCount[len - 1])) << 1;
        next[len] = code;
    }
    for (s32 sym = 0; sym < kQvzCodeLengthSymbols; ++sym) {
        const s32 len = cl[sym];
        if (len == 0)
            continue;
        const u32 c = next[len]++;
        const u32 first = c << (7 - len);
        for (u32 k = 0; k < (1u << (7 - len)); ++k)
            table[first + k] = u16((sym << 3) | len);
    }

    constexpr s32 total = kQvzLzhMainSymbols + kQvzLzhDistanceSymbols;
    u8 lengths[total];
    s32 i = 0;
    u8 lastNonZero = 0;
    // Both tables are read as one list of lengths, so a run may start in the main table and end in
    // the distance table.
    while (i < total) {
        bits.ensure();
        const u16 e = table[bits.peek(7)];
        // An entry with a code has a length of at least 1 in its low three bits, so 0 means that
        // the bits match no code.
        if (e == 0)
            return false;
        bits.consume(e & 7);
        const s32 sym = e >> 3;
        s32 run;
        u8 value;
        if (sym < 16) {
            lengths[i++] = u8(sym);
            // Zeros are not remembered: after 5, 0, 0 a symbol 16 repeats 5, where
            // readHuffLzLengths would repeat 0.
            if (sym != 0)
                lastNonZero = u8(sym);
            continue;
        } else if (sym == 16) {
            run = 3 + s32(bits.read(2));
            value = lastNonZero;
        } else if (sym == 17) {
            run = 3 + s32(bits.read(3));
            value = 0;
        } else {
            run = 11 + s32(bits.read(7));
            value = 0;
        }
        if (run > total - i)
            return false;
        std::memset(lengths + i, value, size_t(run));
        i += run;
    }
    if (bits.overrun())
        return false;
    t.main.m_count = kQvzLzhMainSymbols;
    std::memcpy(t.main.m_lengths, lengths, kQvzLzhMainSymbols);
    t.distance.m_count = kQvzLzhDistanceSymbols;
    std::memcpy(t.distance.m_lengths, lengths + kQvzLzhMainSymbols, kQvzLzhDistanceSymbols);
    return t.main.build() && t.distance.build();
}

// Base distance and number of extra bits for each slot, computed at compile time so that decoding
// a match just looks them up.
struct LzhSlotTable {
    u32 base[kQvzLzhSlots];
    u8 extra[kQvzLzhSlots];
    constexpr LzhSlotTable() : base(), extra()
    {
        for (s32 k = 0; k < kQvzLzhSlots; ++k) {
            base[k] = qvzLzhSlotBase(k);
            extra[k] = u8(qvzLzhSlotExtraBits(k));
        }
    }
};
constexpr LzhSlotTable kLzhSlots;

} // namespace

bool qvzDecompressT1(const u8* data, s32 dataLength, u8* output, s32 length)
{
    if (length < 0 || dataLength < 0)
        return false;
    LzhBits bits(data, dataLength);
    LzhTables t; // about 26 KiB of work space

    // These last for the whole call, not for one sub-block, so a match may reuse a distance from
    // an earlier sub-block.
    u32 recent[kQvzLzhRecentDistances] = {1, 1, 1, 1};
    s32 out = 0;
    while (out < length) {
        bits.ensure();
        s32 subLength;
        if (bits.read(1)) {
            // The high part is read in a statement of its own because the operands of | have no
            // fixed order of evaluation. 0x0102 and then 0x03 give a length of 0x010203.
            const u32 high = bits.read(16);
            subLength = s32((high << 8) | bits.read(8));
        } else {
            // The short form counts in units of 1024 bytes: 0 means 1024 and 511 means 524288.
            subLength = (s32(bits.read(9)) + 1) * 1024;
        }
        if (subLength > length - out || bits.overrun())
            return false;
        if (bits.read(1) == 0) {
            // Stored: from the next byte boundary, the bytes as they are.
            const s64 pos = (bits.consumed() + 7) / 8;
            // The position is rounded up: a short header takes 1 + 9 + 1 = 11 bits, so the bytes
            // start at (11 + 7) / 8 = 2. Testing pos first keeps the subtraction from going
            // negative.
            if (pos > bits.size() || subLength > bits.size() - pos)
                return false;
            std::memcpy(output + out, bits.start() + pos, size_t(subLength));
            out += subLength;
            // The bit reader has already loaded bytes beyond the header, so it has to restart
            // after the copied ones.
            bits.seekByte(pos + subLength);
            continue;
        }
        if (!readLzhLengths(bits, t))
            return false;
        // Matches may start in earlier sub-blocks but have to end inside this one.
        const s32 subEnd = out + subLength;
        while (out < subEnd) {
            bits.ensure();
            const s32 m = decodeLzhSymbol(bits, t.main);
            if (m < 0)
                return false;
            if (m < 256) {
                output[out++] = u8(m);
                continue;
            }
            const s32 len = m - 256 + kQvzLzhMinMatch;
            bits.ensure();
            const s32 u = decodeLzhSymbol(bits, t.distance);
            if (u < 0)
                return false;
            u32 dist;
            if (u < kQvzLzhRecentDistances) {
                dist = recent[u];
                // The distance used moves to the front. With recent 5, 9, 2, 7 and u = 2, the
                // result is 2, 5, 9, 7; u = 0 changes nothing.
                for (s32 k = u; k > 0; --k)
                    recent[k] = recent[k - 1];
                recent[0] = dist;
            } else {
                // The symbol itself holds the low three bits of the distance offset. A value of 21
                // after the subtraction gives slot 2 and low 5; if the extra bits read 3, then (3
                // << 3) | 5 = 29 is added to the slot's base.
                const s32 slot = (u - kQvzLzhRecentDistances) >> 3;
                const u32 low = u32(u - kQvzLzhRecentDistances) & 7;
                dist = kLzhSlots.base[slot] + ((bits.read(kLzhSlots.extra[slot]) << 3) | low);
                recent[3] = recent[2];
                recent[2] = recent[1];
                recent[1] = recent[0];
                recent[0] = dist;
            }
            if (dist > u32(out) || len > subEnd - out)
                return false;
            copyMatch(output, out, dist, len);
            out += len;
        }
        // Past the end the reader supplies zeros, which may decode as valid symbols, so this is
        // where a truncated sub-block is noticed.
        if (bits.overrun())
            return false;
    }
    return !bits.overrun();
}

// ---------------------------------------------------------------------------
// Tags 13 and 14
// ---------------------------------------------------------------------------

bool qvzDecompressT2(const u8* data, s32 dataLength, u8* output, s32 length)
{
    if (length < 0 || dataLength < 0)
        return false;
    const u8* in = data;
    const u8* const end = data + dataLength;
    s32 out = 0;
    while (out < length) {
        if (end - in < 2)
            return false;
        const u32 header = u32(in[0]) | (u32(in[1]) << 8);
        in += 2;
        // The header's low 12 bits are a count and its top 4 bits choose the kind of block.
        const s32 d = s32(header & 0x0FFF);
        const s32 k = s32(header >> 12);
        if (k == 0) {
            // A stored block cannot be empty: counts 0 to 4095 mean 1 to 4096 bytes.
            const s32 n = d + 1;
            if (n > length - out || end - in < n)
                return false;
            std::memcpy(output + out, in, size_t(n));
            in += n;
            out += n;
            continue;
        }
        const s32 w = qvzLzssWOffsetBits(k);
        const u32 scale = u32(qvzLzssWScale(k));
        // The token's low w bits are the distance field and the bits above it the length. With w =
        // 12 and scale 1, token 0x3005 gives dist 6 and len 3 + kQvzLzssWMinMatch.
        const u32 offsetMask = (1u << w) - 1;
        s32 items = d;
        while (items > 0) {
            if (in >= end)
                return false;
            u32 flags = *in++;
            // The last group may be short: 20 items are read as 8, 8 and 4, each group with its
            // own flag byte, and the spare flag bits are ignored.
            const s32 group = items < 8 ? items : 8;
            items -= group;
            for (s32 i = 0; i < group; ++i, flags >>= 1) {
                if (flags & 1) {
                    if (end - in < 2)
                        return false;
                    const u32 token = u32(in[0]) | (u32(in[1]) << 8);
                    in += 2;
                    const u32 dist = scale * ((token & offsetMask) + 1);
                    const s32 len = s32(token >> w) + kQvzLzssWMinMatch;
                    // There is no window here, so a match cannot reach back before the first
                    // output byte.
                    if (dist > u32(out) || len > length - out)
                        return false;
                    copyMatch(output, out, dist, len);
                    out += len;
                } else {
                    // The header counts items, not output bytes, so a block could go on after the
                    // output is full; that is a failure.
                    if (in >= end || out >= length)
                        return false;
                    output[out++] = *in++;
                }
            }
        }
    }
    return true;
}

} // namespace Qv

/*
 * Turns a byte buffer into the stored bytes of a member. compress first cuts the data into literal
 * ranges and, for delta members, ranges copied from the reference, then feeds them in order to a
 * Writer, which appends tagged blocks to one output vector. Each block passes through a match
 * search, a parse into literals and matches, and a mode-specific coding, with raw or stored bytes
 * as the fallback. The two window modes share a history across blocks, so blocks must be added in
 * decoding order; the other two modes code each block on its own.
 */
#include "qvzcompressor.h"

#include <algorithm>
#include <cstring>

#include "base/crc32.h"
#include "base/qvzformat.h"

namespace QvzTool {

using namespace Qv;

namespace {

// ---------------------------------------------------------------------------
// Huffman codes
// ---------------------------------------------------------------------------

// Code lengths of at most maxLen bits for the symbols with a non-zero
// frequency (a single used symbol gets length 1). Lengths that come out too
// long are fixed by flattening the frequencies and building again.
void buildLengths(const u32* freqIn, s32 n, s32 maxLen, u8* lengths)
{
    // Length 0 marks an unused symbol; both early returns below rely on this fill.
    std::fill(lengths, lengths + n, u8(0));
    std::vector<u64> freq(freqIn, freqIn + n);
    std::vector<s32> used;
    for (s32 i = 0; i < n; ++i)
        if (freq[size_t(i)] != 0)
            used.push_back(i);
    if (used.empty())
        return;
    // A tree with one leaf would give it depth 0, a code without bits, so the length is set by
    // hand.
    if (used.size() == 1) {
        lengths[used[0]] = 1;
        return;
    }
    // m leaves and m - 1 merges give 2m - 1 nodes: the leaves come first in sorted order, the root
    // last.
    const s32 m = s32(used.size());
    std::vector<std::pair<u64, s32>> leaves(static_cast<size_t>(m));
    std::vector<u64> weight(size_t(2 * m - 1));
    std::vector<s32> parent(size_t(2 * m - 1));
    std::vector<s32> depth(size_t(2 * m - 1));
    for (;;) {
        for (s32 i = 0; i < m; ++i)
            leaves[size_t(i)] = {freq[size_t(used[size_t(i)])], used[size_t(i)]};
        // The pair order breaks ties in frequency by symbol number, which makes the result
        // independent of the sort's treatment of equal elements.
        std::sort(leaves.begin(), leaves.end());
        for (s32 i = 0; i < m; ++i)
            weight[size_t(i)] = leaves[size_t(i)].first;
        // Two queues: the sorted leaves and the internal nodes in creation order.
        s32 leaf = 0, inner = m;
        for (s32 next = m; next < 2 * m - 1; ++next) {
            s32 pick[2];
            for (s32& p : pick) {
                // Merged weights never decrease, so the lightest node is at the front of one of
                // the two queues. inner >= next means that no merged node is waiting. On a tie the
                // leaf goes first, which keeps the tree shallow.
                if (leaf < m && (inner >= next || weight[size_t(leaf)] <= weight[size_t(inner)]))
                    p = leaf++;
                else
                    p = inner++;
            }
            weight[size_t(next)] = weight[size_t(pick[0])] + weight[size_t(pick[1])];
            parent[size_t(pick[0])] = next;
            parent[size_t(pick[1])] = next;
        }
        depth[size_t(2 * m - 2)] = 0;
        s32 longest = 0;
        // A parent has a higher index than its children, so going down from the root finds each
        // parent's depth already set.
        for (s32 i = 2 * m - 3; i >= 0; --i) {
            depth[size_t(i)] = depth[size_t(parent[size_t(i)])] + 1;
            if (i < m)
                longest = std::max(longest, depth[size_t(i)]);
        }
        if (longest <= maxLen) {
            for (s32 i = 0; i < m; ++i)
                lengths[leaves[size_t(i)].second] = u8(depth[size_t(i)]);
            return;
        }
        // Halves each frequency but keeps it above zero: 9 becomes 5, 2 becomes 1, 1 stays 1. At
        // worst all reach 1 and the tree is balanced, so the loop ends provided that the used
        // symbols number at most 2 to the power maxLen.
        for (s32 s : used)
            freq[size_t(s)] = (freq[size_t(s)] >> 1) | 1;
    }
}

// Tag 2: codes assigned from the longest length down, the longest codes
// numerically smallest.
void reverseCanonicalCodes(const u8* lengths, s32 n, u32* codes)
{
    s32 count[17] = {};
    s32 longest = 0;
    for (s32 i = 0; i < n; ++i) {
        ++count[lengths[i]];
        longest = std::max<s32>(longest, lengths[i]);
    }
    u32 next[17] = {};
    if (longest > 0) {
        next[longest] = 0;
        // The codes of one length, taken in pairs, are the prefixes used up one bit shorter.
        // Lengths 1, 2, 2 give next[2] = 0 and next[1] = (0 + 2) / 2 = 1, hence the codes 1, 00
        // and 01.
        for (s32 len = longest - 1; len >= 1; --len)
            next[len] = (next[len + 1] + u32(count[len + 1])) / 2;
    }
    for (s32 i = 0; i < n; ++i)
        codes[i] = lengths[i] ? next[lengths[i]]++ : 0;
}

// Tags 3/4: canonical codes as in DEFLATE, shorter codes numerically smaller.
void canonicalCodes(const u8* lengths, s32 n, u32* codes)
{
    s32 count[17] = {};
    for (s32 i = 0; i < n; ++i)
        ++count[lengths[i]];
    // Unused symbols were counted under length 0 and would otherwise shift the first codes.
    count[0] = 0;
    u32 next[17] = {};
    u32 code = 0;
    for (s32 len = 1; len <= 16; ++len) {
        // Lengths 1, 2, 2 start length 1 at 0 and length 2 at (0 + 1) << 1 = 2, hence the codes 0,
        // 10 and 11.
        code = (code + u32(count[len - 1])) << 1;
        next[len] = code;
    }
    for (s32 i = 0; i < n; ++i)
        codes[i] = lengths[i] ? next[lengths[i]]++ : 0;
}

// Most significant bit first.
class BitWriter {
public:
    explicit BitWriter(std::vector<u8>& out) : m_out(out) {}

    // Appends the low bits of value and passes on each byte as soon as it is full. Fewer than 8
    // bits wait between calls, so a 32-bit field fits the accumulator. From an empty state, put(5,
    // 3) and put(1, 5) produce the byte 0xA1.
    void put(u32 value, s32 bits)
    {
        if (bits == 0)
            return;
        m_acc = (m_acc << bits) | (u64(value) & ((u64(1) << bits) - 1));
        m_count += bits;
        while (m_count >= 8) {
            m_count -= 8;
            m_out.push_back(u8(m_acc >> m_count));
        }
    }
    // Fills the current byte with zero bits and does nothing on a byte boundary, so a repeated
    // call adds nothing.
    void alignByte()
    {
        if (m_count)
            put(0, 8 - m_count);
    }

private:
    // Callers may append to this vector directly, but only after alignByte; otherwise the waiting
    // bits would come out behind those bytes.
    std::vector<u8>& m_out;
    u64 m_acc = 0;
    s32 m_count = 0;
};

// One symbol of a run-length coded list of code lengths.
struct LengthSymbol {
    // 0 to 15 stand for a length itself, 16 for a repeat, 17 and 18 for runs of zeros.
    u8 symbol;
    u8 extraBits;
    u8 extra;
};

// Run-length codes a list of code lengths. With lastNonZero set, 16 repeats the
// last non-zero length (tags 3/4); otherwise the previous length (tag 2).
std::vector<LengthSymbol> runLengthCode(const u8* lengths, s32 n, bool lastNonZero)
{
    std::vector<LengthSymbol> out;
    u8 previous = 0;
    s32 i = 0;
    while (i < n) {
        const u8 v = lengths[i];
        s32 run = 1;
        while (i + run < n && lengths[i + run] == v)
            ++run;
        if (v == 0 && run >= 3) {
            // Symbol 18 covers 11 to 138 zeros and 17 covers 3 to 10. A run of 150 becomes 138
            // (extra 127) and then 12 (extra 1).
            const s32 r = std::min(run, 138);
            if (r >= 11)
                out.push_back({18, 7, u8(r - 11)});
            else
                out.push_back({17, 3, u8(r - 3)});
            i += r;
            // The two formats differ here. For 5 0 0 0 5 5 5, tags 3/4 still remember the 5 and
            // code the end as one repeat, while tag 2 now repeats zero and needs each 5 written
            // out.
            if (!lastNonZero)
                previous = 0;
            continue;
        }
        // The value must have been written once before it can be repeated. Eight fives become 5, a
        // repeat of six, and a final 5.
        if (v == previous && run >= 3 && (v != 0 || !lastNonZero)) {
            const s32 r = std::min(run, 6);
            out.push_back({16, 2, u8(r - 3)});
            i += r;
            continue;
        }
        out.push_back({v, 0, 0});
        if (v != 0 || !lastNonZero)
            previous = v;
        ++i;
    }
    return out;
}

// The 19 code-length-alphabet lengths and the coded list, written with the
// given code assignment. Returns the number of bits (when out is null only
// counts).
s64 writeLengthTable(BitWriter* out, const std::vector<LengthSymbol>& list, bool reverseCanonical)
{
    u32 freq[kQvzCodeLengthSymbols] = {};
    for (const LengthSymbol& s : list)
        ++freq[s.symbol];
    u8 lengths[kQvzCodeLengthSymbols];
    // At most 7 bits, since each of these lengths is stored in a 3-bit field.
    buildLengths(freq, kQvzCodeLengthSymbols, 7, lengths);
    u32 codes[kQvzCodeLengthSymbols];
    if (reverseCanonical)
        reverseCanonicalCodes(lengths, kQvzCodeLengthSymbols, codes);
    else
        canonicalCodes(lengths, kQvzCodeLengthSymbols, codes);
    // The bit count is worked out the same way with or without a writer, so encodeLzh can price a
    // table before deciding to write it.
    s64 bits = 3 * kQvzCodeLengthSymbols;
    for (const LengthSymbol& s : list)
        bits += lengths[s.symbol] + s.extraBits;
    if (out) {
        for (u8 len : lengths)
            out->put(len, 3);
        for (const LengthSymbol& s : list) {
            out->put(codes[s.symbol], lengths[s.symbol]);
            out->put(s.extra, s.extraBits);
        }
    }
    return bits;
}

// Length of the common prefix of a and b, at most maxLen. Both must have maxLen readable bytes;
// they may overlap, as they do when a match is longer than its distance.
inline s32 matchLength(const u8* a, const u8* b, s32 maxLen)
{
    s32 len = 0;
    while (len + 8 <= maxLen) {
        u64 x, y;
        std::memcpy(&x, a + len, 8);
        std::memcpy(&y, b + len, 8);
        // On a little-endian machine the lowest differing bit lies in the first differing byte: a
        // difference starting in byte 3 has its lowest set bit at 24 to 31, and the shift by 3
        // gives 3.
        if (x != y)
            return len + (__builtin_ctzll(x ^ y) >> 3);
        len += 8;
    }
    while (len < maxLen && a[len] == b[len])
        ++len;
    return len;
}

// Hash chains over three-byte prefixes.
class ChainFinder {
public:
    // Must come before any search. The window size is a power of two so that masking a position
    // gives its place in m_prev.
    void init(s32 windowBits, s32 hashBits)
    {
        m_windowMask = (s64(1) << windowBits) - 1;
        m_hashShift = 32 - hashBits;
        m_head.assign(size_t(1) << hashBits, -1);
        m_prev.assign(size_t(1) << windowBits, -1);
        m_next = 0;
    }
    void reset()
    {
        std::fill(m_head.begin(), m_head.end(), -1);
        m_next = 0;
    }
    // Reads three bytes at p and keeps the top bits of the product, as many as init was given for
    // the head table.
    u32 hash(const u8* p) const
    {
        const u32 v = u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16);
        return (v * 2654435761u) >> m_hashShift;
    }
    // Inserts every position below limit not inserted yet (positions need
    // three bytes below end).
    void insertUpTo(const u8* buf, s64 limit, s64 end)
    {
        // The last position with three bytes is end - 3. Positions after it stay pending and are
        // picked up by a later call with a larger end.
        limit = std::min(limit, end - 2);
        for (; m_next < limit; ++m_next) {
            const u32 h = hash(buf + m_next);
            // Each new position goes in front of its chain, so a walk meets the nearest candidates
            // first. Positions are indices, not pointers, and so survive a reallocation of the
            // buffer.
            m_prev[size_t(m_next & m_windowMask)] = m_head[h];
            m_head[h] = s32(m_next);
        }
    }
    // Calls f(distance, length) for every earlier position on the chain within
    // maxDist whose match is at least three bytes long.
    template<class F>
    void walk(const u8* buf, s64 pos, s32 maxLen, s64 maxDist, s32 maxChain, F&& f) const
    {
        // Also keeps hash from reading past the data when fewer than three bytes are left.
        if (maxLen < 3)
            return;
        s64 cand = m_head[hash(buf + pos)];
        s64 last = pos;
        // Old entries of m_prev are overwritten by newer positions, so a link can lead forwards;
        // demanding ever smaller positions ends the walk there. Position pos itself must not have
        // been inserted yet, or the walk stops at once. maxChain counts candidates that fail to
        // match too.
        while (cand >= 0 && cand < last && pos - cand <= maxDist && maxChain-- > 0) {
            const s32 len = matchLength(buf + cand, buf + pos, maxLen);
            if (len >= 3 && !f(u32(pos - cand), len))
                return;
            last = cand;
            cand = m_prev[size_t(cand & m_windowMask)];
        }
    }
    // Returns 0 or a length of at least 3, and sets dist only in the second case. A farther match
    // has to be strictly longer, so the nearest of equal ones wins.
    s32 longest(const u8* buf, s64 pos, s32 maxLen, s64 maxDist, s32 maxChain, u32& dist) const
    {
        s32 best = 0;
        walk(buf, pos, maxLen, maxDist, maxChain, [&](u32 d, s32 len) {
            if (len > best) {
                best = len;
                dist = d;
            }
            return best < maxLen;
        });
        return best;
    }

private:
    s64 m_windowMask = 0;
    s32 m_hashShift = 0;
    // Newest inserted position for each hash value, -1 for none.
    std::vector<s32> m_head;
    // The position before a given one on the same chain, indexed by position modulo the window
    // size.
    std::vector<s32> m_prev;
    // First position not inserted yet; it makes repeated insertUpTo calls cheap and free of
    // duplicates.
    s64 m_next = 0;
};

// Number of candidates tried for each search. Level 0 does not get here: the block encoders return
// earlier for it and addBlock raises it to 1.
s32 chainForLevel(s32 level)
{
    switch (level) {
    case 1: return 4;
    case 2: return 24;
    default: return 192;
    }
}

// Low byte first: 0x1234 is stored as 34 12. The wider forms below build on this order.
void putU16(std::vector<u8>& out, u32 v)
{
    out.push_back(u8(v));
    out.push_back(u8(v >> 8));
}
// Bits 24 and up are dropped, so the value has to fit 24 bits.
void putU24(std::vector<u8>& out, u32 v)
{
    putU16(out, v);
    out.push_back(u8(v >> 16));
}
void putU32(std::vector<u8>& out, u32 v)
{
    putU16(out, v);
    putU16(out, v >> 16);
}

// ---------------------------------------------------------------------------
// Tags 3 and 4
// ---------------------------------------------------------------------------

struct LzItem {
    u32 dist; // 0 for a literal
    u16 len;
};

// Start of each distance slot, computed once at start-up. Both the parser and the encoder look up
// a distance by scanning for the last base not above it.
struct LzhSlots {
    u32 base[kQvzLzhSlots];
    LzhSlots()
    {
        for (s32 k = 0; k < kQvzLzhSlots; ++k)
            base[k] = qvzLzhSlotBase(k);
    }
};
const LzhSlots kSlots;

// Parses a block into literals and matches (lengths 2..257, matches never
// cross a multiple of subBlockSize).
std::vector<LzItem> parseLzh(const u8* data, s32 length, s32 level, s32 subBlockSize)
{
    std::vector<LzItem> items;
    items.reserve(size_t(length / 3 + 16));
    ChainFinder finder;
    // The window covers 2 to the power 19 positions, the 512 KiB of a full block, and positions
    // start at 0 for each block.
    finder.init(19, 17);
    const s32 chain = chainForLevel(level);
    // The starting list and its updates must agree with those in encodeLzh, as the parser prices
    // matches by them.
    u32 recent[4] = {1, 1, 1, 1};

    struct Choice {
        s32 len = 0;
        u32 dist = 0;
        s32 score = 0; // estimated bits saved
    };
    auto evaluate = [&](s32 pos, s32 subEnd) {
        Choice best;
        // Cutting the length at the end of the sub-block lets encodeLzh code each sub-block as a
        // whole number of items.
        const s32 maxLen = std::min(kQvzLzhMaxMatch, subEnd - pos);
        if (maxLen < kQvzLzhMinMatch)
            return best;
        for (s32 r = 0; r < 4; ++r) {
            const u32 d = recent[r];
            // Such a distance would reach in front of the block.
            if (d > u32(pos))
                continue;
            const s32 len = matchLength(data + pos - d, data + pos, maxLen);
            // A literal is rated at 8 bits and a recent distance at 6 plus its rank: two bytes at
            // the newest distance score 16 - 6 = 10. Two-byte matches come only from this list,
            // because the chains need three bytes.
            const s32 score = len * 8 - 6 - r;
            if (len >= 2 && score > best.score)
                best = {len, d, score};
        }
        finder.insertUpTo(data, pos, length);
        u32 dist = 0;
        const s32 len = finder.longest(data, pos, maxLen, pos, chain, dist);
        if (len >= 3) {
            s32 slot = 0;
            while (slot + 1 < kQvzLzhSlots && kSlots.base[slot + 1] <= dist)
                ++slot;
            // A new distance is rated dearer, 10 bits plus the slot's extra bits, so it must be
            // longer to beat a recent one. On a tie the recent one stays.
            const s32 score = len * 8 - 10 - qvzLzhSlotExtraBits(slot);
            if (score > best.score)
                best = {len, dist, score};
        }
        return best;
    };

    s32 pos = 0;
    while (pos < length) {
        // With sub-blocks of 65536, position 70000 gives the end 131072, or the end of the block
        // if that comes first.
        const s32 subEnd = std::min(length, (pos / subBlockSize + 1) * subBlockSize);
        Choice c = evaluate(pos, subEnd);
        if (c.len > 0 && level >= 2 && c.len < 64 && pos + 1 < subEnd) {
            const Choice next = evaluate(pos + 1, subEnd);
            // Taking the later match costs one more literal, rated at 8 bits. If it still wins,
            // this byte becomes a literal and the next round evaluates the following position
            // again.
            if (next.score > c.score + 8)
                c = Choice{};
        }
        if (c.len == 0) {
            items.push_back({0, 0});
            ++pos;
            continue;
        }
        items.push_back({c.dist, u16(c.len)});
        // Same list update as the decoder.
        s32 r = 0;
        // Moves the distance to the front. From 5 7 9 2, a match at 9 gives 9 5 7 2, while a new
        // distance 4 drops the 2 and gives 4 5 7 9.
        while (r < 4 && recent[r] != c.dist)
            ++r;
        if (r == 4)
            r = 3;
        for (; r > 0; --r)
            recent[r] = recent[r - 1];
        recent[0] = c.dist;
        pos += c.len;
    }
    return items;
}

// Whole multiples of 1 KiB take the short form of 10 bits: 65536 is stored as 63. Other lengths
// take a marker bit and 24 bits, high part first: 70000 goes out as 0x111 and 0x70. The last bit
// tells coded from stored data.
void writeLzhSubBlockHeader(BitWriter& bw, s32 length, bool compressed)
{
    if (length >= 1024 && length % 1024 == 0 && length <= 512 * 1024) {
        bw.put(0, 1);
        bw.put(u32(length / 1024 - 1), 9);
    } else {
        bw.put(1, 1);
        bw.put(u32(length) >> 8, 16);
        bw.put(u32(length) & 0xFF, 8);
    }
    bw.put(compressed ? 1 : 0, 1);
}

// out must be the vector that bw writes to. Once aligned, the bytes can go in directly, and the
// next header starts on a byte boundary.
void writeLzhStored(BitWriter& bw, std::vector<u8>& out, const u8* data, s32 length)
{
    writeLzhSubBlockHeader(bw, length, false);
    bw.alignByte();
    out.insert(out.end(), data, data + length);
}

} // namespace

// Codes one block as a row of sub-blocks, each with its own Huffman tables or stored. Matches may
// reach back into earlier sub-blocks but not in front of the block. With allowStored false,
// sub-blocks are coded even where that makes them larger; level 0 stores them regardless.
std::vector<u8> encodeLzh(const u8* data, s32 length, s32 level, bool allowStored, s32 subBlockSize)
{
    std::vector<u8> out;
    BitWriter bw(out);
    if (subBlockSize <= 0)
        subBlockSize = 65536;
    if (level <= 0) {
        for (s32 pos = 0; pos < length; pos += subBlockSize)
            writeLzhStored(bw, out, data + pos, std::min(subBlockSize, length - pos));
        bw.alignByte();
        return out;
    }
    const std::vector<LzItem> items = parseLzh(data, length, level, subBlockSize);

    u32 recent[4] = {1, 1, 1, 1};
    size_t itemIndex = 0;
    s32 pos = 0;
    struct Coded {
        u16 main;
        u16 dist; // distance symbol, 0xFFFF for literals
        u32 extra;
        u8 extraBits;
    };
    std::vector<Coded> coded;
    while (pos < length) {
        const s32 subLength = std::min(subBlockSize, length - pos);
        // Code the sub-block's items with the running recent-distance list.
        u32 saved[4];
        // Kept in case the sub-block ends up stored: the decoder then sees no matches and its list
        // does not move.
        std::memcpy(saved, recent, sizeof saved);
        coded.clear();
        u32 mainFreq[kQvzLzhMainSymbols] = {};
        u32 distFreq[kQvzLzhDistanceSymbols] = {};
        s32 covered = 0;
        // Ends exactly at subLength only because the parser was given the same sub-block size.
        while (covered < subLength) {
            const LzItem& it = items[itemIndex++];
            if (it.dist == 0) {
                const u8 lit = data[pos + covered];
                coded.push_back({lit, 0xFFFF, 0, 0});
                ++mainFreq[lit];
                ++covered;
                continue;
            }
            // The match length shares the alphabet with the literals: length 2 is symbol 256 and
            // length 257 is symbol 511.
            Coded c{u16(256 + it.len - kQvzLzhMinMatch), 0, 0, 0};
            s32 r = 0;
            while (r < 4 && recent[r] != it.dist)
                ++r;
            // Symbols 0 to 3 name a place in the recent list and need no extra bits.
            if (r < 4) {
                c.dist = u16(r);
                for (; r > 0; --r)
                    recent[r] = recent[r - 1];
            } else {
                s32 slot = 0;
                while (slot + 1 < kQvzLzhSlots && kSlots.base[slot + 1] <= it.dist)
                    ++slot;
                const u32 value = it.dist - kSlots.base[slot];
                // The low three bits of the offset in the slot are part of the symbol and the rest
                // follow as plain bits: offset 13 in slot 2 gives symbol 4 + 16 + 5 = 25 and extra
                // 1.
                c.dist = u16(4 + slot * 8 + s32(value & 7));
                c.extra = value >> 3;
                c.extraBits = u8(qvzLzhSlotExtraBits(slot));
                recent[3] = recent[2];
                recent[2] = recent[1];
                recent[1] = recent[0];
            }
            recent[0] = it.dist;
            ++mainFreq[c.main];
            ++distFreq[c.dist];
            coded.push_back(c);
            covered += it.len;
        }
        // Both alphabets share one array, so a run of equal lengths can continue from the main
        // symbols into the distance symbols. The codes themselves are built separately.
        u8 lengths[kQvzLzhMainSymbols + kQvzLzhDistanceSymbols];
        buildLengths(mainFreq, kQvzLzhMainSymbols, kQvzLzhMaxCodeLength, lengths);
        buildLengths(distFreq, kQvzLzhDistanceSymbols, kQvzLzhMaxCodeLength, lengths + kQvzLzhMainSymbols);
        const std::vector<LengthSymbol> table =
            runLengthCode(lengths, kQvzLzhMainSymbols + kQvzLzhDistanceSymbols, true);
        s64 bits = writeLengthTable(nullptr, table, false);
        for (const Coded& c : coded) {
            bits += lengths[c.main];
            if (c.dist != 0xFFFF)
                bits += lengths[kQvzLzhMainSymbols + c.dist] + c.extraBits;
        }
        // Coding has to save more than a byte, which allows for the padding in front of stored
        // data. Undoing the list is enough when storing: items hold real distances, so later ones
        // remain valid and only their symbols change.
        if (allowStored && bits + 8 >= s64(subLength) * 8) {
            std::memcpy(recent, saved, sizeof saved);
            writeLzhStored(bw, out, data + pos, subLength);
        } else {
            u32 codes[kQvzLzhMainSymbols + kQvzLzhDistanceSymbols];
            canonicalCodes(lengths, kQvzLzhMainSymbols, codes);
            canonicalCodes(lengths + kQvzLzhMainSymbols, kQvzLzhDistanceSymbols, codes + kQvzLzhMainSymbols);
            writeLzhSubBlockHeader(bw, subLength, true);
            writeLengthTable(&bw, table, false);
            for (const Coded& c : coded) {
                bw.put(codes[c.main], lengths[c.main]);
                if (c.dist != 0xFFFF) {
                    bw.put(codes[kQvzLzhMainSymbols + c.dist], lengths[kQvzLzhMainSymbols + c.dist]);
                    bw.put(c.extra, c.extraBits);
                }
            }
        }
        pos += subLength;
    }
    // Coded sub-blocks follow each other without padding; only the end of the block is rounded up
    // to a byte.
    bw.alignByte();
    return out;
}

// ---------------------------------------------------------------------------
// Tags 13 and 14
// ---------------------------------------------------------------------------

std::vector<u8> encodeLzssW(const u8* data, s32 length, s32 level, bool allowStored)
{
    std::vector<u8> out;
    out.reserve(size_t(length) + size_t(length / 2048) + 16);
    // Splits the range into parts, each led by a 16-bit word with its length minus 1. Coded spans
    // have k, from 1 to 15, in the top four bits of that word.
    auto stored = [&](s32 from, s32 n) {
        while (n > 0) {
            const s32 part = std::min(n, kQvzLzssWMaxStored);
            putU16(out, u32(part - 1));
            out.insert(out.end(), data + from, data + from + part);
            from += part;
            n -= part;
        }
    };
    if (level <= 0) {
        stored(0, length);
        return out;
    }

    // For each position of a span: the longest matches found, as three
    // lists (any distance, even distances, multiples of four), each in order
    // of growing distance and growing length.
    constexpr s32 kSpan = kQvzLzssWMaxItems;
    // Candidates kept for each list and position.
    constexpr s32 kFront = 8;
    struct Cand {
        u16 dist;
        u8 len;
    };
    struct Fronts {
        Cand c[3][kFront];
        u8 n[3];
    };
    std::vector<Fronts> fronts(static_cast<size_t>(kSpan));
    ChainFinder finder;
    finder.init(16, 15);
    const s32 chain = chainForLevel(level);
    // One search has to serve all values of k; parse later cuts each candidate down to the limits
    // of the k being tried.
    const s32 maxLenAny = qvzLzssWMaxLength(1);
    const s32 maxDistAny = qvzLzssWMaxDistance(15);

    for (s32 start = 0; start < length; start += kSpan) {
        // A span is as long as the largest item count, so even a span made up of literals has no
        // more items than allowed.
        const s32 end = std::min(length, start + kSpan);
        for (s32 pos = start; pos < end; ++pos) {
            Fronts& f = fronts[size_t(pos - start)];
            f.n[0] = f.n[1] = f.n[2] = 0;
            finder.insertUpTo(data, pos, length);
            if (pos > start) {
                // Inside a long match the previous position's matches, one
                // byte shorter, are good enough and much cheaper.
                const Fronts& p = fronts[size_t(pos - start - 1)];
                // The last entry is the longest of its list. A match at distance 100 and length 30
                // here is also one at distance 100 and length 29 a byte later, so the entries are
                // taken over one shorter, and those that would fall below the minimum are dropped.
                if (p.n[0] > 0 && p.c[0][p.n[0] - 1].len >= 24) {
                    for (s32 j = 0; j < 3; ++j)
                        for (s32 i = 0; i < p.n[j]; ++i)
                            if (p.c[j][i].len > kQvzLzssWMinMatch)
                                f.c[j][f.n[j]++] = {p.c[j][i].dist, u8(p.c[j][i].len - 1)};
                    continue;
                }
            }
            finder.walk(data, pos, std::min(maxLenAny, end - pos), std::min(pos, maxDistAny), chain,
                        [&](u32 dist, s32 len) {
                            for (s32 j = 0; j < 3; ++j) {
                                // Distance 12 enters all three lists, 6 the first two and 7 only
                                // the first.
                                if (dist % (1u << j) != 0)
                                    continue;
                                u8& n = f.n[j];
                                // A farther match is worth keeping only if it is longer, since the
                                // walk has already delivered the nearer ones.
                                if (n > 0 && f.c[j][n - 1].len >= len)
                                    continue;
                                // A full list gives up its last entry for the new one, which keeps
                                // the nearest matches and the longest found so far.
                                if (n == kFront)
                                    --n;
                                f.c[j][n++] = {u16(dist), u8(len)};
                            }
                            return true;
                        });
        }
        // Greedy parse of the span for one k; returns its size in bytes.
        auto parse = [&](s32 k, std::vector<u8>* emit) -> s32 {
            // k also selects the distance unit: 1 for k = 1, 4, 7 and so on, 2 for k = 2, 5, 8,
            // and 4 for k = 3, 6, 9.
            const s32 j = (k - 1) % 3;
            const u32 maxDist = u32(qvzLzssWMaxDistance(k));
            const s32 maxLen = qvzLzssWMaxLength(k);
            const s32 w = qvzLzssWOffsetBits(k);
            s32 items = 0, bytes = 0;
            size_t flagPos = 0;
            if (emit) {
                putU16(*emit, 0); // patched below
            }
            // An index rather than a pointer, because the vector may reallocate while the span is
            // written. flagPos is one for the same reason.
            const size_t headerPos = emit ? emit->size() - 2 : 0;
            for (s32 pos = start; pos < end;) {
                const Fronts& f = fronts[size_t(pos - start)];
                s32 best = 0;
                u32 bestDist = 0;
                for (s32 i = 0; i < f.n[j]; ++i) {
                    // Distances grow along the list, so the remaining ones are out of range too.
                    if (f.c[j][i].dist > maxDist)
                        break;
                    const s32 len = std::min<s32>(f.c[j][i].len, maxLen);
                    if (len > best) {
                        best = len;
                        bestDist = f.c[j][i].dist;
                    }
                }
                // One flag byte goes in front of each group of eight items and is filled in as
                // they follow, lowest bit first.
                if (emit && items % 8 == 0) {
                    flagPos = emit->size();
                    emit->push_back(0);
                }
                if (best >= kQvzLzssWMinMatch) {
                    if (emit) {
                        (*emit)[flagPos] |= u8(1u << (items % 8));
                        // The length above the minimum sits over w bits of distance, counted in
                        // units and less 1: distance 12 in units of 4 is stored as 2.
                        const u32 token = (u32(best - kQvzLzssWMinMatch) << w) | (bestDist / (1u << j) - 1);
                        putU16(*emit, token);
                    }
                    bytes += 2;
                    pos += best;
                } else {
                    if (emit)
                        emit->push_back(data[pos]);
                    bytes += 1;
                    ++pos;
                }
                ++items;
            }
            if (emit) {
                // Known only after the parse, hence the patching. k = 5 with 100 items gives
                // 0x5064; the count must stay below 4096 to leave the bits of k intact.
                const u32 header = (u32(k) << 12) | u32(items);
                (*emit)[headerPos] = u8(header);
                (*emit)[headerPos + 1] = u8(header >> 8);
            }
            // Header, item bytes and one flag byte for each started group of eight. The dry run
            // must count just what the emitting run writes, since the choice of k rests on it.
            return 2 + bytes + (items + 7) / 8;
        };
        s32 bestK = 0;
        s32 bestSize = 0x7FFFFFFF;
        for (s32 k = 1; k <= 15; ++k) {
            // Level 1 tries only the values of k with distance unit 1.
            if (level == 1 && (k - 1) % 3 != 0)
                continue;
            const s32 size = parse(k, nullptr);
            if (size < bestSize) {
                bestSize = size;
                bestK = k;
            }
        }
        // A stored span costs its two-byte header and the bytes themselves; on a tie it is stored.
        if (allowStored && 2 + (end - start) <= bestSize)
            stored(start, end - start);
        else
            parse(bestK, &out);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Writer
// ---------------------------------------------------------------------------

struct Writer::Impl {
    // Modes 1 and 3: every byte the decoder writes to its window, in order
    // (reference copies do not go there).
    std::vector<u8> history;
    // Its positions are indices into history and keep counting across blocks.
    ChainFinder finder;
    std::vector<s32> lastPair; // mode 3: latest position of each two-byte pair
    // First position whose pair is not recorded yet. Blocks stored raw do not touch the table; the
    // next coded block catches up from here.
    s64 lastPairNext = 0;

    std::vector<u8> encodeLzss(s64 begin, s64 end, s32 level);
    std::vector<u8> encodeHuffLz(s64 begin, s64 end, s32 level);
};

// Codes the bytes begin to end of history, which must already hold them. Matches may start before
// begin, in earlier blocks, but do not run past end.
std::vector<u8> Writer::Impl::encodeLzss(s64 begin, s64 end, s32 level)
{
    const u8* h = history.data();
    const s64 size = s64(history.size());
    const s32 chain = chainForLevel(level);
    std::vector<u8> out;
    size_t flagPos = 0;
    s32 item = 8;
    // Has to be called before the item's own bytes are added, because it may first put a new flag
    // byte in front of them. item starts at 8 so that the first call does so.
    auto beginItem = [&](bool match) {
        if (item == 8) {
            flagPos = out.size();
            out.push_back(0);
            item = 0;
        }
        if (match)
            out[flagPos] |= u8(1u << item);
        ++item;
    };
    auto find = [&](s64 pos, u32& dist) {
        finder.insertUpTo(h, pos, size);
        const s32 maxLen = s32(std::min<s64>(18, end - pos));
        return finder.longest(h, pos, maxLen, std::min<s64>(4096, pos), chain, dist);
    };
    s64 pos = begin;
    while (pos < end) {
        u32 dist = 0;
        const s32 len = find(pos, dist);
        if (len >= 3 && level >= 2 && len < 18 && pos + 1 < end) {
            u32 d2 = 0;
            // If the match one byte later is longer, this byte goes out as a literal and the
            // search repeats from there. A match of 18 is the maximum and is not questioned.
            if (find(pos + 1, d2) > len) {
                beginItem(false);
                out.push_back(h[pos]);
                ++pos;
                continue;
            }
        }
        if (len >= 3) {
            beginItem(true);
            // Twelve bits of distance and four of length in two bytes: distance 100 and length 5
            // give 99 = 0x63, so the bytes are 0x32 and 0x06.
            out.push_back(u8((((dist - 1) & 0x0F) << 4) | u32(len - 3)));
            out.push_back(u8((dist - 1) >> 4));
            pos += len;
        } else {
            beginItem(false);
            out.push_back(h[pos]);
            ++pos;
        }
    }
    return out;
}

// Works like encodeLzss on the shared history but collects all items first, because the Huffman
// codes need the symbol counts of the whole block.
std::vector<u8> Writer::Impl::encodeHuffLz(s64 begin, s64 end, s32 level)
{
    const u8* h = history.data();
    const s64 size = s64(history.size());
    const s32 chain = chainForLevel(level);
    constexpr s32 kShortDistances = 96; // length-2 matches at distances 1..96

    struct Item {
        u16 len; // 0: literal
        // For a literal this holds the byte value instead of a distance.
        u32 dist;
    };
    std::vector<Item> items;
    auto updatePairs = [&](s64 limit) {
        // A pair needs two bytes, so the last byte of the history waits until a later block
        // supplies its partner.
        limit = std::min(limit, size - 1);
        for (; lastPairNext < limit; ++lastPairNext)
            lastPair[size_t(h[lastPairNext]) << 8 | h[lastPairNext + 1]] = s32(lastPairNext);
    };
    auto find = [&](s64 pos, u32& dist) {
        finder.insertUpTo(h, pos, size);
        const s32 maxLen = s32(std::min<s64>(258, end - pos));
        return finder.longest(h, pos, maxLen, std::min<s64>(kQvzHuffLzMaxDistance, pos), chain, dist);
    };
    s64 pos = begin;
    while (pos < end) {
        u32 dist = 0;
        s32 len = find(pos, dist);
        if (len >= 3 && level >= 2 && len < 32 && pos + 1 < end) {
            u32 d2 = 0;
            if (find(pos + 1, d2) > len + 1)
                len = 0;
        }
        if (len < 3) {
            len = 0;
            if (end - pos >= 2) {
                // Records only positions before pos, so the lookup cannot return pos itself.
                updatePairs(pos);
                const s32 p = lastPair[size_t(h[pos]) << 8 | h[pos + 1]];
                if (p >= 0 && pos - p <= kShortDistances) {
                    len = 2;
                    dist = u32(pos - p);
                }
            }
        }
        if (len == 0) {
            items.push_back({0, h[pos]});
            ++pos;
        } else {
            items.push_back({u16(len), dist});
            pos += len;
        }
    }
    updatePairs(end);

    // Symbols and frequencies.
    auto lengthIndex = [](s32 len) {
        // Scans down from the last base to the first one not above len, so len must not be below
        // the first base; two-byte matches never come here.
        s32 i = 27;
        while (kQvzHuffLzLengthBase[i] > len)
            --i;
        return i;
    };
    auto distIndex = [](u32 dist) {
        s32 i = 29;
        while (kQvzHuffLzDistanceBase[i] > dist)
            --i;
        return i;
    };
    std::vector<u32> litFreq(size_t(kQvzHuffLzMaxSymbols), 0);
    u32 distFreq[kQvzHuffLzDistanceSymbols] = {};
    // The alphabets are cut after the last symbol used. The distance count stays 0 when the block
    // has no match of three bytes or more.
    s32 litCount = 1, distCount = 0;
    for (const Item& it : items) {
        s32 sym;
        if (it.len == 0) {
            sym = s32(it.dist);
        } else if (it.len == 2) {
            // Each short distance has a symbol of its own in the literal alphabet, starting with
            // distance 1 at the first short symbol, so no distance code follows.
            sym = kQvzHuffLzFirstShortSymbol - 1 + s32(it.dist);
        } else {
            sym = kQvzHuffLzFirstLengthSymbol + lengthIndex(it.len);
            const s32 d = distIndex(it.dist);
            ++distFreq[d];
            distCount = std::max(distCount, d + 1);
        }
        ++litFreq[size_t(sym)];
        litCount = std::max(litCount, sym + 1);
    }
    const s32 maxBits = level >= 3 ? kQvzHuffLzMaxCodeLength : 12;
    std::vector<u8> litLengths(static_cast<size_t>(litCount));
    std::vector<u32> litCodes(static_cast<size_t>(litCount));
    buildLengths(litFreq.data(), litCount, maxBits, litLengths.data());
    reverseCanonicalCodes(litLengths.data(), litCount, litCodes.data());
    u8 distLengths[kQvzHuffLzDistanceSymbols];
    u32 distCodes[kQvzHuffLzDistanceSymbols];
    buildLengths(distFreq, distCount, maxBits, distLengths);
    reverseCanonicalCodes(distLengths, distCount, distCodes);

    std::vector<u8> out;
    BitWriter bw(out);
    // The symbol counts come first, as they tell how many code lengths each table describes.
    bw.put(u32(litCount), 16);
    writeLengthTable(&bw, runLengthCode(litLengths.data(), litCount, false), true);
    bw.put(u32(distCount), 16);
    writeLengthTable(&bw, runLengthCode(distLengths, distCount, false), true);
    // Must map items to symbols exactly as the counting loop did; a symbol not counted there has
    // length 0 and would write no bits at all.
    for (const Item& it : items) {
        if (it.len == 0) {
            bw.put(litCodes[it.dist], litLengths[it.dist]);
        } else if (it.len == 2) {
            const s32 sym = kQvzHuffLzFirstShortSymbol - 1 + s32(it.dist);
            bw.put(litCodes[size_t(sym)], litLengths[size_t(sym)]);
        } else {
            const s32 li = lengthIndex(it.len);
            const s32 sym = kQvzHuffLzFirstLengthSymbol + li;
            bw.put(litCodes[size_t(sym)], litLengths[size_t(sym)]);
            bw.put(u32(it.len - kQvzHuffLzLengthBase[li]), kQvzHuffLzLengthExtra[li]);
            const s32 d = distIndex(it.dist);
            bw.put(distCodes[d], distLengths[d]);
            bw.put(it.dist - kQvzHuffLzDistanceBase[d], kQvzHuffLzDistanceExtra[d]);
        }
    }
    bw.alignByte();
    if (out.size() % 2)
        out.push_back(0); // the decoder refills 16 bits at a time
    return out;
}

Writer::Writer(s32 mode, bool checked, bool delta, s32 level)
    : m_mode(mode), m_checked(checked), m_delta(delta), m_level(level), m_impl(new Impl)
{
    // Only the two window modes keep match state between blocks: windows of 4 KiB (12 bits) and 32
    // KiB (15 bits). The other encoders set up their own finder for each block.
    if (m_mode == kQvzModeLzss || m_mode == kQvzModeHuffLz) {
        m_impl->finder.init(m_mode == kQvzModeLzss ? 12 : 15, 15);
        if (m_mode == kQvzModeHuffLz)
            m_impl->lastPair.assign(65536, -1);
    }
}

Writer::~Writer()
{
    // Impl is complete only in this file, so the deletion has to happen here.
    delete m_impl;
}

// Mode 2 with delta and checks gives 0x02 + 0x40 + 0x80 = 0xC2.
u8 Writer::getFlags() const
{
    return u8(m_mode) | (m_delta ? kQvzFlagDelta : 0) | (m_checked ? kQvzFlagChecked : 0);
}

// 0 for an unknown mode, which makes addBlock refuse any block that has bytes.
s32 Writer::getMaxBlockSize() const
{
    return (m_mode >= kQvzModeFirst && m_mode <= kQvzModeLast) ? kQvzModes[m_mode].blockSize : 0;
}

// The window modes have a raw block; the others wrap stored data in their normal block by encoding
// at level 0. Raw bytes still belong to the window, so the caller must have added them to history.
void Writer::writeStoredOrRaw(const u8* data, s32 length)
{
    switch (m_mode) {
    case kQvzModeLzss:
    case kQvzModeHuffLz:
        m_out.push_back(kQvzTagRaw);
        putU16(m_out, u32(length));
        if (m_checked)
            putU32(m_out, crc32(data, length));
        m_out.insert(m_out.end(), data, data + length);
        break;
    case kQvzModeLzh:
        writeCompressedBlock(length == kQvzLzhFullLength ? kQvzTagLzhFull : kQvzTagLzh, length,
                             encodeLzh(data, length, 0));
        break;
    default:
        writeCompressedBlock(length == kQvzLzssWFullLength ? kQvzTagLzssWFull : kQvzTagLzssW, length,
                             encodeLzssW(data, length, 0));
        break;
    }
}

// Writes tag, sizes, optional checks and payload, in that order. The tag decides the width of the
// sizes, and the caller must pick it to suit the decoded length.
void Writer::writeCompressedBlock(u8 tag, s32 decodedLength, const std::vector<u8>& compressed)
{
    const u32 c = u32(compressed.size());
    m_out.push_back(tag);
    switch (tag) {
    case kQvzTagLzss:
    case kQvzTagHuffLz:
        putU16(m_out, u32(decodedLength));
        putU16(m_out, c);
        break;
    case kQvzTagLzh:
    case kQvzTagLzssW:
        putU24(m_out, u32(decodedLength));
        putU24(m_out, c);
        break;
    default: // 3 and 13: the decoded length is implied
        putU24(m_out, c);
        break;
    }
    if (m_checked) {
        // These tags protect their size fields with six check bytes; the two window tags carry
        // only the CRC.
        if (tag != kQvzTagLzss && tag != kQvzTagHuffLz) {
            u8 check[6];
            qvzBlockCheckBytes(u32(decodedLength), c, check);
            m_out.insert(m_out.end(), check, check + 6);
        }
        // Covers the compressed bytes, whereas a raw block's CRC covers the data itself.
        putU32(m_out, crc32(compressed.data(), s32(c)));
    }
    m_out.insert(m_out.end(), compressed.begin(), compressed.end());
}

// Adds the next block of decoded data. A refused length returns false before anything has changed.
// Best takes the smaller form, while Compressed insists on coding unless the result exceeds the
// staging size.
bool Writer::addBlock(const u8* data, s32 length, BlockCoding coding)
{
    if (length < 0 || length > getMaxBlockSize())
        return false;
    m_size += u64(length);
    const bool tryCompressed = coding == BlockCoding::Compressed || (coding == BlockCoding::Best && m_level > 0);
    // Compressed asks for coding even from a level 0 writer, which then uses level 1.
    const s32 level = m_level > 0 ? m_level : 1;
    const s32 staging = kQvzModes[m_mode].stagingSize;
    switch (m_mode) {
    case kQvzModeLzss:
    case kQvzModeHuffLz: {
        const s64 begin = s64(m_impl->history.size());
        // Must come before coding, as the encoders read the block from history, and is needed for
        // raw blocks too, since later matches may point into them.
        m_impl->history.insert(m_impl->history.end(), data, data + length);
        if (tryCompressed && length > 0) {
            const s64 end = s64(m_impl->history.size());
            std::vector<u8> c = m_mode == kQvzModeLzss ? m_impl->encodeLzss(begin, end, level)
                                                       : m_impl->encodeHuffLz(begin, end, level);
            const bool fits = s64(c.size()) <= staging;
            // A coded block's header is two bytes longer than a raw one's (5 against 3), so coding
            // must save more than that.
            if (fits && (coding == BlockCoding::Compressed || s64(c.size()) + 2 < length)) {
                writeCompressedBlock(m_mode == kQvzModeLzss ? kQvzTagLzss : kQvzTagHuffLz, length, c);
                return true;
            }
        } else if (m_impl->history.size() >= 3) {
            // Keep the match finder's chains in step with the window.
            const s64 end = s64(m_impl->history.size());
            m_impl->finder.insertUpTo(m_impl->history.data(), end, end);
        }
        writeStoredOrRaw(data, length);
        return true;
    }
    case kQvzModeLzh: {
        const u8 tag = length == kQvzLzhFullLength ? kQvzTagLzhFull : kQvzTagLzh;
        if (!tryCompressed) {
            writeStoredOrRaw(data, length);
            return true;
        }
        std::vector<u8> c = encodeLzh(data, length, level, coding != BlockCoding::Compressed);
        // Too large for the staging size, so the block is encoded again in stored form.
        if (s64(c.size()) > staging)
            c = encodeLzh(data, length, 0);
        writeCompressedBlock(tag, length, c);
        return true;
    }
    default: {
        const u8 tag = length == kQvzLzssWFullLength ? kQvzTagLzssWFull : kQvzTagLzssW;
        if (!tryCompressed) {
            writeStoredOrRaw(data, length);
            return true;
        }
        std::vector<u8> c = encodeLzssW(data, length, level, coding != BlockCoding::Compressed);
        if (s64(c.size()) > staging)
            c = encodeLzssW(data, length, 0);
        writeCompressedBlock(tag, length, c);
        return true;
    }
    }
}

// Adds a copy of length bytes from the reference after moving skip bytes forward from its current
// position. Fails only for a member without the delta flag.
bool Writer::addReferenceCopy(u32 length, u32 skip, bool wide)
{
    if (!m_delta)
        return false;
    u32 w0, w1;
    qvzRefCheckWords(length, skip, w0, w1);
    // The short form needs both numbers to fit 16 bits; wide forces the long one. The check words
    // are cut to the same width as the numbers.
    if (!wide && length <= 0xFFFF && skip <= 0xFFFF) {
        m_out.push_back(kQvzTagRefCopy16);
        putU16(m_out, length);
        putU16(m_out, skip);
        if (m_checked) {
            putU16(m_out, w0 & 0xFFFF);
            putU16(m_out, w1 & 0xFFFF);
        }
    } else {
        m_out.push_back(kQvzTagRefCopy32);
        putU32(m_out, length);
        putU32(m_out, skip);
        if (m_checked) {
            putU32(m_out, w0);
            putU32(m_out, w1);
        }
    }
    m_size += length;
    return true;
}

// ---------------------------------------------------------------------------
// Whole members
// ---------------------------------------------------------------------------

namespace {

// Segments cover the data in order and without gaps. The skip counts from the end of the previous
// copy, not from the start of the reference.
struct Segment {
    bool reference;
    u64 from;   // literal: start in the data; reference: skip
    u64 length;
};

// Ranges of the data equal to ranges of the reference, in increasing
// reference order: fingerprints of 32-byte windows of the reference every 16
// bytes, looked up for every position of the data with a rolling hash.
std::vector<Segment> findReferenceCopies(const u8* data, size_t size, const u8* ref, size_t refSize,
                                         s32 minMatch)
{
    constexpr size_t kWindow = 32;
    // A common range of 47 bytes contains at least one whole indexed window: at most 15 bytes to
    // the next multiple of 16, then 32.
    constexpr size_t kStride = 16;
    constexpr u64 kBase = 0x100000001B3ull;
    std::vector<Segment> segments;
    auto literal = [&](u64 from, u64 to) {
        if (to > from)
            segments.push_back({false, from, to - from});
    };
    if (!ref || refSize < kWindow || size < kWindow) {
        literal(0, size);
        return segments;
    }
    // Weight of the oldest byte in the window hash, kBase to the power 31, needed to take that
    // byte out again. All hash arithmetic wraps at 64 bits.
    u64 topPower = 1;
    for (size_t i = 1; i < kWindow; ++i)
        topPower *= kBase;
    auto hashOf = [&](const u8* p) {
        u64 h = 0;
        for (size_t i = 0; i < kWindow; ++i)
            h = h * kBase + p[i];
        return h;
    };
    std::vector<std::pair<u64, u32>> index;
    for (size_t p = 0; p + kWindow <= refSize; p += kStride)
        index.push_back({hashOf(ref + p), u32(p)});
    std::sort(index.begin(), index.end());

    u64 refPos = 0;   // the reference stream's position
    u64 pending = 0;  // start of the literal bytes not yet emitted
    size_t t = 0;
    u64 h = hashOf(data);
    while (t + kWindow <= size) {
        // The reference is only read forwards, so the search starts at the first window with this
        // hash at or after refPos.
        auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(h, u32(refPos)));
        bool matched = false;
        for (; it != index.end() && it->first == h; ++it) {
            const u64 p = it->second;
            // Equal hashes do not prove equal bytes.
            if (std::memcmp(ref + p, data + t, kWindow) != 0)
                continue;
            // Extend forwards, then backwards over pending literals.
            u64 len = kWindow;
            while (t + len < size && p + len < refSize && data[t + len] == ref[p + len])
                ++len;
            u64 back = 0;
            // Going back recovers bytes skipped because windows are indexed only every 16 bytes.
            // It stops at bytes already emitted and at reference bytes already passed.
            while (t - back > pending && p - back > refPos && data[t - back - 1] == ref[p - back - 1])
                ++back;
            if (len + back < u64(minMatch))
                break;
            literal(pending, t - back);
            // With refPos 100, a window at 160 and 5 bytes gained backwards, the skip is 55.
            segments.push_back({true, p - back - refPos, len + back});
            refPos = p + len;
            t += len;
            pending = t;
            matched = true;
            break;
        }
        if (matched) {
            // The rolling hash moves by one byte only, so a jump needs a fresh one.
            if (t + kWindow <= size)
                h = hashOf(data + t);
            continue;
        }
        if (t + kWindow < size)
            h = (h - data[t] * topPower) * kBase + data[t + kWindow];
        ++t;
    }
    literal(pending, size);
    return segments;
}

} // namespace

// Builds a whole member in memory. Bad options return false with a message, if error is not null,
// and leave member untouched.
bool compress(const u8* data, size_t size, const Options& options, Member& member, std::string* error)
{
    auto fail = [&](const char* message) {
        if (error)
            *error = message;
        return false;
    };
    if (options.mode < kQvzModeFirst || options.mode > kQvzModeLast)
        return fail("the mode must be 1, 2, 3 or 4");
    if (options.level < 0 || options.level > 3)
        return fail("the level must be 0 to 3");
    const s32 maxBlock = kQvzModes[options.mode].blockSize;
    if (options.blockSize < 0 || options.blockSize > maxBlock)
        return fail("the block size must not exceed the mode's block buffer");
    // Larger sizes would not fit the signed 32-bit lengths used for blocks.
    if (size > 0x7FFFFFFFu)
        return fail("a member must be smaller than 2 GiB");
    if (!options.delta && options.reference)
        return fail("a reference needs a delta member");
    const s32 blockSize = options.blockSize > 0 ? options.blockSize : maxBlock;

    Writer writer(options.mode, options.checked, options.delta, options.level);
    std::vector<Segment> segments;
    // The minimum is raised to 32 because shorter matches are never looked up. A delta member
    // without a reference comes out as literals only, and empty input gives no segments and thus
    // no blocks.
    if (options.delta)
        segments = findReferenceCopies(data, size, options.reference, options.referenceSize,
                                       std::max(options.minReferenceMatch, 32));
    else if (size > 0)
        segments.push_back({false, 0, size});
    for (const Segment& s : segments) {
        if (s.reference) {
            writer.addReferenceCopy(u32(s.length), u32(s.from));
            continue;
        }
        for (u64 pos = 0; pos < s.length;) {
            // 700000 literal bytes in blocks of 524288 become 524288 and 175712. n stays within
            // the mode's limit, so addBlock accepts it. Each literal range starts a new block.
            const s32 n = s32(std::min<u64>(u64(blockSize), s.length - pos));
            writer.addBlock(data + s.from + pos, n);
            pos += u64(n);
        }
    }
    member.data = writer.getBytes();
    member.flags = writer.getFlags();
    member.size = writer.getSize();
    return true;
}

} // namespace QvzTool

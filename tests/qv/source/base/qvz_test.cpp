// Decompressing stream, block decoders and our compressor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/memoryinputstream.h"
#include "base/qvzdecoder.h"
#include "base/qvzformat.h"
#include "base/qvzinputstream.h"
#include "qvzcompressor.h"
#include "support/testsupport.h"

using Qv::s32;
using Qv::s64;
using Qv::SysError;
using Qv::u32;
using Qv::u8;

namespace {

using QvzBytes = std::vector<u8>;

// ---------------------------------------------------------------------------
// Corpus: configuration-like text, random bytes, long runs and repeats.

void qvzAppendText(QvzBytes& out, size_t bytes, std::mt19937& rng)
{
    static const char* const words[] = {"flipper", "bumper", "ramp", "spinner", "target", "magnet",
                                        "lamp",    "ball",   "score", "mode",   "jackpot", "multiball"};
    // The loop adds whole lines, so it usually runs past the end; the resize below cuts the last
    // line to make the growth exactly the given byte count.
    const size_t end = out.size() + bytes;
    char line[128];
    while (out.size() < end) {
        // The longest line the word list and the two number ranges allow is 52 characters, so it
        // fits the 128-byte buffer and n is the full length written.
        const int n = std::snprintf(line, sizeof line, "%s_%u.%s = %u  # %s %s\n", words[rng() % 12],
                                    unsigned(rng() % 40), words[rng() % 12], unsigned(rng() % 1000),
                                    words[rng() % 12], words[rng() % 12]);
        out.insert(out.end(), line, line + n);
    }
    out.resize(end);
}

void qvzAppendRandom(QvzBytes& out, size_t bytes, std::mt19937& rng)
{
    for (size_t i = 0; i < bytes; ++i)
        out.push_back(u8(rng()));
}

// With scale 262144 the parts are 1048576 text, 524288 random, 65836 of 'z', 65 patterns of 1000,
// twice 40000 random and 262144 text: 2045844 bytes in total. The same scale and seed give the
// same bytes within a build, so other tests can compare against a slice of it.
QvzBytes qvzMakeCorpus(size_t scale, u32 seed)
{
    std::mt19937 rng(seed);
    QvzBytes c;
    qvzAppendText(c, 4 * scale, rng);
    qvzAppendRandom(c, 2 * scale, rng);
    c.insert(c.end(), scale / 4 + 300, u8('z')); // runs longer than any match
    QvzBytes pattern;
    qvzAppendRandom(pattern, 1000, rng);
    for (size_t i = 0; i < scale / 4000; ++i) // repeats at distance 1000
        c.insert(c.end(), pattern.begin(), pattern.end());
    pattern.clear();
    qvzAppendRandom(pattern, std::min<size_t>(40000, scale / 4), rng);
    for (int i = 0; i < 2; ++i) // at full scale, repeats beyond the 32 KiB window
        c.insert(c.end(), pattern.begin(), pattern.end());
    qvzAppendText(c, scale, rng);
    return c;
}

// About 2 MiB.
const QvzBytes& qvzBigCorpus()
{
    // Built on first use and kept for the whole run, so the reference stays valid and tests may
    // hold pointers into it.
    static const QvzBytes corpus = qvzMakeCorpus(256 * 1024, 1);
    return corpus;
}

// A later version of a file: small edits close together (reference copies of
// tag 64), a long deletion and long unchanged stretches (tag 65).
QvzBytes qvzEdited(const QvzBytes& base, u32 seed, size_t editSpan)
{
    // Edits start only below editSpan, so base must stay longer than editSpan even after five
    // erasures of up to 300 bytes each. Of the 16 edits six insert text, five erase and five
    // change one byte.
    std::mt19937 rng(seed);
    QvzBytes out = base;
    for (int i = 0; i < 16; ++i) {
        const size_t at = rng() % editSpan;
        switch (i % 3) {
        case 0: {
            QvzBytes ins;
            qvzAppendText(ins, 1 + rng() % 200, rng);
            out.insert(out.begin() + long(at), ins.begin(), ins.end());
            break;
        }
        // The end is clamped to the current size, since a start near the end plus up to 300 bytes
        // could pass it.
        case 1: out.erase(out.begin() + long(at), out.begin() + long(std::min(out.size(), at + 1 + rng() % 300))); break;
        default: out[at] ^= 0x5A; break;
        }
    }
    // For the big corpus with editSpan 600000 this drops bytes 650000 to 729999, an 80000-byte gap
    // that does not fit a 16-bit skip. Short inputs such as the 33044-byte fuzz sample keep their
    // tail.
    if (out.size() > editSpan + 200000)
        out.erase(out.begin() + long(editSpan + 50000), out.begin() + long(editSpan + 130000));
    return out;
}

// ---------------------------------------------------------------------------
// Decoding helpers

struct QvzDecoded {
    // Sized to the declared length and zero-filled from the start; only the first got bytes were
    // really decoded.
    QvzBytes bytes;
    s32 got = 0;
    SysError error;
};

// Decodes through the stream with read sizes 1, 17, 4096 and 600000 in turn.
QvzDecoded qvzDecodeMixed(Qv::QvzInputStream& stream, const QvzBytes& stored, u8 flags, s32 size,
                          const QvzBytes* reference = nullptr)
{
    static const s32 kSizes[] = {1, 17, 4096, 600000};
    Qv::MemoryInputStream source(stored.data(), s32(stored.size()));
    // Declared outside the if so that it lives as long as the reads that go through the stream's
    // pointer to it.
    Qv::MemoryInputStream ref;
    if (reference)
        ref.setm_(reference->data(), s32(reference->size()));
    stream.setStream(&source, size, flags);
    if (reference)
        stream.setReferenceStream(&ref);
    QvzDecoded d;
    d.bytes.assign(size_t(size), 0);
    // The last read is cut to what is still missing: a size of 20 is read as 1, 17 and 2. A short
    // read ends the loop, so a stream that fails cannot keep it spinning, and a negative result
    // adds nothing to got.
    for (size_t i = 0; d.got < size; ++i) {
        const s32 n = std::min(kSizes[i % 4], size - d.got);
        const s32 got = stream.read(d.bytes.data() + d.got, n);
        d.got += std::max(got, 0);
        if (got < n)
            break;
    }
    d.error = stream.getLastError();
    return d;
}

QvzDecoded qvzDecodeMixed(const QvzBytes& stored, u8 flags, s32 size, const QvzBytes* reference = nullptr)
{
    Qv::QvzInputStream stream;
    return qvzDecodeMixed(stream, stored, flags, size, reference);
}

// The tags of a member's blocks, in order.
std::vector<u8> qvzTagsOf(const QvzBytes& m, u8 flags)
{
    // The walk goes from header to header by the stored lengths and decodes nothing. It reads
    // without bounds checks, so it may only be given well-formed members, such as those the writer
    // makes.
    const bool checked = (flags & Qv::kQvzFlagChecked) != 0;
    std::vector<u8> tags;
    size_t p = 0;
    auto le = [&](size_t at, int n) {
        u32 v = 0;
        for (int i = 0; i < n; ++i)
            v |= u32(m[at + size_t(i)]) << (8 * i);
        return v;
    };
    while (p < m.size()) {
        const u8 tag = m[p++];
        tags.push_back(tag);
        switch (tag) {
        // le reads the length at the old p before the sum is added. For an unchecked raw block of
        // 10 bytes p moves by 2 + 10 and lands on the next tag. With checks on, a 4-byte CRC
        // stands between header and data.
        case 0: p += 2 + (checked ? 4 : 0) + le(p, 2); break;
        case 1:
        // The stored length is the second field, hence p + 2; the decoded length before it does
        // not matter for finding the next tag.
        case 2: p += 4 + (checked ? 4 : 0) + le(p + 2, 2); break;
        case 3:
        // With checks these headers carry six check bytes and a 4-byte CRC, ten bytes more. There
        // is no decoded length in them, unlike tags 4 and 14 below, where the stored length starts
        // three bytes later.
        case 13: p += 3 + (checked ? 10 : 0) + le(p, 3); break;
        case 4:
        case 14: p += 6 + (checked ? 10 : 0) + le(p + 3, 3); break;
        // Reference copies have no data behind them: two fields of 2 bytes, or of 4 bytes for tag
        // 65, doubled when two check words of the same width follow.
        case 64: p += 4 + (checked ? 4 : 0); break;
        case 65: p += 8 + (checked ? 8 : 0); break;
        // Without knowing the tag there is no way to tell where the next block starts, so the walk
        // ends here with the tags found so far.
        default: ADD_FAILURE() << "unknown tag " << int(tag); return tags;
        }
    }
    return tags;
}

bool qvzHasTag(const std::vector<u8>& tags, u8 tag)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// ---------------------------------------------------------------------------
// Hand-made members and bit streams

void qvzPutLe(QvzBytes& out, u32 v, int bytes)
{
    // Least significant byte first: 5000 (0x1388) in two bytes becomes 0x88, 0x13. Bits above the
    // given width are dropped.
    for (int i = 0; i < bytes; ++i)
        out.push_back(u8(v >> (8 * i)));
}

// One block of a member as the format lays it out (valid checks).
void qvzAppendBlock(QvzBytes& m, u8 tag, u32 decoded, const QvzBytes& data, bool checked)
{
    // The decoded length is written as given and not compared with the data, so tests can build
    // blocks whose header and contents disagree. For tag 0 it is the only length written and must
    // equal the data size if another block is to follow.
    const u32 c = u32(data.size());
    m.push_back(tag);
    // The six check bytes, where a tag has them, go before the CRC. They cover the two lengths,
    // while the CRC covers only the stored data, so damage to either part is caught by its own
    // check.
    auto checks = [&](bool withBytes) {
        if (!checked)
            return;
        if (withBytes) {
            u8 b[6];
            Qv::qvzBlockCheckBytes(decoded, c, b);
            m.insert(m.end(), b, b + 6);
        }
        qvzPutLe(m, Qv::crc32(data.data(), s32(c)), 4);
    };
    switch (tag) {
    case 0:
        qvzPutLe(m, decoded, 2);
        checks(false);
        break;
    case 1:
    case 2:
        qvzPutLe(m, decoded, 2);
        qvzPutLe(m, c, 2);
        checks(false);
        break;
    case 3:
    case 13:
        // The decoded length does not appear in this header; with checks on it still enters the
        // check bytes, so the caller has to pass the right one.
        qvzPutLe(m, c, 3);
        checks(true);
        break;
    case 4:
    case 14:
        qvzPutLe(m, decoded, 3);
        qvzPutLe(m, c, 3);
        checks(true);
        break;
    default: break; // a tag of no format
    }
    m.insert(m.end(), data.begin(), data.end());
}

// n is the number of bytes to copy and skip the number of reference bytes to pass over first,
// counted from where the previous copy ended. Both fields and both check words share the width of
// the tag, and there is no CRC because no data follows.
void qvzAppendRefCopy(QvzBytes& m, bool wide, u32 n, u32 skip, bool checked)
{
    m.push_back(wide ? Qv::kQvzTagRefCopy32 : Qv::kQvzTagRefCopy16);
    const int w = wide ? 4 : 2;
    qvzPutLe(m, n, w);
    qvzPutLe(m, skip, w);
    if (checked) {
        u32 w0, w1;
        Qv::qvzRefCheckWords(n, skip, w0, w1);
        qvzPutLe(m, w0, w);
        qvzPutLe(m, w1, w);
    }
}

// Bits, most significant first.
class QvzBitSink {
public:
    // Only the low n bits of value are written, and n = 0 writes nothing, which lets symbols
    // without a code or without extra bits go through the same call.
    void put(u32 value, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            // A byte is added only when its first bit arrives, so m_used == 0 means that the last
            // byte is full or there is none yet. Unused low bits of the last byte stay zero.
            if (m_used == 0)
                m_bytes.push_back(0);
            if ((value >> i) & 1)
                m_bytes.back() |= u8(0x80 >> m_used);
            m_used = (m_used + 1) & 7;
        }
    }
    // Returns a padded copy, so the sink itself can take more bits afterwards. The tests ask for
    // an even length for tag-2 data and for the memory bit stream.
    QvzBytes bytes(bool evenLength = false) const
    {
        QvzBytes b = m_bytes;
        if (evenLength && b.size() % 2)
            b.push_back(0);
        return b;
    }

private:
    QvzBytes m_bytes;
    // Bits already taken in the last byte, 0 to 7.
    int m_used = 0;
};

// Canonical (shorter codes smaller) or longest-first code assignment.
std::vector<u32> qvzCodes(const std::vector<u8>& lengths, bool longestFirst)
{
    // Lengths up to 16 are allowed; index 0 counts the symbols that have no code.
    int count[17] = {};
    int longest = 0;
    for (u8 l : lengths) {
        ++count[l];
        longest = std::max<int>(longest, l);
    }
    u32 next[17] = {};
    if (longestFirst) {
        // Works down from code 0 at the longest length. Lengths 1, 2, 3, 3 give next[3] = 0,
        // next[2] = (0 + 2) / 2 = 1 and next[1] = (1 + 1) / 2 = 1, that is the codes 1, 01, 000
        // and 001.
        for (int l = longest - 1; l >= 1; --l)
            next[l] = (next[l + 1] + u32(count[l + 1])) / 2;
    } else {
        // Symbols without a code must not push the first 1-bit code upwards. For lengths 1, 2, 3,
        // 3 the loop then gives next[1] = 0, next[2] = 2 and next[3] = 6, that is the codes 0, 10,
        // 110 and 111.
        count[0] = 0;
        u32 code = 0;
        for (int l = 1; l <= 16; ++l) {
            code = (code + u32(count[l - 1])) << 1;
            next[l] = code;
        }
    }
    std::vector<u32> codes(lengths.size());
    // Symbols of one length get consecutive codes in index order, through the increment. Length 0
    // gives code 0, which has no effect because it is written with zero bits.
    for (size_t i = 0; i < lengths.size(); ++i)
        codes[i] = lengths[i] ? next[lengths[i]]++ : 0;
    return codes;
}

// A compressed sub-block of a tag-3/4 block: its decoded length, the 820
// code lengths (each written with a 5-bit code-length code), then the caller's
// symbols.
struct QvzLzhSubBlock {
    // 512 codes of 9 bits fill the code space exactly, so by default a symbol's code equals its
    // number. A test that wants other lengths has to change main and dist before begin.
    std::vector<u8> main = std::vector<u8>(512, 9);
    std::vector<u8> dist = std::vector<u8>(308, 9);
    std::vector<u32> mainCodes, distCodes;

    // Must run before literal and match, which use the codes computed here. The length takes 24
    // bits in two parts, the upper 16 first: 5000 is written as 0x13 and then 0x88.
    void begin(QvzBitSink& b, s32 length)
    {
        mainCodes = qvzCodes(main, false);
        distCodes = qvzCodes(dist, false);
        b.put(1, 1);
        b.put(u32(length) >> 8, 16);
        b.put(u32(length) & 0xFF, 8);
        b.put(1, 1);
        // All 19 code-length symbols get a 5-bit code, so symbol i has code i and the lengths
        // below can be written as plain 5-bit numbers.
        for (int i = 0; i < 19; ++i)
            b.put(5, 3);
        for (u8 l : main)
            b.put(l, 5);
        for (u8 l : dist)
            b.put(l, 5);
    }
    void literal(QvzBitSink& b, u8 v) { b.put(mainCodes[v], main[v]); }
    void match(QvzBitSink& b, int len, int u, u32 extra = 0, int extraBits = 0)
    {
        // Match symbols follow the 256 literals and start at length 2: length 2 is symbol 256,
        // length 3 is 257. The distance symbol u comes next and its extra bits last; 0 to 3 pick a
        // recent distance and larger ones name a distance.
        const int m = 256 + len - 2;
        b.put(mainCodes[size_t(m)], main[size_t(m)]);
        b.put(distCodes[size_t(u)], dist[size_t(u)]);
        b.put(extra, extraBits);
    }
};

// Copies a match the plain way.
void qvzCopy(QvzBytes& out, u32 dist, int len)
{
    // Going byte by byte matters when len is greater than dist, as the copy then reads bytes it
    // has just written: distance 1 repeats the last byte. The source index moves along because out
    // grows with each step.
    for (int i = 0; i < len; ++i)
        out.push_back(out[out.size() - dist]);
}

// ---------------------------------------------------------------------------
// Whole members over the corpus

struct QvzModeCase {
    // Goes into the low bits of the member's flags; checked adds 0x80, so mode 2 with checks is
    // 0x82.
    s32 mode;
    bool checked;
};

std::string qvzCaseName(const testing::TestParamInfo<QvzModeCase>& info)
{
    // GoogleTest accepts only letters, digits and underscores in these names and needs them to be
    // unique, hence forms such as Mode2Checked.
    return "Mode" + std::to_string(info.param.mode) + (info.param.checked ? "Checked" : "Plain");
}

const QvzModeCase kQvzModeCases[] = {{1, false}, {1, true}, {2, false}, {2, true},
                                     {3, false}, {3, true}, {4, false}, {4, true}};

class QvzCorpusTest : public testing::TestWithParam<QvzModeCase> {};

TEST_P(QvzCorpusTest, DecodesWithMixedReadSizes)
{
    const QvzBytes& corpus = qvzBigCorpus();
    QvzTool::Options options;
    options.mode = GetParam().mode;
    options.checked = GetParam().checked;
    options.level = 1;
    QvzTool::Member m;
    ASSERT_TRUE(QvzTool::compress(corpus.data(), corpus.size(), options, m));
    EXPECT_EQ(m.size, corpus.size());
    EXPECT_EQ(m.flags, u8(GetParam().mode | (GetParam().checked ? 0x80 : 0)));
    // The random parts, more than half a million bytes, cannot shrink, so the bound asks the text,
    // runs and repeats to do the saving.
    EXPECT_LT(m.data.size(), corpus.size() * 3 / 4);

    // Every coding of the mode occurs: raw or stored data for the random
    // part, the compressed tag for the rest.
    const std::vector<u8> tags = qvzTagsOf(m.data, m.flags);
    // Indexed by mode, with row 0 there only to keep the numbers aligned. Tags 3 and 13 hold no
    // decoded length while 4 and 14 state it, so modes 2 and 4 must show both header forms. In
    // blocks of 524288 bytes the corpus leaves 472980 for a shorter last one.
    static const u8 kTags[5][2] = {{0, 0}, {0, 1}, {3, 4}, {0, 2}, {13, 14}};
    EXPECT_TRUE(qvzHasTag(tags, kTags[options.mode][0]));
    EXPECT_TRUE(qvzHasTag(tags, kTags[options.mode][1]));

    Qv::QvzInputStream stream;
    const QvzDecoded d = qvzDecodeMixed(stream, m.data, m.flags, s32(m.size));
    ASSERT_EQ(d.got, s32(corpus.size())) << "error kind " << d.error.getKind();
    EXPECT_TRUE(d.bytes == corpus);
    // Past the end: end of data.
    u8 extra;
    // The destination is valid and the count is not zero, so a result of 0 can only come from the
    // end of the member.
    EXPECT_EQ(stream.read(&extra, 1), 0);
    EXPECT_EQ(stream.getLastError().getKind(), SysError::EndOfData);
}

TEST_P(QvzCorpusTest, DecodesDeltaMember)
{
    const QvzBytes& reference = qvzBigCorpus();
    // The edits fall in the first 600000 bytes and the big deletion after them, so short copies,
    // inserted text and very long copies all occur in one member.
    const QvzBytes target = qvzEdited(reference, 7, 600000);
    QvzTool::Options options;
    options.mode = GetParam().mode;
    options.checked = GetParam().checked;
    options.level = 1;
    options.delta = true;
    // The options only carry a pointer, and the same reference bytes have to be given again when
    // the member is decoded.
    options.reference = reference.data();
    options.referenceSize = reference.size();
    QvzTool::Member m;
    ASSERT_TRUE(QvzTool::compress(target.data(), target.size(), options, m));
    EXPECT_EQ(m.flags & Qv::kQvzFlagDelta, Qv::kQvzFlagDelta);
    // The target still contains the random half megabyte, which no mode can compress, so a member
    // this small proves that the bytes come from the reference.
    EXPECT_LT(m.data.size(), 40000u);
    const std::vector<u8> tags = qvzTagsOf(m.data, m.flags);
    EXPECT_TRUE(qvzHasTag(tags, Qv::kQvzTagRefCopy16));
    // The untouched stretches and the 80000-byte gap exceed what a 16-bit field can hold (65535),
    // so the wide form has to appear next to the narrow one.
    EXPECT_TRUE(qvzHasTag(tags, Qv::kQvzTagRefCopy32));

    const QvzDecoded d = qvzDecodeMixed(m.data, m.flags, s32(m.size), &reference);
    ASSERT_EQ(d.got, s32(target.size())) << "error kind " << d.error.getKind();
    EXPECT_TRUE(d.bytes == target);
}

INSTANTIATE_TEST_SUITE_P(Qvz, QvzCorpusTest, testing::ValuesIn(kQvzModeCases), qvzCaseName);

// Every mode, level and block coding of the writer on a smaller sample.
TEST(QvzCompressor, EveryLevelAndCodingRoundTrips)
{
    const QvzBytes sample = qvzMakeCorpus(24 * 1024, 3);
    for (s32 mode = 1; mode <= 4; ++mode) {
        for (s32 level = 0; level <= 3; ++level) {
            QvzTool::Options options;
            options.mode = mode;
            options.level = level;
            // Levels 1 and 3 are written with checks and levels 0 and 2 without, so each mode
            // meets both kinds.
            options.checked = level % 2 == 1;
            QvzTool::Member m;
            ASSERT_TRUE(QvzTool::compress(sample.data(), sample.size(), options, m));
            const QvzDecoded d = qvzDecodeMixed(m.data, m.flags, s32(m.size));
            EXPECT_TRUE(d.got == s32(sample.size()) && d.bytes == sample) << "mode " << mode << " level " << level;
        }
        for (QvzTool::BlockCoding coding : {QvzTool::BlockCoding::Raw, QvzTool::BlockCoding::Compressed}) {
            QvzTool::Writer w(mode, true, false);
            // Mode 1 takes at most 4096 bytes in a block; the cap of 30000 gives the other modes
            // several blocks too. The 196764-byte sample then splits into six full blocks and a
            // last one of 16764.
            const s32 block = std::min<s32>(w.getMaxBlockSize(), 30000);
            for (size_t pos = 0; pos < sample.size(); pos += size_t(block))
                ASSERT_TRUE(w.addBlock(sample.data() + pos, s32(std::min<size_t>(size_t(block), sample.size() - pos)), coding));
            const QvzDecoded d = qvzDecodeMixed(w.getBytes(), w.getFlags(), s32(w.getSize()));
            EXPECT_TRUE(d.got == s32(sample.size()) && d.bytes == sample) << "mode " << mode << " coding " << int(coding);
        }
    }
    QvzTool::Options bad;
    std::string message;
    QvzTool::Member m;
    bad.mode = 5;
    EXPECT_FALSE(QvzTool::compress(sample.data(), sample.size(), bad, m, &message));
    EXPECT_FALSE(message.empty());
    bad.mode = 1;
    // One byte more than mode 1 allows. The writer has to refuse the same size when it is handed
    // over as a single block, as checked below.
    bad.blockSize = 4097;
    EXPECT_FALSE(QvzTool::compress(sample.data(), sample.size(), bad, m, &message));
    QvzTool::Writer w(1, false, false);
    EXPECT_FALSE(w.addBlock(sample.data(), 4097));
    EXPECT_FALSE(w.addReferenceCopy(10, 0)); // no delta member
}

// ---------------------------------------------------------------------------
// The stream's behaviour

TEST(QvzStream, RawBlockThenLzssMatchOfIt)
{
    const u8 ten[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    QvzTool::Writer w(1, false, false);
    ASSERT_TRUE(w.addBlock(ten, 10, QvzTool::BlockCoding::Raw));
    // The stored data is the flag byte 0x01, whose lowest bit announces a match, and the token
    // 0x0097: the low four bits are 7 for length 7 + 3 = 10, the rest is 9 for distance 9 + 1 =
    // 10. The match therefore reads the raw block before it.
    ASSERT_TRUE(w.addBlock(ten, 10, QvzTool::BlockCoding::Compressed));
    // Raw block, then a tag-1 block of one match: length 10, distance 10.
    const QvzBytes expectedMember = {0, 10, 0, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9',
                                     1, 10, 0, 3, 0, 0x01, 0x97, 0x00};
    EXPECT_EQ(w.getBytes(), expectedMember);
    const QvzDecoded d = qvzDecodeMixed(w.getBytes(), w.getFlags(), 20);
    ASSERT_EQ(d.got, 20);
    EXPECT_EQ(std::string(d.bytes.begin(), d.bytes.end()), "01234567890123456789");
}

TEST(QvzStream, LzssDistanceOneRepeatsPreviousByte)
{
    QvzBytes m;
    // Flag byte 0x02 means a literal, then a match. The token 0x000F gives length 15 + 3 = 18 at
    // distance 1, so with the literal 'x' the block decodes to 19 bytes, and the match reads its
    // own output.
    qvzAppendBlock(m, 1, 19, {0x02, 'x', 0x0F, 0x00}, true);
    const QvzDecoded d = qvzDecodeMixed(m, 0x81, 19);
    ASSERT_EQ(d.got, 19);
    EXPECT_EQ(std::string(d.bytes.begin(), d.bytes.end()), std::string(19, 'x'));
}

// Passes each low-level call on unchanged and notes the requested and the returned count, which
// shows how the front end splits a large read.
class QvzRecordingStream : public Qv::QvzInputStream {
public:
    s32 lread(void* destination, s32 count, SysError& error) override
    {
        const s32 got = Qv::QvzInputStream::lread(destination, count, error);
        calls.push_back({count, got});
        return got;
    }
    std::vector<std::pair<s32, s32>> calls;
};

TEST(QvzStream, LargeReadDecodesFirstBlockInPlaceAndRefillsForTheSecond)
{
    const QvzBytes& corpus = qvzBigCorpus();
    QvzTool::Writer w(2, false, false);
    ASSERT_TRUE(w.addBlock(corpus.data(), 524288));
    ASSERT_TRUE(w.addBlock(corpus.data() + 524288, 524288));
    EXPECT_EQ(qvzTagsOf(w.getBytes(), w.getFlags()), (std::vector<u8>{3, 3}));

    Qv::MemoryInputStream source(w.getBytes().data(), s32(w.getBytes().size()));
    QvzRecordingStream stream;
    stream.setStream(&source, 1048576, w.getFlags());
    QvzBytes out(600000);
    ASSERT_EQ(stream.read(out.data(), 600000), 600000);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), corpus.begin()));
    // One direct call (the second block does not fit in the 75712 bytes still
    // wanted), then the refill of the 512 KiB block buffer.
    ASSERT_EQ(stream.calls.size(), 2u);
    // 600000 is 64 times 9375, so rounding down to a multiple of 64 changes nothing here. The call
    // returns one whole block and leaves 75712 bytes to be served from the buffer.
    EXPECT_EQ(stream.calls[0], std::make_pair(600000 & ~63, 524288));
    EXPECT_EQ(stream.calls[1], std::make_pair(524288, 524288));
    // The refilled buffer still holds 524288 - 75712 = 448576 bytes, exactly the rest of the
    // member.
    ASSERT_EQ(stream.read(out.data(), 448576), 448576);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 448576, corpus.begin() + 600000));
}

TEST(QvzStream, ShortFirstBlockNeverGivesAShortRead)
{
    // A short first block, then a block that fills the whole block buffer:
    // the refill must not stop at the postponed block.
    const QvzBytes& corpus = qvzBigCorpus();
    for (s32 mode = 1; mode <= 4; ++mode) {
        // Checks are on for modes 2 and 4 only, so the postponed block is met with and without
        // check fields.
        QvzTool::Writer w(mode, mode % 2 == 0, false);
        const s32 full = w.getMaxBlockSize();
        ASSERT_TRUE(w.addBlock(corpus.data(), 10));
        ASSERT_TRUE(w.addBlock(corpus.data() + 10, full));
        Qv::MemoryInputStream source(w.getBytes().data(), s32(w.getBytes().size()));
        Qv::QvzInputStream stream;
        stream.setStream(&source, 10 + full, w.getFlags());
        QvzBytes out(static_cast<size_t>(10 + full));
        // Ten bytes come from the first block and 90 from the second, which does not fit the
        // request and has to pass through the block buffer. In mode 1 the next read then takes the
        // other 4006 of the 4106 bytes.
        ASSERT_EQ(stream.fread_(out.data(), 100), 100) << "mode " << mode;
        ASSERT_EQ(stream.fread_(out.data() + 100, full - 90), full - 90);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), corpus.begin())) << "mode " << mode;

        // The low level postpones without an error.
        Qv::MemoryInputStream again(w.getBytes().data(), s32(w.getBytes().size()));
        // Starts the same member again on a used stream; nothing of the first pass may remain.
        stream.setStream(&again, 10 + full, w.getFlags());
        SysError error;
        EXPECT_EQ(stream.lread(out.data(), 100, error), 10);
        // The full block needs more room than 100 bytes, so nothing is delivered, yet the block is
        // not lost: the third call offers enough room and gets it whole. A result of 0 alone is
        // therefore no sign of the end; the error has to be looked at too.
        EXPECT_EQ(stream.lread(out.data(), 100, error), 0);
        EXPECT_FALSE(error.isError());
        EXPECT_EQ(stream.lread(out.data(), full, error), full);
    }
}

TEST(QvzStream, ReferenceCopiesSkipAndSplitAcrossReads)
{
    QvzBytes reference(300);
    for (size_t i = 0; i < reference.size(); ++i)
        reference[i] = u8(i);
    QvzBytes m;
    qvzAppendRefCopy(m, false, 100, 0, true);
    qvzAppendBlock(m, 0, 3, {'a', 'b', 'c'}, true);
    qvzAppendRefCopy(m, true, 50, 20, true); // from reference offset 120

    Qv::MemoryInputStream source(m.data(), s32(m.size()));
    Qv::MemoryInputStream ref(reference.data(), s32(reference.size()));
    Qv::QvzInputStream stream;
    // The declared size is 100 + 3 + 50 = 153. The flags 0xC1 stand for mode 1 with checks and
    // reference copies.
    stream.setStream(&source, 153, 0xC1);
    stream.setReferenceStream(&ref);
    u8 out[153];
    SysError error;
    ASSERT_EQ(stream.lread(out, 60, error), 60);
    // This read crosses three blocks: 40 bytes of the first copy, the 3 raw bytes and 17 bytes of
    // the second copy, which leaves 33 for the next read.
    ASSERT_EQ(stream.lread(out + 60, 60, error), 60); // the last 40 bytes of the copy, the raw block
    ASSERT_EQ(stream.lread(out + 120, 60, error), 33);
    EXPECT_EQ(stream.lread(out, 60, error), 0);
    EXPECT_EQ(error.getKind(), SysError::EndOfData);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(out[i], u8(i));
    EXPECT_EQ(std::string(out + 100, out + 103), "abc");
    // The first copy ended at reference offset 100 and the second skips 20, so it starts at 120
    // and not at 20.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(out[103 + i], u8(120 + i));
}

// One damaged member, the size and flags it is decoded with, and the error kind expected from it;
// what names the case in failure messages.
struct QvzDamage {
    const char* what;
    u8 flags;
    s32 size;
    QvzBytes member;
    s32 kind;
};

// A checked member with one byte of its header or data flipped.
QvzDamage qvzFlipped(const char* what, u8 flags, s32 size, QvzBytes m, size_t at)
{
    // m is a copy, so one written member can serve for several cases. Flipping a bit guarantees a
    // change, whatever the byte was.
    m[at] ^= 0x10;
    return {what, flags, size, m, SysError::ChecksumMismatch};
}

std::vector<QvzDamage> qvzChecksumCases()
{
    std::vector<QvzDamage> cases;
    const QvzBytes& corpus = qvzBigCorpus();
    {
        QvzTool::Writer w(1, true, false);
        w.addBlock(corpus.data(), 4096, QvzTool::BlockCoding::Compressed);
        QvzBytes m = w.getBytes();
        // A checked tag-1 header is the tag, two 2-byte lengths and the CRC at offsets 5 to 8,
        // with the data from offset 9. Offset 6 therefore hits the CRC and 20 the data; tag 2 has
        // the same layout.
        cases.push_back(qvzFlipped("tag-1 CRC", w.getFlags(), 4096, m, 6));
        cases.push_back(qvzFlipped("tag-1 data", w.getFlags(), 4096, m, 20));
    }
    {
        QvzTool::Writer w(3, true, false);
        w.addBlock(corpus.data(), 32768, QvzTool::BlockCoding::Compressed);
        cases.push_back(qvzFlipped("tag-2 data", w.getFlags(), 32768, w.getBytes(), 100));
    }
    {
        QvzTool::Writer w(2, true, false);
        w.addBlock(corpus.data(), 524288);
        const QvzBytes m = w.getBytes();
        // The offsets below hold only for a tag-3 header: stored length at 1 to 3, check bytes at
        // 4 to 9, CRC at 10 to 13.
        EXPECT_EQ(m[0], 3);
        cases.push_back(qvzFlipped("tag-3 CRC", w.getFlags(), 524288, m, 11));
        cases.push_back(qvzFlipped("tag-3 check byte", w.getFlags(), 524288, m, 5));
        // The changed length must fail the check bytes; if it were used first, the CRC would be
        // taken over the wrong number of bytes.
        cases.push_back(qvzFlipped("tag-3 length", w.getFlags(), 524288, m, 1));
    }
    {
        QvzTool::Writer w(4, true, false);
        w.addBlock(corpus.data(), 5000);
        // Tag 14 also states the decoded length at offsets 1 to 3, before the stored length, which
        // moves the check bytes to 7 to 12.
        cases.push_back(qvzFlipped("tag-14 check byte", w.getFlags(), 5000, w.getBytes(), 9));
        cases.push_back(qvzFlipped("tag-14 decoded length", w.getFlags(), 5000, w.getBytes(), 2));
    }
    {
        QvzBytes m;
        qvzAppendRefCopy(m, false, 10, 5, true);
        // The narrow form has its check words at offsets 5 to 8, so 6 lies in the first one. In
        // the wide form below they take 9 to 16, and 15 lies in the second one.
        cases.push_back(qvzFlipped("tag-64 check word", 0xC1, 10, m, 6));
        m.clear();
        qvzAppendRefCopy(m, true, 10, 5, true);
        cases.push_back(qvzFlipped("tag-65 check word", 0xC4, 10, m, 15));
    }
    return cases;
}

TEST(QvzStream, FailedChecksGiveChecksumMismatch)
{
    // Long enough for the skip of 5 and the copy of 10, so the reference copies have no reason to
    // fail except their check words.
    const QvzBytes reference(100, 7);
    for (const QvzDamage& c : qvzChecksumCases()) {
        const QvzDecoded d = qvzDecodeMixed(c.member, c.flags, c.size, &reference);
        EXPECT_LT(d.got, c.size) << c.what;
        EXPECT_EQ(d.error.getKind(), c.kind) << c.what;
    }
}

std::vector<QvzDamage> qvzMalformedCases()
{
    std::vector<QvzDamage> cases;
    // Takes m by value and moves that copy into the case, so the same bytes can be added again
    // under other flags, as the reference copy below is.
    auto add = [&](const char* what, u8 flags, s32 size, QvzBytes m) {
        cases.push_back({what, flags, size, std::move(m), SysError::System});
    };
    QvzBytes m;
    // Tag 2 belongs to mode 3, but the flags say mode 1. The block is otherwise well-formed, so
    // the mode alone has to rule it out.
    qvzAppendBlock(m, 2, 4, QvzBytes(4, 0), false);
    add("tag of another mode", 1, 4, m);
    m.clear();
    qvzAppendBlock(m, 99, 0, {}, false);
    add("unknown tag", 1, 4, m);
    m.clear();
    qvzAppendRefCopy(m, false, 4, 0, false);
    add("reference copy in a plain member", 1, 4, m);
    add("reference copy without a reference stream", 0x41, 4, m);
    m.clear();
    qvzAppendRefCopy(m, false, 40, 0, false);
    add("reference copy past the member", 0x41, 4, m);
    m.clear();
    qvzAppendBlock(m, 0, 5000, QvzBytes(5000, 1), false);
    add("raw block above the block buffer", 1, 5000, m);
    m.clear();
    qvzAppendBlock(m, 0, 20, QvzBytes(20, 1), false);
    add("block longer than the member", 1, 10, m);
    m.clear();
    // Written with valid checks so that they pass and the length itself must be refused: 600000 is
    // more than the 524288 bytes of mode 2's buffer.
    qvzAppendBlock(m, 4, 600000, QvzBytes(16, 0), true);
    add("tag-4 length above the block buffer", 0x82, 600000, m);
    m.clear();
    qvzAppendBlock(m, 1, 100, QvzBytes(5000, 0), false);
    add("compressed length above the staging buffer", 1, 100, m);
    m.clear();
    // Flag byte 0x01 and token 0 make a match of length 3 at distance 1 with no byte decoded
    // before it.
    qvzAppendBlock(m, 1, 3, {0x01, 0x00, 0x00}, false);
    add("tag-1 match before the window start", 1, 3, m);
    m.clear();
    // Flag byte 0x00 promises eight literals, but only one is there. The stored length is right,
    // so the block is complete in the source and yet bad, which gives a system error and not an
    // end of data.
    qvzAppendBlock(m, 1, 30, {0x00, 'a'}, false);
    add("tag-1 data ends early", 1, 30, m);
    m.clear();
    // The header 0x1001 selects k = 1. The token of zero is the shortest distance and length that
    // k has, and even that lies before the first byte of the block.
    qvzAppendBlock(m, 14, 4, {0x01, 0x10, 0x01, 0x00, 0x00}, false);
    add("tag-14 match before the block start", 4, 4, m);
    m.clear();
    // The header 0x0005 has k = 0, a raw run of 5 + 1 = 6 bytes in a block that declares 4.
    qvzAppendBlock(m, 14, 4, {0x05, 0x00, 'a', 'b', 'c', 'd', 'e', 'f'}, false);
    add("tag-14 block decoding past its length", 4, 4, m);
    {
        QvzBitSink b;
        QvzLzhSubBlock s;
        s.begin(b, 2);
        s.literal(b, 'a');
        // Symbol 8 lies 4 past the recent-distance symbols in slot 0, whose base is 1, hence 1 + 4
        // = 5.
        s.match(b, 2, 8); // distance 5 after one byte
        m.clear();
        qvzAppendBlock(m, 4, 3, b.bytes(), false);
        add("tag-4 match before the block start", 2, 3, m);
    }
    {
        QvzBitSink b;
        QvzLzhSubBlock s;
        s.begin(b, 5000);
        m.clear();
        qvzAppendBlock(m, 4, 100, b.bytes(), false);
        add("tag-4 sub-block longer than the block", 2, 100, m);
    }
    {
        QvzLzhSubBlock s;
        QvzBitSink b;
        s.begin(b, 100);
        // The sub-block promises 100 bytes but holds ten 9-bit literals. The 7 padding bits of the
        // last byte are too few for another code, so the decoder has to notice the end.
        for (int i = 0; i < 10; ++i)
            s.literal(b, 'q');
        m.clear();
        qvzAppendBlock(m, 4, 100, b.bytes(), false);
        add("tag-4 bits run out", 2, 100, m);
    }
    {
        QvzBitSink b;
        // The same header that begin writes, made by hand for a decoded length of 4, because begin
        // cannot write code-length runs.
        b.put(1, 1);
        b.put(0, 16);
        b.put(4, 8);
        b.put(1, 1);
        for (int i = 0; i < 19; ++i)
            b.put(5, 3);
        // 820 lengths are expected, and 815 zeros leave 5. Symbol 18 is a run of 11 plus the value
        // of its 7 extra bits, here 0, so it would write 6 lengths past the end.
        for (int i = 0; i < 815; ++i)
            b.put(0, 5);
        b.put(18, 5); // 11 zeros where 5 lengths are left
        b.put(0, 7);
        m.clear();
        qvzAppendBlock(m, 4, 4, b.bytes(), false);
        add("tag-4 code-length run past the alphabet", 2, 4, m);
    }
    {
        QvzBitSink b;
        b.put(5000, 16);
        m.clear();
        qvzAppendBlock(m, 2, 4, b.bytes(true), false);
        add("tag-2 symbol count above 4096", 3, 4, m);
    }
    {
        QvzBitSink b;
        b.put(10, 16);
        // With 19 codes of 5 bits each, symbol 18 again has code 18, just as in the tag-4 header.
        for (int i = 0; i < 19; ++i)
            b.put(5, 3);
        b.put(18, 5); // 11 zeros for 10 lengths
        b.put(0, 7);
        m.clear();
        qvzAppendBlock(m, 2, 4, b.bytes(true), false);
        add("tag-2 code-length run past the alphabet", 3, 4, m);
    }
    {
        // One literal code of length 2 ('a' = 00); the data uses 11.
        QvzBitSink b;
        b.put(256, 16);
        for (int i = 0; i < 19; ++i)
            b.put(5, 3);
        for (int i = 0; i < 256; ++i)
            b.put(i == 'a' ? 2 : 0, 5);
        b.put(0, 16);
        for (int i = 0; i < 19; ++i)
            b.put(0, 3);
        b.put(0, 2);
        // With one code of length 2 in use, three of the four 2-bit patterns belong to no symbol.
        // The block is 'a' followed by such a pattern, so the lookup of the second symbol must
        // fail.
        b.put(3, 2);
        m.clear();
        qvzAppendBlock(m, 2, 2, b.bytes(true), false);
        add("tag-2 code missing from the table", 3, 2, m);
    }
    return cases;
}

TEST(QvzStream, MalformedDataGivesSystemErrorAndStaysFailed)
{
    // Shared by the cases, so each setStream starts from a stream that has just failed, often in
    // another mode.
    Qv::QvzInputStream stream;
    for (const QvzDamage& c : qvzMalformedCases()) {
        const QvzDecoded d = qvzDecodeMixed(stream, c.member, c.flags, c.size);
        EXPECT_LT(d.got, c.size) << c.what;
        EXPECT_EQ(d.error.getKind(), SysError::System) << c.what;
        EXPECT_EQ(d.error.getNumber(), 0) << c.what;
        SysError again;
        u8 byte;
        // A new error object is passed, so the kind it gets can only come from the failure the
        // stream remembers. Without that, a second call would go on decoding in the middle of a
        // broken block.
        EXPECT_EQ(stream.lread(&byte, 1, again), 0) << c.what;
        EXPECT_EQ(again.getKind(), SysError::System) << c.what;
    }
}

TEST(QvzStream, SourceEndingEarlyGivesEndOfData)
{
    const QvzBytes& corpus = qvzBigCorpus();
    QvzTool::Options options;
    options.mode = 2;
    QvzTool::Member m;
    ASSERT_TRUE(QvzTool::compress(corpus.data(), 100000, options, m));
    // The cuts leave nothing, only the tag, part of a header (without checks a tag-4 header has 7
    // bytes), half of the member, and all but its last byte. A source that ends must be told apart
    // from data that is wrong.
    for (size_t keep : {size_t(0), size_t(1), size_t(5), m.data.size() / 2, m.data.size() - 1}) {
        const QvzBytes cut(m.data.begin(), m.data.begin() + long(keep));
        const QvzDecoded d = qvzDecodeMixed(cut, m.flags, 100000);
        EXPECT_LT(d.got, 100000);
        EXPECT_EQ(d.error.getKind(), SysError::EndOfData) << keep;
    }
}

TEST(QvzStream, KeepsBuffersWhileTheModeStays)
{
    const u8 data[1] = {0};
    Qv::MemoryInputStream source(data, 1);
    Qv::QvzInputStream stream;
    stream.setStream(&source, 1, 1);
    u8* const buffer = stream.m_buffer;
    EXPECT_EQ(stream.m_bufferSize, 4096);
    // Only the check flag differs, the mode stays 1, so the buffer must be the same one and not
    // merely one of equal size.
    stream.setStream(&source, 1, 0x81);
    EXPECT_EQ(stream.m_buffer, buffer);
    stream.setStream(&source, 1, 2);
    EXPECT_EQ(stream.m_bufferSize, 524288);
    stream.setStream(&source, 1, 3);
    EXPECT_EQ(stream.m_bufferSize, 32768);
    stream.setStream(&source, 1, 4);
    EXPECT_EQ(stream.m_bufferSize, 65536);
    s64 size = 0;
    EXPECT_TRUE(stream.getSize(size));
    EXPECT_EQ(size, 1);
    // Releases the buffers. The next setStream has to allocate again although its mode, 4, is the
    // one used last.
    stream.ldestroy();
    EXPECT_EQ(stream.m_buffer, nullptr);
    stream.setStream(&source, 1, 4); // usable again
    EXPECT_EQ(stream.m_bufferSize, 65536);
}

TEST(QvzStreamDeathTest, UnknownKindAndSeekingAreFatal)
{
    // In this style GoogleTest starts the test program anew for each death statement, so the lines
    // before it run again in the child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const u8 data[1] = {0};
    Qv::MemoryInputStream source(data, 1);
    Qv::QvzInputStream stream;
    // The low three bits of the flags name the mode, and only 1 to 4 exist. 0x87 shows that the
    // check flag does not hide the unknown mode 7.
    EXPECT_DEATH(stream.setStream(&source, 1, 0), "fatal stop");
    EXPECT_DEATH(stream.setStream(&source, 1, 5), "fatal stop");
    EXPECT_DEATH(stream.setStream(&source, 1, 0x87), "fatal stop");
    stream.setStream(&source, 1, 1);
    EXPECT_DEATH(stream.lsetWholeArea(), "fatal stop");
}

// The decoder runs forward only: skipping ahead decodes and drops the bytes
// in between (across blocks), going back or past the end fails and leaves
// the stream where it was.
TEST(QvzStream, SkipsForwardAcrossBlocksAndRefusesToGoBack)
{
    const QvzBytes& corpus = qvzBigCorpus();
    const size_t size = 200000;
    for (s32 mode = 1; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        QvzTool::Options options;
        options.mode = mode;
        QvzTool::Member member;
        ASSERT_TRUE(QvzTool::compress(corpus.data(), size, options, member));
        Qv::MemoryInputStream source(member.data.data(), s32(member.data.size()));
        Qv::QvzInputStream stream;
        stream.setStream(&source, s32(size), member.flags);
        u8 out[16];
        ASSERT_EQ(stream.read(out, 10), 10);
        ASSERT_TRUE(stream.skip(150000)); // past several blocks of modes 1, 3 and 4
        EXPECT_EQ(stream.position(), 150010);
        ASSERT_EQ(stream.read(out, 16), 16);
        EXPECT_TRUE(std::equal(out, out + 16, corpus.begin() + 150010));
        // Mode 2's one 512 KiB block is still wholly in the window, where the
        // front end goes back by itself.
        EXPECT_EQ(stream.seekSet(5), mode == 2);
        ASSERT_TRUE(stream.seekSet(150026));
        // One past the end is refused, while the skip further down goes exactly to the end and is
        // allowed: 150042 + 49958 = 200000.
        EXPECT_FALSE(stream.seekSet(s64(size) + 1));
        EXPECT_EQ(stream.position(), 150026);
        ASSERT_EQ(stream.read(out, 16), 16);
        EXPECT_TRUE(std::equal(out, out + 16, corpus.begin() + 150026));
        ASSERT_TRUE(stream.skip(s64(size) - 150042));
        EXPECT_EQ(stream.read(out, 1), 0);
    }
}

class QvzCountingHandler : public Qv::InputStreamErrorHandler {
public:
    // Writes to stderr because a death test matches its pattern against the child's stderr. It
    // returns normally, so the stop that follows is the stream's own doing.
    void onError() override { std::fputs("handler called\n", stderr); }
};

TEST(QvzStreamDeathTest, MustSucceedReadOfDamagedMemberCallsHandlerThenStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QvzBytes m;
    qvzAppendBlock(m, 1, 3, {0x01, 0x00, 0x00}, false);
    Qv::MemoryInputStream source(m.data(), s32(m.size()));
    Qv::QvzInputStream stream;
    QvzCountingHandler handler;
    stream.setStream(&source, 3, 1);
    stream.setErrorHandler(&handler);
    u8 out[3];
    // fread_ demands the full count, where read would return short. The pattern also fixes the
    // order: the handler first, then the stop, with other lines allowed in between.
    EXPECT_DEATH(stream.fread_(out, 3), "handler called(.|\n)*fatal stop");
}

// ---------------------------------------------------------------------------
// Block decoders

TEST(QvzDecoder, HuffmanTableGivesLongestCodesTheSmallestValues)
{
    // Lengths 1, 2, 3, 3: the 3-bit codes are 000 and 001, the 2-bit code 01,
    // the 1-bit code 1.
    const u8 lengths[4] = {1, 2, 3, 3};
    Qv::HuffmanDecoder d;
    ASSERT_TRUE(d.buildFromLengths(lengths, 4));
    // The width of the longest code present, not the limit of the decoder.
    EXPECT_EQ(d.getBits(), 3);
    QvzBitSink b;
    // The five codes 1, 01, 000, 001 and 1 make ten bits, stored as 0xA0 and 0xC0. Both 3-bit
    // codes start with 00, so mixing up the order of the values would give wrong symbols.
    b.put(0b1, 1);
    b.put(0b01, 2);
    b.put(0b000, 3);
    b.put(0b001, 3);
    b.put(0b1, 1);
    const QvzBytes bytes = b.bytes(true);
    Qv::InputBitStream_Memory bits(bytes.data(), s32(bytes.size()));
    for (int expected : {0, 1, 2, 3, 0})
        EXPECT_EQ(d.decode(bits), expected);
    EXPECT_FALSE(bits.overrun());

    // Only two 1-bit codes exist, so three symbols cannot share them. In the same way 4097 codes
    // of 12 bits are one more than there are values.
    const u8 over[3] = {1, 1, 1};
    EXPECT_FALSE(d.buildFromLengths(over, 3));
    std::vector<u8> many(4097, 12);
    EXPECT_FALSE(d.buildFromLengths(many.data(), 4097));
    // These lengths would fit the code space, so the refusal is due to the length of 16 alone.
    const u8 tooLong[2] = {16, 1};
    EXPECT_FALSE(d.buildFromLengths(tooLong, 2));
}

TEST(QvzDecoder, LzhRecentDistances)
{
    // 40 literals; explicit distances 40 and 7; then recent-distance symbols.
    // Symbol 1 after 40 and 7 takes 40 and leaves the list as 40, 7, 1, 1.
    QvzBitSink b;
    QvzLzhSubBlock s;
    QvzBytes expected;
    for (int i = 0; i < 40; ++i)
        expected.push_back(u8(0x10 + i));
    // The 40 literals, the two explicit matches and the six recent ones, 57 bytes in all.
    const int total = 40 + 2 + 2 + 3 + 2 + 2 + 2 + 2 + 2;
    s.begin(b, total);
    for (int i = 0; i < 40; ++i)
        s.literal(b, u8(0x10 + i));
    s.match(b, 2, 4 + 4 * 8 + 7, 0, 1); // slot 4 (base 33, 1 extra bit): 33 + 7 = 40
    qvzCopy(expected, 40, 2);
    s.match(b, 2, 4 + 6); // slot 0 (base 1): 1 + 6 = 7
    qvzCopy(expected, 7, 2);
    const struct {
        int len, u;
        u32 dist;
    } recent[] = {{3, 1, 40}, {2, 0, 40}, {2, 1, 7}, {2, 2, 1}, {2, 3, 1}, {2, 3, 40}};
    // A used distance moves to the front and those before it move down by one. From 7, 40, 1, 1
    // the list becomes 40, 7, 1, 1, stays so for symbol 0, then 7, 40, 1, 1, then 1, 7, 40, 1,
    // then 1, 1, 7, 40, so the last symbol 3 finds 40 again.
    for (const auto& r : recent) {
        s.match(b, r.len, r.u);
        qvzCopy(expected, r.dist, r.len);
    }
    const QvzBytes data = b.bytes();
    QvzBytes out(static_cast<size_t>(total));
    ASSERT_TRUE(Qv::qvzDecompressT1(data.data(), s32(data.size()), out.data(), total));
    EXPECT_EQ(out, expected);
}

TEST(QvzDecoder, LzhCodesLongerThanTenBits)
{
    // Literals 0..15 with code lengths 1..15, 15: six of them need the second level.
    QvzBitSink b;
    QvzLzhSubBlock s;
    s.main.assign(512, 0);
    // The lengths use up the code space exactly: literal 0 is the single bit 0, literal 1 is 10,
    // and literal 15 is fifteen ones.
    for (int i = 0; i < 15; ++i)
        s.main[size_t(i)] = u8(i + 1);
    s.main[15] = 15;
    // There are no matches in this block, so the distance alphabet may be left without codes.
    s.dist.assign(308, 0);
    QvzBytes expected;
    // Literals 15 down to 0 and then 0 up to 15, so long and short codes follow each other in both
    // directions.
    for (int i = 0; i < 32; ++i)
        expected.push_back(u8(i < 16 ? 15 - i : i - 16));
    s.begin(b, s32(expected.size()));
    for (u8 v : expected)
        s.literal(b, v);
    const QvzBytes data = b.bytes();
    QvzBytes out(expected.size());
    ASSERT_TRUE(Qv::qvzDecompressT1(data.data(), s32(data.size()), out.data(), s32(out.size())));
    EXPECT_EQ(out, expected);
}

TEST(QvzDecoder, LzssWTokenWidths)
{
    // k = 5: offset 10 bits, scale 2: token 0x0C03 is distance 8, length 6.
    QvzBytes block = {0x07, 0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x01, 0x50, 0x01, 0x03, 0x0C};
    u8 out[14];
    ASSERT_TRUE(Qv::qvzDecompressT2(block.data(), s32(block.size()), out, 14));
    EXPECT_EQ(std::string(out, out + 14), "ABCDEFGHABCDEF");

    // Every k at its longest distance and length.
    std::mt19937 rng(9);
    for (int k = 1; k <= 15; ++k) {
        const s32 dist = Qv::qvzLzssWMaxDistance(k);
        const s32 len = Qv::qvzLzssWMaxLength(k);
        QvzBytes expected, data;
        // Random bytes make sure that a copy from a wrong distance does not match by accident.
        qvzAppendRandom(expected, size_t(dist), rng);
        for (s32 pos = 0; pos < dist; pos += 4096) {
            // A raw header holds the count less one in its low 12 bits, so one run carries at most
            // 4096 bytes and longer distances need several.
            const s32 n = std::min(4096, dist - pos);
            qvzPutLe(data, u32(n - 1), 2);
            data.insert(data.end(), expected.begin() + pos, expected.begin() + pos + n);
        }
        qvzPutLe(data, (u32(k) << 12) | 1, 2);
        data.push_back(0x01);
        const s32 w = Qv::qvzLzssWOffsetBits(k);
        // The length less 3 goes above the offset bits and the distance, in units of the scale and
        // less one, into them. At the maximum both fields are at the top of their range, where a
        // wrong width would show.
        qvzPutLe(data, (u32(len - 3) << w) | u32(dist / Qv::qvzLzssWScale(k) - 1), 2);
        qvzCopy(expected, u32(dist), len);
        QvzBytes got(expected.size());
        ASSERT_TRUE(Qv::qvzDecompressT2(data.data(), s32(data.size()), got.data(), s32(got.size()))) << k;
        EXPECT_EQ(got, expected) << k;
    }
}

TEST(QvzDecoder, LzssWindowCarriesAcrossBlocks)
{
    // Matches reach back into earlier blocks through the 4 KiB window, up to
    // exactly 4096 bytes.
    std::mt19937 rng(4);
    QvzBytes a;
    qvzAppendRandom(a, 4096, rng);
    QvzTool::Writer w(1, false, false);
    ASSERT_TRUE(w.addBlock(a.data(), 4096, QvzTool::BlockCoding::Raw));
    ASSERT_TRUE(w.addBlock(a.data(), 4096, QvzTool::BlockCoding::Compressed));
    QvzBytes expected = a;
    expected.insert(expected.end(), a.begin(), a.end());
    // Random data cannot match within itself, and coded as literals the second block would take
    // 4608 bytes. Staying below the bound therefore needs matches at distance 4096, the largest
    // that the token's 12 bits can express.
    EXPECT_LT(w.getBytes().size(), 4096u + 1000u);
    const QvzDecoded d = qvzDecodeMixed(w.getBytes(), w.getFlags(), 8192);
    ASSERT_EQ(d.got, 8192);
    EXPECT_EQ(d.bytes, expected);
}

// ---------------------------------------------------------------------------
// Damaged members never go wrong quietly

TEST(QvzFuzz, MutatedMembersEndInAnErrorOrTheDeclaredSize)
{
    const QvzBytes sample = qvzMakeCorpus(4 * 1024, 11);
    const QvzBytes edited = qvzEdited(sample, 12, 20000);
    struct Seed {
        QvzTool::Member member;
        bool delta;
    };
    std::vector<Seed> seeds;
    for (s32 mode = 1; mode <= 4; ++mode) {
        // Variant 0 has checks, 1 has none and 2 is a checked delta member, which makes 12 seeds
        // over the four modes.
        for (int variant = 0; variant < 3; ++variant) {
            QvzTool::Options options;
            options.mode = mode;
            options.level = 2;
            options.checked = variant != 1;
            options.delta = variant == 2;
            options.blockSize = mode == 2 ? 20000 : 0; // several blocks
            if (options.delta) {
                options.reference = sample.data();
                options.referenceSize = sample.size();
            }
            Seed s;
            s.delta = options.delta;
            const QvzBytes& input = options.delta ? edited : sample;
            ASSERT_TRUE(QvzTool::compress(input.data(), input.size(), options, s.member));
            seeds.push_back(std::move(s));
        }
    }
    std::mt19937 rng(2024);
    // Indexed by mode through flags & 7, so element 0 is not used. The streams are kept between
    // iterations, so each member is decoded right after another damaged one of the same mode.
    Qv::QvzInputStream streams[5];
    int outcomes[5] = {};
    for (int iteration = 0; iteration < 10000; ++iteration) {
        const Seed& seed = seeds[size_t(iteration) % seeds.size()];
        QvzBytes m = seed.member.data;
        const int edits = 1 + int(rng() % 4);
        // An earlier edit may have cut the member to nothing, and the position is taken modulo its
        // size.
        for (int e = 0; e < edits && !m.empty(); ++e) {
            const size_t at = rng() % m.size();
            switch (rng() % 6) {
            case 0: m[at] ^= u8(1u << (rng() % 8)); break;
            case 1: m[at] = u8(rng()); break;
            case 2: m.resize(at); break;
            case 3: m.insert(m.begin() + long(at), u8(rng())); break;
            case 4: m.erase(m.begin() + long(at), m.begin() + long(std::min(m.size(), at + 1 + rng() % 16))); break;
            default: m[at] = u8(at < 64 ? 0xFF : rng() % 20); break; // large lengths, small tags
            }
        }
        const s32 size = s32(seed.member.size);
        const QvzDecoded d =
            qvzDecodeMixed(streams[seed.member.flags & 7], m, seed.member.flags, size, seed.delta ? &sample : nullptr);
        // The bytes are not compared, because a member without checks may decode to the full size
        // with changed contents. What counts is that decoding ends and names an expected reason if
        // it falls short.
        if (d.got == size) {
            ++outcomes[0];
            continue;
        }
        const s32 kind = d.error.getKind();
        // Asserted before kind is used as an index into outcomes.
        ASSERT_TRUE(kind == SysError::EndOfData || kind == SysError::System || kind == SysError::ChecksumMismatch)
            << "iteration " << iteration << " kind " << kind;
        ++outcomes[kind];
    }
    // Every kind of ending occurred.
    EXPECT_GT(outcomes[0], 0);
    EXPECT_GT(outcomes[SysError::EndOfData], 0);
    EXPECT_GT(outcomes[SysError::System], 0);
    EXPECT_GT(outcomes[SysError::ChecksumMismatch], 0);
}

} // namespace

// The qvzcompress command line: 0 done, 1 bad data or files, 2 bad usage,
// each failure naming what is wrong.
TEST(QvzCompressTool, ExitStatusesAndMessages)
{
    zztest::TempDir dir;
    const std::string input = dir.file("input.bin");
    const std::string stored = dir.file("stored.qvz");
    const std::string back = dir.file("back.bin");
    const std::string text(5000, 'q');
    // 5000 + 4 = 5004 bytes, the size that the later command lines and messages refer to.
    ASSERT_TRUE(zztest::writeFile(input, text + "tail"));
    auto run = [](const std::vector<std::string>& args, std::string& out, std::string& err) {
        return zztest::runTool(QvzTool::qvzcompressMain, "qvzcompress", args, out, err);
    };
    std::string out, err;
    EXPECT_EQ(run({"--help"}, out, err), 0);
    EXPECT_NE(out.find("Usage: qvzcompress"), std::string::npos);
    EXPECT_NE(out.find("Exit status"), std::string::npos);

    // Each row is a command line and a part of the message it must give. The input file exists, so
    // the complaint can only be about the options.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } usage[] = {
        {{}, "expected INPUT and OUTPUT"},
        {{"--bogus", input, stored}, "unknown option --bogus"},
        {{"--mode", "7", input, stored}, "--mode needs a number from 1 to 4"},
        {{"--mode", "1", "--block-size", "8192", input, stored}, "--block-size must not exceed 4096 in mode 1"},
        {{"-d", input, back}, "--decompress needs --flags and --size"},
        {{"-d", "--flags", "0", "--size", "4", input, back}, "--flags must name a compression mode"},
        {{"-d", "--flags", "0x41", "--size", "4", input, back}, "a delta member needs --reference"},
    };
    // out and err are shared between the runs, and the message is searched for within err, so
    // other text around it does no harm.
    for (const auto& c : usage) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(run(c.args, out, err), 2);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }

    EXPECT_EQ(run({dir.file("missing.bin"), stored}, out, err), 1);
    EXPECT_NE(err.find("missing.bin"), std::string::npos) << err;
    ASSERT_EQ(run({"--mode", "1", "--verify", input, stored}, out, err), 0) << err;
    EXPECT_NE(out.find("size 5004 stored"), std::string::npos) << out;
    EXPECT_EQ(run({"-d", "--flags", "1", "--size", "5004", stored, back}, out, err), 0) << err;
    EXPECT_EQ(zztest::readFile(back), text + "tail");
    // A size the stored bytes cannot give: bad data.
    EXPECT_EQ(run({"-d", "--flags", "1", "--size", "2000000000", stored, back}, out, err), 1);
    EXPECT_NE(err.find("the data ends early after 5004 of 2000000000 bytes"), std::string::npos) << err;
}

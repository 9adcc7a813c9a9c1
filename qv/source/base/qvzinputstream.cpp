/*
 * Turns a sequence of tagged blocks from a source stream into plain bytes, delivered through the
 * input stream's low-level read. setStream picks the mode and its buffers, then lread loops: it
 * drains a pending reference copy, reads a block header, or decodes the block that header
 * described. Between calls the progress lives in m_state, m_referencePending and m_remaining, so a
 * header read in one call can be used in the next. The history window and its position carry over
 * from block to block, which ties decoding to forward order. The first failure is kept and
 * repeated until setStream runs again.
 */
#include "base/qvzinputstream.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "base/crc32.h"
#include "base/qvzdecoder.h"
#include "base/qvzformat.h"

namespace Qv {

namespace {

// Values are built byte by byte, so neither the alignment of p nor the host's byte order matters;
// bytes 34 12 (hex) give 0x1234. le24 touches only three bytes, which lets it read a field at the
// end of a header.
inline u32 le16(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8); }
inline u32 le24(const u8* p) { return le16(p) | (u32(p[2]) << 16); }
inline u32 le32(const u8* p) { return le24(p) | (u32(p[3]) << 24); }

// Bytes of the header after the tag byte.
s32 headerSize(u8 tag, bool checked)
{
    // These sizes must agree with the offsets readBlockHeader uses. A checked tag 14, for example,
    // has 3 + 3 length bytes, 6 check bytes and a 4-byte CRC, 16 in all, with the CRC at offset
    // 12.
    switch (tag) {
    case kQvzTagRaw: return 2 + (checked ? 4 : 0);
    case kQvzTagLzss:
    case kQvzTagHuffLz: return 4 + (checked ? 4 : 0);
    case kQvzTagLzhFull:
    case kQvzTagLzssWFull: return 3 + (checked ? 10 : 0);
    case kQvzTagLzh:
    case kQvzTagLzssW: return 6 + (checked ? 10 : 0);
    case kQvzTagRefCopy16: return 4 + (checked ? 4 : 0);
    case kQvzTagRefCopy32: return 8 + (checked ? 8 : 0);
    default: return -1;
    }
}

} // namespace

QvzInputStream::QvzInputStream() = default;

QvzInputStream::~QvzInputStream()
{
    freeModeBuffers();
}

// Clearing the pointers makes a repeated call harmless, and mode 0 matches no valid member, so the
// next setStream has to allocate again.
void QvzInputStream::freeModeBuffers()
{
    delete[] m_staging;
    delete[] m_window;
    delete m_literals;
    delete m_distances;
    m_staging = nullptr;
    m_window = nullptr;
    m_literals = nullptr;
    m_distances = nullptr;
    m_mode = 0;
}

void QvzInputStream::setStream(InputStream* source, s32 size, u8 flags)
{
    const s32 mode = flags & kQvzFlagModeMask;
    fatalUnless(mode >= kQvzModeFirst && mode <= kQvzModeLast, "compressed member of an unknown kind");
    fatalUnless(source != nullptr && size >= 0, "compressed member without a source");
    const QvzModeInfo& info = kQvzModes[mode];
    // A missing block buffer means ldestroy has run or nothing was set up yet, so the mode's
    // buffers are rebuilt along with it. For a kept mode the old window contents stay in memory,
    // but position 0 marks them as not yet written.
    if (mode != m_mode || m_buffer == nullptr) {
        freeModeBuffers();
        m_staging = new u8[size_t(info.stagingSize)];
        if (info.windowSize > 0)
            m_window = new u8[size_t(info.windowSize)];
        if (mode == kQvzModeHuffLz) {
            m_literals = new HuffmanDecoder;
            m_distances = new HuffmanDecoder;
        }
        m_mode = mode;
    }
    allocateBuffer_(info.blockSize); // keeps a buffer of the same size
    m_flags = flags;
    m_source = source;
    m_size = size;
    m_remaining = size;
    m_state = -1;
    m_blockLength = 0;
    m_reference = nullptr;
    m_referencePending = 0;
    m_windowPosition = 0;
    m_llPosition = 0;
    m_failure.clear();
    emptyWindow();
}

bool QvzInputStream::getSize(s64& size)
{
    size = m_size;
    return true;
}

void QvzInputStream::ldestroy()
{
    freeBuffer_();
    freeModeBuffers();
}

bool QvzInputStream::lseekSet(s64 position, SysError& error)
{
    // The decoder only runs forward: a seek ahead decodes the bytes in
    // between and drops them; a seek back or past the end is refused. The
    // front end has emptied its window and expects it to start at position.
    const s64 decoded = s64(m_size) - m_remaining;
    if (position < decoded || position > m_size || !m_buffer) {
        error.setFromErrno(EINVAL);
        return false;
    }
    s64 left = position - decoded;
    if (left == 0)
        return true;
    // Decoded apart from the front end's buffer, which keeps its window if
    // this fails.
    std::unique_ptr<u8[]> scratch(new u8[static_cast<std::size_t>(m_bufferSize)]);
    while (left > 0) {
        const s32 got = lread(scratch.get(), m_bufferSize, error);
        if (got <= 0) {
            // A read that yields nothing and reports no error, such as a postponed block, still
            // has to end the seek as a failure; otherwise the loop would never advance.
            if (!error.isError())
                error.set(SysError::System, 0);
            return false;
        }
        // With 4096-byte blocks, a seek from 0 to 5000 drops the first block, leaving 904 to skip.
        // The second block overshoots, so its last 3192 bytes become the front end's window,
        // starting at position 5000, and the low-level position becomes 8192.
        if (got > left) {
            // The rest of the last block becomes the window.
            const s32 rest = got - static_cast<s32>(left);
            std::memcpy(m_buffer, scratch.get() + left, static_cast<std::size_t>(rest));
            m_windowStart = m_cursor = m_buffer;
            m_windowEnd = m_buffer + rest;
            m_llPosition = position + rest;
            return true;
        }
        left -= got;
    }
    return true;
}

void QvzInputStream::lsetWholeArea()
{
    fatalStop("a decompressing stream cannot seek");
}

// The QvzWindow is a temporary view of the member fields, so the advanced position must be copied
// back for the next block's matches to find their history. The mask is the window size less one,
// here 4095, which works because the size is a power of two.
bool QvzInputStream::decompress_m1(const u8* data, s32 dataLength, u8* output, s32 length)
{
    QvzWindow window{m_window, u32(kQvzModes[kQvzModeLzss].windowSize - 1), m_windowPosition};
    const bool ok = qvzDecodeLzss(data, dataLength, output, length, window);
    m_windowPosition = window.position;
    return ok;
}

bool QvzInputStream::decompress_m2(InputBitStream_Memory& bits, u8* output, s32 length)
{
    QvzWindow window{m_window, u32(kQvzModes[kQvzModeHuffLz].windowSize - 1), m_windowPosition};
    const bool ok = qvzDecodeHuffLz(bits, output, length, window, *m_literals, *m_distances);
    m_windowPosition = window.position;
    return ok;
}

// Counts the bytes already written before the fault as delivered and stores the error. The caller
// gets those bytes together with the error, and later calls get 0 and the same error.
s32 QvzInputStream::fail(s32 delivered, SysError& error)
{
    m_remaining -= delivered;
    m_failure = error;
    return delivered;
}

// A short read counts as failure. If the source itself reports no error, it simply ran out, and
// that becomes EndOfData.
bool QvzInputStream::readSource(void* destination, s32 count, SysError& error)
{
    if (m_source->read(destination, count) == count)
        return true;
    error = m_source->getLastError();
    if (!error.isError())
        error.set(SysError::EndOfData);
    return false;
}

bool QvzInputStream::copyReference(u8* destination, s32 count, SysError& error)
{
    if (m_reference->read(destination, count) == count)
        return true;
    error = m_reference->getLastError();
    if (!error.isError())
        error.set(SysError::EndOfData);
    return false;
}

// Reads one block header. A reference copy skips in the reference stream and
// leaves its length pending; any other block leaves its tag in m_state.
bool QvzInputStream::readBlockHeader(s32 left, SysError& error)
{
    u8 tag;
    if (!readSource(&tag, 1, error))
        return false;
    const bool checked = (m_flags & kQvzFlagChecked) != 0;
    const bool delta = (m_flags & kQvzFlagDelta) != 0;
    if (!qvzTagBelongsToMode(tag, m_mode, delta)) {
        error.set(SysError::System, 0);
        return false;
    }
    // The tag test above has to come first, because headerSize returns -1 for an unknown tag. The
    // longest header, of a checked tag 4, 14 or 65, is 16 bytes and fits.
    u8 h[17];
    if (!readSource(h, headerSize(tag, checked), error))
        return false;

    if (tag == kQvzTagRefCopy16 || tag == kQvzTagRefCopy32) {
        const bool wide = tag == kQvzTagRefCopy32;
        const u32 n = wide ? le32(h) : le16(h);
        const u32 skip = wide ? le32(h + 4) : le16(h + 2);
        if (checked) {
            u32 w0, w1;
            qvzRefCheckWords(n, skip, w0, w1);
            // Tag 64 stores only the low half of each check word, so the computed words are cut to
            // 16 bits before comparing.
            const bool ok = wide ? (le32(h + 8) == w0 && le32(h + 12) == w1)
                                 : (le16(h + 4) == (w0 & 0xFFFF) && le16(h + 6) == (w1 & 0xFFFF));
            if (!ok) {
                error.set(SysError::ChecksumMismatch, 0);
                return false;
            }
        }
        if (!m_reference || n > u32(left)) {
            error.set(SysError::System, 0);
            return false;
        }
        if (skip > 0 && !m_reference->skip(skip)) {
            error = m_reference->getLastError();
            if (!error.isError())
                error.set(SysError::System, 0);
            return false;
        }
        // m_state stays -1 here, so once the pending bytes are delivered lread goes on to the next
        // header. A copy of length 0 only moves the reference stream.
        m_referencePending = n;
        return true;
    }

    u32 decoded = 0, stored = 0, crc = 0;
    const u8* check = nullptr;
    switch (tag) {
    case kQvzTagRaw:
        decoded = le16(h);
        break;
    case kQvzTagLzss:
    case kQvzTagHuffLz:
        decoded = le16(h);
        stored = le16(h + 2);
        crc = checked ? le32(h + 4) : 0;
        break;
    case kQvzTagLzhFull:
    case kQvzTagLzssWFull:
        // Tags 3 and 13 carry no decoded length; it is implied by the tag. With fewer bytes than
        // that left in the member, the limit check below refuses them.
        decoded = tag == kQvzTagLzhFull ? kQvzLzhFullLength : kQvzLzssWFullLength;
        stored = le24(h);
        check = h + 3;
        crc = checked ? le32(h + 9) : 0;
        break;
    default: // 4 and 14
        decoded = le24(h);
        stored = le24(h + 3);
        check = h + 6;
        crc = checked ? le32(h + 12) : 0;
        break;
    }
    if (checked && check) {
        u8 expected[6];
        qvzBlockCheckBytes(decoded, stored, expected);
        for (s32 i = 0; i < 6; ++i) {
            if (check[i] != expected[i]) {
                error.set(SysError::ChecksumMismatch, 0);
                return false;
            }
        }
    }
    const QvzModeInfo& info = kQvzModes[m_mode];
    // These limits keep the later steps inside their buffers: stored must fit the staging buffer,
    // and decoded must fit both a block buffer and the rest of the member. In mode 1, a decoded
    // length of 5000 fails against 4096.
    if (decoded > u32(info.blockSize) || decoded > u32(left) || stored > u32(info.stagingSize)) {
        error.set(SysError::System, 0);
        return false;
    }
    // The block is recorded only after all checks have passed, so a refused header leaves m_state
    // at -1.
    m_state = tag;
    m_blockLength = s32(decoded);
    m_blockStored = s32(stored);
    m_blockCrc = crc;
    return true;
}

// Decodes the block of m_state into the destination (m_blockLength bytes).
bool QvzInputStream::decodeBlock(u8* destination, SysError& error)
{
    if (m_state == kQvzTagRaw) {
        if (!readSource(destination, m_blockLength, error))
            return false;
        // Raw bytes must enter the history too, since matches in later compressed blocks may reach
        // back into them.
        if (m_window) {
            QvzWindow window{m_window, u32(kQvzModes[m_mode].windowSize - 1), m_windowPosition};
            qvzWindowWrite(window, destination, m_blockLength);
            m_windowPosition = window.position;
        }
        return true;
    }

    // The compressed bytes, in place when the source's window holds them all.
    const u8* data;
    const s32 stored = m_blockStored;
    // Taking the bytes straight from the source's window saves a copy. The cursor moves past them
    // at once, and data stays valid because nothing reads from the source again before decoding
    // ends.
    if (m_source->m_windowEnd - m_source->m_cursor >= stored) {
        data = m_source->m_cursor;
        m_source->m_cursor += stored;
    } else {
        if (!readSource(m_staging, stored, error))
            return false;
        data = m_staging;
    }
    // The CRC covers the compressed bytes, so it is compared before any decoder runs on them.
    if ((m_flags & kQvzFlagChecked) && crc32(data, stored) != m_blockCrc) {
        error.set(SysError::ChecksumMismatch, 0);
        return false;
    }
    bool ok;
    switch (m_state) {
    case kQvzTagLzss:
        ok = decompress_m1(data, stored, destination, m_blockLength);
        break;
    case kQvzTagHuffLz: {
        InputBitStream_Memory bits(data, stored);
        ok = decompress_m2(bits, destination, m_blockLength);
        break;
    }
    case kQvzTagLzhFull:
    case kQvzTagLzh:
        ok = qvzDecompressT1(data, stored, destination, m_blockLength);
        break;
    default:
        ok = qvzDecompressT2(data, stored, destination, m_blockLength);
        break;
    }
    if (!ok)
        error.set(SysError::System, 0);
    return ok;
}

// Mode 1 example: with 10000 bytes remaining and 6000 wanted, a first block of 4096 is decoded.
// The next header also says 4096, but only 1904 bytes of room are left, so the call returns 4096
// and leaves 5904 remaining. The next call finds m_state still set and decodes without reading a
// header.
s32 QvzInputStream::lread(void* destination, s32 count, SysError& error)
{
    if (m_failure.isError()) {
        error = m_failure;
        return 0;
    }
    if (count <= 0)
        return 0;
    if (m_remaining <= 0) {
        error.set(SysError::EndOfData);
        return 0;
    }
    const s32 want = count < m_remaining ? count : m_remaining;
    u8* dst = static_cast<u8*>(destination);
    s32 done = 0;
    while (done < want) {
        if (m_referencePending > 0) {
            // Unlike a coded block, a reference copy may be split at any byte: 10000 pending with
            // room for 4096 delivers 4096 and keeps 5904 for later calls.
            const s32 n = m_referencePending < want - done ? s32(m_referencePending) : want - done;
            if (!copyReference(dst + done, n, error))
                return fail(done, error);
            m_referencePending -= n;
            done += n;
            continue;
        }
        if (m_state < 0) {
            // m_remaining is reduced only on leaving the loop, so bytes already produced in this
            // call are subtracted here to give the header its true limit.
            if (!readBlockHeader(m_remaining - done, error))
                return fail(done, error);
            continue;
        }
        if (m_blockLength > want - done)
            break; // postponed: decoded by a later call with room for it
        if (!decodeBlock(dst + done, error))
            return fail(done, error);
        done += m_blockLength;
        m_state = -1;
    }
    m_remaining -= done;
    return done;
}

} // namespace Qv

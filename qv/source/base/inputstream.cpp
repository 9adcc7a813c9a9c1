/*
 * Serves reads from a window over the buffer and goes to the derived stream's lread once the
 * window runs dry. The window's end always corresponds to the low-level position, so the caller's
 * position is that value minus the unread bytes; code that fills, empties or replaces the window
 * has to keep the two in step. Strings, lines and UTF-8 are built on the same read calls and share
 * their position and last error. Must-succeed reads end in failMustSucceed, which does not return.
 */
#include "base/inputstream.h"

#include <cstdio>

#include "base/istring.h"
#include "base/qvstring.h"
#include "base/staticstring.h"
#include "base/ucs2.h"

namespace Qv {

NullInputStreamErrorHandler nullInputStreamErrorHandler;
InputStreamErrorHandler* defaultInputStreamErrorHandler = &nullInputStreamErrorHandler;

InputStreamErrorHandler::~InputStreamErrorHandler() = default;

void NullInputStreamErrorHandler::onError() {}

namespace {

// A block of n elements on the stack when it fits, else on the heap.
template<class T, s32 Inline>
class StagingBuffer {
public:
    // A count equal to Inline still fits the member array. The elements are left uninitialised, so
    // callers may use only what they have written.
    explicit StagingBuffer(s32 n) : m_data(n > Inline ? new T[static_cast<std::size_t>(n)] : m_inline) {}
    ~StagingBuffer()
    {
        if (m_data != m_inline)
            delete[] m_data;
    }
    StagingBuffer(const StagingBuffer&) = delete;
    StagingBuffer& operator=(const StagingBuffer&) = delete;
    T* get() { return m_data; }

private:
    T m_inline[Inline];
    T* m_data;
};

} // namespace

// The default is taken at construction; installing another one later does not reach streams that
// already exist.
InputStream::InputStream() : m_errorHandler(defaultInputStreamErrorHandler) {}

InputStream::~InputStream()
{
    // Only the buffer is released here. ldestroy is not called, so a derived stream has to release
    // its own resources.
    freeBuffer_();
}

void InputStream::failMustSucceed(const char* reason)
{
    if (m_errorHandler)
        m_errorHandler->onError();
    if (m_name[0] == '\0')
        fatalStop(reason);
    // Beside a full name of 255 bytes there is room for a reason of 62 characters; with a longer
    // one the end of the name is cut off.
    char message[kNameCapacity + 64];
    std::snprintf(message, sizeof message, "%s: %s", reason, m_name);
    fatalStop(message);
}

void InputStream::setName(const char* name, s32 length)
{
    if (!name || length <= 0) {
        m_name[0] = '\0';
        return;
    }
    const s32 n = length < kNameCapacity - 1 ? length : kNameCapacity - 1;
    std::memcpy(m_name, name, static_cast<std::size_t>(n));
    m_name[n] = '\0';
}

// ---------------------------------------------------------------------------
// Buffers

void InputStream::setm_(const void* block, s32 size)
{
    // This comes first, so the block must not be the buffer the stream owns now. The new block
    // stays the caller's and has to outlive its use here.
    freeBuffer_();
    m_buffer = static_cast<u8*>(const_cast<void*>(block));
    m_bufferSize = block && size > 0 ? size : 0;
    m_windowStart = m_cursor = m_buffer;
    m_windowEnd = m_buffer ? m_buffer + m_bufferSize : nullptr;
    // The position belongs to the window's end, not its start: for a block of 100 bytes it is 100,
    // and position() gives 100 - 100 = 0.
    m_llPosition = m_bufferSize;
    m_areaStart = 0;
    m_areaEnd = m_bufferSize;
    m_ownsBuffer = false;
}

bool InputStream::allocateBuffer_(s32 size)
{
    // Unread bytes are given up without a seek, so position() moves forward to the low-level
    // position.
    emptyWindow();
    if (size < 0)
        size = 0;
    // A block set by setm_ is not owned and is therefore never reused, even when its size matches.
    if (!(m_ownsBuffer && m_buffer && m_bufferSize == size)) {
        freeBuffer_();
        m_buffer = size > 0 ? new u8[static_cast<std::size_t>(size)] : nullptr;
        m_bufferSize = size;
    }
    m_ownsBuffer = true;
    return true;
}

void InputStream::freeBuffer_()
{
    if (m_ownsBuffer)
        delete[] m_buffer;
    m_buffer = nullptr;
    m_bufferSize = 0;
    emptyWindow();
    m_ownsBuffer = false;
}

// ---------------------------------------------------------------------------
// Position

bool InputStream::seekSet_(s64 position)
{
    // Kept for a failed seek, which puts all four back. The last error is not restored, so it can
    // tell the reason.
    u8* const windowStart = m_windowStart;
    u8* const windowEnd = m_windowEnd;
    u8* const cursor = m_cursor;
    const s64 llPosition = m_llPosition;
    // The stream sees the emptied window, so a memory stream can put its block
    // back around the new position.
    emptyWindow();
    m_llPosition = position;
    if (lseekSet(position, m_lastError))
        return true;
    m_windowStart = windowStart;
    m_windowEnd = windowEnd;
    m_cursor = cursor;
    m_llPosition = llPosition;
    return false;
}

// ---------------------------------------------------------------------------
// Reads

s32 InputStream::read_(void* destination, s32 count)
{
    if (count <= 0)
        return 0;
    u8* dst = static_cast<u8*>(destination);

    // 1. What the window holds.
    s32 done = static_cast<s32>(m_windowEnd - m_cursor);
    if (done >= count) {
        copyFromWindow(dst, count);
        return count;
    }
    copyFromWindow(dst, done);
    s64 wanted = count - done;

    // 2. Never past the area.
    bool cut = false;
    // The low-level position is where the window ended, which is where the missing bytes start.
    // With the area ending at 100, a position of 90 and 20 bytes wanted, 10 are still read and the
    // end of data is recorded after they are delivered.
    if (m_llPosition + wanted > m_areaEnd) {
        if (m_areaEnd - m_llPosition <= 0) {
            m_cursor = m_windowEnd;
            m_lastError.set(SysError::EndOfData);
            return done;
        }
        wanted = m_areaEnd - m_llPosition;
        cut = true;
    }

    // 3. The window is used up.
    emptyWindow();

    // 4./5. What one refill cannot hold is read straight into the destination,
    // in multiples of 64 bytes when the buffer is of a useful size.
    s64 refill = m_areaEnd - m_llPosition < m_bufferSize ? m_areaEnd - m_llPosition : m_bufferSize;
    {
        // With a refill of 4096 and 10000 bytes wanted, the first chunk is 9984 and the last 16
        // come from the buffer. A refill below 64, as with no buffer at all, asks for everything
        // wanted, since rounding down could give a chunk of zero.
        while (wanted > refill) {
            const s32 chunk = refill >= 64 ? static_cast<s32>(wanted & ~s64(63)) : static_cast<s32>(wanted);
            SysError error;
            const s32 got = lread(dst + done, chunk, error);
            if (got <= 0) {
                m_lastError = error;
                return done;
            }
            m_llPosition += got;
            done += got;
            wanted -= got;
        }
    }

    // 6. Refill the buffer and take the rest from it.
    if (wanted > 0) {
        // Computed again because the direct reads above have moved the position closer to the
        // area's end.
        refill = m_areaEnd - m_llPosition < m_bufferSize ? m_areaEnd - m_llPosition : m_bufferSize;
        s32 filled = 0;
        while (filled < refill) {
            SysError error;
            const s32 got = lread(m_buffer + filled, static_cast<s32>(refill - filled), error);
            if (got <= 0) {
                // Enough has arrived for this caller, so the failure is not reported now; a later
                // read meets it again if it persists.
                if (filled >= wanted)
                    break;
                // Requiring some bytes guarantees progress: an empty result without an error would
                // otherwise repeat forever.
                if (!error.isError() && filled > 0) {
                    // The stream has nothing more for this call without an
                    // error (a decompressing stream postpones a block that does
                    // not fit): hand over what arrived and refill again.
                    std::memcpy(dst + done, m_buffer, static_cast<std::size_t>(filled));
                    done += filled;
                    wanted -= filled;
                    filled = 0;
                    refill = m_areaEnd - m_llPosition < m_bufferSize ? m_areaEnd - m_llPosition : m_bufferSize;
                    continue;
                }
                if (filled > 0)
                    std::memcpy(dst + done, m_buffer, static_cast<std::size_t>(filled));
                m_lastError = error;
                return done + filled;
            }
            m_llPosition += got;
            filled += got;
        }
        // The position already includes the filled bytes, so the window may span all of them, and
        // what the caller does not take serves the next reads.
        m_windowStart = m_buffer;
        m_windowEnd = m_buffer + filled;
        m_cursor = m_buffer;
        copyFromWindow(dst + done, static_cast<s32>(wanted));
        done += static_cast<s32>(wanted);
    }

    // 7.
    if (cut)
        m_lastError.set(SysError::EndOfData);
    return done;
}

s32 InputStream::freadSlow(void* destination, s32 count)
{
    if (read_(destination, count) != count)
        failMustSucceed("short read");
    return count;
}

// ---------------------------------------------------------------------------
// Length-prefixed strings

bool InputStream::read_1l(StaticString& s)
{
    u8 length;
    if (read(&length, 1) != 1)
        return false;
    // With a length of 200 and a capacity of 127, 127 bytes are kept and the other 73 skipped, so
    // the next read starts behind the whole string.
    const s32 kept = length < s.capacity() ? length : s.capacity();
    s.setLength(kept);
    if (read(s.buffer(), kept) != kept)
        return false;
    return kept == length || skip(length - kept);
}

bool InputStream::read_1l(String& s)
{
    u8 length;
    if (read(&length, 1) != 1)
        return false;
    char* buffer = new char[length];
    const s32 got = read(buffer, length);
    // Handed over before the count is checked, so a short read leaves nothing to free here.
    s.adopt(buffer, length);
    return got == length;
}

void InputStream::fread_1l(IString& s)
{
    // An 8-bit length is at most 255, so the array needs no range check.
    char bytes[260];
    const s32 length = fread_u8();
    fread_(bytes, length);
    s.set(bytes, length);
}

void InputStream::fread_1ln(IString& s)
{
    char bytes[260];
    const s32 length = fread_u8();
    // Since 255 is taken as the null mark, the longest string in this form has 254 bytes.
    if (length == 255) {
        s.set(nullptr, 0);
        return;
    }
    fread_(bytes, length);
    s.set(bytes, length);
}

void InputStream::fread_4ln(IString& s)
{
    const s32 length = fread_s32();
    // Tested before the general negative check, which would stop the system. A length of 0 passes
    // on a non-null pointer instead, so the two cases stay distinguishable to set.
    if (length == -1) {
        s.set(nullptr, 0);
        return;
    }
    if (length < 0)
        failMustSucceed("corrupt string length");
    StagingBuffer<char, 1024> bytes(length);
    fread_(bytes.get(), length);
    s.set(bytes.get(), length);
}

void InputStream::fread_4ln(String& s)
{
    const s32 length = fread_s32();
    if (length == -1) {
        s.set(nullptr, 0);
        return;
    }
    if (length < 0)
        failMustSucceed("corrupt string length");
    // Up to 1024 bytes stay on the stack; the length comes from the data, so longer strings go to
    // the heap.
    StagingBuffer<char, 1024> bytes(length);
    fread_(bytes.get(), length);
    s.set(bytes.get(), length);
}

// ---------------------------------------------------------------------------
// Text

namespace {

// Collects one line into out[0..maximum); returns the count, or -1 when the
// data ended before any character.
s32 collectLine(InputStream& in, char* out, s32 maximum)
{
    s32 n = 0;
    char c;
    for (;;) {
        if (!in.read_char(c))
            return n > 0 ? n : -1;
        // Dropped anywhere in the line, not just before LF, and not counted against the maximum.
        if (c == '\r')
            continue;
        // Tested before the room, so a line of exactly maximum characters ends normally. With a
        // maximum of 3, "abcdef" gives "abc" and the next call starts on the following line.
        if (c == '\n')
            return n;
        if (n < maximum) {
            out[n++] = c;
            continue;
        }
        // The line is longer than the room: drop the rest of it.
        while (in.read_char(c) && c != '\n') {
        }
        return n;
    }
}

} // namespace

bool InputStream::readLine(StaticString& s, s32 maximum)
{
    // collectLine writes straight into the string's buffer, so the capacity has to bound it.
    if (maximum > s.capacity())
        maximum = s.capacity();
    if (maximum < 0)
        maximum = 0;
    const s32 n = collectLine(*this, s.buffer(), maximum);
    s.setLength(n > 0 ? n : 0);
    return n >= 0;
}

bool InputStream::readLine(String& s, s32 maximum)
{
    if (maximum < 0)
        maximum = 0;
    StagingBuffer<char, 1024> line(maximum);
    const s32 n = collectLine(*this, line.get(), maximum);
    // The string keeps its old content when no line was read.
    if (n < 0)
        return false;
    s.set(line.get(), n);
    return true;
}

bool InputStream::read_utf8(s32& codePoint)
{
    u8 lead;
    if (read(&lead, 1) != 1)
        return false;
    if (lead < 0x80) {
        codePoint = lead;
        return true;
    }
    s32 more;
    s32 value;
    s32 minimum;
    if ((lead & 0xE0) == 0xC0) {
        more = 1;
        value = lead & 0x1F;
        // The smallest code point that needs this many bytes. C0 80 decodes to 0, below 0x80, and
        // is rejected as overlong.
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        codePoint = -1;
        return true;
    }
    for (s32 i = 0; i < more; ++i) {
        u8 b;
        if (read(&b, 1) != 1)
            return false;
        // The byte that breaks the sequence is already consumed, so decoding resumes after it.
        if ((b & 0xC0) != 0x80) {
            codePoint = -1;
            return true;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 2 to 130 to 8364, which is
        // U+20AC.
        value = (value << 6) | (b & 0x3F);
    }
    codePoint = value < minimum || value > 0x10FFFF ? -1 : value;
    return true;
}

bool InputStream::readLine_utf8(Ucs2& s, s32 maximum)
{
    if (maximum < 0)
        maximum = 0;
    s32 c;
    // The first character is read ahead of the loop, so data that has already ended returns before
    // a buffer is set up; any then keeps the loop's first pass from reading another.
    if (!read_utf8(c))
        return false;
    StagingBuffer<u16, 1024> units(maximum);
    s32 n = 0;
    bool any = false;
    for (;; any = true) {
        if (any && !read_utf8(c)) {
            // Reached when the data held nothing but CRs; an empty line ended by LF leaves through
            // the break below and returns true.
            if (n == 0)
                return false;
            break;
        }
        if (c == '\r')
            continue;
        if (c == '\n')
            break;
        if (n == maximum) {
            // The line is longer than the room: drop the rest of it.
            while (read_utf8(c) && c != '\n') {
            }
            break;
        }
        // One unit per character, with no surrogate pairs: U+1F600 and an invalid sequence (-1)
        // both take one U+FFFD, so n counts characters.
        units.get()[n++] = c < 0 || c > 0xFFFF ? u16(0xFFFD) : static_cast<u16>(c);
    }
    s.set(units.get(), n);
    return true;
}

} // namespace Qv

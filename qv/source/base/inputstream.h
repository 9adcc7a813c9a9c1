#pragma once
// The buffered binary input front end of the engine. Every kind of stream
// (memory, POSIX file, decompressing) supplies a few low-level operations; the
// front end keeps a window of read-but-unconsumed bytes over its buffer and
// gives typed little- and big-endian reads, length-prefixed strings, text lines
// and UTF-8.
//
// Reads named with an 'f' must succeed: a short read calls the stream's error
// handler and then stops the system. The others return a short count or false
// and leave the reason in the last error.
//
// A stream belongs to one thread at a time; nothing here locks.
#include <cstring>

#include "base/qvtypes.h"
#include "base/syserror.h"

namespace Qv {

class StaticString;
class String;
class IString;
class Ucs2;

// Told about a must-succeed failure just before the system stops.
class InputStreamErrorHandler {
public:
    virtual ~InputStreamErrorHandler();
    virtual void onError() = 0;
};

class NullInputStreamErrorHandler : public InputStreamErrorHandler {
public:
    void onError() override;
};

extern NullInputStreamErrorHandler nullInputStreamErrorHandler;
// The handler new streams take; the null handler unless the application
// installs another.
extern InputStreamErrorHandler* defaultInputStreamErrorHandler;

class InputStream {
public:
    InputStream();
    // Frees the buffer when owned.
    virtual ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    // The size of the underlying data.
    virtual bool getSize(s64& size) = 0;
    // Releases what the stream holds (buffer, file).
    virtual void ldestroy() = 0;
    // Reads up to count bytes of the underlying data; 0 or less at the end or
    // on an error, with the error record set.
    virtual s32 lread(void* destination, s32 count, SysError& error) = 0;
    virtual bool lseekSet(s64 position, SysError& error) = 0;
    // Makes the whole underlying data readable again.
    virtual void lsetWholeArea() = 0;

    // --- buffers

    // Frees an owned buffer; the block becomes buffer and window (cursor at
    // its start), the low-level position its size and the area [0, size].
    void setm_(const void* block, s32 size);
    // Empties the window; keeps an owned buffer of the same size, else
    // allocates a new one. Always true.
    bool allocateBuffer_(s32 size);
    bool allocateBuffer(s32 size) { return allocateBuffer_(size); }
    void freeBuffer_();

    // --- position

    // The position of the next byte a caller reads.
    s64 position() const { return m_llPosition - (m_windowEnd - m_cursor); }
    // Low-level seek; the window is emptied. Nothing changes on failure.
    bool seekSet_(s64 position);
    // Within the window only the cursor moves.
    bool seekSet(s64 position)
    {
        if (position <= m_llPosition && m_llPosition - (m_windowEnd - m_windowStart) <= position) {
            m_cursor = m_windowEnd - (m_llPosition - position);
            return true;
        }
        return seekSet_(position);
    }
    bool skip(s64 count)
    {
        if (count >= 0 && count <= m_windowEnd - m_cursor) {
            m_cursor += count;
            return true;
        }
        return seekSet_(position() + count);
    }

    // Limits reads to the area; a new stream reads without limit.
    void setArea(s64 start, s64 end)
    {
        m_areaStart = start;
        m_areaEnd = end;
    }
    s64 getAreaStart() const { return m_areaStart; }
    s64 getAreaEnd() const { return m_areaEnd; }

    // --- raw reads

    // The slow path of every read (the window holds fewer than count bytes).
    // Fewer bytes than asked means end of data or an error (see the last error).
    s32 read_(void* destination, s32 count);
    // Reads up to count bytes, from the window when it holds them.
    s32 read(void* destination, s32 count)
    {
        if (count >= 0 && count <= m_windowEnd - m_cursor) {
            copyFromWindow(destination, count);
            return count;
        }
        return read_(destination, count);
    }
    // Must read count bytes.
    s32 fread_(void* destination, s32 count)
    {
        if (count >= 0 && count <= m_windowEnd - m_cursor) {
            copyFromWindow(destination, count);
            return count;
        }
        return freadSlow(destination, count);
    }
    bool read_char(char& c)
    {
        if (m_cursor < m_windowEnd) {
            c = static_cast<char>(*m_cursor++);
            return true;
        }
        return read_(&c, 1) == 1;
    }

    // --- typed must-succeed reads

    u8 fread_u8()
    {
        u8 b[1];
        fetch(b);
        return b[0];
    }
    u16 fread_u16()
    {
        u8 b[2];
        fetch(b);
        return static_cast<u16>(b[0] | (b[1] << 8));
    }
    u32 fread_u32()
    {
        u8 b[4];
        fetch(b);
        return u32(b[0]) | (u32(b[1]) << 8) | (u32(b[2]) << 16) | (u32(b[3]) << 24);
    }
    s32 fread_s32() { return static_cast<s32>(fread_u32()); }
    u64 fread_u64()
    {
        const u64 low = fread_u32();
        return low | (u64(fread_u32()) << 32);
    }
    float fread_float() { return bitsToFloat(fread_u32()); }
    u16 fread_be_u16()
    {
        u8 b[2];
        fetch(b);
        return static_cast<u16>((b[0] << 8) | b[1]);
    }
    u32 fread_be_u32()
    {
        u8 b[4];
        fetch(b);
        return (u32(b[0]) << 24) | (u32(b[1]) << 16) | (u32(b[2]) << 8) | u32(b[3]);
    }
    s32 fread_be_s32() { return static_cast<s32>(fread_be_u32()); }
    s64 fread_be_s64()
    {
        const u64 high = fread_be_u32();
        return static_cast<s64>((high << 32) | fread_be_u32());
    }
    float fread_be_float() { return bitsToFloat(fread_be_u32()); }

    // --- length-prefixed strings

    // An unsigned 8-bit length, then the bytes into the string's buffer (text
    // beyond its capacity is skipped). False when the length or bytes are short.
    bool read_1l(StaticString& s);
    // The same into an owning string of exactly the length.
    bool read_1l(String& s);
    // Must succeed: an 8-bit length and the bytes, interned.
    void fread_1l(IString& s);
    // As fread_1l; the length 255 means a null string (no bytes follow).
    void fread_1ln(IString& s);
    // Must succeed: a little-endian signed 32-bit length and the bytes; -1
    // means a null string, any other negative length is corrupt data.
    void fread_4ln(IString& s);
    void fread_4ln(String& s);

    // --- text

    // One line of at most maximum characters (and never more than the string
    // holds): CR is skipped, LF ends the line, the rest of a longer line is
    // discarded. False when the data ended before any character.
    bool readLine(StaticString& s, s32 maximum);
    bool readLine(String& s, s32 maximum);
    // One UTF-8 character; false only when the data ends before its first
    // byte or inside it. An invalid sequence gives true and the code point -1.
    bool read_utf8(s32& codePoint);
    // One line of UTF-8 text as UCS-2; characters above U+FFFF and invalid
    // sequences become U+FFFD.
    bool readLine_utf8(Ucs2& s, s32 maximum);

    // --- errors

    const SysError& getLastError() const { return m_lastError; }
    void clearLastError() { m_lastError.clear(); }
    InputStreamErrorHandler* getErrorHandler() const { return m_errorHandler; }
    void setErrorHandler(InputStreamErrorHandler* handler) { m_errorHandler = handler; }
    // Calls the error handler's onError, then stops the system; the message
    // names the stream's file when it has a name.
    [[noreturn]] void failMustSucceed(const char* reason);
    // The file the stream reads (a disk path or "package|member"), for the
    // messages of must-succeed failures; cut to kNameCapacity - 1 bytes.
    void setName(const char* name, s32 length);
    const char* getName() const { return m_name; }
    static constexpr s32 kNameCapacity = 256;

    // The front end's state; derived streams and the file system work on it.
    u8* m_buffer = nullptr;
    s32 m_bufferSize = 0;
    u8* m_windowStart = nullptr;
    u8* m_windowEnd = nullptr;
    u8* m_cursor = nullptr;
    s64 m_llPosition = 0;
    s64 m_areaStart = 0;
    s64 m_areaEnd = INT64_MAX;
    bool m_ownsBuffer = false;
    InputStreamErrorHandler* m_errorHandler;
    SysError m_lastError;
    char m_name[kNameCapacity] = {};

protected:
    void emptyWindow() { m_windowStart = m_windowEnd = m_cursor = nullptr; }

private:
    void copyFromWindow(void* destination, s32 count)
    {
        if (count > 0)
            std::memcpy(destination, m_cursor, static_cast<std::size_t>(count));
        m_cursor += count;
    }
    template<int N>
    void fetch(u8 (&bytes)[N])
    {
        if (m_windowEnd - m_cursor >= N) {
            std::memcpy(bytes, m_cursor, N);
            m_cursor += N;
        } else {
            freadSlow(bytes, N);
        }
    }
    static float bitsToFloat(u32 bits)
    {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    s32 freadSlow(void* destination, s32 count);
};

} // namespace Qv

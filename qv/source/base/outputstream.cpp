/*
 * Writes bytes to file descriptors, directly or through a memory buffer, and offers wrappers that
 * widen chars to 16-bit units on the way. A BufferedOutputStream collects text between attach and
 * detach and passes it to its target's writeSafe when the buffer fills, on a flush or at a line
 * end. Failures are recorded in m_error or end in fatalStop, but writeSafe and writeRaw tolerate
 * write errors on descriptors 1 and 2.
 */
#include "base/outputstream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/stringzeroterminator.h"

namespace Qv {

// Defined ahead of the buffered streams and so destroyed after them: a last flush from
// ~BufferedOutputStream still finds these alive as targets.
FileOutputStream ostr;
FileOutputStream estr;
BufferedOutputStream bostr;
BufferedOutputStream bestr;

// ---------------------------------------------------------------------------
// OutputStream

OutputStream::~OutputStream() = default;

void OutputStream::seekSet(s32)
{
    fatalStop("output stream cannot seek");
}

void OutputStream::seekCurrent(s32)
{
    fatalStop("output stream cannot seek");
}

// Repeats one prepared block through writeSafe; a count of 2500 goes out as 1024, 1024 and 452
// bytes.
void OutputStream::fill(char c, s32 count)
{
    if (count <= 0)
        return;
    char block[1024];
    const s32 n = count < s32(sizeof block) ? count : s32(sizeof block);
    std::memset(block, c, static_cast<std::size_t>(n));
    while (count > 0) {
        const s32 part = count < n ? count : n;
        writeSafe(block, part);
        count -= part;
    }
}

// ---------------------------------------------------------------------------
// FileOutputStream

namespace {

inline bool isStandardDescriptor(int fd)
{
    return fd == 1 || fd == 2;
}

} // namespace

FileOutputStream::FileOutputStream(const PureString& name)
{
    create(name);
}

FileOutputStream::~FileOutputStream() = default;

// A file already open is closed first, even if the new open then fails. Descriptors below 3 are
// merely replaced, and stay in place on failure.
bool FileOutputStream::openWithFlags(const PureString& name, int flags)
{
    if (m_fd >= 3)
        close();
    StringZeroTerminator<256> path(name);
    int fd;
    do
        // Files the program makes are the owner's only.
        fd = ::open(path.get(), flags | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_error.setFromErrno();
        return false;
    }
    m_fd = fd;
    m_error.clear();
    return true;
}

bool FileOutputStream::create(const PureString& name)
{
    return openWithFlags(name, O_WRONLY | O_CREAT | O_TRUNC);
}

// Without O_CREAT or O_TRUNC the file must exist and keeps its contents; writing starts over them
// at offset 0.
bool FileOutputStream::open(const PureString& name)
{
    return openWithFlags(name, O_WRONLY);
}

void FileOutputStream::close()
{
    const int fd = m_fd;
    m_fd = -1;
    // Standard descriptors are let go but not closed. EINTR counts as closed, since Linux has
    // released the descriptor by then and a retry could close one reused by another thread.
    if (fd >= 3 && ::close(fd) != 0 && errno != EINTR) {
        m_error.setFromErrno();
        fatalStop("cannot close output file");
    }
}

// Continues after partial writes and never stops the program: a result below count means failure,
// with the reason in m_error.
s32 FileOutputStream::write(const void* data, s32 count)
{
    if (count <= 0)
        return 0;
    if (m_fd < 0) {
        m_error.set(SysError::System, 0);
        return 0;
    }
    const char* p = static_cast<const char*>(data);
    s32 done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, p + done, static_cast<std::size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_error.setFromErrno();
            break;
        }
        // Ends the loop when no progress is made, which would otherwise repeat forever.
        if (n == 0) {
            m_error.set(SysError::System, 0);
            break;
        }
        done += static_cast<s32>(n);
    }
    return done;
}

// Makes one successful system call at most, so the result may be less than count. A failure on a
// standard descriptor reports the full count, so callers do not retry.
s32 FileOutputStream::writeRaw(const void* data, s32 count)
{
    if (count <= 0)
        return 0;
    ssize_t n;
    do
        n = ::write(m_fd, data, static_cast<std::size_t>(count));
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        m_error.setFromErrno();
        if (isStandardDescriptor(m_fd))
            return count;
        fatalStop("cannot write output file");
    }
    return static_cast<s32>(n);
}

void FileOutputStream::writeSafe(const void* data, s32 count)
{
    const char* p = static_cast<const char*>(data);
    s32 done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, p + done, static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Output on the console must never stop the system.
            if (isStandardDescriptor(m_fd))
                return;
            if (n < 0)
                m_error.setFromErrno();
            fatalStop("cannot write output file");
        }
        done += static_cast<s32>(n);
    }
}

s32 FileOutputStream::position() const
{
    // Moving by 0 from the current place just reports the offset; it fails on pipes, which is
    // fatal here.
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    if (at < 0)
        fatalStop("cannot get output file position");
    return static_cast<s32>(at);
}

void FileOutputStream::seekSet(s32 position)
{
    if (::lseek(m_fd, position, SEEK_SET) < 0)
        fatalStop("cannot seek output file");
}

void FileOutputStream::seekCurrent(s32 offset)
{
    if (::lseek(m_fd, offset, SEEK_CUR) < 0)
        fatalStop("cannot seek output file");
}

// ---------------------------------------------------------------------------
// BufferedOutputStream

BufferedOutputStream::~BufferedOutputStream()
{
    // Text still buffered when the program ends without an orderly shutdown
    // is written rather than lost.
    if (m_target && m_used > 0)
        flush();
    delete[] m_buffer;
    m_buffer = nullptr;
    m_capacity = 0;
    m_used = 0;
    m_target = nullptr;
}

// Nothing checks the free space here, so count must not exceed m_capacity - m_used.
void BufferedOutputStream::copyIn(const void* data, s32 count)
{
    std::memcpy(m_buffer + m_used, data, static_cast<std::size_t>(count));
    m_used += count;
}

void BufferedOutputStream::fillIn(char c, s32 count)
{
    if (count <= 0)
        return;
    std::memset(m_buffer + m_used, c, static_cast<std::size_t>(count));
    m_used += count;
}

void BufferedOutputStream::writeToTarget(const void* data, s32 count)
{
    // Without a target (before start-up or after shutdown) text is dropped.
    if (m_target && count > 0)
        m_target->writeSafe(data, count);
}

// The buffer counts as empty afterwards even without a target.
void BufferedOutputStream::flush()
{
    writeToTarget(m_buffer, m_used);
    m_used = 0;
}

// Slow path for data that at least fills the free space; a smaller count would read past the data.
// With capacity 8 and 5 bytes used, 6 new bytes split into 3 that complete the buffer and 3 kept
// after the flush; of 20, the remaining 17 bypass the buffer. A remainder equal to the capacity
// also goes straight out, and so does everything when the capacity is 0.
void BufferedOutputStream::write_(const void* data, s32 count)
{
    if (count <= 0)
        return;
    const char* p = static_cast<const char*>(data);
    const s32 first = m_capacity - m_used;
    if (first > 0)
        copyIn(p, first);
    p += first;
    count -= first;
    flush();
    if (count < m_capacity)
        copyIn(p, count);
    else
        writeToTarget(p, count);
}

void BufferedOutputStream::writeWithFlushAtEndline(const void* data, s32 count)
{
    if (count <= 0)
        return;
    const char* p = static_cast<const char*>(data);
    for (s32 i = 0; i < count; ++i) {
        if (p[i] == '\r' || p[i] == '\n') {
            // Older text must go out first to keep the order. The whole piece then follows
            // directly, including whatever comes after the line end.
            flush();
            writeToTarget(p, count);
            return;
        }
    }
    copyIn(p, count);
}

// Follows the same split as write_ and likewise expects count to cover the free space.
void BufferedOutputStream::fill_(char c, s32 count)
{
    if (count <= 0)
        return;
    const s32 first = m_capacity - m_used;
    fillIn(c, first);
    count -= first > 0 ? first : 0;
    flush();
    if (count < m_capacity)
        fillIn(c, count);
    else if (m_target)
        m_target->fill(c, count);
}

void BufferedOutputStream::seekSet_(s32 position)
{
    // Only the target moves, so bytes still buffered would land at the new position unless flushed
    // beforehand.
    if (m_target)
        m_target->seekSet(position);
}

// Discards text still buffered for an earlier target; detach writes it out. A capacity of 0 or
// less gives an unbuffered stream.
void BufferedOutputStream::attach(OutputStream* target, s32 capacity, bool flushAtEndline)
{
    delete[] m_buffer;
    m_buffer = capacity > 0 ? new char[capacity] : nullptr;
    m_capacity = capacity > 0 ? capacity : 0;
    m_used = 0;
    m_target = target;
    m_flushAtEndline = flushAtEndline;
}

void BufferedOutputStream::detach()
{
    // Has to precede clearing m_target, or the text would be dropped.
    flush();
    m_target = nullptr;
    delete[] m_buffer;
    m_buffer = nullptr;
    m_capacity = 0;
    m_used = 0;
}

// ---------------------------------------------------------------------------
// UCS-2 wrappers

void CharToUcs2_OutputStream_OutputStreamWrapper::close()
{
    fatalStop("UCS-2 wrapper cannot close");
}

s32 CharToUcs2_OutputStream_OutputStreamWrapper::writeRaw(const void*, s32)
{
    fatalStop("UCS-2 wrapper has no raw write");
}

// Converts in chunks to keep the array on the stack: 300 chars become 256 and 44 units, written as
// 512 and 88 bytes. 'A' (0x41) becomes 0x0041 in the machine's byte order.
void CharToUcs2_OutputStream_OutputStreamWrapper::writeSafe(const void* data, s32 count)
{
    const signed char* p = static_cast<const signed char*>(data);
    u16 units[256];
    while (count > 0) {
        const s32 n = count < 256 ? count : 256;
        for (s32 i = 0; i < n; ++i)
            units[i] = static_cast<u16>(static_cast<s16>(p[i]));
        m_target->writeSafe(units, n * 2);
        p += n;
        count -= n;
    }
}

s32 CharToUcs2_OutputStream_OutputStreamWrapper::position() const
{
    return m_target->position();
}

void CharToUcs2_BufferedOutputStream_OutputStreamWrapper::close()
{
    fatalStop("UCS-2 wrapper cannot close");
}

s32 CharToUcs2_BufferedOutputStream_OutputStreamWrapper::writeRaw(const void*, s32)
{
    fatalStop("UCS-2 wrapper has no raw write");
}

void CharToUcs2_BufferedOutputStream_OutputStreamWrapper::writeSafe(const void* data, s32 count)
{
    const signed char* p = static_cast<const signed char*>(data);
    for (s32 i = 0; i < count; ++i) {
        const u16 unit = static_cast<u16>(static_cast<s16>(p[i]));
        // Goes through the buffered stream, not its target, so units stay in order behind text
        // already waiting.
        m_target->write(&unit, 2);
    }
}

s32 CharToUcs2_BufferedOutputStream_OutputStreamWrapper::position() const
{
    // Counts bytes, not chars, and includes those still buffered: a target at 100 with 6 bytes
    // waiting gives 106.
    const s32 target = m_target->m_target ? m_target->m_target->position() : 0;
    return target + m_target->m_used;
}

} // namespace Qv

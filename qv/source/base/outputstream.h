#pragma once
// The byte output streams of the engine: the abstract Qv::OutputStream, POSIX
// file output (Qv::FileOutputStream, with the standard streams Qv::ostr and
// Qv::estr), the buffered front Qv::BufferedOutputStream (Qv::bostr, Qv::bestr)
// and the wrappers that let 8-bit printing write into a stream of UCS-2 units.
#include "base/purestring.h"
#include "base/qvtypes.h"
#include "base/syserror.h"

namespace Qv {

class OutputStream {
public:
    constexpr OutputStream() = default;
    virtual ~OutputStream();

    virtual void close() = 0;
    // May write fewer bytes than asked; the count written.
    virtual s32 writeRaw(const void* data, s32 count) = 0;
    // Writes all bytes or stops the system.
    virtual void writeSafe(const void* data, s32 count) = 0;
    virtual s32 position() const = 0;
    // Streams that cannot seek stop the system.
    virtual void seekSet(s32 position);
    virtual void seekCurrent(s32 offset);
    // Writes count copies of c (in blocks of up to 1024 through writeSafe).
    virtual void fill(char c, s32 count);
};

namespace Private {

// The descriptor of a POSIX file stream; -1 when closed.
class FileStreamBase {
public:
    constexpr FileStreamBase() = default;
    bool isOpened() const { return m_fd >= 0; }
    int getDescriptor() const { return m_fd; }

    int m_fd = -1;
};

} // namespace Private

class FileOutputStream : public OutputStream, public Private::FileStreamBase {
public:
    constexpr FileOutputStream() = default;
    // Creates (or truncates) the file; see create.
    explicit FileOutputStream(const PureString& name);
    // Does not close the descriptor.
    ~FileOutputStream() override;

    // Creates or truncates the file with permissions 0666. The name is taken as
    // it is (relative names resolve against the working directory). False with
    // the error set on failure. An open descriptor of 3 or more is closed first.
    bool create(const PureString& name);
    // Opens an existing file write-only without truncating.
    bool open(const PureString& name);

    void connectToStandardOutput() { m_fd = 1; }
    void connectToStandardError() { m_fd = 2; }

    // Closes a descriptor of 3 or more (a failing close stops the system); the
    // standard descriptors stay open. The stream forgets the descriptor in every case.
    void close() override;
    // One write call. A failure returns the full count on the standard
    // descriptors and stops the system on any other.
    s32 writeRaw(const void* data, s32 count) override;
    // Writes everything; a failure stops the system, except on the standard
    // descriptors, where it is ignored.
    void writeSafe(const void* data, s32 count) override;
    s32 position() const override;
    void seekSet(s32 position) override;
    void seekCurrent(s32 offset) override;

    // Writes all bytes, looping on partial writes; a closed stream or a failing
    // write sets the error and gives the bytes written so far.
    virtual s32 write(const void* data, s32 count);

    const SysError& getError() const { return m_error; }

    SysError m_error;

private:
    bool openWithFlags(const PureString& name, int flags);
};

// The standard output and error; connected to descriptors 1 and 2 at start-up.
extern FileOutputStream ostr;
extern FileOutputStream estr;

// A buffer in front of an output stream.
class BufferedOutputStream {
public:
    constexpr BufferedOutputStream() = default;
    virtual ~BufferedOutputStream();

    // Called when count bytes do not fit: the buffer is filled to its capacity
    // and written; the rest goes into the buffer when it is smaller than the
    // capacity, else straight to the target.
    virtual void write_(const void* data, s32 count);
    // Called when the bytes fit and lines flush: text holding a CR or LF is
    // written at once after the buffered bytes; other text is appended.
    virtual void writeWithFlushAtEndline(const void* data, s32 count);
    // Called when count copies of c do not fit.
    virtual void fill_(char c, s32 count);
    virtual void seekSet_(s32 position);

    void write(const void* data, s32 count)
    {
        if (count <= m_capacity - m_used) {
            if (m_flushAtEndline) {
                writeWithFlushAtEndline(data, count);
            } else if (count > 0) {
                copyIn(data, count);
            }
        } else {
            write_(data, count);
        }
    }
    void fill(char c, s32 count)
    {
        if (count <= m_capacity - m_used)
            fillIn(c, count);
        else
            fill_(c, count);
    }
    // Writes the buffered bytes to the target.
    void flush();

    // Gives the stream a fresh empty buffer of the capacity in front of target
    // (a buffer left from before is freed first).
    void attach(OutputStream* target, s32 capacity, bool flushAtEndline);
    // Flushes, forgets the target and frees the buffer.
    void detach();

    OutputStream* m_target = nullptr;
    char* m_buffer = nullptr;
    s32 m_capacity = 0;
    s32 m_used = 0;
    bool m_flushAtEndline = false;

private:
    void copyIn(const void* data, s32 count);
    void fillIn(char c, s32 count);
    void writeToTarget(const void* data, s32 count);
};

// Buffered standard output (flushing at line ends) and standard error.
extern BufferedOutputStream bostr;
extern BufferedOutputStream bestr;

// Let 8-bit printing write into a stream of 16-bit UCS-2 units: every byte
// becomes one unit by sign extension (0x80..0xFF give 0xFF80..0xFFFF). They live
// on the stack for one print call; close and writeRaw stop the system.
class CharToUcs2_OutputStream_OutputStreamWrapper : public OutputStream {
public:
    explicit CharToUcs2_OutputStream_OutputStreamWrapper(OutputStream* target) : m_target(target) {}

    void close() override;
    s32 writeRaw(const void* data, s32 count) override;
    // Widens in chunks of at most 256 characters, each written with one writeSafe.
    void writeSafe(const void* data, s32 count) override;
    s32 position() const override;

    OutputStream* m_target;
};

class CharToUcs2_BufferedOutputStream_OutputStreamWrapper : public OutputStream {
public:
    explicit CharToUcs2_BufferedOutputStream_OutputStreamWrapper(BufferedOutputStream* target) : m_target(target) {}

    void close() override;
    s32 writeRaw(const void* data, s32 count) override;
    // Writes one unit at a time through the buffered stream's rules.
    void writeSafe(const void* data, s32 count) override;
    // The position of the buffered stream's target plus its buffered bytes.
    s32 position() const override;

    BufferedOutputStream* m_target;
};

} // namespace Qv

/*
 * Reads a file in one piece into memory the caller provides, and replaces a file by writing a
 * temporary one beside it and renaming that over the target. A read checks the opened descriptor,
 * asks for room once the size is known, and succeeds only when that many bytes arrived. A write
 * runs in a fixed order: folder, temporary file, bytes, sync, close, rename, folder sync. Once the
 * temporary file exists, a step that fails up to the rename removes it again and reports the
 * reason.
 */
#include "Process/PlatformLib/WholeFile.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "_linux/datafolder.h"
#include "base/format.h"
#include "base/stdstring.h"

namespace {

bool writeAll(int fd, const Qv::u8* data, size_t count)
{
    // write may take only part of the bytes: of 10 with 4 taken, the next call offers the
    // remaining 6. A call interrupted by a signal is repeated, and a count of 0 succeeds without a
    // call.
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

void setError(Qv::String& error, const char* what, int code)
{
    error.format("%n: %n", Qv::PureString(what), Qv::PureString(strerror(code)));
}

} // namespace

PlatformLib::WholeFileRead PlatformLib::ReadWholeFile(const Qv::PureString& path,
                                                      const std::function<Qv::u8*(unsigned size)>& room)
{
    const std::string name = Qv::stdString(path);
    if (name.empty())
        return WholeFileRead::Missing;
    // Non-blocking: a named pipe put in the file's place never hangs the read.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? WholeFileRead::Missing : WholeFileRead::Unreadable;
    struct stat info;
    // The checks use the descriptor, so they hold for the file that was opened even if the path is
    // replaced meanwhile. A size of exactly kMaxWholeFileBytes still passes.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > off_t(kMaxWholeFileBytes)) {
        ::close(fd);
        return WholeFileRead::Unreadable;
    }
    if (info.st_size <= 0) {
        ::close(fd);
        return WholeFileRead::Empty;
    }
    const size_t size = static_cast<size_t>(info.st_size);
    Qv::u8* const bytes = room(static_cast<unsigned>(size));
    if (!bytes) {
        ::close(fd);
        return WholeFileRead::Unreadable;
    }
    size_t done = 0;
    // read may also return less than asked. A result of 0 before size bytes means the file ended
    // early; bytes added after fstat are not read.
    while (done < size) {
        const ssize_t n = ::read(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    // A file that shrank while it was read is not taken half.
    return done == size ? WholeFileRead::Read : WholeFileRead::Unreadable;
}

PlatformLib::WholeFileRead PlatformLib::ReadWholeFile(const Qv::PureString& path, std::string& bytes)
{
    bytes.clear();
    const WholeFileRead result = ReadWholeFile(path, [&bytes](unsigned size) {
        bytes.resize(size);
        return reinterpret_cast<Qv::u8*>(bytes.data());
    });
    if (result != WholeFileRead::Read)
        bytes.clear();
    return result;
}

bool PlatformLib::WriteWholeFile(const Qv::PureString& path, const void* data, unsigned size, Qv::String& error)
{
    const std::string name = Qv::stdString(path);
    if (name.empty()) {
        setError(error, "no documents folder", ENOENT);
        return false;
    }
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : name.substr(0, slash);
    if (slash != std::string::npos && !Qv::createPrivateFolder(Qv::PureString(folder.c_str()))) {
        setError(error, "cannot create the folder", errno ? errno : EACCES);
        return false;
    }
    const std::string temporary = Qv::stdString(TemporaryPath(path));
    // A temporary file left by a cut-off write (of a process with the same
    // id) is replaced, never appended to.
    ::unlink(temporary.c_str());
    // With O_EXCL the open fails if something took the name again after the unlink, so an existing
    // file is not written into.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        setError(error, "cannot create the temporary file", errno);
        return false;
    }
    // The bytes are synced before the rename, so that the final name does not come to point at
    // content still missing on disk.
    if (!writeAll(fd, static_cast<const Qv::u8*>(data), size) || ::fsync(fd) != 0) {
        // The code is saved first because close and unlink may change errno.
        const int code = errno ? errno : EIO;
        ::close(fd);
        ::unlink(temporary.c_str());
        setError(error, "cannot write", code);
        return false;
    }
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        setError(error, "cannot close", code);
        return false;
    }
    if (::rename(temporary.c_str(), name.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        setError(error, "cannot rename", code);
        return false;
    }
    // The rename is an entry in the folder, so the folder is synced too; the new content already
    // stands under its name by then.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

Qv::String PlatformLib::TemporaryPath(const Qv::PureString& path)
{
    Qv::String name;
    // Path "/a/b" in process 42 gives "/a/b.42.tmp": the same folder, so the rename stays within
    // one file system.
    name.format("%n.%n.tmp", path, Qv::fs32(::getpid()));
    return name;
}

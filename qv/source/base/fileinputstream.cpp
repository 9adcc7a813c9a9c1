#include "base/fileinputstream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/filenamenormalizer.h"

namespace Qv {

FileInputStream::~FileInputStream()
{
    close();
}

bool FileInputStream::open(const ConstString& name)
{
    close();
    // The stream now stands for this file, opened or not: a pooled stream
    // must not report a failure under the file it read before.
    setName(name.chars(), name.length());
    const FilenameNormalizer path(name);
    int fd;
    do
        fd = ::open(path.get(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_lastError.setFromErrno();
        return false;
    }
    m_fd = fd;
    emptyWindow();
    m_llPosition = 0;
    m_areaStart = 0;
    m_areaEnd = INT64_MAX;
    m_lastError.clear();
    return true;
}

void FileInputStream::fopen(const ConstString& name)
{
    if (!open(name))
        failMustSucceed("cannot open file");
}

bool FileInputStream::close()
{
    if (m_fd < 0)
        return true;
    const int fd = m_fd;
    // Linux releases the descriptor even when close fails; keeping the number
    // would only let a later close hit another file.
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        m_lastError.setFromErrno();
        return false;
    }
    return true;
}

bool FileInputStream::getSize(s64& size)
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
        if (m_fd < 0)
            m_lastError.setFromErrno(EBADF);
        else
            m_lastError.setFromErrno();
        return false;
    }
    size = st.st_size;
    return true;
}

void FileInputStream::ldestroy()
{
    freeBuffer_();
    close();
}

s32 FileInputStream::lread(void* destination, s32 count, SysError& error)
{
    ssize_t n;
    do
        n = ::read(m_fd, destination, static_cast<std::size_t>(count > 0 ? count : 0));
    while (n < 0 && errno == EINTR);
    if (n == 0) {
        error.set(SysError::EndOfData);
        return 0;
    }
    if (n < 0) {
        error.setFromErrno();
        return 0;
    }
    return static_cast<s32>(n);
}

bool FileInputStream::lseekSet(s64 position, SysError& error)
{
    if (::lseek(m_fd, position, SEEK_SET) < 0) {
        error.setFromErrno();
        return false;
    }
    return true;
}

void FileInputStream::lsetWholeArea()
{
    m_areaEnd = INT64_MAX;
}

} // namespace Qv

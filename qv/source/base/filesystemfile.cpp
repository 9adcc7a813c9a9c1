/*
 * Wraps POSIX calls that query, remove and rename files and that list and create directories,
 * passing names through FilenameNormalizer before the system sees them. File caches the outcome of
 * stat in mutable fields until setName or a successful remove resets the kind. Directory pairs an
 * open handle with a current entry: open moves to the first entry, and findNext advances and
 * closes the handle at the end or on an error. Failures are left in m_lastError, except that a
 * failed rename stops the system.
 */
#include "base/filesystemfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "base/filenamenormalizer.h"

namespace Qv {

// ---------------------------------------------------------------- File

bool File::stat() const
{
    if (m_kind != KindUnknown)
        return m_kind != KindError;
    FilenameNormalizer path(m_name);
    struct stat st;
    if (::stat(path, &st) != 0) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR) {
            m_kind = KindMissing;
            m_lastError.clear();
            return true;
        }
        m_kind = KindError;
        m_lastError.setFromErrno(e);
        return false;
    }
    if (S_ISDIR(st.st_mode))
        m_kind = KindDirectory;
    else if (S_ISREG(st.st_mode))
        m_kind = KindRegular;
    else
        m_kind = KindOther;
    m_size = static_cast<s64>(st.st_size);
    // A time of 2 seconds is stored as 2 << 24 = 33554432.
    m_modificationTime = BigTime(static_cast<s64>(st.st_mtime) << 24);
    m_lastError.clear();
    return true;
}

bool File::remove()
{
    FilenameNormalizer path(m_name);
    if (::unlink(path) != 0) {
        m_lastError.setFromErrno(errno);
        return false;
    }
    m_kind = KindUnknown;
    m_lastError.clear();
    return true;
}

void File::frename(const PureString& oldName, const PureString& newName)
{
    FilenameNormalizer from(oldName);
    FilenameNormalizer to(newName);
    if (std::rename(from, to) != 0)
        fatalStop("cannot rename file");
}

// ---------------------------------------------------------------- Directory

Directory::~Directory() { close(); }

void Directory::close()
{
    if (m_handle)
        ::closedir(m_handle);
    m_handle = nullptr;
    m_entry = nullptr;
}

bool Directory::open(const PureString& path, bool skipDots)
{
    close();
    FilenameNormalizer normalized(path);
    m_handle = ::opendir(normalized);
    if (!m_handle) {
        m_lastError.setFromErrno(errno);
        return false;
    }
    m_lastError.clear();
    m_path = path;
    m_skipDots = skipDots;
    return findNext();
}

bool Directory::findNext()
{
    if (!m_handle) {
        m_entry = nullptr;
        return true;
    }
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells the two apart.
        errno = 0;
        dirent* entry = ::readdir(m_handle);
        if (!entry) {
            // Saved before close, because closedir may change errno.
            const int e = errno;
            close();
            if (e != 0) {
                m_lastError.setFromErrno(e);
                return false;
            }
            return true;
        }
        // Matches exactly "." and ".."; names such as ".x" or "..." are kept.
        if (m_skipDots && entry->d_name[0] == '.'
            && (entry->d_name[1] == '\0' || (entry->d_name[1] == '.' && entry->d_name[2] == '\0')))
            continue;
        m_entry = entry;
        return true;
    }
}

PureString Directory::getEntryName() const
{
    return m_entry ? PureString(m_entry->d_name) : PureString();
}

void Directory::getEntry(File& file) const
{
    String name;
    // The root adds nothing here, so its entries become "/name" and not "//name".
    if (!(m_path.length() == 1 && m_path[0] == '/'))
        name = m_path;
    name += '/';
    name += getEntryName();
    file.setName(name);
}

void Directory::createFullPath(const PureString& path)
{
    if (path.isEmpty()) {
        m_lastError.clear();
        return;
    }
    File file(path);
    if (!file.stat()) {
        m_lastError = file.getLastError();
        return;
    }
    if (file.getKind() == File::KindDirectory) {
        m_lastError.clear();
        return;
    }
    if (file.getKind() != File::KindMissing) {
        m_lastError.set(SysError::System, EEXIST);
        return;
    }
    s32 cut = -1;
    // The scan stops before index 0, so a leading '/' is never taken as a cut. For "/a/b" the cut
    // is 2 and "/a" is created first; "/a" itself has no cut and goes straight to mkdir.
    for (s32 i = path.length() - 1; i > 0; --i) {
        if (path[i] == '/' || path[i] == '\\') {
            cut = i;
            break;
        }
    }
    if (cut > 0) {
        createFullPath(path.sub(0, cut));
        if (m_lastError.isError())
            return;
    }
    FilenameNormalizer normalized(path);
    // EEXIST passes because the path may have appeared since the stat, and because for "a/b/" the
    // recursion has already created "a/b".
    if (::mkdir(normalized, 0777) != 0 && errno != EEXIST) {
        m_lastError.setFromErrno(errno);
        return;
    }
    m_lastError.clear();
}

} // namespace Qv

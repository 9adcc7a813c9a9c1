/*
 * Handles the profile's files around the actual saving: where they live, reading them into
 * buffers, locking them between processes, clearing leftovers, moving damaged ones aside and
 * logging save trouble. LockForSaving comes before the saves: it takes the lock and, once it is
 * held, removes temporary files that other processes left behind. KeepAside renames a damaged file
 * so that a new one can take its place. The folder override is the one variable shared by the
 * functions here.
 */
#include "Process/ProfileFileIO.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <sys/file.h>

#include <string>

#include "_linux/datafolder.h"
#include "base/format.h"
#include "base/log.h"
#include "base/stdstring.h"
#include "platform_glue.h"
#include "shell_log.h"

namespace {

Qv::String s_folder;

} // namespace

void setProfileFolder(const Qv::PureString& folder)
{
    s_folder = folder;
}

Qv::String getProfileFolder()
{
    // An empty override means none was set, so setting an empty folder brings back the documents
    // path.
    if (s_folder.length() > 0)
        return s_folder;
    return getDocumentPath();
}

ProfileFiles::ReadResult ProfileFiles::ReadWholeFile(const Qv::PureString& path, RCOReference<DataBuffer>& data)
{
    // Cleared first and filled only on Read, so the caller does not get a partly filled buffer.
    // The local reference keeps the memory alive while it is being read into.
    data = RCOReference<DataBuffer>();
    RCOReference<DataBuffer> buffer;
    const ReadResult result = PlatformLib::ReadWholeFile(path, [&buffer](unsigned size) {
        buffer = RCOReference<DataBuffer>(new DataBuffer(size));
        return buffer->GetData();
    });
    if (result == ReadResult::Read)
        data = buffer;
    return result;
}

ProfileFiles::LockResult ProfileFiles::FileLock::Take(const Qv::PureString& path)
{
    // An flock belongs to the opened descriptor, so taking the same path again while still holding
    // it would meet this object's own lock and report Busy.
    Release();
    const std::string name = Qv::stdString(path);
    if (name.empty())
        return LockResult::Failed;
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos && !Qv::createPrivateFolder(Qv::PureString(name.substr(0, slash).c_str())))
        return LockResult::Failed;
    // The lock sits on a neighbouring file because a save renames a new file over the name; a lock
    // on the old file would not cover its replacement.
    const std::string lockName = name + ".lock";
    const int fd = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return LockResult::Failed;
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        // errno is read before close can change it. EWOULDBLOCK means that another descriptor
        // holds the lock; other errors are Failed.
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? LockResult::Busy : LockResult::Failed;
    }
    m_Fd = fd;
    return LockResult::Held;
}

void ProfileFiles::FileLock::Release()
{
    // Closing the descriptor gives the lock up. The -1 makes a second Release do nothing.
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = -1;
}

void ProfileFiles::RemoveStaleTemporaries(const Qv::PureString& path)
{
    const std::string name = Qv::stdString(path);
    const size_t slash = name.rfind('/');
    if (name.empty() || slash == std::string::npos)
        return;
    const std::string folder = name.substr(0, slash);
    const std::string base = name.substr(slash + 1) + ".";
    // TemporaryPath only appends to the path, so the position of the slash is the same in both
    // names.
    const std::string own = Qv::stdString(TemporaryPath(path)).substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        // "<name>.tmp" or "<name>.<digits>.tmp", never this process's own.
        if (entryName == own || entryName.size() < base.size() + 3 || entryName.compare(0, base.size(), base) != 0 ||
            entryName.compare(entryName.size() - 3, 3, "tmp") != 0)
            continue;
        // For "a.dat", the entry "a.dat.42.tmp" leaves "42." and "a.dat.tmp" leaves nothing, so
        // both are stale; "a.dat.x.tmp" leaves "x." and is kept.
        const std::string middle = entryName.substr(base.size(), entryName.size() - base.size() - 3);
        bool stale = middle.empty();
        if (!stale && middle.size() >= 2 && middle.back() == '.') {
            stale = true;
            for (size_t i = 0; i + 1 < middle.size(); ++i)
                stale = stale && middle[i] >= '0' && middle[i] <= '9';
        }
        struct stat info;
        const std::string full = folder + "/" + entryName;
        // lstat does not follow links, so a link or folder with a matching name stays.
        if (stale && ::lstat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(full.c_str());
    }
    ::closedir(dir);
}

// True means the name is free for a new file: the path was empty, nothing was there, or the file
// was moved aside.
bool ProfileFiles::KeepAside(const Qv::PureString& path, const char* what)
{
    const std::string name = Qv::stdString(path);
    struct stat info;
    if (name.empty())
        return true;
    if (::lstat(name.c_str(), &info) != 0)
        return errno == ENOENT;
    // Tries ".damaged", then ".damaged.1" up to ".damaged.99". A rename would overwrite an earlier
    // copy, so only a name that lstat reports as absent is used.
    for (int i = 0; i < 100; ++i) {
        std::string aside = name + ".damaged";
        if (i > 0)
            aside += "." + std::to_string(i);
        if (::lstat(aside.c_str(), &info) == 0 || errno != ENOENT)
            continue;
        if (::rename(name.c_str(), aside.c_str()) == 0) {
            // What the player had stays the player's only, whatever mode the
            // damaged file had (a link or a folder keeps its own).
            if (::lstat(aside.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                ::chmod(aside.c_str(), 0600);
            Qv::String message;
            message.format("%n %n: damaged; kept as %n, it starts again", Qv::PureString(what), path,
                           Qv::PureString(aside.c_str()));
            log_shell.log_(Qv::LogWarning, "%n", message);
            return true;
        }
        // A failed rename ends the search instead of trying the next name.
        break;
    }
    log_shell.log_(Qv::LogWarning, "%n %n: damaged and cannot be kept aside", Qv::PureString(what), path);
    return false;
}

void ProfileFiles::SaveNotice::Failed(const char* what, const Qv::PureString& path, const Qv::PureString& error)
{
    // Only the first failure of a row is logged: ten failed saves and then a good one give one
    // error line and one "saved again" line.
    if (m_Failing)
        return;
    m_Failing = true;
    Qv::String message;
    message.format("%n %n: not saved (%n); the last saved file stays, and the saves go on trying",
                   Qv::PureString(what), path, error);
    log_shell.log_(Qv::LogError, "%n", message);
}

void ProfileFiles::SaveNotice::Saved(const char* what, const Qv::PureString& path)
{
    if (!m_Failing)
        return;
    m_Failing = false;
    log_shell.log_(Qv::LogWarning, "%n %n: saved again", Qv::PureString(what), path);
}

// Only Busy gives false. When the lock cannot be made at all the caller may still save, but the
// temporaries are left alone, since another process might be writing one.
bool ProfileFiles::LockForSaving(FileLock& lock, const Qv::PureString& path, const char* what)
{
    switch (lock.Take(path)) {
    case LockResult::Held:
        RemoveStaleTemporaries(path);
        return true;
    case LockResult::Busy:
        log_shell.log_(Qv::LogWarning, "%n %n: another instance of the program uses it; this one runs without saving it",
                       Qv::PureString(what), path);
        return false;
    case LockResult::Failed:
        break;
    }
    return true;
}

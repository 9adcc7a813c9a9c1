/*
 * Loads and saves the player's profile in processes whose OnWork is called repeatedly and returns
 * true once finished, whether it worked or not. Both idle for their first steps, then do the file
 * work within a single call. Their paths come from one shared folder string, which must be set
 * first: without it a load reports a missing file and a save a write error.
 */
#include "Standins/ProfileProcesses.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "Standins/StandinCalls.h"
#include "base/format.h"
#include "base/log.h"

namespace {

Qv::String s_folder;
int s_profileChanged = 0;

std::string text(const Qv::PureString& s)
{
    return s.chars() ? std::string(s.chars(), static_cast<size_t>(s.length())) : std::string();
}

bool writeAll(int fd, const Qv::u8* data, size_t count)
{
    while (count > 0) {
        // write may take only part of the data: if it accepts 4 of 10 bytes, data moves on by 4
        // and 6 remain. A call interrupted by a signal is repeated.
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

// Larger files are not profiles.
constexpr off_t kMaxFileBytes = 256 << 20;

} // namespace

void Standins::setProfileFolder(const Qv::PureString& folder)
{
    s_folder = folder;
}

const Qv::String& Standins::getProfileFolder()
{
    return s_folder;
}

Qv::String Standins::profilePath(const char* suffix)
{
    Qv::String path;
    // "/docs" with ".tmp" gives "/docs/profile.dat.tmp". Without a folder the path stays empty, as
    // the format would otherwise name "/profile.dat" in the root.
    if (s_folder.length() > 0)
        path.format("%n/profile.dat%n", s_folder, Qv::PureString(suffix));
    return path;
}

PlatformLib::PPtr<cZoruzozLoadProfileProcess> gLoadProcess;
PlatformLib::PPtr<cZoruzozSaveProfileProcess> gSaveProcess;

// ------------------------------------------------------------------ load

cZoruzozLoadProfileProcess::cZoruzozLoadProfileProcess()
    : PlatformLib::Process(Qv::PureString("LoadProfileProcess"), true)
{
}

cZoruzozLoadProfileProcess* cZoruzozLoadProfileProcess::Create()
{
    return new cZoruzozLoadProfileProcess();
}

bool cZoruzozLoadProfileProcess::OnWork(double)
{
    if (++m_Steps < 5)
        return false;
    const std::string path = text(Standins::profilePath());
    // O_NONBLOCK keeps the open from hanging on a pipe of this name; the regular-file test below
    // then turns it away.
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info;
    // The tests run left to right, so info is read only after fstat filled it. A size of exactly
    // 268435456 bytes (256 << 20) still passes.
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        info.st_size > kMaxFileBytes) {
        if (fd >= 0) {
            Standins::log_standins.log_(Qv::LogWarning, "profile %n: not a readable profile file",
                                        Qv::PureString(path.c_str()));
            ::close(fd);
        }
        SetError(kErrorMissing);
        return true;
    }
    RCOReference<DataBuffer> data(new DataBuffer(static_cast<unsigned>(info.st_size)));
    size_t done = 0;
    const size_t size = static_cast<size_t>(info.st_size);
    // A file that shrank since fstat makes read return 0, which leaves done below size.
    while (done < size) {
        const ssize_t n = ::read(fd, data->GetData() + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (done != size) {
        Standins::log_standins.log_(Qv::LogWarning, "profile %n: read cut short", Qv::PureString(path.c_str()));
        SetError(kErrorMissing);
        return true;
    }
    m_Data = data;
    return true;
}

// ------------------------------------------------------------------ save

cZoruzozSaveProfileProcess::cZoruzozSaveProfileProcess(const RCOReference<DataBuffer>& buffer)
    : PlatformLib::Process(Qv::PureString("SaveProfileProcess"), true), m_Buffer(buffer)
{
}

cZoruzozSaveProfileProcess* cZoruzozSaveProfileProcess::Create(const RCOReference<DataBuffer>& buffer, bool)
{
    return new cZoruzozSaveProfileProcess(buffer);
}

bool cZoruzozSaveProfileProcess::OnWork(double)
{
    if (++m_Steps < 2)
        return false;
    const std::string path = text(Standins::profilePath());
    const std::string temporary = text(Standins::profilePath(".tmp"));
    // Returns true because a failed save is finished too; the outcome is in the error code.
    auto fail = [&](const char* what, int error) {
        Qv::String message;
        message.format("profile %n: not saved (%n: %n); the last saved file stays", Qv::PureString(path.c_str()),
                       Qv::PureString(what), Qv::PureString(strerror(error)));
        Standins::log_standins.log_(Qv::LogError, "%n", message);
        SetError(kErrorWrite);
        return true;
    };
    if (path.empty() || !m_Buffer)
        return fail("no documents folder", ENOENT);
    // A temporary file left by a cut-off save is replaced, never appended to.
    ::unlink(temporary.c_str());
    // O_EXCL insists on a file created here, so anything that reappears under the name after the
    // unlink makes the save fail.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return fail("cannot create the temporary file", errno);
    // The data must reach the disk before the rename, or a power loss could leave the final name
    // on an incomplete file.
    if (!writeAll(fd, m_Buffer->GetData(), m_Buffer->GetSize()) || ::fsync(fd) != 0) {
        // Kept first, since close and unlink may overwrite errno.
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return fail("cannot write", error);
    }
    // close can report a late write error, so it is checked before the old file is replaced.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return fail("cannot close", error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return fail("cannot rename", error);
    }
    // The new file already has its final name, so failing to open the folder does not fail the
    // save.
    const int folder = ::open(text(Standins::getProfileFolder()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

// ------------------------------------------------------------------ services

cUserProfileHandler& cUserProfileHandler::Get()
{
    static cUserProfileHandler handler;
    return handler;
}

void cProfileChangedLiteEvent::Trigger()
{
    ++s_profileChanged;
}

int cProfileChangedLiteEvent::GetTriggerCount()
{
    return s_profileChanged;
}

cAdSystemManager& cAdSystemManager::Get()
{
    static cAdSystemManager manager;
    return manager;
}

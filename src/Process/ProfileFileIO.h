#pragma once
// Whole-file reads and crash-safe whole-file writes of the player's profile
// files in the documents folder: the platform runtime's whole files
// (Process/PlatformLib/WholeFile.h, which describes the writes), with the
// profile files' locks, their set-aside copies and their saves' log.
#include "CFrond/Common/DataBuffer.h"
#include "Process/PlatformLib/WholeFile.h"
#include "base/purestring.h"
#include "base/qvstring.h"

namespace ProfileFiles {

// Files larger than this are not profiles and are never read.
constexpr unsigned kMaxFileBytes = PlatformLib::kMaxWholeFileBytes;

using ReadResult = PlatformLib::WholeFileRead;

// Reads the whole regular file at path into a new buffer of its size. Missing,
// empty, oversized or unreadable files give no buffer.
ReadResult ReadWholeFile(const Qv::PureString& path, RCOReference<DataBuffer>& data);

// Writes the bytes as the whole new content of path. False with a reason in
// error when the old file (if any) stays.
using PlatformLib::WriteWholeFile;

// The temporary file this process writes path through.
using PlatformLib::TemporaryPath;

enum class LockResult { Held, Busy, Failed };

// One process at a time saves a file: an exclusive lock (flock) on
// "<path>.lock" (created 0600; the folder 0700 when missing), held while the
// object lives. Busy: another process holds it.
class FileLock {
public:
    FileLock() = default;
    ~FileLock() { Release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    LockResult Take(const Qv::PureString& path);
    void Release();
    bool IsHeld() const { return m_Fd >= 0; }

private:
    int m_Fd = -1;
};

// With the lock of path held: removes the temporary files of path that
// writes of other processes left behind when they were cut off.
void RemoveStaleTemporaries(const Qv::PureString& path);

// Takes the lock of path for this process's saves; once held, the stale
// temporary files go. False (one log line beginning with what) when another
// instance of the program holds it: this one must not write the file. True
// also when no lock can be had at all (no folder yet, a read-only one): the
// saves then say for themselves whether they work.
bool LockForSaving(FileLock& lock, const Qv::PureString& path, const char* what);

// Sets a damaged or unreadable file aside, never over one set aside before:
// renamed to "<path>.damaged" (or ".damaged.1" to ".damaged.99", the first
// free one) and made the owner's only (0600). True when it was set aside or
// there is none; false when it stays where it is (nothing may save over it).
// One log line either way, beginning with what.
bool KeepAside(const Qv::PureString& path, const char* what);

// The log of the saves of one file: a failure is said once, and once more
// when a save works again; the failures between stay quiet.
class SaveNotice {
public:
    void Failed(const char* what, const Qv::PureString& path, const Qv::PureString& error);
    void Saved(const char* what, const Qv::PureString& path);
    bool IsFailing() const { return m_Failing; }

private:
    bool m_Failing = false;
};

} // namespace ProfileFiles

// The folder of the profile files: the documents folder unless one was set
// (tests and the table catalogue's tests set their own; empty goes back to the
// documents folder).
void setProfileFolder(const Qv::PureString& folder);
Qv::String getProfileFolder();

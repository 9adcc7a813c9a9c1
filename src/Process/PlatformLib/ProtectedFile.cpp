#include "Process/PlatformLib/ProtectedFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Process/PlatformLib/Hash.h"
#include "Process/PlatformLib/ProtectedBuffer.h"
#include "Process/PlatformLib/System.h"
#include "base/filenamenormalizer.h"
#include "base/filesystem.h"
#include "base/filesystemfile.h"
#include "base/format.h"
#include "base/stringzeroterminator.h"
#include "base/syserror.h"

namespace PlatformLib {

namespace {

constexpr int kVersion = 2;
constexpr int kReservedBytes = 3;
// The largest file read whole into a buffer.
constexpr Qv::s64 kMaxFileSize = 0x7FFFFFFF - 64;

bool IsSupportedLevel(eFileSecurityLevel level)
{
    return level == FileSecurityLevel_Plain || level == FileSecurityLevel_Hashed ||
           level == FileSecurityLevel_Encrypted;
}

// The engine file name as the disk sees it: the patch table and base folder
// of the file system, then the program folder for relative names, the way
// reading resolves it.
Qv::String ResolveForWriting(const Qv::PureString& fileName)
{
    Qv::FileSystem_General::PatchedName patched;
    {
        Qv::MutexLock lock(Qv::fileSystemMutex());
        Qv::fileSystem_default.patchName(fileName, patched);
    }
    const Qv::FilenameNormalizer path(patched.name);
    return Qv::String(path.get());
}

bool WriteAll(int fd, const char* data, int count)
{
    while (count > 0) {
        const ssize_t n = ::write(fd, data, size_t(count));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        count -= int(n);
    }
    return true;
}

// The part of the path after its last '/'.
Qv::PureString BaseName(const Qv::PureString& path)
{
    Qv::s32 start = path.length();
    while (start > 0 && path.chars()[start - 1] != '/')
        --start;
    return Qv::PureString(path.chars() + start, path.length() - start);
}

// Makes a rename in the file's folder last across a power cut (best effort).
void SyncFolderOf(const Qv::PureString& path)
{
    const Qv::s32 nameLength = BaseName(path).length();
    const Qv::PureString folder =
        nameLength == path.length() ? Qv::PureString(".") : Qv::PureString(path.chars(), path.length() - nameLength);
    const Qv::StringZeroTerminator<1024> folderZ(folder);
    const int fd = ::open(folderZ.get(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Reads up to count bytes; the number read.
int ReadUpTo(Qv::InputStream& stream, char* destination, int count)
{
    int done = 0;
    while (done < count) {
        const Qv::s32 n = stream.read(destination + done, count - done);
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

// ---------------------------------------------------------------------------
// Saving

SaveFileJob::SaveFileJob(const Qv::PureString& fileName, RCOReference<DataBuffer> buffer, eFileSecurityLevel level)
    : Job("SaveFile", "File", CompletionDelegate()), m_FileName(fileName), m_Buffer(buffer), m_SecurityLevel(level)
{
}

SaveFileJob::~SaveFileJob() = default;

eFileErrorCodes SaveFileJob::SaveData(const Qv::PureString& fileName, RCOReference<DataBuffer> buffer,
                                      eFileSecurityLevel level, eFileErrorCodes* code, Qv::String* text)
{
    if (code)
        *code = FileError_None;
    // Checked before the file is touched, so a bad call cannot truncate it.
    if (!IsSupportedLevel(level))
        Qv::fatalStop("unsupported file security level");

    const Qv::String path = ResolveForWriting(fileName);
    // Error texts name the file only: the folder may carry the user's name.
    const Qv::PureString baseName = BaseName(path);
    // errno keeps the reason of the step that failed (the clean-up after it
    // does not overwrite it), for callers that name it.
    int reason = 0;
    auto fail = [&](const char* what) {
        if (code)
            *code = FileError_CreateOrOpen;
        if (text)
            text->format("%n : %n", Qv::PureString(what), baseName);
        errno = reason != 0 ? reason : EIO;
        return FileError_CreateOrOpen;
    };

    // The bytes go to a temporary file beside the final one, reach the disk,
    // and only then take the final name: a crash or a full disk leaves the
    // previous file whole.
    Qv::String temporary;
    temporary.format("%n.tmp", path);
    const Qv::StringZeroTerminator<1024> temporaryZ(temporary);
    // Every file of the data folder is the owner's only (the plain ones too:
    // caches of the account's configuration), also a temporary left from an
    // earlier attempt.
    const int fd = ::open(temporaryZ.get(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        reason = errno;
        return fail("Failed to create file");
    }
    if (::fchmod(fd, 0600) != 0) {
        reason = errno;
        ::close(fd);
        ::unlink(temporaryZ.get());
        return fail("Failed to create file");
    }

    const char* payload = buffer ? buffer->GetData() : nullptr;
    const int length = buffer ? buffer->GetLength() : 0;
    const char header[4] = {static_cast<char>(kVersion), 0, 0, 0};
    bool written = true;
    if (level == FileSecurityLevel_Plain) {
        written = WriteAll(fd, payload, length);
    } else if (level == FileSecurityLevel_Hashed) {
        Hash hash;
        if (length > 0)
            hash.Add(payload, length);
        char hashBytes[Hash::kSize];
        hash.GetBytes(hashBytes);
        written = WriteAll(fd, header, 4) && WriteAll(fd, hashBytes, Hash::kSize) && WriteAll(fd, payload, length);
    } else {
        const RCOReference<DataBuffer> block = DataBuffer::Encrypt(payload, length, GetFileKey());
        written = block && WriteAll(fd, header, 4) && WriteAll(fd, block->GetData(), block->GetLength());
    }
    if (!written)
        reason = errno;
    written = written && ::fsync(fd) == 0;
    if (!written && reason == 0)
        reason = errno;
    if (::close(fd) != 0 && written) {
        reason = errno;
        written = false;
    }
    const Qv::StringZeroTerminator<1024> pathZ(path);
    // A short write (a full disk) must not pass for a saved file.
    if (written && ::rename(temporaryZ.get(), pathZ.get()) != 0) {
        reason = errno;
        written = false;
    }
    if (!written) {
        ::unlink(temporaryZ.get());
        return fail("Failed to write file");
    }
    SyncFolderOf(path);
    return FileError_None;
}

void SaveFileJob::OnRun()
{
    eFileErrorCodes code = FileError_None;
    SaveData(m_FileName, RCOReference<DataBuffer>(m_Buffer.Get()), m_SecurityLevel, &code, &m_ErrorText);
    if (code != FileError_None)
        SetError(code);
}

SaveFileToCacheJob::SaveFileToCacheJob(const Qv::PureString& fileName, RCOReference<DataBuffer> buffer,
                                       eFileSecurityLevel level)
    : SaveFileJob(System::Get()->GetExternalCacheFilePath(fileName), buffer, level)
{
}

// ---------------------------------------------------------------------------
// Loading

LoadFileJob::LoadFileJob(const Qv::PureString& fileName, eFileSecurityLevel level, bool deleteAfterLoad)
    : Job("SaveFile", "File", CompletionDelegate()),
      m_FileName(fileName),
      m_SecurityLevel(level),
      m_DeleteAfterLoad(deleteAfterLoad)
{
}

LoadFileJob::~LoadFileJob() = default;

RCOReference<DataBuffer> LoadFileJob::LoadData(const Qv::PureString& fileName, eFileSecurityLevel level,
                                               bool deleteAfterLoad, eFileErrorCodes* code, Qv::String* text)
{
    if (code)
        *code = FileError_None;
    if (text)
        *text = "OK";
    if (!IsSupportedLevel(level))
        Qv::fatalStop("unsupported file security level");

    auto reject = [&](eFileErrorCodes value) {
        if (code)
            *code = value;
    };

    Qv::FileSystemEntryInformation information;
    Qv::fileSystem->getInformation(fileName, information);
    Qv::InputStream* stream = Qv::fileSystem->eopen(fileName);
    if (!stream) {
        reject(FileError_CreateOrOpen);
        if (text)
            text->format("Failed to open file : %n", BaseName(fileName));
        return RCOReference<DataBuffer>();
    }

    RCOReference<DataBuffer> result;
    const Qv::s64 size = information.size;
    if (size > kMaxFileSize) {
        reject(FileError_Rejected);
        if (text)
            text->format("File too large !   Size : %n", Qv::fs64(size));
    } else {
        // The whole file; a file that shrank since its size was taken gives
        // what is there.
        RCOReference<DataBuffer> content(new DataBuffer(static_cast<int>(size), true));
        const int read = ReadUpTo(*stream, content->GetData(), static_cast<int>(size));
        content->SetLength(read);
        const int s = read;
        const char* bytes = content->GetData();

        if (level == FileSecurityLevel_Plain) {
            result = content;
        } else {
            // The smallest file the level can hold (a version byte and an
            // empty payload).
            const int minimum =
                level == FileSecurityLevel_Hashed ? Hash::kSize + 1 : WriteBuffer::GetCheckSumLength() + 21;
            int position = 0;
            int version = 0;
            bool ok = true;
            if (s < minimum) {
                reject(FileError_Rejected);
                if (text)
                    text->format("File too small !   Size : %n   Expected : %n", s, minimum);
                ok = false;
            }
            if (ok) {
                version = static_cast<Qv::u8>(bytes[position++]);
                if (version > kVersion) {
                    reject(FileError_Rejected);
                    if (text)
                        text->format("Version mismatch !   Expected : %n   Actual : %n", kVersion, version);
                    ok = false;
                } else if (version == kVersion) {
                    position += kReservedBytes;
                }
            }
            if (ok && level == FileSecurityLevel_Hashed) {
                // A version-2 file needs its reserved bytes and the hash.
                const int needed = position + Hash::kSize;
                if (s < needed) {
                    reject(FileError_Rejected);
                    if (text)
                        text->format("File too small !   Size : %n   Expected : %n", s, needed);
                } else {
                    ReadBuffer reader(PPtr<DataBuffer>(content.Get()));
                    reader.SetPosition(position);
                    Hash stored;
                    stored.Read(reader);
                    position += Hash::kSize;
                    RCOReference<DataBuffer> payload = DataBuffer::Copy(bytes + position, s - position);
                    Hash computed;
                    if (s - position > 0)
                        computed.Add(bytes + position, s - position);
                    if (Hash::Compare(stored, computed) != 0) {
                        reject(FileError_Rejected);
                        if (text)
                            *text = "Hash mismatch";
                    } else {
                        result = payload;
                    }
                }
            } else if (ok) {
                RCOReference<DataBuffer> block = DataBuffer::Copy(bytes + position, s - position);
                result = DataBuffer::Decrypt(block, GetFileKey());
                if (!result) {
                    reject(FileError_Rejected);
                    if (text)
                        *text = "Decryption failed !";
                }
            }
        }
    }

    Qv::fileSystem->close(*stream);
    if (deleteAfterLoad) {
        Qv::File file(ResolveForWriting(fileName));
        file.remove();
    }
    return result;
}

void LoadFileJob::OnRun()
{
    const FileInfo file(m_FileName);
    if (m_MaxFileSize >= 0 && file.Exists() && file.GetSize() > m_MaxFileSize) {
        m_Buffer = nullptr;
        m_ErrorText.format("File too large !   Size : %n", Qv::fs64(file.GetSize()));
        if (m_DeleteAfterLoad) {
            Qv::File doomed(ResolveForWriting(m_FileName));
            doomed.remove();
        }
        SetError(FileError_Rejected);
        return;
    }
    eFileErrorCodes code = FileError_None;
    m_Buffer = LoadData(m_FileName, m_SecurityLevel, m_DeleteAfterLoad, &code, &m_ErrorText);
    if (!m_Buffer)
        SetError(code);
}

LoadFileFromCacheJob::LoadFileFromCacheJob(const Qv::PureString& fileName, eFileSecurityLevel level,
                                           bool deleteAfterLoad)
    : LoadFileJob(System::Get()->GetExternalCacheFilePath(fileName), level, deleteAfterLoad)
{
}

// ---------------------------------------------------------------------------

FileInfo::FileInfo(const Qv::PureString& fileName)
{
    Qv::FileSystemEntryInformation information;
    Qv::fileSystem->getInformation(fileName, information);
    m_Exists = information.exists != 0;
    m_Size = information.size;
}

} // namespace PlatformLib

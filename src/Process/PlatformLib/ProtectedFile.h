#pragma once
// Files of data buffers at three security levels, and the jobs that save and
// load them.
//
//   level 0  the payload bytes
//   level 1  version byte 2, three zero bytes, the 32-byte Hash of the
//            payload, the payload
//   level 2  version byte 2, three zero bytes, the protected block
//            (ProtectedBuffer.h) of the payload under the file key
//
// Files of version 0 and 1 (no three reserved bytes) are read too. Level 1
// only detects accidental damage: its hash is not keyed.
//
// Failures are reported through an optional code and text, never by
// stopping; only a security level outside 0-2 is a fatal error.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Job.h"
#include "base/purestring.h"
#include "base/qvstring.h"

namespace PlatformLib {

enum eFileSecurityLevel : Qv::s32 {
    FileSecurityLevel_Plain = 0,
    FileSecurityLevel_Hashed = 1,
    FileSecurityLevel_Encrypted = 2,
};

enum eFileErrorCodes : Qv::s32 {
    FileError_None = 0,
    FileError_CreateOrOpen = 1, // the file was not created, written or opened
    FileError_Rejected = 2,     // too small, too large, unsupported version, hash mismatch, decryption failed
};

class SaveFileJob : public Job {
public:
    // A job named "SaveFile" on the queue "File"; it runs where it is started.
    SaveFileJob(const Qv::PureString& fileName, RCOReference<DataBuffer> buffer, eFileSecurityLevel level);
    ~SaveFileJob() override;

    // Writes the buffer's content (its length in bytes; none for null) to
    // the file at the level. The code (0 on success) and, on failure, the
    // text (naming the file without its folder) go where given. The bytes go
    // to "<name>.tmp" in the same folder, are synced and then renamed over
    // the file, so a failed or cut save leaves the previous file as it was.
    static eFileErrorCodes SaveData(const Qv::PureString& fileName, RCOReference<DataBuffer> buffer,
                                    eFileSecurityLevel level, eFileErrorCodes* code, Qv::String* text);

    void OnRun() override;

    const Qv::String& GetFileName() const { return m_FileName; }
    const PPtr<DataBuffer>& GetBuffer() const { return m_Buffer; }
    eFileSecurityLevel GetSecurityLevel() const { return m_SecurityLevel; }
    const Qv::String& GetErrorText() const { return m_ErrorText; }

protected:
    Qv::String m_FileName;
    PPtr<DataBuffer> m_Buffer;
    eFileSecurityLevel m_SecurityLevel;
    Qv::String m_ErrorText;
};

class LoadFileJob : public Job {
public:
    // A job named "SaveFile" on the queue "File"; it runs where it is started.
    LoadFileJob(const Qv::PureString& fileName, eFileSecurityLevel level, bool deleteAfterLoad);
    ~LoadFileJob() override;

    // The file's payload, or null. The code is set to 0 and the text to "OK"
    // first; a failure sets both (the text names the file without its
    // folder). With deleteAfterLoad the file is removed once it has been
    // opened, whatever its contents gave.
    static RCOReference<DataBuffer> LoadData(const Qv::PureString& fileName, eFileSecurityLevel level,
                                             bool deleteAfterLoad, eFileErrorCodes* code, Qv::String* text);

    void OnRun() override;

    // A file larger than this many bytes is refused before it is read
    // (FileError_Rejected, "File too large !"); deleteAfterLoad still removes
    // it. Negative (the default): any size the format can hold.
    void SetMaxFileSize(Qv::s64 bytes) { m_MaxFileSize = bytes; }

    const Qv::String& GetFileName() const { return m_FileName; }
    eFileSecurityLevel GetSecurityLevel() const { return m_SecurityLevel; }
    bool GetDeleteAfterLoad() const { return m_DeleteAfterLoad; }
    // Null until loaded, and after a failure.
    const PPtr<DataBuffer>& GetBuffer() const { return m_Buffer; }
    const Qv::String& GetErrorText() const { return m_ErrorText; }

protected:
    Qv::String m_FileName;
    eFileSecurityLevel m_SecurityLevel;
    bool m_DeleteAfterLoad;
    Qv::s64 m_MaxFileSize = -1;
    PPtr<DataBuffer> m_Buffer;
    Qv::String m_ErrorText;
};

// The same jobs for a file of that name in the external cache folder
// (System::GetExternalCacheFilePath).
class SaveFileToCacheJob : public SaveFileJob {
public:
    SaveFileToCacheJob(const Qv::PureString& fileName, RCOReference<DataBuffer> buffer, eFileSecurityLevel level);
};

class LoadFileFromCacheJob : public LoadFileJob {
public:
    LoadFileFromCacheJob(const Qv::PureString& fileName, eFileSecurityLevel level, bool deleteAfterLoad);
};

// The file system's entry information of a named file, taken on construction.
class FileInfo {
public:
    explicit FileInfo(const Qv::PureString& fileName);

    bool Exists() const { return m_Exists; }
    Qv::s64 GetSize() const { return m_Size; }

private:
    bool m_Exists;
    Qv::s64 m_Size;
};

} // namespace PlatformLib

#pragma once
// File systems: every file the engine reads is named by a string and opened
// through a Qv::FileSystem.
//
// The global file system Qv::fileSystem points at Qv::fileSystem_default, a
// Qv::FileSystem_General that serves disk files and members of package files
// ("package.qvp|folder/member.cfg") from pools of ready-made streams, so the
// number of open files is bounded and no stream is allocated per open.
// Qv::SimpleMemoryFileSystem (base/simplememoryfilesystem.h) serves files held
// in memory.
//
// Operations named without an 'e' must succeed: on failure they call the file
// system's error handler and then stop the system. The 'e' forms report
// failure by their result. Every stream a file system hands out must be given
// back to the same file system's close.
#include "base/dynamicarray.h"
#include "base/fileinputstream.h"
#include "base/fixedarrays.h"
#include "base/memoryinputstream.h"
#include "base/mutex.h"
#include "base/qvstring.h"

namespace Qv {

struct FileSystemEntryInformation {
    s32 exists = 0; // a 32-bit boolean
    s64 size = 0;
};

class FileSystem {
public:
    // A whole file (or the stored bytes of a package member) read at once.
    struct FileContent {
        u8* data = nullptr;   // array new; owned by the caller of readFileContent
        s32 storedLength = 0; // bytes in data (also the size of its allocation)
        s32 size = 0;         // the contents' size once decompressed
        u8 flags = 0;         // package entry flags; 0 for plain files

        // Frees the data (delete[]) and clears the fields.
        void free();
    };

    // Takes the error handler from Qv::defaultInputStreamErrorHandler.
    FileSystem();
    virtual ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // Reads a whole file; the base version is a fatal stop. A package member
    // stored as a delta is refused (false, one log line).
    virtual bool readFileContent(const PureString& name, FileContent& content);
    virtual void setNMaxOpenedFiles(s32 count) = 0;
    // Appends the names below path (see the file systems); 0 on success.
    virtual s32 getFileList(const PureString& path, DynamicArray<String>& list, s32 depth) = 0;
    // Must succeed: the size of an existing entry.
    virtual s64 size(const PureString& name);
    virtual void getInformation(const PureString& name, FileSystemEntryInformation& information) = 0;
    virtual bool exists(const PureString& name) = 0;
    // 0 exists, 1 does not exist, other values are errors.
    virtual s32 eexists(const PureString& name) = 0;
    // Must succeed.
    virtual InputStream* open(const PureString& name) = 0;
    // Null on failure.
    virtual InputStream* eopen(const PureString& name) = 0;
    virtual void close(InputStream& stream) = 0;
    // Releases everything the file system holds.
    virtual void destroy() = 0;
    // Closes the package files that no open member uses.
    virtual void closeCached() = 0;

    InputStreamErrorHandler* getErrorHandler() const { return m_errorHandler; }
    void setErrorHandler(InputStreamErrorHandler* handler) { m_errorHandler = handler; }
    // Calls the error handler's onError, then stops the system.
    [[noreturn]] void failMustSucceed(const char* reason) const;

    InputStreamErrorHandler* m_errorHandler;
};

// The one lock of the file systems and the package manager. Sharing it rules
// out a lock-order inversion between the two, which call each other while
// holding it. Recursive.
Mutex& fileSystemMutex();

class FileSystem_General : public FileSystem {
public:
    FileSystem_General();
    ~FileSystem_General() override;

    bool readFileContent(const PureString& name, FileContent& content) override;
    // Rebuilds both stream pools with n streams each. Idle package files are
    // closed first; a stream still in use is a fatal stop.
    void setNMaxOpenedFiles(s32 count) override;
    s32 getFileList(const PureString& path, DynamicArray<String>& list, s32 depth) override;
    void getInformation(const PureString& name, FileSystemEntryInformation& information) override;
    bool exists(const PureString& name) override;
    s32 eexists(const PureString& name) override;
    InputStream* open(const PureString& name) override;
    InputStream* eopen(const PureString& name) override;
    void close(InputStream& stream) override;
    void destroy() override;
    void closeCached() override;

    // The internal opens, under the lock; patched tells that the name has
    // already been patched.
    InputStream* open_(const PureString& name, bool patched);
    InputStream* eopen_(const PureString& name, bool patched);

    // Tables the engine itself leaves empty.
    // A file held in memory under an exact (patched) name; the bytes must
    // outlive the file system.
    void addMemoryFile(const PureString& name, const void* data, s32 size);
    // Names starting with prefix are read with replacement in its place (the
    // longest matching prefix wins; the unpatched name is the reference of
    // delta members).
    void addPatch(const PureString& prefix, const PureString& replacement);
    // Prefixed to names that do not start with '/'.
    void setBaseDirectory(const PureString& directory);
    // The disk is never used.
    void setMemoryOnly(bool memoryOnly);

    s32 getNMaxOpenedFiles() const { return m_fileStreams.getCount(); }
    // Pooled streams in use (package files held open by idle slots included).
    s32 getOpenFileStreamCount() const;
    s32 getOpenMemoryStreamCount() const;
    s32 getFileReadBufferSize() const { return m_fileReadBufferSize; }

    struct MemoryFile {
        String name;
        const u8* data = nullptr; // not owned
        s32 size = 0;
    };
    struct Patch {
        String prefix;
        String replacement;
    };
    // A name after patching: the view to use, and where needed its storage,
    // the length of the base directory in front and the unpatched name.
    struct PatchedName {
        PureString name;
        String storage;
        s32 baseLength = 0;
        bool matched = false; // a patch applied; unpatched is the original
        String unpatched;
    };

    void patchName(const PureString& name, PatchedName& out) const;

    Array<FileInputStream> m_fileStreams;
    Array<MemoryInputStream> m_memoryStreams;
    DynamicArray<MemoryFile> m_memoryFiles;
    String m_baseDirectory;
    s32 m_fileReadBufferSize = 16384;
    DynamicArray<Patch> m_patches;
    bool m_memoryOnly = false;
    Mutex& m_mutex;

private:
    InputStream* openImpl(const PureString& name, bool patched, bool mustSucceed);
    const MemoryFile* findMemoryFile(const PureString& name) const;
    MemoryInputStream* freeMemoryStream();
    FileInputStream* freeFileStream();
    bool isPooledMemoryStream(const InputStream& stream) const;
    bool isPooledFileStream(const InputStream& stream) const;
    s32 listDisk(const PureString& root, const PureString& path, DynamicArray<String>& list, s32 depth, s32 level);
};

// Splits "package|member" at the first '|' at or after position start; false
// when there is none, or when the package part would be empty.
bool splitPackageName(const PureString& name, s32 start, PureString& package, PureString& member);

extern FileSystem_General fileSystem_default;
extern FileSystem* fileSystem;

} // namespace Qv

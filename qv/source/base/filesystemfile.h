#pragma once
// Plain POSIX helpers next to the file systems: Qv::File (stat, remove,
// rename) and Qv::Directory (listing, creating paths). Names are engine file
// names: a name that does not start with '/' is taken relative to the
// program's directory (Qv::FilenameNormalizer).
#include <dirent.h>

#include "base/bigtime.h"
#include "base/qvstring.h"
#include "base/syserror.h"

namespace Qv {

class File {
public:
    enum Kind : s32 {
        KindUnknown = 0, // not yet queried
        KindMissing = 1,
        KindRegular = 2,
        KindDirectory = 3,
        KindOther = 4,
        KindError = 5,
    };

    File() = default;
    explicit File(const PureString& name) : m_name(name) {}

    // Queries the entry once; later calls answer from the cached kind. False
    // only for a system error (kind 5, the reason in the last error); a
    // missing entry (ENOENT, ENOTDIR) is kind 1 and true.
    bool stat() const;
    // Removes the file (unlink); false with the last error on failure.
    bool remove();
    // Renames a file; a failure is a fatal stop.
    static void frename(const PureString& oldName, const PureString& newName);

    void setName(const PureString& name)
    {
        m_name = name;
        m_kind = KindUnknown;
    }
    const String& getName() const { return m_name; }
    s32 getKind() const { return m_kind; }
    s64 getSize() const { return m_size; }
    // The modification time: its seconds shifted left by 24 bits.
    BigTime getModificationTime() const { return m_modificationTime; }
    bool isRegularFile() const { return m_kind == KindRegular; }
    bool isDirectory() const { return m_kind == KindDirectory; }
    const SysError& getLastError() const { return m_lastError; }

    String m_name;
    mutable SysError m_lastError;
    mutable s32 m_kind = KindUnknown;
    mutable s64 m_size = 0;
    mutable BigTime m_modificationTime;
};

class Directory {
public:
    Directory() = default;
    ~Directory();
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    // Opens the directory and moves to its first entry (see findNext). False
    // with the last error when it does not open.
    bool open(const PureString& path, bool skipDots = true);
    // Moves to the next entry ("." and ".." skipped when asked). At the end
    // the directory is closed and there is no current entry; the result is
    // true unless the system reported an error (kept in the last error).
    bool findNext();
    // True while there is a current entry.
    bool hasEntry() const { return m_entry != nullptr; }
    // The current entry's name.
    PureString getEntryName() const;
    // Sets the file's name to the path, '/' and the entry's name.
    void getEntry(File& file) const;

    // Creates the path and any missing parents (mkdir, permissions 0777).
    // The last error tells the outcome: kind 0 when the path is (or became) a
    // directory, kind 2 when it exists as something else.
    void createFullPath(const PureString& path);

    void close();
    const SysError& getLastError() const { return m_lastError; }

    SysError m_lastError;
    String m_path;
    DIR* m_handle = nullptr;
    dirent* m_entry = nullptr;
    bool m_skipDots = true;
};

} // namespace Qv

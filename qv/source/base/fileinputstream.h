#pragma once
// An input stream over a POSIX file. Names go through Qv::FilenameNormalizer,
// so relative names resolve against the program directory. A stream with
// descriptor -1 is closed (a free pool slot of the file system).
#include "base/inputstream.h"
#include "base/purestring.h"

namespace Qv {

class FileInputStream : public InputStream {
public:
    FileInputStream() = default;
    // Closes an open file.
    ~FileInputStream() override;

    // Opens the file read-only (an open file is closed first): low-level
    // position 0, the whole file readable, the window empty. The stream takes
    // the name even when the open fails. On failure the last error is set
    // from the system error number.
    bool open(const ConstString& name);
    // The same; a failure calls the error handler and stops the system.
    void fopen(const ConstString& name);
    // True when already closed. The descriptor is released even when close
    // fails (the failure is recorded and false returned).
    bool close();
    bool isOpened() const { return m_fd >= 0; }

    // The file size from fstat.
    bool getSize(s64& size) override;
    // Frees the buffer and closes the file.
    void ldestroy() override;
    // One read; 0 at the end of the file (end of data) or on an error.
    s32 lread(void* destination, s32 count, SysError& error) override;
    bool lseekSet(s64 position, SysError& error) override;
    void lsetWholeArea() override;

    int m_fd = -1;
};

} // namespace Qv

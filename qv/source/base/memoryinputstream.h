#pragma once
// An input stream over a caller's memory block (not owned). A stream with a
// null buffer is free (a pool slot of the file system).
#include "base/inputstream.h"

namespace Qv {

class MemoryInputStream : public InputStream {
public:
    MemoryInputStream() = default;
    MemoryInputStream(const void* block, s32 size) { setm_(block, size); }

    // The block size.
    bool getSize(s64& size) override;
    void ldestroy() override;
    // Never reached: the area is the block.
    s32 lread(void* destination, s32 count, SysError& error) override;
    // Any position succeeds; one inside the block puts the window back around
    // it, one beyond it ends later reads with end of data.
    bool lseekSet(s64 position, SysError& error) override;
    // The whole block again, cursor at its start.
    void lsetWholeArea() override;

    bool isFree() const { return m_buffer == nullptr; }
};

} // namespace Qv

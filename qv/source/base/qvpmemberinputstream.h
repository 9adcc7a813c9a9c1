#pragma once
// The stream of a stored (uncompressed) package member: a window of the
// package file stream over the member's bytes. Positions are the member's own
// (0 is its first byte), its size is the member's, and reads end with end of
// data at the member's last byte. It reads straight from the package stream,
// which buffers, and seeks that stream only when a read needs another place.
#include "base/inputstream.h"

namespace Qv {

class QvpMemberInputStream : public InputStream {
public:
    // The member of size bytes that starts at offset in the source (not
    // owned); position 0, the front end's window empty, reads limited to
    // the member.
    void setStream(InputStream* source, s64 offset, s64 size);
    InputStream* getSource() const { return m_source; }

    // The member's size.
    bool getSize(s64& size) override;
    void ldestroy() override;
    s32 lread(void* destination, s32 count, SysError& error) override;
    // Any position from 0 to the size; others fail (EINVAL).
    bool lseekSet(s64 position, SysError& error) override;
    // The whole member again.
    void lsetWholeArea() override;

private:
    InputStream* m_source = nullptr;
    s64 m_offset = 0;
    s64 m_size = 0;
    s64 m_position = 0;
};

} // namespace Qv

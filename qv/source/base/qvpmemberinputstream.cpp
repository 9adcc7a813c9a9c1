/*
 * Maps reads at member-relative positions onto a shared source stream by adding the member's
 * offset. setStream has to come first, because lread fails with EBADF while there is no source.
 * lseekSet just records a position, and the next lread moves the source if it stands elsewhere.
 */
#include "base/qvpmemberinputstream.h"

#include <cerrno>

namespace Qv {

void QvpMemberInputStream::setStream(InputStream* source, s64 offset, s64 size)
{
    m_source = source;
    m_offset = offset;
    m_size = size < 0 ? 0 : size;
    m_position = 0;
    m_llPosition = 0;
    m_lastError.clear();
    emptyWindow();
    setArea(0, m_size);
}

bool QvpMemberInputStream::getSize(s64& size)
{
    size = m_size;
    return true;
}

void QvpMemberInputStream::ldestroy()
{
    freeBuffer_();
}

s32 QvpMemberInputStream::lread(void* destination, s32 count, SysError& error)
{
    if (count <= 0)
        return 0;
    if (!m_source) {
        error.setFromErrno(EBADF);
        return 0;
    }
    if (m_position >= m_size) {
        error.set(SysError::EndOfData);
        return 0;
    }
    const s32 wanted = m_size - m_position < count ? static_cast<s32>(m_size - m_position) : count;
    // Another reader of the package (or a seek of ours) may have moved it.
    const s64 at = m_offset + m_position;
    if (m_source->position() != at && !m_source->seekSet(at)) {
        error = m_source->getLastError();
        return 0;
    }
    const s32 got = m_source->read(destination, wanted);
    // A short read leaves an error set: the source's own, or end of data if it reports none. Bytes
    // that did arrive still advance the position and are returned.
    if (got < wanted) {
        error = m_source->getLastError();
        if (!error.isError())
            error.set(SysError::EndOfData);
    }
    if (got > 0)
        m_position += got;
    return got > 0 ? got : 0;
}

bool QvpMemberInputStream::lseekSet(s64 position, SysError& error)
{
    if (position < 0 || position > m_size) {
        error.setFromErrno(EINVAL);
        return false;
    }
    m_position = position;
    return true;
}

void QvpMemberInputStream::lsetWholeArea()
{
    setArea(0, m_size);
}

} // namespace Qv

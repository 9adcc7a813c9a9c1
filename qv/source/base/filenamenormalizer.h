#pragma once
// Qv::FilenameNormalizer: the NUL-terminated path that POSIX calls receive for
// an engine file name. A name that does not start with '/' is taken relative to
// the directory of the program path (Qv::System).
#include "base/purestring.h"

namespace Qv {

class FilenameNormalizer {
public:
    // The program directory (for relative names), the name, then the suffix.
    // Paths of up to 254 characters stay in the inline buffer.
    explicit FilenameNormalizer(const PureString& name, const PureString& suffix = PureString());
    ~FilenameNormalizer();
    FilenameNormalizer(const FilenameNormalizer&) = delete;
    FilenameNormalizer& operator=(const FilenameNormalizer&) = delete;

    const char* get() const { return m_heap ? m_heap : m_inline; }
    operator const char*() const { return get(); }

private:
    char m_inline[256];
    char* m_heap = nullptr;
};

} // namespace Qv

/*
 * Joins directory, name and suffix into one NUL-terminated path, adding no separator between them.
 */
#include "base/filenamenormalizer.h"

#include <cstring>

#include "base/systemargs.h"

namespace Qv {

FilenameNormalizer::FilenameNormalizer(const PureString& name, const PureString& suffix)
{
    // An empty name counts as relative and so yields the program directory plus the suffix.
    const bool relative = name.length() <= 0 || name.chars()[0] != '/';
    const PureString dir = relative ? System::getProgramDirectory() : PureString();
    const PureString parts[3] = {dir, name, suffix};
    s32 length = 0;
    for (const PureString& p : parts)
        length += p.length() > 0 ? p.length() : 0;
    char* out = m_inline;
    // 254 characters and the NUL fit the 256-byte m_inline; get() picks m_heap whenever it is set.
    if (length > 254)
        out = m_heap = new char[static_cast<std::size_t>(length) + 1];
    s32 at = 0;
    for (const PureString& p : parts) {
        if (p.length() > 0) {
            std::memcpy(out + at, p.chars(), static_cast<std::size_t>(p.length()));
            at += p.length();
        }
    }
    out[at] = '\0';
}

FilenameNormalizer::~FilenameNormalizer()
{
    delete[] m_heap;
}

} // namespace Qv

/*
 * Orders two file names by cutting each at its last separator and last dot and comparing the
 * pieces in turn.
 */
#include "base/filenamecompare.h"

namespace Qv {

namespace {

s32 lastIndexOfAny(const PureString& s, char a, char b)
{
    for (s32 i = s.length() - 1; i >= 0; --i)
        if (s.chars()[i] == a || s.chars()[i] == b)
            return i;
    // Without a match the cut falls at 0, so the part before it is empty.
    return 0;
}

} // namespace

// For "a/x.txt" the cut is at 1: directory "a", rest "/x.txt", whose dot at 2 gives ".txt" and
// then "/x".
s32 directoryExtensionFilenameCompare(ConstString a, ConstString b)
{
    const s32 sa = lastIndexOfAny(a, '/', '\\');
    const s32 sb = lastIndexOfAny(b, '/', '\\');
    const PureString dirA(a.chars(), sa);
    const PureString dirB(b.chars(), sb);
    if (!(dirA.chars() == dirB.chars() && dirA.length() == dirB.length())) {
        const s32 c = dirA.compare(dirB);
        if (c != 0)
            return c;
    }

    // The rest keeps the separator as its first character.
    const PureString restA = a.sub(sa);
    const PureString restB = b.sub(sb);
    const s32 da = lastIndexOfAny(restA, '.', '.');
    const s32 db = lastIndexOfAny(restB, '.', '.');
    const s32 ce = restA.sub(da).compare(restB.sub(db));
    if (ce != 0)
        return ce;
    return PureString(restA.chars(), da).compare(PureString(restB.chars(), db));
}

} // namespace Qv

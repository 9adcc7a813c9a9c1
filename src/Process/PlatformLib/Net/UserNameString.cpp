#include "Process/PlatformLib/Net/UserNameString.h"

#include <cstring>

#include "base/utf8util.h"

namespace PlatformLib {

namespace {

// The character as it is shown: '?' when UCS-2 cannot hold it or it is not
// among the characters that can be shown.
Qv::u16 Shown(Qv::s32 character, const UserNameCharacters* shown)
{
    if (character > 0xFFFF)
        return '?';
    const Qv::u16 unit = static_cast<Qv::u16>(character);
    if (shown && !shown->CanShow(unit))
        return '?';
    return unit;
}

// Characters by their lead bytes; a sequence cut by the end counts as one.
int CountCharacters(const char* p, const char* end)
{
    int count = 0;
    while (p < end) {
        const Qv::s32 length = Qv::Utf8Util::sequenceLength(static_cast<Qv::u8>(*p));
        p += length < end - p ? length : end - p;
        ++count;
    }
    return count;
}

} // namespace

int FitUserName(Qv::u16* units, int capacity, const Qv::PureString& utf8, const UserNameCharacters* shown)
{
    if (capacity < 2 || utf8.length() <= 0 || !utf8.chars())
        return 0;
    const char* p = utf8.chars();
    const char* end = p + utf8.length();
    const int characters = CountCharacters(p, end);
    const int keep = characters < capacity - 1 ? characters : capacity - 1;
    int written = 0;
    while (written < keep) {
        const Qv::s32 character = Qv::Utf8Util::getAndAdvance(p, end);
        if (character < 0)
            break;
        units[written++] = Shown(character, shown);
    }
    if (characters > capacity - 1 || written < keep)
        units[written++] = UserNameEllipsis;
    return written;
}

int FitUserName(Qv::u16* units, int capacity, const Qv::PureUcs2& text, const UserNameCharacters* shown)
{
    if (capacity < 2 || text.length() <= 0 || !text.units())
        return 0;
    const int keep = text.length() < capacity - 1 ? text.length() : capacity - 1;
    for (int i = 0; i < keep; ++i)
        units[i] = Shown(text[i], shown);
    int written = keep;
    if (text.length() > capacity - 1)
        units[written++] = UserNameEllipsis;
    return written;
}

int FitUtf8UserName(char* bytes, int capacity, const Qv::PureString& utf8)
{
    if (capacity <= 0 || utf8.length() <= 0 || !utf8.chars())
        return 0;
    if (utf8.length() <= capacity) {
        std::memcpy(bytes, utf8.chars(), static_cast<size_t>(utf8.length()));
        return utf8.length();
    }
    // The UCS-2 form, then one character less (the last kept one giving way
    // to the ellipsis) until the UTF-8 fits.
    constexpr int MaxCharacters = 256;
    Qv::u16 units[MaxCharacters];
    const int room = capacity < MaxCharacters ? capacity : MaxCharacters;
    int count = room >= 2 ? FitUserName(units, room, utf8, nullptr) : 0;
    do {
        if (count <= 1) {
            count = 0;
            break;
        }
        units[count - 2] = UserNameEllipsis;
        --count;
    } while (Qv::Utf8Util::encodedSize(units, count) > capacity);
    const int written = Qv::Utf8Util::encode(units, count, bytes, capacity);
    return written < 0 ? 0 : written;
}

} // namespace PlatformLib

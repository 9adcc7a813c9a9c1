#pragma once
// User-visible player names cut to a fixed capacity.
//
// tZoruzozUserNameString<N>: at most N UCS-2 characters. The first N - 1
// characters of the name are kept; a longer name, or a UTF-8 name whose bytes
// stop decoding before that many characters, ends in the ellipsis U+2026.
// A character beyond UCS-2 becomes '?'; so does, given the characters that
// can be shown (the GUI fits names to the characters of its fonts), every
// kept character they do not hold. The ellipsis is added as it is.
//
// tZoruzozUtf8UserNameString<N>: at most N bytes of UTF-8. A name that fits is
// kept byte for byte; a longer one is cut character by character, ending in
// the ellipsis, until its UTF-8 form fits.
#include "base/purestring.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"

namespace PlatformLib {

constexpr Qv::u16 UserNameEllipsis = 0x2026;

// The characters a name may show as they are.
class UserNameCharacters {
public:
    virtual ~UserNameCharacters() = default;
    virtual bool CanShow(Qv::u16 unit) const = 0;
};

// Fits a UTF-8 name into units[0 .. capacity); the number of units written.
// Without the characters that can be shown (null) every UCS-2 one can.
int FitUserName(Qv::u16* units, int capacity, const Qv::PureString& utf8, const UserNameCharacters* shown);
// The same for a UCS-2 name.
int FitUserName(Qv::u16* units, int capacity, const Qv::PureUcs2& text, const UserNameCharacters* shown);
// Fits a UTF-8 name into bytes[0 .. capacity) as described above; the number
// of bytes written. Its working form holds at most capacity characters.
int FitUtf8UserName(char* bytes, int capacity, const Qv::PureString& utf8);

template<int N>
class tZoruzozUserNameString : public Qv::EmbeddedUcs2<N> {
    static_assert(N >= 2, "a user name needs room for a character and the ellipsis");

public:
    tZoruzozUserNameString() = default;
    explicit tZoruzozUserNameString(const Qv::PureString& utf8)
    {
        this->m_length = FitUserName(this->m_buffer, N, utf8, nullptr);
    }
    explicit tZoruzozUserNameString(const Qv::PureUcs2& text)
    {
        this->m_length = FitUserName(this->m_buffer, N, text, nullptr);
    }
    tZoruzozUserNameString(const Qv::PureString& utf8, const UserNameCharacters& shown)
    {
        this->m_length = FitUserName(this->m_buffer, N, utf8, &shown);
    }
    tZoruzozUserNameString(const Qv::PureUcs2& text, const UserNameCharacters& shown)
    {
        this->m_length = FitUserName(this->m_buffer, N, text, &shown);
    }
};

template<int N>
class tZoruzozUtf8UserNameString {
public:
    tZoruzozUtf8UserNameString() = default;
    explicit tZoruzozUtf8UserNameString(const Qv::PureString& utf8) { Set(utf8); }

    void Set(const Qv::PureString& utf8) { m_Length = FitUtf8UserName(m_Bytes, N, utf8); }
    void Clear() { m_Length = 0; }

    const char* GetBytes() const { return m_Bytes; }
    int GetLength() const { return m_Length; }
    Qv::PureString View() const { return Qv::PureString(m_Bytes, m_Length); }
    operator Qv::PureString() const { return View(); }

private:
    int m_Length = 0;
    char m_Bytes[N];
};

} // namespace PlatformLib

#pragma once
// The table logic's own strings: FRStr (8-bit) and FRUcs2 (UCS-2 units).
//
// A string either borrows memory that belongs to someone else (a literal, a
// piece of a block allocator, another string's text) or owns a buffer of the
// process-wide string pool, which always ends in a zero character. The text
// pointer is never null: an empty string points at a shared empty text.
//
// Both convert to the engine's views, through which they also print as %n
// parameters of the formatting language.
#include "base/purestring.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"

namespace Qv {
template<s32 N>
class EmbeddedString;
} // namespace Qv

// How a string holds its text.
enum FRStorageKind {
    FRStorage_Empty = 0,    // the shared empty text
    FRStorage_Borrowed = 1, // memory of someone else
    FRStorage_Pooled = 2,   // a string-pool buffer owned by the string
};

class FRStr {
public:
    FRStr() : m_Text(Empty()), m_Length(0), m_Storage(FRStorage_Empty) {}
    FRStr(const FRStr& other) : FRStr() { Set(other); }
    FRStr(FRStr&& other) noexcept;
    ~FRStr() { Clear(); }
    FRStr& operator=(const FRStr& other)
    {
        Set(other);
        return *this;
    }
    FRStr& operator=(FRStr&& other) noexcept;

    // The shared empty text: a single zero byte.
    static char* Empty();

    // A buffer for n characters; sets the storage kind and leaves pointer and
    // length to the caller, who has released any previous buffer. n = 0 gives
    // the shared empty text (borrowed); otherwise a pool buffer with a zero
    // byte at index n.
    char* GetBuffer(unsigned n);

    // Copies n bytes of text into a pooled buffer; null empties the string.
    void Set(const char* text, unsigned n);
    // Copies a zero-terminated text; null empties the string.
    void Set(const char* text);
    // The UTF-8 form of a UCS-2 text; a text without storage empties the string.
    void Set(const Qv::PureUcs2& text);
    // Borrowed texts stay borrowed (the pointer is shared), pooled ones are
    // copied into a buffer of this string's own.
    void Set(const FRStr& other);

    // Borrows data without copying.
    void Attach(const char* data, unsigned n);

    // A string borrowing the given text; null gives an empty string.
    static FRStr Ref(const char* text);
    static FRStr Ref(const char* text, int n);
    static FRStr Ref(const Qv::PureString& text);
    template<Qv::s32 N>
    static FRStr Ref(const Qv::EmbeddedString<N>& text)
    {
        return Ref(text.chars(), text.length());
    }

    // Returns a pooled buffer to the pool and leaves the empty string.
    void Clear();

    const char* GetText() const { return m_Text; }
    char* GetBufferPointer() { return m_Text; }
    unsigned GetLength() const { return m_Length; }
    int GetStorage() const { return m_Storage; }
    bool IsEmpty() const { return m_Length == 0; }
    Qv::PureString View() const { return Qv::PureString(m_Text, static_cast<Qv::s32>(m_Length)); }
    operator Qv::PureString() const { return View(); }

    // Equal lengths and equal bytes; the storage kind does not matter.
    bool operator==(const FRStr& other) const;
    bool operator!=(const FRStr& other) const { return !(*this == other); }
    bool operator==(const char* text) const;
    bool operator!=(const char* text) const { return !(*this == text); }

private:
    // Used for self-referencing copies: the new text is built before the old
    // buffer goes back.
    void ReplaceWithCopy(const char* text, unsigned n);

    char* m_Text;
    unsigned m_Length;
    int m_Storage;
};

class FRUcs2 {
public:
    typedef unsigned short Unit;

    FRUcs2() : m_Text(Empty()), m_Length(0), m_Storage(FRStorage_Empty) {}
    FRUcs2(const FRUcs2& other) : FRUcs2() { Set(other); }
    FRUcs2(FRUcs2&& other) noexcept;
    ~FRUcs2() { Clear(); }
    FRUcs2& operator=(const FRUcs2& other)
    {
        Set(other);
        return *this;
    }
    FRUcs2& operator=(FRUcs2&& other) noexcept;

    // The shared empty text: a single zero unit.
    static Unit* Empty();

    // A buffer for n units (2n + 2 bytes from the pool, zero unit at index n);
    // n = 0 gives the shared empty text. As FRStr::GetBuffer.
    Unit* GetBuffer(unsigned n);

    // Copies n units into a pooled buffer; null empties the string. With the
    // string's own text as the source only the length changes (it can only
    // get shorter).
    void Set(const Unit* text, unsigned n);
    // Decodes n bytes of UTF-8; a sequence cut by the end ends the text, and a
    // character above U+FFFF keeps its low 16 bits.
    void Set(const char* utf8, unsigned n);
    // Zero-terminated UTF-8; null empties the string.
    void Set(const char* utf8);
    void Set(const FRUcs2& other);

    void Attach(const Unit* data, unsigned n);
    void Attach(const Qv::PureUcs2& text);

    static FRUcs2 Ref(const Unit* text, unsigned n);
    static FRUcs2 Ref(const Qv::PureUcs2& text);

    void Clear();

    const Unit* GetText() const { return m_Text; }
    Unit* GetBufferPointer() { return m_Text; }
    unsigned GetLength() const { return m_Length; }
    int GetStorage() const { return m_Storage; }
    bool IsEmpty() const { return m_Length == 0; }
    Qv::PureUcs2 View() const { return Qv::PureUcs2(m_Text, static_cast<Qv::s32>(m_Length)); }
    operator Qv::PureUcs2() const { return View(); }

    bool operator==(const FRUcs2& other) const;
    bool operator!=(const FRUcs2& other) const { return !(*this == other); }

private:
    void ReplaceWithCopy(const Unit* text, unsigned n);

    Unit* m_Text;
    unsigned m_Length;
    int m_Storage;
};

/*
 * Keeps 8-bit and UCS-2 texts in three matching fields (pointer, length, storage kind) and moves
 * them between borrowed memory and buffers of the string pool. Setters usually clear the old text,
 * take memory from GetBuffer, which already records the storage kind, and store pointer and length
 * last. Clear is where a string normally gives its buffer back, and it passes the pool the text
 * length, so that length has to keep matching the allocation. When the source lies inside the
 * string's own pooled buffer, ReplaceWithCopy reverses the order and copies before freeing. The
 * two classes run in parallel; FRUcs2 counts in units and doubles them to bytes for the pool.
 */
#include "CFrond/Common/FRStr.h"

#include <cstring>

#include "CFrond/Common/FRStringPool.h"
#include "CFrond/Common/FRUtil.h"
#include "base/ucs2.h"
#include "base/syserror.h"
#include "base/utf8util.h"

namespace {

// Shared by all empty strings of the process, so nothing but the zero may ever stand here.
char g_FRStrEmpty[1] = {0};
FRUcs2::Unit g_FRUcs2Empty[1] = {0};

} // namespace

// ---------------------------------------------------------------- FRStr

char* FRStr::Empty()
{
    return g_FRStrEmpty;
}

FRStr::FRStr(FRStr&& other) noexcept : m_Text(other.m_Text), m_Length(other.m_Length), m_Storage(other.m_Storage)
{
    // The pooled buffer now belongs to this string; without the reset the other's destructor would
    // return it a second time.
    other.m_Text = Empty();
    other.m_Length = 0;
    other.m_Storage = FRStorage_Empty;
}

FRStr& FRStr::operator=(FRStr&& other) noexcept
{
    // Moving a string onto itself has to stop here, since Clear would drop the very text about to
    // be taken over.
    if (this != &other) {
        Clear();
        m_Text = other.m_Text;
        m_Length = other.m_Length;
        m_Storage = other.m_Storage;
        other.m_Text = Empty();
        other.m_Length = 0;
        other.m_Storage = FRStorage_Empty;
    }
    return *this;
}

char* FRStr::GetBuffer(unsigned n)
{
    if (n == 0) {
        // Marked borrowed so that Clear never hands the shared empty text to the pool.
        m_Storage = FRStorage_Borrowed;
        return Empty();
    }
    char* buffer = FRStringPool::Get()->Alloc(n, 1);
    // On failure the storage kind is still the old one; callers that cleared first can therefore
    // call Clear again without a second free.
    if (!buffer)
        return nullptr;
    buffer[n] = 0;
    m_Storage = FRStorage_Pooled;
    return buffer;
}

void FRStr::ReplaceWithCopy(const char* text, unsigned n)
{
    // All three old values are saved first because GetBuffer overwrites the storage kind, and the
    // free at the end needs the old length.
    char* const oldText = m_Text;
    const unsigned oldLength = m_Length;
    const int oldStorage = m_Storage;
    char* buffer = GetBuffer(n);
    if (buffer) {
        if (n > 0)
            std::memcpy(buffer, text, n);
        m_Text = buffer;
        m_Length = n;
    } else {
        m_Text = Empty();
        m_Length = 0;
        m_Storage = FRStorage_Empty;
    }
    // Runs even when no new buffer was available: the string is then empty, but the old buffer
    // still goes back. It comes after the copy because text may point into it.
    if (oldStorage == FRStorage_Pooled)
        FRStringPool::Get()->Free(oldText, oldLength, 1);
}

void FRStr::Set(const char* text, unsigned n)
{
    if (text && m_Storage == FRStorage_Pooled && text >= m_Text && text <= m_Text + m_Length) {
        // A part of this string's own buffer: copy out before giving it back,
        // never reading past the text.
        const unsigned available = static_cast<unsigned>(m_Text + m_Length - text);
        // With "abcdef" held, text at offset 4 and n = 5, available is 2 and the string becomes
        // "ef".
        ReplaceWithCopy(text, n < available ? n : available);
        return;
    }
    // Equal pointers at this point mean a text that is not pooled, so there is no buffer to return
    // and the fields can simply be overwritten below.
    if (text != m_Text)
        Clear();
    if (!text)
        return;
    char* buffer = GetBuffer(n);
    if (!buffer) {
        Clear();
        return;
    }
    if (buffer != text && n > 0)
        std::memcpy(buffer, text, n);
    m_Text = buffer;
    m_Length = n;
}

void FRStr::Set(const char* text)
{
    if (!text) {
        Clear();
        return;
    }
    Set(text, StrLen(text));
}

void FRStr::Set(const Qv::PureUcs2& text)
{
    Clear();
    if (!text.units())
        return;
    const Qv::s32 size = Qv::Utf8Util::encodedSize(text.units(), text.length());
    // Text with storage but nothing to encode ends in the same state as GetBuffer(0), borrowed and
    // empty, whereas a text without storage leaves the kind at empty.
    if (size <= 0) {
        m_Storage = FRStorage_Borrowed;
        return;
    }
    char* buffer = GetBuffer(static_cast<unsigned>(size));
    if (!buffer) {
        Clear();
        return;
    }
    Qv::Utf8Util::encode(text.units(), text.length(), buffer, size);
    m_Text = buffer;
    m_Length = static_cast<unsigned>(size);
}

void FRStr::Set(const FRStr& other)
{
    if (this == &other)
        return;
    if (other.m_Text != m_Text)
        Clear();
    switch (other.m_Storage) {
    case FRStorage_Empty:
        m_Text = Empty();
        m_Length = 0;
        m_Storage = FRStorage_Empty;
        break;
    // Both strings now depend on the same outside memory, which must outlive them both.
    case FRStorage_Borrowed:
        m_Text = other.m_Text;
        m_Length = other.m_Length;
        m_Storage = FRStorage_Borrowed;
        break;
    case FRStorage_Pooled: {
        // Here this string at most borrowed the other's buffer: take a copy
        // of its own so that one buffer never has two owners.
        char* buffer = GetBuffer(other.m_Length);
        if (!buffer) {
            Clear();
            return;
        }
        if (other.m_Length > 0)
            std::memcpy(buffer, other.m_Text, other.m_Length);
        m_Text = buffer;
        m_Length = other.m_Length;
        break;
    }
    default:
        Qv::fatalStop("FRStr: unknown storage kind");
    }
}

// The memory must stay valid as long as this string, or any copy borrowing from it, uses it. It
// must not lie in this string's own pooled buffer, which Clear returns first. No zero is written
// at index n, so readers have to go by the length.
void FRStr::Attach(const char* data, unsigned n)
{
    Clear();
    if (!data)
        return;
    m_Text = const_cast<char*>(data);
    m_Length = n;
    m_Storage = FRStorage_Borrowed;
}

FRStr FRStr::Ref(const char* text)
{
    FRStr result;
    if (text)
        result.Attach(text, StrLen(text));
    return result;
}

FRStr FRStr::Ref(const char* text, int n)
{
    FRStr result;
    // A negative length counts as 0; the result then still borrows the given pointer.
    if (text)
        result.Attach(text, n > 0 ? static_cast<unsigned>(n) : 0);
    return result;
}

FRStr FRStr::Ref(const Qv::PureString& text)
{
    return Ref(text.chars(), text.length());
}

void FRStr::Clear()
{
    // Borrowed memory is merely forgotten. Afterwards the fields equal those of a new string, so
    // clearing twice does no harm.
    if (m_Storage == FRStorage_Pooled)
        FRStringPool::Get()->Free(m_Text, m_Length, 1);
    m_Text = Empty();
    m_Length = 0;
    m_Storage = FRStorage_Empty;
}

bool FRStr::operator==(const FRStr& other) const
{
    return m_Length == other.m_Length && (m_Length == 0 || std::memcmp(m_Text, other.m_Text, m_Length) == 0);
}

bool FRStr::operator==(const char* text) const
{
    // The length of text ends at its first zero, so a string holding a zero byte inside its length
    // never equals a zero-terminated text.
    const unsigned length = StrLen(text);
    return m_Length == length && (length == 0 || std::memcmp(m_Text, text, length) == 0);
}

// ---------------------------------------------------------------- FRUcs2

FRUcs2::Unit* FRUcs2::Empty()
{
    return g_FRUcs2Empty;
}

FRUcs2::FRUcs2(FRUcs2&& other) noexcept : m_Text(other.m_Text), m_Length(other.m_Length), m_Storage(other.m_Storage)
{
    other.m_Text = Empty();
    other.m_Length = 0;
    other.m_Storage = FRStorage_Empty;
}

FRUcs2& FRUcs2::operator=(FRUcs2&& other) noexcept
{
    if (this != &other) {
        Clear();
        m_Text = other.m_Text;
        m_Length = other.m_Length;
        m_Storage = other.m_Storage;
        other.m_Text = Empty();
        other.m_Length = 0;
        other.m_Storage = FRStorage_Empty;
    }
    return *this;
}

FRUcs2::Unit* FRUcs2::GetBuffer(unsigned n)
{
    if (n == 0) {
        m_Storage = FRStorage_Borrowed;
        return Empty();
    }
    // Keeps the doubled size below 2^31: the largest n accepted, 0x3FFFFFFF, asks for 0x7FFFFFFE
    // bytes.
    Qv::fatalUnless(n < 0x40000000u, "FRUcs2: text too long");
    Unit* buffer = reinterpret_cast<Unit*>(FRStringPool::Get()->Alloc(2 * n, 2));
    if (!buffer)
        return nullptr;
    buffer[n] = 0;
    m_Storage = FRStorage_Pooled;
    return buffer;
}

void FRUcs2::ReplaceWithCopy(const Unit* text, unsigned n)
{
    Unit* const oldText = m_Text;
    const unsigned oldLength = m_Length;
    const int oldStorage = m_Storage;
    Unit* buffer = GetBuffer(n);
    if (buffer) {
        if (n > 0)
            std::memcpy(buffer, text, 2 * std::size_t(n));
        m_Text = buffer;
        m_Length = n;
    } else {
        m_Text = Empty();
        m_Length = 0;
        m_Storage = FRStorage_Empty;
    }
    if (oldStorage == FRStorage_Pooled)
        FRStringPool::Get()->Free(reinterpret_cast<char*>(oldText), 2 * oldLength, 2);
}

void FRUcs2::Set(const Unit* text, unsigned n)
{
    // Four outcomes follow for the string's own text: a borrowed one is shortened in place, a
    // pooled one is cut in place or copied to a new buffer, and a borrowed one entered past its
    // start falls through to the ordinary copy with n already limited.
    if (text && text >= m_Text && text <= m_Text + m_Length && m_Storage != FRStorage_Empty) {
        // The string's own text: it can only get shorter.
        const unsigned available = static_cast<unsigned>(m_Text + m_Length - text);
        if (n > available)
            n = available;
        // Only the length changes, as the memory belongs to someone else and may not receive a
        // terminating zero.
        if (text == m_Text && m_Storage == FRStorage_Borrowed) {
            m_Length = n;
            return;
        }
        // Clear later derives the freed size from the length, so cutting in place is allowed only
        // within one size class. Going from 10 units to 6 compares the classes of 12 and 20 bytes;
        // if they differ, a new buffer is taken.
        if (text == m_Text && n > 0 &&
            FRStringPool::GetSizeClass(2 * n, 2) == FRStringPool::GetSizeClass(2 * m_Length, 2)) {
            // Same pool class: the buffer stays and is cut in place.
            m_Length = n;
            m_Text[n] = 0;
            return;
        }
        if (m_Storage == FRStorage_Pooled) {
            ReplaceWithCopy(text, n);
            return;
        }
    }
    // A borrowed source survives this, because Clear frees pooled buffers only.
    Clear();
    if (!text)
        return;
    Unit* buffer = GetBuffer(n);
    if (!buffer) {
        Clear();
        return;
    }
    if (n > 0)
        std::memcpy(buffer, text, 2 * std::size_t(n));
    m_Text = buffer;
    m_Length = n;
}

void FRUcs2::Set(const char* utf8, unsigned n)
{
    Clear();
    if (!utf8)
        return;
    // Count the characters whose bytes lie wholly within the input.
    const char* const end = utf8 + n;
    unsigned count = 0;
    for (const char* p = utf8; p < end;) {
        const char* next = Qv::Utf8Util::advance(p);
        // With n = 3, a one-byte character followed by a three-byte one gives count 1, since the
        // second would end at byte 4.
        if (next > end)
            break;
        ++count;
        p = next;
    }
    Unit* buffer = GetBuffer(count);
    if (!buffer) {
        Clear();
        return;
    }
    const char* p = utf8;
    for (unsigned i = 0; i < count; ++i)
        buffer[i] = static_cast<Unit>(Qv::Utf8Util::getAndAdvance(p));
    m_Text = buffer;
    m_Length = count;
}

void FRUcs2::Set(const char* utf8)
{
    if (!utf8) {
        Clear();
        return;
    }
    Set(utf8, StrLen(utf8));
}

void FRUcs2::Set(const FRUcs2& other)
{
    if (this == &other)
        return;
    if (other.m_Text != m_Text)
        Clear();
    switch (other.m_Storage) {
    case FRStorage_Empty:
        m_Text = Empty();
        m_Length = 0;
        m_Storage = FRStorage_Empty;
        break;
    case FRStorage_Borrowed:
        m_Text = other.m_Text;
        m_Length = other.m_Length;
        m_Storage = FRStorage_Borrowed;
        break;
    // Sharing the pointer would make both strings free the same buffer, so the text is duplicated.
    case FRStorage_Pooled: {
        Unit* buffer = GetBuffer(other.m_Length);
        if (!buffer) {
            Clear();
            return;
        }
        if (other.m_Length > 0)
            std::memcpy(buffer, other.m_Text, 2 * std::size_t(other.m_Length));
        m_Text = buffer;
        m_Length = other.m_Length;
        break;
    }
    default:
        Qv::fatalStop("FRUcs2: unknown storage kind");
    }
}

void FRUcs2::Attach(const Unit* data, unsigned n)
{
    Clear();
    if (!data)
        return;
    m_Text = const_cast<Unit*>(data);
    m_Length = n;
    m_Storage = FRStorage_Borrowed;
}

void FRUcs2::Attach(const Qv::PureUcs2& text)
{
    // A negative view length becomes 0 before the conversion to unsigned could turn it into a huge
    // count.
    Attach(text.units(), text.length() > 0 ? static_cast<unsigned>(text.length()) : 0);
}

// Needs no null check of its own: Attach leaves the string empty for null, and no length has to be
// measured here.
FRUcs2 FRUcs2::Ref(const Unit* text, unsigned n)
{
    FRUcs2 result;
    result.Attach(text, n);
    return result;
}

FRUcs2 FRUcs2::Ref(const Qv::PureUcs2& text)
{
    FRUcs2 result;
    result.Attach(text);
    return result;
}

void FRUcs2::Clear()
{
    // Size and unit width repeat what GetBuffer passed to Alloc, with the length in bytes again.
    if (m_Storage == FRStorage_Pooled)
        FRStringPool::Get()->Free(reinterpret_cast<char*>(m_Text), 2 * m_Length, 2);
    m_Text = Empty();
    m_Length = 0;
    m_Storage = FRStorage_Empty;
}

bool FRUcs2::operator==(const FRUcs2& other) const
{
    return m_Length == other.m_Length &&
           (m_Length == 0 || std::memcmp(m_Text, other.m_Text, 2 * std::size_t(m_Length)) == 0);
}

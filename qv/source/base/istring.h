#pragma once
// Qv::IString: an interned 8-bit string, one pointer to the characters of an
// entry of the global repository (or null). Equal texts share one entry, so
// equal non-null IStrings hold the same pointer. Every reference-count change,
// lookup, insertion and removal happens under the repository's mutex, so
// IStrings may be used on any thread.
#include "base/purestring.h"

namespace Qv {

// The global interned-string repository: 8192 buckets of entry lists, allocated
// at the first add. Each entry is one allocation: the next entry of its bucket,
// an unsigned reference count, the length, the djb hash, then the characters.
class IStringRepository {
public:
    static constexpr s32 bucketCount = 8192;

    constexpr IStringRepository() = default;

    // Interns the n bytes at p (one more reference to an existing entry, or a new
    // entry with count 1) and returns the shared characters.
    const char* add(const char* p, s32 n);
    // One reference more to the entry of these shared characters.
    void addReference(const char* chars);
    // One reference less; the entry is removed when the count reaches zero.
    void drop(const char* chars);
    // Unlinks and frees the entry of these characters; the caller holds the
    // mutex (drop does this when the count reaches zero).
    void remove(void* chars);

    // The engine-exit release. Entries stay in place, since static IStrings of
    // other files may still read them; afterwards drops and reference changes
    // are ignored, and names interned later are kept until the process ends.
    void releaseAll();

    s32 getEntryCount() const;
    s32 getBucketCount() const;

    // The length and reference count stored with shared characters.
    static s32 getLength(const char* chars);
    static u32 getReferenceCount(const char* chars);

private:
    struct Entry;
    static Entry* entryOf(const char* chars);
    void lock();
    void unlock();

    Entry** m_buckets = nullptr;
    s32 m_nBuckets = 0;
    s32 m_nEntries = 0;
    bool m_released = false;
};

extern IStringRepository istringRepository;

class IString {
public:
    IString() = default;
    IString(const PureString& text) { set(text.chars(), text.length()); }
    IString(const char* chars, s32 length) { set(chars, length); }
    IString(const IString& other);
    IString(IString&& other) noexcept : m_chars(other.m_chars) { other.m_chars = nullptr; }
    ~IString();

    IString& operator=(const IString& other);
    IString& operator=(IString&& other) noexcept;
    IString& operator=(const PureString& text)
    {
        set(text.chars(), text.length());
        return *this;
    }

    // A non-null pointer interns the text, then the old entry is dropped; a null
    // pointer drops the old entry and leaves the string null.
    void set(const char* chars, s32 length);
    void clear() { set(nullptr, 0); }

    const char* chars() const { return m_chars; }
    s32 length() const { return m_chars ? IStringRepository::getLength(m_chars) : 0; }
    bool isNull() const { return m_chars == nullptr; }
    bool isEmpty() const { return length() == 0; }
    PureString view() const { return PureString(m_chars, length()); }
    operator PureString() const { return view(); }

    // Null equals only null; else lengths and bytes must match.
    friend bool operator==(const IString& a, const PureString& b) { return a.equals(b); }
    friend bool operator!=(const IString& a, const PureString& b) { return !a.equals(b); }
    // Interned strings are equal exactly when they share the entry.
    friend bool operator==(const IString& a, const IString& b) { return a.m_chars == b.m_chars; }
    friend bool operator!=(const IString& a, const IString& b) { return a.m_chars != b.m_chars; }
    friend bool operator==(const IString& a, const char* b) { return a.equals(PureString(b)); }
    friend bool operator!=(const IString& a, const char* b) { return !a.equals(PureString(b)); }

private:
    bool equals(const PureString& other) const;

    const char* m_chars = nullptr;
};

} // namespace Qv

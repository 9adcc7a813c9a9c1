#include "base/istring.h"

#include <cstring>
#include <mutex>
#include <new>

#include "base/djbhash.h"

namespace Qv {

// The entry header; the characters follow it in the same allocation.
struct IStringRepository::Entry {
    Entry* next;
    u32 referenceCount;
    s32 length;
    u32 hash;

    char* chars() { return reinterpret_cast<char*>(this) + sizeof(Entry); }
};

namespace {

std::recursive_mutex& repositoryMutex()
{
    // A function-local static would be destroyed at exit; keep the mutex alive
    // for the whole process instead.
    alignas(std::recursive_mutex) static unsigned char storage[sizeof(std::recursive_mutex)];
    static std::recursive_mutex* mutex = ::new (storage) std::recursive_mutex();
    return *mutex;
}

} // namespace

// Constant-initialised, so IStrings may be used from any static initialiser;
// it has no destructor, so IStrings destroyed late at exit still find it.
constinit IStringRepository istringRepository;

IStringRepository::Entry* IStringRepository::entryOf(const char* chars)
{
    return reinterpret_cast<Entry*>(const_cast<char*>(chars) - sizeof(Entry));
}

void IStringRepository::lock()
{
    repositoryMutex().lock();
}

void IStringRepository::unlock()
{
    repositoryMutex().unlock();
}

const char* IStringRepository::add(const char* p, s32 n)
{
    if (n < 0)
        n = 0;
    const u32 h = djbHash(p, n);
    lock();
    // The first add allocates the buckets, under the lock so that threads that
    // intern their first names at the same time are safe.
    if (!m_buckets) {
        m_buckets = new Entry*[bucketCount]();
        m_nBuckets = bucketCount;
    }
    Entry** bucket = &m_buckets[h & (bucketCount - 1)];
    for (Entry* e = *bucket; e; e = e->next) {
        if (e->length == n && e->hash == h && (n == 0 || std::memcmp(e->chars(), p, static_cast<std::size_t>(n)) == 0)) {
            ++e->referenceCount;
            unlock();
            return e->chars();
        }
    }
    Entry* e = static_cast<Entry*>(::operator new(sizeof(Entry) + static_cast<std::size_t>(n)));
    e->next = *bucket;
    e->referenceCount = 1;
    e->length = n;
    e->hash = h;
    if (n > 0)
        std::memcpy(e->chars(), p, static_cast<std::size_t>(n));
    *bucket = e;
    ++m_nEntries;
    unlock();
    return e->chars();
}

void IStringRepository::addReference(const char* chars)
{
    if (!chars)
        return;
    lock();
    if (!m_released)
        ++entryOf(chars)->referenceCount;
    unlock();
}

void IStringRepository::drop(const char* chars)
{
    if (!chars)
        return;
    lock();
    if (!m_released) {
        Entry* e = entryOf(chars);
        if (--e->referenceCount == 0)
            remove(const_cast<char*>(chars));
    }
    unlock();
}

void IStringRepository::remove(void* chars)
{
    Entry* e = entryOf(static_cast<const char*>(chars));
    Entry** link = &m_buckets[e->hash & (bucketCount - 1)];
    while (*link && *link != e)
        link = &(*link)->next;
    if (*link)
        *link = e->next;
    --m_nEntries;
    ::operator delete(static_cast<void*>(e));
}

void IStringRepository::releaseAll()
{
    // Runs at exit, while static IStrings of other files may still be alive
    // and read their text later: keep every entry (still reachable from the
    // buckets, so nothing leaks) and only stop counting. Names added after
    // this still intern.
    lock();
    m_released = true;
    unlock();
}

s32 IStringRepository::getEntryCount() const
{
    std::lock_guard<std::recursive_mutex> guard(repositoryMutex());
    return m_nEntries;
}

s32 IStringRepository::getBucketCount() const
{
    std::lock_guard<std::recursive_mutex> guard(repositoryMutex());
    return m_nBuckets;
}

s32 IStringRepository::getLength(const char* chars)
{
    return chars ? entryOf(chars)->length : 0;
}

u32 IStringRepository::getReferenceCount(const char* chars)
{
    if (!chars)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(repositoryMutex());
    return entryOf(chars)->referenceCount;
}

IString::IString(const IString& other) : m_chars(other.m_chars)
{
    istringRepository.addReference(m_chars);
}

IString::~IString()
{
    istringRepository.drop(m_chars);
}

IString& IString::operator=(const IString& other)
{
    // The new entry's count goes up before the old one's goes down, so
    // assigning a string to itself is safe.
    const char* old = m_chars;
    istringRepository.addReference(other.m_chars);
    m_chars = other.m_chars;
    istringRepository.drop(old);
    return *this;
}

IString& IString::operator=(IString&& other) noexcept
{
    if (this != &other) {
        const char* old = m_chars;
        m_chars = other.m_chars;
        other.m_chars = nullptr;
        istringRepository.drop(old);
    }
    return *this;
}

void IString::set(const char* chars, s32 length)
{
    const char* old = m_chars;
    m_chars = chars ? istringRepository.add(chars, length) : nullptr;
    istringRepository.drop(old);
}

bool IString::equals(const PureString& other) const
{
    if (!m_chars || other.isNull())
        return !m_chars && other.isNull();
    const s32 n = IStringRepository::getLength(m_chars);
    return n == other.length() && (n == 0 || std::memcmp(m_chars, other.chars(), static_cast<std::size_t>(n)) == 0);
}

} // namespace Qv

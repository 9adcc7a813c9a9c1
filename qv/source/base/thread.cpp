/*
 * Starts, names and joins POSIX threads for two owner classes. Thread hands a heap block to
 * threadEntry, and the object and the new thread each hold one of its two references. ThreadObject
 * passes itself to entry instead, so the object has to outlive its thread and its destructor
 * joins. In both, the owner's side sets m_running, while the thread itself signals the end of its
 * work through finished or m_finished.
 */
#include "base/thread.h"

#include <cstring>

#include "base/purestring.h"
#include "base/syserror.h"

namespace Qv {

// What a started thread needs, shared between the thread and its Thread
// object: whichever of the two lets go last frees it, so neither an early
// destruction of the object nor a late end of the thread touches freed memory.
struct ThreadStartBlock {
    void (*function)(void*);
    void* argument;
    int finished;
    int references;
};

namespace {

void releaseStartBlock(ThreadStartBlock* block)
{
    // The release half publishes this side's last accesses; the acquire half lets the side that
    // reaches zero see them before it deletes the block.
    if (__atomic_sub_fetch(&block->references, 1, __ATOMIC_ACQ_REL) == 0) {
        delete block;
    }
}

void* threadEntry(void* p)
{
    ThreadStartBlock* block = static_cast<ThreadStartBlock*>(p);
    block->function(block->argument);
    // Stored before the reference is given up, because the block may be gone afterwards. The
    // release pairs with the acquire in isRunning: a caller that reads 1 there also sees what the
    // function wrote.
    __atomic_store_n(&block->finished, 1, __ATOMIC_RELEASE);
    releaseStartBlock(block);
    return nullptr;
}

[[noreturn]] void stopOnJoinFailure()
{
    fatalStop("pthread_join failed");
}

void nameThread(pthread_t thread, const char* name)
{
    // The platform keeps at most 15 characters.
    char shortName[16];
    // strncpy writes no terminator when the name fills the space, so the next line sets it:
    // "renderer-worker-01" becomes "renderer-worker".
    std::strncpy(shortName, name, sizeof shortName - 1);
    shortName[sizeof shortName - 1] = 0;
    pthread_setname_np(thread, shortName);
}

} // namespace

Thread::Thread() : m_thread(), m_start(nullptr), m_running(false)
{
    pthread_attr_init(&m_attributes);
    pthread_attr_setdetachstate(&m_attributes, PTHREAD_CREATE_JOINABLE);
}

Thread::~Thread()
{
    if (m_running) {
        pthread_detach(m_thread);
        releaseStartBlock(m_start);
    }
    pthread_attr_destroy(&m_attributes);
}

bool Thread::create(void (*function)(void*), void* argument)
{
    if (m_running) {
        join();
    }
    // Two references from the start, since the thread may finish and drop its own before
    // pthread_create even returns here.
    ThreadStartBlock* block = new ThreadStartBlock{function, argument, 0, 2};
    if (pthread_create(&m_thread, &m_attributes, threadEntry, block) != 0) {
        delete block;
        return false;
    }
    m_start = block;
    m_running = true;
    return true;
}

void Thread::join()
{
    if (!m_running) {
        return;
    }
    if (pthread_join(m_thread, nullptr) != 0) {
        stopOnJoinFailure();
    }
    releaseStartBlock(m_start);
    m_start = nullptr;
    m_running = false;
}

bool Thread::isRunning() const
{
    return m_running && __atomic_load_n(&m_start->finished, __ATOMIC_ACQUIRE) == 0;
}

ThreadObject::ThreadObject() : m_nameBuffer(nullptr), m_name(""), m_thread(), m_finished(false), m_running(false)
{
    pthread_attr_init(&m_attributes);
    pthread_attr_setdetachstate(&m_attributes, PTHREAD_CREATE_JOINABLE);
}

ThreadObject::~ThreadObject()
{
    join();
    pthread_attr_destroy(&m_attributes);
    delete[] m_nameBuffer;
}

bool ThreadObject::create(const ConstString& name)
{
    return create(name.chars(), name.length());
}

bool ThreadObject::create(const char* name, s32 length)
{
    // The old thread may still read its name, and its handle is about to be overwritten, so it
    // must end first.
    if (m_running) {
        join();
    }
    if (name == nullptr || length < 0) {
        length = 0;
    }
    char* copy = new char[size_t(length) + 1];
    if (length > 0) {
        std::memcpy(copy, name, size_t(length));
    }
    copy[length] = 0;
    delete[] m_nameBuffer;
    m_nameBuffer = copy;
    m_name = copy;

    m_mutex.lock();
    // Reset before the start; done later, it could erase the true that a short run() has already
    // set.
    m_finished = false;
    m_mutex.unlock();
    if (pthread_create(&m_thread, &m_attributes, entry, this) != 0) {
        return false;
    }
    m_running = true;
    nameThread(m_thread, m_name);
    return true;
}

void* ThreadObject::entry(void* self)
{
    ThreadObject* object = static_cast<ThreadObject*>(self);
    object->run();
    object->m_mutex.lock();
    object->m_finished = true;
    object->m_mutex.unlock();
    return nullptr;
}

void ThreadObject::join()
{
    if (!m_running) {
        return;
    }
    if (pthread_join(m_thread, nullptr) != 0) {
        stopOnJoinFailure();
    }
    m_running = false;
}

bool ThreadObject::isFinished()
{
    m_mutex.lock();
    bool finished = m_finished;
    m_mutex.unlock();
    return finished;
}

} // namespace Qv

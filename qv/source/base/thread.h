#pragma once
// Joinable threads: one for a plain function, one for an object with a virtual run.
#include <pthread.h>

#include "base/mutex.h"
#include "base/qvtypes.h"

namespace Qv {

class ConstString;
struct ThreadStartBlock;

// A joinable thread that runs one function on one argument.
class Thread {
public:
    Thread();
    // A thread that was started and never joined is detached (it runs on).
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread. False when the system cannot start it; nothing is
    // then running. A previous thread of this object that was not joined yet
    // is joined first.
    bool create(void (*function)(void*), void* argument);
    // Waits for the thread to end (fatal when that fails); nothing when no
    // thread was started.
    void join();
    // True from create until the function has returned.
    bool isRunning() const;

private:
    pthread_t m_thread;
    pthread_attr_t m_attributes;
    ThreadStartBlock* m_start; // shared with the running thread
    bool m_running;            // started and not yet joined
};

// A joinable thread that runs the object's virtual run(). The destructor
// joins the thread; a derived class whose run() uses its own members must
// make run() return and call join() in its own destructor.
class ThreadObject {
public:
    ThreadObject();
    virtual ~ThreadObject();
    ThreadObject(const ThreadObject&) = delete;
    ThreadObject& operator=(const ThreadObject&) = delete;

    // Stores the name and starts the thread. False when the system cannot
    // start it. A previous thread of this object that was not joined yet is
    // joined first.
    bool create(const ConstString& name);
    bool create(const char* name, s32 length);
    virtual void run() = 0;

    // Waits for the thread to end (fatal when that fails); nothing when no
    // thread was started.
    void join();
    // True once run() has returned.
    bool isFinished();
    // The name given to create, NUL-terminated ("" before).
    const char* getName() const { return m_name; }

private:
    static void* entry(void* self);

    char* m_nameBuffer;
    const char* m_name;
    pthread_t m_thread;
    pthread_attr_t m_attributes;
    bool m_finished; // guarded by m_mutex
    bool m_running;  // started and not yet joined
    Mutex m_mutex;
};

} // namespace Qv

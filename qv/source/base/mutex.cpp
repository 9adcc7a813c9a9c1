/*
 * Implements a one-slot event whose flag, guarded by the mutex, remembers a signal until a wait
 * consumes it.
 */
#include "base/mutex.h"

namespace Qv {

SimpleSyncEvent::~SimpleSyncEvent()
{
    pthread_cond_destroy(&m_cond);
    pthread_mutex_destroy(&m_mutex);
}

void SimpleSyncEvent::signal()
{
    pthread_mutex_lock(&m_mutex);
    m_signalled = true;
    pthread_cond_signal(&m_cond);
    pthread_mutex_unlock(&m_mutex);
}

void SimpleSyncEvent::wait()
{
    pthread_mutex_lock(&m_mutex);
    // Loops because pthread_cond_wait may wake without a signal.
    while (!m_signalled) {
        pthread_cond_wait(&m_cond, &m_mutex);
    }
    m_signalled = false;
    pthread_mutex_unlock(&m_mutex);
}

} // namespace Qv

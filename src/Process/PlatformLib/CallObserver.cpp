/*
 * Holds the observer in one atomic pointer; the release store and acquire loads let a reporting
 * thread see everything written to the observer before it was installed.
 */
#include "Process/PlatformLib/CallObserver.h"

#include <atomic>

namespace PlatformLib {

namespace {
std::atomic<CallObserver*> s_Observer{nullptr};
} // namespace

CallObserver::~CallObserver() = default;

void SetCallObserver(CallObserver* observer)
{
    s_Observer.store(observer, std::memory_order_release);
}

CallObserver* GetCallObserver()
{
    return s_Observer.load(std::memory_order_acquire);
}

void ReportCall(const Qv::PureString& text)
{
    if (CallObserver* observer = s_Observer.load(std::memory_order_acquire))
        observer->OnCall(text);
}

} // namespace PlatformLib

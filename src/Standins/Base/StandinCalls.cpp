/*
 * Keeps one process-wide list of call texts, oldest first, behind a mutex. recordCall appends to
 * it, recordedCalls returns a copy taken under the lock, and clearRecordedCalls empties it.
 */
#include "Standins/StandinCalls.h"

#include <deque>

#include "base/log.h"
#include "base/mutex.h"

namespace Standins {

Qv::Log log_standins(Qv::log, Qv::PureString("standins"), Qv::LogNotice);

namespace {

struct CallRecord {
    Qv::Mutex mutex;
    std::deque<Qv::String> calls;
};

CallRecord& callRecord()
{
    // Allocated on first use and not deleted, so calls made during static destruction still find a
    // live record.
    static CallRecord* record = new CallRecord();
    return *record;
}

} // namespace

void recordCall(const Qv::PureString& text)
{
    CallRecord& record = callRecord();
    Qv::MutexLock lock(record.mutex);
    // At the limit the oldest entry is dropped before the new one is added, so the newest calls
    // are kept.
    if (record.calls.size() >= size_t(kMaxRecordedCalls))
        record.calls.pop_front();
    record.calls.emplace_back(text);
}

Qv::DynamicArray<Qv::String> recordedCalls()
{
    CallRecord& record = callRecord();
    Qv::MutexLock lock(record.mutex);
    Qv::DynamicArray<Qv::String> copy;
    copy.reserve(Qv::s32(record.calls.size()));
    for (const Qv::String& call : record.calls)
        copy.add(call);
    return copy;
}

void clearRecordedCalls()
{
    CallRecord& record = callRecord();
    Qv::MutexLock lock(record.mutex);
    record.calls.clear();
}

} // namespace Standins

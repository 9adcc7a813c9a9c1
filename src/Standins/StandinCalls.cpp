#include "Standins/StandinCalls.h"

#include "base/log.h"
#include "base/mutex.h"

namespace Standins {

Qv::Log log_standins(Qv::log, Qv::PureString("standins"), Qv::LogNotice);

namespace {

struct CallRecord {
    Qv::Mutex mutex;
    Qv::DynamicArray<Qv::String> calls;
};

CallRecord& callRecord()
{
    static CallRecord* record = new CallRecord();
    return *record;
}

} // namespace

void recordCall(const Qv::PureString& text)
{
    CallRecord& record = callRecord();
    Qv::MutexLock lock(record.mutex);
    record.calls.add(Qv::String(text));
}

Qv::DynamicArray<Qv::String> recordedCalls()
{
    CallRecord& record = callRecord();
    Qv::MutexLock lock(record.mutex);
    return record.calls;
}

void clearRecordedCalls()
{
    CallRecord& record = callRecord();
    Qv::MutexLock lock(record.mutex);
    record.calls.removeAll();
}

} // namespace Standins

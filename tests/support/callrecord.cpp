#include "support/callrecord.h"

#include <cstring>

#include "Process/PlatformLib/CallObserver.h"
#include "base/mutex.h"

namespace zztest {

namespace {

// The record's texts, one after the other in a ring of bytes, and where each
// call's text starts in it: both made at the first call and kept, so that
// recording (which the table's rules do many times a frame) allocates
// nothing. When either ring is full the oldest calls go.
constexpr Qv::u32 kRecordBytes = 1u << 20;

struct CallRecord {
    struct Entry {
        Qv::u32 start;
        Qv::u32 length;
    };

    Qv::Mutex mutex;
    char* bytes = nullptr;
    Entry* entries = nullptr;
    Qv::s32 first = 0;
    Qv::s32 count = 0;
    // The next byte written and the bytes the kept calls take.
    Qv::u32 end = 0;
    Qv::u32 used = 0;

    void dropOldest()
    {
        used -= entries[first].length;
        first = (first + 1) % kMaxRecordedCalls;
        --count;
    }

    void add(const char* chars, Qv::u32 length)
    {
        if (!bytes) {
            bytes = new char[kRecordBytes];
            entries = new Entry[size_t(kMaxRecordedCalls)];
        }
        if (length > kRecordBytes)
            length = kRecordBytes;
        while (count > 0 && (count == kMaxRecordedCalls || used + length > kRecordBytes))
            dropOldest();
        const Qv::u32 head = kRecordBytes - end < length ? kRecordBytes - end : length;
        if (length > 0) {
            std::memcpy(bytes + end, chars, head);
            std::memcpy(bytes, chars + head, length - head);
        }
        entries[(first + count) % kMaxRecordedCalls] = Entry{end, length};
        ++count;
        end = (end + length) % kRecordBytes;
        used += length;
    }

    Qv::String text(Qv::s32 index) const
    {
        const Entry& entry = entries[(first + index) % kMaxRecordedCalls];
        char* copy = entry.length > 0 ? new char[entry.length] : nullptr;
        const Qv::u32 head = kRecordBytes - entry.start < entry.length ? kRecordBytes - entry.start : entry.length;
        if (copy) {
            std::memcpy(copy, bytes + entry.start, head);
            std::memcpy(copy + head, bytes, entry.length - head);
        }
        Qv::String out;
        out.adopt(copy, Qv::s32(entry.length));
        return out;
    }
};

CallRecord& callRecord()
{
    static CallRecord* record = new CallRecord();
    return *record;
}

// The program's reports of its calls land in the record from the test
// program's start (this file is linked into every test program that reads
// the record) to its very end: the recorder is never destroyed, so reports
// from the libraries' own exit still find it.
class CallRecorder : public PlatformLib::CallObserver {
public:
    void OnCall(const Qv::PureString& text) override { recordCall(text); }
};

CallRecorder* const s_recorder = [] {
    CallRecorder* recorder = new CallRecorder();
    PlatformLib::SetCallObserver(recorder);
    return recorder;
}();

} // namespace

void recordCall(const Qv::PureString& text)
{
    CallRecord& record = callRecord();
    Qv::MutexLock lock(record.mutex);
    record.add(text.chars(), text.length() > 0 ? Qv::u32(text.length()) : 0u);
}

void installCallRecorder()
{
    PlatformLib::SetCallObserver(s_recorder);
}

Qv::DynamicArray<Qv::String> recordedCalls()
{
    CallRecord& record = callRecord();
    Qv::MutexLock lock(record.mutex);
    Qv::DynamicArray<Qv::String> copy;
    copy.reserve(record.count);
    for (Qv::s32 i = 0; i < record.count; ++i)
        copy.add(record.text(i));
    return copy;
}

void clearRecordedCalls()
{
    CallRecord& record = callRecord();
    Qv::MutexLock lock(record.mutex);
    record.first = 0;
    record.count = 0;
    record.end = 0;
    record.used = 0;
}

} // namespace zztest

#pragma once
// The record of the calls the program reports (PlatformLib::ReportCall),
// which the test programs read to see what the code under test did. The
// recorder is installed from the test program's start; a test that installs
// an observer of its own puts it back with installCallRecorder().
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"

namespace zztest {

// The record keeps the latest calls only (at most this many, and 1 MiB of
// their texts), so a long run does not grow it.
constexpr Qv::s32 kMaxRecordedCalls = 16384;

// Appends one call text, as a report of the program does; when the record
// is full the oldest calls go. Allocates nothing after the first call. Any
// thread.
void recordCall(const Qv::PureString& text);
// A copy of the calls recorded and still kept, oldest first.
Qv::DynamicArray<Qv::String> recordedCalls();
void clearRecordedCalls();
// Makes the record the program's call observer again.
void installCallRecorder();

} // namespace zztest

#pragma once
// Until the application's own services exist, small stand-ins with their
// names answer the table host (this folder). Each does the least its callers
// need and records what it was asked to do, so tests can see the calls; the
// stand-ins write problems to the log channel "standins".
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"

namespace Qv {
class Log;
}

namespace Standins {

extern Qv::Log log_standins;

// The record keeps the latest calls only (at most this many, and 1 MiB of
// their texts), so a long run does not grow it.
constexpr Qv::s32 kMaxRecordedCalls = 16384;

// Appends one call text, such as "SfxManager::playMusic 3"; when the record
// is full the oldest calls go. Allocates nothing after the first call. Any
// thread.
void recordCall(const Qv::PureString& text);
// A copy of the calls recorded and still kept, oldest first.
Qv::DynamicArray<Qv::String> recordedCalls();
void clearRecordedCalls();

} // namespace Standins

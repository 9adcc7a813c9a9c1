#pragma once
// The call reports of the services still in this folder, over the
// program's call observer (Process/PlatformLib/CallObserver.h), and their
// log channel "standins".
#include "Process/PlatformLib/CallObserver.h"

namespace Qv {
class Log;
}

namespace Standins {

extern Qv::Log log_standins;

inline void recordCall(const Qv::PureString& text)
{
    PlatformLib::ReportCall(text);
}

} // namespace Standins

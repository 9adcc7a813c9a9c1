/*
 * Defines the "standins" log channel on top of Qv::log, at notice level.
 */
#include "Standins/StandinCalls.h"

#include "base/log.h"

namespace Standins {

Qv::Log log_standins(Qv::log, Qv::PureString("standins"), Qv::LogNotice);

} // namespace Standins

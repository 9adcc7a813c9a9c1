/*
 * Constructs the log channel that the shell's sources share, at notice level.
 */
#include "shell_log.h"

#include "base/log.h"

Qv::Log log_shell(Qv::log, Qv::PureString("shell"), Qv::LogNotice);

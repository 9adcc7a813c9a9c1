#pragma once
// The application shell's log channel "shell" (string tables, the applet,
// the platform functions and the address driver).
namespace Qv {
class Log;
}

extern Qv::Log log_shell;

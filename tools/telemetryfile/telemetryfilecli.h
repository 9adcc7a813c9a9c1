#pragma once
// The telemetryfile command line, callable in-process: the output and the
// error text are collected instead of printed. Exit codes: 0 done, 1 a file
// could not be read, decoded or written, 2 bad usage.
#include <string>

namespace TelemetryFileTool {

int telemetryfileMain(int argc, const char* const* argv, std::string& out, std::string& err);

} // namespace TelemetryFileTool

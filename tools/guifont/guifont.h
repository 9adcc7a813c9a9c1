#pragma once
// The guifont command line (the library part, so tests can run it in-process).
#include <string>

namespace GuiFontTool {

// Runs the tool; messages go to out and err. 0 done, 1 failed on data
// (naming the file), 2 bad usage.
int guifontMain(int argc, const char* const* argv, std::string& out, std::string& err);

} // namespace GuiFontTool

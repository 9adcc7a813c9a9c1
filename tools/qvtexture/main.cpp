// qvtexture: prepares textures for the engine. See qvtexturecli.cpp or run
// "qvtexture --help".
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "base/syserror.h"
#include "qvtexture.h"

namespace {

void exitFailed(int)
{
    _exit(1);
}

// The engine's loaders end a damaged DDS or engine texture file with the
// orderly stop. For this tool that is bad input: name the file, let the stop
// print its reason and end with status 1.
void onFatalStop()
{
    const std::string& input = QvTextureTool::currentInput();
    const std::string prefix = "qvtexture: " + (input.empty() ? std::string() : input + ": ");
    if (::write(2, prefix.data(), prefix.size()) < 0) {
        // Nothing more can be said.
    }
    std::signal(SIGABRT, &exitFailed);
}

} // namespace

int main(int argc, char** argv)
{
    Qv::setFatalStopHook(&onFatalStop);
    std::string out, err;
    const int code = QvTextureTool::qvtextureMain(argc, argv, out, err);
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return code;
}

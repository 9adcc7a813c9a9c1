// animgen: writes an animation file from its text form. See animtext.cpp or
// run "animgen --help".
#include <cstdio>
#include <string>

#include "animwriter.h"

int main(int argc, char** argv)
{
    std::string out, err;
    const int code = AnimTool::animgenMain(argc, argv, out, err);
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return code;
}

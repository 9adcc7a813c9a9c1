// dmdtool: builds and dumps the dot-matrix display's fonts and movies. See
// dmdtoolcli.cpp or run "dmdtool --help".
#include <cstdio>
#include <string>

#include "dmdfiles.h"

int main(int argc, char** argv)
{
    std::string out, err;
    const int code = DmdTool::dmdtoolMain(argc, argv, out, err);
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return code;
}

// guifont: makes GUI bitmap fonts from TrueType fonts. See guifontcli.cpp or
// run "guifont --help".
#include <cstdio>
#include <string>

#include "guifont.h"

int main(int argc, char** argv)
{
    std::string out, err;
    const int code = GuiFontTool::guifontMain(argc, argv, out, err);
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return code;
}

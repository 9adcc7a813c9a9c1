// qvpack: builds engine package files. See qvpackcli.cpp or run "qvpack --help".
#include <cstdio>
#include <string>

#include "qvpackwriter.h"

int main(int argc, char** argv)
{
    std::string out, err;
    const int code = QvpTool::qvpackMain(argc, argv, out, err);
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return code;
}

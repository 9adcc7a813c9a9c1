// logicconvert: converts text table-logic files to the binary form. See
// logicconvertcli.cpp or run "logicconvert --help".
#include <cstdio>
#include <string>

#include "logicconvert.h"

int main(int argc, char** argv)
{
    std::string out, err;
    const int code = LogicConvert::logicconvertMain(argc, argv, out, err);
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return code;
}

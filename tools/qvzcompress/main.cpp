// qvzcompress: compresses a file into the stored bytes of one package member.
// See qvzcompresscli.cpp or run "qvzcompress --help".
#include <cstdio>
#include <string>

#include "qvzcompressor.h"

int main(int argc, char** argv)
{
    std::string out, err;
    const int code = QvzTool::qvzcompressMain(argc, argv, out, err);
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return code;
}

// telemetryfile: the telemetry client's protected files from and to text.
// See telemetryfilecli.cpp or run "telemetryfile --help".
#include <cstdio>
#include <string>

#include "telemetryfilecli.h"

int main(int argc, char** argv)
{
    std::string out, err;
    const int code = TelemetryFileTool::telemetryfileMain(argc, argv, out, err);
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return code;
}

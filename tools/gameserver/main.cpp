// zoruzoz-gameserver: the local game server. See cli.cpp or run
// "zoruzoz-gameserver --help".
#include <csignal>
#include <cstdio>
#include <string>

#include "server.h"

namespace {

std::atomic<bool> g_stop{false};

// A signal handler may do very little; setting a lock-free atomic flag is allowed.
void onStopSignal(int)
{
    g_stop.store(true);
}

} // namespace

int main(int argc, char** argv)
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Otherwise writing to a connection closed by its peer would end the process; now the write
    // fails with EPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    std::string out, err;
    const int code = GameServerTool::gameserverCommand(
        argc, argv, out, err,
        [](const std::string& line) {
            std::fputs((line + "\n").c_str(), stdout);
            // Output to a pipe or file is buffered, so lines would appear late.
            std::fflush(stdout);
        },
        &g_stop);
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return code;
}
